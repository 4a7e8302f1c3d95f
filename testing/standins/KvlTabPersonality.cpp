// The Tabular tool (KvlTab<N>): creates, checks, truncates, drops and updates one table of a
// Tabular model. Its tables are the lines of a state file in the journal folder ("KvlTab.tables"),
// so that the operations of one test agree with each other.
//
// Arguments: "--environment-meta-options", then "--name=value" options (meta-dsn, meta-database,
// meta-schema, meta-db-type, audit-log, detail-log, meta-user, meta-password, meta-dsn-arch), the
// operation and the table name. The repository settings are "KVENV~" references, resolved from
// the environment; the tool logs on to the repository's data source with them.
//
// It writes its audit log (line 1 the status, line 2 the closing text, then result lines) and its
// detail log. A scenario section's "status=", "closing=", "result=" (repeatable) and "log="
// (repeatable) settings replace those of the work, which is done all the same; its exit code is
// the program's.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "testing/standins/Personality.h"
#include "testing/standins/StandInJournal.h"
#include "testing/tdlite/engine/DataSourceSettings.h"

namespace Kelvarin::Testing::StandIns {
namespace {

struct TabularResult {
  int status = 1;
  std::string closing;
  std::vector<std::string> resultLines;
  std::vector<std::string> logLines;
};

std::filesystem::path StateFile() {
  const char* folder = std::getenv(kJournalVariable);
  return folder == nullptr || *folder == '\0' ? std::filesystem::path() : std::filesystem::path(folder) / "KvlTab.tables";
}

std::vector<std::string> ReadTables() {
  std::vector<std::string> tables;
  std::ifstream in(StateFile());
  for (std::string line; std::getline(in, line);) tables.push_back(line);
  return tables;
}

void WriteTables(const std::vector<std::string>& tables) {
  if (StateFile().empty()) return;
  std::ofstream out(StateFile(), std::ios::trunc);
  for (const auto& table : tables) out << table << "\n";
}

TabularResult DoOperation(const std::string& operation, const std::string& table) {
  std::vector<std::string> tables = ReadTables();
  const auto found = std::find(tables.begin(), tables.end(), table);
  const bool exists = found != tables.end();
  TabularResult result;
  if (operation == "--create-or-recreate-table") {
    if (!exists) tables.push_back(table);
    result.closing = "Table " + table + (exists ? " recreated." : " created.");
  } else if (operation == "--drop-table") {
    if (exists) tables.erase(found);
    result.closing = "Table " + table + " dropped.";
  } else if (operation == "--check-table-exists") {
    result.status = exists ? 1 : -1;
    result.closing = "Table " + table + (exists ? " exists." : " does not exist.");
  } else if (operation == "--truncate-table" || operation == "--update-table") {
    result.status = exists ? 1 : -2;
    result.closing = "Table " + table + (!exists ? " does not exist." : operation == "--update-table" ? " processed." : " truncated.");
  } else {
    result.status = -3;
    result.closing = "Unknown operation " + operation;
  }
  WriteTables(tables);
  result.logLines.push_back("KvlTab " + operation + " " + table);
  return result;
}

class KvlTabPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    const auto& args = invocation.arguments;
    if (args.size() < 3 || args.front() != "--environment-meta-options") {
      invocation.err << "KvlTab: expected --environment-meta-options, options, the operation and the table\n";
      return 2;
    }
    std::map<std::string, std::string> options;
    for (std::size_t i = 1; i + 2 < args.size(); ++i) {
      const std::size_t eq = args[i].find('=');
      if (args[i].compare(0, 2, "--") != 0 || eq == std::string::npos) {
        invocation.err << "KvlTab: not an option: " << args[i] << "\n";
        return 2;
      }
      options[args[i].substr(2, eq - 2)] = args[i].substr(eq + 1);
    }
    const std::string& operation = args[args.size() - 2];
    const std::string& table = args.back();
    for (const char* name : {"meta-dsn", "meta-user", "meta-password", "meta-database", "meta-schema"}) {
      auto it = options.find(name);
      if (it == options.end()) continue;
      if (it->second.compare(0, 6, "KVENV~") != 0 || ResolveEnvironmentReference(it->second) == it->second) {
        invocation.err << "KvlTab: --" << name << " is not a reference to a variable it has\n";
        return 3;
      }
    }
    TabularResult result = LogOnAndOperate(options, operation, table);
    if (invocation.scenario) {
      const ScenarioSection& scenario = *invocation.scenario;
      if (const auto status = scenario.Values("status"); !status.empty()) result.status = std::stoi(status.front());
      if (const auto closing = scenario.Values("closing"); !closing.empty()) result.closing = closing.front();
      if (const auto lines = scenario.Values("result"); !lines.empty()) result.resultLines = lines;
      if (const auto lines = scenario.Values("log"); !lines.empty()) result.logLines = lines;
    }
    std::ofstream audit(options["audit-log"]);
    audit << result.status << "\n" << result.closing << "\n";
    for (const auto& line : result.resultLines) audit << line << "\n";
    std::ofstream detail(options["detail-log"]);
    for (const auto& line : result.logLines) detail << line << "\n";
    return WriteScenarioOutput(invocation);
  }

 private:
  static TabularResult LogOnAndOperate(std::map<std::string, std::string>& options, const std::string& operation,
                                       const std::string& table) {
    const std::string dataSource = ResolveEnvironmentReference(options["meta-dsn"]);
    auto settings = TdLite::DataSourceSettings::Read(dataSource);
    try {
      if (!settings) throw std::runtime_error("no data source " + dataSource);
      settings->CheckLogon(options.count("meta-user") ? ResolveEnvironmentReference(options["meta-user"]) : "",
                           options.count("meta-password") ? ResolveEnvironmentReference(options["meta-password"]) : "");
    } catch (const std::exception& error) {
      return {-2, "The logon to the repository failed.", {error.what()}, {}};
    }
    return DoOperation(operation, table);
  }
};

}  // namespace

std::unique_ptr<Personality> MakeKvlTabPersonality() { return std::make_unique<KvlTabPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
