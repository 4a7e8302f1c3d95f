#pragma once
// What the loads and exports run by a companion program share: the program's start through the
// command interpreter, the log it writes (line 1 the status, line 2 the result text, the rest
// messages) and the Integration Services runner of the repository's edition, whose command line
// carries the repository connection only as references to the variables the frame exported.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Lookup.h"

namespace Kelvarin {

class CMainFrameShared;
struct structKvlConnection;

// How a runner's run ended, by its status: failure (the value before the log is read), warning,
// success. A job class reports its messages with the matching kind.
constexpr std::int32_t kRunnerOutcomeFailure = 5;
constexpr std::int32_t kRunnerOutcomeWarning = 4;
constexpr std::int32_t kRunnerOutcomeSuccess = 2;
// What the command interpreter's run gives when it cannot be started.
constexpr std::int32_t kRunnerNotStarted = -1;

struct RunnerLog {
  // Whether the log was read whole (Platform::ForEachOutputLine).
  Platform::Lookup<Platform::Present> read = Platform::Lookup<Platform::Present>::Absent();
  std::optional<std::int32_t> status;
  std::optional<std::wstring> resultText;  // line 2 as read
  std::int32_t outcomeClass = kRunnerOutcomeFailure;
};

// Reads the log a line at a time (lines cut as a child's output is): its messages, line 2 and
// later, trimmed, the empty ones left out, go to `message` with the run's outcome class as they
// are read.
RunnerLog ReadRunnerLogFile(const std::wstring& path,
                            const std::function<void(std::int32_t outcomeClass, const std::wstring&)>& message);

// The command interpreter's return value for the command line, kRunnerNotStarted when it could
// not be started.
std::int32_t RunRunnerCommand(const std::wstring& command);

// One run of the Integration Services runner: the "load" or "export" `verb`, the object, and the
// texts that tell the load's messages from the export's.
struct SsisRunnerCall {
  std::wstring verb;
  std::wstring kind;  // "Load" or "Export"
  std::int32_t objectKey = 0;
  std::wstring name;
};

struct SsisRunnerRun {
  std::int32_t run = 0;
  std::int32_t returned = 0;
  std::wstring logFile;
  std::wstring command;
};

// Reads the runner's connection (`connectionRole` "source" or "destination"), which must name a
// work folder: false, with the reason in the frame's last error (and a failed statement in its last
// statement), when it cannot be read or names none.
bool ReadSsisRunnerConnection(CMainFrameShared& frame, const std::wstring& connectionRole, std::int32_t connectionKey,
                              structKvlConnection& connection);
// Reads the runner setting, takes the run number and makes the runner's command line in the
// connection's work folder, judged (CommandRefusal); none, with the reason in the frame's last
// error (and a failed statement in its last statement), when it may not be run.
std::optional<SsisRunnerRun> MakeSsisRunner(CMainFrameShared& frame, const SsisRunnerCall& call,
                                            const structKvlConnection& connection,
                                            const std::function<Platform::Lookup<std::int32_t>()>& nextSequence);
// Runs the made runner; its return value in `run`.
void RunMadeSsisRunner(SsisRunnerRun& run);
// The two above at once.
std::optional<SsisRunnerRun> RunSsisRunner(CMainFrameShared& frame, const SsisRunnerCall& call,
                                           const structKvlConnection& connection,
                                           const std::function<Platform::Lookup<std::int32_t>()>& nextSequence);
// The verdict on a runner's run after its log was read (`logRead`: or was not there, or could not
// be read): none when it succeeded, else the failure text.
std::optional<std::wstring> SsisRunnerFailure(const SsisRunnerCall& call, const SsisRunnerRun& run,
                                              const Platform::Lookup<Platform::Present>& logRead,
                                              std::int32_t outcomeClass);
// The failure of a runner program (`program`: "KvlODL") whose log was not read whole: "<program>:
// Return code:N. Unable to open log file(<path>)." when it is not there, else the reason it could
// not be read; then the command line.
std::wstring RunnerLogUnread(std::wstring_view program, std::int32_t returned, const std::wstring& logFile,
                             const Platform::Lookup<Platform::Present>& logRead, const std::wstring& command);

}  // namespace Kelvarin
