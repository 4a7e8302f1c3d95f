#pragma once
// The data sources the data-access suite runs against, through the real driver manager. Each
// description writes its own ODBC configuration into a test's folder and names what differs
// between data sources; the suite is instantiated once per description.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "odbc_client/DsnArchitecture.h"

namespace Kelvarin::Testing {

struct DaoConnectionSettings {
  std::wstring dataSource;
  std::wstring user;
  std::wstring password;
  DsnArchitecture architecture = DsnArchitecture::Bits64;
};

struct DaoDataSource {
  std::string name;  // shown in the test names
  // Writes the configuration, points the driver manager at it and says how to connect.
  std::function<DaoConnectionSettings(const std::filesystem::path& folder)> prepare;
  // The repository database as the qualifier before table names: a name and a dot.
  std::wstring tableQualifier;
  // Whether characters outside ASCII survive in the text of a statement. Debian's SQLite driver
  // has only the narrow entry points, and the driver manager narrows wide statement text for it
  // by cutting each character to a byte (values bound as wide parameters are not affected).
  bool statementTextKeepsUnicode = true;
  // Creates <qualifier>kv_dao_probe (probe_id INTEGER, probe_name VARCHAR(100), probe_stamp
  // TIMESTAMP) without its terminator.
  std::wstring createProbeTable;
};

// Debian's SQLite ODBC driver over a database file in the folder; the qualifier is "main.".
DaoDataSource SqliteDaoDataSource();
// The Teradata-dialect test data source with its repository database "kvrepo"; `answers`, when
// given, are its scripted answers (testing/tdlite/engine/ScriptedAnswers.h), written into the folder.
DaoDataSource TdLiteDaoDataSource(const std::string& answers = {});

inline void PrintTo(const DaoDataSource& dataSource, std::ostream* out) { *out << dataSource.name; }

}  // namespace Kelvarin::Testing
