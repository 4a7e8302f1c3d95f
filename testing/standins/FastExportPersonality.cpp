// FastExport, as far as the file exports' control scripts need it. Standard input holds the
// logon line and the control script:
//
//   .LOGON tdpid/user,password;          logs on to the tdlite data source the tdpid names
//   .EXPORT OUTFILE "<path>" ...;        starts the out file (created or truncated)
//   .END EXPORT; / .LOGOFF; / .QUIT;     ends the input
//   any other line starting with "."     ignored (.LOGTABLE, .BEGIN EXPORT, options)
//   any other line                       SQL: a query runs once a line ends with ";", its rows
//                                        written into the out file one line each
//
// It prints the rows exported per query. A failed query gives exit code 8 (and ends the input), a
// failed logon or SQL before a logon 12.
//
// A scenario section for the run replaces the work unless it says "work=yes"; its lines and exit
// code come after the work then.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>

#include "testing/standins/Personality.h"
#include "testing/standins/UtilitySession.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr int kFastExportUserError = 8;
constexpr int kFastExportFatal = 12;

std::string TrimmedText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

class FastExportPersonality final : public Personality {
 public:
  bool ReadsStandardInput() const override { return true; }

  int Run(Invocation& invocation) override {
    return RunWorkWithScenario(invocation, [&] { return Work(invocation); });
  }

 private:
  int Work(Invocation& invocation) {
    std::ostream& out = invocation.out;
    out << " **** FastExport (stand-in)\n";
    std::istringstream input(invocation.standardInput.value_or(""));
    std::unique_ptr<TdLite::Session> session;
    std::ofstream outFile;
    std::string request;
    for (std::string raw; std::getline(input, raw);) {
      const std::string line = TrimmedText(raw);
      const std::string upper = Upper(line);
      if (request.empty() && !line.empty() && line.front() == '.') {
        if (upper.rfind(".LOGON", 0) == 0) {
          try {
            session = OpenUtilitySession(line);
            out << " **** Logon successful\n";
          } catch (const TdLite::EngineError& error) {
            out << " **** Failure " << error.code << " " << error.what() << "\n";
            return kFastExportFatal;
          }
        } else if (upper.rfind(".EXPORT", 0) == 0) {
          const std::size_t open = line.find('"');
          const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
          const std::string path = close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
          outFile.open(path, std::ios::trunc);
          if (!outFile) {
            out << " **** Error: cannot open " << path << "\n";
            return kFastExportFatal;
          }
        } else if (upper.rfind(".END", 0) == 0 || upper.rfind(".LOGOFF", 0) == 0 || upper.rfind(".QUIT", 0) == 0) {
          break;
        }
        continue;
      }
      request += raw + "\n";
      if (line.empty() || line.back() != ';') continue;
      if (!session) {
        out << " **** Error: not logged on\n";
        return kFastExportFatal;
      }
      try {
        for (const auto& result : session->Execute(request)) {
          if (!result.resultSet) continue;
          for (const auto& row : result.resultSet->rows) outFile << ReportLine(row) << "\n";
          out << " **** Rows exported: " << result.resultSet->rows.size() << "\n";
        }
      } catch (const TdLite::EngineError& error) {
        out << " **** Failure " << error.code << " " << error.what() << "\n";
        return kFastExportUserError;
      }
      request.clear();
    }
    out << " **** Export completed\n";
    return 0;
  }
};

}  // namespace

std::unique_ptr<Personality> MakeFastExportPersonality() { return std::make_unique<FastExportPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
