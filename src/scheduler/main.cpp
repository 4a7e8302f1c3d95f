// varnholt-td-runner: runs one thread of one job against the metadata repository.
#include <clocale>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/ReturnedProcesses.h"
#include "platform/RunMark.h"
#include "platform/Text.h"
#include "scheduler/CommandLine.h"
#include "scheduler/CqmtApp.h"

int main(int argc, char** argv) {
  // A log or work file past the operator's file-size limit is a failed write, never the end of the run.
  Kelvarin::Platform::IgnoreFileSizeLimitSignal();
  // Before anything here forks or starts a program: this process is not a process of the run that
  // may have started it, and the children it was given across exec are reaped when they end.
  Kelvarin::Platform::ForgetInheritedRunMark();
  Kelvarin::Platform::ReapInheritedChildrenWhenTheyEnd();
  // Case rules and wide output follow UTF-8 text; formats of numbers and times stay "C".
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Kelvarin::Platform::FromUtf8(argv[i]));
  // Every local user can read a process's arguments for as long as it runs.
  Kelvarin::Scheduler::HidePasswordArguments(argc, argv);
  {
    Kelvarin::CqmtApp app;
    app.Run(std::move(arguments));
  }
  // A job's outcome is in the repository, never in the exit code.
  return 0;
}
