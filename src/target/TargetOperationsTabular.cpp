// Tables of Tabular targets: the Tabular tool's runner filled with this process's repository
// settings, and its outcome turned into the target operations' state.

#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "platform/SystemMessage.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {

// Copies the repository connection settings into a runner that has not been run yet. The caller
// still has to call Run and then hand the runner to ApplyTabularResult.
TabularToolRunner TargetOperations::MakeTabularToolRunner(const structKvlObject& object,
                                                          const structKvlTarget& target) {
  TabularToolRunner runner(object, target);
  const MetadataSettings& settings = GetMetadataSettings();
  runner.dataSource = settings.dsn;
  runner.user = settings.userName;
  runner.password = settings.password;
  runner.database = settings.database;
  runner.schemaPrefix = settings.schemaPrefix;
  runner.dsnArchitecture = settings.dsnArchitecture;
  runner.repositoryType = settings.repositoryType;
  return runner;
}

// Reads the status, signal and collected lines that Run left in the runner, so it has to follow
// Run. A status of 1 gives return code 0, -1 gives return code -1 with the warnings flag set, and
// any other status gives -1 without the flag.
void TargetOperations::ApplyTabularResult(TabularToolOutcome outcome, const TabularToolRunner& runner) {
  switch (outcome) {
    case TabularToolOutcome::NotRun: {
      lastReturnCode = -1;
      completedWithWarnings = false;
      LastError = runner.NotRunMessage();
      AddMessage(LastError);
      // The signal that ended the tool says more than its exit code.
      if (runner.signal) AddMessage(Platform::FromUtf8(Platform::FormatSignalMessage(*runner.signal)));
      break;
    }
    case TabularToolOutcome::NotConfigured:
      lastReturnCode = -1;
      completedWithWarnings = false;
      LastError = L"Unable to extract tabular metadata from the Data Warehouse due to a missing required parameter.";
      AddMessage(LastError);
      break;
    case TabularToolOutcome::Missing:
      lastReturnCode = -1;
      completedWithWarnings = false;
      LastError = runner.MissingMessage();
      AddMessage(LastError);
      break;
    case TabularToolOutcome::Ran:
      // The failure branch below appends to LastError and then tests whether it is empty, so text
      // from an earlier operation has to go first.
      LastError.clear();
      if (runner.status == 1) {
        lastReturnCode = 0;
        completedWithWarnings = false;
        for (const std::wstring& line : runner.resultLines) AddMessage(line);
      } else {
        lastReturnCode = -1;
        // Warnings share return code -1 with plain failures, so only this flag tells the two
        // apart.
        completedWithWarnings = runner.status == -1;
        for (const std::wstring& line : runner.resultLines) {
          LastError += line + L"\r\n";
          AddMessage(line);
        }
        // A tool that gave no result lines says why in its closing text, or by its status alone.
        if (LastError.empty()) {
          LastError = !runner.closingText.empty()
                          ? runner.closingText
                          : Platform::Format(L"The Kelvarin MSAS Tabular executable ended with the status %d and "
                                             L"gave no reason.",
                                             runner.status);
        }
      }
      // Log lines come after the result lines on success and failure alike, and the closing text
      // is added last even when it already serves as LastError.
      for (const std::wstring& line : runner.logLines) AddMessage(line);
      AddMessage(runner.closingText);
      break;
  }
}

// The key goes into target first because GetTargetInfo is given nothing else to tell it which
// record to read.
bool TargetOperations::ReadTargetRecord(const structKvlObject& object, structKvlTarget& target) {
  target.targetKey = object.targetKey;
  if (metaCom_ != nullptr && metaCom_->GetTargetInfo(target)) return true;
  LastError = L"Failed to get target info";
  // Why, when the read left a reason.
  if (metaCom_ != nullptr && !metaCom_->LastErrorWithDiagnostic().empty()) {
    LastError += L": " + metaCom_->LastErrorWithDiagnostic();
  }
  return false;
}

bool TargetOperations::RunTabularOperation(const structKvlObject& object, const std::wstring& operation) {
  structKvlTarget target;
  if (!ReadTargetRecord(object, target)) return false;
  TabularToolRunner runner = MakeTabularToolRunner(object, target);
  const TabularToolOutcome outcome = runner.Run(operation, TabularToolRunner::kTimeoutMilliseconds);
  ApplyTabularResult(outcome, runner);
  // A run that ended with warnings counts as success here, although ApplyTabularResult has set
  // lastReturnCode to -1.
  return outcome == TabularToolOutcome::Ran && (runner.status == 1 || runner.status == -1);
}

}  // namespace Kelvarin::TargetAccess
