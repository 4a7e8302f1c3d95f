/*
 * Turns the text of a job file into a JobFile, or throws a JobFileError that names the file and,
 * where there is one, the line of the first problem found. The text passes through four stages in
 * a fixed order: lines become sections of entries, the names of all sections are collected, each
 * section is built into its part of the JobFile, and the rules that need several sections are
 * checked last. Because names are collected before anything is built, a setting may refer to a
 * section further down. Each entry a builder takes is marked as used, and an entry left unmarked
 * is refused as an unknown key, so a misspelt setting cannot pass unnoticed.
 */
#include "testing/repository/JobFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <set>

#include "testing/repository/RepositorySeed.h"
#include "testing/tdlite/engine/Session.h"

namespace Kelvarin::Testing::Repository {

namespace {

// Strips spaces and tabs alone. Once a first character to keep is found, the backward search must
// succeed too, so the length needs no check of its own.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A name has 1 to 64 characters and may start with a digit. The lambda takes unsigned char because
// std::isalnum is undefined for negative values, which a plain char can hold for bytes above 127.
bool IsName(const std::string& text) {
  return !text.empty() && text.size() <= 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// A "key = value" setting or a "key:" text block of a section.
struct JobFileEntry {
  std::string key;
  std::string value;
  std::vector<std::string> text;
  // Tells which of the two forms was written: `value` is filled for a setting, `text` for a block.
  // Settings::Entry refuses the form its caller did not ask for.
  bool isText = false;
  int line = 0;
  // Set when a builder takes the entry. Settings::Finish reports the entries where it is still
  // false, so code that walks the entries itself has to set it too.
  bool used = false;
};

struct JobFileSection {
  std::string kind;
  std::string name;
  int line = 0;
  std::vector<JobFileEntry> entries;

  // The section as messages show it: "[table SALES]" for a named one, "[repository]" for one
  // without a name.
  std::string Title() const { return "[" + kind + (name.empty() ? "" : " " + name) + "]"; }
};

// The section kinds, and whether a name follows the kind.
const std::vector<std::pair<std::string, bool>>& SectionKinds() {
  // StartSection matches a kind either whole or followed by a space, and no kind here is the start
  // of another in that sense, so the order of the list does not matter. A new kind also needs its
  // branch in Build, whose last branch takes whatever is left as a task.
  static const std::vector<std::pair<std::string, bool>> kinds{
      {"data source", true}, {"repository", false}, {"parameters", false}, {"connection", true},
      {"table", true},       {"load table", true},  {"script", true},      {"procedure", true},
      {"job", true},         {"task", true}};
  return kinds;
}

const std::map<std::string, int>& ActionNames() {
  // The keys are the exact spellings that "action" accepts, and BuildTask lists them in its
  // message for an unknown action.
  static const std::map<std::string, int> actions{{"execute", ActionType::Execute},
                                                  {"load", ActionType::Load},
                                                  {"build indexes", ActionType::BuildIndexes},
                                                  {"drop indexes", ActionType::DropIndexes},
                                                  {"pre-drop indexes", ActionType::PreDropIndexes}};
  return actions;
}

// The load types a load table may have, by their names in a job file.
struct LoadType {
  std::string type;            // lt_type
  std::string connectionType;  // the dc_type of the load's connection
  std::string connectionKind;  // that connection as messages name it
};

const std::map<std::string, LoadType>& LoadTypes() {
  // The connection type is compared with the one that BuildConnection stores, so both must use the
  // same letters: a file load needs a "W" connection, an odbc load an "O" one.
  static const std::map<std::string, LoadType> types{{"file", {"F", "W", "a windows"}},
                                                     {"odbc", {"O", "O", "an odbc"}}};
  return types;
}

// The settings that belong to one load type only, with that type's name.
const std::map<std::string, std::string>& LoadTypeSettings() {
  static const std::map<std::string, std::string> settings{
      {"file", "file"}, {"folder", "file"}, {"delimiter", "file"}, {"header", "file"}, {"source table", "odbc"}};
  return settings;
}

// Serves for one file: the sections, the names and the result gather in its members, and Parse
// moves the result out at the end.
class JobFileParser {
 public:
  explicit JobFileParser(std::string fileName) : fileName_(std::move(fileName)) {}

  JobFile Parse(std::istream& text) {
    Split(text);
    // Must come before the builders, which look names up while they run. A task can then wait for
    // a task that is defined below it.
    CollectNames();
    for (auto& section : sections_) Build(section);
    CheckWhole();
    // A member is not moved by a plain return, so without std::move the whole result would be
    // copied.
    return std::move(job_);
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& text) const {
    throw JobFileError(fileName_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text);
  }

  // --- Lines into sections of settings and text blocks ---

  void Split(std::istream& text) {
    std::string raw;
    int number = 0;
    // The text block being read, or nullptr outside one. It points into the entries of the last
    // section, which stays valid because no entry or section is added until the block has ended
    // and the pointer is reset.
    JobFileEntry* block = nullptr;
    while (std::getline(text, raw)) {
      ++number;
      // Files with Windows line ends leave a carriage return on each line, which Trimmed would not
      // remove.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      if (block != nullptr) {
        // Just the first two spaces are taken off, so deeper indentation stays in the text. This
        // test comes before the one for "#", so an indented "#" line inside a block is text and
        // not a comment.
        if (raw.rfind("  ", 0) == 0) {
          block->text.push_back(raw.substr(2));
          continue;
        }
        if (Trimmed(raw).empty()) {
          // A blank line may stand between two lines of the block, so it is kept for now. EndBlock
          // drops it if nothing follows.
          block->text.push_back({});
          continue;
        }
        // The line that ends a block is not consumed: it goes on below as a comment, a section or
        // a setting. One indented by a tab or a single space also gets here, and is refused there.
        EndBlock(*block);
        block = nullptr;
      }
      const std::string line = Trimmed(raw);
      if (line.empty() || line.front() == '#') continue;
      // Blank lines and comments have been skipped by now, so an indented comment is accepted
      // here, and raw holds at least one character for front().
      if (raw.front() == ' ' || raw.front() == '\t') {
        Fail(number,
             "an indented line outside a text block (a text block follows a \"key:\" line, indented by two "
             "spaces)");
      }
      if (line.front() == '[') {
        StartSection(line, number);
        continue;
      }
      if (sections_.empty()) Fail(number, "a setting before the first section");
      JobFileEntry entry;
      entry.line = number;
      // The first "=" divides the line, so a value may contain more of them: "attributes =
      // A=1;B=2" gives the key "attributes" and the value "A=1;B=2". A line with "=" is a setting
      // even when it ends with a colon.
      const auto equals = line.find('=');
      if (equals == std::string::npos) {
        if (line.back() != ':') Fail(number, "expected \"key = value\", or \"key:\" followed by a text block");
        entry.key = Trimmed(line.substr(0, line.size() - 1));
        entry.isText = true;
      } else {
        entry.key = Trimmed(line.substr(0, equals));
        entry.value = Trimmed(line.substr(equals + 1));
      }
      if (entry.key.empty()) Fail(number, "a setting without a key");
      sections_.back().entries.push_back(std::move(entry));
      if (sections_.back().entries.back().isText) block = &sections_.back().entries.back();
    }
    // The end of the file closes an open block too, so its trailing blank lines and an empty block
    // are treated as anywhere else.
    if (block != nullptr) EndBlock(*block);
  }

  // Trailing lines are trimmed before the test because a line of three spaces is stored as one
  // space. As a block with nothing left is refused, an empty result from Settings::Text means that
  // the block was not given.
  void EndBlock(JobFileEntry& block) const {
    while (!block.text.empty() && Trimmed(block.text.back()).empty()) block.text.pop_back();
    if (block.text.empty()) Fail(block.line, "the text block \"" + block.key + "\" has no lines");
  }

  void StartSection(const std::string& line, int number) {
    if (line.back() != ']') Fail(number, "a section line ends with \"]\"");
    // The size cannot underflow: the line starts with "[" and ends with "]", so it has at least
    // two characters. "[]" gives an empty text, which matches no kind.
    const std::string inner = Trimmed(line.substr(1, line.size() - 2));
    for (const auto& [kind, named] : SectionKinds()) {
      // The space after the kind is part of the test, so "[tables X]" is not taken for a table
      // called "s X".
      if (inner != kind && inner.rfind(kind + " ", 0) != 0) continue;
      const std::string name = Trimmed(inner.substr(kind.size()));
      if (named && name.empty()) Fail(number, "the section [" + kind + "] needs a name: [" + kind + " NAME]");
      if (!named && !name.empty()) Fail(number, "the section [" + kind + "] takes no name");
      if (named && !IsName(name)) Fail(number, "\"" + name + "\" is not a name (letters, digits and _, at most 64)");
      sections_.push_back({kind, name, number, {}});
      return;
    }
    Fail(number, "unknown section [" + inner + "]");
  }

  // --- Names that settings refer to, wherever they are defined ---

  struct Defined {
    std::string kind;
    int line = 0;
  };

  void CollectNames() {
    for (const auto& section : sections_) {
      // Sections without a name are those of the kinds that take none. [parameters] may occur more
      // than once, and its values add up; another such kind may occur once.
      if (section.name.empty()) {
        if (section.kind == "parameters") continue;
        if (!single_.emplace(section.kind, section.line).second) {
          Fail(section.line, "a second [" + section.kind + "] section");
        }
        continue;
      }
      // Scripts, procedures, tables and load tables are all objects of the repository, in one name space.
      const bool object = section.kind == "script" || section.kind == "procedure" || section.kind == "table" ||
                          section.kind == "load table";
      // Names other than those of objects are kept apart by kind, so a task and a connection may
      // share a name, while a script and a table may not.
      auto& names = names_[object ? "object" : section.kind];
      // The folded name is the key, so "Sales" and "SALES" are the same name. When nothing is
      // added, `at` points to the earlier definition, which the message quotes.
      const auto [at, added] = names.emplace(FoldedName(section.name), Defined{section.kind, section.line});
      if (!added) {
        Fail(section.line, "the name " + section.name + " is given to the " + at->second.kind + " of line " +
                               std::to_string(at->second.line) + " already");
      }
      // Two jobs of the same name have failed above already, so this catches two of different
      // names. The entry also tells CheckWhole that a job exists.
      if (section.kind == "job" && !single_.emplace("job", section.line).second) {
        Fail(section.line, "a second [job] section: a file describes one job");
      }
    }
  }

  // The pointer leads into names_ and stays valid while the builders run, since names_ is not
  // changed after CollectNames.
  const Defined* Find(const std::string& space, const std::string& name) const {
    const auto names = names_.find(space);
    if (names == names_.end()) return nullptr;
    const auto at = names->second.find(FoldedName(name));
    return at == names->second.end() ? nullptr : &at->second;
  }

  void Require(const std::string& space, const std::string& name, int line, const std::string& what) const {
    if (Find(space, name) == nullptr) Fail(line, "no " + what + " " + name + " is defined in this file");
  }

  // --- One section's settings ---

  class Settings {
   public:
    // Keeps references to the parser and the section, so taking a setting marks the section's own
    // entry. Finish can be called once the builder has made all its lookups.
    Settings(const JobFileParser& parser, JobFileSection& section) : parser_(parser), section_(section) {}

    // The setting's entry (nullptr when it is not given); `text` says whether it is a text block.
    const JobFileEntry* Entry(const std::string& key, bool text = false) {
      JobFileEntry* found = nullptr;
      for (auto& entry : section_.entries) {
        if (entry.key != key) continue;
        // A key given twice is an error and not a case of the last one winning. Keys that may
        // repeat, such as "index" and "column", are read by loops of their own.
        if (found != nullptr) parser_.Fail(entry.line, "\"" + key + "\" is given twice in " + section_.Title());
        found = &entry;
      }
      if (found == nullptr) return nullptr;
      found->used = true;
      if (found->isText != text) {
        parser_.Fail(found->line, text ? "\"" + key + "\" takes a text block: \"" + key + ":\" and indented lines"
                                       : "\"" + key + "\" takes a value: \"" + key + " = value\"");
      }
      return found;
    }

    // A setting left out and one with an empty value both give an empty string, and `required`
    // refuses both.
    std::string Value(const std::string& key, bool required = false) {
      const JobFileEntry* entry = Entry(key);
      if (required && (entry == nullptr || entry->value.empty())) {
        parser_.Fail(entry == nullptr ? section_.line : entry->line,
                     section_.Title() + " needs a value for \"" + key + "\"");
      }
      return entry == nullptr ? std::string() : entry->value;
    }

    // Where a message about the key should point: its own line, or the section's line when the key
    // is not given. It does not mark the entry as used.
    int Line(const std::string& key) const {
      for (const auto& entry : section_.entries) {
        if (entry.key == key) return entry.line;
      }
      return section_.line;
    }

    std::optional<int> Number(const std::string& key, int minimum) {
      const JobFileEntry* entry = Entry(key);
      if (entry == nullptr) return std::nullopt;
      int value = 0;
      const char* end = entry->value.data() + entry->value.size();
      const auto [stop, error] = std::from_chars(entry->value.data(), end, value);
      // std::from_chars stops at the first character that does not fit, so "12x" is caught by the
      // comparison with `end`. An empty value and a number too large for int come back as errors.
      if (error != std::errc() || stop != end || value < minimum) {
        parser_.Fail(entry->line, "\"" + key + "\" takes a whole number of at least " + std::to_string(minimum));
      }
      return value;
    }

    // One of `choices`, as the value stands for it.
    std::string Choice(const std::string& key, const std::map<std::string, std::string>& choices,
                       const std::string& fallback = {}) {
      const JobFileEntry* entry = Entry(key);
      // The fallback is returned as it stands and not looked up, so it has to be one of the mapped
      // values, not a key. Without a fallback the setting is required.
      if (entry == nullptr && !fallback.empty()) return fallback;
      const auto at = entry == nullptr ? choices.end() : choices.find(entry->value);
      if (at == choices.end()) {
        std::string names;
        for (const auto& choice : choices) names += (names.empty() ? "" : ", ") + choice.first;
        parser_.Fail(entry == nullptr ? section_.line : entry->line,
                     section_.Title() + " needs \"" + key + "\" to be one of: " + names);
      }
      return at->second;
    }

    std::vector<std::string> Text(const std::string& key) {
      const JobFileEntry* entry = Entry(key, true);
      return entry == nullptr ? std::vector<std::string>{} : entry->text;
    }

    // A list of names separated by commas.
    std::vector<std::string> Names(const std::string& key) {
      std::vector<std::string> names;
      const JobFileEntry* entry = Entry(key);
      if (entry == nullptr) return names;
      std::size_t start = 0;
      // With "<=" the empty piece after a trailing comma is still read and refused: for "A," the
      // second round starts at 2, the size of the value, and finds no name. An empty value fails
      // in the same way in the first round.
      while (start <= entry->value.size()) {
        const std::size_t comma = std::min(entry->value.find(',', start), entry->value.size());
        std::string name = Trimmed(entry->value.substr(start, comma - start));
        if (!IsName(name)) parser_.Fail(entry->line, "\"" + key + "\" takes names separated by commas");
        names.push_back(std::move(name));
        start = comma + 1;
      }
      return names;
    }

    // Every setting not taken is a key this section does not know.
    void Finish() const {
      // Relies on the builder having asked for each key it knows, including optional ones that it
      // does not need in this case.
      for (const auto& entry : section_.entries) {
        if (!entry.used) parser_.Fail(entry.line, "unknown key \"" + entry.key + "\" in " + section_.Title());
      }
    }

    JobFileSection& Section() { return section_; }

   private:
    const JobFileParser& parser_;
    JobFileSection& section_;
  };

  void Build(JobFileSection& section) {
    Settings settings(*this, section);
    if (section.kind == "data source") {
      BuildDataSource(settings);
    } else if (section.kind == "repository") {
      job_.repositoryDataSource = settings.Value("data source", true);
      Require("data source", job_.repositoryDataSource, settings.Line("data source"), "data source");
      // Folded like the database names of a data source, because CheckWhole compares the two with
      // a plain ==.
      job_.repositoryDatabase = FoldedName(settings.Value("database", true));
      // Kept because the data source may be built after this section, so whether it has the
      // database is checked at the end and reported for this line.
      repositoryLine_ = settings.Line("database");
    } else if (section.kind == "parameters") {
      // The keys are chosen by the writer of the file, so each one is accepted and marked here, or
      // Finish would refuse it as unknown. Parameters keep the order of the file.
      for (auto& entry : section.entries) {
        if (!IsName(entry.key)) Fail(entry.line, "\"" + entry.key + "\" is not a parameter name");
        if (entry.isText) Fail(entry.line, "a parameter takes a value: \"NAME = value\"");
        entry.used = true;
        job_.parameters.emplace_back(entry.key, entry.value);
      }
    } else if (section.kind == "connection") {
      BuildConnection(settings);
    } else if (section.kind == "table") {
      BuildTable(settings);
    } else if (section.kind == "load table") {
      BuildLoadTable(settings);
    } else if (section.kind == "script") {
      BuildScript(settings);
    } else if (section.kind == "procedure") {
      BuildProcedure(settings);
    } else if (section.kind == "job") {
      job_.jobName = section.name;
      job_.threads = settings.Number("threads", 1).value_or(1);
      // No default is filled in here: a missing "idle wait" stays unset, which differs from a
      // given 0.
      job_.idleWait = settings.Number("idle wait", 0);
    } else {
      BuildTask(settings);
    }
    settings.Finish();
  }

  void BuildDataSource(Settings& settings) {
    JobFile::DataSource source{settings.Section().name, settings.Names("databases"), settings.Value("user"),
                               settings.Value("password")};
    // Database names are the names of their files: one spelling for each.
    for (auto& database : source.databases) database = FoldedName(database);
    if (source.databases.empty()) Fail(settings.Section().line, settings.Section().Title() + " needs \"databases\"");
    // Runs after the folding, so "Sales, SALES" counts as the same database listed twice.
    std::set<std::string> seen;
    for (const auto& database : source.databases) {
      if (!seen.insert(database).second) {
        Fail(settings.Line("databases"), "the database " + database + " is listed twice");
      }
    }
    if (source.databases.size() > TdLite::kMostDatabases) {
      Fail(settings.Line("databases"), "a data source holds at most " + std::to_string(TdLite::kMostDatabases) +
                                           " databases, as the test data source attaches ten files and its own "
                                           "file is one of them");
    }
    if (source.user.empty() != source.password.empty()) {
      Fail(settings.Section().line, settings.Section().Title() + " needs both \"user\" and \"password\", or neither");
    }
    job_.dataSources.push_back(std::move(source));
  }

  void BuildConnection(Settings& settings) {
    JobFile::Connection connection;
    connection.name = settings.Section().name;
    connection.type = settings.Choice("type", {{"database", "D"}, {"odbc", "O"}, {"windows", "W"}, {"unix", "U"}});
    // An odbc connection must name a data source. For the other types it is optional, but one that
    // is given has to be defined in the file.
    connection.dataSource = settings.Value("data source", connection.type == "O");
    if (!connection.dataSource.empty()) {
      Require("data source", connection.dataSource, settings.Line("data source"), "data source");
    }
    connection.database = settings.Value("database");
    connection.host = settings.Value("host");
    connection.user = settings.Value("user");
    connection.password = settings.Value("password");
    connection.attributes = settings.Value("attributes");
    connection.workFolder = settings.Value("work folder");
    job_.connections.push_back(std::move(connection));
  }

  void BuildTable(Settings& settings) {
    JobFile::Table table;
    table.name = settings.Section().name;
    table.connection = settings.Value("connection", true);
    Require("connection", table.connection, settings.Line("connection"), "connection");
    // The type of the connection is not known yet if its section comes later, so the need for a
    // database connection is noted here and compared in CheckWhole.
    connectionUses_.push_back({table.connection, settings.Line("connection"), "D", "a table", "a database"});
    table.database = settings.Value("database", true);
    // "index" may be given several times, which Settings::Entry would refuse, so the entries are
    // walked directly and marked by hand.
    for (auto& entry : settings.Section().entries) {
      if (entry.key != "index") continue;
      entry.used = true;
      table.indexes.push_back(ParseIndex(entry));
    }
    job_.tables.push_back(std::move(table));
  }

  // "NAME (column, column)", then "unique" for a unique index.
  JobFile::Index ParseIndex(const JobFileEntry& entry) const {
    const std::string form = "an index is \"index = NAME (column, column)\", then \"unique\" for a unique one";
    const auto open = entry.value.find('(');
    const auto close = entry.value.find(')');
    if (entry.isText || open == std::string::npos || close == std::string::npos || close < open) {
      Fail(entry.line, form);
    }
    JobFile::Index index;
    index.name = Trimmed(entry.value.substr(0, open));
    const std::string rest = Trimmed(entry.value.substr(close + 1));
    index.unique = rest == "unique";
    // Whatever follows the closing bracket must be exactly "unique" or nothing, so a misspelt word
    // is refused and does not turn into a plain index.
    if (!IsName(index.name) || (!rest.empty() && !index.unique)) Fail(entry.line, form);
    std::size_t start = open + 1;
    // In "IX_A (C1, C2)" the brackets are at 5 and 12. The first round reads from 6 to the comma
    // at 8, the second from 9 to the bracket, and the next start of 13 ends the loop. Empty
    // brackets give one empty name, which is refused.
    while (start <= close) {
      const std::size_t comma = std::min(entry.value.find(',', start), close);
      std::string column = Trimmed(entry.value.substr(start, comma - start));
      if (!IsName(column)) Fail(entry.line, form);
      index.columns.push_back(std::move(column));
      start = comma + 1;
    }
    return index;
  }

  void BuildLoadTable(Settings& settings) {
    JobFile::LoadTable load;
    load.name = settings.Section().name;
    std::map<std::string, std::string> typeNames;
    // Each name is mapped to itself, so Choice checks the value and hands the name back. It is
    // needed below as the key into LoadTypes and to tell the types apart.
    for (const auto& [name, type] : LoadTypes()) typeNames.emplace(name, name);
    const std::string typeName = settings.Choice("type", typeNames);
    const LoadType& type = LoadTypes().at(typeName);
    load.type = type.type;
    // A setting of another type's load would be ignored by the job runner: it is refused.
    for (const auto& [key, owner] : LoadTypeSettings()) {
      // Entry marks the setting as used whichever type owns it, so the check below has to refuse a
      // foreign one: Finish would let it pass.
      const JobFileEntry* entry = settings.Entry(key);
      if (entry != nullptr && owner != typeName) {
        Fail(entry->line, "\"" + key + "\" is not a setting of a load of type " + typeName);
      }
    }
    load.connection = settings.Value("connection", true);
    Require("connection", load.connection, settings.Line("connection"), "connection");
    connectionUses_.push_back({load.connection, settings.Line("connection"), type.connectionType,
                               "a load of type " + typeName, type.connectionKind});
    if (typeName == "file") {
      load.fileName = settings.Value("file", true);
      load.filePath = settings.Value("folder");
      load.fileDelimiter = settings.Value("delimiter");
      load.fileHeaderLine = settings.Choice("header", {{"yes", "yes"}, {"no", "no"}}, "no") == "yes";
    } else {
      load.sourceTable = settings.Value("source table", true);
    }
    load.database = settings.Value("database", true);
    load.options = settings.Value("options");
    // Columns repeat like the indexes of a table, and they keep the order in which the file gives
    // them.
    for (auto& entry : settings.Section().entries) {
      if (entry.key != "column") continue;
      entry.used = true;
      load.columns.push_back(ParseLoadColumn(entry, typeName == "file"));
    }
    if (load.columns.empty()) {
      Fail(settings.Section().line, settings.Section().Title() + " needs its columns: \"column = NAME TYPE\" lines");
    }
    job_.loadTables.push_back(std::move(load));
  }

  // "NAME TYPE", then "from TABLE.COLUMN" (a file's: "from FIELD") for the column's source; the type
  // may be left out.
  JobFile::LoadColumn ParseLoadColumn(const JobFileEntry& entry, bool fileLoad) const {
    const std::string form = fileLoad ? "a column of a file load is \"column = NAME TYPE\", then \"from FIELD\" for "
                                        "the field of the file it is read from"
                                      : "a column is \"column = NAME TYPE\", then \"from TABLE.COLUMN\" for its source";
    if (entry.isText) Fail(entry.line, form);
    JobFile::LoadColumn column;
    std::string rest = entry.value;
    // "ID INTEGER from SRC.ID" has " from " at 10, so the source is read from 16 on and "ID
    // INTEGER" is left for the name and type. The search uses the folded text, so "FROM" works
    // too; folding changes no length, which is why the position also fits the original text.
    if (const auto from = FoldedName(rest).find(" from "); from != std::string::npos) {
      const std::string source = Trimmed(rest.substr(from + 6));
      const auto dot = source.find('.');
      if (fileLoad) {
        column.sourceColumn = source;
      } else if (dot != std::string::npos) {
        column.sourceTable = source.substr(0, dot);
        column.sourceColumn = source.substr(dot + 1);
      }
      // A source without a dot leaves both parts empty in a load that is not from a file, and
      // fails here. One with two dots fails as well, since the second dot stays in the column
      // part.
      if ((!fileLoad && !IsName(column.sourceTable)) || !IsName(column.sourceColumn)) Fail(entry.line, form);
      rest = rest.substr(0, from);
    }
    const auto space = rest.find(' ');
    column.name = rest.substr(0, space);
    // Everything after the first space is the type, so a type may itself contain spaces. Without a
    // space it stays empty.
    if (space != std::string::npos) column.dataType = Trimmed(rest.substr(space));
    if (!IsName(column.name)) Fail(entry.line, form);
    return column;
  }

  void BuildScript(Settings& settings) {
    JobFile::Script script;
    script.name = settings.Section().name;
    script.type = settings.Choice("kind", {{"windows", "W"}, {"unix", "U"}, {"powershell", "P"}});
    script.connection = settings.Value("connection", true);
    Require("connection", script.connection, settings.Line("connection"), "connection");
    script.lines = settings.Text("text");
    if (script.lines.empty()) Fail(settings.Section().line, settings.Section().Title() + " needs its \"text:\"");
    job_.scripts.push_back(std::move(script));
  }

  void BuildProcedure(Settings& settings) {
    JobFile::Procedure procedure;
    procedure.name = settings.Section().name;
    procedure.type = settings.Choice("type", {{"P", "P"}, {"M", "M"}, {"B", "B"}, {"T", "T"}});
    procedure.lines = settings.Text("text");
    procedure.connection = settings.Value("connection", procedure.type == "T");
    // A procedure of type T needs a defined database connection, and the other types may not name
    // one. The type of the connection is compared later, in CheckWhole.
    if (procedure.type == "T") {
      Require("connection", procedure.connection, settings.Line("connection"), "connection");
      connectionUses_.push_back(
          {procedure.connection, settings.Line("connection"), "D", "a procedure of type T", "a database"});
    } else if (!procedure.connection.empty()) {
      Fail(settings.Line("connection"), "only a procedure of type T runs on a \"connection\"");
    }
    const auto join = [](const std::vector<std::string>& lines) {
      std::string text;
      // Blank lines between others are kept: "a", "", "b" become "a\n\nb". Blank lines at the
      // start vanish, because no line break is added while the text is still empty.
      for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
      return text;
    };
    procedure.sql = join(settings.Text("sql"));
    procedure.result = join(settings.Text("result"));
    const std::string title = settings.Section().Title();
    const int line = settings.Section().line;
    // Types B and T consist of their text alone. Types P and M have no text: P must have a result
    // query and M must not, while "sql:" is optional for both.
    if (procedure.type == "B" || procedure.type == "T") {
      const std::string typed = title + " of type " + procedure.type;
      const std::string what = procedure.type == "B" ? "the SQL block" : "the BTEQ text";
      if (procedure.lines.empty()) Fail(line, typed + " needs " + what + " as its \"text:\"");
      if (!procedure.sql.empty() || !procedure.result.empty()) {
        Fail(line, typed + " is its \"text:\" alone, without \"sql:\" or \"result:\"");
      }
    } else {
      if (!procedure.lines.empty()) Fail(settings.Line("text"), "only a procedure of type B or T has a \"text:\"");
      if (procedure.type == "P" && procedure.result.empty()) {
        Fail(line, title + " of type P needs its \"result:\" query (message, then status)");
      }
      if (procedure.type == "M" && !procedure.result.empty()) {
        Fail(settings.Line("result"), "a call of type M answers nothing: it has no \"result:\"");
      }
    }
    job_.procedures.push_back(std::move(procedure));
  }

  void BuildTask(Settings& settings) {
    JobFile::Task task;
    task.name = settings.Section().name;
    const std::string action = settings.Value("action", true);
    const auto known = ActionNames().find(action);
    if (known == ActionNames().end()) {
      std::string names;
      for (const auto& [name, type] : ActionNames()) names += (names.empty() ? "" : ", ") + name;
      Fail(settings.Line("action"), "unknown action \"" + action + "\"; one of: " + names);
    }
    task.actionType = known->second;
    task.object = settings.Value("object");
    // A task without "object" works on the object that carries its own name. Messages then point
    // to the section line, as there is no line for the key.
    if (task.object.empty()) task.object = task.name;
    const int objectLine = settings.Line("object");
    const Defined* object = Find("object", task.object);
    if (object == nullptr) {
      Fail(objectLine, "no script, procedure or table " + task.object + " is defined in this file");
    }
    const std::string& kind = object->kind;
    // Scripts, procedures, tables and load tables are the four kinds kept under "object", so what
    // remains at the end is a load table. A fifth kind would need its own case here.
    task.objectType = kind == "script"      ? ObjectType::HostScript
                      : kind == "procedure" ? ObjectType::Procedure
                      : kind == "table"     ? ObjectType::StageTable
                                            : ObjectType::LoadTable;
    if (task.actionType == ActionType::Execute) {
      if (kind != "script" && kind != "procedure") Fail(objectLine, "\"execute\" runs a script or a procedure");
    } else if (task.actionType == ActionType::Load) {
      // The actions left after this branch are the three that work on indexes, and they all need a
      // table.
      if (kind != "load table") Fail(objectLine, "\"load\" loads a load table");
    } else if (kind != "table") {
      Fail(objectLine, "\"" + action + "\" works on a table");
    }
    // The job runner calls a procedure, and loads a load table, by its task's name.
    if ((kind == "procedure" || kind == "load table") && FoldedName(task.object) != FoldedName(task.name)) {
      Fail(objectLine, "the task of " + kind + " " + task.object + " carries the " + kind + "'s name");
    }
    task.after = settings.Names("after");
    for (const auto& parent : task.after) {
      // Tasks are looked up among the collected names, so a parent may be defined below the task
      // that waits for it.
      Require("task", parent, settings.Line("after"), "task");
      if (FoldedName(parent) == FoldedName(task.name)) Fail(settings.Line("after"), "a task cannot wait for itself");
    }
    task.abortLevel = settings.Number("abort level", 0).value_or(0);
    task.enabled = settings.Choice("enabled", {{"yes", "yes"}, {"no", "no"}}, "yes") == "yes";
    job_.tasks.push_back(std::move(task));
  }

  // --- What only the whole file shows ---

  void CheckWhole() const {
    // Comes first because the checks below rely on it: without a [repository] section there would
    // be no data source name to look up.
    for (const char* kind : {"repository", "job"}) {
      if (single_.count(kind) == 0) Fail(0, std::string("the file has no [") + kind + "] section");
    }
    if (job_.tasks.empty()) Fail(0, "the job has no [task] section");
    const auto& databases = job_.RepositoryDataSource().databases;
    // Both sides were folded when they were built, so a difference in case alone does not matter.
    if (std::find(databases.begin(), databases.end(), job_.repositoryDatabase) == databases.end()) {
      Fail(repositoryLine_,
           "the data source " + job_.repositoryDataSource + " has no database " + job_.repositoryDatabase);
    }
    for (const auto& use : connectionUses_) {
      for (const auto& connection : job_.connections) {
        // Each connection used was found by Require earlier, so here only its type can be wrong.
        // The names are folded because a section may spell the connection in another case than its
        // definition.
        if (FoldedName(connection.name) == FoldedName(use.name) && connection.type != use.type) {
          Fail(use.line, "the connection " + use.name + " of " + use.user + " must be " + use.kind + " connection");
        }
      }
    }
  }

  std::string fileName_;
  // Filled by Split and changed once more while building, when entries are marked as used.
  std::vector<JobFileSection> sections_;
  // The outer key is the name space, "object" or a section kind, and the inner key is the folded
  // name.
  std::map<std::string, std::map<std::string, Defined>> names_;
  // The kinds that may occur once, with the line of their section. CheckWhole also uses it to see
  // whether a required section is there.
  std::map<std::string, int> single_;
  // A connection a table or load table names, and the type it must have.
  struct ConnectionUse {
    std::string name;
    int line = 0;
    std::string type;  // dc_type
    std::string user;  // "a table", ...
    std::string kind;  // "a database", ...
  };
  std::vector<ConnectionUse> connectionUses_;
  int repositoryLine_ = 0;
  JobFile job_;
};

}  // namespace

std::string FoldedName(std::string name) {
  // Works byte by byte, so the length stays the same, which ParseLoadColumn depends on. The
  // unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// The reference points into this JobFile's own list, so it must not outlive the object or a change
// to that list. Throws when no data source has the name.
const JobFile::DataSource& JobFile::RepositoryDataSource() const {
  for (const auto& source : dataSources) {
    if (FoldedName(source.name) == FoldedName(repositoryDataSource)) return source;
  }
  throw JobFileError("no data source " + repositoryDataSource);
}

// Each call gets a new parser, as one holds the state of a single file. The name is used for
// messages and opens nothing.
JobFile ParseJobFile(std::istream& text, const std::string& fileName) { return JobFileParser(fileName).Parse(text); }

JobFile ReadJobFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  // A file that cannot be opened is reported as such; otherwise it would be read as empty and fail
  // for a missing section.
  if (!in) throw JobFileError(file.string() + ": the file cannot be read");
  return ParseJobFile(in, file.string());
}

}  // namespace Kelvarin::Testing::Repository
