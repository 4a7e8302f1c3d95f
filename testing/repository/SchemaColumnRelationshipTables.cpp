// Column relationships:
//   kv_column_relationship  the ordered lists of related columns of a column, one list per
//                           one-character relationship type

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> ColumnRelationshipTables() {
  return {
      {"kv_column_relationship",
       {Int("cr_obj_key"), Int("cr_col_key"), Flag("cr_rel_type"), Int("cr_order"), Int("cr_rel_col_key")},
       {{"cr_obj_key", "cr_col_key"}, {"cr_rel_col_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
