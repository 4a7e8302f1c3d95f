/*
 * Lists the objects that feed a given object, or all objects of a type, by matching the
 * source-table names stored with the fed objects against the names in kv_obj_object.
 * ChooseStatement maps the type to a statement, BuildFilter makes the joins and conditions that
 * end it, and a builder puts the two together. For some types BuildSourcesSql then wraps the
 * result in a union, so that source mappings take the place of the direct sources. All statements
 * select the same five columns, which the union and the row bindings both rely on.
 */
#include "dao/Lineage/GetTableSources.h"

#include <stdexcept>

#include "metacom/ObjectTypeTables.h"
#include "dao/SqlText.h"
#include "metacom/ObjectTypes.h"

namespace Kelvarin::Dao {
namespace {

constexpr std::int32_t kCubeType = 15;
// Means that no data-warehouse connection was given; BuildSourcesSql refuses it for load tables,
// whose statement compares connection keys.
constexpr std::int32_t kNoDwConnection = -1;

// Which statement lists the sources of an object type.
enum class SourcesStatement { None, ColumnSources, LoadTable, ExportJoinRetro, Cube, OlapMeasureGroup, OlapDimension, SourceMapping };

SourcesStatement ChooseStatement(std::int32_t objectType) {
  // A type missing here raises no error: BuildSourcesSql returns an empty text for it and
  // GetSources an empty row set. Type 5 gives ColumnSources, 13 gives ExportJoinRetro and 1 gives
  // None.
  switch (objectType) {
    case 2: case 5: case 6: case 7: case 9: case 12: case 18:
    case 26: case 27: case 28: case 29: case 30: case 31: case 32: return SourcesStatement::ColumnSources;
    case ObjectType::LoadTable: return SourcesStatement::LoadTable;
    case 13: case 20: case 21: case 22: return SourcesStatement::ExportJoinRetro;
    case kCubeType: return SourcesStatement::Cube;
    case 23: return SourcesStatement::OlapMeasureGroup;
    case 24: return SourcesStatement::OlapDimension;
    case kSourceMappingObjectType: return SourcesStatement::SourceMapping;
    default: return SourcesStatement::None;
  }
}

// The key column of the fed table. Cubes have no table of the object-type map; their table names
// the cube in ct_obj_key, so that a cube's key selects that cube.
std::wstring FedKeyColumn(std::int32_t objectType) {
  // The filter that uses this column is appended to a finished FROM clause, so the chosen
  // statement must already join the table that holds it, as BuildSourceMappingSourcesSql does with
  // kv_source_mapping_col.
  if (objectType == kSourceMappingObjectType) return L"smc_source_mapping_key";
  if (objectType == kCubeType) return L"ct_obj_key";
  return GetTablePrefix(objectType) + L"_obj_key";
}

}  // namespace

ColumnBindings GetTableSourcesRow::GetColumnBindings() {
  // The names are the aliases in every statement below. obj_key and obj_type describe the source,
  // derived_obj_key the object it feeds.
  return {{L"obj_key", &objKey, 1, 0},
          {L"obj_type", &objType, 1, 0},
          {L"table_name", &tableName, 64, 0},
          {L"update_name", &updateName, 64, 0},
          {L"derived_obj_key", &derivedObjKey, 1, 0}};
}

std::shared_ptr<IRowSet<GetTableSourcesRow>> GetTableSources::GetSources(std::int32_t objectType,
                                                                         std::int32_t objectKey, std::int32_t groupKey,
                                                                         std::int32_t projectKey,
                                                                         std::int32_t dwConnectionKey,
                                                                         bool includeJoinColumns) {
  // The type comes first in GetSources but the object key comes first in BuildSourcesSql. Both are
  // plain integers, so the compiler would accept them swapped.
  const std::wstring sql =
      BuildSourcesSql(objectKey, objectType, groupKey, projectKey, dwConnectionKey, includeJoinColumns);
  // An empty text means a type without sources: no query runs, yet the caller still gets a row set
  // to walk through.
  if (sql.empty()) {
    auto rows = std::make_shared<EmptyRowSet<GetTableSourcesRow>>();
    rows->MoveFirst();
    return rows;
  }
  return Query<GetTableSourcesRow>(sql);
}

std::shared_ptr<IRowSet<GetTableSourcesRow>> GetTableSources::GetSourceMappingSources(std::int32_t sourceMappingKey) {
  // Zero for group and project leaves the project joins out of the filter. A mapping key of 0 adds
  // no key condition either, so the sources of all mappings are listed.
  return Query<GetTableSourcesRow>(
      BuildSourceMappingSourcesSql(BuildFilter(0, 0, sourceMappingKey, kSourceMappingObjectType, false)));
}

std::wstring GetTableSources::BuildSourcesSql(std::int32_t objectKey, std::int32_t objectType, std::int32_t groupKey,
                                              std::int32_t projectKey, std::int32_t dwConnectionKey,
                                              bool includeJoinColumns) {
  const std::int32_t repositoryType = RepositoryType();
  if (repositoryType == 0) throw std::logic_error("Can't handle DB type Local");
  // With -1 the load statement would run without complaint but miss the loads that come over the
  // data-warehouse connection, so the call is refused instead.
  if (objectType == ObjectType::LoadTable && dwConnectionKey == kNoDwConnection) {
    throw std::logic_error("Load table type requires a valid DW connection key");
  }
  // A type without sources has no filter either: its key names no table.
  const SourcesStatement statement = ChooseStatement(objectType);
  if (statement == SourcesStatement::None) return {};

  const std::wstring filter = BuildFilter(groupKey, projectKey, objectKey, objectType, includeJoinColumns);
  std::wstring sql;
  // The three BuildNamedSourceSql calls serve kinds that store one source name on the object
  // itself rather than on its columns.
  switch (statement) {
    case SourcesStatement::ColumnSources: sql = BuildColumnSourcesSql(filter, objectType); break;
    case SourcesStatement::LoadTable: sql = BuildLoadTableSourcesSql(filter, dwConnectionKey); break;
    case SourcesStatement::ExportJoinRetro: sql = BuildExportJoinRetroSourcesSql(filter, objectType); break;
    case SourcesStatement::Cube: sql = BuildNamedSourceSql(filter, L"ct", L"kv_cube_tab", L"ct_fact_table", L""); break;
    case SourcesStatement::OlapMeasureGroup:
      sql = BuildNamedSourceSql(filter, L"om", L"kv_olap_mgp", L"om_source_table", L"OLAP Process");
      break;
    case SourcesStatement::OlapDimension:
      sql = BuildNamedSourceSql(filter, L"od", L"kv_olap_dim", L"od_source_table", L"OLAP Process");
      break;
    case SourcesStatement::SourceMapping: sql = BuildSourceMappingSourcesSql(filter); break;
    case SourcesStatement::None: break;
  }
  if (sql.empty()) return {};
  if (IsKeyInDefaultTypeList(repositoryType, objectType)) {
    // The true condition lets the key line start with AND. The key is compared with the mapping's
    // parent, because that is the object being fed.
    std::wstring sourceMappingFilter = L"WHERE 1 = 1\n";
    if (objectKey != 0) sourceMappingFilter += L"AND smt_parent_obj_key = " + std::to_wstring(objectKey) + L"\n";
    sql = BuildSourceMappingUnionSql(sourceMappingFilter, objectType, sql);
  }
  // The terminator goes on last, since the text may by now contain the first statement as a
  // subquery, where a terminator would be a syntax error.
  return sql + StatementTerminator();
}

std::wstring GetTableSources::BuildColumnSourcesSql(const std::wstring& filter, std::int32_t objectType) {
  const std::wstring& q = TableQualifier();
  const std::wstring columnPrefix = GetColumnTablePrefix(objectType);
  const std::wstring tablePrefix = GetTablePrefix(objectType);
  // kv_obj_object is joined twice, once for the source and once for the update object, so its
  // columns need the aliases. The second join is an outer one to keep fed tables without an update
  // object. DISTINCT folds columns that share a source table into one row.
  return L"SELECT DISTINCT obj_objects.oo_obj_key obj_key, obj_objects.oo_type_key obj_type, "
         L"obj_objects.oo_name table_name, update_objects.oo_name update_name, " +
         columnPrefix + L"_obj_key derived_obj_key\n" L"FROM " + q + L"kv_obj_object obj_objects\n" L"JOIN " + q +
         GetColumnTableName(objectType) + L" ON LOWER(" + columnPrefix + L"_src_table) = LOWER(obj_objects.oo_name)\n" +
         L"JOIN " + q + GetTableName(objectType) + L" ON " + columnPrefix + L"_obj_key = " + tablePrefix +
         L"_obj_key\n" L"LEFT JOIN " + q + L"kv_obj_object update_objects ON " + tablePrefix +
         L"_update_key = update_objects.oo_obj_key\n" + filter;
}

std::wstring GetTableSources::BuildLoadTableSourcesSql(const std::wstring& filter, std::int32_t dwConnectionKey) {
  const std::wstring& q = TableQualifier();
  // A load counts when it comes over the data-warehouse connection or one that has a target. With
  // an empty filter the leading AND extends the ON condition of the last join; as that is an inner
  // join, the same rows are selected. The obj_objects alias looks unneeded here, but the joins in
  // BuildFilter refer to it.
  return L"SELECT DISTINCT oo_obj_key obj_key, oo_type_key obj_type, oo_name table_name, CAST(NULL AS CHAR) "
         L"update_name, lc_obj_key derived_obj_key\n"
         L"FROM " + q + L"kv_obj_object obj_objects\n" L"JOIN " + q +
         L"kv_load_col ON LOWER(lc_src_table) = LOWER(oo_name)\n" L"JOIN " + q +
         L"kv_load_tab ON lt_obj_key = lc_obj_key\n" + filter + L"AND (lt_connect_key = " +
         std::to_wstring(dwConnectionKey) + L" OR lt_connect_key IN (SELECT DISTINCT dt_connect_key FROM " + q +
         L"kv_dbc_target))";
}

std::wstring GetTableSources::BuildExportJoinRetroSourcesSql(const std::wstring& filter, std::int32_t objectType) {
  constexpr std::int32_t kExport = 13;
  // Types 20, 21 and 22 use the general statement; only exports need the text below.
  if (objectType != kExport) return BuildColumnSourcesSql(filter, objectType);
  // Exports have no update object.
  const std::wstring& q = TableQualifier();
  const std::wstring columnPrefix = GetColumnTablePrefix(objectType);
  // The same joins as in BuildColumnSourcesSql without the one to the update object, so
  // update_name is a typed NULL that keeps the five columns in place.
  return L"SELECT DISTINCT obj_objects.oo_obj_key obj_key, obj_objects.oo_type_key obj_type, "
         L"obj_objects.oo_name table_name, CAST(NULL AS CHAR) update_name, " +
         columnPrefix + L"_obj_key derived_obj_key\n" L"FROM " + q + L"kv_obj_object obj_objects\n" L"JOIN " + q +
         GetColumnTableName(objectType) + L" ON LOWER(" + columnPrefix + L"_src_table) = LOWER(obj_objects.oo_name)\n" +
         L"JOIN " + q + GetTableName(objectType) + L" ON " + columnPrefix + L"_obj_key = " +
         GetTablePrefix(objectType) + L"_obj_key\n" + filter;
}

std::wstring GetTableSources::BuildNamedSourceSql(const std::wstring& filter, const std::wstring& columnPrefix,
                                                  const std::wstring& tableName, const std::wstring& sourceNameColumn,
                                                  const std::wstring& updateName) {
  // A cube passes an empty name and gets NULL; the OLAP kinds pass a fixed text, which is selected
  // as a literal on each row.
  const std::wstring updateItem = updateName.empty() ? L"CAST(NULL AS CHAR)" : QuoteSqlString(updateName);
  std::wstring sourceExpression = sourceNameColumn;
  switch (RepositoryType()) {
    // Types 2 and 3 convert the stored name before LOWER is applied. Type 2 compares at most 64
    // characters, the width bound for table_name, and type 3 trims the blanks around the converted
    // text.
    case 2: sourceExpression = L"CONVERT(VARCHAR(64), " + sourceNameColumn + L")"; break;
    case 3: sourceExpression = L"TRIM(CHAR(" + sourceNameColumn + L"))"; break;
    default: break;
  }
  const std::wstring& q = TableQualifier();
  return L"SELECT DISTINCT oo_obj_key obj_key, oo_type_key obj_type, oo_name table_name, " + updateItem +
         L" update_name, " + columnPrefix + L"_obj_key derived_obj_key\n" L"FROM " + q +
         L"kv_obj_object obj_objects\n" L"JOIN " + q + tableName + L" ON LOWER(" + sourceExpression +
         L") = LOWER(oo_name)\n" + filter;
}

std::wstring GetTableSources::BuildFilter(std::int32_t groupKey, std::int32_t projectKey, std::int32_t objectKey,
                                          std::int32_t objectType, bool includeJoinColumns) const {
  // With nothing to restrict, the statement ends after its joins, so a builder that appends to the
  // filter cannot count on a WHERE being there.
  if (groupKey == 0 && projectKey == 0 && objectKey == 0 && includeJoinColumns) return {};
  const std::wstring& q = TableQualifier();
  const bool restricted = groupKey != 0 || projectKey != 0;
  const std::wstring group = std::to_wstring(groupKey);
  const std::wstring project = std::to_wstring(projectKey);
  std::wstring filter;
  // The filter starts with joins and therefore has to follow the statement's last join directly.
  // They use the obj_objects alias, so group and project restrict the source objects, not the fed
  // one. An object in several projects matches several times, which the DISTINCT of each statement
  // folds again.
  if (restricted) {
    filter += L"LEFT JOIN " + q + L"kv_obj_pro_map ON obj_objects.oo_obj_key = opm_obj_key\n" L"LEFT JOIN " + q +
              L"kv_pro_gro_map ON opm_project_key = pgm_project_key\n";
  }
  filter += L"WHERE 1 = 1\n";
  if (restricted) {
    // A key of 0 switches its own condition off inside the SQL. Group 5 with project 0 gives
    // (pgm_group_key = 5 OR 5 = 0) and (opm_project_key = 0 OR 0 = 0), and the second holds for
    // every row.
    filter += L"AND (pgm_group_key = " + group + L" OR " + group + L" = 0)\nAND (opm_project_key = " + project +
              L" OR " + project + L" = 0)\n";
  }
  if (objectKey != 0) filter += L"AND " + FedKeyColumn(objectType) + L" = " + std::to_wstring(objectKey) + L"\n";
  if (!includeJoinColumns && IsTableSourceObjectType(objectType)) {
    // COALESCE makes a missing flag count as 'N'. Without it, NULL <> 'Y' would not be true and
    // columns with no flag would be dropped along with the join columns.
    filter += L"AND COALESCE(UPPER(" + GetColumnTablePrefix(objectType) + L"_join_flag), 'N') <> 'Y'\n";
  }
  return filter;
}

std::wstring GetTableSources::BuildSourceMappingSourcesSql(const std::wstring& filter) const {
  const std::wstring& q = TableQualifier();
  // Here the fed object is the mapping itself, so derived_obj_key is a mapping key and not the key
  // of the table the mapping belongs to. The update object is the one named on the mapping.
  return L"SELECT DISTINCT obj_objects.oo_obj_key obj_key, obj_objects.oo_type_key obj_type, "
         L"obj_objects.oo_name table_name, update_objects.oo_name update_name, smc_source_mapping_key "
         L"derived_obj_key\n"
         L"FROM " + q + L"kv_obj_object obj_objects\n" L"JOIN " + q +
         L"kv_source_mapping_col ON obj_objects.oo_name = smc_src_table\n" L"JOIN " + q +
         L"kv_source_mapping_tab ON smc_source_mapping_key = smt_source_mapping_key\n" L"LEFT JOIN " + q +
         L"kv_obj_object update_objects ON smt_update_key = update_objects.oo_obj_key\n" + filter;
}

std::wstring GetTableSources::BuildSourceMappingUnionSql(const std::wstring& sourceMappingFilter,
                                                         std::int32_t objectType, const std::wstring& innerSql) const {
  const std::wstring& q = TableQualifier();
  const std::wstring tablePrefix = GetTablePrefix(objectType);
  // The first half lists mappings as sources of their parent, the second the direct sources of
  // objects without a mapping. If object 40 has mappings 7 and 8, it gets rows with obj_key 7 and
  // 8, and its rows from innerSql drop out. UNION ALL pairs columns by position, so both halves
  // must keep the same five in order. In the NOT EXISTS test, derived_obj_key is the column of Q,
  // which ties the subquery to the outer row.
  return L"SELECT DISTINCT smt_source_mapping_key obj_key, " + std::to_wstring(kSourceMappingObjectType) +
         L" obj_type, smt_table_name table_name, oo_name update_name, smt_parent_obj_key derived_obj_key\n"
         L"FROM " + q + L"kv_source_mapping_tab\n" L"JOIN " + q +
         L"kv_source_mapping_col ON smt_source_mapping_key = smc_source_mapping_key\n" L"JOIN " + q +
         GetTableName(objectType) + L" ON smt_parent_obj_key = " + tablePrefix + L"_obj_key\n" L"LEFT JOIN " + q +
         L"kv_obj_object ON oo_obj_key = " + tablePrefix + L"_update_key\n" + sourceMappingFilter + L"UNION ALL\n" +
         L"SELECT * FROM (\n" + innerSql + L") Q\n" L"WHERE NOT EXISTS (SELECT 1 FROM " + q +
         L"kv_source_mapping_tab\n" L"WHERE smt_parent_obj_key = derived_obj_key)";
}

}  // namespace Kelvarin::Dao
