// Script loads on the job runner's own machine: the load table's script (shell, PowerShell or a
// user-defined language) runs under a wrapper that gives it the environment of the load (its
// object, connections, target, job, task and remote hosts). The script writes its status and
// result text to standard output and may write a load log, whose row counts are added to the
// result and whose lines are copied into the repository's error log.

#include <algorithm>

#include "dao/Scripts/ScrLineTable.h"
#include "dao/Settings/UIConfigurationsTable.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "loads/CObjLoadTeraCom.h"
#include "loads/WindowsScriptRun.h"
#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/ScriptType.h"
#include "metacom/uiconfig/UiConfigValues.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/JobSequence.h"
#include "job_host/IResultMessageReporter.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/CommandInterpreterProcess.h"
#include "scripts/HostScriptWrapper.h"
#include "scripts/ScriptEnvironment.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// The places of a script load's remote hosts, one for each file action's connection.
constexpr std::size_t kMostRemoteHosts = 19;
constexpr std::int32_t kTabularDatabaseType = 13;

}  // namespace

std::int32_t CObjLoadTeraCom::ReadScriptAndLoad(std::int32_t key, std::int32_t sourceConnectionKey,
                                                std::int32_t scriptConnectionKey, std::int32_t scriptKey,
                                                const ScriptType& scriptType, const std::wstring& name,
                                                std::int32_t interactive) {
  TwoConnectionMetadataDaoFactory factory(frame->environment, frame->connection1, frame->connection1);
  std::vector<std::wstring> lines;
  if (!ReadScriptLines(factory, scriptKey, lines)) return 0;
  return LoaWinScript(key, sourceConnectionKey, scriptConnectionKey, lines, scriptType, name, interactive, factory);
}

bool CObjLoadTeraCom::ReadScriptLines(Dao::MetadataDaoFactory& factory, std::int32_t scriptKey,
                                      std::vector<std::wstring>& lines) {
  try {
    auto rows = factory.CreateScrLineTable(nullptr)->GetByObjectKey(scriptKey);
    // The query leaves the rows standing on the first one.
    for (; !rows->IsEnd(); rows->MoveNext()) lines.push_back(rows->Current().GetLine());
    return true;
  } catch (const std::exception& error) {
    return Fail(L"Attempt to read script has failed!\n" + Platform::FromUtf8(error.what()));
  }
}

std::int32_t CObjLoadTeraCom::LoaWinScript(std::int32_t key, std::int32_t sourceConnectionKey,
                                           std::int32_t scriptConnectionKey, const std::vector<std::wstring>& lines,
                                           const ScriptType& scriptType, const std::wstring& name,
                                           std::int32_t interactive, Dao::MetadataDaoFactory& factory) {
  ScriptLoadRun run;
  if (!PrepareScriptLoad(key, sourceConnectionKey, scriptConnectionKey, name, interactive, factory, run) ||
      !MakeScriptLoad(run, lines, scriptType, name, factory)) {
    return 0;
  }
  return RunScriptLoad(run, name, interactive);
}

bool CObjLoadTeraCom::PrepareScriptLoad(std::int32_t key, std::int32_t sourceConnectionKey,
                                        std::int32_t scriptConnectionKey, const std::wstring& name,
                                        std::int32_t interactive, Dao::MetadataDaoFactory& factory,
                                        ScriptLoadRun& run) {
  CKvlMetaCom& meta = *frame->metaCom;
  structKvlConnection source;
  if (sourceConnectionKey != 0) {
    source.connectionKey = sourceConnectionKey;
    if (!meta.GetConnectionInfo(source, true)) {
      frame->RememberMessage(meta.LastStatement);
      return Fail(L"The specified Source Connection could not be found\n" + meta.LastError);
    }
  }
  structKvlConnection scriptConnection = source;
  if (scriptConnectionKey != sourceConnectionKey) {
    scriptConnection = structKvlConnection{};
    scriptConnection.connectionKey = scriptConnectionKey;
    if (!meta.GetConnectionInfo(scriptConnection, true)) {
      return Fail(L"The specified Script Connection could not be found\n" + meta.LastError);
    }
  }
  // The target's connection is the warehouse's when the target names none: it is read first, so
  // that a warehouse connection that cannot be read is named with the read's reason.
  structKvlConnection warehouse;
  if (!ReadNeededConnection(0, L"data-warehouse connection", warehouse)) return false;
  structKvlObject& object = run.object;
  object.objectKey = key;
  if (const KvlObjectLookupResult found = meta.LookupObject(object, true, false); found != KvlObjectLookupResult::Found) {
    // One that could not be looked up says why.
    return Fail(L"The specified Object Information could not be found" +
                (found == KvlObjectLookupResult::Failed ? L"\n" + meta.LastErrorWithDiagnostic() : L""));
  }
  structKvlTarget target;
  target.targetKey = object.targetKey;
  if (!meta.GetTargetInfo(target)) {
    frame->RememberMessage(meta.LastStatement);
    return Fail(L"The specified Target Information could not be found\n" + meta.LastError);
  }
  std::optional<structKvlLoadTable> loadTable;
  if (object.objectType == 8) {
    loadTable.emplace();
    loadTable->loadTableKey = object.objectKey;
    loadTable->targetDatabaseType = object.databaseType;
    const Platform::Lookup<Platform::Present> read = meta.GetLoadTableInfo(*loadTable);
    if (read.IsFailed()) return Fail(L"The specified Load Information could not be read: " + read.Failure());
    if (read.IsAbsent()) return Fail(L"The specified Load Information could not be found");
  }

  const Platform::Lookup<std::int32_t> sequence = GetNextSequence();
  if (sequence.IsFailed()) return Fail(sequence.Failure());
  run.settings = MakeScriptRunSettings(*frame, scriptConnection, workDirectoryOverride, sequence.Value(), jobKey,
                                       jobName, taskKey, taskName, key, name);

  std::vector<RemoteHost> remoteHosts;
  if (!ReadRemoteHosts(key, interactive, remoteHosts)) return false;

  // The environment's connections tell it their servers and databases: one that cannot be reached,
  // or a value the run could not carry whole, refuses the run here, before the target is touched.
  TargetAccess::ITargetOperations* targetOperations = frame->targetOperations.get();
  ScriptEnvironment& environment = run.environment;
  AddScriptRunConnections(environment, *frame, run.settings, scriptConnection, warehouse);
  environment.AddLoadObject(object, target, loadTable ? &*loadTable : nullptr, targetOperations);
  if (source.connectionType == ConnectionType::Database || source.connectionType == ConnectionType::Odbc) {
    environment.AddSourceConnection(loadTable ? &*loadTable : nullptr, source, targetOperations);
  }
  run.configuredSource = source.connectionType == ConnectionType::ConfiguredSource;
  if (run.configuredSource && key > 0 && !AddConnectionProperties(environment, source, factory, run.properties)) {
    return false;
  }
  AddScriptRunJob(environment, run.settings, schedulerLog);
  for (std::size_t i = 0; i < remoteHosts.size(); ++i) {
    const std::wstring number = Format(L"%d", static_cast<std::int32_t>(i + 1));
    const RemoteHost& remote = remoteHosts[i];
    if (!remote.host.empty()) environment.Add(L"KVL_REMOTEHOST" + number, remote.host);
    if (!remote.user.empty()) environment.Add(L"KVL_REMOTEUSER" + number, remote.user);
    // A password never stands in the wrapper: the script's run gets it in its environment.
    if (!remote.password.empty()) environment.Add(L"KVL_REMOTEPWD" + number, remote.password, true);
  }
  environment.AddParameters(object, meta);
  if (const std::optional<std::wstring>& refusal = environment.Refusal()) return Fail(*refusal);
  return true;
}

bool CObjLoadTeraCom::MakeScriptLoad(ScriptLoadRun& run, const std::vector<std::wstring>& lines,
                                     const ScriptType& scriptType, const std::wstring& name,
                                     Dao::MetadataDaoFactory& factory) {
  const ScriptLineSource lineSource = [&lines]() { return Dao::MakeContainerRowSet(lines); };
  run.made = MakeScriptUnderWrapper(*frame, run.settings, L"kvl_", name, scriptType, run.environment, lineSource,
                                    factory, run.configuredSource, run.properties);
  return run.made.has_value();
}

std::int32_t CObjLoadTeraCom::RunScriptLoad(const ScriptLoadRun& run, const std::wstring& name,
                                            std::int32_t interactive) {
  const structKvlObject& object = run.object;
  const ScriptRunSettings& settings = run.settings;
  const std::optional<HostScriptWrapper> wrapper = RunMadeScript(*frame, *run.made);
  if (!wrapper) return 0;
  const std::wstring& folder = settings.folder;
  const std::int32_t number = settings.run;

  if (object.databaseType == kTabularDatabaseType) {
    ReadTabularScriptOutcome(*wrapper, name, interactive);
    return 1;
  }
  const std::wstring loadLog = Platform::WorkFilePath(folder, Format(L"kvl_%s%d.aud", name, number));
  // The log is read a line at a time, as often as it is needed; of the audit file only its first
  // two lines count.
  const auto logRead = AddLoadLogCounts(loadLog);
  Platform::TextFileReader audit;
  const auto auditOpened = audit.Open(Platform::ToUtf8(wrapper->auditPath));
  std::wstring line;
  const bool coded = auditOpened.IsFound() && audit.ReadLine(line, Platform::kLongestOutputLine);
  if (coded) resultCode = ReadAttributeNumber(line);
  if (coded && audit.ReadLine(line, Platform::kLongestOutputLine)) resultText = line;
  // An audit file that could not be read gives no outcome but its failure.
  if (const std::wstring unread = auditOpened.IsFailed() ? auditOpened.Failure() : audit.ReadFailure();
      !unread.empty()) {
    resultCode = -3;
    resultText = Platform::UnreadFileText(wrapper->auditPath, unread);
  } else if (coded && (resultCode == 1 || resultCode == 2)) {
    if (logRead.IsFailed()) {
      TellCountsUnread(Platform::UnreadFileText(loadLog, logRead.Failure()), false);
    } else {
      if (rowsInserted > 0) resultText += Format(L" %d rows inserted.", rowsInserted);
      if (rowsUpdated > 0) resultText += Format(L" %d rows updated.", rowsUpdated);
    }
  }
  if (logRead.IsAbsent()) return 1;
  if (interactive != 0) {
    const auto shown = Platform::ForEachOutputLine(loadLog, [&](const std::wstring& logLine) {
      reporter->WriteResultMessage(0, name, L"Load", logLine, 0);
    });
    if (shown.IsFailed()) {
      reporter->WriteResultMessage(0, name, L"Load", Platform::UnreadFileText(loadLog, shown.Failure()), 0);
    }
    return 1;
  }
  return CopyUtilityLog(loadLog, taskKey, folder) ? 1 : 0;
}

bool CObjLoadTeraCom::ReadRemoteHosts(std::int32_t key, std::int32_t interactive,
                                      std::vector<RemoteHost>& remoteHosts) {
  const std::wstring text = L"Select la_connect_key from " + MetaPrefix() + L"kv_load_act WHERE la_obj_key = " +
                            Format(L"%d ", key) + L" order by la_act_number;";
  std::vector<std::int32_t> keys;
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  read.BindInteger();
  const RepositoryRead::Outcome outcome = read.Run(text, [&] { keys.push_back(read.IsNull(1) ? 0 : read.Integer(1)); });
  if (outcome != RepositoryRead::Outcome::Done) {
    // A script run without its remote hosts would fail or, worse, load from the wrong place.
    const std::wstring failure = (outcome == RepositoryRead::Outcome::ExecuteFailed
                                      ? L"Attempt to find load table has failed!\n"
                                      : L"Attempt to read load table has failed!\n") +
                                 read.Diagnostic().message;
    if (interactive != 0) ShowOperatorNotice(*frame, failure);
    return FailStatement(text, failure);
  }
  // Each action's host has its own numbered place: a 20th would have to share one, and its script
  // would act on one host with another's user and password.
  if (keys.size() > kMostRemoteHosts) {
    const std::wstring refusal =
        Format(L"The load table has %zd file actions, more than the %zd remote hosts its script has places for "
               L"(KVL_REMOTEHOST1 to KVL_REMOTEHOST%zd): nothing is loaded.",
               keys.size(), kMostRemoteHosts, kMostRemoteHosts);
    if (interactive != 0) ShowOperatorNotice(*frame, refusal);
    return Fail(refusal);
  }
  for (const std::int32_t connectionKey : keys) {
    structKvlConnection connection;
    // A file action without a connection (NULL, read as key 0) takes the warehouse's, which the run
    // has read already; as a connection it names, it must be read, or the script would log on
    // without it.
    if (!ReadNeededConnection(connectionKey,
                              connectionKey == 0 ? L"data-warehouse connection of a file action"
                                                 : L"connection of a file action",
                              connection)) {
      if (interactive != 0) ShowOperatorNotice(*frame, frame->lastError);
      return false;
    }
    const ConnectionCredentials& credentials = connection.credentials;
    if (auto refusal = EnvironmentValuesRefusal(NamedConnection(L"connection of a file action", connection.name),
                                                credentials.plainExtractUserId, credentials.plainExtractPassword,
                                                L"host id", connection.hostId)) {
      if (interactive != 0) ShowOperatorNotice(*frame, *refusal);
      return Fail(*refusal);
    }
    // Whole: the script gets the stored values, however long.
    remoteHosts.push_back({connection.hostId, credentials.plainExtractUserId, credentials.plainExtractPassword});
  }
  return true;
}

void CObjLoadTeraCom::ReadTabularScriptOutcome(const HostScriptWrapper& wrapper, const std::wstring& name,
                                               std::int32_t interactive) {
  // An empty audit file gives no status: the wrapper's error lines, reported as errors, say why.
  std::int32_t kind = 4;
  auto report = [&](const std::wstring& line) { reporter->WriteResultMessage(kind, name, L"Load", line, 0); };
  std::size_t number = 0;
  bool resultRead = false;
  // Both files a line at a time, as they come.
  const auto auditRead = Platform::ForEachOutputLine(wrapper.auditPath, [&](const std::wstring& read) {
    if (number++ == 0) {
      resultCode = ReadAttributeNumber(read);
      kind = resultCode == 1 ? 1 : resultCode == -1 ? 3 : 4;
      return;
    }
    const std::wstring line = Platform::Trim(read);
    if (line.empty()) return;
    if (!resultRead) {
      resultRead = true;
      resultText = line;
      if (interactive != 0) report(line);
      return;
    }
    report(line);
  });
  // An audit file read in part gives no outcome but its failure.
  if (auditRead.IsFailed()) {
    resultCode = -3;
    resultText = Platform::UnreadFileText(wrapper.auditPath, auditRead.Failure());
    kind = 4;
    report(resultText);
  }
  const auto errorsRead = Platform::ForEachOutputLine(wrapper.errorPath, [&](const std::wstring& line) {
    if (!Platform::Trim(line).empty()) report(Platform::Trim(line));
  });
  if (errorsRead.IsFailed()) report(Platform::UnreadFileText(wrapper.errorPath, errorsRead.Failure()));
}

bool CObjLoadTeraCom::AddConnectionProperties(ScriptEnvironment& environment, const structKvlConnection& source,
                                              Dao::MetadataDaoFactory& factory,
                                              std::vector<UiConfigProperty>& properties) {
  CKvlMetaCom& meta = *frame->metaCom;
  environment.AddExportForLoad(source);
  std::wstring document;
  if (!meta.GetConnectionProperties(source.connectionKey, document)) {
    frame->RememberMessage(meta.LastStatement);
    return Fail(L"Unexpected error occured while fetching UI Config Fields.\n" + meta.LastError);
  }
  const UiConfigMessages problems = ValidateUiConfigValues(document, UiConfigType::ConnectionProperties);
  if (!problems.empty()) return Fail(L"Unexpected error occured. " + problems.front());
  if (!document.empty()) ReadUiConfigValues(properties, document);

  // The definition tells which properties are masked: one that cannot be read fails the load with
  // its reason, never taken for none.
  const Platform::Lookup<CKvlMetaCom::UiConfigNames> names = meta.GetUiConfigNames(source.connectionKey);
  if (names.IsFailed()) {
    return Fail(L"The Connection Properties Configuration could not be read: " + names.Failure());
  }
  const std::wstring& configurationName = names.Value().connectionProperties;
  std::wstring definition;
  if (!configurationName.empty()) {
    try {
      const std::optional<Dao::UIConfigurationsJsonTableRow> configuration =
          factory.CreateUIConfigurationsTable(nullptr)->GetByNameWithJson(configurationName);
      if (configuration && !configuration->configJson.IsNull()) definition = Rdbms::ToWString(configuration->configJson);
    } catch (const std::exception& failure) {
      return Fail(L"The Connection Properties Configuration \"" + configurationName +
                  L"\" could not be read: " + Platform::FromUtf8(failure.what()));
    }
  }
  if (!ValidateUiConfigDefinition(definition, UiConfigType::ConnectionProperties, false).empty()) {
    return Fail(L"The Connection Properties Configuration is invalid. Please update it through UI Configuration "
                L"Maintenance.");
  }
  environment.AddSourceConfig(NamedConnection(L"source connection", source.name), properties,
                              ReadMaskedUiConfigFields(definition));
  return true;
}

}  // namespace Kelvarin
