// The storage settings of a table for its DDL, with the readers of its primary or clustered
// index, distribution, Netezza ind_1 columns and Hive column lists.

#include <map>

#include "metacom/EnumerationTexts.h"
#include "metacom/GenericObjectSql.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "metacom/SqlDialect.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Buffer length for the index, column and indexspace names read below. The readers of this file
// share it, so a change here affects all of those columns together.
constexpr std::size_t kStorageNameLength = 64;
constexpr std::size_t kStorageTextLength = 4000;
constexpr int kExtendedStorageAttributeKind = 16;

// TableSql, FlaggedColumnsSql and IndexColumnsSql end their text through here. Their result can be
// executed as it stands, and a caller must not add a second terminator.
std::wstring Terminated(const std::wstring& text) { return text + GetMetadataSettings().statementTerminator; }

// Callers write the SQL once against the generic kv_ZAAA_tab table and kv_ZA_ columns. The object
// type decides what those names become, so it must be the type of the object whose key stands in
// the text.
std::wstring TableSql(const std::wstring& text, std::int32_t objectType) {
  return Terminated(RewriteGenericObjectSql(text, objectType, kObjectTableKind));
}

// The columns flagged with the given indicator, in the order of its values. The primary-index
// form puts a blank in front of each condition and also refuses "0"; the ind_1 form puts the
// blank after the key.
std::wstring FlaggedColumnsSql(const std::wstring& indicator, std::int32_t objectType, std::int32_t objectKey,
                               bool primaryIndex) {
  const std::int32_t repository = GetMetadataSettings().repositoryType;
  // The indicator is the column name without its generic prefix: "ind_1" gives kv_ZA_ind_1, which
  // is then used in the conditions and in the ORDER BY.
  const std::wstring column = L"kv_ZA_" + indicator;
  const std::wstring lead = primaryIndex ? L" " : L"";
  std::wstring text = Format(L"SELECT kv_ZA_col_name FROM kv_ZAAA_col WHERE kv_ZA_obj_key = %d", objectKey);
  if (!primaryIndex) text += L" ";
  // Oracle treats an empty string as NULL. A value of blanks trims to NULL, NVL turns it into 'N',
  // and this one condition refuses unset, blank and 'N' flags together.
  if (repository == DatabaseType::Oracle) {
    text += lead + L"AND NVL(LTRIM(RTRIM(" + column + L")),'N') <> 'N' ";
  } else {
    // A NULL flag becomes 'N' and is refused here. Without the COALESCE the comparison would be
    // unknown, which SQL also refuses, but the rule would then be hidden.
    text += lead + L"AND COALESCE(" + column + L",'N') <> 'N' ";
    if (primaryIndex) text += lead + L"AND COALESCE(" + column + L",'N') <> '0' ";
    // Outside Oracle an empty string is a value of its own, so blank flags need their own
    // condition. A NULL passes this one as 'N', but the first condition has already dropped it.
    // Teradata gets the TRIM ( BOTH FROM ) form, the other repositories nested LTRIM and RTRIM.
    text += lead + (repository == DatabaseType::Teradata
                        ? L"AND COALESCE( TRIM ( BOTH FROM " + column + L"),'N') <> '' "
                        : L"AND COALESCE( LTRIM ( RTRIM ( " + column + L")),'N') <> '' ");
  }
  text += lead + L"ORDER BY " + column;
  return Terminated(RewriteGenericObjectSql(text, objectType, kColumnTableKind));
}

// The columns of an index row, in their order in the index.
std::wstring IndexColumnsSql(std::int32_t indexKey) {
  // The index tables are named directly behind the schema prefix. They are the same for every
  // object type, so this text skips the generic rewrite that TableSql does.
  return Terminated(L"SELECT ic_column FROM " + GetMetadataSettings().schemaPrefix +
                    Format(L"kv_index_col WHERE ic_index_key = %d ORDER BY ic_column_no", indexKey));
}

// GetPrimaryIndex and GetDistribution both read this list: the columns flagged for a primary index
// are also the hash distribution columns.
std::wstring PrimaryIndexColumnsSql(std::int32_t objectType, std::int32_t objectKey) {
  return FlaggedColumnsSql(L"primary_index_ind", objectType, objectKey, true);
}

}  // namespace

// Appends the names found to `columns`, separated by commas, and does not clear it first, so
// callers hand in an empty string. No rows is a success that leaves the list as it was. On a read
// error the names appended so far stay in it, so the list counts only when the result is true.
bool CKvlMetaCom::ReadColumnList(const std::wstring& text, const std::wstring& findMessage,
                                 const std::wstring& readMessage, std::wstring& columns) {
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, findMessage, kReaderCheck)) return false;
  TextColumn name(kStorageNameLength);
  RowReader reader(statement.Handle(), {&name});
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, readMessage, kReaderCheck)) return false;
    // Trailing blanks of a padded name are cut before the test for empty. Rows "ID  ", "   " and
    // "CODE" give "ID,CODE"; without the skip the blank row would leave an empty entry between two
    // commas.
    const std::wstring value = Platform::TrimRight(name.Value());
    if (value.empty()) continue;
    if (!columns.empty()) columns += L",";
    columns += value;
  }
  return true;
}

// Has three outcomes: false for a failed statement, true with `value` untouched when there is no
// row, and true with the text of the first row. Later rows are not fetched. Callers pass an empty
// optional, so they can tell a missing row from a stored text.
bool CKvlMetaCom::ReadFirstText(const std::wstring& text, std::size_t capacity, const std::wstring& findMessage,
                                const std::wstring& readMessage, std::optional<std::wstring>& value) {
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, findMessage, kReaderCheck)) return false;
  TextColumn column(capacity);
  RowReader reader(statement.Handle(), {&column});
  const SQLRETURN fetched = reader.Fetch();
  if (fetched == SQL_NO_DATA) return true;
  if (statement.Failed(fetched, text, readMessage, kReaderCheck)) return false;
  value = column.Value();
  return true;
}

// Looks first for an index row of type 'P' and falls back to the table's own settings when there
// is none. The caller must pass indexKey and unique as 0 and columns empty: the key decides which
// path is taken, and the first path sets unique but does not reset it. GetTableStorage clears them
// beforehand.
bool CKvlMetaCom::GetPrimaryIndex(std::int32_t objectType, std::int32_t objectKey,
                                  std::int32_t defaultHasPrimaryIndex, std::int32_t& indexKey,
                                  std::wstring& indexName, std::int32_t& hasIndex, std::int32_t& unique,
                                  std::wstring& columns) {
  const std::wstring& prefix = GetMetadataSettings().schemaPrefix;
  // The caller's default holds until an index row replaces it. It decides the answer when there is
  // neither an index row nor a flagged column.
  std::int32_t active = defaultHasPrimaryIndex;
  {
    const std::wstring text = Terminated(L"SELECT ih_index_key, ih_index_name, ih_unique, ih_active FROM " + prefix +
                                         Format(L"kv_index_header WHERE ih_obj_key =  %d AND ih_index_type = 'P'",
                                                objectKey));
    // This statement lives only in the inner block, so it is gone before ReadColumnList below
    // acquires one of its own.
    PooledStatement statement(*this);
    if (!statement.Acquire()) return false;
    if (statement.Failed(statement.Execute(text), text, L"Attempt to find index for PI has failed!\n",
                         kReaderCheck)) {
      return false;
    }
    IntegerColumn key;
    TextColumn name(kStorageNameLength), uniqueIndicator(1), activeIndicator(1);
    RowReader reader(statement.Handle(), {&key, &name, &uniqueIndicator, &activeIndicator});
    const SQLRETURN fetched = reader.Fetch();
    // A table without an index row is a normal case and not an error. The key then stays 0, which
    // leads to the fallback.
    if (fetched != SQL_NO_DATA) {
      if (statement.Failed(fetched, text, L"Attempt to read index for PI has failed!\n", kReaderCheck)) return false;
      indexKey = key.Value();
      indexName = name.Value();
      if (uniqueIndicator.Value() == L"Y") unique = 1;
      // The row's own flag replaces the default in both directions: anything but 'Y', an empty
      // flag included, makes the index inactive even when the default was 1.
      active = activeIndicator.Value() == L"Y" ? 1 : 0;
    }
  }
  // An inactive index still gives its key, name and columns, with hasIndex 0. Callers must
  // therefore test hasIndex and not the key or the column list.
  if (indexKey != 0) {
    const std::wstring text = IndexColumnsSql(indexKey);
    if (!ReadColumnList(text, L"Attempt to find index columns for PI has failed!\n",
                        L"Attempt to read index columns for PI has failed!\n", columns)) {
      return false;
    }
    hasIndex = active;
    return true;
  }

  // Without an index row the table's own settings and flagged columns say it.
  std::optional<std::wstring> uniqueIndicator;
  if (!ReadFirstText(TableSql(Format(L"SELECT kv_ZA_primary_index_unique FROM   kv_ZAAA_tab WHERE kv_ZA_obj_key = %d ",
                                     objectKey),
                              objectType),
                     1, L"Attempt to find PI unique setting has failed!\n",
                     L"Attempt to read PI unique setting has failed!\n", uniqueIndicator)) {
    return false;
  }
  // A row decides uniqueness outright, and any letter but 'Y' means not unique. With no row the
  // caller's value stands.
  if (uniqueIndicator) unique = *uniqueIndicator == L"Y" ? 1 : 0;
  if (!ReadColumnList(PrimaryIndexColumnsSql(objectType, objectKey), L"Attempt to find PI Columns has failed!\n",
                      L"Attempt to read PI Columns has failed!\n", columns)) {
    return false;
  }
  // Flagged columns prove an index whatever the default says: "ID,CODE" gives 1 even with a
  // default of 0. With no flagged column the default is the answer.
  hasIndex = columns.empty() ? active : 1;
  return true;
}

// Takes the clustered index of a table from the index rows, or assumes a clustered columnstore
// index when there is none. As in GetPrimaryIndex, indexKey must come in as 0, because it is what
// tells the two cases apart afterwards.
bool CKvlMetaCom::GetClusteredIndex(std::int32_t objectType, std::int32_t objectKey, std::int32_t& indexKey,
                                    std::int32_t& hasIndex, std::wstring& indexName, std::wstring& indexKind,
                                    std::wstring& columns) {
  const std::wstring& prefix = GetMetadataSettings().schemaPrefix;
  {
    // The dialect marker is written with single percent signs in the plain literal and with
    // doubled ones in the part that passes through Format, which turns them back into single ones.
    // Both must read %KVCOALESCE% when ApplySqlDialect sees the text. The descending order puts
    // 'Y' before 'N', so an active index comes first.
    const std::wstring text = Terminated(ApplySqlDialect(
        L"SELECT ih_index_key, ih_index_name, ih_index_type, %KVCOALESCE%(ih_active,'N'), ih_clustered_ind, "
        L"ih_index_options FROM " +
        prefix +
        Format(L"kv_index_header WHERE ih_obj_key =  %d AND %%KVCOALESCE%%(ih_clustered_ind,'N') = 'Y' ORDER BY "
               L"%%KVCOALESCE%%(ih_active,'N') DESC",
               objectKey)));
    PooledStatement statement(*this);
    if (!statement.Acquire()) return false;
    if (statement.Failed(statement.Execute(text), text, L"Attempt to find index for Table Index has failed!\n",
                         kReaderCheck)) {
      return false;
    }
    IntegerColumn key;
    TextColumn name(kStorageNameLength), type(1), active(1), clustered(1), options(kStorageTextLength);
    RowReader reader(statement.Handle(), {&key, &name, &type, &active, &clustered, &options});
    // One fetch is enough because of the ORDER BY: with one active and one inactive clustered
    // index, the active one is taken.
    const SQLRETURN fetched = reader.Fetch();
    if (fetched != SQL_NO_DATA) {
      if (statement.Failed(fetched, text, L"Attempt to read index for Table Index has failed!\n", kReaderCheck)) {
        return false;
      }
      indexKey = key.Value();
      indexName = name.Value();
      hasIndex = active.Value() == L"Y" ? 1 : 0;
      indexKind = L"Heap";
      if (clustered.Value() == L"Y") {
        // The option text is compared in lower case and by the start of the value, so
        // "ColumnStore=True" matches while "columnstore=false" gives a plain clustered index.
        indexKind = Platform::ToLower(options.Value()).find(L"columnstore=tr") != std::wstring::npos
                        ? L"Clustered Columnstore Index"
                        : L"Clustered Index";
      }
    }
  }
  // Without a row the kind is set for load tables too, but their hasIndex is 0. The kind means
  // something only together with hasIndex.
  if (indexKey == 0) {
    columns.clear();
    indexKind = L"Clustered Columnstore Index";
    hasIndex = objectType == ObjectType::LoadTable ? 0 : 1;
    return true;
  }
  const std::wstring text = IndexColumnsSql(indexKey);
  // One text serves both the failed query and the failed read, so the message alone does not tell
  // which step went wrong.
  const std::wstring message = L"Attempt to find index columns for Table Index has failed!\n";
  return ReadColumnList(text, message, message, columns);
}

// Reads the distribution from the same column that GetPrimaryIndex reads as a unique flag. Here
// its letter is looked up by database type and object type. The column list is filled for a hash
// distribution alone.
bool CKvlMetaCom::GetDistribution(std::int32_t databaseType, std::int32_t objectType, std::int32_t objectKey,
                                  std::wstring& distribution, std::wstring& columns) {
  std::optional<std::wstring> letter;
  if (!ReadFirstText(TableSql(Format(L"SELECT kv_ZA_primary_index_unique FROM   kv_ZAAA_tab WHERE kv_ZA_obj_key = %d ",
                                     objectKey),
                              objectType),
                     1, L"Attempt to find distribution type has failed!\n",
                     L"Attempt to read distribution type has failed!\n", letter)) {
    return false;
  }
  // With no table row the distribution stays as the caller passed it. GetTableStorage passes it
  // empty, which then counts as not hashed.
  if (letter) distribution = GetDistributionName(databaseType, objectType, *letter);
  // Any other distribution has no columns, so the second query is spared and `columns` is left
  // untouched.
  if (!Platform::EqualsNoCase(distribution, L"HASH")) return true;
  return ReadColumnList(PrimaryIndexColumnsSql(objectType, objectKey), L"Attempt to find distribution columns has failed!\n",
                        L"Attempt to read distribution columns has failed!\n", columns);
}

bool CKvlMetaCom::GetInd1Columns(std::int32_t objectType, std::int32_t objectKey, std::wstring& columns) {
  return ReadColumnList(FlaggedColumnsSql(L"ind_1", objectType, objectKey, false),
                        L"Attempt to find Ind_1 columns has failed!\n", L"Attempt to read ind_1 columns has failed!\n",
                        columns);
}

// Fills the partition, cluster, cluster sort and skew lists from the column definitions. It relies
// on storage.options and storage.extendedAttributes being final, so GetTableStorage calls it after
// parsing both and after settling isPartitioned.
bool CKvlMetaCom::GetHiveColumnLists(TableStorageInfo& storage) {
  const ExtendedStorageAttributes& extended = storage.extendedAttributes;
  // Loading the columns is worth it only if one of the lists can be needed. A plain table returns
  // here with success and without reading the object.
  if (!storage.options.isPartitioned && !extended.clustered && !extended.skewed) return true;

  structKvlObject object;
  object.objectKey = storage.objectKey;
  KvlObjectLookupParameters header;
  header.headerOnly = true;
  // GetColumnInfo below needs the object, and its header is enough for that. An object that is not
  // found fails the whole read, since its column lists could not be told from empty ones.
  if (GetObject(object, header) != KvlObjectLookupResult::Found) return false;

  std::unique_ptr<ColumnDefinitionList> columns = MakeColumnDefinitionList();
  if (!columns) {
    LastError = L"No memory for the column list of a Hive table";
    return false;
  }
  // The list must know whose columns it is to hold before GetColumnInfo fills it.
  columns->objectKey = storage.objectKey;
  columns->objectType = storage.objectType;
  if (!GetColumnInfo(object, *columns)) return false;

  // The maps put the names in order of position, not in order of the columns. If column A has
  // cluster position 2 and column B has 1, the cluster list is "B,A". A position holds one name,
  // that of the last column carrying it.
  std::map<std::int32_t, std::wstring> cluster, clusterSort, skew;
  const auto append = [](std::wstring& list, const std::wstring& name) {
    if (!list.empty()) list += L",";
    list += name;
  };
  // The entries are counted from 1: the first column is entries[1] and the last is
  // entries[columnCount].
  for (std::int32_t i = 1; i <= columns->columnCount; ++i) {
    const ColumnDefinition& column = columns->entries[i];
    // Position 0 means that the column takes no part in the list. One column may stand in several
    // lists, so these tests are independent of each other.
    if (column.clusterPosition != 0) cluster[column.clusterPosition] = column.name;
    if (column.clusterSortPosition != 0) clusterSort[column.clusterSortPosition] = column.name;
    if (column.skew != 0) skew[column.skew] = column.name;
    // Partition columns carry a flag and no position, so they are appended at once and keep the
    // order of the columns.
    if (column.isPartitionColumn) append(storage.partitionColumns, column.name);
  }
  for (const auto& [position, name] : cluster) append(storage.clusterColumns, name);
  for (const auto& [position, name] : clusterSort) append(storage.clusterSortColumns, name);
  for (const auto& [position, name] : skew) append(storage.skewColumns, name);
  return true;
}

// A failed read and a missing text are kept apart. With no text the attributes stay as passed and
// the result is true; false is left for a lookup that failed.
bool CKvlMetaCom::GetExtendedStorageAttributes(std::int32_t objectKey, ExtendedStorageAttributes& attributes) {
  const Platform::Lookup<std::wstring> text = GetTableAttributeText(objectKey, kExtendedStorageAttributeKind);
  if (text.IsFailed()) return false;
  if (text.IsFound()) ParseExtendedStorageAttributes(text.Value(), attributes);
  return true;
}

// The caller fills in the object key, the object type and, if known, the database type. Earlier
// results are reset, the extended attributes are read, then index and distribution, then the table
// row, and last the details that depend on that row. Any failed step returns false with `found`
// still false; the fields filled up to then are no valid answer.
bool CKvlMetaCom::GetTableStorage(TableStorageInfo& s, std::int32_t defaultHasPrimaryIndex) {
  s.found = false;
  s.options.attributes.clear();
  for (std::wstring* text : {&s.postFix, &s.bufferPool, &s.dataBlockSize, &s.indexKind, &s.indexName,
                             &s.indexColumns, &s.distribution, &s.distributionColumns, &s.ind1Columns,
                             &s.partitionFunction, &s.partitionScheme, &s.indexspace}) {
    text->clear();
  }
  s.initialKb = s.nextKb = s.minExtents = s.maxExtents = s.pctIncrease = s.pctFree = 0;
  s.multiset = s.fallback = false;
  s.indexKey = s.hasIndex = s.indexUnique = 0;
  // Must come before the switch and the tests on the database type below, which would match
  // nothing with 0.
  if (s.databaseType == 0) s.databaseType = GetMetadataSettings().repositoryType;

  const bool view = IsViewObjectType(s.objectType);
  // An object type that is neither a view nor a kind with storage options gives false without any
  // query.
  if (!view && !HasTableStorageOptions(s.objectType)) return false;
  // Without them the object would be made with the default storage of its kind.
  if (!GetExtendedStorageAttributes(s.objectKey, s.extendedAttributes)) return false;
  // A view has nothing but the extended attributes. Its other fields keep their reset values, so
  // its buffer pool is empty and not "(None)".
  if (view) {
    s.found = true;
    return true;
  }

  // The index is read for these two database types. For the others the index kind, name and
  // columns stay empty and hasIndex stays 0.
  switch (s.databaseType) {
    case DatabaseType::Teradata:
      if (!GetPrimaryIndex(s.objectType, s.objectKey, defaultHasPrimaryIndex, s.indexKey, s.indexName, s.hasIndex,
                           s.indexUnique, s.indexColumns)) {
        return false;
      }
      // hasIndex is tested first, because an inactive index can still be marked unique: hasIndex 0
      // with indexUnique 1 is NOPI, not UPI.
      s.indexKind = !s.hasIndex       ? L"No Primary Index (NOPI)"
                    : s.indexUnique ? L"Unique Primary Index (UPI)"
                                    : L"Non-Unique Primary Index (NUPI)";
      break;
    case DatabaseType::Pdw:
      if (!GetClusteredIndex(s.objectType, s.objectKey, s.indexKey, s.hasIndex, s.indexName, s.indexKind,
                             s.indexColumns)) {
        return false;
      }
      break;
    default: break;
  }
  // Pdw takes part here as well as in the switch: its clustered index and its distribution are
  // separate settings.
  if (s.databaseType == DatabaseType::Netezza || s.databaseType == DatabaseType::Greenplum ||
      s.databaseType == DatabaseType::Pdw) {
    if (!GetDistribution(s.databaseType, s.objectType, s.objectKey, s.distribution, s.distributionColumns)) return false;
  }
  if (s.databaseType == DatabaseType::Netezza && !GetInd1Columns(s.objectType, s.objectKey, s.ind1Columns)) return false;

  // Kept outside the block because it is needed after the row's statement is gone. With no row it
  // stays empty and matches none of the letters tested below.
  std::wstring typeIndicator;
  {
    std::wstring text = RewriteGenericObjectSql(
        Format(L"SELECT kv_ZA_initial_kb, kv_ZA_next_kb, kv_ZA_min_extents, kv_ZA_max_extents, kv_ZA_pct_increase, "
               L"kv_ZA_pct_free, kv_ZA_post_fix, kv_ZA_multiset_ind, kv_ZA_fallback_ind, kv_ZA_data_block_size, "
               L"kv_ZA_attributes, kv_ZA_indexspace , kv_ZA_type_ind FROM kv_ZAAA_tab WHERE kv_ZA_obj_key = %d ",
               s.objectKey),
        s.objectType, kObjectTableKind);
    text = Terminated(text);
    // Edits the text in place, so it stands after the rewrite has settled the names and before the
    // statement is executed.
    NullOutMissingColumns(text, kObjectTableKind);
    PooledStatement statement(*this);
    if (!statement.Acquire()) return false;
    if (statement.Failed(statement.Execute(text), text, L"Attempt to find table storage properties has failed!\n",
                         kReaderCheck)) {
      return false;
    }
    IntegerColumn initialKb, nextKb, minExtents, maxExtents, pctIncrease, pctFree;
    TextColumn postFix(kStorageTextLength), multiset(1), fallback(1), dataBlockSize(24), options(kStorageTextLength),
        indexspace(kStorageNameLength), type(1);
    // The columns are matched by place, so this list must keep the order of the SELECT. A column
    // added to one must be added at the same place in the other.
    RowReader reader(statement.Handle(), {&initialKb, &nextKb, &minExtents, &maxExtents, &pctIncrease, &pctFree,
                                          &postFix, &multiset, &fallback, &dataBlockSize, &options, &indexspace,
                                          &type});
    const SQLRETURN fetched = reader.Fetch();
    // A missing row is no failure: the numbers stay 0, the texts empty, and the method still goes
    // on to report the storage as found.
    if (fetched != SQL_NO_DATA) {
      if (statement.Failed(fetched, text, L"Attempt to read table storage properties has failed!\n", kReaderCheck)) {
        return false;
      }
      s.initialKb = initialKb.Value();
      s.nextKb = nextKb.Value();
      s.minExtents = minExtents.Value();
      s.maxExtents = maxExtents.Value();
      s.pctIncrease = pctIncrease.Value();
      const bool unsetIsMinusOne = s.databaseType == DatabaseType::Db2 || s.databaseType == DatabaseType::Teradata;
      // For Db2 and Teradata -1 keeps an unset value apart from a stored 0, which is a setting in
      // its own right.
      s.pctFree = pctFree.IsNull() && unsetIsMinusOne ? -1 : pctFree.Value();
      s.postFix = postFix.Value();
      s.multiset = multiset.Value() == L"Y";
      s.fallback = fallback.Value() == L"Y";
      s.dataBlockSize = dataBlockSize.Value();
      s.options.attributes = options.Value();
      s.indexspace = indexspace.Value();
      typeIndicator = type.Value();
    }
  }
  // An Oracle pct increase above 1000 carries the pct free in its thousands.
  if (s.databaseType == DatabaseType::Oracle && s.pctIncrease > 1000) {
    // The division must come before the remainder overwrites the value. 10020 gives a pct free of
    // 10 and a pct increase of 20; exactly 1000 is left as it is.
    s.pctFree = s.pctIncrease / 1000;
    s.pctIncrease %= 1000;
  }
  // Works on the attribute text stored from the row above. The corrections of isPartitioned follow
  // it, so that they have the last word over the parsed options.
  ParseTableStorageOptions(s.options);
  if (s.objectType == ObjectType::FactTable && (typeIndicator == L"P" || typeIndicator == L"Q")) {
    s.options.isPartitioned = 1;
  }
  // This stands after the fact-table rule so that it wins: a type without a storage clause, or the
  // type letter 'E', ends up unpartitioned whatever was found before. The Hive and SQL Server
  // steps below both depend on the result.
  if (!UsesStorageClause(s.objectType, s.databaseType) || typeIndicator == L"E") s.options.isPartitioned = 0;
  if (s.databaseType == DatabaseType::Hive && !GetHiveColumnLists(s)) return false;

  std::optional<std::wstring> bufferPoolIndicator;
  // The query runs for Oracle dimensions alone. In other cases the conditions stop before it, and
  // the empty optional leads to "(None)".
  if (s.databaseType == DatabaseType::Oracle && s.objectType == ObjectType::Dimension &&
      !ReadFirstText(
          TableSql(Format(L"SELECT kv_ZA_buffer_pool_ind FROM kv_ZAAA_tab WHERE kv_ZA_obj_key = %d ", s.objectKey),
                   s.objectType),
          1, L"Attempt to find buffer pool has failed!\n", L"Attempt to read buffer pool has failed!\n",
          bufferPoolIndicator)) {
    return false;
  }
  const std::wstring bufferPool = Platform::ToUpper(bufferPoolIndicator.value_or(L""));
  // The letter was put in upper case first, so "k" and "K" both give "Keep". An unknown letter, an
  // empty one and a missing row all end as "(None)".
  s.bufferPool = bufferPool == L"K" ? L"Keep" : bufferPool == L"R" ? L"Recycle" : bufferPool == L"D" ? L"Default" : L"(None)";

  // Function and scheme are read only for a table that is still partitioned after the corrections
  // above; otherwise both stay empty from the reset.
  if (s.databaseType == DatabaseType::SqlServer && s.options.isPartitioned) {
    const std::wstring text = TableSql(
        Format(L"SELECT kv_ZA_part_function, kv_ZA_part_scheme FROM kv_ZAAA_tab WHERE kv_ZA_obj_key = %d ", s.objectKey),
        s.objectType);
    PooledStatement statement(*this);
    if (!statement.Acquire()) return false;
    if (statement.Failed(statement.Execute(text), text, L"Attempt to find partitioning has failed!\n", kReaderCheck)) {
      return false;
    }
    TextColumn function(kStorageTextLength), scheme(kStorageTextLength);
    RowReader reader(statement.Handle(), {&function, &scheme});
    const SQLRETURN fetched = reader.Fetch();
    if (fetched != SQL_NO_DATA) {
      if (statement.Failed(fetched, text, L"Attempt to read partitioning has failed!\n", kReaderCheck)) return false;
      s.partitionFunction = Platform::Trim(function.Value());
      s.partitionScheme = Platform::Trim(scheme.Value());
    }
  }
  // Set last, so that it is true only when no read on the way has failed.
  s.found = true;
  return true;
}

}  // namespace Kelvarin
