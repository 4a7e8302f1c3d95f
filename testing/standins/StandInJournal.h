#pragma once
// The journal of the stand-in programs: one file per run in the folder named by
// KV_STANDIN_JOURNAL, holding the name the program ran under, its process id, its arguments, its
// standard input (when it read it), its environment and its exit code. Tests read it back to see
// what a program was given, and that no secret was on its command line. A file appears whole.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kelvarin::Testing::StandIns {

inline constexpr const char* kJournalVariable = "KV_STANDIN_JOURNAL";
inline constexpr const char* kScenarioVariable = "KV_STANDIN_SCENARIO";

struct JournalEntry {
  std::string program;                 // the name it ran under ("KvlSQL")
  std::vector<std::string> arguments;  // without the program
  std::optional<std::string> standardInput;
  std::map<std::string, std::string> environment;
  int exitCode = 0;
  int processId = 0;
};

// Writes one entry, with this process's id, as a new file of the folder.
void WriteJournalEntry(const std::filesystem::path& folder, const JournalEntry& entry);
// Every entry of the folder, oldest first; an absent folder has none.
std::vector<JournalEntry> ReadJournal(const std::filesystem::path& folder);

}  // namespace Kelvarin::Testing::StandIns
