// OLAP and cube tables:
//   kv_cube_tab (one row per cube).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> OlapTables() {
  return {
      {"kv_cube_tab",
       Join({
           {Key("ct_obj_key"), Int("ct_connect_key"), Int("ct_db_key"), Int("ct_src_key"), Text("ct_cube_name", 64),
            LongText("ct_as_cube_name"), LongText("ct_description"), LongText("ct_fact_table"),
            LongText("ct_source_table"), LongText("ct_default_measure"), Int("ct_size"), LongText("ct_agg_prefix"),
            Flag("ct_visible_ind"), LongText("ct_source_filter"), Flag("ct_processing_ind"),
            Flag("ct_stop_on_err_ind"), Int("ct_key_error_limit"), LongText("ct_key_error_log"),
            Stamp("ct_processed"), Stamp("ct_created"), Stamp("ct_updated"), Flag("ct_status"),
            Int("ct_measure_count"), Int("ct_dim_count"), Int("ct_parallel"), Flag("ct_drill_through_ind"),
            LongText("ct_drill_filter"), Text("ct_process_method", 64), Flag("ct_process_dim_ind"),
            Text("ct_partition_strategy", 64), Int("ct_partition_by_dim_key"), Int("ct_partition_by_hie_key"),
            Int("ct_partition_by_level_number"), LongText("ct_partition_by_dim_name"),
            LongText("ct_partition_by_hie_name"), LongText("ct_partition_by_level_name"),
            LongText("ct_partition_rule"), Text("ct_partition_value_type", 64),
            Text("ct_partition_initial_value", 256), Text("ct_partition_increment_by", 256),
            Flag("ct_partition_default_ind"), Int("ct_partition_max_auto"), Int("ct_partition_historic"),
            LongText("ct_attributes"), LongText("ct_gen_spec")},
           Numbered("ct_doc_", 1, 16, LongText),
       })},
  };
}

}  // namespace Kelvarin::Testing::Repository
