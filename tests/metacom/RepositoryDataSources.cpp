#include "tests/metacom/RepositoryDataSources.h"

#include <fstream>
#include <utility>

#include "metacom/EnumerationTexts.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"

namespace Kelvarin::Testing {
namespace {

// The data source names its driver library itself: the driver manager reads the location of
// odbcinst.ini only once per process, so a test run after another in the same process would
// not find drivers listed there.
void WriteDataSource(const std::filesystem::path& folder, const std::string& name, const std::filesystem::path& driver,
                     const OdbcTestEnvironment::Attributes& attributes) {
  OdbcTestEnvironment odbc(folder / "odbc");
  odbc.AddDataSource(name, driver.string(), attributes);
  odbc.Write();
}

// Debian's SQLite driver over a repository file described as a SQL Server one, its connections
// loading the SQLite extensions `extensions` (paths separated by ",").
RepositoryDataSource SqliteRepositoryLoading(std::string name, std::string extensions) {
  RepositoryDataSource source;
  source.name = std::move(name);
  source.repositoryType = DatabaseType::SqlServer;
  source.schemaPrefix = L"main.";
  source.runsRepositoryProcedures = false;
  source.prepare = [extensions](const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "kvrepo.sqlite";
    Repository::CreateRepositoryDatabase(file);
    // Named after the folder: the driver manager keeps what it read of a configuration for a
    // while, and tests run in one process must not see each other's data sources.
    const std::string dataSource = "kvrepo_" + folder.filename().string();
    WriteDataSource(folder, dataSource, OdbcTestEnvironment::SqliteDriverLibrary(),
                    {{"Database", file.string()}, {"Timeout", "10000"}, {"LoadExt", extensions}});
    return PreparedRepository{Platform::FromUtf8(dataSource), L"kv_user", L"kv_password", file};
  };
  return source;
}

}  // namespace

RepositoryDataSource SqliteRepository() { return SqliteRepositoryLoading("Sqlite", SQL_SERVER_FUNCTIONS_PATH); }

RepositoryDataSource SqliteRepositoryComparingByCase() {
  return SqliteRepositoryLoading("SqliteComparingByCase",
                                 std::string(SQL_SERVER_FUNCTIONS_PATH) + "," + CASE_SENSITIVE_LIKE_PATH);
}

RepositoryDataSource TdLiteRepository() {
  RepositoryDataSource source;
  source.name = "TdLite";
  source.repositoryType = DatabaseType::Teradata;
  source.schemaPrefix = L"kvrepo.";
  source.runsRepositoryProcedures = true;
  source.prepare = [](const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "kvrepo.db";
    Repository::CreateRepositoryDatabase(file);
    const std::string dataSource = "tdlite_" + folder.filename().string();
    // Answers a test scripts are read at each connect: none until a test writes some.
    std::ofstream(ScriptedAnswersFile(folder));
    // Any user may log on: the targets are reached as the warehouse user, the repository as its own.
    WriteDataSource(folder, dataSource, TDLITE_DRIVER_PATH,
                    {{"Databases", "kvrepo=" + file.string()}, {"Answers", ScriptedAnswersFile(folder).string()}});
    return PreparedRepository{Platform::FromUtf8(dataSource), L"kv_user", L"kv_password", file};
  };
  return source;
}

std::filesystem::path ScriptedAnswersFile(const std::filesystem::path& folder) { return folder / "answers.txt"; }

std::vector<RepositoryDataSource> RepositoryDataSources() { return {SqliteRepository(), TdLiteRepository()}; }

}  // namespace Kelvarin::Testing
