#pragma once
// What a load and an export share when they run a host script on this machine: the values of the
// script's environment (credentials, work folders, run number, job and task), the parts of the
// environment both give, and the run under the wrapper through a one-line runner file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scripts/HostScriptWrapper.h"

namespace Kelvarin {

class CMainFrameShared;
struct structKvlConnection;
namespace Dao {
class MetadataDaoFactory;
}

struct ScriptRunSettings {
  std::wstring user;
  std::wstring password;
  std::wstring work;    // where the wrapper's files go
  std::wstring folder;  // where the run's own files go: `work`, else the default, with its "/"
  std::wstring base;    // the wrapper's base name
  std::int32_t run = 0;
  std::int32_t jobKey = 0;
  std::wstring jobName;
  std::int32_t taskKey = 0;
  std::wstring taskName;
};

// The settings of a run of the object's script as `name`, over the script's connection: its
// wallet or admin credentials, else the repository's; the override (trimmed in place), else the
// connection's work directory; the job's key and name, else 0 and "Develop"; the task's key and
// name, else the object's key and `name`.
ScriptRunSettings MakeScriptRunSettings(const CMainFrameShared& frame, const structKvlConnection& scriptConnection,
                                        std::wstring& workDirectoryOverride, std::int32_t run, std::int32_t jobKey,
                                        const std::wstring& jobName, std::int32_t taskKey, const std::wstring& taskName,
                                        std::int32_t objectKey, const std::wstring& name);

// The metadata connection and repository the environment starts with.
void AddScriptRunConnections(ScriptEnvironment& environment, const CMainFrameShared& frame,
                             const ScriptRunSettings& settings, const structKvlConnection& scriptConnection,
                             const structKvlConnection& warehouse);
// The folders, the job and task, and the job thread's log.
void AddScriptRunJob(ScriptEnvironment& environment, const ScriptRunSettings& settings,
                     const std::wstring& schedulerLog);

// A run of a script under its wrapper as made: the wrapper and its files, the runner file that
// starts it and the runner's start, each judged.
struct MadeScriptRun {
  MadeHostScriptWrapper wrapper;
  MadeFile runner;
  MadeCommand start;
};

// Makes the wrapper (MakeHostScriptWrapper) and the runner `runnerPrefix` name R ".sh" in the run's
// folder and its start, writing nothing. With `sourceConfigTokens` the script's source-configuration
// tokens become the values of `properties`. None, with the reason in the frame's last error, when
// the run may not start.
std::optional<MadeScriptRun> MakeScriptUnderWrapper(CMainFrameShared& frame, const ScriptRunSettings& settings,
                                                    const std::wstring& runnerPrefix, const std::wstring& name,
                                                    const ScriptType& scriptType,
                                                    const ScriptEnvironment& environment,
                                                    const ScriptLineSource& lines, Dao::MetadataDaoFactory& factory,
                                                    bool sourceConfigTokens = false,
                                                    const std::vector<UiConfigProperty>& properties = {});
// Writes the made files and runs the runner: the wrapper when the script ran to its end (exit
// status 0 or 1); none, with the reason in the frame's last error, otherwise.
std::optional<HostScriptWrapper> RunMadeScript(CMainFrameShared& frame, const MadeScriptRun& made);

// The two above at once.
std::optional<HostScriptWrapper> RunScriptUnderWrapper(CMainFrameShared& frame, const ScriptRunSettings& settings,
                                                       const std::wstring& runnerPrefix, const std::wstring& name,
                                                       const ScriptType& scriptType,
                                                       const ScriptEnvironment& environment,
                                                       const ScriptLineSource& lines,
                                                       Dao::MetadataDaoFactory& factory,
                                                       bool sourceConfigTokens = false,
                                                       const std::vector<UiConfigProperty>& properties = {});

}  // namespace Kelvarin
