#pragma once
// A fresh repository behind the Teradata test data source with helpers that seed OLAP objects.

#include <cstdint>
#include <string>

#include "testing/repository/RepositorySeed.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Testing {

class OlapRepositoryTest : public TdLiteRepositoryTest {
 protected:
  static constexpr int kOlapCube = 23;
  static constexpr int kOlapDimension = 24;

  // An OLAP dimension object with its kv_olap_dim row; its key.
  int AddDimension(const std::string& objectName, const std::string& dimensionName, const std::string& sourceTable) {
    const int key = Seed().AddObject(objectName, kOlapDimension);
    Seed().Insert(
        "kv_olap_dim",
        {{"od_obj_key", std::int64_t{key}}, {"od_dim_name", dimensionName}, {"od_source_table", sourceTable}});
    return key;
  }
  // One row of an OLAP table; the key the table made for it.
  int AddRow(const std::string& table, const Repository::ColumnValues& values) {
    return static_cast<int>(Seed().Insert(table, values));
  }
};

}  // namespace Kelvarin::Testing
