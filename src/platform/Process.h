#pragma once
// Child processes: spawned into their own process group with the environment overlay merged,
// waited for with a time limit and a cancel event, and ended with everything they started.
//
// A child ends with this process however it ends, SIGKILL included, and so does every process
// the child starts. A small supervising process stands between the two (SupervisingProcess.h):
// it holds the child's process group, collects the child's descendants as their subreaper, and
// kills them all the moment this process is gone (the end of a pipe only this process holds
// tells it) or asks it to. It carries a name of its own, so that a kill of everything named as
// this program leaves it to do that. It is this process's own child (this process -> supervisor
// -> child in a process tree), reaped here by its process id alone once it has ended, so that it
// never stays a zombie nor takes another child's status. A supervising process killed on its own
// takes the child with it, and what the child started comes to this process, a subreaper too:
// what carries the mark of this process's runs (RunMark.h) is ended when the supervising process
// is reaped, before a wait reports the child's end; any other child that comes back is left
// alone and reaped when it ends (ReturnedProcesses.h). This process must therefore start every
// child of its own here. A supervising process killed together with this process leaves what it
// guarded unguarded: the mark finds it (EndWhatGoneRunnersLeft). Not covered: a descendant that
// makes itself a subreaper of its own or clears its environment.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/Lookup.h"

namespace Kelvarin::Platform {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class ChildLifetime {
  // The child and all it starts end when this process ends, through a supervising process.
  Supervised,
  // The child is this process's own child (getppid() is this process) and is killed when the
  // thread that started it ends; only for a program of our own that starts no other program.
  DirectChild,
};

struct SpawnOptions {
  // argv; the first entry is the program, looked up on the child's PATH when it has no "/".
  std::vector<std::string> arguments;
  std::filesystem::path workingDirectory;  // empty: the parent's
  // Empty paths leave the stream as the parent's; output files are created anew unless appended.
  std::filesystem::path standardInput;
  std::filesystem::path standardOutput;
  std::filesystem::path standardError;
  bool appendOutput = false;
  bool errorToOutput = false;  // standard error joins standard output
  // "NAME=value" entries applied after the overlay; an empty value removes the variable.
  std::vector<std::string> extraEnvironment;
  // Descriptors of this process the child receives under the same numbers, close-on-exec or not
  // (a secret handed to this child alone).
  std::vector<int> inheritedDescriptors;
  ChildLifetime lifetime = ChildLifetime::Supervised;
  // When set, the child's whole environment exactly as given ("NAME=value"; an empty value
  // stays a variable); the overlay and extraEnvironment are then not applied.
  std::optional<std::vector<std::string>> environment;
};

// The parent's ends of pipes to a child's standard streams.
struct StandardPipes {
  FileDescriptor input;   // written by the parent
  FileDescriptor output;  // read by the parent
  FileDescriptor error;   // read by the parent
};

// A manual-reset event that a waiter can watch beside a child.
class CancelEvent {
 public:
  CancelEvent();
  ~CancelEvent();
  CancelEvent(const CancelEvent&) = delete;
  CancelEvent& operator=(const CancelEvent&) = delete;

  void Signal();
  void Reset();
  bool IsSignalled() const;
  int Descriptor() const { return fd_; }

 private:
  int fd_;
};

enum class WaitResult { Failed, Exited, Timeout, Cancelled };

class ChildProcess {
 public:
  // Starts the child. On failure returns nullptr and sets `error` to the errno
  // (ENOENT for a missing program, EACCES for one that could not be looked for on the path, with
  // `refusal`, when given, saying why (FindExecutable), or the reason exec failed in the child). A
  // start whose child would be given a text that holds a NUL (an argument, a variable of its
  // environment, its folder or a stream's file), which would end the text there, is refused with
  // EINVAL before anything starts; `refusal`, when given, then says which text (never a
  // variable's value).
  static std::unique_ptr<ChildProcess> Spawn(const SpawnOptions& options, int& error,
                                             std::wstring* refusal = nullptr);
  // As above with pipes for the three standard streams (the files of `options` are not used);
  // the child inherits these three, and the inherited descriptors of `options`, and no other.
  static std::unique_ptr<ChildProcess> Spawn(const SpawnOptions& options, int& error, StandardPipes& pipes,
                                             std::wstring* refusal = nullptr);
  // Why a start with these options would be refused for a text that holds a NUL (the refusal
  // above); nothing when it would not. Spawn refuses with it; a caller may judge a start it made
  // before it starts it.
  static std::optional<std::wstring> StartRefusal(const SpawnOptions& options);

  // Leaves a running child, and what it left running, running; they still end with this
  // process (at its normal end, this process waits until they are gone).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Id() const { return pid_; }

  // Waits up to `milliseconds` (kInfinite: no limit). `error` receives an errno on Failed.
  WaitResult Wait(std::uint32_t milliseconds, int* error = nullptr);
  // As Wait, also returning Cancelled when `cancel` is signalled first; when both are
  // ready at once the child's exit wins.
  WaitResult WaitWithCancel(std::uint32_t milliseconds, const CancelEvent& cancel, int* error = nullptr);

  bool HasExited();
  // The exit status; a child ended by a signal reports 128 + the signal number, and one
  // ended by Terminate reports the code given there. nullopt while running.
  std::optional<int> ExitCode();
  // The signal that ended the child, if one did; nullopt for a child ended by Terminate, whose
  // code ExitCode reports.
  std::optional<int> TerminatingSignal();

  // Ends the child and every process it started (a direct child: its process group), also
  // those left running after the child itself ended; for a supervised child, all of them are
  // gone when it returns. True when the child had already ended or the kill was delivered.
  bool Terminate(int exitCode);

  // The wait of a run whose leftovers must not outlive it (a utility whose outcome is written
  // next): waits as Wait does, then ends whatever the child left running, or, after a time-out or
  // a failed wait, the child and all it started (reported as killed by SIGKILL). For a
  // supervised child, all of them are gone when it returns.
  WaitResult WaitForRun(std::uint32_t milliseconds, int* error = nullptr);

 private:
  ChildProcess(pid_t pid, pid_t supervisor, FileDescriptor news, FileDescriptor lifeline);
  static std::unique_ptr<ChildProcess> SpawnWith(const SpawnOptions& options, int& error, StandardPipes* pipes,
                                                 std::wstring* refusal);
  // Once forked: the child of `supervisor` runs, or the reason it does not is in `error`.
  static std::unique_ptr<ChildProcess> AwaitSupervisedStart(pid_t supervisor, int errorPipe, FileDescriptor report,
                                                            FileDescriptor lifeline, int& error);
  static std::unique_ptr<ChildProcess> AwaitDirectStart(pid_t pid, int errorPipe, int& error);
  WaitResult WaitFor(std::uint32_t milliseconds, const CancelEvent* cancel, int* error);
  bool Poll();  // takes in the exit status once the child has ended
  // Kills the child and all it started; for a supervised child, all are gone on return.
  void EndAll();
  void EndSupervisor();  // reaps the supervising process, which has ended or is ending
  bool EndedByTerminate() const;

  pid_t pid_;
  bool supervised_;
  pid_t supervisor_;  // the supervising process until it is reaped, else 0
  // Readable once there is news of the child: the supervising process's report pipe, or the
  // pidfd of a direct child.
  FileDescriptor news_;
  // Supervised children: while this end stays open, the supervising process leaves them be.
  FileDescriptor lifeline_;
  // The deadline of the ending this process asked the supervising process for; 0 until then.
  long long endingDeadline_ = 0;
  bool exited_ = false;
  int status_ = 0;       // CLD_* code
  int statusValue_ = 0;  // exit code or signal number
  std::optional<int> terminateCode_;
};

// An executable found on `searchPath` (":"-separated) as a shell finds it: found with its full
// path (a name that holds a "/" as it stands); absent when no folder holds it; failed when no
// folder holds one that may be run, and a folder could not be searched or held it without the
// right to run it (the first such path and the system's text: "/opt/bin/fastload: Permission
// denied"), and for a name that holds a NUL (its refusal).
Lookup<std::filesystem::path> FindExecutable(const std::string& name, const std::string& searchPath);

// A write past the file-size limit (RLIMIT_FSIZE, "ulimit -f") then fails with EFBIG ("File too
// large"), for its writer to tell, instead of ending this process by SIGXFSZ. Every program of
// the build calls it first thing; a child is started with the signal at its default again, as a
// program expects it.
void IgnoreFileSizeLimitSignal();

}  // namespace Kelvarin::Platform
