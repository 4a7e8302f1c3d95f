#pragma once
// Every program this process starts carries a mark in its environment, KVL_RUN_MARK: this
// process (its id, start time and PID namespace, so that neither a later process with the same
// id nor a process of another namespace is ever taken for it) and the run it serves, as the
// program names it. The mark goes wherever the program goes in the process tree, and with every
// process it starts, unless one clears its environment: by it, what a run started is found after
// its supervising process, or this process, is gone.
//
// The mark reads "runner=<process id>.<start time> pidns=<namespace> <run>". A process that cannot
// tell its start time or namespace writes neither: such a mark is never taken for a gone
// runner's. The build before namespaces were named wrote "runner=<process id>.<start time> <run>":
// such a mark is read as that build meant it, of a runner of the reader's own namespace.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Lookup.h"

namespace Kelvarin::Platform {

inline constexpr char kRunMarkVariable[] = "KVL_RUN_MARK";
// The program of a runner, the one program that forgets the mark it inherited.
inline constexpr char kRunnerProgram[] = "varnholt-td-runner";

struct RunMark {
  pid_t runner = 0;
  std::optional<unsigned long long> runnerStart;    // clock ticks after boot
  // The inode of its /proc/<pid>/ns/pid; none with a start time: the earlier build's mark.
  std::optional<unsigned long long> pidNamespace;
  std::string run;
  bool operator==(const RunMark&) const = default;
};

// A mark in the form of the build before namespaces were named.
inline bool IsEarlierBuildsMark(const RunMark& mark) { return mark.runnerStart && !mark.pidNamespace; }

// A value of the run's name as one word that no other value gives: every byte of its UTF-8 text
// but ASCII letters, digits and "_-.,:/+#$~" as %XX (so a blank, "=", "@" and "%" always).
std::string MarkValue(std::string_view text);

// The text of such a value.
std::string MarkText(std::string_view value);

// Names the run in the mark of every child started from now on (a NUL ends it).
void SetRunName(std::string_view run);

// "KVL_RUN_MARK=..." for a child started now.
std::string RunMarkEntry();

// To be called first thing in a program that marks its children: the mark this process inherited
// reads empty from then on in what others read of its environment, so that it is never taken for
// a process of the run it was started from (nor are the processes it forks without exec). Any
// program may empty the variable: the empty mark tells a runner only of a process that runs the
// runner's program.
void ForgetInheritedRunMark();

// Forgotten: the mark is there and empty, as a runner started with a mark leaves it.
enum class MarkReading { Found, Missing, Unreadable, Forgotten };

// What tells one program of a process from the next it starts (0 while a new one is being loaded):
// absent once the process is ending or has ended, or for a kernel thread; failed with the errno of a
// look that could not be made, which tells nothing of whether the process is there.
using ProgramLookup = Lookup<unsigned long long, int>;
using ProgramReader = std::function<ProgramLookup(pid_t pid)>;

// Reads the marks of processes. A process between two programs shows no environment for a
// moment: it is looked at again until a program of its own is loaded, within one limit for all
// that one reader reads. The limit is of the time spent looking again alone: a reader that serves
// a slow look at every process on a busy machine, or an ending that waits between its looks, still
// looks again at the next process it meets between two programs.
class RunMarkReader {
 public:
  RunMarkReader();
  // With a limit of its own, and a way of telling programs apart (none: the system's word): a
  // process held between two programs cannot be made at will.
  RunMarkReader(long long execLooksMilliseconds, ProgramReader programOf);
  // The mark in the environment of process `pid`; Unreadable (`error` says why) when its
  // environment cannot be read (a process of another user, EAGAIN for one still between two
  // programs when the limit is spent: it may carry a mark), nor, while it shows none, its program
  // (the errno of that look: it may be between two programs); Missing when it has none (also a
  // process that has ended: only the system's "no such process" says so). `unread`, when given,
  // then names the file that could not be read: its environ, or its stat for a look at its program
  // or at whether its first thread has ended (ReadProcessFile).
  MarkReading Read(pid_t pid, RunMark& mark, int& error, std::string* unread = nullptr);

 private:
  long long execLooksLeft_;  // milliseconds
  ProgramReader programOf_;
};

// True when the mark names this process as its runner.
bool IsThisProcess(const RunMark& mark);

// A process left running by a runner that is gone.
struct LeftProcess {
  pid_t pid = 0;
  std::wstring command;  // as CommandLineOf shows it
  RunMark mark;
  int error = 0;  // 0: it was ended; else why it could not be (an errno, or kStillRunning)
};

// Whether a mark, read from a process of the user `owner`, is of a run of the job looked for.
using RunFilter = std::function<bool(const RunMark& mark, uid_t owner)>;

// The processes whose mark `isOfJob` takes and names a runner of this PID namespace that is gone
// there (error 0, nothing done to them); never this process, the processes it was started from,
// a runner that runs, nor the processes a runner that runs was started from (the processes of the
// runner's program whose mark reads empty, or cannot be read: they forgot an inherited one), nor
// those a process whose program cannot be read was started from (it may be such a runner). A
// runner whose state cannot be read is taken for none that is gone, and a process whose owner (its
// /proc folder), or for a mark of the earlier build its namespace, cannot be read is not found.
// What could not be looked at (this process's own state, the listing of /proc, also one that broke
// off midway, a process's or a runner's state, a marked process's owner or namespace, a mark
// that RunMarkReader::Read leaves unread, but another user's, named by the file that could not be
// read, the program of a process whose line spares one found) goes to `unlooked`, when given, as
// the first "<file>: <the system's text>" ("/proc: Input/output error", "/proc/1234/stat: Too many
// open files"); empty when everything was.
std::vector<LeftProcess> FindWhatGoneRunnersLeft(const RunFilter& isOfJob, std::wstring* unlooked = nullptr);

// Kills what FindWhatGoneRunnersLeft finds, round by round, as such a process may have started
// another before it was killed. Returns once they are gone, or the limit for an ending has
// passed, with what it found; `unlooked` as above, of every round.
std::vector<LeftProcess> EndWhatGoneRunnersLeft(const RunFilter& isOfJob, std::wstring* unlooked = nullptr);

}  // namespace Kelvarin::Platform
