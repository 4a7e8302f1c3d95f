// Load tables on the Teradata test data source, through the factory.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dao/MetaTables/LoadTabTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::Repository::ConnectionSeed;
using Testing::Repository::LoadTableSeed;

class LoadTabTableTest : public Testing::TdLiteRepositoryTest {
 protected:
  // Creates the table object on the first call and keeps it, so all calls of one test go through
  // the same instance.
  std::shared_ptr<ILoadTabTable> Table() {
    if (table_ == nullptr) table_ = Factory().CreateLoadTabTable(nullptr);
    return table_;
  }

 private:
  std::shared_ptr<ILoadTabTable> table_;
};

TEST_F(LoadTabTableTest, ReadsByKeyAndNameAndSetsTheViewAndFromTables) {
  const int key = Seed().AddLoadTable(
      {.name = "load_o'brien",
       .loadType = "F",
       .otherColumns = {{"lt_doc_9", std::string("ninth")}, {"lt_script_connect_key", std::int64_t{12}}}});
  {
    // The row set lives only in this block and is released before the next query on the shared
    // table object.
    auto rows = Table()->GetByKey(key);
    ASSERT_FALSE(rows->IsEmpty());
    const LoadTabTableRow& row = rows->Current();
    EXPECT_EQ(Rdbms::ToWString(row.lt_table_name), L"load_o'brien");
    // The columns are numbered from 1 and the array from 0, so lt_doc_9 is read from lt_doc[8].
    EXPECT_EQ(Rdbms::ToWString(row.lt_doc[8]), L"ninth");
    EXPECT_EQ(row.lt_script_connect_key.Value(), 12);
  }
  EXPECT_TRUE(Table()->GetByKey(key + 100)->IsEmpty());
  {
    auto rows = Table()->GetByName(L"LOAD_O'BRIEN");
    ASSERT_FALSE(rows->IsEmpty());
    EXPECT_EQ(rows->Current().lt_obj_key.Value(), key);
  }

  Table()->SetViewAndFromTable(key, L"v'iew", L"");
  // An empty from-table is stored as empty text: a NULL would make the value end in "|NULL".
  EXPECT_EQ(Value("SELECT lt_view_table || '|' || COALESCE(lt_from_table, 'NULL') FROM kv_load_tab"), "v'iew|");
  // A key without a row changes nothing and raises no error.
  Table()->SetViewAndFromTable(key + 100, L"x", L"y");
  EXPECT_EQ(Count("kv_load_tab WHERE lt_view_table = 'x'"), 0);
}

TEST_F(LoadTabTableTest, TellsASingleLoadTableOfANameAndType) {
  Seed().AddLoadTable({.name = "load_a", .loadType = "F"});
  Seed().AddLoadTable({.name = "LOAD_A", .loadType = "o"});
  Seed().AddLoadTable({.name = "it's", .loadType = "F"});
  // Two tables share this name when case is ignored, and only the type tells them apart; the
  // stored "o" matches "O".
  EXPECT_TRUE(Table()->IsSingleByNameAndType(L"Load_A", L"O"));
  EXPECT_TRUE(Table()->IsSingleByNameAndType(L"IT'S", L"f"));
  // No match gives false, just as two matches do after the next insert; only exactly one counts as
  // single.
  EXPECT_FALSE(Table()->IsSingleByNameAndType(L"load_a", L"X"));
  Seed().AddLoadTable({.name = "load_A", .loadType = "O"});
  EXPECT_FALSE(Table()->IsSingleByNameAndType(L"load_a", L"o")) << "two matches are not one";
}

TEST_F(LoadTabTableTest, CountsTheLoadTablesOfTheConnectionsOfAName) {
  const int source = Seed().AddConnection({.name = "O'Source"});
  const int sameName = Seed().AddConnection({.name = "o'source"});
  // This object has the same name but is a host script, so load table d, which points to it, must
  // not be counted.
  const int notAConnection = Seed().AddObject("O'SOURCE", Testing::Repository::ObjectType::HostScript);
  Seed().AddLoadTable({.name = "a", .connectionKey = source});
  Seed().AddLoadTable({.name = "b", .connectionKey = source});
  Seed().AddLoadTable({.name = "c", .connectionKey = sameName});
  Seed().AddLoadTable({.name = "d", .connectionKey = notAConnection});
  // A load table without a connection key must not be counted or disturb the count.
  Seed().Insert("kv_load_tab", {{"lt_table_name", std::string("no connection")}});
  // Both connections match without regard to case: a and b on the first plus c on the second make
  // 3.
  EXPECT_EQ(Table()->CountByConnectionName(L"o'SOURCE"), 3);
  EXPECT_EQ(Table()->CountByConnectionName(L"elsewhere"), 0);
}

}  // namespace
}  // namespace Kelvarin::Dao
