/*
 * Generates and runs the SQL that keeps a mapping's per-column source settings in step with the
 * columns of its parent object. Callers pass an object type, which is turned into a table name and
 * column prefix, so one statement text serves several kinds of parent. Rows are created from given
 * texts, from the parent's columns or from another mapping, then updated, merged, re-pointed to
 * another source table or deleted. The shared column lists tie the inserts together by position.
 * Dialect() and one overridden delete statement carry the differences between databases.
 */
#include "dao/SourceMapping/SourceMappingColTable.h"

#include <stdexcept>

#include "metacom/ObjectTypeTables.h"
#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"
#include "platform/Precondition.h"

namespace Kelvarin::Dao {
namespace {

// The single quotes are part of the value, so it can be put into a statement as a finished SQL
// literal. MergeFromParentColumns spells the same marker out again when it writes it, so the two
// must be changed together.
constexpr const wchar_t* kMarker = L"'MANUAL_JOIN;'";

// Two keys, nine texts and sixteen documentation texts, 27 columns in all. The inserts that use
// this list supply their values by position, so a change here must be made in kCopiedColumns, in
// the VALUES list and in the count of empty texts too. The trailing space separates it from the
// SELECT or VALUES that follows.
constexpr const wchar_t* kInsertColumns =
    L"(smc_source_mapping_key, smc_parent_col_key, smc_src_table, smc_src_column, smc_transform_type, "
    L"smc_transform_model, smc_transform_code, smc_join_flag, smc_src_strategy, smc_pre_join_source, smc_attributes, "
    L"smc_doc_1, smc_doc_2, smc_doc_3, smc_doc_4, smc_doc_5, smc_doc_6, smc_doc_7, smc_doc_8, smc_doc_9, "
    L"smc_doc_10, smc_doc_11, smc_doc_12, smc_doc_13, smc_doc_14, smc_doc_15, smc_doc_16) ";

// The 25 columns of kInsertColumns after its two keys, in the same order, because the copying
// statements select the new keys first and then this list. The names carry no table alias and rely
// on the smc_ prefix to stay unambiguous in the joins.
constexpr const wchar_t* kCopiedColumns =
    L"smc_src_table, smc_src_column, smc_transform_type, smc_transform_model, smc_transform_code, smc_join_flag, "
    L"smc_src_strategy, smc_pre_join_source, smc_attributes, smc_doc_1, smc_doc_2, smc_doc_3, smc_doc_4, "
    L"smc_doc_5, smc_doc_6, smc_doc_7, smc_doc_8, smc_doc_9, smc_doc_10, smc_doc_11, smc_doc_12, smc_doc_13, "
    L"smc_doc_14, smc_doc_15, smc_doc_16 ";

using ColumnsToUpdate = ISourceMappingColTable::ColumnsToUpdate;

// Pairs each updatable column with a function that gives its SQL literal, or nothing when the
// member is absent. The two key columns are left out, so Update cannot move a row to another
// mapping or column. The table is built on first use and shared by later calls.
const OptionalColumnTable<ColumnsToUpdate>& SourceMappingColOptionalColumnTable() {
  static const OptionalColumnTable<ColumnsToUpdate> table = [] {
    OptionalColumnTable<ColumnsToUpdate> entries{
        {L"smc_src_table", OptionalColumn(&ColumnsToUpdate::srcTable, QuoteSqlString)},
        {L"smc_src_column", OptionalColumn(&ColumnsToUpdate::srcColumn, QuoteSqlString)},
        {L"smc_transform_type", OptionalColumn(&ColumnsToUpdate::transformType, QuoteSqlString)},
        {L"smc_transform_model", OptionalColumn(&ColumnsToUpdate::transformModel, QuoteSqlString)},
        {L"smc_transform_code", OptionalColumn(&ColumnsToUpdate::transformCode, QuoteSqlString)},
        {L"smc_join_flag", OptionalColumn(&ColumnsToUpdate::joinFlag, QuoteSqlString)},
        {L"smc_src_strategy", OptionalColumn(&ColumnsToUpdate::srcStrategy, QuoteSqlString)},
        {L"smc_pre_join_source", OptionalColumn(&ColumnsToUpdate::preJoinSource, QuoteSqlString)},
        {L"smc_attributes", OptionalColumn(&ColumnsToUpdate::attributes, QuoteSqlString)}};
    for (std::size_t i = 0; i < 16; ++i) {
      // The index is captured by value because the function runs long after the loop has ended.
      // Column numbers start at 1 and array positions at 0, so docs[0] belongs to smc_doc_1 and
      // docs[15] to smc_doc_16.
      entries.emplace_back(L"smc_doc_" + std::to_wstring(i + 1),
                           [i](const ColumnsToUpdate& record) -> std::optional<std::wstring> {
                             if (!record.docs[i].has_value()) return std::nullopt;
                             return QuoteSqlString(*record.docs[i]);
                           });
    }
    return entries;
  }();
  return table;
}

}  // namespace

// The argument order differs: INSTR takes the searched text first, the other three take the marker
// first. Positions count from 1, so for the text 'A;MANUAL_JOIN;' the result is 3. A NULL text
// gives NULL rather than 0, which callers must allow for when they compare. The text is inserted
// unchanged and must already be valid SQL.
std::wstring ManualJoinPosition(std::int32_t repositoryType, const std::wstring& text) {
  switch (repositoryType) {
    case 2:
      return std::wstring(L"CHARINDEX(") + kMarker + L", " + text + L")";
    case 3:
      return std::wstring(L"LOCATE(") + kMarker + L", " + text + L")";
    case 4:
      return std::wstring(L"POSITION(") + kMarker + L" IN " + text + L")";
    case 5:
      return L"INSTR(" + text + L", " + kMarker + L")";
    default:
      // Not reached through the four flavours, whose Dialect() values are 2 to 5; it guards direct
      // calls with another type.
      throw std::runtime_error(kUnsupportedRepositoryTypeText);
  }
}

// The bindings point into this row, so it must neither move nor be destroyed while they are in
// use. AppendNumberedColumns adds the documentation texts after the eleven columns named here.
ColumnBindings SourceMappingColTableRow::GetColumnBindings() {
  ColumnBindings columns{{L"smc_source_mapping_key", &sourceMappingKey, 1, 0},
                         {L"smc_parent_col_key", &parentColKey, 1, 0},
                         {L"smc_src_table", &srcTable, 64, 0},
                         {L"smc_src_column", &srcColumn, 64, 0},
                         {L"smc_transform_type", &transformType, 1, 0},
                         {L"smc_transform_model", &transformModel, 4000, 0},
                         {L"smc_transform_code", &transformCode, 4000, 0},
                         {L"smc_join_flag", &joinFlag, 1, 0},
                         {L"smc_src_strategy", &srcStrategy, 4000, 0},
                         {L"smc_pre_join_source", &preJoinSource, 64, 0},
                         {L"smc_attributes", &attributes, 4000, 0}};
  AppendNumberedColumns(columns, L"smc_doc_", docs, 4000);
  return columns;
}

// The key expression goes into the statement unquoted, which is what lets a sub-select look the
// key up during the insert. It must therefore be complete SQL, not a plain text value.
bool SourceMappingColTable::InsertWithParentColKeyExpression(std::int32_t sourceMappingKey,
                                                             const std::wstring& parentColKeyExpression,
                                                             const SourceMappingColTexts& texts) {
  std::wstring sql = L"INSERT INTO " + TableQualifier() + L"kv_source_mapping_col " + kInsertColumns + L"VALUES (" +
                     std::to_wstring(sourceMappingKey) + L", " + parentColKeyExpression;
  // This order has to follow kInsertColumns after the two keys. As these are all texts, two
  // swapped entries could still be accepted by the database and end up in each other's columns.
  for (const std::wstring* text :
       {&texts.srcTable, &texts.srcColumn, &texts.transformType, &texts.transformModel, &texts.transformCode,
        &texts.joinFlag, &texts.srcStrategy, &texts.preJoinSource, &texts.attributes}) {
    sql += L", " + QuoteSqlString(*text);
  }
  for (const std::wstring& doc : texts.docs) sql += L", " + QuoteSqlString(doc);
  return ExecuteChange(sql + L")" + StatementTerminator());
}

bool SourceMappingColTable::Insert(std::int32_t sourceMappingKey, std::int32_t parentColKey,
                                   const SourceMappingColTexts& texts) {
  return InsertWithParentColKeyExpression(sourceMappingKey, std::to_wstring(parentColKey), texts);
}

// The database produces the rows: the mapping key is a constant, the column key comes from the
// parent's column table, and the texts are the same for each row. A parent without columns yields
// no row and so a false result.
bool SourceMappingColTable::InsertForAllParentColumns(std::int32_t parentObjectType, std::int32_t parentObjKey,
                                                      std::int32_t sourceMappingKey) {
  const TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(parentObjectType);
  std::wstring emptyTexts;
  // 25 literals, one for each column of kInsertColumns after the keys. The first has no comma
  // because the text before it already ends in one.
  for (int i = 0; i < 25; ++i) emptyTexts += i == 0 ? L"''" : L", ''";
  return ExecuteChange(L"INSERT INTO " + TableQualifier() + L"kv_source_mapping_col " + kInsertColumns + L"SELECT " +
                       std::to_wstring(sourceMappingKey) + L", " + columns.columnPrefix + L"_col_key, " + emptyTexts +
                       L" FROM " + TableQualifier() + columns.tableName + L" WHERE " + columns.columnPrefix +
                       L"_obj_key = " + std::to_wstring(parentObjKey) + StatementTerminator());
}

// Works the other way round from InsertForAllParentColumns: the column is the constant and the
// mappings are the rows selected. Only the two keys are listed, so the remaining columns get their
// defaults instead of empty texts. A parent without mappings gives false.
bool SourceMappingColTable::InsertParentColumnForAllMappings(std::int32_t parentObjKey, std::int32_t parentColKey) {
  return ExecuteChange(L"INSERT INTO " + TableQualifier() +
                       L"kv_source_mapping_col (smc_source_mapping_key, smc_parent_col_key) "
                       L"SELECT smt_source_mapping_key, " +
                       std::to_wstring(parentColKey) + L" FROM " + TableQualifier() +
                       L"kv_source_mapping_tab WHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey) +
                       StatementTerminator());
}

// The join to the mapping table is what confines the copy to mappings of the given parent. If
// mappings 7 and 9 both have a row for column 31, copying 31 to 40 adds the rows (7, 40) and (9,
// 40) with the same texts; a mapping without a row for 31 gets none.
bool SourceMappingColTable::InsertCopyOfParentColumn(std::int32_t fromParentColKey, std::int32_t toParentColKey,
                                                     std::int32_t parentObjKey) {
  return ExecuteChange(L"INSERT INTO " + TableQualifier() + L"kv_source_mapping_col " + kInsertColumns +
                       L"SELECT smc_source_mapping_key, " + std::to_wstring(toParentColKey) + L", " + kCopiedColumns +
                       L"FROM " + TableQualifier() + L"kv_source_mapping_col JOIN " + TableQualifier() +
                       L"kv_source_mapping_tab ON smc_source_mapping_key = smt_source_mapping_key "
                       L"WHERE smc_parent_col_key = " +
                       std::to_wstring(fromParentColKey) + L" AND smt_parent_obj_key = " +
                       std::to_wstring(parentObjKey) + StatementTerminator());
}

// Column keys differ between the two parents, so each row is followed from its key to the old
// column, and from that column's name to the new parent's column. A row for column 31 named
// "amount" becomes a row for column 88 if that is the new parent's "amount". The joins are inner
// joins, so settings of a column with no namesake in the new parent are dropped without an error.
void SourceMappingColTable::InsertCopy(std::int32_t fromObjectType, std::int32_t toObjectType,
                                       std::int32_t toParentObjKey, std::int32_t toSourceMappingKey,
                                       std::int32_t fromSourceMappingKey) {
  const TableNameAndColumnPrefix from = GetMetaColTableNameAndColumnPrefix(fromObjectType);
  const TableNameAndColumnPrefix to = GetMetaColTableNameAndColumnPrefix(toObjectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& op = from.columnPrefix;
  const std::wstring& np = to.columnPrefix;
  // The aliases old_col and new_col are needed because both object types can lead to the same
  // table and prefix, which would make the bare column names ambiguous.
  Execute(L"INSERT INTO " + q + L"kv_source_mapping_col " + kInsertColumns + L"SELECT " +
          std::to_wstring(toSourceMappingKey) + L", new_col." + np + L"_col_key, " + kCopiedColumns + L"FROM " + q +
          L"kv_source_mapping_col JOIN " + q + from.tableName + L" old_col ON old_col." + op +
          L"_col_key = smc_parent_col_key JOIN " + q + to.tableName + L" new_col ON new_col." + np + L"_obj_key = " +
          std::to_wstring(toParentObjKey) + L" AND new_col." + np + L"_col_name = old_col." + op +
          L"_col_name WHERE smc_source_mapping_key = " + std::to_wstring(fromSourceMappingKey) + StatementTerminator());
}

// Follows the same route by name as InsertCopy, but reads the old side from the tables with the _v
// suffix. The new side is the current column table, so the parent's columns must already exist
// under their new keys when this runs; columns that are not there yet lose their settings.
void SourceMappingColTable::RestoreFromVersion(std::int32_t versionObjectType, std::int32_t toObjectType,
                                               std::int32_t toParentObjKey, std::int32_t toSourceMappingKey,
                                               std::int32_t fromSourceMappingKey, std::int32_t versionNo) {
  const TableNameAndColumnPrefix from = GetMetaColTableNameAndColumnPrefix(versionObjectType);
  const TableNameAndColumnPrefix to = GetMetaColTableNameAndColumnPrefix(toObjectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& op = from.columnPrefix;
  const std::wstring& np = to.columnPrefix;
  const std::wstring version = std::to_wstring(versionNo);
  // The version number is tested on both version tables. Without the test on the column side, a
  // mapping row would be joined to the column's copy from each stored version and inserted
  // repeatedly; without the one on the mapping side, rows of other versions would be restored too.
  Execute(L"INSERT INTO " + q + L"kv_source_mapping_col " + kInsertColumns + L"SELECT " +
          std::to_wstring(toSourceMappingKey) + L", new_col." + np + L"_col_key, " + kCopiedColumns + L"FROM " + q +
          L"kv_source_mapping_col_v JOIN " + q + from.tableName + L"_v old_col ON old_col." + op +
          L"_col_key = smc_parent_col_key AND " + op + L"_version_no = " + version + L" JOIN " + q + to.tableName +
          L" new_col ON new_col." + np + L"_obj_key = " + std::to_wstring(toParentObjKey) + L" AND new_col." + np +
          L"_col_name = old_col." + op + L"_col_name WHERE smc_source_mapping_key = " +
          std::to_wstring(fromSourceMappingKey) + L" AND smc_version_no = " + version + StatementTerminator());
}

ISourceMappingColTable::Rows SourceMappingColTable::GetBySourceMappingKey(std::int32_t sourceMappingKey) {
  return Query<SourceMappingColTableRow>(L"SELECT " + SelectList<SourceMappingColTableRow>() + L"\nFROM " +
                                         TableQualifier() + L"kv_source_mapping_col\nWHERE smc_source_mapping_key = " +
                                         std::to_wstring(sourceMappingKey) + StatementTerminator());
}

ISourceMappingColTable::Rows SourceMappingColTable::GetBySourceMappingKeyAndParentColKey(std::int32_t sourceMappingKey,
                                                                                         std::int32_t parentColKey) {
  return Query<SourceMappingColTableRow>(L"SELECT " + SelectList<SourceMappingColTableRow>() + L"\nFROM " +
                                         TableQualifier() + L"kv_source_mapping_col\nWHERE smc_source_mapping_key = " +
                                         std::to_wstring(sourceMappingKey) + L" AND smc_parent_col_key = " +
                                         std::to_wstring(parentColKey) + StatementTerminator());
}

// Finds orphaned rows by key alone. It relies on smt_source_mapping_key holding no NULL, since a
// single NULL in the sub-select would make NOT IN true for no row.
ISourceMappingColTable::Rows SourceMappingColTable::GetWithoutSourceMapping() {
  return Query<SourceMappingColTableRow>(
      L"SELECT " + SelectList<SourceMappingColTableRow>() + L"\nFROM " + TableQualifier() +
      L"kv_source_mapping_col\nWHERE smc_source_mapping_key NOT IN (\n    SELECT smt_source_mapping_key FROM " +
      TableQualifier() + L"kv_source_mapping_tab\n)" + StatementTerminator());
}

// An anti-join: the columns of the given tables are pooled under common names, and the rows that
// find no partner in the pool are kept. The inner join to the mapping table supplies the parent's
// key, so rows whose mapping is missing do not appear here but in GetWithoutSourceMapping. The
// caller must pass the tables of all parent kinds in use, or the rows of an omitted kind are
// reported as orphans.
ISourceMappingColTable::Rows SourceMappingColTable::GetWithoutParentColumn(
    const std::map<std::wstring, std::wstring>& columnTables) {
  // With no table the parentheses after LEFT JOIN would be empty, which is not valid SQL.
  KV_PRECONDITION(!columnTables.empty());
  const std::wstring& q = TableQualifier();
  std::wstring sql = L"SELECT " + SelectList<SourceMappingColTableRow>() + L"\nFROM " + q +
                     L"kv_source_mapping_col\nJOIN " + q +
                     L"kv_source_mapping_tab\nON smc_source_mapping_key = smt_source_mapping_key\nLEFT JOIN (\n";
  bool first = true;
  for (const auto& [prefix, table] : columnTables) {
    // UNION ALL spares the database the removal of duplicates, which could not alter the result
    // because matched rows are discarded anyway.
    if (!first) sql += L"UNION ALL\n";
    first = false;
    sql += L"SELECT " + prefix + L"_obj_key obj_key, " + prefix + L"_col_key col_key\nFROM " + q + table + L"\n";
  }
  return Query<SourceMappingColTableRow>(
      sql +
      L") ljt\nON obj_key = smt_parent_obj_key\nAND col_key = smc_parent_col_key\nWHERE obj_key IS NULL\n"
      L"AND col_key IS NULL" +
      StatementTerminator());
}

bool SourceMappingColTable::Update(std::int32_t sourceMappingKey, std::int32_t parentColKey,
                                   const ColumnsToUpdate& columns) {
  const std::wstring set = BuildOptionalColumnUpdateList(L"    ", SourceMappingColOptionalColumnTable(), columns);
  // An UPDATE needs at least one assignment. The true result here means that nothing was left to
  // do, not that a row exists for these keys.
  if (set.empty()) return true;
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_source_mapping_col SET " + set +
                       L" WHERE smc_source_mapping_key = " + std::to_wstring(sourceMappingKey) +
                       L" AND smc_parent_col_key = " + std::to_wstring(parentColKey) + StatementTerminator());
}

// Only existing rows are updated; a parent column without a row in the mapping is passed over, and
// the documentation texts stay as they are. Two values are derived instead of copied. The strategy
// is kept only for a join column without the marker whose pre-join source is empty or the parent's
// own table name, and is otherwise NULL. The attributes shrink to the marker or NULL:
// 'A;MANUAL_JOIN;' has it at position 3, so 'MANUAL_JOIN;' is written and the strategy becomes
// NULL.
bool SourceMappingColTable::MergeFromParentColumns(std::int32_t parentObjectType, std::int32_t parentObjKey,
                                                   std::int32_t sourceMappingKey) {
  const TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(parentObjectType);
  const TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(parentObjectType);
  const std::wstring& q = TableQualifier();
  // Serves as the table's alias as well, so that the ".*" in the sub-select works although the
  // table itself is written with a qualifier.
  const std::wstring& ct = columns.tableName;
  const std::wstring& cp = columns.columnPrefix;
  const std::wstring& tp = table.columnPrefix;
  // The derived columns are called src_strategy and attributes, without a prefix, to keep them
  // apart from the prefixed originals that ".*" also brings in. The second marker test needs no
  // treatment of NULL, because a NULL position is not greater than 0 and falls to the ELSE branch.
  return ExecuteChange(
      L"MERGE INTO " + q + L"kv_source_mapping_col USING ( SELECT  " + ct + L".*,  CASE WHEN " + cp +
      L"_join_flag = 'Y'   AND " + ManualJoinPosition(Dialect(), L"COALESCE(" + cp + L"_attributes, '')") +
      L" = 0   AND (COALESCE(" + cp + L"_pre_join_source, '') = '' OR " + cp + L"_pre_join_source = " + tp +
      L"_table_name)   THEN " + cp + L"_src_strategy ELSE NULL END src_strategy,  CASE WHEN " +
      ManualJoinPosition(Dialect(), cp + L"_attributes") +
      L" > 0   THEN 'MANUAL_JOIN;' ELSE NULL END attributes FROM " + q + ct + L" " + ct + L" JOIN " + q +
      table.tableName + L" ON " + cp + L"_obj_key = " + tp + L"_obj_key WHERE " + cp + L"_obj_key = " +
      std::to_wstring(parentObjKey) + L" ) src ON (smc_source_mapping_key = " + std::to_wstring(sourceMappingKey) +
      L" AND smc_parent_col_key = " + cp + L"_col_key) WHEN MATCHED THEN UPDATE SET smc_src_table = " + cp +
      L"_src_table, smc_src_column = " + cp + L"_src_column, smc_transform_type = " + cp +
      L"_transform_type, smc_transform_model = " + cp + L"_transform_model, smc_transform_code = " + cp +
      L"_transform_code, smc_join_flag = " + cp +
      L"_join_flag, smc_src_strategy = src_strategy, smc_pre_join_source = " + cp +
      L"_pre_join_source, smc_attributes = attributes" + StatementTerminator());
}

bool SourceMappingColTable::FillEmptySrcTable(std::int32_t sourceMappingKey, const std::wstring& srcTable) {
  // The length function is LEN for type 2, CHARACTER_LENGTH for type 4 and LENGTH for types 3 and
  // 5. LEN ignores trailing blanks, so on SQL Server a name of blanks alone counts as empty too.
  // Oracle stores an empty text as NULL, which the IS NULL test already covers.
  const wchar_t* length = Dialect() == 2 ? L"LEN" : Dialect() == 4 ? L"CHARACTER_LENGTH" : L"LENGTH";
  // The parentheses around the OR are essential: AND binds more tightly, so without them rows with
  // a NULL source table would be changed in every mapping.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_source_mapping_col SET smc_src_table = " +
                       QuoteSqlString(srcTable) + L" WHERE ( smc_src_table IS NULL OR " + length +
                       L"(smc_src_table) = 0 )AND smc_source_mapping_key = " + std::to_wstring(sourceMappingKey) +
                       StatementTerminator());
}

// Overwrites the source table in each row of the mapping, filled or not; FillEmptySrcTable is the
// variant that spares existing names.
bool SourceMappingColTable::SetSrcTable(std::int32_t sourceMappingKey, const std::wstring& srcTable) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_source_mapping_col SET smc_src_table = " +
                       QuoteSqlString(srcTable) + L" WHERE smc_source_mapping_key = " +
                       std::to_wstring(sourceMappingKey) + StatementTerminator());
}

// Both sides are raised to upper case by the database, so "Stage_A" also finds "STAGE_A", while
// the new name is stored exactly as given. Rows with a NULL source table never match.
bool SourceMappingColTable::RenameSrcTable(std::int32_t sourceMappingKey, const std::wstring& oldSrcTable,
                                           const std::wstring& newSrcTable) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_source_mapping_col SET smc_src_table = " +
                       QuoteSqlString(newSrcTable) + L" WHERE UPPER(smc_src_table) = UPPER(" +
                       QuoteSqlString(oldSrcTable) + L") AND smc_source_mapping_key = " +
                       std::to_wstring(sourceMappingKey) + StatementTerminator());
}

bool SourceMappingColTable::SetSrcTableForParentColumns(std::int32_t sourceMappingKey,
                                                        const std::vector<std::int32_t>& parentColKeys,
                                                        const std::wstring& srcTable) {
  // Besides avoiding an empty IN list, this protects the join below, where front() and std::next
  // need at least one key.
  if (parentColKeys.empty()) return false;
  const std::vector<std::wstring> keys = IntegersToStrings(parentColKeys);
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_source_mapping_col\nSET smc_src_table = " +
                       QuoteSqlString(srcTable) + L"\nWHERE smc_source_mapping_key = " +
                       std::to_wstring(sourceMappingKey) + L"\nAND smc_parent_col_key IN (\n    " +
                       JoinWithSeparator(std::next(keys.begin()), keys.end(), keys.front(), L", ") + L"\n)" +
                       StatementTerminator());
}

bool SourceMappingColTable::DeleteBySourceMappingKey(std::int32_t sourceMappingKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_source_mapping_col WHERE smc_source_mapping_key = " +
                       std::to_wstring(sourceMappingKey) + StatementTerminator());
}

// The statement text comes from a virtual method, so the SQL Server flavour runs its own form
// through this same call.
bool SourceMappingColTable::DeleteByParentColKey(std::int32_t parentColKey, std::int32_t parentObjKey) {
  return ExecuteChange(DeleteByParentColKeyStatement(parentColKey, parentObjKey));
}

// The parent is reached through kv_source_mapping_tab and kv_obj_object, so the mapping and object
// rows must still exist when this runs. Once either is gone the sub-select is empty, no row is
// deleted and the result is false.
std::wstring SourceMappingColTable::DeleteByParentColKeyStatement(std::int32_t parentColKey,
                                                                  std::int32_t parentObjKey) const {
  const std::wstring& q = TableQualifier();
  return L"DELETE FROM " + q + L"kv_source_mapping_col WHERE smc_parent_col_key = " + std::to_wstring(parentColKey) +
         L" AND smc_source_mapping_key IN (SELECT smt_source_mapping_key FROM " + q + L"kv_source_mapping_tab JOIN " +
         q + L"kv_obj_object ON oo_obj_key = smt_parent_obj_key WHERE oo_obj_key = " + std::to_wstring(parentObjKey) +
         L")" + StatementTerminator();
}

// Names the target table first and then joins from it, which SQL Server accepts in a DELETE. It
// selects the same rows as the base form and likewise depends on the mapping and object rows being
// present.
std::wstring SourceMappingColTableSqlServer::DeleteByParentColKeyStatement(std::int32_t parentColKey,
                                                                           std::int32_t parentObjKey) const {
  const std::wstring& q = TableQualifier();
  return L"DELETE " + q + L"kv_source_mapping_col  FROM " + q + L"kv_source_mapping_col JOIN " + q +
         L"kv_source_mapping_tab ON smt_source_mapping_key = smc_source_mapping_key JOIN " + q +
         L"kv_obj_object ON oo_obj_key = smt_parent_obj_key  WHERE smc_parent_col_key = " +
         std::to_wstring(parentColKey) + L" AND oo_obj_key = " + std::to_wstring(parentObjKey) + StatementTerminator();
}

bool SourceMappingColTable::DeleteBySourceMappingKeyAndParentColKey(std::int32_t sourceMappingKey,
                                                                    std::int32_t parentColKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_source_mapping_col WHERE smc_source_mapping_key = " +
                       std::to_wstring(sourceMappingKey) + L" AND smc_parent_col_key = " +
                       std::to_wstring(parentColKey) + StatementTerminator());
}

// The flavours are listed in the order of their Dialect() values, 2 to 5. The concrete class is
// returned instead of the interface so that callers can also reach
// InsertWithParentColKeyExpression.
std::unique_ptr<SourceMappingColTable> CreateSourceMappingColTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement) {
  return CreateFlavour<SourceMappingColTable, SourceMappingColTableSqlServer, SourceMappingColTableDb2,
                       SourceMappingColTableTeradata, SourceMappingColTableOracle>(repository, std::move(statement));
}

}  // namespace Kelvarin::Dao
