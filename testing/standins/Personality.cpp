#include "testing/standins/Personality.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>

namespace Kelvarin::Testing::StandIns {

std::unique_ptr<Personality> MakePersonality(const std::string& program) {
  static const std::map<std::string, std::function<std::unique_ptr<Personality>()>> makers{
      {"KvlSQL", MakeKvlSqlPersonality},
      {"KvlOdl", MakeKvlOdlPersonality},
      {"pwsh", MakePwshPersonality},
  };
  auto it = makers.find(program);
  return it == makers.end() ? nullptr : it->second();
}

int WriteScenarioOutput(const Invocation& invocation) {
  if (!invocation.scenario) return 0;
  for (const auto& line : invocation.scenario->standardOutput) invocation.out << line << "\n";
  for (const auto& line : invocation.scenario->standardError) invocation.err << line << "\n";
  return invocation.scenario->exitCode;
}

std::string ResolveEnvironmentReference(const std::string& text) {
  const std::string prefix = "KVENV~";
  if (text.size() <= prefix.size() + 1 || text.compare(0, prefix.size(), prefix) != 0 || text.back() != '~') {
    return text;
  }
  const char* value = std::getenv(text.substr(prefix.size(), text.size() - prefix.size() - 1).c_str());
  return value == nullptr ? text : value;
}

}  // namespace Kelvarin::Testing::StandIns
