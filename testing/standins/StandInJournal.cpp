/*
 * Stores a run as a file of "key value" lines and reads a folder of such files back into entries.
 * Escape keeps a value on one line and Unescape reverses it, so the two must change together, as
 * must the keys that WriteJournalEntry writes and ReadJournal tests. Concurrent runs share nothing
 * but the folder; their file names differ by time, program and process id.
 */
#include "testing/standins/StandInJournal.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace Kelvarin::Testing::StandIns {
namespace {

// One value per line: backslash, line ends and other control bytes escaped.
std::string Escape(const std::string& text) {
  std::string out;
  // Unsigned, so that UTF-8 bytes from 0x80 up do not count as negative and fall below 0x20.
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      // Holds the backslash, the x, two digits and the closing zero: a tab becomes \x09.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Goes left to right, a whole escape at a time: in \\n the first two characters give a backslash
// and the n stays a letter. A lone backslash at the end is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
    } else if (text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i + 1]);
      ++i;
    }
  }
  return out;
}

}  // namespace

void WriteJournalEntry(const std::filesystem::path& folder, const JournalEntry& entry) {
  std::filesystem::create_directories(folder);
  const auto stamp =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::filesystem::path file =
      folder / (std::to_string(stamp) + "-" + entry.program + "-" + std::to_string(::getpid()) + ".journal");
  // Written under another name and renamed, so that a reader never sees half an entry.
  std::filesystem::path part = file;
  // The extension is now ".part", which ReadJournal passes over.
  part += ".part";
  {
    std::ofstream out(part);
    out << "program " << Escape(entry.program) << "\n";
    out << "process " << ::getpid() << "\n";
    for (const auto& argument : entry.arguments) out << "argument " << Escape(argument) << "\n";
    // Input that was read but empty still gets a line, which keeps it apart from input never read.
    if (entry.standardInput) out << "stdin " << Escape(*entry.standardInput) << "\n";
    for (const auto& [name, value] : entry.environment) out << "environment " << Escape(name + "=" + value) << "\n";
    out << "exit " << entry.exitCode << "\n";
    // Closed before the test, since buffered bytes may fail to reach the disk only now.
    out.close();
    if (!out) throw std::runtime_error("cannot write the journal file " + file.string());
  }
  std::filesystem::rename(part, file);
}

std::vector<JournalEntry> ReadJournal(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(folder)) {
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
      if (item.path().extension() == ".journal") files.push_back(item.path());
    }
  }
  // Names start with a nanosecond count, 19 digits long for present dates, so their text order is
  // their order in time.
  std::sort(files.begin(), files.end());
  std::vector<JournalEntry> entries;
  for (const auto& file : files) {
    JournalEntry entry;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      const std::size_t blank = line.find(' ');
      const std::string key = line.substr(0, blank);
      const std::string value = blank == std::string::npos ? "" : Unescape(line.substr(blank + 1));
      if (key == "program") {
        entry.program = value;
      } else if (key == "argument") {
        entry.arguments.push_back(value);
      } else if (key == "stdin") {
        entry.standardInput = value;
      } else if (key == "environment") {
        const std::size_t eq = value.find('=');
        entry.environment[value.substr(0, eq)] = eq == std::string::npos ? "" : value.substr(eq + 1);
      } else if (key == "process") {
        entry.processId = std::stoi(value);
      } else if (key == "exit") {
        entry.exitCode = std::stoi(value);
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace Kelvarin::Testing::StandIns
