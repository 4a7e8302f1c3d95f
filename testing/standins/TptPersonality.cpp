// TPT's job launcher and log viewer, as far as the file loads' job scripts need them.
//
// tbuild -f <script> [-v <job variables file>] [-u <job variables>] [-h <size>] [-j <job name>] ...
//   reads the job variables ("NAME = 'value', ..."), and from the script the schema's field
//   names, the load operator's TdpId, UserName, UserPassword and TargetTable, the file reader's
//   TextDelimiter, SkipRows and FileName, and the APPLY's INSERT (named: columns and VALUES;
//   positional: field references in the table's column order). The data file's records are
//   inserted into the table of the tdlite data source the TdpId names. It writes a job log
//   beside the script ("<job name>-1.out": executor version, rows sent, rows applied, error
//   rows) and prints "Job log: <path>". A record with the wrong number of fields, or one the table
//   refuses, is an error row; the job still ends with exit code 0 (the counts tell), a failed
//   logon or an unreadable data file with 12, a script it cannot read with 8. The scenario
//   setting "executor-version=<v>" changes the version the job log names.
//
// tlogview -l <job log> ...   prints the job log; 12 when it cannot be read.
//
// A scenario section for the run replaces the work unless it says "work=yes"; its lines and exit
// code come after the work then.

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "testing/standins/DataFileLoad.h"
#include "testing/standins/Personality.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr int kTptUserError = 8;
constexpr int kTptFatal = 12;

// The text of a TPT string literal that starts at `open` (a single quote), quotes undoubled.
std::string Literal(const std::string& text, std::size_t open, std::size_t* end = nullptr) {
  std::string value;
  std::size_t i = open + 1;
  for (; i < text.size(); ++i) {
    if (text[i] == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        value.push_back('\'');
        ++i;
        continue;
      }
      break;
    }
    value.push_back(text[i]);
  }
  if (end != nullptr) *end = i;
  return value;
}

// "NAME = 'value', NAME = 'value'".
std::map<std::string, std::string> JobVariables(const std::string& text) {
  std::map<std::string, std::string> variables;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t eq = text.find('=', at);
    const std::size_t open = text.find('\'', eq == std::string::npos ? text.size() : eq);
    if (eq == std::string::npos || open == std::string::npos) break;
    std::string name = TrimmedText(text.substr(at, eq - at));
    if (!name.empty() && name.front() == ',') name = TrimmedText(name.substr(1));
    std::size_t close = 0;
    variables[name] = Literal(text, open, &close);
    at = close + 1;
  }
  return variables;
}

// The value of "<attribute> = '...'" or "<attribute> = @VAR" in the text after `from`.
std::string Attribute(const std::string& script, const std::string& attribute, std::size_t from,
                      const std::map<std::string, std::string>& variables) {
  const std::size_t at = script.find(attribute + " = ", from);
  if (at == std::string::npos) return {};
  const std::size_t value = at + attribute.size() + 3;
  if (script[value] == '\'') return Literal(script, value);
  if (script[value] == '@') {
    const std::size_t end = script.find_first_of(",\n )", value);
    auto it = variables.find(script.substr(value + 1, end - value - 1));
    return it == variables.end() ? std::string() : it->second;
  }
  return {};
}

class TbuildPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    return RunWorkWithScenario(invocation, [&] { return Work(invocation); });
  }

 private:
  static int Work(Invocation& invocation) {
    std::ostream& out = invocation.out;
    out << "Teradata Parallel Transporter Version (stand-in)\n";
    std::string scriptFile, jobName = "job";
    std::map<std::string, std::string> variables;
    const auto& args = invocation.arguments;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-f") scriptFile = args[++i];
      else if (args[i] == "-j") jobName = args[++i];
      else if (args[i] == "-u") variables = JobVariables(args[++i]);
      else if (args[i] == "-v") {
        std::ifstream file(args[++i]);
        variables = JobVariables(std::string(std::istreambuf_iterator<char>(file), {}));
      }
    }
    std::ifstream in(scriptFile);
    if (!in) {
      invocation.err << "TPT_INFRA: cannot read the job script " << scriptFile << "\n";
      return kTptUserError;
    }
    const std::string script(std::istreambuf_iterator<char>(in), {});
    DataFileLoad load;
    const std::size_t operatorAt = script.find("_OPERATOR()", script.find("DEFINE OPERATOR DDL_OPERATOR()") + 30);
    load.logon.tdpid = Attribute(script, "TdpId", operatorAt, variables);
    load.logon.user = Attribute(script, "UserName", operatorAt, variables);
    load.logon.password = Attribute(script, "UserPassword", operatorAt, variables);
    load.table = Attribute(script, "TargetTable", operatorAt, variables);
    const std::size_t reader = script.find("DEFINE OPERATOR FILE_READER()");
    load.dataFile = Attribute(script, "FileName", reader, variables);
    if (script.find("TextDelimiter = ", reader) != std::string::npos) {
      load.delimiter = Attribute(script, "TextDelimiter", reader, variables);
    }
    if (script.find("SkipRows = 1", reader) != std::string::npos) load.firstRecord = 2;
    // The schema's fields: the first double-quoted name of each line up to its end.
    std::istringstream schema(script.substr(script.find("DEFINE SCHEMA"), reader));
    for (std::string line; std::getline(schema, line) && TrimmedText(line) != ");";) {
      const std::size_t open = line.find('"');
      if (open != std::string::npos) load.fields.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
    }
    // The APPLY's INSERT: one item a line between "(" and ");'".
    std::istringstream insert(script.substr(script.find("'INSERT INTO ")));
    std::string line;
    std::getline(insert, line);
    bool values = false;
    while (std::getline(insert, line)) {
      const std::string item = TrimmedText(line);
      if (item == ");'") break;
      if (item == "(") continue;
      if (item == ") VALUES (") {
        values = true;
        continue;
      }
      const std::string text = item.rfind(", ", 0) == 0 ? TrimmedText(item.substr(2)) : item;
      if (!values && text.front() == ':') {
        load.values.push_back(text);
      } else {
        (values ? load.values : load.columns).push_back(text);
      }
    }
    const DataFileLoadResult result = LoadDataFile(load);
    if (!result.failure.empty()) {
      invocation.err << "TPT_INFRA: " << result.failure << "\n";
      return result.logonFailed || result.failure.rfind("cannot open", 0) == 0 ? kTptFatal : kTptUserError;
    }
    std::string version = "16.20.00.00";
    if (invocation.scenario) {
      for (const std::string& value : invocation.scenario->Values("executor-version")) version = value;
    }
    const std::filesystem::path log = std::filesystem::path(scriptFile).parent_path() / (jobName + "-1.out");
    std::ofstream(log) << "Teradata Parallel Transporter Executor Version " << version << "\n"
                       << "FILE_READER: Total files processed: 1.\n"
                       << "LOAD_OPERATOR: Rows sent: " << result.read << "\n"
                       << "LOAD_OPERATOR: Rows Applied:        " << result.inserted << "\n"
                       << "LOAD_OPERATOR: Rows in error table 1: " << result.errors << "\n";
    out << "Job " << jobName << " completed\n";
    out << "Job log: " << log.string() << "\n";
    return 0;
  }
};

class TlogviewPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    if (!ScenarioWantsWork(invocation)) return WriteScenarioOutput(invocation);
    const auto& args = invocation.arguments;
    int exitCode = kTptFatal;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] != "-l") continue;
      std::ifstream log(args[i + 1]);
      if (!log) break;
      for (std::string line; std::getline(log, line);) invocation.out << line << "\n";
      exitCode = 0;
    }
    if (exitCode != 0) invocation.err << "tlogview: cannot read the job log\n";
    return invocation.scenario ? WriteScenarioOutput(invocation) : exitCode;
  }
};

}  // namespace

std::unique_ptr<Personality> MakeTbuildPersonality() { return std::make_unique<TbuildPersonality>(); }
std::unique_ptr<Personality> MakeTlogviewPersonality() { return std::make_unique<TlogviewPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
