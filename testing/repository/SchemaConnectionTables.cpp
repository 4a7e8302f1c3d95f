// Connection, type-mapping, application, user and settings tables:
//   kv_meta_wizard_set (mapping rule sets) with their name rules kv_meta_wizard_name and data-type
//   rules kv_meta_wizard_type, kv_database_type_attributes, kv_app (installed applications),
//   kv_meta_doc (documentation settings per object type), kv_user_login (logins of the users of
//   kv_user_adm) and kv_orv_api_audit_log (calls of the product's interface).
// The connections themselves, their targets, the users, parameters and UI configurations are
// metadata tables.

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> ConnectionTables() {
  return {
      {"kv_meta_wizard_set", {Key("mws_wizard_set_key"), Text("mws_name", 64), LongText("mws_description")}},
      {"kv_meta_wizard_name",
       {Int("mwn_wizard_set_key"), Key("mwn_wizard_key"), Text("mwn_name_in", 64), Int("mwn_order"),
        Flag("mwn_active_flag"), Text("mwn_name_out", 64), Text("mwn_display_name_out", 256),
        LongText("mwn_attributes")},
       {{"mwn_wizard_set_key"}}},
      {"kv_meta_wizard_type",
       {Int("mwt_wizard_set_key"), Key("mwt_wizard_key"), Text("mwt_data_type_in", 256), Int("mwt_order"),
        Flag("mwt_active_flag"), Text("mwt_data_type_out", 256), Flag("mwt_transform_type"),
        LongText("mwt_transform_model"), LongText("mwt_transform_code"), LongText("mwt_attributes"), Flag("mwt_nulls"),
        Flag("mwt_numeric"), Flag("mwt_additive"), Text("mwt_collation_out", 256), Text("mwt_format_out", 64)},
       {{"mwt_wizard_set_key", "mwt_order"}}},
      {"kv_database_type_attributes",
       {Text("dta_key", 512), Int("dta_part_number"), Int("dta_db_type"), LongText("dta_value")},
       {{"dta_key"}}},
      // The key is the table's: an insert that computes a key already taken fails.
      {"kv_app",
       {Key("ap_app_key"), Text("ap_identifier", 12), Text("ap_version", 12), Text("ap_name", 256),
        LongText("ap_description"), Text("ap_status", 256), Stamp("ap_installed"), Int("ap_add_count"),
        Int("ap_replace_count"), Int("ap_create_count"), Int("ap_alter_count"), Int("ap_compile_count"),
        Int("ap_user_key"), Int("ap_delete_count")}},
      {"kv_meta_doc", Join({{Int("md_obj_type_key"), Flag("md_active")},
                            Numbered("md_label_", 1, 16, [](std::string name) { return Text(std::move(name), 256); }),
                            Numbered("md_short_", 1, 16, [](std::string name) { return Text(std::move(name), 24); }),
                            Numbered("md_before_", 1, 16, Flag),
                            Numbered("md_user_", 1, 16, Flag),
                            Numbered("md_order_", 1, 16, Int),
                            Numbered("md_cascade_", 1, 16, Flag)})},
      {"kv_user_login",
       {Key("ul_login_key"), Int("ul_user_key"), Stamp("ul_login_ts"), Text("ul_db_user", 64), Text("ul_os_user", 64),
        Text("ul_host_name", 64), Text("ul_mac_address", 24)},
       {{"ul_user_key"}}},
      {"kv_orv_api_audit_log",
       {Key("oaal_key"), Int("oaal_parent_key"), Text("oaal_name", 100), LongText("oaal_description"),
        Stamp("oaal_time_started"), Stamp("oaal_time_finished"), Int("oaal_result_code"),
        LongText("oaal_result_message"), Int("oaal_num_inserted"), Int("oaal_num_updated"), Int("oaal_num_deleted")},
       {{"oaal_parent_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
