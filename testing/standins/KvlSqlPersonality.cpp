// The SQL runner: runs the block procedure of an object against the repository's data source and
// writes its result file on standard output (line 1 the result code, line 2 the result text,
// then information lines) and one line per statement into its SQL output file.
//
// Arguments: data source, user, password, metadata prefix ("kvrepo."), sequence, log level, work
// directory, SQL output file, action ("update"), object key, object type. Credentials may be
// "KVENV~" references, resolved from the environment. The block is the object's own procedure
// lines (a procedure object) or those of its update procedure (a load table).
//
// A scenario section for the run replaces the work: its standard output lines are the result
// file, its "sql-out=" settings the SQL output file's lines, its exit code the program's.

#include <fstream>
#include <ostream>

#include "testing/repository/RepositoryProcedures.h"
#include "testing/standins/Personality.h"
#include "testing/tdlite/engine/DataSourceSettings.h"
#include "testing/tdlite/engine/Session.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr std::size_t kArguments = 11;

class KvlSqlPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    auto& args = invocation.arguments;
    if (args.size() != kArguments) {
      invocation.err << "KvlSQL: expected " << kArguments << " arguments, got " << args.size() << "\n";
      return 2;
    }
    const std::string password = ResolveEnvironmentReference(args[2]);
    if (password.compare(0, 6, "KVENV~") == 0) {
      invocation.err << "KvlSQL: the password reference " << args[2] << " names no variable\n";
      return 3;
    }
    if (invocation.scenario) {
      std::ofstream sqlOutput(args[7]);
      for (const auto& line : invocation.scenario->Values("sql-out")) sqlOutput << line << "\n";
      return WriteScenarioOutput(invocation);
    }
    std::ofstream sqlOutput(args[7]);
    try {
      RunBlock(args, ResolveEnvironmentReference(args[0]), ResolveEnvironmentReference(args[1]), password,
               invocation.out, sqlOutput);
    } catch (const TdLite::EngineError& error) {
      invocation.out << "-2\nThe block failed: " << error.what() << " (" << error.code << ")\n";
    }
    return 0;
  }

 private:
  static void RunBlock(const std::vector<std::string>& args, const std::string& dataSource, const std::string& user,
                       const std::string& password, std::ostream& out, std::ostream& sqlOutput) {
    auto settings = TdLite::DataSourceSettings::Read(dataSource);
    if (!settings) {
      out << "-3\nNo data source " << dataSource << "\n";
      return;
    }
    settings->CheckLogon(user, password);
    TdLite::SessionOptions options = settings->ToSessionOptions(user);
    options.procedures = Repository::RepositoryProcedures();
    TdLite::Session session(options);
    const std::string& prefix = args[3];
    const std::string key = std::to_string(std::stoi(args[9]));
    std::string procedure = key;
    if (args[10] == "8") {
      procedure = "(SELECT lt_procedure_key FROM " + prefix + "kv_load_tab WHERE lt_obj_key = " + key + ")";
    }
    auto lines = session.Execute("SELECT pl_line FROM " + prefix + "kv_pro_line WHERE pl_obj_key = " + procedure +
                                 " ORDER BY pl_line_no");
    std::string block;
    for (const auto& row : lines.front().resultSet->rows) block += row[0].AsText().value_or("") + "\n";
    if (block.empty()) {
      out << "1\nNothing to run for object " << key << ".\n";
      return;
    }
    auto results = session.Execute(block);
    int number = 0;
    for (const auto& result : results) {
      long long rows = result.resultSet ? static_cast<long long>(result.resultSet->rows.size()) : result.rowCount;
      sqlOutput << "Statement " << ++number << ": " << rows << " row(s)\n";
    }
    out << "1\nBlock of object " << key << " completed: " << number << " statement(s).\n";
  }
};

}  // namespace

std::unique_ptr<Personality> MakeKvlSqlPersonality() { return std::make_unique<KvlSqlPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
