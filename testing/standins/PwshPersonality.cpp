// PowerShell, as far as host-script wrappers need it: "-File <script>" runs the script's
// statements (one a line; a quoted text may span lines), which may be
//
//   ${env:NAME} = 'text'                     (a doubled quote stands for one)
//   ${env:NAME} = ${env:NAME}                (keeps the inherited value)
//   if (-not (Test-Path "env:NAME")) { <one of these lines> }
//   Write-Output <value>  /  Write-Error <value>
//   exit <code>
//
// where a value is 'text', ${env:NAME} or $env:NAME. Blank lines and "#" comments are skipped;
// any other line ends the run with exit code 1 and a message on standard error. A scenario
// section for the run replaces the work.

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>

#include "testing/standins/Personality.h"

namespace Kelvarin::Testing::StandIns {
namespace {

class PwshPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    if (invocation.scenario) return WriteScenarioOutput(invocation);
    const auto& args = invocation.arguments;
    std::optional<std::string> file;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-File") file = args[i + 1];
    }
    std::ifstream script(file.value_or(""));
    if (!file || !script) {
      invocation.err << "pwsh: no script file to run\n";
      return 64;
    }
    // A statement ends at a line end outside a quoted text.
    std::string statement;
    bool quoted = false;
    for (char c; script.get(c);) {
      if (c == '\'') quoted = !quoted;
      if (c == '\r' && !quoted) continue;
      if (c != '\n' || quoted) {
        statement.push_back(c);
        continue;
      }
      if (auto exit = RunLine(statement, invocation)) return *exit;
      statement.clear();
    }
    if (auto exit = RunLine(statement, invocation)) return *exit;
    return 0;
  }

 private:
  // The exit code when the line ends the run.
  std::optional<int> RunLine(const std::string& line, Invocation& invocation) {
    static const std::regex blank(R"(\s*(#.*)?)");
    static const std::regex unlessSet(R"re(if \(-not \(Test-Path "env:(\w+)"\)\) \{ ([\s\S]*) \})re");
    static const std::regex assignment(R"(\$\{env:(\w+)\} = ([\s\S]*))");
    static const std::regex write(R"(Write-(Output|Error) ([\s\S]*))");
    static const std::regex exitLine(R"(exit (-?\d+))");
    std::smatch match;
    if (std::regex_match(line, blank)) return std::nullopt;
    if (std::regex_match(line, match, unlessSet)) {
      if (std::getenv(match[1].str().c_str()) != nullptr) return std::nullopt;
      return RunLine(match[2].str(), invocation);
    }
    std::optional<std::string> value;
    if (std::regex_match(line, match, assignment) && (value = Value(match[2].str()))) {
      setenv(match[1].str().c_str(), value->c_str(), 1);
      return std::nullopt;
    }
    if (std::regex_match(line, match, write) && (value = Value(match[2].str()))) {
      (match[1] == "Output" ? invocation.out : invocation.err) << *value << "\n";
      return std::nullopt;
    }
    if (std::regex_match(line, match, exitLine)) return std::stoi(match[1].str());
    invocation.err << "pwsh: cannot run the line: " << line << "\n";
    return 1;
  }

  static std::optional<std::string> Value(const std::string& text) {
    static const std::regex variable(R"(\$\{env:(\w+)\}|\$env:(\w+))");
    static const std::regex quoted(R"('((?:[^']|'')*)')");
    std::smatch match;
    if (std::regex_match(text, match, variable)) {
      const char* value = std::getenv((match[1].matched ? match[1] : match[2]).str().c_str());
      return value == nullptr ? "" : value;
    }
    if (!std::regex_match(text, match, quoted)) return std::nullopt;
    // A doubled quote stands for one, the typographic single quotes included.
    std::string value = match[1].str();
    for (const char* quote : {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B"}) {
      const std::string doubled = std::string(quote) + quote;
      for (std::size_t at = value.find(doubled); at != std::string::npos; at = value.find(doubled, at + 1)) {
        value.erase(at, doubled.size() / 2);
      }
    }
    return value;
  }
};

}  // namespace

std::unique_ptr<Personality> MakePwshPersonality() { return std::make_unique<PwshPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
