/*
 * Builds the SQL text that reads and writes rows of kv_index_header and hands it to the statement
 * helpers of the base class. The short inserts compose their whole text here and call
 * ExecuteChange. The full insert and the full updates turn their arguments into one literal list
 * with IndexHeaderLiterals, and the partial updates name their columns one by one in an
 * AssignmentList. Text arguments are quoted or escaped on the way. The flavour classes at the end
 * supply TimeTriple, which finishes the VALUES list of a short insert, so it must come after the
 * other values and before the statement terminator.
 */
#include "dao/Indexes/IndexHeaderTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Ten literals for ih_description through ih_parallel, in the order of InsertShort's column list:
// six texts, then zeros for ih_pct_free, ih_pct_free2, ih_min_pct_used and ih_parallel. They are
// finished SQL and are not quoted again. The comma and blank at the end lead on to the text of
// TimeTriple.
const wchar_t kTableIndexValues[] = L"'Table Index', 'C', '', 'N', 'N', 'Never', 0, 0, 0, 0, ";
// Must keep the same ten positions as the constant above. The second and third values are the
// index type and the key type, so a row written with it is found by GetByObjKey when that is asked
// for type P.
const wchar_t kPrimaryIndexValues[] = L"'Primary Index', 'P', 'P', 'N', 'N', 'Never', 0, 0, 0, 0, ";

// The columns searched for parameters.
const wchar_t* const kParameterColumns[] = {L"ih_tablespace",      L"ih_schema",         L"ih_index_options",
                                            L"ih_index_partition", L"ih_index_order_by", L"ih_where"};

// A complete clause with its own WHERE, ready for UpdateWhere and DeleteWhere. Keys 12 and 7 give
// "WHERE ih_obj_key = 12 AND ih_index_key = 7". Both keys are integers, so nothing here needs
// escaping.
std::wstring ObjKeyAndIndexKeyFilter(std::int32_t objKey, std::int32_t indexKey) {
  return L"WHERE ih_obj_key = " + std::to_wstring(objKey) + L" AND ih_index_key = " + std::to_wstring(indexKey);
}

// Turns the number into decimal text first and then quotes it like any other text, so 40 is sent
// as a quoted 40 and the database converts it to the column's type. Only UpdateIndexProperties
// writes its numbers this way.
std::wstring QuotedNumber(std::int32_t value) { return QuoteSqlString(std::to_wstring(value)); }

}  // namespace

// The columns are declared in the base struct, and so is the work of binding them; this method
// only collects the result into a list of its own.
ColumnBindings IndexHeaderTableRow::GetColumnBindings() {
  ColumnBindings bindings;
  // Appends to the list it is given, so a row type with further columns could add its own bindings
  // before or after this call.
  AppendColumnBindings(bindings);
  return bindings;
}

// Shared body of InsertTableIndex and InsertPrimaryIndex, which differ only in fixedValues. That
// text is pasted in as it stands, so it must be one of the constants above or follow the same
// pattern: ten literals in column order with a trailing comma. It must not be built from outside
// input.
bool IndexHeaderTable::InsertShort(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                   const std::wstring& table, const wchar_t* fixedValues) {
  std::wostringstream sql;
  // Seventeen columns are named, and the values arrive in three groups: four from the arguments,
  // ten from fixedValues and three from TimeTriple. Adding a column means extending the right
  // group at the same position. There is no closing parenthesis here because TimeTriple brings it,
  // and the terminator has to follow that.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_header "
      << L"(ih_obj_key, ih_index_key, ih_index_name, ih_table, ih_description, ih_index_type, ih_key_type, "
      << L"ih_foreign_flag, ih_pre_drop_flag, ih_rebuild_freq, ih_pct_free, ih_pct_free2, ih_min_pct_used, "
      << L"ih_parallel, ih_rebuilt, ih_created, ih_updated) " << L"VALUES " << L"(" << objKey << L", " << indexKey
      << L", " << QuoteSqlString(indexName) << L", " << QuoteSqlString(table) << L", " << fixedValues << TimeTriple()
      << StatementTerminator();
  // The result of the insert is passed on unchanged, so the callers of both short forms see the
  // same success value as for any other write.
  return ExecuteChange(sql.str());
}

// The caller chooses both keys; nothing here checks that they are unused, so a duplicate is left
// for the database to accept or refuse.
bool IndexHeaderTable::InsertTableIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                        const std::wstring& table) {
  // This constant gives the row index type C and an empty key type, which is what tells it apart
  // from a primary index row.
  return InsertShort(objKey, indexKey, indexName, table, kTableIndexValues);
}

// Takes the same arguments as InsertTableIndex, so calling the wrong one of the two compiles and
// shows only in the stored description, index type and key type.
bool IndexHeaderTable::InsertPrimaryIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                          const std::wstring& table) {
  return InsertShort(objKey, indexKey, indexName, table, kPrimaryIndexValues);
}

// Does not go through InsertShort, because that always writes the ten descriptive and storage
// columns. Here they are left out of the statement, so the database fills them with their
// defaults, or with null where there is none.
bool IndexHeaderTable::InsertNameAndTable(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                          const std::wstring& table) {
  std::wostringstream sql;
  // Seven columns against seven values: four from the arguments, then the three of TimeTriple,
  // which also closes the parenthesis. The time columns must stay last and in the order rebuilt,
  // created, updated, or the current time would land in the wrong one.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_header "
      << L"(ih_obj_key, ih_index_key, ih_index_name, ih_table, " << L" ih_rebuilt, ih_created, ih_updated"
      << L") VALUES (" << objKey << L", " << indexKey << L", " << QuoteSqlString(indexName) << L", "
      << QuoteSqlString(table) << L", " << TimeTriple() << StatementTerminator();
  return ExecuteChange(sql.str());
}

// The only insert that lets the caller set the three timestamps, the status, the documentation
// texts and the attributes. Unlike the short inserts it does not use the database's clock: created
// is stored as it is passed in.
bool IndexHeaderTable::Insert(
    std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The literals are matched by position, and long runs of arguments share a type, so two swapped
  // ones compile without complaint. FractionDigits comes first because it sets how precisely the
  // three timestamps are written; it is virtual, and the Teradata class answers 6.
  return InsertColumns(IndexHeaderLiterals(
      FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType, partitionType, keyType,
      foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt, created, updated, tablespace, initialKb, nextKb,
      minExtents, maxExtents, pctIncrease, status, columnCount, parallel, doc1, doc2, doc3, attributes, pctFree,
      bufferPoolInd, clusteredInd, indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed));
}

// The empty filter means that no WHERE clause is added, so the rows of every object are selected.
std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetAll() { return Select(L""); }

// Narrows the rows by object key, and by index type only if one is given. With no type the filter
// stays as ObjKeyFilter made it.
std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetByObjKey(std::int32_t objKey,
                                                                            const std::optional<wchar_t>& indexType) {
  std::wstring filter = ObjKeyFilter(objKey);
  // Appended with AND, which relies on ObjKeyFilter returning a clause that can still be extended.
  // Both sides go through UPPER, so c and C find the same rows on a database that compares text by
  // case. For type c the added text is: AND UPPER(ih_index_type) = UPPER('c'). The single
  // character is made into a string so that a quote character can be escaped too.
  if (indexType) filter += L" AND UPPER(ih_index_type) = UPPER('" + EscapeQuotes(std::wstring(1, *indexType)) + L"')";
  return Select(filter);
}

// Searches six text columns with two patterns each and joins all the tests with OR, so one match
// in one column is enough to return the index. An index that matches in several columns is still
// returned once, since all the tests belong to a single WHERE clause.
std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetIndexesUsingParameter(
    const std::wstring& parameterName) {
  // Escaped once before the loop because the name is placed inside quoted patterns three times per
  // column. QuoteSqlString would not fit here, as the percent signs have to stand inside the same
  // quotes.
  const std::wstring name = EscapeQuotes(parameterName);
  std::wstring filter = L"WHERE ";
  // Keeps OR between the columns only; an OR straight after WHERE would be a syntax error.
  bool first = true;
  for (const wchar_t* column : kParameterColumns) {
    if (!first) filter += L" OR ";
    first = false;
    const std::wstring c(column);
    // For the column ih_where and the name Limit this gives: (ih_where like '%Limit%' AND ih_where
    // like '%arameter%') OR (ih_where like '%$PLimit$%'). The word is searched without its first
    // letter so that both Parameter and parameter match where like is case-sensitive. The first
    // test is loose: the name and the word may stand anywhere in the text, in either order. The
    // parentheses keep each AND pair together among the ORs.
    filter += L"(" + c + L" like '%" + name + L"%' AND " + c + L" like '%arameter%') OR (" + c + L" like '%$P" + name +
              L"$%')";
  }
  return Select(filter);
}

// The filter is the object key alone. An object with three indexes has three rows, and all three
// would receive the same values, index key and name included; to change one index use a method
// that takes its index key.
bool IndexHeaderTable::UpdateByObjKey(
    std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The first argument names the column to keep out of the SET list; it is the one the filter
  // already fixes. The literal list is still built in full, object key included, so that it has
  // the same shape for the insert and for each of the full updates.
  return UpdateAllBut(
      L"ih_obj_key",
      IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                          partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                          created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease, status,
                          columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd, clusteredInd,
                          indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed),
      ObjKeyFilter(objKey));
}

// The index key comes first here and the object key second, the reverse of UpdateByObjKey. Both
// are 32-bit integers, so the compiler does not notice when a caller mixes them up.
bool IndexHeaderTable::UpdateByIndexKey(
    std::int32_t indexKey, std::int32_t objKey, const std::wstring& indexName, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The keys are put back into the order object key, index key that IndexHeaderLiterals takes,
  // whatever the order of this method's own parameters.
  return UpdateAllBut(
      L"ih_index_key",
      IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                          partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                          created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease, status,
                          columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd, clusteredInd,
                          indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed),
      IndexKeyFilter(indexKey));
}

// Writes 28 of the 39 columns that Insert fills. The two keys, the table name, the status, the
// three timestamps, the three documentation texts and the attributes stay as they are, so
// ih_updated is not moved on by this call.
bool IndexHeaderTable::UpdateDefinitionByIndexKey(
    std::int32_t indexKey, const std::wstring& indexName, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const std::wstring& tablespace, std::int32_t initialKb,
    std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
    std::int32_t columnCount, std::int32_t parallel, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // Each value stands next to its column name, so the order of the pairs does not matter to the
  // result. Texts are quoted and numbers are written bare. A column left out of this list keeps
  // its stored value.
  return UpdateWhere(AssignmentList({{L"ih_index_name", QuoteSqlString(indexName)},
                                     {L"ih_schema", QuoteSqlString(schema)},
                                     {L"ih_description", QuoteSqlString(description)},
                                     {L"ih_index_type", QuoteSqlString(indexType)},
                                     {L"ih_partition_type", QuoteSqlString(partitionType)},
                                     {L"ih_key_type", QuoteSqlString(keyType)},
                                     {L"ih_foreign_flag", QuoteSqlString(foreignFlag)},
                                     {L"ih_pre_drop_flag", QuoteSqlString(preDropFlag)},
                                     {L"ih_unique", QuoteSqlString(unique)},
                                     {L"ih_rebuild_freq", QuoteSqlString(rebuildFreq)},
                                     {L"ih_active", QuoteSqlString(active)},
                                     {L"ih_tablespace", QuoteSqlString(tablespace)},
                                     {L"ih_initial_kb", std::to_wstring(initialKb)},
                                     {L"ih_next_kb", std::to_wstring(nextKb)},
                                     {L"ih_min_extents", std::to_wstring(minExtents)},
                                     {L"ih_max_extents", std::to_wstring(maxExtents)},
                                     {L"ih_pct_increase", std::to_wstring(pctIncrease)},
                                     {L"ih_column_count", std::to_wstring(columnCount)},
                                     {L"ih_parallel", std::to_wstring(parallel)},
                                     {L"ih_pct_free", std::to_wstring(pctFree)},
                                     {L"ih_buffer_pool_ind", QuoteSqlString(bufferPoolInd)},
                                     {L"ih_clustered_ind", QuoteSqlString(clusteredInd)},
                                     {L"ih_index_options", QuoteSqlString(indexOptions)},
                                     {L"ih_index_partition", QuoteSqlString(indexPartition)},
                                     {L"ih_index_order_by", QuoteSqlString(indexOrderBy)},
                                     {L"ih_where", QuoteSqlString(where)},
                                     {L"ih_pct_free2", std::to_wstring(pctFree2)},
                                     {L"ih_min_pct_used", std::to_wstring(minPctUsed)}}),
                     IndexKeyFilter(indexKey));
}

// The one indexName serves both as a value and as the filter, so this method cannot rename an
// index. UpdateDefinitionByIndexKey and the short updates can, since they find the row by key.
bool IndexHeaderTable::UpdateByIndexName(
    const std::wstring& indexName, std::int32_t objKey, std::int32_t indexKey, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // Without a schema or an object key in the filter, rows of different objects that share the
  // index name are all updated, and each gets the index key passed in.
  return UpdateAllBut(
      L"ih_index_name",
      IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                          partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                          created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease, status,
                          columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd, clusteredInd,
                          indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed),
      IndexNameFilter(indexName));
}

// Finds its rows by key type only. Called with P it reaches the rows that InsertPrimaryIndex wrote
// for every object, not just the one whose key is passed, and gives them all the same name, table
// and index key.
bool IndexHeaderTable::UpdateByKeyType(
    const std::wstring& keyType, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
    const std::wstring& table, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The key type moves to the front in this method's parameters but goes back to its place after
  // the partition type in the literal list.
  return UpdateAllBut(
      L"ih_key_type",
      IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                          partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                          created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease, status,
                          columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd, clusteredInd,
                          indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed),
      KeyTypeFilter(keyType));
}

// Takes a ready column list, so the values must already be quoted or converted to text by the
// caller; nothing is escaped here.
bool IndexHeaderTable::UpdateShort(const ColumnLiterals& columns, std::int32_t objKey, std::int32_t indexKey) {
  // The second argument of AssignmentList replaces its default layout with nothing. It affects the
  // look of the statement, not the columns that are set.
  return UpdateWhere(AssignmentList(columns, L""), ObjKeyAndIndexKeyFilter(objKey, indexKey));
}

// Needs both keys to match: an index key that exists under another object updates nothing and
// gives false.
bool IndexHeaderTable::UpdateNameFlagsAndOptionsByObjKeyAndIndexKey(
    std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& unique,
    const std::wstring& active, const std::wstring& clusteredInd, const std::wstring& indexOptions,
    std::int32_t columnCount) {
  // Six columns are set and the rest of the row is untouched. The flags are texts and get quotes,
  // while the column count is a bare number.
  return UpdateShort({{L"ih_index_name", QuoteSqlString(indexName)},
                      {L"ih_unique", QuoteSqlString(unique)},
                      {L"ih_active", QuoteSqlString(active)},
                      {L"ih_clustered_ind", QuoteSqlString(clusteredInd)},
                      {L"ih_index_options", QuoteSqlString(indexOptions)},
                      {L"ih_column_count", std::to_wstring(columnCount)}},
                     objKey, indexKey);
}

// The narrower form of the method above. It leaves ih_clustered_ind and ih_index_options out of
// the statement, so use it when their new values are not known; passing empty texts to the wider
// form would overwrite them.
bool IndexHeaderTable::UpdateNameAndFlagsByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey,
                                                             const std::wstring& indexName, const std::wstring& unique,
                                                             const std::wstring& active, std::int32_t columnCount) {
  return UpdateShort({{L"ih_index_name", QuoteSqlString(indexName)},
                      {L"ih_unique", QuoteSqlString(unique)},
                      {L"ih_active", QuoteSqlString(active)},
                      {L"ih_column_count", std::to_wstring(columnCount)}},
                     objKey, indexKey);
}

// Sets the same 28 columns as UpdateDefinitionByIndexKey, but takes its parameters in another
// order, with the index key last, and quotes the ten numbers. A column added to one of the two
// methods probably belongs in the other as well.
bool IndexHeaderTable::UpdateIndexProperties(
    const std::wstring& indexName, const std::wstring& schema, const std::wstring& description,
    const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents,
    std::int32_t maxExtents, std::int32_t parallel, std::int32_t pctIncrease, std::int32_t pctFree,
    std::int32_t columnCount, const std::wstring& indexType, const std::wstring& partitionType,
    const std::wstring& keyType, const std::wstring& foreignFlag, const std::wstring& preDropFlag,
    const std::wstring& unique, const std::wstring& rebuildFreq, const std::wstring& active,
    const std::wstring& clusteredInd, const std::wstring& bufferPoolInd, const std::wstring& indexOptions,
    const std::wstring& indexPartition, const std::wstring& indexOrderBy, std::int32_t pctFree2,
    std::int32_t minPctUsed, const std::wstring& where, std::int32_t indexKey) {
  // Numbers go through QuotedNumber, texts through QuoteSqlString, so each value reaches the
  // database as a quoted literal and depends on its conversion from text to number.
  const ColumnLiterals columns = {{L"ih_index_name", QuoteSqlString(indexName)},
                                  {L"ih_schema", QuoteSqlString(schema)},
                                  {L"ih_description", QuoteSqlString(description)},
                                  {L"ih_tablespace", QuoteSqlString(tablespace)},
                                  {L"ih_initial_kb", QuotedNumber(initialKb)},
                                  {L"ih_next_kb", QuotedNumber(nextKb)},
                                  {L"ih_min_extents", QuotedNumber(minExtents)},
                                  {L"ih_max_extents", QuotedNumber(maxExtents)},
                                  {L"ih_parallel", QuotedNumber(parallel)},
                                  {L"ih_pct_increase", QuotedNumber(pctIncrease)},
                                  {L"ih_pct_free", QuotedNumber(pctFree)},
                                  {L"ih_column_count", QuotedNumber(columnCount)},
                                  {L"ih_index_type", QuoteSqlString(indexType)},
                                  {L"ih_partition_type", QuoteSqlString(partitionType)},
                                  {L"ih_key_type", QuoteSqlString(keyType)},
                                  {L"ih_foreign_flag", QuoteSqlString(foreignFlag)},
                                  {L"ih_pre_drop_flag", QuoteSqlString(preDropFlag)},
                                  {L"ih_unique", QuoteSqlString(unique)},
                                  {L"ih_rebuild_freq", QuoteSqlString(rebuildFreq)},
                                  {L"ih_active", QuoteSqlString(active)},
                                  {L"ih_clustered_ind", QuoteSqlString(clusteredInd)},
                                  {L"ih_buffer_pool_ind", QuoteSqlString(bufferPoolInd)},
                                  {L"ih_index_options", QuoteSqlString(indexOptions)},
                                  {L"ih_index_partition", QuoteSqlString(indexPartition)},
                                  {L"ih_index_order_by", QuoteSqlString(indexOrderBy)},
                                  {L"ih_pct_free2", QuotedNumber(pctFree2)},
                                  {L"ih_min_pct_used", QuotedNumber(minPctUsed)},
                                  {L"ih_where", QuoteSqlString(where)}};
  // The filter is the index key alone; the owning object's key is not a parameter of this method
  // and so cannot narrow the update.
  return UpdateWhere(AssignmentList(columns, L""), IndexKeyFilter(indexKey));
}

// The narrowest of the deletes. The index key must belong to the given object, which guards
// against removing another object's index by a wrong key.
bool IndexHeaderTable::DeleteByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey) {
  return DeleteWhere(ObjKeyAndIndexKeyFilter(objKey, indexKey));
}

// Casting gives each null the timestamp type explicitly. Of the two closing parentheses at the
// end, the first ends the CAST and the second ends the VALUES list that the insert opened.
const wchar_t* IndexHeaderTableDb2::TimeTriple() const {
  return L"CAST(NULL AS TIMESTAMP), CURRENT TIMESTAMP, CAST(NULL AS TIMESTAMP))";
}

// SYSDATE takes no parentheses in Oracle, so the single one at the end is the close of the VALUES
// list. Its value is a date and time to the whole second.
const wchar_t* IndexHeaderTableOracle::TimeTriple() const { return L"NULL, SYSDATE, NULL)"; }

// GETDATE is a function call with its own pair of parentheses; the last one after NULL closes the
// VALUES list.
const wchar_t* IndexHeaderTableSqlServer::TimeTriple() const { return L"NULL, GETDATE(), NULL)"; }

// Written with an underscore, unlike the Db2 form. As in each flavour, the current time stands in
// the middle because ih_created lies between ih_rebuilt and ih_updated.
const wchar_t* IndexHeaderTableTeradata::TimeTriple() const { return L"NULL, CURRENT_TIMESTAMP, NULL)"; }

}  // namespace Kelvarin::Dao
