#pragma once
// The data sources the data-access suite runs against, through the real driver manager. Each
// description writes its own ODBC configuration into a test's folder and names what differs
// between data sources; the suite is instantiated once per description.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "odbc_client/DsnArchitecture.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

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
// The Teradata-dialect test data source with its repository database "kvrepo".
DaoDataSource TdLiteDaoDataSource();

// An environment and a connection as a job thread holds them: allocated and connected through
// the access layer's entry points, and freed by their holder. Failures are test failures.
class CallerHandles {
 public:
  explicit CallerHandles(const DaoConnectionSettings& settings);
  ~CallerHandles();
  CallerHandles(const CallerHandles&) = delete;
  CallerHandles& operator=(const CallerHandles&) = delete;

  // Runs a statement on a statement handle of the caller's own.
  SQLRETURN ExecuteOwnStatement(const std::wstring& sql) const;
  // Disconnects and frees; each step must succeed, which it does only when nothing else still
  // uses the handles.
  void Release();

  KvOdbcHandle environment;
  KvOdbcHandle connection;

 private:
  bool released_ = false;
};

inline void PrintTo(const DaoDataSource& dataSource, std::ostream* out) { *out << dataSource.name; }

}  // namespace Kelvarin::Testing
