#pragma once
// The repository fixture of the source-mapping tests: stage tables (object type 7) with columns
// as the parents of source mappings.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/RowSet.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Testing {

class SourceMappingRepositoryTest : public TdLiteRepositoryTest {
 protected:
  // The object and its kv_stage_tab row; the object key.
  int AddStageTable(const std::string& name, const std::string& tableName) {
    const int key = Seed().AddObject(name, 7);
    Seed().Insert("kv_stage_tab", {{"st_obj_key", std::int64_t{key}},
                                   {"st_table_name", tableName},
                                   {"st_build_key", std::int64_t{5}},
                                   {"st_update_key", std::int64_t{6}},
                                   {"st_gen_spec", std::string("gen ") + tableName},
                                   {"st_where", std::string("where ") + tableName}});
    return key;
  }
  // A kv_stage_col row; its column key.
  int AddStageColumn(int parent, const std::string& name, int order, const std::string& joinFlag,
                     const std::string& strategy, const std::string& attributes, const std::string& preJoinSource) {
    return static_cast<int>(Seed().Insert("kv_stage_col", {{"sc_obj_key", std::int64_t{parent}},
                                                           {"sc_col_name", name},
                                                           {"sc_order", std::int64_t{order}},
                                                           {"sc_join_flag", joinFlag},
                                                           {"sc_src_strategy", strategy},
                                                           {"sc_attributes", attributes},
                                                           {"sc_pre_join_source", preJoinSource}}));
  }
};

// Every row of a row set, from its current one on.
template <typename Row>
std::vector<Row> SourceMappingRowsOf(const std::shared_ptr<Dao::IRowSet<Row>>& rows) {
  std::vector<Row> all;
  for (; !rows->IsEnd(); rows->MoveNext()) all.push_back(rows->Current());
  return all;
}

}  // namespace Kelvarin::Testing
