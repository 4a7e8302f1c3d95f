// Views on their targets: the view statement built from the repository's view definition and
// columns (or the user's own statement), its drop, and the copies of a view that the repository
// lists for other connections and databases.

#include <algorithm>
#include <memory>

#include "metacom/ColumnDefinitionList.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/RowReader.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "target/TableDdl.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

constexpr wchar_t kNoSourceTables[] = L"The specified view had no src tables defined. Aborting...";
// This lock mode is already a complete clause and names no table, so the code compares against it
// exactly before wrapping a mode in LOCK TABLE ... FOR.
constexpr wchar_t kRowLock[] = L"LOCK ROW FOR ACCESS";
constexpr std::size_t kReplicaNameCharacters = 256;
constexpr std::size_t kReplicaTextCharacters = 4000;

// One entry per distinct source table, in the order the columns first mention them. In the built
// FROM list, fromName is the table and name is its alias, which lets the select list's
// "name.column" references resolve.
struct SourceTable {
  std::wstring name;      // as the columns write it
  std::wstring fromName;  // the repository object's full name, or the name as written
};

// The Teradata locking clauses of a view over the source tables.
std::wstring LockingClauses(const std::wstring& lock, const std::vector<SourceTable>& tables) {
  // No mode gives no clause, and the row lock stands once for the whole view. Any other mode is
  // repeated for each table: ACCESS over A and B gives "LOCK TABLE A FOR ACCESS" and "LOCK TABLE B
  // FOR ACCESS" on lines of their own.
  if (lock.empty()) return {};
  if (lock == kRowLock) return L"\n" + lock;
  std::wstring text;
  for (const SourceTable& table : tables) text += L"\nLOCK TABLE " + table.fromName + L" FOR " + lock;
  return text;
}

}  // namespace

// One row of the replication table. The copy starts as the original view and takes its name,
// database, schema, target and connection from the row. The where text and lock mode are the row's
// own, not those of the original view.
struct TargetOperations::ReplicatedView {
  std::int32_t replicationKey = -1;
  std::wstring viewWhere;
  std::wstring lockMode;
  std::wstring database;  // the row's own names, the prefix of the built statement
  std::wstring schema;
  structKvlObject copy;
};

bool TargetOperations::ReadViewColumns(const structKvlObject& object, std::unique_ptr<ColumnDefinitionList>& columns) {
  columns = MakeColumnDefinitionList();
  if (!columns || metaCom_ == nullptr) return false;
  columns->objectKey = object.objectKey;
  columns->objectType = object.objectType;
  columns->databaseType = object.databaseType;
  if (metaCom_->GetColumnInfo(object, *columns)) return true;
  CopyMetadataError();
  return false;
}

// Takes the statement from the first source that yields text: the user's complete statement, else
// a template, else the text from BuildViewDdl. Hive without template text goes to the adapter
// service instead. TableExists returning false means the check failed; whether the view exists is
// read from auxiliaryValue, which is set to 1 again after a successful create.
bool TargetOperations::CreateView(structKvlObject& object, const structKvlView& view) {
  ClearErrorState();
  if (!TableExists(object)) return false;
  const bool exists = object.auxiliaryValue == 1;
  if (exists && view.replaceInPlace == 0) {
    LastError = Format(L"%s %s already exists.", object.typeName, object.fullName);
    return false;
  }
  std::wstring ddl;
  if (view.isCompleteStatement != 0) {
    ddl = view.definition;
  } else {
    // False with an empty LastError means there was no template text and the build goes on; false
    // with a text is a real failure. This relies on the error state having been cleared at the
    // start.
    if (!GenerateTemplateDdl(object, TemplateEngine::OperationType(u'3', 1), ddl) && !LastError.empty()) return false;
    // The adapter service does the whole job here, so no SQL is built or shown, but the object is
    // marked and stamped as on the normal path.
    if (ddl.empty() && object.databaseType == DatabaseType::Hive) {
      if (!RunAdapterServiceAction(object.connectionKey, object.objectKey, 2)) return false;
      object.auxiliaryValue = 1;
      StampObjectDates(object);
      return true;
    }
  }
  if (ddl.empty() && !BuildViewDdl(object, view, exists, ddl)) return false;
  // Expansion runs on the text from any source, and before the statement is reported, so the
  // messages show the statement as it is executed.
  if (!ExpandObjectTokens(object, ddl)) return false;
  AddMessage(ddl);
  TaskContext context = view_.GetTaskContext();
  view_.ShowSqlStatement(ddl);
  if (!RunSqlBlockForObject(object, ddl, context, false)) return false;
  object.auxiliaryValue = 1;
  StampObjectDates(object);
  return true;
}

// Writes the column names into ddl while collecting the matching select expressions in selectList,
// so both lists keep the same order and length. The body then takes one of three forms: the user's
// own select, a select whose where text brings its own FROM, or a select over the collected source
// tables.
bool TargetOperations::BuildViewDdl(const structKvlObject& object, const structKvlView& view, bool exists,
                                    std::wstring& ddl) {
  const std::int32_t type = object.storedDatabaseType;
  const bool teradata = type == DatabaseType::Teradata;
  switch (type) {
    case DatabaseType::SqlServer: ddl = exists ? L"ALTER VIEW " : L"CREATE VIEW "; break;
    case DatabaseType::Teradata: ddl = exists ? L"REPLACE VIEW " : L"CREATE VIEW "; break;
    case DatabaseType::Oracle:
    case DatabaseType::Netezza:
    case DatabaseType::ParAccel: ddl = L"CREATE OR REPLACE VIEW "; break;
    default: ddl = L"CREATE VIEW "; break;
  }
  ddl += L"$OBJECT$(\n";
  std::unique_ptr<ColumnDefinitionList> columns;
  if (!ReadViewColumns(object, columns)) return false;
  std::wstring selectList;
  std::vector<SourceTable> tables;
  // Column entries are numbered from 1 up to and including columnCount; entry 0 is not a column.
  for (std::int32_t i = 1; i <= columns->columnCount; ++i) {
    const ColumnDefinition& column = columns->entries[static_cast<std::size_t>(i)];
    if (i > 1) {
      ddl += L", \n";
      selectList += L", \n";
    }
    ddl += column.name;
    // A transform replaces the source reference and gets no title. Its source table is still
    // collected below, so that the FROM list contains the table the transform reads from.
    if (!column.transformCode.empty()) {
      selectList += column.transformCode;
    } else {
      if (!column.sourceTable.empty()) selectList += column.sourceTable + L".";
      selectList += column.sourceColumn;
      if (teradata && !column.displayName.empty()) {
        // The display name ends up inside a quoted SQL literal, so a refusal has to stop the build
        // before the name is added.
        if (auto refusal = ColumnLiteralRefusal(column, false)) {
          LastError = *refusal;
          return false;
        }
        selectList += Format(L" (TITLE '%s') ", DoubleSingleQuotesInData(column.displayName));
      }
    }
    if (column.sourceTable.empty()) continue;
    // The comparison ignores case, so columns from Sales and SALES share one lookup and one FROM
    // entry, under the spelling met first. A second entry would join the table to itself.
    const bool known = std::any_of(tables.begin(), tables.end(), [&](const SourceTable& table) {
      return Platform::EqualsNoCase(table.name, column.sourceTable);
    });
    if (known) continue;
    structKvlObject source;
    source.name = column.sourceTable;
    CKvlMetaComBase::KvlObjectLookupParameters byName;
    byName.silent = true;
    // A source table the repository does not hold stands as written; one whose lookup failed
    // would stand unqualified, for another table of that name.
    const KvlObjectLookupResult lookup = metaCom_->GetObject(source, byName);
    if (lookup == KvlObjectLookupResult::Failed) {
      CopyMetadataError();
      return false;
    }
    tables.push_back({column.sourceTable, lookup == KvlObjectLookupResult::Found ? source.fullName : column.sourceTable});
  }
  const std::wstring distinct = view.isDistinct != 0 ? L"DISTINCT " : L"";
  // The user's definition is the whole text after AS. The collected select list, DISTINCT and the
  // lock mode are not applied to it, but the column name list in front still is.
  if (view.isUserDefined != 0) {
    ddl += L") \nAS\n" + view.definition;
    return true;
  }
  // A where text that begins with "from", in any case and after leading blanks, supplies the FROM
  // clause itself. The source tables then matter only for the Teradata locking clauses, so an
  // empty list is an error only there.
  if (Platform::StartsWith(Platform::ToLower(Platform::TrimLeft(view.viewWhere)), L"from")) {
    ddl += L")\nAS";
    if (teradata) {
      if (tables.empty()) {
        LastError = kNoSourceTables;
        return false;
      }
      ddl += LockingClauses(view.lockMode, tables);
    }
    ddl += Format(L"\nSELECT %s\n", distinct) + selectList + L" \n" + view.viewWhere;
    return true;
  }
  ddl += L") \nAS ";
  if (tables.empty()) {
    LastError = kNoSourceTables;
    return false;
  }
  std::wstring fromList;
  for (const SourceTable& table : tables) {
    if (!fromList.empty()) fromList += L"\n   , ";
    // Each table is followed by its alias: a column source of customer found as dw.customer gives
    // "dw.customer customer ". The tables are joined by commas alone, so join conditions have to
    // come from the where text.
    fromList += Format(L"%s %s ", table.fromName, table.name);
  }
  if (teradata) ddl += LockingClauses(view.lockMode, tables);
  ddl += Format(L"\nSELECT %s\n", distinct) + selectList + L" \nFROM " + fromList;
  // Appended as written with no keyword added, so the text has to begin with its own WHERE or
  // other clause.
  if (!view.viewWhere.empty()) ddl += L" \n" + view.viewWhere;
  return true;
}

// A view that does not exist counts as success, but LastError is filled. A caller that needs to
// know whether something was dropped has to look beyond the return value.
bool TargetOperations::DropView(structKvlObject& object) {
  ClearErrorState();
  if (!TableExists(object)) return false;
  if (object.auxiliaryValue == 0) {
    LastError = Format(L"%s %s does not exist.", object.typeName, object.fullName);
    return true;
  }
  if (object.databaseType == DatabaseType::Hive) {
    if (!RunAdapterServiceAction(object.connectionKey, object.objectKey, 1)) return false;
    object.auxiliaryValue = 0;
    return true;
  }
  std::wstring statement;
  if (!DropViewStatement(object, object, statement)) return false;
  AddMessage(statement);
  int slot = 0;
  KvOdbcHandle environment, connection, handle;
  if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, handle)) return false;
  if (object.databaseType == DatabaseType::Pdw && !RestoreInitialDatabase(slot, object.database)) return false;
  if (ReportSqlError(slot, Execute(handle, statement), statement, L"Drop view failed!\n", kStatementCheck)) return false;
  ReleaseTargetConnection(slot);
  object.auxiliaryValue = 0;
  return true;
}

// The view decides the wording (custom statement, CASCADE, terminator) and the target supplies the
// name that replaces $OBJECT$. DropView passes the same object for both, while DropReplicatedViews
// passes the original and its copy.
bool TargetOperations::DropViewStatement(const structKvlObject& view, const structKvlObject& target,
                                         std::wstring& statement) {
  statement.clear();
  if (view.databaseType == DatabaseType::Custom &&
      !ReadCustomStatement(view, &ConnectionAttributeValues::dropViewSql, statement)) {
    return false;
  }
  // A custom database type without a drop statement of its own falls back to the standard one. For
  // Greenplum with the terminator ";" the text is "DROP VIEW $OBJECT$ CASCADE;".
  if (statement.empty()) {
    statement = L"DROP VIEW $OBJECT$";
    if (view.databaseType == DatabaseType::Greenplum) statement += L" CASCADE";
    statement += view.statementTerminator;
  }
  structKvlObject expanded = target;
  // Comparing addresses tells a replica from the view itself. The reset is made on a local copy,
  // so the caller's target stays unchanged.
  if (&target != &view) ResetObjectRepositoryType(expanded);
  return ExpandObjectTokens(expanded, statement);
}

// Appends one entry per replication row, in the order the statements are to run. The left joins
// keep rows that have no target. A failure can leave the rows read so far in copies, so callers
// use the list only on success.
bool TargetOperations::ReadReplicatedViews(const structKvlObject& view, std::vector<ReplicatedView>& copies) {
  if (metaCom_ == nullptr) return false;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  const std::wstring text =
      L"SELECT vr_repl_key, vr_view_name, vr_target_key, vr_database, vr_schema, vr_description" +
      std::wstring(L", vr_active, vr_order, vr_view_where, vr_type_ind, vr_attributes, vr_lock_mode, dc_obj_key ") +
      L", dt_database, dt_schema , dt_connect_key " + L"FROM " + p + L"kv_view_repl " + L"LEFT JOIN " + p +
      L"kv_dbc_target " +
      L"ON dt_target_key = vr_target_key " + L"LEFT JOIN " + p + L"kv_dbc_connect " +
      L"ON dc_obj_key = dt_connect_key  " +
      Format(L"WHERE vr_obj_key = %d ORDER BY vr_order, vr_view_name, vr_repl_key ", view.objectKey) +
      settings.statementTerminator;
  CKvlMetaCom::PooledStatement statement(*metaCom_);
  if (!statement.Run(text, L"Attempt to find Views has failed!\n", kReaderCheck)) {
    CopyMetadataError();
    return false;
  }
  // As in the object lookup: a copy's target whose connection row is gone is no target without one.
  IntegerColumn key, targetKey, order, connectionKey, targetConnectionKey;
  TextColumn name(kReplicaNameCharacters), database(kReplicaNameCharacters), schema(kReplicaNameCharacters), description(kReplicaTextCharacters),
      active(1), where(kReplicaTextCharacters), typeIndicator(1), attributes(kReplicaTextCharacters), lock(kReplicaNameCharacters),
      targetDatabase(kReplicaNameCharacters), targetSchema(kReplicaNameCharacters);
  // The columns are matched by position with the select list above, so a column added, removed or
  // moved in one has to change in the other as well. Values not used below still hold their place.
  RowReader reader(statement.Handle(),
                   {&key, &name, &targetKey, &database, &schema, &description, &active, &order, &where, &typeIndicator,
                    &attributes, &lock, &connectionKey, &targetDatabase, &targetSchema, &targetConnectionKey});
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to fetch Views has failed!\n", kReaderCheck)) {
      CopyMetadataError();
      return false;
    }
    // A target that names a connection for which the join found no row stops the whole read.
    // Otherwise the copy would go on without a usable connection key.
    if (connectionKey.IsNull() && targetConnectionKey.Value() != 0) {
      LastError = CKvlMetaCom::MissingTargetConnectionText(targetConnectionKey.Value());
      return false;
    }
    // Every row is made, whatever its active flag; a row without a target keeps its own
    // database and schema for every step.
    ReplicatedView row;
    row.replicationKey = key.IsNull() ? -1 : key.Value();
    row.viewWhere = where.Value();
    // The lock mode is later compared exactly with kRowLock, which trailing blanks would defeat.
    row.lockMode = Platform::TrimRight(lock.Value());
    // With a target key above 0 the database and schema come from the target's row; otherwise the
    // replication row's own columns apply.
    const bool targeted = targetKey.Value() > 0;
    row.database = targeted ? targetDatabase.Value() : database.Value();
    row.schema = targeted ? targetSchema.Value() : schema.Value();
    row.copy = view;
    row.copy.name = name.Value();
    row.copy.database = row.database;
    row.copy.schema = row.schema;
    row.copy.targetKey = targetKey.Value();
    row.copy.connectionKey = connectionKey.Value();
    // Neither 0 nor 1, the values tested as missing and existing, until TableExists fills it in.
    row.copy.auxiliaryValue = -1;
    // Has to follow the assignments above, as the names it builds would otherwise be those of the
    // original view.
    row.copy.BuildQualifiedNames(TargetAttributes{});
    copies.push_back(std::move(row));
  }
  return true;
}

// Each copy selects from the original view, so the original has to exist first. The first failure
// ends the loop, and copies already made stay in place.
bool TargetOperations::CreateReplicatedViews(structKvlObject& object) {
  ClearErrorState();
  if (!TableExists(object)) return false;
  if (object.auxiliaryValue == 0) {
    LastError = Format(L"%s %s does not exist.", object.typeName, object.fullName);
    return false;
  }
  std::unique_ptr<ColumnDefinitionList> columns;
  if (!ReadViewColumns(object, columns)) return false;
  std::vector<ReplicatedView> copies;
  if (!ReadReplicatedViews(object, copies)) return false;
  const bool teradata = object.storedDatabaseType == DatabaseType::Teradata;
  for (ReplicatedView& row : copies) {
    structKvlObject& copy = row.copy;
    if (!TableExists(copy)) return false;
    std::wstring use;
    // The statement built below qualifies a SQL Server copy by schema only, so the database has to
    // be chosen by a separate statement.
    if (copy.databaseType == DatabaseType::SqlServer && object.targetKey < 1 && !copy.database.empty()) {
      use = Format(L"USE %s %s", copy.database, copy.statementTerminator);
    }
    // The template sees the copy as an object of its own, keyed by its replication row and with
    // the view as parent. Changing alias leaves the keys in copy as they were for the later steps.
    structKvlObject alias = copy;
    alias.objectType = 68;
    alias.objectKey = row.replicationKey;
    alias.parentKey = object.objectKey;
    alias.parentType = object.objectType;
    std::wstring ddl;
    if (GenerateTemplateDdl(alias, TemplateEngine::OperationType(u'3', 1), ddl)) {
      const Platform::Lookup<std::wstring> separator = metaCom_->GetDefaultMetaText();
      if (separator.IsFailed()) return FailRepositoryLookup(separator.Failure());
      // RunReplicaStatements splits on kMessageSeparator, so the separator in the template's text
      // is turned into it; otherwise several statements would be sent as one.
      ddl = Platform::Replace(ddl, separator.Value(), kMessageSeparator);
    } else if (!LastError.empty()) {
      return false;
    } else {
      const bool exists = copy.auxiliaryValue == 1;
      switch (copy.databaseType) {
        case DatabaseType::SqlServer: ddl = exists ? L"ALTER VIEW " : L"CREATE VIEW "; break;
        case DatabaseType::Teradata: ddl = exists ? L"REPLACE VIEW " : L"CREATE VIEW "; break;
        case DatabaseType::Oracle:
        case DatabaseType::Netezza:
        case DatabaseType::Greenplum:
        case DatabaseType::ParAccel: ddl = L"CREATE OR REPLACE VIEW "; break;
        default: ddl = L"CREATE VIEW "; break;
      }
      // Teradata names are qualified by database and the others by schema; an empty prefix leaves
      // the bare name.
      const std::wstring& prefix = teradata ? row.database : row.schema;
      if (!prefix.empty()) ddl += prefix + L".";
      ddl += copy.name + L" \nAS \n";
      if (teradata && row.lockMode == kRowLock) {
        ddl += row.lockMode + L" \n";
      } else if (teradata && !row.lockMode.empty()) {
        ddl += L"LOCK TABLE " + object.fullName + L" FOR " + row.lockMode + L" \n";
      }
      ddl += L"SELECT ";
      for (std::int32_t i = 1; i <= columns->columnCount; ++i) {
        const ColumnDefinition& column = columns->entries[static_cast<std::size_t>(i)];
        if (i > 1) ddl += L", \n       ";
        // The copy reads the finished view, so it selects the view's column names; source columns
        // and transforms were already applied there.
        ddl += column.name;
        if (teradata && !column.displayName.empty()) {
          if (auto refusal = ColumnLiteralRefusal(column, false)) {
            LastError = *refusal;
            return false;
          }
          ddl += Format(L" (TITLE '%s')", DoubleSingleQuotesInData(column.displayName));
        }
      }
      ddl += L" \nFROM " + object.fullName + L" \n";
      if (!row.viewWhere.empty()) ddl += row.viewWhere;
      ddl += object.statementTerminator;
    }
    structKvlObject expanded = copy;
    ResetObjectRepositoryType(expanded);
    if (!ExpandObjectTokens(expanded, ddl)) return false;
    if (!use.empty()) AddMessage(use);
    AddMessage(ddl);
    if (!RunReplicaStatements(object, copy, use, ddl, Format(L"Create %s %s has failed.\n", object.typeName,
                                                             object.fullName))) {
      return false;
    }
  }
  return true;
}

// Runs the optional database switch and then each statement in ddl on one connection, stopping at
// the first error. The ddl parameter is taken by value because its line ends may be rewritten.
bool TargetOperations::RunReplicaStatements(const structKvlObject& view, const structKvlObject& copy,
                                            const std::wstring& use, std::wstring ddl, const std::wstring& message) {
  int slot = 0;
  KvOdbcHandle environment, connection, handle;
  if (!AcquireTargetConnection(copy.connectionKey, slot, environment, connection, handle)) return false;
  // Failures close the slot rather than release it: the copy's session may be left in another
  // database.
  constexpr OdbcErrorCheck kReplicaCheck{true, true, false, true, true};
  if (!use.empty()) {
    // Its statements name the copy without its database: a switch that failed would make it in
    // whatever database the session is in.
    if (ReportSqlError(slot, Execute(handle, use), use, message, kReplicaCheck)) {
      CloseConnectionSlot(slot);
      return false;
    }
    // Closes any open cursor so that the same handle can execute the next statement.
    SQLFreeStmt(handle, SQL_CLOSE);
  } else if (copy.databaseType == DatabaseType::Pdw && !RestoreInitialDatabase(slot, copy.database)) {
    LastError = message + LastError;
    return false;
  }
  if (view.storedDatabaseType == DatabaseType::SqlServer || view.storedDatabaseType == DatabaseType::Teradata) {
    // Removing the carriage returns first keeps existing pairs from being doubled: "a\r\nb\nc"
    // becomes "a\r\nb\r\nc".
    ddl = Platform::Replace(Platform::Replace(ddl, L"\r", L""), L"\n", L"\r\n");
  }
  std::wstring rest = ddl;
  while (!rest.empty()) {
    const std::size_t separator = rest.find(kMessageSeparator);
    // Without a separator, substr takes the whole rest and the loop ends after this pass. Blank
    // pieces, such as one between two separators, are skipped.
    const std::wstring statement = rest.substr(0, separator);
    rest = separator == std::wstring::npos ? L"" : rest.substr(separator + std::wstring_view(kMessageSeparator).size());
    if (Platform::Trim(statement).empty()) continue;
    const SQLRETURN code = Execute(handle, statement);
    LastSql = statement;
    if (ReportSqlError(slot, code, statement, message, kReplicaCheck)) {
      CloseConnectionSlot(slot);
      return false;
    }
    SQLFreeStmt(handle, SQL_CLOSE);
  }
  // The slot is closed after success too, since a database switch may have moved the session.
  CloseConnectionSlot(slot);
  return true;
}

// Copies that no longer exist are skipped, so a run that stopped halfway can be repeated. Hive
// returns before the error state is cleared or any row is read.
bool TargetOperations::DropReplicatedViews(structKvlObject& object) {
  if (object.databaseType == DatabaseType::Hive) return true;
  ClearErrorState();
  std::vector<ReplicatedView> copies;
  if (!ReadReplicatedViews(object, copies)) return false;
  for (ReplicatedView& row : copies) {
    structKvlObject& copy = row.copy;
    if (!TableExists(copy)) return false;
    if (copy.auxiliaryValue == 0) continue;
    std::wstring statement;
    if (!DropViewStatement(object, copy, statement)) return false;
    AddMessage(statement);
    if (!RunReplicaStatements(object, copy, L"", statement, L"Drop view failed!\n")) return false;
  }
  return true;
}

}  // namespace Kelvarin::TargetAccess
