#pragma once
// One run of the Tabular tool (KvlTab<N>, beside the program) for one object and one operation
// ("--create-or-recreate-table", "--drop-table", "--check-table-exists", "--truncate-table",
// "--update-table"). The tool reads the repository settings from the ORV_META_ variables the
// process has set for its children: its command line names those variables, never the values,
// so no credential is on it. It writes an audit file (line 1 its status, line 2 its closing
// text, then result lines) and a detail log into the temporary directory; both stay there.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "metacom/KvlConnection.h"
#include "metacom/KvlObject.h"
#include "odbc_client/DsnArchitecture.h"
#include "platform/Lookup.h"

namespace Kelvarin {

enum class TabularToolOutcome : std::int32_t {
  Ran = 0,            // the tool ran and its audit file was read
  NotRun = 1,         // it could not be started or waited for, or its audit file could not be read
  NotConfigured = 2,  // a required setting is missing
  Missing = 3,        // the tool is not in the program directory
};

class TabularToolRunner {
 public:
  static constexpr std::int32_t kTimeoutMilliseconds = 300000;
  // Of each file the tool writes, the result lines and log lines keep this many lines, each cut
  // to what a row holds; one more line says how many the file holds beyond them.
  static constexpr std::size_t kMostKeptLines = 1000;
  static constexpr std::size_t kLongestKeptLine = 1024;

  // Records the program's own directory. The object and target must outlive the runner.
  TabularToolRunner(const structKvlObject& object, const structKvlTarget& target);

  // Runs the tool and waits up to the time-out (a tool still running then is ended and its audit
  // file read as it stands); whatever the tool started is ended before this returns. Never throws.
  TabularToolOutcome Run(const std::wstring& operation, std::int32_t timeoutMilliseconds);
  // The command line without the operation and the object name; every value single-quoted for
  // the shell. Failed when the log files have no folder.
  Platform::Lookup<std::wstring> BuildCommandLine(std::wstring& detailLog, std::wstring& auditLog) const;
  // "KvlTab<N>" of the target connection's client version year, "KvlTab11" without one.
  std::wstring ToolFileName() const;
  // What an outcome other than Ran means, in the words the job reports it with.
  std::wstring NotRunMessage() const;
  std::wstring MissingMessage() const;

  // Ends with "/"; failed when the program's own folder cannot be read, so that no tool of that name
  // elsewhere is run.
  Platform::Lookup<std::wstring> programDirectory;
  std::wstring dataSource;
  std::wstring user;
  std::wstring password;  // only tells whether the tool is to read one
  std::wstring database;
  std::wstring schemaPrefix;
  DsnArchitecture dsnArchitecture = DsnArchitecture::Bits32;
  std::int32_t repositoryType = -1;
  const structKvlObject* object;
  const structKvlTarget* target;

  std::uint32_t exitCode = 0;   // 0 when it was not read
  std::optional<int> signal;    // the signal that ended the tool's command interpreter, if one did
  std::uint32_t waitError = 0;  // the errno of a failed wait
  std::wstring refusal;         // why the tool was not started, when its start was refused
  std::int32_t status = 0;      // 1 success, -1 success with warnings, other values failure
  std::wstring closingText;
  std::vector<std::wstring> resultLines;
  std::vector<std::wstring> logLines;
};

// A log file of the Tabular tool in the temporary directory: "kvl_tabular_<object>_<tick>.<ext>",
// the object's name unable to lead out of that directory. Failed when there is no temporary
// directory (TMPDIR, else /tmp, is no folder).
Platform::Lookup<std::wstring> MakeTabularLogFileName(const std::wstring& objectName, const std::wstring& extension);

}  // namespace Kelvarin
