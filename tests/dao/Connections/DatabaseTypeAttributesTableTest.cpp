// The database-type attributes, one class for every repository, through the factory against the
// Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Connections/DatabaseTypeAttributesTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// Checks that an attribute row is addressed by key, part number and database type together, with
// the case of the key ignored. One sequence of inserts, reads, an update and deletes runs on a
// single table object, so each step depends on the rows the earlier ones left. Rows read through
// the table are flattened to key, part, type and value; after changes, plain SQL shows what is
// stored.
std::vector<std::wstring> Values(const std::shared_ptr<IRowSet<DatabaseTypeAttributesTableRow>>& rows) {
  std::vector<std::wstring> values;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const DatabaseTypeAttributesTableRow& row = rows->Current();
    values.push_back(Rdbms::ToWString(row.key) + L"|" + std::to_wstring(row.partNumber.Value()) + L"|" +
                     std::to_wstring(row.dbType.Value()) + L"|" + Rdbms::ToWString(row.value));
  }
  return values;
}

using DatabaseTypeAttributesTableTest = TdLiteRepositoryTest;

TEST_F(DatabaseTypeAttributesTableTest, AddressesRowsByKeyInAnyCaseWithPartAndDatabaseType) {
  auto table = Factory().CreateDatabaseTypeAttributesTable(nullptr);
  table->Insert(L"O'Hara.Types", 1, 4, L"VARCHAR('x')");
  table->Insert(L"O'Hara.Types", 2, 4, L"second");
  table->Insert(L"O'Hara.Types", 1, 2, L"nvarchar");
  table->Insert(L"Other", 1, 4, L"other");

  EXPECT_THAT(
      Values(table->GetByKey(L"o'hara.TYPES")),
      UnorderedElementsAre(L"O'Hara.Types|1|4|VARCHAR('x')", L"O'Hara.Types|2|4|second", L"O'Hara.Types|1|2|nvarchar"));
  EXPECT_THAT(Values(table->GetByKeyPartAndDbType(L"O'HARA.types", 1, 2)), ElementsAre(L"O'Hara.Types|1|2|nvarchar"));
  EXPECT_TRUE(table->GetByKeyPartAndDbType(L"O'Hara.Types", 3, 4)->IsEmpty());

  // Update tells by its result whether a row matched: part 2 exists for type 4, part 3 does not.
  // The stored key keeps its first spelling, since only the value is written.
  EXPECT_TRUE(table->Update(L"o'hara.types", 2, 4, L"it's new"));
  EXPECT_FALSE(table->Update(L"o'hara.types", 3, 4, L"none"));
  EXPECT_THAT(Rows("SELECT dta_key, dta_value FROM kv_database_type_attributes WHERE dta_part_number = 2"),
              ElementsAre("O'Hara.Types|it's new"));

  EXPECT_TRUE(table->DeleteByKeyPartAndDbType(L"O'HARA.TYPES", 1, 2));
  EXPECT_FALSE(table->DeleteByKeyPartAndDbType(L"O'HARA.TYPES", 1, 2));
  // Two rows of this key are left by now, parts 1 and 2 of type 4. One call removes both, so the
  // repeat finds nothing and gives false.
  EXPECT_TRUE(table->DeleteByKey(L"o'hara.types"));
  EXPECT_FALSE(table->DeleteByKey(L"o'hara.types"));
  EXPECT_THAT(Rows("SELECT dta_key FROM kv_database_type_attributes"), ElementsAre("Other"));
}

}  // namespace
}  // namespace Kelvarin::Dao
