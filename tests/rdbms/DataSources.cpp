#include "tests/rdbms/DataSources.h"

#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"

namespace Kelvarin::Testing {

DataSourceDescription SqliteDataSource() {
  DataSourceDescription description;
  description.name = "Sqlite";
  description.prepare = [](const std::filesystem::path& folder) {
    // Named after the folder: the driver manager keeps what it read of the configuration for a
    // while, and tests run in one process must not see each other's data sources.
    std::string dataSource = "kv_" + folder.filename().string();
    OdbcTestEnvironment odbc(folder);
    odbc.AddDriver("SQLite3", OdbcTestEnvironment::SqliteDriverLibrary());
    odbc.AddDataSource(dataSource, "SQLite3", {{"Database", (folder / "probe.db").string()}, {"Timeout", "5000"}});
    odbc.Write();
    return ConnectionSettings{Platform::FromUtf8(dataSource), L"probe_user", L"probe_password",
                              DsnArchitecture::Bits64};
  };
  description.probeTable = L"kv_rdbms_probe";
  description.createProbeTable = L"CREATE TABLE kv_rdbms_probe (id INTEGER, label VARCHAR(40), stamp TIMESTAMP)";
  description.expectedDbmsName = L"SQLite";
  description.expectedDatabaseTypes = {};
  description.syntaxErrorText = "syntax error";
  return description;
}

}  // namespace Kelvarin::Testing
