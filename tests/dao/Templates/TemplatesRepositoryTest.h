#pragma once
// A fresh Teradata test repository with helpers that seed templates, the link slots of objects
// and source mappings.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Testing {

class TemplatesRepositoryTest : public TdLiteRepositoryTest {
 protected:
  static Repository::SqlValue Int(std::int64_t value) { return Repository::SqlValue{value}; }
  static Repository::SqlValue Str(std::string value) { return Repository::SqlValue{std::move(value)}; }

  // An object of type 4 with its header row.
  int AddTemplate(const std::string& name, const std::string& type = "3") {
    const int key = Seed().AddObject(name, 4);
    Seed().Insert("kv_tem_header", {{"th_obj_key", Int(key)}, {"th_name", Str(name)}, {"th_type", Str(type)}});
    return key;
  }
  // The object's 'L' row with the given (slot, code, template key) entries.
  void AddLinks(int objectKey, const std::vector<std::tuple<int, std::string, int>>& slots) {
    Repository::ColumnValues values;
    for (const auto& [slot, code, templateKey] : slots) {
      values.push_back({"ta_ind_" + std::to_string(slot), Str(code)});
      values.push_back({"ta_val_" + std::to_string(slot), Int(templateKey)});
    }
    Seed().AddTableAttributes(objectKey, "L", values);
  }
  // A source mapping, and its attribute row when either key is given.
  int AddSourceMapping(std::optional<int> update = std::nullopt, std::optional<int> custom = std::nullopt) {
    const int key = static_cast<int>(Seed().Insert("kv_source_mapping_tab", {{"smt_table_name", Str("map")}}));
    if (update || custom) {
      Seed().Insert("kv_source_mapping_att",
                    {{"sma_source_mapping_key", Int(key)},
                     {"sma_update_template_key", update ? Int(*update) : Repository::SqlValue{nullptr}},
                     {"sma_custom_template_key", custom ? Int(*custom) : Repository::SqlValue{nullptr}}});
    }
    return key;
  }
  // The 'L' row of an object as "code:key" per slot ("-" for an empty slot), slots joined by ",".
  std::string LinkSlots(int objectKey) const {
    std::string columns;
    for (int slot = 1; slot <= 12; ++slot) {
      columns += std::string(slot > 1 ? " || ',' || " : "") + "COALESCE(ta_ind_" + std::to_string(slot) +
                 " || ':' || ta_val_" + std::to_string(slot) + ", '-')";
    }
    return Value("SELECT " + columns + " FROM kv_table_attributes WHERE ta_type = 'L' AND ta_obj_key = " +
                 std::to_string(objectKey))
        .value_or("<no row>");
  }
};

}  // namespace Kelvarin::Testing
