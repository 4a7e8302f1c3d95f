// Source mappings (alternative source definitions of a parent object):
//   kv_source_mapping_tab  one header row per source mapping
//   kv_source_mapping_col  the source settings of each parent column under a mapping

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> SourceMappingTables() {
  return {
      {"kv_source_mapping_tab",
       Join({
           {Key("smt_source_mapping_key"), Int("smt_parent_obj_key"), Text("smt_table_name", 64),
            Text("smt_short_name", 22), LongText("smt_description"), Int("smt_build_key"), Int("smt_update_key"),
            LongText("smt_gen_spec"), Text("smt_where", 12000), LongText("smt_attributes")},
           Numbered("smt_doc_", 1, 16, LongText),
       }),
       {{"smt_parent_obj_key"}}},
      {"kv_source_mapping_col",
       Join({
           {Int("smc_source_mapping_key"), Int("smc_parent_col_key"), Text("smc_src_table", 64),
            Text("smc_src_column", 64), Flag("smc_transform_type"), LongText("smc_transform_model"),
            LongText("smc_transform_code"), Flag("smc_join_flag"), LongText("smc_src_strategy"),
            Text("smc_pre_join_source", 64), LongText("smc_attributes")},
           Numbered("smc_doc_", 1, 16, LongText),
       }),
       {{"smc_source_mapping_key", "smc_parent_col_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
