// Dimension hierarchies:
//   kv_hie_header (one row per hierarchy of an object) and kv_hie_link (its parent and child
//   column links).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> HierarchyTables() {
  return {
      {"kv_hie_header",
       {Key("hh_hie_key"), Int("hh_obj_key"), Text("hh_name", 64), LongText("hh_description"),
        Flag("hh_maintained_ind"), Text("hh_table_schema", 64), Text("hh_table_name", 64)},
       {{"hh_obj_key"}}},
      {"kv_hie_link",
       {Int("hl_hie_key"), Int("hl_obj_key"), Int("hl_child_col_key"), Int("hl_parent_col_key")},
       {{"hl_hie_key"}, {"hl_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
