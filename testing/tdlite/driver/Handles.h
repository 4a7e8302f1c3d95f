#pragma once
// The driver's environment, connection and statement handles and what each ODBC call does to them.
// Text arguments arrive as UTF-8; each call that writes text is told the application's encoding.

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/tdlite/driver/Diagnostics.h"
#include "testing/tdlite/driver/DriverText.h"
#include "testing/tdlite/engine/DataSourceSettings.h"
#include "testing/tdlite/engine/ScriptedAnswers.h"
#include "testing/tdlite/engine/Session.h"

namespace Kelvarin::Testing::TdLite::Driver {

class DriverEnvironment {
 public:
  Diagnostics diagnostics;
  SQLINTEGER odbcVersion = SQL_OV_ODBC2;  // the driver manager sets the application's version
  bool Odbc3() const { return odbcVersion != SQL_OV_ODBC2; }
};

class DriverConnection {
 public:
  explicit DriverConnection(DriverEnvironment& environment) : environment(environment) {}

  SQLRETURN Connect(const std::string& dataSource, const std::string& user, const std::string& password);
  // Keywords DSN, UID, PWD and the data-source attributes; the rest of the connection comes from odbc.ini.
  SQLRETURN DriverConnect(const std::string& connectionString, std::string& completed);
  SQLRETURN Disconnect();
  SQLRETURN GetInfo(SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, Encoding encoding);
  SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER stringLength, Encoding encoding);
  SQLRETURN GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* stringLength,
                         Encoding encoding);
  SQLRETURN EndTransaction(SQLSMALLINT completion);

  DriverEnvironment& environment;
  Diagnostics diagnostics;
  std::recursive_mutex mutex;  // one call at a time on a connection and its statements
  std::unique_ptr<Session> session;
  DataSourceSettings settings;
  std::string userName;
  SQLUINTEGER loginTimeout = 0;
  SQLUINTEGER connectionTimeout = 0;
  SQLUINTEGER accessMode = SQL_MODE_READ_WRITE;
  SQLUINTEGER packetSize = 0;
  std::optional<ScriptedAnswers> answers;  // the data source's scripted answers, their uses counted per connection

  // Writes the text to the data source's journal, when it has one.
  void Journal(std::string_view text) const;

 private:
  SQLRETURN Open(const std::string& user, const std::string& password);
};

struct BoundColumn {
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLPOINTER target = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN* indicator = nullptr;
};

struct BoundParameter {
  SQLSMALLINT ioType = SQL_PARAM_INPUT;
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN columnSize = 0;
  SQLSMALLINT decimalDigits = 0;
  SQLPOINTER value = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN* indicator = nullptr;
};

class DriverStatement {
 public:
  explicit DriverStatement(DriverConnection& connection) : connection(connection) {}

  SQLRETURN ExecDirect(const std::string& text);
  SQLRETURN Prepare(const std::string& text);
  SQLRETURN Execute();
  SQLRETURN BindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator);
  SQLRETURN BindParameter(SQLUSMALLINT number, const BoundParameter& parameter);
  SQLRETURN Fetch();
  SQLRETURN FetchScroll(SQLSMALLINT orientation, SQLLEN offset);
  SQLRETURN GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator);
  SQLRETURN NumResultColumns(SQLSMALLINT* count);
  SQLRETURN RowCount(SQLLEN* count);
  // The count RowCount gives, as a diagnostic field reads it (it never fails).
  SQLLEN RowsTouched() const;
  SQLRETURN MoreResults();
  SQLRETURN DescribeColumn(SQLUSMALLINT column, SQLPOINTER name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                           SQLSMALLINT* dataType, SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable,
                           Encoding encoding);
  SQLRETURN ColumnAttribute(SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text, SQLSMALLINT bufferLength,
                            SQLSMALLINT* textLength, SQLLEN* number, Encoding encoding);
  SQLRETURN Tables(const std::optional<std::string>& catalog, const std::optional<std::string>& schema,
                   const std::optional<std::string>& table, const std::optional<std::string>& types);
  SQLRETURN Columns(const std::optional<std::string>& catalog, const std::optional<std::string>& schema,
                    const std::optional<std::string>& table, const std::optional<std::string>& column);
  SQLRETURN Free(SQLUSMALLINT option);
  SQLRETURN CloseCursor(bool mustBeOpen);
  SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value);
  SQLRETURN GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* stringLength);
  SQLRETURN NumParams(SQLSMALLINT* count);
  SQLRETURN DescribeParam(SQLUSMALLINT number, SQLSMALLINT* dataType, SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable);

  DriverConnection& connection;
  Diagnostics diagnostics;

 private:
  SQLRETURN Run(const std::string& text);
  SQLRETURN Answer(const ScriptedAnswer& answer);
  SQLRETURN ShowCatalog(ResultSet rows);
  const ResultSet* CurrentResultSet() const;
  const ColumnInfo* Column(SQLUSMALLINT column);
  bool Odbc3() const { return connection.environment.Odbc3(); }
  // A data source of unknown lengths reports none for a text put into a buffer.
  void HideTextLength(SQLSMALLINT cType, SQLLEN* indicator) const;
  void Reset();

  std::string preparedText_;
  bool prepared_ = false;
  std::vector<StatementResult> results_;
  std::size_t current_ = 0;
  bool cursorOpen_ = false;
  bool catalogFetchFails_ = false;  // FailingCatalogFetch: the open catalog answer cannot be read
  std::optional<ScriptedAnswer::FetchFailure> fetchFails_;  // a scripted answer's "fetchfails"
  std::optional<ScriptedDiagnostic> rowCountFails_;         // a scripted answer's "rowcountfails"
  std::optional<ScriptedDiagnostic> columnCountFails_;      // a scripted answer's "columncountfails"
  std::size_t nextRow_ = 0;  // the row that the next fetch reads
  std::map<SQLUSMALLINT, BoundColumn> columns_;
  std::map<SQLUSMALLINT, BoundParameter> parameters_;
  // SQLGetData's place inside a long value of the current row.
  SQLUSMALLINT getDataColumn_ = 0;
  std::size_t getDataOffset_ = 0;
  bool getDataDone_ = false;
  // Statement attributes.
  SQLULEN metadataId_ = SQL_FALSE;
  SQLULEN maxRows_ = 0;
  SQLULEN queryTimeout_ = 0;
  SQLULEN* rowsFetched_ = nullptr;
  SQLUSMALLINT* rowStatus_ = nullptr;
  SQLULEN noScan_ = SQL_NOSCAN_OFF;
  SQLULEN retrieveData_ = SQL_RD_ON;
};

}  // namespace Kelvarin::Testing::TdLite::Driver
