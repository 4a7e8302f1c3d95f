// Index DDL: the indexes that the repository describes for a table (kv_index_header with its
// columns in kv_index_col) created and dropped on the table's target.

#include <memory>
#include <optional>

#include "metacom/EnumerationTexts.h"
#include "metacom/IndexList.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "metacom/SqlDialect.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "target/IndexDdl.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

// Widths of the text buffers bound below: names take the shorter one, and the options, hash and
// where texts the longer one.
constexpr std::size_t kNameCharacters = 64;
constexpr std::size_t kLongCharacters = 4000;

// Builds the header query in a short form for dropping and a full form for creating. The columns
// are read by position, so a change in either list needs the same change in the matching RowReader
// list of ReadIndexHeader.
std::wstring HeaderStatement(std::int32_t indexKey, bool forDrop) {
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring text = L"SELECT ";
  if (forDrop) {
    // The partition type is seventh in this list and thirteenth in the full one, which is why each
    // form has its own buffer list.
    text += std::wstring(L"ih_index_name, ih_obj_key") + L",ih_index_type, ih_key_type, ih_foreign_flag" +
            L",ih_unique, ih_partition_type " + L",%KVCOALESCE%(ih_active,'N')";
  } else {
    text += std::wstring(L"ih_index_name, ih_obj_key") + L",ih_index_type, ih_key_type, ih_foreign_flag" +
            L",ih_unique" + L",ih_tablespace, ih_initial_kb, ih_next_kb" +
            L",ih_min_extents, ih_max_extents, ih_pct_increase" + L",ih_partition_type, ih_parallel" +
            L",ih_clustered_ind, ih_index_options, ih_buffer_pool_ind, ih_pct_free" +
            L",ih_index_partition, ih_index_order_by" + L",ih_pct_free2, ih_min_pct_used" + L",ih_where " +
            L",%KVCOALESCE%(ih_active,'N')";
  }
  text += Format(L"FROM  %skv_index_header ", settings.schemaPrefix) + Format(L"WHERE ih_index_key = %d ", indexKey);
  // The %KVCOALESCE% token is still in the text at this point, so the dialect step must come
  // before the statement is run. A null ih_active then reads as N.
  return ApplySqlDialect(text) + settings.statementTerminator;
}

}  // namespace

// Loads one index's repository row into header. A query or read that fails sets indexUnread, which
// tells BuildIndexes that nothing was sent to the target. A missing row fails too but leaves that
// flag alone.
bool TargetOperations::ReadIndexHeader(std::int32_t indexKey, bool forDrop, IndexHeader& header) {
  if (metaCom_ == nullptr) return false;
  const std::wstring text = HeaderStatement(indexKey, forDrop);
  CKvlMetaCom::PooledStatement statement(*metaCom_);
  if (!statement.Run(text, L"Attempt to find index header has failed!\n", kReaderCheck)) {
    CopyMetadataError();
    indexUnread = true;
    return false;
  }
  TextColumn name(kNameCharacters), indexType(1), keyType(1), foreign(1), unique(1), tablespace(kNameCharacters),
      partitionType(1), clustered(1), options(kLongCharacters), bufferPool(1), hashPartition(kLongCharacters),
      hashOrderBy(kLongCharacters), where(kLongCharacters), active(1);
  IntegerColumn tableKey, initial, next, minExtents, maxExtents, pctIncrease, parallel, pctFree, pctFree2, minPctUsed;
  // The buffers are listed in the order of the SELECT: eight for a drop, twenty-four for a create.
  // A buffer moved or left out would shift the values after it into the wrong fields.
  RowReader reader =
      forDrop ? RowReader(statement.Handle(),
                          {&name, &tableKey, &indexType, &keyType, &foreign, &unique, &partitionType, &active})
              : RowReader(statement.Handle(),
                          {&name, &tableKey, &indexType, &keyType, &foreign, &unique, &tablespace, &initial, &next,
                           &minExtents, &maxExtents, &pctIncrease, &partitionType, &parallel, &clustered, &options,
                           &bufferPool, &pctFree, &hashPartition, &hashOrderBy, &pctFree2, &minPctUsed, &where,
                           &active});
  int rows = 0;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read index header has failed!\n", kReaderCheck)) {
      CopyMetadataError();
      indexUnread = true;
      return false;
    }
    ++rows;
    // Each row starts from an empty header, so nothing is carried over from an earlier row or from
    // what the caller passed in.
    header = IndexHeader{};
    header.name = Platform::TrimRight(name.Value());
    header.tableKey = tableKey.Value();
    header.indexType = indexType.Value();
    header.keyType = keyType.Value();
    header.foreignFlag = foreign.Value();
    header.unique = unique.Value();
    header.partitionType = Platform::TrimRight(partitionType.Value());
    header.active = active.Value();
    // The short query did not select the storage fields, so for a drop they keep their IndexHeader
    // defaults.
    if (forDrop) continue;
    header.tablespace = Platform::TrimRight(tablespace.Value());
    header.initialKb = initial.Value();
    header.nextKb = next.Value();
    header.minExtents = minExtents.Value();
    header.maxExtents = maxExtents.Value();
    header.pctIncrease = pctIncrease.Value();
    header.parallel = parallel.Value();
    header.clustered = clustered.Value();
    header.options = options.Value();
    header.bufferPool = bufferPool.Value();
    header.pctFree = pctFree.OptionalValue();
    header.hashPartition = hashPartition.Value();
    header.hashOrderBy = hashOrderBy.Value();
    header.pctFree2 = pctFree2.OptionalValue();
    header.minPctUsed = minPctUsed.OptionalValue();
    header.where = where.Value();
  }
  if (rows == 0) {
    // Nothing to build a statement from: a statement without a name would only fail later.
    LastSql = text;
    LastError = Format(L"The index (key - %d) could not be found.", indexKey);
    // With indexUnread still false, BuildIndexes goes on from the failed drop to CreateIndex,
    // which stops at this same lookup, and the index is counted as failed once.
    return false;
  }
  return true;
}

// Makes table the one that the header names and turns away indexes that are not to be touched. The
// argument is changed in place, and CreateIndex and DropIndex each pass their own copy.
bool TargetOperations::ResolveIndexTable(const IndexHeader& header, structKvlObject& table, bool forDrop) {
  // The repository is asked only when the caller's table is not the index's own. With table key 12
  // passed in and 30 in the header, the object is looked up again for 30.
  if (header.tableKey != table.objectKey) {
    table.objectKey = header.tableKey;
    // The name belongs to the table passed in and must not stand beside the new key.
    table.name.clear();
    const KvlObjectLookupResult lookup = metaCom_->LookupObject(table, false, false);
    if (lookup != KvlObjectLookupResult::Found) {
      CopyMetadataError();
      // Only a lookup that failed counts as unread. A table that is simply not there leaves the
      // flag false.
      indexUnread = lookup == KvlObjectLookupResult::Failed;
      return false;
    }
  }
  // The tests are tried in order and the first that applies gives the text. A refusal leaves
  // indexUnread false, so after a refused drop BuildIndexes still calls CreateIndex, which meets
  // the same tests.
  const wchar_t* refusal = nullptr;
  if (table.databaseType == DatabaseType::Netezza) {
    refusal = forDrop ? L"Indexes are not supported on the index target database!\n"
                      : L"Indexes are not supported on the target database!\n";
  } else if (header.IsInactive()) {
    refusal = forDrop ? L"Index is flagged as Inactive so will not be dropped!\n"
                      : L"Index is flagged as Inactive so will not be created!\n";
  } else if (table.databaseType == DatabaseType::Teradata && header.IsPrimaryIndex()) {
    refusal = forDrop ? L"Index is flagged as a Primary Index so will not be dropped!\n"
                      : L"Index is flagged as a Primary Index so will not be created!\n";
  }
  if (refusal == nullptr) return true;
  LastError = refusal;
  view_.ShowMessage(LastError);
  return false;
}

// Joins the index's column names with commas in ic_column_no order, for example "A,B". No rows
// give an empty string and still return true, so the caller has to deal with an index without
// columns.
bool TargetOperations::ReadIndexColumns(std::int32_t indexKey, bool sqlServer, bool included, std::wstring& columns) {
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring text = L"SELECT ic_column, ic_foreign_table, ic_foreign_column " +
                      Format(L"FROM %skv_index_col ", settings.schemaPrefix) +
                      Format(L"WHERE ic_index_key = %d ", indexKey);
  if (sqlServer) {
    // The flag is trimmed, an empty result becomes null and null becomes N, so a blank or missing
    // flag makes a key column. The two conditions let one call fetch the key columns and another
    // the included ones.
    text += included ? L"AND COALESCE(NULLIF(RTRIM(LTRIM(ic_include_flag)),''),'N') = 'Y' "
                     : L"AND COALESCE(NULLIF(RTRIM(LTRIM(ic_include_flag)),''),'N') = 'N' ";
  }
  text += L"ORDER BY ic_column_no " + settings.statementTerminator;
  CKvlMetaCom::PooledStatement statement(*metaCom_);
  if (!statement.Run(text, L"Attempt to find index columns has failed!\n", kReaderCheck)) {
    CopyMetadataError();
    return false;
  }
  TextColumn column(kNameCharacters), foreignTable(kNameCharacters), foreignColumn(kNameCharacters);
  RowReader reader(statement.Handle(), {&column, &foreignTable, &foreignColumn});
  // Emptied after the query has run, so the test in the loop puts no comma before the first name.
  columns.clear();
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read index columns has failed!\n", kReaderCheck)) {
      CopyMetadataError();
      return false;
    }
    if (!columns.empty()) columns += L",";
    columns += Platform::Trim(column.Value());
  }
  return true;
}

// Asks the target whether the table is partitioned, but only for an index with a partition type on
// SQL Server or Oracle. The partitions list is filled for Oracle alone. A Failed answer must not
// be taken for Absent, as the two lead to different DDL.
Platform::Lookup<Platform::Present> TargetOperations::IsPartitioned(const structKvlObject& table,
                                                                     const IndexHeader& header,
                                                                     std::vector<std::wstring>& partitions) {
  if (!header.partitionType.empty() && table.databaseType == DatabaseType::SqlServer) {
    // The names are needed only to tell whether there are any, so they are dropped on return.
    std::vector<std::wstring> functions, schemes;
    return GetSqlServerPartitionNames(table, functions, schemes);
  }
  if (!header.partitionType.empty() && table.databaseType == DatabaseType::Oracle) {
    // The lookup adds to this count and judges by it, so it has to start at 0.
    std::int32_t count = 0;
    return GetOraclePartitionNames(table, count, partitions);
  }
  return Platform::Lookup<Platform::Present>::Absent();
}

// Sends one statement to the target on a connection of its own and reports a failure with the
// given message. An empty waitText runs it without a wait display.
bool TargetOperations::RunCheckedStatement(std::int32_t connectionKey, const std::wstring& statement,
                                           const std::wstring& message, const std::wstring& waitText) {
  int slot = 0;
  KvOdbcHandle environment, connection, handle;
  if (!AcquireTargetConnection(connectionKey, slot, environment, connection, handle)) {
    // Tells a target that could not be reached from a statement that the target rejected, which
    // also returns false.
    targetUnreached = true;
    return false;
  }
  if (!waitText.empty()) view_.BeginWait(waitText, false);
  const SQLRETURN code = Execute(handle, statement);
  // The wait is ended before the result is examined, so it does not stay up when the statement has
  // failed.
  if (!waitText.empty()) view_.EndWait();
  if (ReportSqlError(slot, code, statement, message, kStatementCheck)) return false;
  ReleaseTargetConnection(slot);
  return true;
}

namespace {

// The index as the object a template is generated for; its table owns the template link.
structKvlObject IndexTemplateObject(const structKvlObject& table, std::int32_t indexKey) {
  // Starts as a copy of the table, so the connection and database type carry over. With table key
  // 40 and index key 7, GenerateTemplateDdl looks for the template under 40 and generates the text
  // for 7.
  structKvlObject index = table;
  index.objectKey = indexKey;
  index.objectType = ObjectType::Index;
  index.parentKey = table.objectKey;
  index.parentType = table.objectType;
  return index;
}

}  // namespace

// Leaves the work to the adapter service: with execute it runs the service's action, otherwise it
// writes the statements that the service returns. It uses metaCom_ without a test, relying on
// ReadIndexHeader having refused a null one earlier in CreateIndex.
bool TargetOperations::CreateHiveIndex(const structKvlObject& table, std::int32_t indexKey,
                                       const std::wstring& indexName, bool execute) {
  if (execute) {
    view_.BeginWait(Format(L"Creating Index %s.", indexName), false);
    const bool done = RunAdapterServiceAction(table.connectionKey, indexKey, 2);
    // Ended before the result is looked at, so that the error is shown after the wait has closed.
    view_.EndWait();
    if (!done) view_.ShowError(LastError);
    return done;
  }
  LastError.clear();
  std::vector<std::wstring> statements;
  // On failure only the service's error text, if there is one, reaches the message text, and no
  // statements are written.
  if (!metaCom_->GetVynCreateDdl(table.connectionKey, indexKey, false, false, LastError, statements)) {
    if (!LastError.empty()) AddMessage(LastError);
    return false;
  }
  for (const std::wstring& statement : statements) AddMessage(statement);
  return true;
}

// Reads the header, settles the table, obtains the DDL and then writes it and, with execute, runs
// it. The text comes from the service for Hive, from a linked template for a custom database that
// has one, and from BuildCreateIndexDdl otherwise.
bool TargetOperations::CreateIndex(structKvlObject table, std::int32_t indexKey, bool execute) {
  // These flags describe one call, so values left by an earlier index are cleared. BuildIndexes
  // reads completedWithWarnings after each successful create.
  targetUnreached = false;
  indexUnread = false;
  completedWithWarnings = false;
  IndexHeader header;
  if (!ReadIndexHeader(indexKey, false, header) || !ResolveIndexTable(header, table, false)) return false;
  if (table.databaseType == DatabaseType::Hive) {
    if (!CreateHiveIndex(table, indexKey, header.name, execute)) return false;
  } else {
    std::wstring statement;
    std::vector<std::wstring> followUps;
    // The order of the conditions matters: the template is tried for custom databases only, and
    // LastError is examined only if nothing was generated. An error text ends the create, while an
    // empty one means that there is no template and the DDL is built below.
    if (table.databaseType == DatabaseType::Custom &&
        !GenerateTemplateDdl(IndexTemplateObject(table, indexKey), TemplateEngine::OperationType::IndexCreateDdl,
                             statement) &&
        !LastError.empty()) {
      return false;
    }
    if (statement.empty()) {
      const bool sqlServer = table.databaseType == DatabaseType::SqlServer;
      std::wstring columns, included;
      // The columns are fetched only for indexes whose DDL needs them. SQL Server takes a second
      // read for the included columns, and other databases leave that list empty.
      if (ReadsIndexColumns(header, table.databaseType)) {
        if (!ReadIndexColumns(indexKey, sqlServer, false, columns)) return false;
        if (sqlServer && !ReadIndexColumns(indexKey, true, true, included)) return false;
      }
      // A partitioned table whose partitions could not be read would get an index of another form.
      std::vector<std::wstring> partitions;
      const Platform::Lookup<Platform::Present> partitioned = IsPartitioned(table, header, partitions);
      if (partitioned.IsFailed()) {
        indexUnread = true;
        return false;
      }
      std::optional<CreateIndexDdl> ddl =
          BuildCreateIndexDdl(header, table, columns, included, partitioned.IsFound(), partitions);
      // The builder returned no statement, so the create ends before anything is written or sent.
      if (!ddl) {
        LastError = Format(L"Index %s has no columns.", header.name);
        return false;
      }
      statement = ddl->statement;
      // Only a statement built here has its tokens expanded, as text from a template skips this
      // block.
      if (!ExpandParameterTokens(statement)) return false;
      followUps = std::move(ddl->followUps);
    }
    AddMessage(statement);
    const std::wstring typeName = GetObjectTypeName(table.objectType);
    if (execute && !RunCheckedStatement(table.connectionKey, statement,
                                        Format(L"Attempt to create index %s on %s %s has failed.\n", header.name,
                                               typeName, table.fullName),
                                        Format(L"Creating Index  %s.", header.name))) {
      return false;
    }
    // The follow-ups alter the index and so can run only after the create has succeeded. They go
    // in order, and the first that fails ends the method with false although the index itself has
    // been made.
    for (const std::wstring& followUp : followUps) {
      AddMessage(followUp);
      if (execute && !RunCheckedStatement(table.connectionKey, followUp,
                                          Format(L"Attempt to alter index %s on %s %s has failed.\n", header.name,
                                                 typeName, table.fullName),
                                          L"")) {
        return false;
      }
    }
  }
  // The dates are stamped only when statements were really sent, not when the DDL was merely
  // written out.
  if (execute) {
    structKvlObject index;
    index.objectKey = indexKey;
    index.objectType = ObjectType::Index;
    StampObjectDates(index);
  }
  WriteErrorRow(L"I", Format(L"%s created.", header.name), L"", L"");
  return true;
}

// Mirrors CreateIndex with the short header. What a false result means depends on indexUnread:
// true says that no drop could be prepared, and false covers, among others, a drop that was sent
// and rejected.
bool TargetOperations::DropIndex(structKvlObject table, std::int32_t indexKey, bool execute) {
  targetUnreached = false;
  indexUnread = false;
  IndexHeader header;
  if (!ReadIndexHeader(indexKey, true, header) || !ResolveIndexTable(header, table, true)) return false;
  if (table.databaseType == DatabaseType::Hive) {
    if (execute) {
      if (!RunAdapterServiceAction(table.connectionKey, indexKey, 1)) return false;
    } else {
      std::vector<std::wstring> statements;
      const bool done = GetAdapterDropDdl(table, indexKey, statements);
      // The statements are written before the result is tested, so those returned along with a
      // failure are shown too.
      for (const std::wstring& statement : statements) AddMessage(statement);
      if (!done) return false;
    }
  } else {
    // A statement that could not be made was not sent: the index may still be there.
    std::wstring statement;
    // As in CreateIndex, a missing template leaves LastError empty and falls through to the DDL
    // built below, while an error ends the drop.
    if (table.databaseType == DatabaseType::Custom &&
        !GenerateTemplateDdl(IndexTemplateObject(table, indexKey), TemplateEngine::OperationType::IndexDropDdl,
                             statement) &&
        !LastError.empty()) {
      indexUnread = true;
      return false;
    }
    if (statement.empty()) {
      // The same test as creation, so that the drop undoes what the create made.
      std::vector<std::wstring> partitions;
      // Only Oracle is asked here, so for other databases the primary key test below gets false
      // without a query on the target.
      const Platform::Lookup<Platform::Present> partitioned =
          table.databaseType == DatabaseType::Oracle ? IsPartitioned(table, header, partitions)
                                                      : Platform::Lookup<Platform::Present>::Absent();
      if (partitioned.IsFailed()) {
        indexUnread = true;
        return false;
      }
      // An index made in primary key form has to be dropped in that form, so the header, the
      // database type and the partition answer decide it together.
      statement = BuildDropIndexDdl(header, table, IsPrimaryKeyForm(header, table.databaseType, partitioned.IsFound()));
      if (!ExpandParameterTokens(statement)) {
        indexUnread = true;
        return false;
      }
    }
    AddMessage(statement);
    // When this fails, the drop may have been rejected simply because the index was not there.
    // indexUnread stays false, and BuildIndexes goes on to create.
    if (execute && !RunCheckedStatement(table.connectionKey, statement,
                                        Format(L"Attempt to drop index %s on %s %s has failed.\n", header.name,
                                               GetObjectTypeName(table.objectType), table.fullName),
                                        L"")) {
      return false;
    }
  }
  WriteErrorRow(L"I", Format(L"%s dropped.", header.name), L"", L"");
  return true;
}

// Creates the indexes that the repository lists for an object, dropping each one first if asked.
// It returns false only when the list cannot be read; single failures show in the counts,
// completedWithWarnings and LastError, so a caller must check those as well.
bool TargetOperations::BuildIndexes(structKvlObject object, bool dropFirst, bool execute, std::int32_t& created,
                                    std::int32_t& failed, std::int32_t& dropped, bool singleIndex, bool dueOnly) {
  created = failed = dropped = 0;
  completedWithWarnings = false;
  IndexList list;
  list.key = object.objectKey;
  if (metaCom_ == nullptr || !metaCom_->GetIndexHeaders(singleIndex, list, false, dueOnly, true)) {
    CopyMetadataError();
    return false;
  }
  // Each create starts without a warning: the first one's reason, or the first failure's, is kept
  // for the caller to report. An index that could not be made leaves its table without it: the
  // table stands, with a warning.
  std::optional<std::wstring> warning;
  // With dropFirst and three indexes, say the first goes through, the second's header cannot be
  // read and the third is dropped but not created. The result is dropped 2, created 1 and failed
  // 2, with the second's reason kept.
  for (std::size_t i = 0; i < list.keys.size(); ++i) {
    const std::int32_t key = static_cast<std::int32_t>(list.keys[i]);
    if (dropFirst) {
      if (DropIndex(object, key, execute)) {
        // A drop that fails with indexUnread false changes no count here, and the create below
        // decides how the index is counted.
        ++dropped;
      } else if (indexUnread) {
        // Nothing was sent: the index may still be there, and is not created over.
        ++failed;
        if (!warning) warning = LastError;
        continue;
      }
    }
    if (CreateIndex(object, key, execute)) {
      ++created;
      if (completedWithWarnings && !warning) warning = LastError;
    } else {
      ++failed;
      if (!warning) warning = LastError;
    }
  }
  // Later indexes may have overwritten LastError, so the first reason is put back.
  if (warning) LastError = *warning;
  // Each CreateIndex call resets this flag, so after the loop it would speak for the last index
  // alone. It is set again here for the whole run.
  completedWithWarnings = warning.has_value();
  return true;
}

}  // namespace Kelvarin::TargetAccess
