// The repository's own description tables:
//   kv_meta                 the header row of the repository
//   kv_version_sequence     the numbers of the version sequence (drawn by the database)
//   kv_meta_db_functions    the catalogue of database functions
//   kv_meta_tables          the catalogue of tables kept by name
//   kv_meta_admin           administration settings rows

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> MetaTables() {
  return {
      {"kv_meta",
       {Text("meta_name", 64), Flag("meta_type_code"), Text("meta_type_desc", 40), Text("meta_tables", 64),
        Text("meta_database", 1024), Text("meta_dw_schema", 1024), Flag("meta_satellite_ind"),
        Text("meta_parent_schema", 64), Flag("meta_version_table_delete"), Flag("meta_version_table_create"),
        Flag("meta_version_script_delete"), Flag("meta_version_script_save"), Flag("meta_version_proc_delete"),
        Flag("meta_version_proc_compile"), Flag("meta_version_connect_delete"), Flag("meta_version_connect_save"),
        Flag("meta_version_template_save"), Flag("meta_version_index_delete"), Int("meta_icon_set"),
        Text("meta_flags", 64), Int("meta_wizard_set_key"), Flag("meta_version_template_delete")}},
      {"kv_version_sequence", {Key("vs_sequence"), Stamp("vs_date"), Int("vs_session")}},
      {"kv_meta_db_functions",
       {Key("mdf_func_key"), Text("mdf_name", 128), Text("mdf_set_name", 128), Text("mdf_db_name", 128),
        Text("mdf_group", 128), Int("mdf_group_order"), Int("mdf_func_order"), Text("mdf_description", 1024),
        Text("mdf_syntax", 256), LongText("mdf_model"), Int("mdf_def_col_start"), Int("mdf_def_col_end"),
        Stamp("mdf_updated")},
       {{"mdf_set_name"}}},
      {"kv_meta_tables", {Text("mt_name", 64), Text("mt_schema", 64), Text("mt_table", 64), Int("mt_version")}},
      {"kv_meta_admin",
       Join({
           {Flag("ma_type")},
           Numbered("ma_text_", 1, 12, LongText),
           Numbered("ma_ind_", 1, 12, Flag),
           Numbered("ma_val_", 1, 12, Int),
       })},
  };
}

}  // namespace Kelvarin::Testing::Repository
