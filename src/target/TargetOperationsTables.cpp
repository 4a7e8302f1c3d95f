// Whole tables on their targets: whether one exists, its creation from stored, generated or
// built DDL with the follow-up statements, its drop and its truncation. Tabular targets go
// through the Tabular tool, Hive targets through the adapter service, every other type through
// SQL on a leased connection.

#include <memory>

#include "metacom/ColumnDefinitionList.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "metacom/SqlComments.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "platform/Text.h"
#include "target/TableDdl.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

// Ends in a line break so that the driver's words or a reason appended to it start on a line of
// their own.
constexpr wchar_t kExistenceFailure[] = L"Attempt to test if table exists has failed!\n";
constexpr wchar_t kNoConnectionInfo[] = L"Failed to retrieve Connection info.";
constexpr wchar_t kCreatedButMissing[] = L"The create DDL statement succeeded but the table doesn't actually exist!";
// Selects the create DDL stored with an object among its attribute texts. CreateTable reads it
// first and turns to a template or a built DDL only where it is blank.
constexpr std::int32_t kStoredCreateDdl = 12;
// The existence check's failure text goes without the diagnostic.
constexpr OdbcErrorCheck kExistenceCheck{false, true, true, true, true};

}  // namespace

// TableExists calls this too, so an existence check wipes the errors and the warning flag left by
// earlier steps. Whatever must outlast a check has to be set after it.
void TargetOperations::ClearTableErrorState() {
  ClearErrorState();
  completedWithWarnings = false;
}

// Builds a count query that gives one row, or an empty string for a type that has no such query;
// CountExistence turns the empty string into an error. Names go in as string literals, so their
// single quotes are doubled: a'b becomes a''b.
std::wstring TargetOperations::ExistenceQuery(const structKvlObject& object) {
  const std::wstring name = DoubleSingleQuotesInData(object.name);
  const std::wstring schema = DoubleSingleQuotesInData(object.schema);
  const bool view = object.isView;
  switch (object.databaseType) {
    case DatabaseType::SqlServer:
      // object_id gives NULL for a name it cannot resolve, and NULL equals no id, so a missing
      // object counts as 0 instead of raising an error.
      return L"SELECT COUNT(1) FROM sysobjects " + Format(L"WHERE id = object_id(N'%s.%s') ", schema, name);
    case DatabaseType::Db2:
      return L"SELECT COUNT(1) FROM syscat.tables " + Format(L"WHERE UPPER(tabname) = UPPER('%s') ", name) +
             Format(L"AND   UPPER(TabSchema) = UPPER('%s') ", schema);
    case DatabaseType::Teradata:
      // Teradata is searched by the object's database; its schema plays no part here.
      return L"SELECT COUNT(1) FROM DBC.TablesV " + Format(L"WHERE UPPER(TableName) = UPPER('%s') ", name) +
             Format(L"AND   UPPER(DatabaseName) = UPPER('%s') ", DoubleSingleQuotesInData(object.database));
    case DatabaseType::Oracle:
      // The brackets hold the whole choice between view and table, so that the owner condition is
      // added to both forms.
      return (view ? L"SELECT COUNT(1) FROM all_views " + Format(L"WHERE UPPER(view_name) = UPPER('%s') ", name)
                   : L"SELECT COUNT(1) FROM all_tables " + Format(L"WHERE UPPER(table_name) = UPPER('%s') ", name)) +
             Format(L"AND   UPPER(owner) = UPPER('%s') ", schema);
    case DatabaseType::Netezza:
      // Without a schema the condition is left out and the name is counted in every schema the
      // catalog view shows, so the count can exceed 1.
      return (view ? L"SELECT COUNT(1) FROM _v_view " + Format(L"WHERE UPPER(viewname) = UPPER('%s') ", name)
                   : L"SELECT COUNT(1) FROM _v_table " + Format(L"WHERE UPPER(tablename) = UPPER('%s') ", name)) +
             (schema.empty() ? L"" : Format(L"AND   UPPER(schema) = UPPER('%s') ", schema));
    case DatabaseType::Greenplum:
    case DatabaseType::ParAccel:
      return std::wstring(view ? L"SELECT COUNT(1) FROM INFORMATION_SCHEMA.VIEWS "
                               : L"SELECT COUNT(1) FROM INFORMATION_SCHEMA.TABLES ") +
             Format(L"WHERE UPPER(table_name) = UPPER('%s') ", name) +
             (schema.empty() ? L"" : Format(L"AND   UPPER(table_schema) = UPPER('%s') ", schema));
    case DatabaseType::Pdw:
      return L"SELECT COUNT(1) FROM sys.objects " +
             Format(L"WHERE object_id = object_id(N'%s') ", DoubleSingleQuotesInData(object.fullName));
    default: return {};
  }
}

// Writes auxiliaryValue only once the target has given a usable count. On every failure it keeps
// its earlier value, so an unanswered question is never recorded as a missing table.
bool TargetOperations::CountExistence(structKvlObject& object) {
  const std::wstring query = ExistenceQuery(object);
  if (query.empty()) {
    LastError = L"Unsupported DBType for testing of table exist";
    return false;
  }
  const std::wstring text = query + object.statementTerminator;
  int slot = 0;
  KvOdbcHandle environment, connection, statement;
  if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, statement)) return false;
  // object_id looks up a name that has no database part in the session's current database, so the
  // leased connection must be in the right one before the query runs.
  if (object.databaseType == DatabaseType::Pdw && !RestoreInitialDatabase(slot, object.database)) return false;
  IntegerColumn count;
  // The reader gets the address of count before the statement runs, and Fetch fills it; count
  // therefore has to live as long as the reader.
  RowReader reader(statement, {&count});
  const SQLRETURN ran = Execute(statement, text);
  // True means the call failed. The slot is handed over with the report, so no release follows
  // here, unlike the branches below that detect a failure themselves.
  if (ReportSqlError(slot, ran, text, kExistenceFailure, kExistenceCheck)) return false;
  const SQLRETURN fetched = reader.Fetch();
  if (fetched == SQL_NO_DATA) {
    // A count always has its row: without it, whether the table exists is not known.
    ReleaseTargetConnection(slot);
    LastSql = text;
    LastError = std::wstring(kExistenceFailure) + L"The count gave no row.";
    return false;
  }
  if (ReportSqlError(slot, fetched, text, kExistenceFailure, kExistenceCheck)) return false;
  if (count.IsNull()) {
    // Nor does a NULL tell it: taken for 0, it would say the table is not there.
    ReleaseTargetConnection(slot);
    LastSql = text;
    LastError = std::wstring(kExistenceFailure) + L"The count gave NULL.";
    return false;
  }
  // CreateTable compares with exactly 1, so larger counts are folded: 2 tables of one name in
  // different schemas give 1, not 2.
  object.auxiliaryValue = count.Value() != 0 ? 1 : 0;
  ReleaseTargetConnection(slot);
  return true;
}

// The return value says only whether the question was answered; the answer is in auxiliaryValue,
// where negative is unknown, 0 is missing and 1 is there. A missing table thus gives true with 0,
// and callers must look at both.
bool TargetOperations::TableExists(structKvlObject& object) {
  ClearTableErrorState();
  // An earlier answer is reused without contacting the target. Code that needs a fresh one sets
  // the value to -1 first, as ConfirmCreated does.
  if (object.auxiliaryValue >= 0) return true;
  switch (object.databaseType) {
    case DatabaseType::Tabular: {
      structKvlTarget target;
      if (!ReadTargetRecord(object, target)) return false;
      TabularToolRunner runner = MakeTabularToolRunner(object, target);
      const TabularToolOutcome outcome = runner.Run(L"--check-table-exists", TabularToolRunner::kTimeoutMilliseconds);
      // Only a completed run with status 1 (there) or -1 (not there) is an answer. A status of 0
      // or any other number, like a run that did not complete, is reported as a failure and leaves
      // the value unknown.
      if (outcome == TabularToolOutcome::Ran && (runner.status == 1 || runner.status == -1)) {
        messageText_.clear();
        object.auxiliaryValue = runner.status == 1 ? 1 : 0;
        return true;
      }
      ApplyTabularResult(outcome, runner);
      return false;
    }
    case DatabaseType::Hive: {
      // Without a repository the schema held in the object itself is used.
      const Platform::Lookup<std::wstring> schema = metaCom_ != nullptr ? metaCom_->GetObjectSchema(object)
                                                                          : Platform::Lookup<std::wstring>::Found(object.schema);
      if (schema.IsFailed()) return FailRepositoryLookup(schema.Failure());
      const std::wstring text = Format(L"SHOW TABLES IN %s '%s'", schema.Value(), DoubleSingleQuotesInData(object.name));
      int slot = 0;
      KvOdbcHandle environment, connection, statement;
      if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, statement)) return false;
      if (ReportSqlError(slot, Execute(statement, text), text, kExistenceFailure, kExistenceCheck)) return false;
      const SQLRETURN fetched = SQLFetch(statement);
      // SHOW TABLES lists names instead of counting them, so no column is read: a first row means
      // the table is there. SQL_NO_DATA is the valid answer "not there" and must be kept away from
      // the error report.
      if (fetched != SQL_NO_DATA && ReportSqlError(slot, fetched, text, kExistenceFailure, kExistenceCheck)) {
        return false;
      }
      object.auxiliaryValue = fetched == SQL_NO_DATA ? 0 : 1;
      ReleaseTargetConnection(slot);
      return true;
    }
    case DatabaseType::Other:
    case DatabaseType::Custom: {
      int slot = 0;
      KvOdbcHandle environment, connection, statement;
      if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, statement)) return false;
      // The condition is never true, so no data is read, yet the database still has to resolve the
      // name. Success of the statement is itself the answer.
      const std::wstring text = Format(L"SELECT 1 FROM %s WHERE 1 = 0", object.fullName) + object.statementTerminator;
      const SQLRETURN code = Execute(statement, text);
      // The diagnostic belongs to the handles, so it is read before the connection is given back;
      // the verdict below works on the saved fields.
      if (!Succeeded(code)) ReadFirstDiagnostic(environment, connection, statement);
      ReleaseTargetConnection(slot);
      // A database of any kind answers a table that is not there with an error of its own choice:
      // only a source that could not answer at all (a lost link, a timeout, no memory, a lock, no
      // diagnostic) is known to say nothing about the table.
      if (!Succeeded(code) && VerdictOf({Succeeded(diagnosticCallCode), sqlState, nativeError, diagnosticText}) ==
                                  DiagnosticVerdict::Unanswered) {
        LastSql = text;
        LastError = kExistenceFailure + diagnosticText;
        view_.ShowError(LastError);
        return false;
      }
      object.auxiliaryValue = Succeeded(code) ? 1 : 0;
      return true;
    }
    default: return CountExistence(object);
  }
}

// Asks the target again after a creation. It returns nothing: a table that is missing or cannot be
// checked turns the outcome into a warning, with the reason in LastError.
void TargetOperations::ConfirmCreated(structKvlObject& object) {
  // Drops the remembered answer; otherwise TableExists would return it without asking the target.
  object.auxiliaryValue = -1;
  if (TableExists(object) && object.auxiliaryValue != 0) return;
  // A check that failed has said why; one that found nothing says so.
  if (object.auxiliaryValue == 0) LastError = kCreatedButMissing;
  // Set after the check, because TableExists resets this flag on entry.
  completedWithWarnings = true;
}

// Runs one statement on a lease of its own, so session settings cannot be relied on to carry over
// from one call to the next. The message heads the error text if the target refuses the statement.
bool TargetOperations::RunReportedStatement(const structKvlObject& object, const std::wstring& statement,
                                            const std::wstring& message) {
  int slot = 0;
  KvOdbcHandle environment, connection, handle;
  if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, handle)) return false;
  // Set before the run, so LastSql names this statement after success as well as after failure. A
  // failed lease returns earlier and leaves the previous text.
  LastSql = statement;
  if (ReportSqlError(slot, Execute(handle, statement), statement, message, kStatementCheck)) return false;
  ReleaseTargetConnection(slot);
  return true;
}

// The member pointer chooses which of the connection's statement texts is read, so drop and
// truncate share this code. Only parameter tokens are expanded here; the callers expand the
// object's tokens afterwards.
bool TargetOperations::ReadCustomStatement(const structKvlObject& object,
                                           std::wstring ConnectionAttributeValues::*text, std::wstring& statement) {
  structKvlConnection connection;
  connection.connectionKey = object.connectionKey;
  const Platform::Lookup<Platform::Present> read =
      metaCom_ != nullptr ? metaCom_->LookupConnectionInfo(connection) : Platform::Lookup<Platform::Present>::Absent();
  if (!read.IsFound()) {
    // A connection that could not be read says why, after the fixed text and on a line of its own
    // (the driver's words alone would read as the target's); one the repository does not hold has
    // nothing more to say.
    if (read.IsFailed()) LastSql = metaCom_->LastStatement;
    LastError = read.IsFailed() ? std::wstring(kNoConnectionInfo) + L"\n" + read.Failure() : kNoConnectionInfo;
    view_.ShowError(LastError);
    return false;
  }
  statement = connection.attributeValues.*text;
  // An empty text is no failure: the caller gets true with an empty statement and falls back to
  // its generated one.
  if (statement.empty()) return true;
  // Comments go first, so that a token inside a line comment is not expanded and cannot fail the
  // statement.
  statement = StripSqlLineComments(statement);
  return ExpandParameterTokens(statement);
}

// Prefers a template and otherwise builds the DDL from the repository's columns and the given
// storage. The result still holds tokens, which CreateTable replaces.
bool TargetOperations::BuildTableDdl(const structKvlObject& object, const TableStorageInfo& storage,
                                     std::wstring& ddl) {
  ddl.clear();
  if (GenerateTemplateDdl(object, TemplateEngine::OperationType(u'3', 1), ddl)) return true;
  // A false result with LastError empty means that there is no template, and the build goes on.
  // With a text it is a real failure, which must not be hidden by a built DDL.
  if (!LastError.empty()) return false;
  std::unique_ptr<ColumnDefinitionList> columns = MakeColumnDefinitionList();
  if (!columns || metaCom_ == nullptr) return false;
  columns->objectKey = object.objectKey;
  columns->objectType = object.objectType;
  columns->databaseType = object.databaseType;
  if (!metaCom_->GetColumnInfo(object, *columns)) {
    CopyMetadataError();
    return false;
  }
  // Entries are counted from 1, so a table of 3 columns uses entries 1 to 3. The type test in the
  // loop condition skips the loop for other databases; on Teradata the first refused column ends
  // the build before any DDL text exists.
  for (std::int32_t i = 1; object.databaseType == DatabaseType::Teradata && i <= columns->columnCount; ++i) {
    if (auto refusal = ColumnLiteralRefusal(columns->entries[static_cast<std::size_t>(i)], true)) {
      LastError = *refusal;
      return false;
    }
  }
  const Platform::Lookup<std::wstring> separator = metaCom_->GetDefaultMetaText();
  if (separator.IsFailed()) return FailRepositoryLookup(separator.Failure());
  ddl = BuildTableDdlText(object, storage, *columns, separator.Value());
  return true;
}

// Requires a known and negative existence answer, then takes the first DDL found: stored,
// template, built. Success is recorded in auxiliaryValue without asking the target again;
// ConfirmCreated is the separate check for that.
bool TargetOperations::CreateTable(structKvlObject& object) {
  ClearTableErrorState();
  if (!TableExists(object)) return false;
  if (object.auxiliaryValue == 1) {
    LastError = Format(L"%s %s already exists.", object.typeName, object.fullName);
    return false;
  }
  if (object.databaseType == DatabaseType::Tabular) {
    if (!RunTabularOperation(object, L"--create-or-recreate-table")) return false;
    object.auxiliaryValue = 1;
    StampObjectDates(object);
    return true;
  }
  std::wstring ddl;
  if (metaCom_ != nullptr) {
    // A stored DDL that cannot be read is never replaced by a generated one.
    const Platform::Lookup<std::wstring> stored = metaCom_->GetTableAttributeText(object.objectKey, kStoredCreateDdl);
    if (stored.IsFailed()) return FailRepositoryLookup(stored.Failure());
    ddl = Platform::Trim(stored.ValueOr(L""));
  }
  // True for a stored or template DDL. Such a DDL is run without reading the storage, creating
  // partition objects or adding follow-up statements.
  bool supplied = !ddl.empty();
  if (!supplied) {
    ddl.clear();
    // Emptied first, so that a text found after the template call can be taken as that call's
    // failure.
    LastError.clear();
    if (!GenerateTemplateDdl(object, TemplateEngine::OperationType(u'3', 1), ddl) && !LastError.empty()) return false;
    supplied = !ddl.empty();
  }
  std::wstring lastStatement = ddl;
  if (object.databaseType == DatabaseType::Hive) {
    // The service receives only the keys and the action, not the DDL found above. For Hive that
    // text is merely shown at the end, and is empty if none was found.
    if (!RunAdapterServiceAction(object.connectionKey, object.objectKey, 2)) return false;
  } else {
    TableStorageInfo storage;
    if (!supplied) {
      storage.objectKey = object.objectKey;
      storage.objectType = object.objectType;
      storage.databaseType = object.databaseType;
      if (metaCom_ == nullptr || !metaCom_->GetTableStorage(storage, 1)) {
        CopyMetadataError();
        return false;
      }
      // CREATE TABLE on a partition scheme needs the scheme, and the scheme needs its function, so
      // both are created before the table's DDL runs. A table lacking either name is treated as
      // unpartitioned.
      if (object.databaseType == DatabaseType::SqlServer && !storage.partitionFunction.empty() &&
          !storage.partitionScheme.empty() && !CreateSqlServerPartitionObjects(object, storage, true)) {
        return false;
      }
      if (!BuildTableDdl(object, storage, ddl)) return false;
      // Put in before the general token expansion, so the built DDL already carries the object's
      // statement name when ExpandObjectTokens sees it.
      ddl = Platform::Replace(ddl, L"$OBJECT$", object.statementName);
    }
    if (!ExpandObjectTokens(object, ddl)) return false;
    AddMessage(ddl);
    TaskContext context = view_.GetTaskContext();
    view_.ShowSqlStatement(ddl);
    if (!RunSqlBlockForObject(object, ddl, context, false)) {
      // The block's own result says what failed; the repository's task context never changes.
      WriteErrorRow(L"E", context.resultText, Format(L"%d", nativeError), diagnosticText);
      return false;
    }
    lastStatement = ddl;
    // The follow-ups are derived from storage, which is filled only when the DDL was built here.
    if (!supplied) {
      for (const TableFollowUp& followUp : BuildTableFollowUps(object, storage, view_.GetOracleNoLoggingOption())) {
        lastStatement = followUp.statement + object.statementTerminator;
        AddMessage(lastStatement);
        // Each follow-up brings its own failure text, and the first one refused ends the creation;
        // the table made before it is not dropped.
        if (!RunReportedStatement(object, lastStatement, followUp.failure)) return false;
      }
    }
  }
  view_.ShowSqlStatement(lastStatement);
  object.auxiliaryValue = 1;
  StampObjectDates(object);
  return true;
}

// Dropping a table that is not there counts as success: it returns true, though LastError says
// that it does not exist. Callers must go by the return value, not by the text.
bool TargetOperations::DropTable(structKvlObject& object) {
  ClearTableErrorState();
  if (!TableExists(object)) return false;
  if (object.auxiliaryValue == 0) {
    LastError = Format(L"%s %s does not exist.", object.typeName, object.fullName);
    return true;
  }
  if (object.databaseType == DatabaseType::Tabular) {
    if (!RunTabularOperation(object, L"--drop-table")) return false;
    object.auxiliaryValue = 0;
    return true;
  }
  if (object.databaseType == DatabaseType::Hive) {
    if (!RunAdapterServiceAction(object.connectionKey, object.objectKey, 1)) return false;
    object.auxiliaryValue = 0;
    return true;
  }
  // Best effort: a failed lease or a refused statement does not end the drop. The DROP TABLE
  // further down still runs and decides the result.
  if (object.objectType == ObjectType::Aggregate && object.databaseType == DatabaseType::Oracle) {
    const std::wstring statement =
        Format(L"DROP MATERIALIZED VIEW %s ", object.statementName) + object.statementTerminator;
    AddMessage(statement);
    int slot = 0;
    KvOdbcHandle environment, connection, handle;
    if (AcquireTargetConnection(object.connectionKey, slot, environment, connection, handle)) {
      if (!Succeeded(Execute(handle, statement))) view_.ShowSqlStatement(statement);
      ReleaseTargetConnection(slot);
    }
  }
  std::wstring statement;
  if (object.databaseType == DatabaseType::Custom &&
      !ReadCustomStatement(object, &ConnectionAttributeValues::dropTableSql, statement)) {
    return false;
  }
  if (!statement.empty()) {
    // A statement stored with the connection is sent as written once its tokens are expanded; only
    // the generated one below gets the terminator appended.
    if (!ExpandObjectTokens(object, statement)) return false;
  } else {
    statement = Format(L"DROP TABLE %s", object.statementName);
    // CASCADE also removes the objects that depend on the table, such as views, which would
    // otherwise block the drop.
    if (object.databaseType == DatabaseType::Greenplum) statement += L" CASCADE";
    if (object.databaseType == DatabaseType::Oracle) {
      int slot = 0;
      KvOdbcHandle environment, connection, handle;
      if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, handle)) return false;
      // This lease serves only to learn the version held in the slot. The value is copied before
      // the release, since the slot may then serve another caller.
      const Platform::Lookup<std::wstring> told = slots_[static_cast<std::size_t>(slot)].dbmsVersion;
      ReleaseTargetConnection(slot);
      // The version chooses the statement: one that could not be read is no version.
      if (told.IsFailed()) {
        LastError = L"Drop failed!\n" + told.Failure();
        view_.ShowError(LastError);
        return false;
      }
      const std::wstring version = Platform::ToUpper(told.ValueOr(L""));
      // Oracle 8 and 9 do not know PURGE; later versions need it to bypass the recycle bin. A text
      // with "Oracle9i" becomes "ORACLE9I", contains ORACLE9 and gets no PURGE. An absent version
      // becomes an empty text, matches neither and gets PURGE.
      if (version.find(L"ORACLE8") == std::wstring::npos && version.find(L"ORACLE9") == std::wstring::npos) {
        statement += L" PURGE";
      }
    }
    statement += object.statementTerminator;
  }
  AddMessage(statement);
  if (!RunReportedStatement(object, statement, L"Drop failed!\n")) return false;
  object.auxiliaryValue = 0;
  return true;
}

// Does not check existence first and leaves auxiliaryValue alone, so a missing table shows up as
// the target's own error. The extra clause is used only in the generated TRUNCATE; the other forms
// ignore it.
bool TargetOperations::TruncateTable(structKvlObject& object, const std::wstring& extraClause) {
  ClearTableErrorState();
  if (object.databaseType == DatabaseType::Tabular) return RunTabularOperation(object, L"--truncate-table");
  if (object.databaseType == DatabaseType::Hive) return RunAdapterServiceAction(object.connectionKey, object.objectKey, 19);
  std::wstring statement;
  if (object.databaseType == DatabaseType::Custom &&
      !ReadCustomStatement(object, &ConnectionAttributeValues::truncateSql, statement)) {
    return false;
  }
  if (!statement.empty()) {
    if (!ExpandObjectTokens(object, statement)) return false;
  } else if (object.databaseType == DatabaseType::Db2) {
    // Db2 and Teradata are emptied by a DELETE without a condition and are addressed by full name,
    // whereas TRUNCATE uses the statement name.
    statement = Format(L"DELETE FROM %s ", object.fullName) + object.statementTerminator;
  } else if (object.databaseType == DatabaseType::Teradata) {
    statement = Format(L"DELETE FROM %s ALL", object.fullName) + object.statementTerminator;
  } else {
    // With an empty clause, S.T gives "TRUNCATE TABLE S.T " and the terminator follows the blank.
    statement = Format(L"TRUNCATE TABLE %s %s", object.statementName, extraClause) + object.statementTerminator;
  }
  AddMessage(statement);
  return RunReportedStatement(object, statement, L"Truncate failed!\n");
}

}  // namespace Kelvarin::TargetAccess
