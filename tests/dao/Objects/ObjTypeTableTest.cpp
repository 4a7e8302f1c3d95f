// The object types through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Objects/ObjTypeTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

using ObjTypeTableTest = TdLiteRepositoryTest;

// Checks how object types are stored, changed and searched when just some of their columns are
// given. Each test passes a struct of optional columns by designated initializers; what is left
// out stays NULL on insert and untouched on update. The searches are compared as lists of type
// keys in row order, drained from the row set by this helper, and a last test compares the SQL
// text for Oracle.
std::vector<std::int32_t> TypeKeys(const std::shared_ptr<IRowSet<ObjTypeTableRow>>& rows) {
  std::vector<std::int32_t> keys;
  for (; !rows->IsEnd(); rows->MoveNext()) keys.push_back(rows->Current().typeKey.Value());
  return keys;
}

TEST_F(ObjTypeTableTest, WritesOnlyTheColumnsSetAndReadsTypesByKeyClassDescriptionAndPosition) {
  auto table = Factory().CreateObjTypeTable(nullptr);
  table->Insert(8, {.ot_description = L"Load Table", .ot_class = L"L", .ot_position = 3, .ot_storage_otions = L"x"});
  table->Insert(7, {.ot_description = L"Stage's Table", .ot_class = L"L", .ot_like_obj = -5, .ot_position = 1});
  // Position 0 and, below, an empty short code are values like any other and get written; leaving
  // a column out is what makes it NULL.
  table->Insert(10, {.ot_class = L"I", .ot_position = 0});
  table->Insert(20, {.ot_short_code = L"", .ot_class = L"l", .ot_position = 2});
  table->Insert(21, {});
  EXPECT_THAT(Rows("SELECT ot_type_key, ot_short_code, ot_description, ot_class, ot_like_obj, ot_position, "
                   "ot_storage_otions FROM kv_obj_type ORDER BY ot_type_key"),
              ElementsAre("7|NULL|Stage's Table|L|-5|1|NULL", "8|NULL|Load Table|L|NULL|3|x",
                          "10|NULL|NULL|I|NULL|0|NULL", "20||NULL|l|NULL|2|NULL", "21|NULL|NULL|NULL|NULL|NULL|NULL"));

  EXPECT_EQ(TypeKeys(table->GetAll()).size(), 5u);
  // Rows with position 0 or no position are left out, and the rest are sorted by position: 7 at 1,
  // 20 at 2, 8 at 3.
  EXPECT_THAT(TypeKeys(table->GetPositioned(std::nullopt)), ElementsAre(7, 20, 8));
  // Both ends of the key range count. Type 10 lies inside it but has position 0, and type 7 lies
  // below it.
  EXPECT_THAT(TypeKeys(table->GetPositioned(IObjTypeTable::KeyRange{8, 20})), ElementsAre(20, 8));
  EXPECT_THAT(TypeKeys(table->GetByKey(10)), ElementsAre(10));
  EXPECT_THAT(TypeKeys(table->GetByKeyAndClass(8, L'l')), ElementsAre(8));
  EXPECT_TRUE(table->GetByKeyAndClass(10, L'L')->IsEmpty());
  EXPECT_THAT(TypeKeys(table->GetByDescription(L"STAGE'S TABLE")), ElementsAre(7));
  // The class matches in any case, so type 20 with its lower-case l is found, and the rows come in
  // position order.
  EXPECT_THAT(TypeKeys(table->GetByClass(L'l')), ElementsAre(7, 20, 8));

  // Sets the position to 0 and leaves the class alone, as it is not given.
  table->Update(8, {.ot_description = L"Load's", .ot_position = 0});
  table->Update(21, {});                  // nothing set: nothing runs
  table->Update(99, {.ot_flags = L"f"});  // no such type: nothing changes
  EXPECT_THAT(Rows("SELECT ot_description, ot_class, ot_position FROM kv_obj_type WHERE ot_type_key = 8"),
              ElementsAre("Load's|L|0"));
  EXPECT_EQ(Count("kv_obj_type"), 5);
}

TEST(ObjTypeTableTextTest, OptionalColumnsStartLinesOfTheirOwnInTableOrder) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kOracle);  // the table refers to its settings
  auto table = factory->CreateObjTypeTable(statement);
  table->Insert(3, {.ot_description = L"O'Neil", .ot_position = 4});
  // With no optional column an insert still writes the key, whereas the empty update that follows
  // sends no statement: four calls, three texts.
  table->Insert(4, {});
  table->Update(3, {});
  table->Update(3, {.ot_position = 0});
  EXPECT_THAT(statement->Texts(),
              ElementsAre(L"INSERT INTO kvrepo.kv_obj_type (ot_type_key, \n    ot_description, \n    ot_position) "
                          L"VALUES (3, \n    'O''Neil', \n    4)",
                          L"INSERT INTO kvrepo.kv_obj_type (ot_type_key) VALUES (4)",
                          L"UPDATE kvrepo.kv_obj_type SET\n    ot_position = 0\nWHERE ot_type_key = 3"));
}

}  // namespace
}  // namespace Kelvarin::Dao
