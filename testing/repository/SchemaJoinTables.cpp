// Join tables:
//   kv_table_joins (one row per column pair of a join between a parent and a child object).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> JoinTables() {
  return {
      {"kv_table_joins",
       {Key("tj_join_key"), Int("tj_parent_obj_key"), Int("tj_parent_obj_type"), Int("tj_parent_col_key"),
        Int("tj_child_obj_key"), Int("tj_child_obj_type"), Int("tj_child_col_key"), Int("tj_join_type"),
        Int("tj_part"), Int("tj_max_part"), Int("tj_priority"), Text("tj_parent_table", 64),
        Text("tj_parent_column", 64), Text("tj_child_table", 64), Text("tj_child_column", 64),
        Text("tj_options", 64)},
       {{"tj_parent_obj_key"}, {"tj_child_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
