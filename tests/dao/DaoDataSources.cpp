#include "tests/dao/DaoDataSources.h"

#include <fstream>
#include <string>

#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"

namespace Kelvarin::Testing {
namespace {

// Data sources are named after the folder and name their driver library directly: the driver
// manager keeps what it read of the configuration for a while and keeps the first ODBCSYSINI
// folder (with its odbcinst.ini) for the whole process, while it reads ODBCINI anew. So tests
// that run in one process neither see each other's data sources nor need the first one's drivers.
std::string DataSourceName(const std::filesystem::path& folder) { return "kv_" + folder.filename().string(); }

}  // namespace

DaoDataSource SqliteDaoDataSource() {
  DaoDataSource description;
  description.name = "Sqlite";
  description.prepare = [](const std::filesystem::path& folder) {
    std::string dataSource = DataSourceName(folder);
    OdbcTestEnvironment odbc(folder);
    odbc.AddDataSource(dataSource, OdbcTestEnvironment::SqliteDriverLibrary().string(), {{"Database", (folder / "probe.db").string()}, {"Timeout", "5000"}});
    odbc.Write();
    return DaoConnectionSettings{Platform::FromUtf8(dataSource), L"probe_user", L"probe_password",
                                 DsnArchitecture::Bits64};
  };
  description.tableQualifier = L"main.";
  description.statementTextKeepsUnicode = false;
  description.createProbeTable =
      L"CREATE TABLE main.kv_dao_probe (probe_id INTEGER, probe_name VARCHAR(100), probe_stamp TIMESTAMP)";
  return description;
}

DaoDataSource TdLiteDaoDataSource(const std::string& answers) {
  DaoDataSource description;
  description.name = "TdLite";
  description.prepare = [answers](const std::filesystem::path& folder) {
    std::string dataSource = DataSourceName(folder);
    OdbcTestEnvironment odbc(folder);
    OdbcTestEnvironment::Attributes settings = {{"Databases", "kvrepo=" + (folder / "kvrepo.db").string()},
                                                {"CreateDatabases", "Yes"},
                                                {"LogonUser", "kvuser"},
                                                {"LogonPassword", "kv_secret"}};
    if (!answers.empty()) {
      const std::filesystem::path file = folder / "answers.txt";
      std::ofstream(file) << answers;
      settings.emplace_back("Answers", file.string());
    }
    odbc.AddDataSource(dataSource, TDLITE_DRIVER_PATH, settings);
    odbc.Write();
    return DaoConnectionSettings{Platform::FromUtf8(dataSource), L"kvuser", L"kv_secret", DsnArchitecture::Bits64};
  };
  description.tableQualifier = L"kvrepo.";
  description.createProbeTable =
      L"CREATE TABLE kvrepo.kv_dao_probe (probe_id INTEGER, probe_name VARCHAR(100), probe_stamp TIMESTAMP(6))";
  return description;
}

}  // namespace Kelvarin::Testing
