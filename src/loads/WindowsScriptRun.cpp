// The shared steps of the script load and the script export on this machine.

#include "loads/WindowsScriptRun.h"

#include <initializer_list>

#include "dao/MetadataDaoFactory.h"
#include "dao/Scripts/ScriptLanguageTable.h"
#include "metacom/KvlConnection.h"
#include "metacom/LogonValueRefusals.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "scripts/CommandInterpreterProcess.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

// The order of the list is the order of preference. When each text is empty the result is empty
// too, which the caller gets as a value and not as a failure.
std::wstring FirstNonEmptyText(std::initializer_list<std::wstring> texts) {
  for (const std::wstring& text : texts) {
    if (!text.empty()) return text;
  }
  return {};
}

}  // namespace

// Comes first in a run: the environment, the wrapper and the runner all take their values from
// these settings. Nothing here fails or touches the disk.
ScriptRunSettings MakeScriptRunSettings(const CMainFrameShared& frame, const structKvlConnection& scriptConnection,
                                        std::wstring& workDirectoryOverride, std::int32_t run, std::int32_t jobKey,
                                        const std::wstring& jobName, std::int32_t taskKey, const std::wstring& taskName,
                                        std::int32_t objectKey, const std::wstring& name) {
  const ConnectionCredentials& credentials = scriptConnection.credentials;
  ScriptRunSettings settings;
  settings.user = FirstNonEmptyText({credentials.plainWalletUser, credentials.plainAdminUserId, frame.metaUserName});
  // The wallet's password is taken only when the connection also has a wallet string; otherwise
  // the choice passes on to the admin password and then to the repository's.
  settings.password = FirstNonEmptyText({credentials.plainWalletString.empty() ? L"" : credentials.walletPassword,
                                         credentials.plainAdminPassword, frame.metaPassword});
  // The trimmed text goes back into the caller's variable, so an override of blanks alone becomes
  // empty there and the connection's directory is used.
  workDirectoryOverride = Platform::Trim(workDirectoryOverride);
  settings.work = workDirectoryOverride.empty() ? scriptConnection.workDir : workDirectoryOverride;
  settings.run = run;
  settings.jobKey = jobKey != 0 ? jobKey : 0;
  settings.jobName = jobKey != 0 ? jobName : L"Develop";
  // Key and name are switched by the same test on the key, so a task's name never stands beside
  // the object's key.
  settings.taskKey = taskKey != 0 ? taskKey : objectKey;
  settings.taskName = taskKey != 0 ? taskName : name;
  // Where the run's own files go: the work folder, else the job's default one.
  settings.folder = Platform::TrimRight(settings.work);
  // Only the folder falls back to the default; the work directory stays empty, and the wrapper and
  // the environment are given it so.
  if (settings.folder.empty()) settings.folder = frame.defaultWorkDirectory;
  // "/data/in" becomes "/data/in/", and a folder that already ends in "/" is left alone. An empty
  // one must stay empty: with a slash added it would name the root directory.
  if (!settings.folder.empty() && !Platform::EndsWith(settings.folder, L"/")) settings.folder += L"/";
  // A script named orders in run 42 gets the base name kvla_orders42.
  settings.base = Platform::Format(L"kvla_%s%d", name, run);
  return settings;
}

// User and password come from the settings and not from the connection, so that the script sees
// the credentials already chosen, fallbacks included. The home, the id and the name are still the
// script connection's own.
void AddScriptRunConnections(ScriptEnvironment& environment, const CMainFrameShared& frame,
                             const ScriptRunSettings& settings, const structKvlConnection& scriptConnection,
                             const structKvlConnection& warehouse) {
  environment.AddMetadataConnection(NamedConnection(L"script's connection", scriptConnection.name),
                                    scriptConnection.databaseHome, scriptConnection.databaseId,
                                    frame.metaDatabasePrefix, settings.user, settings.password);
  environment.AddMetadataRepository(warehouse, frame.targetOperations.get());
}

void AddScriptRunJob(ScriptEnvironment& environment, const ScriptRunSettings& settings,
                     const std::wstring& schedulerLog) {
  // Takes the work directory as it was set, without the default folder or the added slash.
  environment.AddDirectories(settings.work);
  environment.AddJob(settings.run, settings.jobKey, settings.jobName, settings.taskKey, settings.taskName);
  // Without a scheduler log the variable is left out and not set to an empty text.
  if (!schedulerLog.empty()) environment.Add(L"KVL_SCHEDLOG", schedulerLog);
}

// The environment is read here to make the wrapper, so whatever the script is to see must have
// been added before this call. A failure is told by an empty result, with its reason in the frame.
std::optional<MadeScriptRun> MakeScriptUnderWrapper(CMainFrameShared& frame, const ScriptRunSettings& settings,
                                                    const std::wstring& runnerPrefix, const std::wstring& name,
                                                    const ScriptType& scriptType,
                                                    const ScriptEnvironment& environment,
                                                    const ScriptLineSource& lines, Dao::MetadataDaoFactory& factory,
                                                    bool sourceConfigTokens,
                                                    const std::vector<UiConfigProperty>& properties) {
  MadeScriptRun made;
  try {
    made.wrapper = MakeHostScriptWrapper(settings.work, settings.base, scriptType, environment, lines,
                                         *factory.CreateScriptLanguageTable(nullptr), *frame.metaCom,
                                         sourceConfigTokens, properties);
  } catch (const std::exception& error) {
    // An exception from making the wrapper or the language table ends here as the frame's last
    // error, so callers have to test the result and not catch.
    frame.lastError = L"Error running script:\n\n" + Platform::FromUtf8(error.what());
    return std::nullopt;
  }
  const HostScriptWrapper& wrapper = made.wrapper.wrapper;
  // The runner goes to the run's folder while the wrapper is made for the work directory; the two
  // differ when the default folder stands in. Prefix load_, name orders and run 42 give
  // load_orders42.sh.
  const std::wstring runner =
      Platform::WorkFilePath(settings.folder, Platform::Format(L"%s%s%d.sh", runnerPrefix, name, settings.run));
  made.runner = MakeWorkFile(runner, L"#!/bin/sh\n" + wrapper.RunLine() + L"\n");
  // The start command is the quoted path alone, with no "sh" before it, so the file itself has to
  // be executable.
  made.runner.runnable = true;
  made.start = {Platform::QuoteForShell(runner), wrapper.ChildEnvironment(), {}};
  // Both are judged before RunMadeScript writes anything, so a refused run leaves no files behind;
  // when both refuse, the runner's reason is the one told.
  if (const std::optional<std::wstring> refusal = FirstRefusal({made.runner.Refusal(), made.start.Refusal()})) {
    frame.lastError = *refusal;
    return std::nullopt;
  }
  return made;
}

std::optional<HostScriptWrapper> RunMadeScript(CMainFrameShared& frame, const MadeScriptRun& made) {
  try {
    // The wrapper's files are written before the runner, and both before the start, as the
    // runner's only command is the wrapper's run line.
    WriteHostScriptFiles(made.wrapper);
  } catch (const std::exception& error) {
    frame.lastError = L"Error running script:\n\n" + Platform::FromUtf8(error.what());
    return std::nullopt;
  }
  if (const std::optional<std::wstring> failure = made.runner.Write()) {
    frame.lastError = *failure;
    return std::nullopt;
  }
  // Command and environment are handed over one by one; the start was made with no descriptors, so
  // there are none to pass on.
  const CommandResult result = RunCommandLine(Platform::ToUtf8(made.start.command), made.start.environment);
  // These are the statuses as RunCommandLine reports them: 1 and -1 both give the caller the
  // wrapper, while any other, 0 included, ends with its message as the last error.
  if (result.status != 1 && result.status != -1) {
    frame.lastError = result.message;
    return std::nullopt;
  }
  // A copy, so the caller may let go of the made run and still use the wrapper.
  return made.wrapper.wrapper;
}

std::optional<HostScriptWrapper> RunScriptUnderWrapper(CMainFrameShared& frame, const ScriptRunSettings& settings,
                                                       const std::wstring& runnerPrefix, const std::wstring& name,
                                                       const ScriptType& scriptType,
                                                       const ScriptEnvironment& environment,
                                                       const ScriptLineSource& lines,
                                                       Dao::MetadataDaoFactory& factory, bool sourceConfigTokens,
                                                       const std::vector<UiConfigProperty>& properties) {
  const std::optional<MadeScriptRun> made = MakeScriptUnderWrapper(frame, settings, runnerPrefix, name, scriptType,
                                                                   environment, lines, factory, sourceConfigTokens,
                                                                   properties);
  // When making failed, its reason already stands in the frame's last error and nothing is run.
  return made ? RunMadeScript(frame, *made) : std::nullopt;
}

}  // namespace Kelvarin
