// MultiLoad, as far as the file loads' control scripts need it. Standard input holds the logon line
// (".LOGON tdpid/user,password;") and the script, read line by line:
//
//   .Layout ... / .Field <name> * VARCHAR(n) [NULLIF ...];     the record's fields (names plain
//                                                                or "quoted")
//   INSERT INTO <database>.<table>  ( <column> / , <column> ... )  VALUES  ( <value> / , <value> ... );
//                                   the table's parts plain or "quoted"
//                                   each value ":<field>" [( FORMAT '...')] or an SQL literal
//   .Import Infile '<path>'  [From <n>]  Format Vartext '<delimiter>'
//                                   literals as the utility reads them: a doubled quote stands
//                                   for one, a lone one ends the literal, and text after the
//                                   file's literal is a syntax error (exit code 8)
//   .End Mload                      loads the file
//   anything else                   echoed
//
// At .End Mload the data file's records are inserted into the table of the tdlite data source that
// the tdpid names, in one transaction; an empty field is NULL. The counts follow as the utility
// writes them ("Inserts:", "Updates:", "Deletes:"). A record with the wrong number of fields, or
// one the table refuses, is an error row (exit code 4); a failed logon or an unreadable data file
// end the run with exit code 12, a script the stand-in cannot load (fixed-width records) with 8.
//
// A scenario section for the run replaces the work unless it says "work=yes"; its lines and exit
// code come after the work then.

#include <cstdlib>
#include <ostream>
#include <sstream>

#include "testing/standins/DataFileLoad.h"
#include "testing/standins/Personality.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr int kMultiLoadWarning = 4;
constexpr int kMultiLoadUserError = 8;
constexpr int kMultiLoadFatal = 12;

// The single-quoted literal of a line as the utility reads it (each doubled quote standing for
// one); `rest` gets what follows its closing quote.
std::string LineLiteral(const std::string& line, std::string& rest) {
  const std::size_t open = line.find('\'');
  if (open == std::string::npos) return {};
  std::size_t close = 0;
  std::string value = SingleQuotedLiteral(line, open, &close);
  rest = close < line.size() ? TrimmedText(line.substr(close + 1)) : std::string();
  return value;
}

class MultiLoadPersonality final : public Personality {
 public:
  bool ReadsStandardInput() const override { return true; }

  int Run(Invocation& invocation) override {
    return RunWorkWithScenario(invocation, [&] { return Work(invocation.standardInput.value_or(""), invocation.out); });
  }

 private:
  static int Work(const std::string& input, std::ostream& out) {
    out << "     MultiLoad Utility (stand-in)\n";
    std::istringstream lines(input);
    DataFileLoad load;
    bool loggedOn = false;
    enum class Part { None, Columns, Values, Import } part = Part::None;
    for (std::string raw; std::getline(lines, raw);) {
      const std::string line = TrimmedText(raw);
      const std::string upper = UpperText(line);
      if (!loggedOn) {
        if (auto logon = ParseUtilityLogon(line)) {
          load.logon = *logon;
          loggedOn = true;
          out << "**** .LOGON " << logon->tdpid << "/" << logon->user << ",\n";
          continue;
        }
      }
      out << "     " << line << "\n";
      if (upper.rfind(".FIELD", 0) == 0) {
        std::size_t end = 0;
        const std::string name = LeadingName(line.substr(6), &end);
        std::istringstream words(line.substr(6 + end));
        std::string start;
        words >> start;
        if (start != "*") {
          out << "**** Error: fixed-width records are not supported by the stand-in\n";
          return kMultiLoadUserError;
        }
        load.fields.push_back(name);
      } else if (upper.rfind("INSERT INTO", 0) == 0) {
        load.table = TrimmedText(line.substr(11));
        part = Part::Columns;
      } else if (upper == "VALUES") {
        part = Part::Values;
      } else if (upper == ")" || upper == ");") {
        part = Part::None;
      } else if ((part == Part::Columns || part == Part::Values) && (line.rfind("( ", 0) == 0 || line.rfind(", ", 0) == 0)) {
        (part == Part::Columns ? load.columns : load.values).push_back(TrimmedText(line.substr(2)));
      } else if (upper.rfind(".IMPORT INFILE", 0) == 0) {
        std::string rest;
        load.dataFile = LineLiteral(line, rest);
        // A quote in the file's name that is not doubled ends the name there.
        if (!rest.empty()) {
          out << "**** Error: syntax error at \"" << rest << "\" after the file name\n";
          return kMultiLoadUserError;
        }
        part = Part::Import;
      } else if (part == Part::Import && upper.rfind("FROM ", 0) == 0) {
        load.firstRecord = std::atol(line.c_str() + 5);
      } else if (part == Part::Import && upper.rfind("FORMAT VARTEXT", 0) == 0) {
        std::string rest;
        load.delimiter = LineLiteral(line, rest);
        if (load.delimiter.empty()) load.delimiter = "\n";
      } else if (part == Part::Import && upper.rfind("FORMAT UNFORMAT", 0) == 0) {
        out << "**** Error: unformatted records are not supported by the stand-in\n";
        return kMultiLoadUserError;
      } else if (upper.rfind(".END MLOAD", 0) == 0) {
        return Load(load, loggedOn, out);
      }
    }
    return 0;
  }

  static int Load(const DataFileLoad& load, bool loggedOn, std::ostream& out) {
    if (!loggedOn) {
      out << "**** Error: no logon\n";
      return kMultiLoadFatal;
    }
    const DataFileLoadResult result = LoadDataFile(load);
    if (!result.failure.empty()) {
      out << "**** Error: " << result.failure << "\n";
      return result.logonFailed || result.failure.rfind("cannot open", 0) == 0 ? kMultiLoadFatal
                                                                                 : kMultiLoadUserError;
    }
    out << "     Target table 1: " << load.table << "\n"
        << "     Number of Rows        Error Table Name\n"
        << "     Candidate records considered:........        " << result.read << "\n"
        << "                 Inserts:    " << result.inserted << "\n"
        << "                 Updates:    0\n"
        << "                 Deletes:    0\n"
        << "     Error rows:    " << result.errors << "\n";
    return result.errors > 0 ? kMultiLoadWarning : 0;
  }
};

}  // namespace

std::unique_ptr<Personality> MakeMultiLoadPersonality() { return std::make_unique<MultiLoadPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
