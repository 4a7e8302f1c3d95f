/*
 * Picks the behaviour for a program name and holds the helpers that the behaviours share.
 * MakePersonality turns the name into an object, whose Run gets the arguments, streams and
 * optional scenario in one Invocation. A Run can check or resolve its "KVENV~" references, parse a
 * logon line, and hand its work to RunWorkWithScenario, which decides whether the work runs and
 * whose exit code counts. Nothing is kept between calls except the table of makers; variables are
 * looked up in the process environment at each call.
 */
#include "testing/standins/Personality.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <utility>

namespace Kelvarin::Testing::StandIns {

std::unique_ptr<Personality> MakePersonality(const std::string& program) {
  static const std::map<std::string, std::function<std::unique_ptr<Personality>()>> makers{
      {"KvlSQL", MakeKvlSqlPersonality},
      {"KvlOdl", MakeKvlOdlPersonality},
      {"pwsh", MakePwshPersonality},
      {"fastload", MakeFastLoadPersonality},
      {"bteq", MakeBteqPersonality},
      {"KvlServiceOperator", MakeServiceOperatorPersonality},
      {"mload", MakeMultiLoadPersonality},
      {"tbuild", MakeTbuildPersonality},
      {"tlogview", MakeTlogviewPersonality},
      {"fexp", MakeFastExportPersonality},
  };
  // The Integration Services runners are named by edition and architecture.
  if (program.rfind("KvlSLD", 0) == 0) return MakeKvlSsisPersonality();
  // Names in the table must match exactly, letter case included.
  auto it = makers.find(program);
  if (it != makers.end()) return it->second();
  // The Tabular and cube tools carry their version in their names.
  using Maker = std::unique_ptr<Personality> (*)();
  for (const auto& [prefix, maker] : {std::pair<std::string, Maker>{"KvlTab", MakeKvlTabPersonality},
                                      std::pair<std::string, Maker>{"KvlCube", MakeKvlCubePersonality}}) {
    // The rest of the name must be digits, so "KvlTab15" matches and "KvlTabX" does not. The bare
    // "KvlTab" matches too, since all_of is true for an empty range.
    if (program.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(program.begin() + prefix.size(), program.end(), [](char c) { return std::isdigit(c) != 0; })) {
      return maker();
    }
  }
  return nullptr;
}

bool CheckEnvironmentReferences(const Invocation& invocation) {
  for (const std::string& argument : invocation.arguments) {
    // An unchanged text is the sign of failure, because the resolver returns its input when it
    // cannot resolve it. The check stops at the first such argument.
    if (argument.rfind("KVENV~", 0) == 0 && ResolveEnvironmentReference(argument) == argument) {
      invocation.err << invocation.program << ": the reference " << argument << " names no variable\n";
      return false;
    }
  }
  return true;
}

int WriteScenarioOutput(const Invocation& invocation) {
  if (!invocation.scenario) return 0;
  for (const auto& line : invocation.scenario->standardOutput) invocation.out << line << "\n";
  const std::string megabyte(1048576, 'x');
  // Each round writes 1048576 characters and a line end, after the scenario's own output lines and
  // before its error lines.
  for (int i = 0; i < invocation.scenario->standardOutputMegabytes; ++i) invocation.out << megabyte << "\n";
  for (const auto& line : invocation.scenario->standardError) invocation.err << line << "\n";
  return invocation.scenario->exitCode;
}

std::string ResolveEnvironmentReference(const std::string& text) {
  const std::string prefix = "KVENV~";
  // At least one character must stand between the prefix and the closing "~": "KVENV~A~" looks up
  // A, while "KVENV~~" comes back as it is.
  if (text.size() <= prefix.size() + 1 || text.compare(0, prefix.size(), prefix) != 0 || text.back() != '~') {
    return text;
  }
  const char* value = std::getenv(text.substr(prefix.size(), text.size() - prefix.size() - 1).c_str());
  // A variable that is set but empty resolves to an empty text, not to the reference.
  return value == nullptr ? text : value;
}

namespace {

// A user or password: the text in double quotes, or up to `end` (or the end of the text).
std::string TakeLogonItem(const std::string& text, std::size_t& at, char end) {
  // `at` moves past what was read: behind the closing quote, or onto `end` itself, which the
  // caller must skip.
  if (at < text.size() && text[at] == '"') {
    const std::size_t close = text.find('"', at + 1);
    if (close == std::string::npos) {
      std::string item = text.substr(at + 1);
      at = text.size();
      return item;
    }
    std::string item = text.substr(at + 1, close - at - 1);
    at = close + 1;
    return item;
  }
  const std::size_t stop = text.find(end, at);
  std::string item = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
  at = stop == std::string::npos ? text.size() : stop;
  return item;
}

}  // namespace

std::optional<UtilityLogon> ParseUtilityLogon(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  const std::string command = ".LOGON";
  if (at == std::string::npos || line.size() < at + command.size()) return std::nullopt;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(line[at + i])) != command[i]) return std::nullopt;
  }
  std::string rest = line.substr(at + command.size());
  while (!rest.empty() && (rest.back() == ';' || std::isspace(static_cast<unsigned char>(rest.back())))) rest.pop_back();
  const std::size_t start = rest.find_first_not_of(' ');
  // The first slash ends the tdpid, so later ones stay in the user or password.
  const std::size_t slash = rest.find('/');
  if (start == std::string::npos || slash == std::string::npos || slash < start) return std::nullopt;
  UtilityLogon logon;
  logon.tdpid = rest.substr(start, slash - start);
  std::size_t position = slash + 1;
  logon.user = TakeLogonItem(rest, position, ',');
  if (position < rest.size() && rest[position] == ',') ++position;
  // With '\0' as the end, a bare password runs to the end of the text, commas included. Without a
  // comma after the user it is empty, and the line still counts as a logon.
  logon.password = TakeLogonItem(rest, position, '\0');
  return logon;
}

bool ScenarioWantsWork(const Invocation& invocation) {
  if (!invocation.scenario) return true;
  for (const std::string& value : invocation.scenario->Values("work")) {
    if (value == "yes") return true;
  }
  return false;
}

int RunWorkWithScenario(Invocation& invocation, const std::function<int()>& work) {
  if (!ScenarioWantsWork(invocation)) return WriteScenarioOutput(invocation);
  const int exitCode = work();
  // With a scenario, the work's exit code is dropped: work returning 8 under a scenario with exit
  // code 0 gives 0.
  return invocation.scenario ? WriteScenarioOutput(invocation) : exitCode;
}

}  // namespace Kelvarin::Testing::StandIns
