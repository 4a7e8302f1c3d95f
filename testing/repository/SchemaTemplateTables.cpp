// Templates:
//   kv_tem_header  one header row per template
//   kv_tem_line    the numbered lines of a template's text

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> TemplateTables() {
  return {
      {"kv_tem_header",
       {Key("th_obj_key"), Text("th_name", 64), LongText("th_purpose"), Flag("th_type"), Stamp("th_created"),
        Stamp("th_updated"), Text("th_author", 64), Int("th_user_key"), Text("th_status", 64),
        Int("th_script_language_key")},
       {{"th_name"}}},
      {"kv_tem_line", {Int("tl_obj_key"), Int("tl_line_no"), LongText("tl_line")}, {{"tl_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
