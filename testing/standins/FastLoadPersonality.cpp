// FastLoad, as far as the file loads' control scripts need it. Standard input holds the logon line
// (".LOGON tdpid/user,password;") and the script, whose statements end with ";":
//
//   SESSIONS n / ERRLIMIT n / DROP TABLE ... / SHOW / LOGOFF     echoed, nothing else
//   SET RECORD VARTEXT "<delimiter>"                             fields split at the delimiter
//   RECORD <n>                                                   the first record to load
//   DEFINE <field> (<type>), ... file=<path>                     the fields and the data file
//                                                                (names plain or "quoted")
//   BEGIN LOADING <database>.<table> ERRORFILES ...              the table (each part plain or
//                                                                "quoted")
//   INSERT INTO <database>.<table> (<columns>) VALUES (:<field> [( FORMAT '...')], ...)
//   END LOADING                                                  loads the file
//
// At END LOADING the data file's records are inserted into the table of the tdlite data source
// that the tdpid names, in one transaction; an empty field is NULL. The counts follow as the
// utility writes them ("Total Records Read", "Total Error Table 1", "Total Inserts Applied", ...).
// A record with the wrong number of fields, or one the table refuses, counts in error table 1
// (exit code 4); a failed logon, an unknown table or an unreadable data file end the run with exit
// code 12, a statement the stand-in does not know, or a script ending inside a statement, with 8.
//
// A scenario section for the run replaces the work unless it says "work=yes"; its lines and exit
// code come after the work then.

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>

#include "testing/standins/DataFileLoad.h"
#include "testing/standins/Personality.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr int kFastLoadWarning = 4;
constexpr int kFastLoadUserError = 8;
constexpr int kFastLoadFatal = 12;

// The items between the first "(" and its ")" (or the end), split at top-level commas.
std::vector<std::string> ParenthesisedItems(const std::string& text, std::size_t from) {
  std::vector<std::string> items;
  const std::size_t open = text.find('(', from);
  if (open == std::string::npos) return items;
  int depth = 0;
  bool quoted = false;
  char quote = 0;
  std::string item;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (!quoted && (c == '\'' || c == '"')) {
      quoted = true;
      quote = c;
    } else if (quoted && c == quote) {
      quoted = false;  // a doubled quote closes and opens again
    }
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')' && depth-- == 0) break;
    if (!quoted && c == ',' && depth == 0) {
      items.push_back(TrimmedText(item));
      item.clear();
      continue;
    }
    item.push_back(c);
  }
  if (!TrimmedText(item).empty()) items.push_back(TrimmedText(item));
  return items;
}

struct LoadScript {
  std::string delimiter = "|";
  long firstRecord = 1;
  std::vector<std::string> fields;
  std::string dataFile;
  std::string table;
  std::vector<std::string> columns;
  std::vector<std::string> values;  // each column's ":field", with what follows it
};

class FastLoadPersonality final : public Personality {
 public:
  bool ReadsStandardInput() const override { return true; }

  int Run(Invocation& invocation) override {
    return RunWorkWithScenario(invocation, [&] { return Work(invocation); });
  }

 private:
  static int Work(Invocation& invocation) {
    std::ostream& out = invocation.out;
    out << "     FastLoad Utility (stand-in)\n";
    std::istringstream input(invocation.standardInput.value_or(""));
    std::optional<UtilityLogon> logon;
    std::string statements;
    for (std::string line; std::getline(input, line);) {
      if (!logon && (logon = ParseUtilityLogon(line))) {
        out << "0001 .LOGON " << logon->tdpid << "/" << logon->user << ",\n";
        continue;
      }
      statements += line + "\n";
    }
    if (!logon) {
      out << "**** Error: no logon\n";
      return kFastLoadFatal;
    }
    LoadScript script;
    std::string statement;
    char quote = 0;  // the quote of the literal or name the statement is in
    int number = 1;
    for (char c : statements) {
      // A data file's name runs to the ";" whatever quotes it holds.
      const bool fileName = quote == 0 && UpperText(statement.substr(statement.rfind('\n') + 1)).rfind("FILE=", 0) == 0;
      if (!fileName && quote == 0 && (c == '"' || c == '\'')) {
        quote = c;
      } else if (c == quote) {
        quote = 0;  // a doubled quote closes and opens again
      }
      if (c != ';' || quote != 0) {
        statement.push_back(c);
        continue;
      }
      const std::string text = TrimmedText(statement);
      statement.clear();
      if (text.empty()) continue;
      ++number;
      out << (number < 10 ? "000" : number < 100 ? "00" : "0") << number << " " << text << ";\n";
      if (const int failed = Apply(text, script, *logon, out); failed != 0) return failed;
    }
    if (!TrimmedText(statement).empty()) {
      out << "**** Error: the script ends inside a statement\n";
      return kFastLoadUserError;
    }
    return 0;
  }

  // 0, or the exit code that ends the run.
  static int Apply(const std::string& text, LoadScript& script, const UtilityLogon& logon, std::ostream& out) {
    const std::string upper = UpperText(text);
    auto starts = [&](const char* word) { return upper.rfind(word, 0) == 0; };
    if (starts("SESSIONS") || starts("ERRLIMIT") || starts("DROP TABLE") || starts("SHOW") || starts("LOGOFF")) {
      return 0;
    }
    if (starts("SET RECORD VARTEXT")) {
      const std::size_t open = text.find('"');
      if (open != std::string::npos) script.delimiter = LeadingName(text.substr(open));
      return 0;
    }
    if (starts("RECORD")) {
      script.firstRecord = std::max(1L, std::atol(text.c_str() + 6));
      return 0;
    }
    if (starts("DEFINE")) {
      const std::size_t file = upper.find("FILE=");
      const std::string fields = text.substr(6, file == std::string::npos ? std::string::npos : file - 6);
      std::istringstream lines(fields);
      for (std::string line; std::getline(lines, line);) {
        std::string field = TrimmedText(line);
        if (!field.empty() && field.front() == ',') field = TrimmedText(field.substr(1));
        if (field.empty()) continue;
        script.fields.push_back(LeadingName(field));
      }
      if (file != std::string::npos) script.dataFile = TrimmedText(text.substr(file + 5));
      return 0;
    }
    if (starts("BEGIN LOADING")) {
      std::size_t end = 0;
      TableNameParts(text.substr(13), &end);
      script.table = TrimmedText(text.substr(13, end));
      return 0;
    }
    if (starts("INSERT INTO")) {
      script.columns = ParenthesisedItems(text, 0);
      const std::size_t values = upper.find("VALUES");
      script.values = ParenthesisedItems(text, values == std::string::npos ? text.size() : values);
      return 0;
    }
    if (starts("END LOADING")) return Load(script, logon, out);
    out << "**** Error: statement not supported by the stand-in\n";
    return kFastLoadUserError;
  }

  static int Load(const LoadScript& script, const UtilityLogon& logon, std::ostream& out) {
    DataFileLoad load{logon,         script.table,    script.columns,   script.values,
                      script.fields, script.dataFile, script.delimiter, script.firstRecord};
    const DataFileLoadResult result = LoadDataFile(load);
    if (!result.failure.empty()) {
      out << "**** Error: " << result.failure << "\n";
      return result.logonFailed || result.failure.rfind("cannot open", 0) == 0 ? kFastLoadFatal : kFastLoadUserError;
    }
    out << "\n     Total Records Read              =  " << result.read << "\n"
        << "     Total Error Table 1             =  " << result.errors << "  ---- Table has been dropped\n"
        << "     Total Error Table 2             =  0  ---- Table has been dropped\n"
        << "     Total Inserts Applied           =  " << result.inserted << "\n"
        << "     Total Duplicate Rows            =  0\n";
    return result.errors > 0 ? kFastLoadWarning : 0;
  }
};

}  // namespace

std::unique_ptr<Personality> MakeFastLoadPersonality() { return std::make_unique<FastLoadPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
