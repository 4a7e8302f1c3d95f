// Column records of object kinds:
//   kv_dim_col (dimensions and dimension views) and kv_fact_col (fact and KPI fact tables), in
//   the generic column-record layout the object kinds share.

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

Columns ColumnRecordColumns(const std::string& p) {
  return Join({
      {Int(p + "_obj_key"), Key(p + "_col_key"), Text(p + "_col_name", 64), Text(p + "_display_name", 256),
       Text(p + "_data_type", 256), Flag(p + "_nulls_flag"), Flag(p + "_numeric_flag"), Flag(p + "_additive_flag"),
       Flag(p + "_attribute_flag"), Text(p + "_format", 64), LongText(p + "_src_table"), LongText(p + "_src_column"),
       LongText(p + "_src_strategy"), Int(p + "_order"), LongText(p + "_attributes"), Flag(p + "_transform_type"),
       LongText(p + "_transform_model"), LongText(p + "_transform_code")},
      Numbered(p + "_doc_", 1, 16, LongText),
      {Flag(p + "_primary_index_ind"), Text(p + "_default_value", 1024), Flag(p + "_case_flag"),
       Text(p + "_title", 64), Flag(p + "_compress_flag"), LongText(p + "_compress_value"), Text(p + "_comments", 256),
       Flag(p + "_update_flag"), Text(p + "_display_type", 64), Flag(p + "_join_flag"), Flag(p + "_key_type"),
       Text(p + "_pre_join_source", 64), Flag(p + "_ind_1")},
  });
}

}  // namespace

std::vector<TableDefinition> ObjectTables() {
  return {
      {"kv_dim_col", ColumnRecordColumns("dc"), {{"dc_obj_key"}}},
      {"kv_fact_col", ColumnRecordColumns("fc"), {{"fc_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
