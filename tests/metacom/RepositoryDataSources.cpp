#include "tests/metacom/RepositoryDataSources.h"

#include "metacom/EnumerationTexts.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"

namespace Kelvarin::Testing {

RepositoryDataSource SqliteRepository() {
  RepositoryDataSource source;
  source.name = "Sqlite";
  source.repositoryType = DatabaseType::SqlServer;
  source.schemaPrefix = L"main.";
  source.runsRepositoryProcedures = false;
  source.prepare = [](const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "kvrepo.sqlite";
    Repository::CreateRepositoryDatabase(file);
    // Named after the folder: the driver manager keeps what it read of a configuration for a
    // while, and tests run in one process must not see each other's data sources.
    const std::string dataSource = "kvrepo_" + folder.filename().string();
    OdbcTestEnvironment odbc(folder / "odbc");
    odbc.AddDriver("SQLite3", OdbcTestEnvironment::SqliteDriverLibrary());
    odbc.AddDataSource(dataSource, "SQLite3", {{"Database", file.string()}, {"Timeout", "10000"}});
    odbc.Write();
    return PreparedRepository{Platform::FromUtf8(dataSource), L"kv_user", L"kv_password", file};
  };
  return source;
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
    OdbcTestEnvironment odbc(folder / "odbc");
    odbc.AddDriver("tdlite", TDLITE_DRIVER_PATH);
    // Any user may log on: the targets are reached as the warehouse user, the repository as its own.
    odbc.AddDataSource(dataSource, "tdlite", {{"Databases", "kvrepo=" + file.string()}});
    odbc.Write();
    return PreparedRepository{Platform::FromUtf8(dataSource), L"kv_user", L"kv_password", file};
  };
  return source;
}

std::vector<RepositoryDataSource> RepositoryDataSources() { return {SqliteRepository(), TdLiteRepository()}; }

}  // namespace Kelvarin::Testing
