// Template tables:
//   kv_tem_line (the numbered lines of a template's text).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

std::vector<TableDefinition> TemplateTables() {
  return {
      {"kv_tem_line", {Int("tl_obj_key"), Int("tl_line_no"), LongText("tl_line")}, {{"tl_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
