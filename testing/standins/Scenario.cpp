/*
 * Parses a scenario's text into sections, picks the one that fits a run and carries out the steps
 * of it that come before the program's work. ReadScenario keeps the file's order and FindSection
 * returns a copy of the first fit, so a section with a narrow match must stand before a general
 * one for the same program. LeaveRunning and AwaitRelease then act on the chosen section.
 * Unreadable files, malformed lines and commands that cannot be started end in exceptions.
 */
#include "testing/standins/Scenario.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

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
    // With a CR left at its end, "[KvlSQL]" would not end in ']' and would be refused as a line
    // without '='.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      ScenarioSection section;
      section.program = line.substr(1, line.size() - 2);
      sections.push_back(std::move(section));
      continue;
    }
    // The first '=' splits the line and blanks are kept: "match=a=b" gives the key "match" and the
    // value "a=b".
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
    } else if (key == "stdout-megabytes") {
      // A value that does not start with a number, or exceeds an int, makes stoi throw.
      section.standardOutputMegabytes = std::stoi(value);
    } else if (key == "exit") {
      section.exitCode = std::stoi(value);
    } else if (key == "sleep-ms") {
      section.sleepMilliseconds = std::stoi(value);
    } else if (key == "signal") {
      section.signal = std::stoi(value);
    } else if (key == "ready-file") {
      section.readyFile = value;
    } else if (key == "wait-for-file") {
      section.waitForFile = value;
    } else {
      section.settings.emplace_back(key, value);
    }
  }
  return sections;
}

void LeaveRunning(const ScenarioSection& section) {
  for (const std::string& command : section.Values("leave-running")) {
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    // A command that inherited the program's output pipe would keep it open, and a test reading to
    // its end would wait for the command as well.
    for (const int stream : {0, 1, 2}) {
      posix_spawn_file_actions_addopen(&streams, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    // Zero means that the shell was started; how the command itself fares is not checked.
    const int error = posix_spawn(&pid, "/bin/sh", &streams, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&streams);
    if (error != 0) throw std::runtime_error("cannot start the command to leave running: " + command);
  }
}

void AwaitRelease(const ScenarioSection& section) {
  if (!section.readyFile.empty()) {
    // Written whole under another name first: a reader never sees half a process id.
    const std::filesystem::path written = section.readyFile + ".part";
    std::ofstream(written) << ::getpid() << "\n";
    std::filesystem::rename(written, section.readyFile);
  }
  // Polls without a time limit; an empty path ends the loop at once.
  while (!section.waitForFile.empty() && !std::filesystem::exists(section.waitForFile)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<ScenarioSection> FindSection(const std::vector<ScenarioSection>& sections, const std::string& program,
                                           const std::vector<std::string>& arguments) {
  std::string joined;
  // The arguments "-f" and "a b" become "-f a b", so a match can span two arguments.
  for (const auto& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
  for (const auto& section : sections) {
    if (section.program != program && section.program != "*") continue;
    if (!section.match.empty() && joined.find(section.match) == std::string::npos) continue;
    return section;
  }
  return std::nullopt;
}

}  // namespace Kelvarin::Testing::StandIns
