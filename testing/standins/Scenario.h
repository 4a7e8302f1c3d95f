#pragma once
// What a test asks of a stand-in program: a scenario file (named by KV_STANDIN_SCENARIO) of
// sections, each for one program name ("[KvlSQL]", or "[*]" for any), optionally only when the
// program's arguments, joined by blanks, contain a text ("match=..."). The first section that
// fits the run is used. Its lines:
//
//   stdout=<line>      a line written to standard output (repeatable)
//   stderr=<line>      a line written to standard error (repeatable)
//   exit=<code>        the exit code (default 0)
//   sleep-ms=<n>       wait this long before ending
//   signal=<n>         end by this signal instead of exiting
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
  int exitCode = 0;
  int sleepMilliseconds = 0;
  int signal = 0;
  std::vector<std::pair<std::string, std::string>> settings;

  // Every value of a personality setting, in order.
  std::vector<std::string> Values(const std::string& key) const;
};

std::vector<ScenarioSection> ReadScenario(const std::filesystem::path& file);

// The section for a run of `program` with `arguments`, if any.
std::optional<ScenarioSection> FindSection(const std::vector<ScenarioSection>& sections, const std::string& program,
                                           const std::vector<std::string>& arguments);

}  // namespace Kelvarin::Testing::StandIns
