#pragma once
// The data sources the Rdbms suite runs against. Each description prepares its own ODBC
// configuration in a test's folder and names what differs between data sources; the suite is
// instantiated once per description.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "odbc_client/DsnArchitecture.h"

namespace Kelvarin::Testing {

struct ConnectionSettings {
  std::wstring dataSource;
  std::wstring user;
  std::wstring password;
  DsnArchitecture architecture = DsnArchitecture::Bits64;
};

struct DataSourceDescription {
  std::string name;  // shown in the test names
  // Writes the ODBC configuration (and whatever else the data source needs) into the folder,
  // points the driver manager at it, and says how to connect.
  std::function<ConnectionSettings(const std::filesystem::path& folder)> prepare;
  // A table (id INTEGER, label VARCHAR(40), stamp TIMESTAMP) named `probeTable`.
  std::wstring probeTable;
  std::wstring createProbeTable;
  std::wstring expectedDbmsName;
  std::vector<std::int32_t> expectedDatabaseTypes;
  // Part of the driver's message for the statement "SELEC oops".
  std::string syntaxErrorText;
  // A text keeps a NUL inside it (the SQLite driver ends a text at its NUL itself).
  bool keepsNul = false;
  // The part of SQLGetData that ends a text answers success with information (SQLSTATE 01000).
  bool warnsOfWholeTexts = false;
};

// Debian's SQLite ODBC driver over a database file in the folder.
DataSourceDescription SqliteDataSource();

// The Teradata-dialect test data source (tdlite) over a database file in the folder.
DataSourceDescription TdLiteDataSource();

// The same, as a driver that reports no length of a text (SQL_NO_TOTAL), named "TdLiteNoTotal".
DataSourceDescription TdLiteDataSourceWithoutLengths();

// The same, as a driver that cuts a text only between whole characters, so that a part may fill
// less than its room, and reads a row's columns in ascending order only, as many drivers do;
// named "TdLiteStrict", or "TdLiteStrictNoTotal" when it reports no length of a text either.
DataSourceDescription StricterTdLiteDataSource(bool reportsLengths);

// The same, as a driver that answers the part of SQLGetData that ends a text with success with
// information of SQLSTATE 01000 (not 01004: nothing is left), named "TdLiteWarns".
DataSourceDescription WarningTdLiteDataSource();

// The same, as a driver whose answer to a request that holds "ORDER BY id DESC" gives its first two
// rows and then fails every fetch with SQLSTATE 08S01 "Link lost while reading", as a connection
// lost while an answer is read does (the execute succeeded), and whose answers to requests that
// hold "'uncounted'" or "AS uncounted" cannot tell the rows they touched or the columns of their
// result ("Link lost while counting"); named "TdLiteFetchFails".
DataSourceDescription FetchFailingTdLiteDataSource();

// The same data source reached through the shared-memory server program (architecture "32"),
// named after it with "32" appended.
DataSourceDescription ThroughServerProgram(DataSourceDescription direct);

inline void PrintTo(const DataSourceDescription& description, std::ostream* out) { *out << description.name; }

}  // namespace Kelvarin::Testing
