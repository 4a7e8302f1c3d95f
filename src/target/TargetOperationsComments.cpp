// The repository's table and column descriptions carried onto the target as comments, the
// partitions of an existing table, and a SQL Server table's partition function and scheme.

#include <algorithm>
#include <memory>
#include <optional>

#include "metacom/EnumerationTexts.h"
#include "metacom/GenericObjectSql.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

// These widths size the TextColumn buffers that the reads below bind. ReadTargetRows gives
// kPartitionNameCharacters to every column it reads, so partition, function and scheme names share
// the one width.
constexpr std::size_t kDescriptionCharacters = 256;
constexpr std::size_t kColumnNameCharacters = 64;
constexpr std::size_t kColumnCommentCharacters = 2048;
constexpr std::size_t kPartitionNameCharacters = 127;
// This message and the next one serve both queries of ReadObjectComments, the one for the object's
// own description and the one for its columns.
constexpr wchar_t kFindDescription[] = L"Attempt to find object description has failed!\n";
constexpr wchar_t kReadDescription[] = L"Attempt to read object description has failed!\n";
constexpr wchar_t kFindPartitions[] = L"Attempt to find the table's partitions has failed!\n";
constexpr wchar_t kReadPartitions[] = L"Attempt to read the table's partitions has failed!\n";

// Gives the two answers of a query that ran. The third state, Failed, comes from the callers,
// which return it with LastError when the query itself did not succeed, so that "no partitions"
// and "could not tell" stay apart.
Platform::Lookup<Platform::Present> PresentWhen(bool present) {
  return present ? Platform::Lookup<Platform::Present>::Found({}) : Platform::Lookup<Platform::Present>::Absent();
}

bool IsViewType(std::int32_t objectType) {
  return objectType == ObjectType::DimensionView || objectType == ObjectType::View;
}

// Keeps names in the order they were first seen. The SQL Server query is DISTINCT on pairs, so
// rows (pf1, ps1) and (pf1, ps2) still repeat pf1, which is stored once here.
void AddOnce(std::vector<std::wstring>& names, const std::wstring& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// "comment of <type> <name>", or of one of its columns, as the messages about it name it.
std::wstring CommentName(const structKvlObject& object, const std::wstring& column) {
  // An empty column name stands for the object itself, the same convention that ReadObjectComments
  // uses in its entries.
  return column.empty() ? Format(L"comment of %s %s", object.typeName, object.fullName)
                        : Format(L"comment of the column \"%s\" of %s %s", Platform::EscapeControlCharacters(column),
                                 object.typeName, object.fullName);
}

// Every spelling of "create partition" turned into "DROP PARTITION".
std::wstring AsDropPartition(std::wstring text) {
  // The match is case-sensitive, so exactly these three spellings are turned. The callers then
  // look for the upper-case result: "CREATE PARTITION SCHEME ps AS ..." becomes "DROP PARTITION
  // SCHEME ps AS ...".
  for (const wchar_t* spelling : {L"create partition", L"Create Partition", L"CREATE PARTITION"}) {
    text = Platform::Replace(text, spelling, L"DROP PARTITION");
  }
  return text;
}

// Where a DROP PARTITION statement taken from a scheme's DDL ends: at the first " as " (in any
// of its three spellings) or line end after it, whichever comes first.
std::size_t DropStatementEnd(const std::wstring& text, std::size_t from) {
  // A search that finds nothing yields npos, the largest size_t, so std::min drops it as soon as
  // another end is found. The result is npos only when the statement runs to the end of the text.
  std::size_t end = text.find_first_of(L"\r\n", from);
  // For "DROP PARTITION SCHEME ps AS PARTITION pf" searched from 0, " AS " is found at 24, which
  // leaves "DROP PARTITION SCHEME ps" as the statement.
  for (const wchar_t* spelling : {L" as ", L" As ", L" AS "}) end = std::min(end, text.find(spelling, from));
  return end;
}

// The native error of the statement's first diagnostic, the record left in place for the report.
SQLINTEGER FirstNativeError(KvOdbcHandle statement) {
  // An SQLSTATE is five characters, and the sixth place holds the terminator.
  std::array<SQLWCHAR, 6> state{};
  // The message text is not wanted here. A buffer this small only cuts the text short, and the
  // native error is still filled in.
  std::array<SQLWCHAR, 2> message{};
  // Stays 0 when the statement has no diagnostic record, so a caller's comparison with a
  // particular error number then fails.
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state.data(), &native, message.data(),
                 static_cast<SQLSMALLINT>(message.size()), &length);
  return native;
}

}  // namespace

// Runs two repository queries, first for the object's own description and then for its columns,
// and gathers the non-empty texts in that order. The object's entry has an empty column name.
// After a failure the list may be partly filled, so it counts only when the result is true.
bool TargetOperations::ReadObjectComments(const structKvlObject& object, std::vector<ObjectComment>& comments) {
  comments.clear();
  if (metaCom_ == nullptr) return false;
  const std::wstring& terminator = GetMetadataSettings().statementTerminator;
  {
    // The SELECT is written with the kv_ZA names and goes through RewriteGenericObjectSql with the
    // object's type and table kind. The terminator is added after the rewrite, not passed through
    // it.
    const std::wstring text =
        RewriteGenericObjectSql(L"SELECT kv_ZA_description " + std::wstring(L"FROM kv_ZAAA_tab ") +
                                    Format(L"WHERE kv_ZA_obj_key = %d ", object.objectKey),
                                object.objectType, kObjectTableKind) +
        terminator;
    CKvlMetaCom::PooledStatement statement(*metaCom_);
    if (!statement.Run(text, kFindDescription, kReaderCheck)) {
      CopyMetadataError();
      return false;
    }
    TextColumn description(kDescriptionCharacters);
    RowReader reader(statement.Handle(), {&description});
    const SQLRETURN fetched = reader.Fetch();
    // No row is not an error: such an object simply contributes no comment of its own, and the
    // column query still runs.
    if (fetched != SQL_NO_DATA && statement.Failed(fetched, text, kReadDescription, kReaderCheck)) {
      CopyMetadataError();
      return false;
    }
    // The text is copied out before the statement is released. The release and the end of this
    // block finish with the first pooled statement before the second one is taken below.
    const std::wstring value = description.Value();
    statement.Release();
    if (fetched != SQL_NO_DATA && !value.empty()) comments.push_back({L"", value});
  }

  const std::wstring text =
      RewriteGenericObjectSql(L"SELECT kv_ZA_col_name, kv_ZA_src_strategy " + std::wstring(L"FROM kv_ZAAA_col ") +
                                  Format(L"WHERE kv_ZA_obj_key = %d ", object.objectKey),
                              object.objectType, kColumnTableKind) +
      terminator;
  CKvlMetaCom::PooledStatement statement(*metaCom_);
  if (!statement.Run(text, kFindDescription, kReaderCheck)) {
    CopyMetadataError();
    return false;
  }
  TextColumn name(kColumnNameCharacters), comment(kColumnCommentCharacters);
  RowReader reader(statement.Handle(), {&name, &comment});
  // Each code other than SQL_NO_DATA passes through Failed before the buffers are read, so a
  // broken read does not add an entry.
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, kReadDescription, kReaderCheck)) {
      CopyMetadataError();
      return false;
    }
    // A column with an empty comment gets no entry and therefore no statement later, which means
    // that a comment already on the target is left as it is.
    if (!comment.Value().empty()) comments.push_back({name.Value(), comment.Value()});
  }
  return true;
}

// A check to be made before the object is created, as its refusal text says that nothing was
// created. It reads the same comments that ApplyObjectComments sets later and sends nothing to the
// target.
bool TargetOperations::CommentsCanBeSet(const structKvlObject& object) {
  // A Hive object's comments are the adapter service's; a custom database takes none.
  if (!IsTableObjectType(object.databaseType, object.objectType) || object.databaseType == DatabaseType::Hive ||
      object.databaseType == DatabaseType::Custom) {
    return true;
  }
  std::vector<ObjectComment> comments;
  if (!ReadObjectComments(object, comments)) return false;
  for (const ObjectComment& comment : comments) {
    const std::wstring what = CommentName(object, comment.column);
    // The first comment that NulRefusal turns down ends the check, and its reason, naming the
    // object or column concerned, becomes LastError.
    if (auto refusal = Platform::NulRefusal(what, comment.text, true, L"nothing was created.")) {
      LastError = *refusal;
      return false;
    }
  }
  return true;
}

// Sets the object's own comment and those of its columns through SetObjectComment, or hands a Hive
// object to the adapter service. Without execute the statements go to the message text only, and
// the two results then count statements written, because SetObjectComment returns true for them.
bool TargetOperations::ApplyObjectComments(structKvlObject object, bool execute, bool& tableCommented,
                                           std::int32_t& columnCount) {
  // Both results are reset before the first return, so a caller that passes in old values reads
  // false and 0 after an early exit.
  tableCommented = false;
  columnCount = 0;
  if (!IsTableObjectType(object.databaseType, object.objectType)) return true;
  if (metaCom_ == nullptr) return false;
  if (object.databaseType == DatabaseType::Hive) {
    // On the Hive path the service does the work, so tableCommented and columnCount keep their
    // reset values even on success.
    if (execute) return RunAdapterServiceAction(object.connectionKey, object.objectKey, 22);
    // Emptied first so that any text found in LastError afterwards comes from this call.
    LastError.clear();
    std::vector<std::wstring> statements;
    const bool done = metaCom_->GetVynCommentDdl(object.connectionKey, object.objectKey, LastError, statements);
    if (!done && !LastError.empty()) AddMessage(LastError);
    // Statements the service handed back are written out even when it reported failure.
    for (const std::wstring& statement : statements) AddMessage(statement);
    return done;
  }
  // A custom database takes no comments.
  if (object.databaseType == DatabaseType::Custom) return true;
  std::vector<ObjectComment> comments;
  if (!ReadObjectComments(object, comments)) return false;
  // Every comment is tried; one that could not be set leaves the object without it, which the
  // first such one's reason says.
  std::optional<std::wstring> unset;
  for (const ObjectComment& comment : comments) {
    const bool set = SetObjectComment(object, comment.column, comment.text, execute);
    // The reason is taken at once because the next SetObjectComment call clears the error state.
    // With two comments failing, the first one's text is kept and the second one's is dropped.
    if (!set && !unset) unset = L"The " + CommentName(object, comment.column) + L" could not be set: " + LastError;
    if (!comment.column.empty()) {
      if (set) ++columnCount;
    } else {
      // The entry with the empty column name is the object's own comment, so it sets this flag and
      // is not part of columnCount.
      tableCommented = set;
    }
  }
  if (!unset) return true;
  LastError = *unset;
  return false;
}

// Builds one comment statement in the target's syntax, writes it to the message text and, with
// execute, sends it. An empty column means that the comment belongs to the object itself.
// ApplyObjectComments deals with Hive and custom databases before it calls this.
bool TargetOperations::SetObjectComment(structKvlObject object, const std::wstring& column,
                                        const std::wstring& comment, bool execute) {
  if (!IsTableObjectType(object.databaseType, object.objectType)) return true;
  ClearErrorState();
  const std::int32_t type = object.databaseType;
  if (type == DatabaseType::Hive) return false;
  // The text ends up inside a single-quoted literal, so a quote in it has to be doubled: It's
  // becomes It''s. Without that the literal would end early.
  const std::wstring quoted = DoubleSingleQuotesInData(comment);
  std::wstring statement;
  if (type == DatabaseType::SqlServer) {
    // SQL Server keeps the comment as an extended property named Comment, addressed by schema,
    // then table or view, then optionally column. An object without a schema is addressed under
    // dbo.
    statement = Format(L"EXECUTE sp_addextendedproperty N'Comment', N'%s' ", quoted) + L", N'schema' " +
                Format(L", N'%s'",
                       DoubleSingleQuotesInData(object.schema.empty() ? std::wstring(L"dbo") : object.schema)) +
                (IsViewType(object.objectType) ? L", N'view' " : L", N'table' ") +
                Format(L",'%s'", DoubleSingleQuotesInData(object.name));
    if (!column.empty()) statement += Format(L", N'column', N'%s'", DoubleSingleQuotesInData(column));
  } else if (type == DatabaseType::Custom) {
    LastError = Format(L"Comments are not supported for custom databases (%s)", GetDatabaseTypeName(type));
    return false;
  } else {
    // The column is tested first because a view's column also takes COMMENT ON COLUMN. For the
    // object itself, the four databases named below use COMMENT ON VIEW for a view, and the
    // remaining types that get here use COMMENT ON TABLE.
    if (!column.empty()) {
      statement = L"COMMENT ON COLUMN ";
    } else if (IsViewType(object.objectType) &&
               (type == DatabaseType::Teradata || type == DatabaseType::Netezza || type == DatabaseType::Greenplum ||
                type == DatabaseType::ParAccel)) {
      statement = L"COMMENT ON VIEW ";
    } else {
      statement = L"COMMENT ON TABLE ";
    }
    statement += object.statementName;
    if (!column.empty()) statement += L"." + column;
    statement += Format(L" IS '%s' ", quoted);
  }
  statement += object.statementTerminator;
  // Written before the execute test, so that the message text holds the statement whether or not
  // it is sent.
  AddMessage(statement);
  if (!execute) return true;

  int slot = 0;
  KvOdbcHandle environment, connection, handle;
  if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, handle)) return false;
  SQLRETURN code = Execute(handle, statement);
  if (!Succeeded(code)) {
    // This has to come before the test below, which depends on the native error of the statement
    // that has just failed.
    ReadFirstDiagnostic(environment, connection, handle);
    // The property exists already: it is updated instead.
    if (type == DatabaseType::SqlServer && nativeError == 15233) {
      // Only the procedure name changes, since both procedures take the same arguments. The
      // statement is changed in place, so LastSql further down shows the form that was sent last.
      statement = Platform::Replace(statement, L"sp_addextendedproperty", L"sp_updateextendedproperty");
      AddMessage(statement);
      code = Execute(handle, statement);
      if (!Succeeded(code)) ReadFirstDiagnostic(environment, connection, handle);
    }
  }
  // Taken after the possible second attempt, so an add that failed and an update that worked count
  // as success. The connection is given back here for both outcomes.
  lastReturnCode = code;
  ReleaseTargetConnection(slot);
  if (Succeeded(code)) return true;
  LastSql = statement;
  LastError = diagnosticText;
  view_.ShowSqlStatement(statement);
  return false;
}

// Runs a query on the target and appends its rows as text, with the given number of columns. Rows
// gathered before a failure stay in the list, so a caller must look at the result first, as both
// partition lookups do.
bool TargetOperations::ReadTargetRows(std::int32_t connectionKey, const std::wstring& text, int columns,
                                      std::vector<std::vector<std::wstring>>& rows) {
  int slot = 0;
  KvOdbcHandle environment, connection, statement;
  if (!AcquireTargetConnection(connectionKey, slot, environment, connection, statement)) return false;
  // Each buffer sits behind its own pointer, so its address does not change when the vector grows
  // after the reader has been given it. The vector is declared before the reader and therefore
  // outlives it.
  std::vector<std::unique_ptr<TextColumn>> bound;
  RowReader reader(statement, {});
  for (int i = 0; i < columns; ++i) {
    bound.push_back(std::make_unique<TextColumn>(kPartitionNameCharacters));
    // ODBC numbers result columns from 1, hence the added one.
    reader.Add(*bound.back(), static_cast<SQLUSMALLINT>(i + 1));
  }
  // The rows so far are no answer: a read that breaks off fails as one that never ran.
  if (ReportSqlError(slot, Execute(statement, text), text, kFindPartitions, kReasonedReaderCheck)) return false;
  for (SQLRETURN fetched; (fetched = reader.Fetch()) != SQL_NO_DATA;) {
    if (ReportSqlError(slot, fetched, text, kReadPartitions, kReasonedReaderCheck)) return false;
    std::vector<std::wstring> row;
    // The bound buffers are filled again by the next fetch, so the values are copied into a row of
    // their own.
    for (const auto& column : bound) row.push_back(column->Value());
    rows.push_back(std::move(row));
  }
  ReleaseTargetConnection(slot);
  return true;
}

// Adds the table's partition names in partition order. Both count and names are added to, not
// reset, and the answer is taken from count, so a caller should pass in 0 and an empty list, as
// IsPartitioned does.
Platform::Lookup<Platform::Present> TargetOperations::GetOraclePartitionNames(structKvlObject object,
                                                                               std::int32_t& count,
                                                                               std::vector<std::wstring>& names) {
  const std::wstring text =
      L"SELECT partition_name " + std::wstring(L"FROM   all_tab_partitions ") +
      Format(L"WHERE  UPPER(table_owner) =  UPPER('%s') ", DoubleSingleQuotesInData(object.schema)) +
      Format(L"AND    UPPER(table_name) =  UPPER('%s') ", DoubleSingleQuotesInData(object.name)) +
      L"ORDER BY partition_position " + object.statementTerminator;
  std::vector<std::vector<std::wstring>> rows;
  if (!ReadTargetRows(object.connectionKey, text, 1, rows)) return Platform::Lookup<Platform::Present>::Failed(LastError);
  for (const auto& row : rows) {
    // Owner and table are compared in upper case, so tables whose names differ only in case can
    // both match and repeat a name. Rows P1, P1, P2 give two names and add 2 to count.
    if (std::find(names.begin(), names.end(), row[0]) != names.end()) continue;
    names.push_back(row[0]);
    ++count;
  }
  return PresentWhen(count > 0);
}

// Finds the partition function and scheme under the table's indexes. The inner joins keep only
// indexes whose data space is a partition scheme, so a table that is not partitioned yields no
// rows and the answer is Absent.
Platform::Lookup<Platform::Present> TargetOperations::GetSqlServerPartitionNames(structKvlObject object,
                                                                                  std::vector<std::wstring>& functions,
                                                                                  std::vector<std::wstring>& schemes) {
  const std::wstring text = L"SELECT DISTINCT pf.name, ps.name " + std::wstring(L"FROM   sys.tables AS t ") +
                            L"INNER JOIN sys.indexes AS i " + L"ON    (t.object_id = i.object_id) " +
                            L"INNER JOIN sys.partition_schemes AS ps " +
                            L"ON    (ps.data_space_id= i.data_space_id ) " +
                            L"INNER JOIN sys.partition_functions AS pf " + L"ON    (pf.function_id = ps.function_id) " +
                            Format(L"WHERE  t.object_id = object_id(N'%s')",
                                   DoubleSingleQuotesInData(object.statementName)) +
                            object.statementTerminator;
  std::vector<std::vector<std::wstring>> rows;
  if (!ReadTargetRows(object.connectionKey, text, 2, rows)) return Platform::Lookup<Platform::Present>::Failed(LastError);
  for (const auto& row : rows) {
    AddOnce(functions, row[0]);
    AddOnce(schemes, row[1]);
  }
  return PresentWhen(!functions.empty() || !schemes.empty());
}

// Writes out, and with execute creates, first the partition function and then the scheme, which
// refers to it. The order matters because SQL Server refuses a scheme whose function does not
// exist.
bool TargetOperations::CreateSqlServerPartitionObjects(structKvlObject object, const TableStorageInfo& storage,
                                                       bool execute) {
  ClearErrorState();
  if (object.databaseType != DatabaseType::SqlServer || storage.partitionFunction.empty() ||
      storage.partitionScheme.empty()) {
    // A database other than SQL Server, or storage lacking either text, has nothing to make here,
    // and that counts as success.
    return true;
  }
  const std::wstring& terminator = object.statementTerminator;
  const std::wstring message = Format(L"Attempt to create Partition Function for %s %s has failed.\n",
                                      GetObjectTypeName(object.objectType), object.fullName);
  const std::wstring function = storage.partitionFunction + terminator;
  AddMessage(function);
  if (execute) {
    int slot = 0;
    KvOdbcHandle environment, connection, statement;
    if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, statement)) return false;
    SQLRETURN code = Execute(statement, function);
    // Any other failure skips the rebuilding and reaches ReportSqlError below with its own code.
    if (!Succeeded(code) && FirstNativeError(statement) == 2714) {
      // The function exists already: its schemes and the function go, then it is made again.
      const std::wstring schemes = AsDropPartition(storage.partitionScheme);
      // Schemes go before the function because SQL Server does not drop a function that a scheme
      // still uses. The text may hold several statements, and each DROP PARTITION found in it is
      // cut out and sent on its own.
      for (std::size_t at = schemes.find(L"DROP PARTITION"); at != std::wstring::npos;) {
        const std::size_t end = DropStatementEnd(schemes, at);
        const std::wstring drop =
            schemes.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at) + terminator;
        AddMessage(drop);
        // The results of the drops are not looked at. If one leaves the function in place, the
        // second create fails and its code is the one reported.
        Execute(statement, drop);
        if (end == std::wstring::npos) break;
        at = schemes.find(L"DROP PARTITION", end + 1);
      }
      std::wstring dropFunction = AsDropPartition(storage.partitionFunction);
      // The name ends at the parameter list: "DROP PARTITION FUNCTION pf (int) AS RANGE ..." is
      // cut at the bracket to "DROP PARTITION FUNCTION pf ".
      dropFunction = dropFunction.substr(0, dropFunction.find(L'(')) + terminator;
      AddMessage(dropFunction);
      Execute(statement, dropFunction);
      code = Execute(statement, function);
    }
    // The code is that of the first create or, after the drops, of the repeated one.
    if (ReportSqlError(slot, code, function, message, OdbcErrorCheck{true, true, true, true, true})) return false;
    ReleaseTargetConnection(slot);
  }
  const std::wstring scheme = storage.partitionScheme + terminator;
  AddMessage(scheme);
  if (!execute) return true;
  // RunCheckedStatement acquires a connection of its own, the one used for the function having
  // been released above. The empty last argument means that no wait text is shown.
  return RunCheckedStatement(object.connectionKey, scheme,
                             Format(L"Attempt to create Partition Scheme for %s %s has failed.\n",
                                    GetObjectTypeName(object.objectType), object.fullName),
                             L"");
}

}  // namespace Kelvarin::TargetAccess
