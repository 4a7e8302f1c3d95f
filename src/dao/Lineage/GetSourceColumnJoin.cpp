/*
 * Finds the source of a single named column by building one of five SELECTs, chosen by object
 * type, and running it. Whatever the tables behind them, the five select lists have the same seven
 * positions, so one row type reads them all. NameConditions supplies the WHERE part of each, and a
 * type that fits none of them ends in an exception before a query is made. The lookups at the top
 * hold no state and also serve GetSourceTableJoin.
 */
#include "dao/Lineage/GetSourceColumnJoin.h"

#include <stdexcept>

#include "dao/Lineage/GetTableSources.h"
#include "metacom/ObjectTypeTables.h"
#include "dao/SqlText.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {
namespace {

constexpr std::int32_t kOlapMeasureGroup = 23;
constexpr std::int32_t kOlapDimension = 24;

// The measure and attribute names are long texts that some dialects compare only after a cast.
struct OlapNameExpressions {
  const wchar_t* measure;
  const wchar_t* attribute;
};

// Returns whole SQL expressions, already in upper case, because NameConditions puts them unchanged
// on the left of its comparison.
OlapNameExpressions OlapNames(std::int32_t repositoryType) {
  switch (repositoryType) {
    case 2: return {L"UPPER(CAST(omm_name AS VARCHAR(4000)))", L"UPPER(CAST(oda_att_name AS VARCHAR(4000)))"};
    case 3: return {L"UPPER(CHAR(omm_name))", L"UPPER(CHAR(oda_att_name))"};
    default: return {L"UPPER(omm_name)", L"UPPER(oda_att_name)"};
  }
}

// The two name conditions that end every statement here, with the names' quotes doubled.
std::wstring NameConditions(const std::wstring& tableExpression, const std::wstring& tableName,
                            const std::wstring& columnExpression, const std::wstring& columnName) {
  // Both sides are put in upper case by the database, not here. A table named O'Neil becomes
  // UPPER('O''Neil'), so the quote cannot end the literal early. The closing newline lets the
  // caller append ORDER BY directly.
  return L"WHERE " + tableExpression + L" = UPPER('" + EscapeQuotes(tableName) + L"')\n" L"  AND " +
         columnExpression + L" = UPPER('" + EscapeQuotes(columnName) + L"')\n";
}

}  // namespace

TableKindNames FindTableKindNames(std::int32_t objectType) {
  TableKindNames names;
  // A kind the lookups do not know keeps empty names: the caller decides by the type itself.
  try {
    // Both lookups finish before names is assigned, so a kind that only one of them knows still
    // returns four empty names, not a half-filled set.
    TableNameAndColumnPrefix columnTable = GetMetaColTableNameAndColumnPrefix(objectType);
    TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(objectType);
    names = {table.tableName, table.columnPrefix, columnTable.tableName, columnTable.columnPrefix};
  } catch (const std::logic_error&) {
  }
  return names;
}

bool HasOwnColumnTable(std::int32_t objectType) {
  // A type listed here must be known to both lookups in FindTableKindNames: callers splice the
  // names into SQL without checking them, and empty ones would give a broken statement.
  switch (objectType) {
    case 2: case 5: case 6: case 7: case 9: case 12: case 13: case 18: case 20: case 21: case 22:
    case 26: case 27: case 28: case 29: case 30: case 31: case 32: return true;
    default: return false;
  }
}

std::wstring ObjectTypeRefusalReason(std::int32_t objectType) {
  constexpr std::int32_t kHighestNamedType = 33;
  // So 8 gives "invalid in this context" when a caller does not serve load tables, while 40 gives
  // "unknown".
  const bool known = (objectType >= 1 && objectType <= kHighestNamedType) || objectType == kSourceMappingObjectType;
  return known ? L"invalid in this context" : L"unknown";
}

ColumnBindings GetSourceColumnRow::GetColumnBindings(const std::wstring& columnPrefix) {
  // The order is the contract with GetSourceColumn: each select list there fills these seven
  // positions, putting '', -1 or NULL where a kind has nothing to offer. A new entry needs a
  // matching expression in all five.
  return {{columnPrefix + L"_src_table", &srcTable, 64, 0},
          {columnPrefix + L"_src_column", &srcColumn, 64, 0},
          {columnPrefix + L"_transform_code", &transformCode, 4000, 0},
          {columnPrefix + L"_connect_key", &connectKey, 1, 0},
          {L"smt_table_name", &sourceMappingName, 64, 0},
          {L"oo_type_key", &objectType, 1, 0},
          {L"lt_type", &loadType, 1, 0}};
}

std::shared_ptr<IRowSet<GetSourceColumnRow>> GetSourceColumnJoin::GetSourceColumn(std::int32_t objectType,
                                                                                  const std::wstring& tableName,
                                                                                  const std::wstring& columnName) {
  const TableKindNames names = FindTableKindNames(objectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& c = names.columnPrefix;
  const std::wstring& t = names.tablePrefix;
  std::wstring sql;
  if (HasOwnColumnTable(objectType)) {
    // The outer join to the mappings keeps a column whose table has none, with a NULL mapping
    // name. A table with two mappings gives two rows for the same column, equal but for that name.
    sql = L"SELECT " + c + L"_src_table, " + c + L"_src_column, " + c +
          L"_transform_code, -1, smt_table_name, oo_type_key, NULL\n" L"FROM " + q + L"kv_obj_object\n" L"JOIN " +
          q + names.table + L" ON oo_obj_key = " + t + L"_obj_key\n" L"JOIN " + q + names.columnTable + L" ON " + t +
          L"_obj_key = " + c + L"_obj_key\n" L"LEFT OUTER JOIN " + q + L"kv_source_mapping_tab ON " + c +
          L"_obj_key = smt_parent_obj_key\n" +
          NameConditions(L"UPPER(" + t + L"_table_name)", tableName, L"UPPER(" + c + L"_col_name)", columnName) +
          L"ORDER BY " + c + L"_order";
  } else if (objectType == ObjectType::LoadTable) {
    // Load tables have their own branch because the connection and load type come from
    // kv_load_tab, and no source mapping is joined.
    sql = L"SELECT lc_src_table, lc_src_column, lc_transform_code, lt_connect_key, '', -1, lt_type\n" L"FROM " + q +
          L"kv_load_col\n" L"JOIN " + q + L"kv_load_tab\n" L"  ON lt_obj_key = lc_obj_key\n" +
          NameConditions(L"UPPER(lt_table_name)", tableName, L"UPPER(lc_col_name)", columnName) + L"ORDER BY lc_order";
  } else if (objectType == kOlapMeasureGroup) {
    // The source table is stored on the measure group and the source column on the measure, hence
    // the join of the two. The group's own name is found in kv_obj_object.
    sql = L"SELECT om_source_table, omm_source_column, '', -1, '', -1, NULL\n" L"FROM " + q + L"kv_olap_mgp\n"
          L"JOIN " + q + L"kv_olap_mgp_mea\n" L"  ON om_obj_key = omm_obj_key\n" L"JOIN " + q +
          L"kv_obj_object\n" L"  ON om_obj_key = oo_obj_key\n" +
          NameConditions(L"UPPER(oo_name)", tableName, OlapNames(RepositoryType()).measure, columnName) +
          L"ORDER BY omm_order";
  } else if (objectType == kOlapDimension) {
    // An attribute can be reached here only through the source row that its name column key points
    // to; its other source rows are not returned.
    sql = L"SELECT odas_table, odas_column, '', -1, '', -1, NULL\n" L"FROM " + q + L"kv_olap_dim_att_src\n"
          L"JOIN " + q + L"kv_olap_dim_att\n" L"  ON odas_src_key = oda_name_column_key\n" L"JOIN " + q +
          L"kv_obj_object\n" L"  ON odas_obj_key = oo_obj_key\n" +
          NameConditions(L"UPPER(oo_name)", tableName, OlapNames(RepositoryType()).attribute, columnName) +
          L"ORDER BY odas_order";
  } else if (objectType == kSourceMappingObjectType) {
    sql = L"SELECT smc_src_table, smc_src_column, smc_transform_code, -1, '', -1, NULL\n" L"FROM " + q +
          L"kv_source_mapping_tab\n" L"JOIN " + q + L"kv_source_mapping_col\n"
          L"  ON smc_source_mapping_key = smt_source_mapping_key\n" +
          NameConditions(L"UPPER(smt_table_name)", tableName, L"UPPER(smc_src_column)", columnName) +
          L"ORDER BY smt_table_name";
  } else {
    // Type 33, for example, ends the message with "invalid in this context. (33)".
    throw std::logic_error(Platform::ToUtf8(L"Cannot handle Source Table \"" + tableName + L"\" for Source Column \"" +
                                            columnName + L"\" because its type is " +
                                            ObjectTypeRefusalReason(objectType) + L". (" +
                                            std::to_wstring(objectType) + L")"));
  }
  return Query<GetSourceColumnRow>(sql + StatementTerminator(), names.columnPrefix);
}

}  // namespace Kelvarin::Dao
