// BTEQ, as far as the job runner's scripts need it. Standard input holds commands and SQL:
//
//   .LOGON tdpid/user,password;     logs on to the tdlite data source the tdpid names
//   .RUN FILE <path>                reads the file's lines as if they stood here
//   .QUIT / .LOGOFF / .EXIT         ends the input
//   .EXPORT REPORT FILE=<path>      writes the rows of later queries into the file
//   .EXPORT RESET                   ends that
//   any other line                  SQL: a request runs once a line ends with ";" (statements
//                                   joined by ";" on one request, "...;INSERT" continuing it on the
//                                   next line, run as one multi-statement request)
//
// Each request's outcome is written as BTEQ writes it ("*** Insert completed. 1 rows added.",
// "*** Failure <code> <text>"). A failed request gives exit code 8, a failed logon or SQL before
// a logon 12; the input goes on after a failed request.
//
// A scenario section for the run replaces the work unless it says "work=yes"; its lines and exit
// code come after the work then.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "testing/standins/Personality.h"
#include "testing/standins/UtilitySession.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr int kBteqFailure = 8;
constexpr int kBteqFatal = 12;

std::string UpperWord(const std::string& text) {
  std::string word;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == ';') break;
    word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return word;
}

std::string TrimmedLine(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

const char* Completion(TdLite::StatementKind kind) {
  switch (kind) {
    case TdLite::StatementKind::Insert: return "Insert completed";
    case TdLite::StatementKind::Update: return "Update completed";
    case TdLite::StatementKind::Delete: return "Delete completed";
    case TdLite::StatementKind::Query: return "Query completed";
    default: return "Statement completed";
  }
}

class BteqPersonality final : public Personality {
 public:
  bool ReadsStandardInput() const override { return true; }

  int Run(Invocation& invocation) override {
    if (!ScenarioWantsWork(invocation)) return WriteScenarioOutput(invocation);
    out_ = &invocation.out;
    *out_ << " BTEQ (stand-in)\n";
    std::istringstream input(invocation.standardInput.value_or(""));
    Lines(input);
    if (!TrimmedLine(request_).empty()) Submit();
    return invocation.scenario ? WriteScenarioOutput(invocation) : exitCode_;
  }

 private:
  // False once the input is to end.
  bool Lines(std::istream& input) {
    for (std::string line; std::getline(input, line);) {
      if (!Line(line)) return false;
    }
    return true;
  }

  bool Line(const std::string& raw) {
    const std::string line = TrimmedLine(raw);
    if (!line.empty() && line.front() == '.') {
      const std::string command = UpperWord(line);
      if (command == ".QUIT" || command == ".LOGOFF" || command == ".EXIT") return false;
      if (command == ".LOGON") return Logon(line);
      if (command == ".RUN") {
        std::string rest = TrimmedLine(line.substr(4));
        if (UpperWord(rest) == "FILE") rest = TrimmedLine(rest.substr(4));
        if (!rest.empty() && rest.front() == '=') rest = TrimmedLine(rest.substr(1));
        std::ifstream file(rest);
        if (!file) {
          *out_ << " *** Error: cannot open " << rest << "\n";
          exitCode_ = std::max(exitCode_, kBteqFailure);
          return true;
        }
        *out_ << " *** Run file " << rest << "\n";
        return Lines(file);
      }
      if (command == ".EXPORT") {
        Export(line.substr(7));
        return true;
      }
      *out_ << " *** Command " << command << " ignored\n";
      return true;
    }
    request_ += raw + "\n";
    if (!line.empty() && line.back() == ';') Submit();
    return true;
  }

  bool Logon(const std::string& line) {
    try {
      session_ = OpenUtilitySession(line);
      *out_ << " *** Logon successfully completed.\n";
      return true;
    } catch (const TdLite::EngineError& error) {
      *out_ << " *** Failure " << error.code << " " << error.what() << "\n";
      exitCode_ = kBteqFatal;
      return false;
    }
  }

  void Submit() {
    const std::string request = request_;
    request_.clear();
    if (!session_) {
      *out_ << " *** Error: not logged on\n";
      exitCode_ = kBteqFatal;
      return;
    }
    try {
      for (const auto& result : session_->Execute(request)) {
        if (export_.is_open() && result.resultSet) {
          for (const auto& row : result.resultSet->rows) export_ << ReportLine(row) << "\n";
        }
        const long long rows = result.resultSet ? static_cast<long long>(result.resultSet->rows.size()) : result.rowCount;
        *out_ << " *** " << Completion(result.kind) << ". " << std::max(rows, 0LL) << " rows "
              << (result.kind == TdLite::StatementKind::Insert ? "added" : "processed") << ".\n";
      }
    } catch (const TdLite::EngineError& error) {
      *out_ << " *** Failure " << error.code << " " << error.what() << "\n";
      exitCode_ = std::max(exitCode_, kBteqFailure);
    }
  }

  // ".export report file=<path>" sends the rows of later queries to the file (no headings);
  // ".export reset" ends it.
  void Export(const std::string& rest) {
    const std::string arguments = TrimmedLine(rest);
    export_.close();
    if (UpperWord(arguments) == "RESET") return;
    const std::size_t equals = arguments.find('=');
    const std::string path = equals == std::string::npos ? std::string() : TrimmedLine(arguments.substr(equals + 1));
    export_.open(path, std::ios::trunc);
    if (!export_) {
      *out_ << " *** Error: cannot open " << path << "\n";
      exitCode_ = std::max(exitCode_, kBteqFailure);
    }
  }

  std::ostream* out_ = nullptr;
  std::ofstream export_;
  std::unique_ptr<TdLite::Session> session_;
  std::string request_;
  int exitCode_ = 0;
};

}  // namespace

std::unique_ptr<Personality> MakeBteqPersonality() { return std::make_unique<BteqPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
