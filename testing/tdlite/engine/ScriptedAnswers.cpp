/*
 * Reads a text of match entries into an ordered list and picks, for a request, the first entry
 * that fits and has uses left. Parse goes line by line with at most one open entry: a match line
 * opens it, the lines after it fill its fields, and end moves it into the list. Find and Matches
 * share one search, but Find also counts the use in used_, which runs parallel to answers_.
 * Mistakes in the text are thrown with the number of the line where reading stopped.
 */
#include "testing/tdlite/engine/ScriptedAnswers.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Text.h"
#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

namespace {

EngineError Malformed(int lineNumber, const std::string& why) {
  return EngineError("HY000", 0, "Scripted answers, line " + std::to_string(lineNumber) + ": " + why);
}

// "word rest": the first word and what follows it, trimmed.
std::pair<std::string, std::string> SplitWord(const std::string& line) {
  // A blank is the only separator: a tab after the word stays part of the word, which Parse then
  // does not recognize.
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return {line, ""};
  return {line.substr(0, blank), Platform::Trim(line.substr(blank + 1))};
}

// Parts are neither trimmed nor dropped when empty: "a||b" gives three parts, "a|" two, and an
// empty text one empty part, so the result has at least one element.
std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

ScriptedDiagnostic ReadDiagnostic(const std::string& text, int lineNumber) {
  std::istringstream in(text);
  ScriptedDiagnostic diagnostic;
  std::string native;
  if (!(in >> diagnostic.sqlState >> native) || diagnostic.sqlState.size() != 5) {
    throw Malformed(lineNumber, "expected SQLSTATE, native code and text");
  }
  // A native code that does not start with a number becomes 0. The message may be missing and then
  // stays empty.
  diagnostic.nativeError = std::atoi(native.c_str());
  std::getline(in, diagnostic.message);
  diagnostic.message = Platform::Trim(diagnostic.message);
  return diagnostic;
}

}  // namespace

ScriptedAnswers ScriptedAnswers::Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw EngineError("HY000", 0, "The scripted answers " + file.string() + " cannot be read.");
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

ScriptedAnswers ScriptedAnswers::Parse(std::string_view text) {
  ScriptedAnswers result;
  std::optional<ScriptedAnswer> entry;
  std::istringstream in{std::string(text)};
  int lineNumber = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Platform::Trim(raw);
    // Blank lines and comments are skipped inside an entry too, but they have been counted, so the
    // numbers in the errors are those of the text.
    if (line.empty() || line[0] == '#') continue;
    const auto [word, rest] = SplitWord(line);
    // Between entries only a match line is accepted. Inside an entry "match" is an unknown word,
    // so a forgotten end shows up at the next match line.
    if (!entry) {
      if (word != "match") throw Malformed(lineNumber, "expected \"match\"");
      entry.emplace();
      const auto [how, what] = SplitWord(rest);
      if (how == "equals") {
        entry->match = ScriptedAnswer::Match::Equals;
      } else if (how == "contains") {
        entry->match = ScriptedAnswer::Match::Contains;
      } else if (how == "any") {
        entry->match = ScriptedAnswer::Match::Any;
      } else {
        throw Malformed(lineNumber, "expected equals, contains or any");
      }
      entry->text = what;
      continue;
    }
    if (word == "end") {
      result.answers_.push_back(std::move(*entry));
      entry.reset();
    } else if (word == "times") {
      // 0, or a word without a number, gives an entry that is never picked; a negative number sets
      // no limit.
      entry->times = std::atoi(rest.c_str());
    } else if (word == "error") {
      entry->error = ReadDiagnostic(rest, lineNumber);
    } else if (word == "info") {
      entry->infos.push_back(ReadDiagnostic(rest, lineNumber));
    } else if (word == "columns") {
      entry->columns = SplitBars(rest);
      entry->hasRows = true;
    } else if (word == "row") {
      std::vector<std::optional<std::string>> row;
      for (const std::string& value : SplitBars(rest)) {
        // The part must be exactly \N: with blanks around the bar, as in "a | \N", it is text.
        row.push_back(value == "\\N" ? std::nullopt : std::optional<std::string>(value));
      }
      entry->rows.push_back(std::move(row));
      entry->hasRows = true;
    } else if (word == "count") {
      entry->count = std::atoll(rest.c_str());
    } else if (word == "engine") {
      entry->engine = true;
    } else if (word == "fetchfails") {
      const auto [rows, diagnostic] = SplitWord(rest);
      // Checked before stoul, which would accept a sign and throw its own exception type for a
      // word.
      if (rows.empty() || rows.find_first_not_of("0123456789") != std::string::npos) {
        throw Malformed(lineNumber, "expected the number of rows fetched before the failure");
      }
      entry->fetchFails = ScriptedAnswer::FetchFailure{std::stoul(rows), ReadDiagnostic(diagnostic, lineNumber)};
    } else if (word == "rowcountfails") {
      entry->rowCountFails = ReadDiagnostic(rest, lineNumber);
    } else if (word == "columncountfails") {
      entry->columnCountFails = ReadDiagnostic(rest, lineNumber);
    } else if (word == "first") {
      if (rest.empty()) throw Malformed(lineNumber, "expected the request to run first");
      entry->first.push_back(rest);
    } else {
      throw Malformed(lineNumber, "unknown line \"" + word + "\"");
    }
  }
  if (entry) throw Malformed(lineNumber, "the last entry has no \"end\"");
  for (ScriptedAnswer& answer : result.answers_) {
    // The first row sets the width: "row a|b" without a columns line gives column1 and column2,
    // and longer rows after it add no names.
    if (answer.hasRows && answer.columns.empty()) {
      std::size_t width = answer.rows.empty() ? 1 : answer.rows.front().size();
      for (std::size_t i = 1; i <= width; ++i) answer.columns.push_back("column" + std::to_string(i));
    }
  }
  result.used_.assign(result.answers_.size(), 0);
  return result;
}

std::optional<std::size_t> ScriptedAnswers::MatchingEntry(std::string_view request) const {
  const std::string trimmed = Platform::Trim(request);
  for (std::size_t i = 0; i < answers_.size(); ++i) {
    const ScriptedAnswer& answer = answers_[i];
    // A spent entry is passed over, so a later one can take its place: "times 1" followed by an
    // unlimited entry with the same match answers the first request one way and the rest another.
    if (answer.times >= 0 && used_[i] >= answer.times) continue;
    const bool matches = answer.match == ScriptedAnswer::Match::Any ||
                         (answer.match == ScriptedAnswer::Match::Equals && trimmed == answer.text) ||
                         (answer.match == ScriptedAnswer::Match::Contains &&
                          request.find(answer.text) != std::string_view::npos);
    if (matches) return i;
  }
  return std::nullopt;
}

const ScriptedAnswer* ScriptedAnswers::Find(std::string_view request) {
  const std::optional<std::size_t> found = MatchingEntry(request);
  if (!found) return nullptr;
  ++used_[*found];
  // The pointer leads into answers_ and holds only as long as this object does.
  return &answers_[*found];
}

bool ScriptedAnswers::Matches(std::string_view request) const { return MatchingEntry(request).has_value(); }

void AppendToJournal(const std::filesystem::path& journal, std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c != '\r') {
      line += c;
    }
  }
  // The temporary stream closes at the end of the statement, so the line is handed to the file
  // before the function returns.
  std::ofstream(journal, std::ios::app) << line << '\n';
}

}  // namespace Kelvarin::Testing::TdLite
