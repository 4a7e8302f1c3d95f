// One program that stands in for the companion programs and the Teradata utilities: installed
// under each of their names, it journals how it was run, follows the test's scenario and, where a
// personality exists for its name, does the program's work.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <thread>

#include "testing/standins/Personality.h"
#include "testing/standins/StandInJournal.h"

extern char** environ;

namespace StandIns = Kelvarin::Testing::StandIns;

int main(int argc, char** argv) {
  // The folder is dropped: "/opt/bin/KvlSQL" runs as "KvlSQL", the name that picks both section
  // and personality.
  StandIns::Invocation invocation{std::filesystem::path(argv[0]).filename().string(),
                                  std::vector<std::string>(argv + 1, argv + argc),
                                  std::nullopt,
                                  std::nullopt,
                                  std::cout,
                                  std::cerr};
  int exitCode = 0;
  try {
    if (const char* scenario = std::getenv(StandIns::kScenarioVariable); scenario != nullptr && *scenario != '\0') {
      invocation.scenario =
          StandIns::FindSection(StandIns::ReadScenario(scenario), invocation.program, invocation.arguments);
    }
    auto personality = StandIns::MakePersonality(invocation.program);
    // Reading to the end of input blocks until the writer closes it. It comes before AwaitRelease,
    // so that the ready file tells a test the input has been taken.
    if (personality && personality->ReadsStandardInput()) {
      invocation.standardInput.emplace(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    if (invocation.scenario) {
      StandIns::LeaveRunning(*invocation.scenario);
      StandIns::AwaitRelease(*invocation.scenario);
    }
    exitCode = personality ? personality->Run(invocation) : StandIns::WriteScenarioOutput(invocation);
  } catch (const std::exception& error) {
    std::cerr << invocation.program << " (stand-in): " << error.what() << "\n";
    // A failure does not leave main: the journal entry is still written, with this code unless a
    // signal is set.
    exitCode = 70;
  }
  // Flushed before the sleep and the signal: a process ended by a signal does not flush its
  // buffers, and the output would be lost.
  std::cout.flush();
  std::cerr.flush();
  const int signal = invocation.scenario ? invocation.scenario->signal : 0;
  if (invocation.scenario && invocation.scenario->sleepMilliseconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(invocation.scenario->sleepMilliseconds));
  }
  if (const char* folder = std::getenv(StandIns::kJournalVariable); folder != nullptr && *folder != '\0') {
    // A run to be ended by a signal is journalled before it is raised, with the code a shell would
    // report: signal 15 gives 143.
    StandIns::JournalEntry entry{
        invocation.program, invocation.arguments, invocation.standardInput, {}, signal != 0 ? 128 + signal : exitCode};
    for (char** p = environ; *p != nullptr; ++p) {
      std::string variable(*p);
      const std::size_t eq = variable.find('=');
      entry.environment[variable.substr(0, eq)] = eq == std::string::npos ? "" : variable.substr(eq + 1);
    }
    StandIns::WriteJournalEntry(folder, entry);
  }
  if (signal != 0) {
    // An ignored signal stays ignored across exec, so the default action is restored first.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return exitCode;
}
