#pragma once
// What a test asks of a stand-in program: a scenario file (named by KV_STANDIN_SCENARIO) of
// sections, each for one program name ("[KvlSQL]", or "[*]" for any), optionally only when the
// program's arguments, joined by blanks, contain a text ("match=..."). The first section that
// fits the run is used. Its lines:
//
//   stdout=<line>      a line written to standard output (repeatable)
//   stderr=<line>      a line written to standard error (repeatable)
//   stdout-megabytes=<n>  then n lines of a megabyte of "x" written to standard output
//   exit=<code>        the exit code (default 0)
//   sleep-ms=<n>       wait this long before ending
//   signal=<n>         end by this signal instead of exiting
//   ready-file=<path>  once the program has read its input, it writes its process id there
//   wait-for-file=<path>  then it waits until that file exists before it does its work
//   leave-running=<command>  a command run by /bin/sh in the background first thing, before the
//                      program waits or works, and left running when it ends (repeatable)
//   <other>=<value>    a setting of the program's personality (repeatable, kept in order)
//
// Blank lines and lines starting with "#" are ignored.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kelvarin::Testing::StandIns {

struct ScenarioSection {
  std::string program;
  std::string match;
  std::vector<std::string> standardOutput;
  std::vector<std::string> standardError;
  int standardOutputMegabytes = 0;
  int exitCode = 0;
  int sleepMilliseconds = 0;
  int signal = 0;
  std::string readyFile;
  std::string waitForFile;
  std::vector<std::pair<std::string, std::string>> settings;

  // Every value of a personality setting, in order.
  std::vector<std::string> Values(const std::string& key) const;
};

std::vector<ScenarioSection> ReadScenario(const std::filesystem::path& file);

// Writes the ready file and waits for the file to wait for, as far as the section names them, so
// that a test can act while the program has not yet done its work.
void AwaitRelease(const ScenarioSection& section);

// Starts the section's commands to leave running; each holds no stream of the program's open.
void LeaveRunning(const ScenarioSection& section);

// The section for a run of `program` with `arguments`, if any.
std::optional<ScenarioSection> FindSection(const std::vector<ScenarioSection>& sections, const std::string& program,
                                           const std::vector<std::string>& arguments);

}  // namespace Kelvarin::Testing::StandIns
