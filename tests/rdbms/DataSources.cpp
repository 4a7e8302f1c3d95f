#include "tests/rdbms/DataSources.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {
namespace {

// The server program keeps the ODBCINI of the environment it was started with, and one server
// serves a whole test process (the folder of drivers is the process's one already). So the data
// sources reached through it are gathered in one file for the process, which each test adds its
// own data source to (the names differ per test).
class ProcessOdbcConfiguration {
 public:
  static ProcessOdbcConfiguration& Instance() {
    static ProcessOdbcConfiguration instance;
    return instance;
  }

  // Adds the data sources that a test wrote into `folder` and points the driver manager (and the
  // server, when it starts) at the gathered file.
  void Add(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    std::ofstream(folder_.Path() / "odbc.ini", std::ios::app) << FileText(folder / "odbc.ini");
    ::setenv("ODBCINI", (folder_.Path() / "odbc.ini").c_str(), 1);
  }

 private:
  std::mutex mutex_;
  TempFolder folder_;
};

}  // namespace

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

namespace {

// `answers`, when given, is the data source's file of scripted answers.
DataSourceDescription TdLite(std::string name, OdbcTestEnvironment::Attributes more, std::string answers = {}) {
  DataSourceDescription description;
  description.name = std::move(name);
  description.prepare = [more = std::move(more), answers = std::move(answers)](const std::filesystem::path& folder) {
    std::string dataSource = "kv_" + folder.filename().string();
    OdbcTestEnvironment odbc(folder);
    OdbcTestEnvironment::Attributes attributes = {{"Databases", "kvrepo=" + (folder / "kvrepo.db").string()},
                                                  {"CreateDatabases", "Yes"},
                                                  {"LogonUser", "probe_user"},
                                                  {"LogonPassword", "probe_password"}};
    attributes.insert(attributes.end(), more.begin(), more.end());
    if (!answers.empty()) {
      std::ofstream(folder / "answers.txt") << answers;
      attributes.emplace_back("Answers", (folder / "answers.txt").string());
    }
    odbc.AddDataSource(dataSource, TDLITE_DRIVER_PATH, attributes);
    odbc.Write();
    return ConnectionSettings{Platform::FromUtf8(dataSource), L"probe_user", L"probe_password",
                              DsnArchitecture::Bits64};
  };
  description.probeTable = L"kvrepo.kv_rdbms_probe";
  description.createProbeTable =
      L"CREATE TABLE kvrepo.kv_rdbms_probe (id INTEGER, label VARCHAR(40), stamp TIMESTAMP(6))";
  description.expectedDbmsName = L"Teradata";
  description.expectedDatabaseTypes = {4};
  description.syntaxErrorText = "Syntax error";
  description.keepsNul = true;
  return description;
}

}  // namespace

DataSourceDescription TdLiteDataSource() { return TdLite("TdLite", {}); }

DataSourceDescription TdLiteDataSourceWithoutLengths() {
  return TdLite("TdLiteNoTotal", {{"UnknownLengths", "Yes"}});
}

DataSourceDescription StricterTdLiteDataSource(bool reportsLengths) {
  OdbcTestEnvironment::Attributes attributes = {{"WholeCharacterParts", "Yes"}, {"AscendingGetData", "Yes"}};
  if (!reportsLengths) attributes.emplace_back("UnknownLengths", "Yes");
  return TdLite(reportsLengths ? "TdLiteStrict" : "TdLiteStrictNoTotal", attributes);
}

DataSourceDescription WarningTdLiteDataSource() {
  DataSourceDescription description = TdLite("TdLiteWarns", {{"WholeTextWarning", "Yes"}});
  description.warnsOfWholeTexts = true;
  return description;
}

DataSourceDescription FetchFailingTdLiteDataSource() {
  return TdLite("TdLiteFetchFails", {},
                "match contains ORDER BY id DESC\nengine\nfetchfails 2 08S01 0 Link lost while reading\nend\n"
                "match contains 'uncounted'\nengine\nrowcountfails 08S01 0 Link lost while counting\nend\n"
                "match contains AS uncounted\nengine\ncolumncountfails 08S01 0 Link lost while counting\nend\n");
}

DataSourceDescription ThroughServerProgram(DataSourceDescription direct) {
  DataSourceDescription description = std::move(direct);
  description.name += "32";
  description.prepare = [prepare = std::move(description.prepare)](const std::filesystem::path& folder) {
    ConnectionSettings settings = prepare(folder);
    ProcessOdbcConfiguration::Instance().Add(folder);
    settings.architecture = DsnArchitecture::Bits32;
    return settings;
  };
  return description;
}

}  // namespace Kelvarin::Testing
