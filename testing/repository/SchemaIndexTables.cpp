// Index tables:
//   kv_index_header (one row per index of a table), kv_index_col (one row per column of an
//   index) and their version twins kv_index_header_v and kv_index_col_v (the version number in
//   front).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

// An index is an object of its own: ih_index_key is its oo_obj_key.
Columns IndexHeaderColumns() {
  return {Int("ih_obj_key"), Key("ih_index_key"), Text("ih_index_name", 64), Text("ih_table", 64),
          Text("ih_schema", 64), Text("ih_description", 256), Flag("ih_index_type"), Flag("ih_partition_type"),
          Flag("ih_key_type"), Flag("ih_foreign_flag"), Flag("ih_pre_drop_flag"), Flag("ih_unique"),
          Text("ih_rebuild_freq", 12), Flag("ih_active"), Stamp("ih_rebuilt"), Stamp("ih_created"),
          Stamp("ih_updated"), Text("ih_tablespace", 64), Int("ih_initial_kb"), Int("ih_next_kb"),
          Int("ih_min_extents"), Int("ih_max_extents"), Int("ih_pct_increase"), Flag("ih_status"),
          Int("ih_column_count"), Int("ih_parallel"), LongText("ih_doc_1"), LongText("ih_doc_2"),
          LongText("ih_doc_3"), LongText("ih_attributes"), Int("ih_pct_free"), Flag("ih_buffer_pool_ind"),
          Flag("ih_clustered_ind"), LongText("ih_index_options"), LongText("ih_index_partition"),
          LongText("ih_index_order_by"), LongText("ih_where"), Int("ih_pct_free2"), Int("ih_min_pct_used")};
}

Columns IndexColumnColumns() {
  return {Int("ic_obj_key"), Int("ic_index_key"), Int("ic_column_no"), Text("ic_column", 64),
          Text("ic_foreign_table", 64), Text("ic_foreign_column", 64), Text("ic_column_order", 64),
          Text("ic_table", 64), Flag("ic_include_flag")};
}

}  // namespace

std::vector<TableDefinition> IndexTables() {
  return {
      {"kv_index_header", IndexHeaderColumns(), {{"ih_obj_key"}}},
      {"kv_index_header_v", Versioned("ih_version_no", IndexHeaderColumns()), {{"ih_index_key"}}},
      {"kv_index_col", IndexColumnColumns(), {{"ic_index_key", "ic_column_no"}}},
      {"kv_index_col_v", Versioned("ic_version_no", IndexColumnColumns()), {{"ic_index_key", "ic_column_no"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
