#include "testing/standins/Scenario.h"

#include <fstream>
#include <stdexcept>

namespace Kelvarin::Testing::StandIns {

std::vector<std::string> ScenarioSection::Values(const std::string& key) const {
  std::vector<std::string> values;
  for (const auto& [name, value] : settings) {
    if (name == key) values.push_back(value);
  }
  return values;
}

std::vector<ScenarioSection> ReadScenario(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the scenario file " + file.string());
  std::vector<ScenarioSection> sections;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      ScenarioSection section;
      section.program = line.substr(1, line.size() - 2);
      sections.push_back(std::move(section));
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || sections.empty()) {
      throw std::runtime_error("scenario line outside a section or without '=': " + line);
    }
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    ScenarioSection& section = sections.back();
    if (key == "match") {
      section.match = value;
    } else if (key == "stdout") {
      section.standardOutput.push_back(value);
    } else if (key == "stderr") {
      section.standardError.push_back(value);
    } else if (key == "exit") {
      section.exitCode = std::stoi(value);
    } else if (key == "sleep-ms") {
      section.sleepMilliseconds = std::stoi(value);
    } else if (key == "signal") {
      section.signal = std::stoi(value);
    } else {
      section.settings.emplace_back(key, value);
    }
  }
  return sections;
}

std::optional<ScenarioSection> FindSection(const std::vector<ScenarioSection>& sections, const std::string& program,
                                           const std::vector<std::string>& arguments) {
  std::string joined;
  for (const auto& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
  for (const auto& section : sections) {
    if (section.program != program && section.program != "*") continue;
    if (!section.match.empty() && joined.find(section.match) == std::string::npos) continue;
    return section;
  }
  return std::nullopt;
}

}  // namespace Kelvarin::Testing::StandIns
