#pragma once
// What this process says of a process it could not end, and how it names a process: by its id
// and its command line.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace Kelvarin::Platform {

// Where reports of processes that could not be ended go (the program's log); standard error
// until one is set. It is called on the thread of the ending that could not end the process: the
// caller's, when its wait for a child or the child's end ended it, else one of this process's own.
void SetUnendedProcessReporter(std::function<void(const std::wstring&)> reporter);

// Why a process could not be ended: the text of an errno, or of kStillRunning.
std::wstring EndingFailureText(int error);

// The ending that left a process it could not end, as its report names it.
enum class EndingOccasion {
  RunEnd,                // the end of a program's run: what the program left, or the program itself
  ProgramEnd,            // this process's normal end
  SupervisorKilled,      // what a killed supervising process guarded came back to this process
  ReturnedProcessEnded,  // a process that came back and was left running ended: its children came back
};

// Reports a process that an ending could not end (`error` says why, as EndingFailureText reads
// it): it is left running, and reaped when it ends.
void ReportUnendedProcess(pid_t pid, int error, EndingOccasion occasion);

// Reports that an ending could not look at every process it was to judge (`error` says why, an
// errno): one it could not see may be left running.
void ReportUnlookedProcesses(int error, EndingOccasion occasion);

// The file /proc/<pid>/<name>, at most its first `limit` bytes; empty when it cannot be read
// (`error` then says why, an errno: ENOENT or ESRCH only once the process, or all it held, is
// gone; 0 otherwise, and `unread`, when given, names the file whose read failed). A process whose
// first thread has ended while others run shows its memory (environment, arguments) only through
// those others: their file is read when the first thread's is empty, and where the process's
// state, the listing of its threads or one of those others cannot be read, the file cannot.
std::string ReadProcessFile(pid_t pid, const char* name, std::size_t limit, int& error, std::string* unread = nullptr);

// The command line of a process, its arguments joined by blanks and cut to 300 characters
// ("..." then ends it), its control characters written out (EscapeControlCharacters); its name in
// brackets while it shows no arguments; empty once it is gone; "(its command line could not be
// read: <the system's text>)" when neither could be read.
std::wstring CommandLineOf(pid_t pid);

}  // namespace Kelvarin::Platform
