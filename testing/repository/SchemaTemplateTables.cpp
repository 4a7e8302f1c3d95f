// Templates:
//   kv_tem_header             one header row per template
//   kv_tem_line               the numbered lines of a template's text
//   kv_dbc_default_template   the template a connection uses by default per table type and operation
//   and the version twins of the three (*_v: the version number in front).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> TemplateTables() {
  const Columns header{Key("th_obj_key"), Text("th_name", 64), LongText("th_purpose"), Flag("th_type"),
                       Stamp("th_created"), Stamp("th_updated"), Text("th_author", 64), Int("th_user_key"),
                       Text("th_status", 64), Int("th_script_language_key")};
  const Columns line{Int("tl_obj_key"), Int("tl_line_no"), LongText("tl_line")};
  const Columns connectionDefault{Int("ddt_connect_key"), Int("ddt_table_type_key"), Int("ddt_template_key"),
                                  Flag("ddt_operation_type"), Flag("ddt_table_subtype"), Flag("ddt_routine_type")};
  return {
      {"kv_tem_header", header, {{"th_name"}}},
      {"kv_tem_header_v", Versioned("th_version_no", header), {{"th_obj_key"}}},
      {"kv_tem_line", line, {{"tl_obj_key"}}},
      {"kv_tem_line_v", Versioned("tl_version_no", line), {{"tl_obj_key"}}},
      {"kv_dbc_default_template", connectionDefault, {{"ddt_connect_key"}}},
      {"kv_dbc_default_template_v", Versioned("ddt_version_no", connectionDefault), {{"ddt_connect_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
