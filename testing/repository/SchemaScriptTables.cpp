// Scripts and procedures:
//   kv_scr_header, kv_scr_line, kv_script_language, kv_pro_header, kv_pro_line, their version
//   twins (*_v: the version number in front) and kv_zt_pro_header / kv_zt_pro_line(_v), the
//   procedure tables a Teradata repository writes.

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

// Supplies both kv_scr_header and its version twin, so a column added here reaches both and the
// two stay alike apart from the version number.
Columns ScriptHeaderColumns() {
  return {Key("sh_obj_key"), Text("sh_name", 64), LongText("sh_purpose"), Flag("sh_type"), Int("sh_user_key"),
          Int("sh_connect_key"), Stamp("sh_created"), Stamp("sh_updated"), Stamp("sh_compiled"),
          Text("sh_author", 64), Text("sh_status", 64), LongText("sh_doc_1"), LongText("sh_doc_2"),
          LongText("sh_doc_3"), Flag("sh_lock_ind"), Int("sh_checkout_by"), Stamp("sh_checkout_till"),
          LongText("sh_checkout_reason"), Flag("sh_modified"), Text("sh_created_by", 64),
          Text("sh_last_modify_by", 64), LongText("sh_modify_history"), Flag("sh_template_type"),
          Int("sh_template_key"), Int("sh_script_language_key")};
}

// Shared by kv_pro_header, kv_pro_header_v and kv_zt_pro_header. It has 25 columns, as the script
// header does, but the two orders differ: ph_connect_key comes last where sh_connect_key is sixth,
// and ph_lock_ind stands before the doc columns where sh_lock_ind follows them. Code that reads by
// position cannot treat the two alike.
Columns ProcedureHeaderColumns() {
  return {Key("ph_obj_key"), Text("ph_name", 64), LongText("ph_purpose"), Flag("ph_type"), Int("ph_user_key"),
          Stamp("ph_created"), Stamp("ph_updated"), Stamp("ph_compiled"), Text("ph_author", 64),
          Text("ph_status", 64), Flag("ph_lock_ind"), Flag("ph_kvl_ind"), LongText("ph_doc_1"), LongText("ph_doc_2"),
          LongText("ph_doc_3"), Int("ph_checkout_by"), Stamp("ph_checkout_till"), LongText("ph_checkout_reason"),
          Flag("ph_modified"), Text("ph_created_by", 64), Text("ph_last_modify_by", 64),
          LongText("ph_modify_history"), Flag("ph_template_type"), Int("ph_template_key"), Int("ph_connect_key")};
}

// The prefix comes without an underscore: "pl" gives pl_obj_key, pl_line_no and pl_line. The
// object key is an Int and not a Key because it repeats on every line of one script or procedure;
// the line number tells those rows apart and gives their order.
Columns LineColumns(const std::string& prefix) {
  return {Int(prefix + "_obj_key"), Int(prefix + "_line_no"), LongText(prefix + "_line")};
}

}  // namespace

std::vector<TableDefinition> ScriptTables() {
  // Built once and copied into each entry that uses it; being const, it still holds all its
  // columns when the version twin is made from it.
  const Columns scriptHeader = ScriptHeaderColumns();
  const Columns procedureHeader = ProcedureHeaderColumns();
  // Versioned adds the version number to the plain layout, so kv_pro_line_v reads pl_version_no,
  // pl_obj_key, pl_line_no, pl_line. The twins need it because one object's rows can be stored
  // there once per version.
  return {
      {"kv_scr_header", scriptHeader, {{"sh_name"}}},
      {"kv_scr_header_v", Versioned("sh_version_no", scriptHeader)},
      {"kv_scr_line", LineColumns("sl"), {{"sl_obj_key", "sl_line_no"}}},
      {"kv_scr_line_v", Versioned("sl_version_no", LineColumns("sl"))},
      {"kv_script_language",
       {Key("sl_key"), Text("sl_name", 64), LongText("sl_description"), Text("sl_file_extension", 64),
        Text("sl_command", 256)}},
      {"kv_pro_header", procedureHeader, {{"ph_name"}}},
      {"kv_pro_header_v", Versioned("ph_version_no", procedureHeader)},
      {"kv_zt_pro_header", procedureHeader},
      {"kv_pro_line", LineColumns("pl"), {{"pl_obj_key", "pl_line_no"}}},
      {"kv_pro_line_v", Versioned("pl_version_no", LineColumns("pl"))},
      {"kv_zt_pro_line", LineColumns("pl")},
      {"kv_zt_pro_line_v", Versioned("pl_version_no", LineColumns("pl"))},
  };
}

}  // namespace Kelvarin::Testing::Repository
