/*
 * Fills the repository for the lineage tests through the seeder. AddTableObject registers an
 * object first and then writes the row of its kind under the key it got; AddColumn and
 * AddToProject take that key to attach columns and project memberships. Column names are put
 * together from the caller's prefix, so the same helpers serve load, stage, dimension and other
 * tables. Nothing checks that prefix and table belong together, so a wrong pair shows up only when
 * the insert runs.
 */
#include "tests/dao/Lineage/LineageRepositoryTest.h"

#include "testing/repository/SqliteStatement.h"

namespace Kelvarin::Testing {

int LineageRepositoryTest::AddTableObject(const std::string& name, int objectType, const std::string& table,
                                          const std::string& prefix, const Repository::ColumnValues& columns) {
  const int key = Seed().AddObject(name, objectType);
  Repository::ColumnValues values = {{prefix + "_obj_key", std::int64_t{key}}, {prefix + "_table_name", name}};
  // Further columns join the same row: prefix "lt" with lt_connect_key gives lt_obj_key,
  // lt_table_name, lt_connect_key.
  values.insert(values.end(), columns.begin(), columns.end());
  Seed().Insert(table, values);
  return key;
}

int LineageRepositoryTest::AddColumn(const std::string& table, const std::string& prefix, int objectKey,
                                     const std::string& name, const std::string& sourceTable,
                                     const std::string& sourceColumn, int order,
                                     const Repository::ColumnValues& columns) {
  Repository::ColumnValues values = {{prefix + "_obj_key", std::int64_t{objectKey}},
                                     {prefix + "_col_name", name},
                                     {prefix + "_src_table", sourceTable},
                                     {prefix + "_src_column", sourceColumn},
                                     {prefix + "_order", std::int64_t{order}}};
  values.insert(values.end(), columns.begin(), columns.end());
  return static_cast<int>(Seed().Insert(table, values));
}

void LineageRepositoryTest::AddToProject(int objectKey, int projectKey) {
  Seed().Insert("kv_obj_pro_map", {{"opm_project_key", std::int64_t{projectKey}}, {"opm_obj_key", std::int64_t{objectKey}}});
}

void LineageRepositoryTest::Run(const std::string& sql) const { Repository::ExecuteSql(Db(), sql); }

}  // namespace Kelvarin::Testing
