// Naming conventions and the table catalogue on the Teradata test data source, through the
// factory: every value keeps its quotes, items and names match in any case, and the changes
// report whether they touched a row.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dao/MetaTables/MetaNamesTable.h"
#include "dao/MetaTables/MetaTablesTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

// Flattens naming rows into one text each, object|default|prefix|postfix|name, so that a whole
// result is compared in a single expectation. The first test is one long chain: it inserts two
// rows, then looks up, changes and deletes them, and each step relies on the keys the step before
// it left behind. The second test seeds the catalogue table directly and only reads it through the
// factory's object. Reading a result moves its row set to the end, so a row set can be passed to
// this helper once.
std::vector<std::wstring> Items(std::shared_ptr<IRowSet<MetaNamesTableRow>> rows) {
  std::vector<std::wstring> items;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const MetaNamesTableRow& row = rows->Current();
    items.push_back(Rdbms::ToWString(row.mn_object) + L"|" + Rdbms::ToWString(row.mn_default) + L"|" +
                    Rdbms::ToWString(row.mn_prefix) + L"|" + Rdbms::ToWString(row.mn_postfix) + L"|" +
                    Rdbms::ToWString(row.mn_name));
  }
  return items;
}

using MetaNamesTableTest = Testing::TdLiteRepositoryTest;

TEST_F(MetaNamesTableTest, ValuesWithQuotesAreStoredFoundChangedAndDeleted) {
  auto names = Factory().CreateMetaNamesTable(nullptr);
  // The last check lists the whole table and expects a single row, so the table has to start
  // empty.
  EXPECT_TRUE(names->GetAll()->IsEmpty());
  names->Insert(L"dw_create_time", L"'", L"it's_", L"_o'", L"o'create");
  // The empty prefix and postfix must come back as empty texts, which is why this row later reads
  // N||| before its name.
  names->Insert(L"dw_update_time", L"N", L"", L"", L"updated");
  EXPECT_EQ(Items(names->GetByObject(L"DW_CREATE_TIME")),
            std::vector<std::wstring>{L"dw_create_time|'|it's_|_o'|o'create"});
  EXPECT_EQ(Items(names->GetByName(L"O'CREATE")), std::vector<std::wstring>{L"dw_create_time|'|it's_|_o'|o'create"});

  // The name is the key here and keeps its stored spelling: the row is found by O'Create but still
  // reads o'create, while the other four values are replaced.
  EXPECT_TRUE(names->UpdateByName(L"O'Create", L"dw_created'", L"Y", L"p", L"q"));
  EXPECT_EQ(Items(names->GetByName(L"o'create")), std::vector<std::wstring>{L"dw_created'|Y|p|q|o'create"});
  // The update by name has just changed the object, so the row is now reached through dw_created'
  // and no longer through dw_create_time.
  EXPECT_TRUE(names->UpdateByObject(L"DW_CREATED'", L"n'2", L"p2", L"q2"));
  EXPECT_EQ(Items(names->GetByObject(L"dw_created'")), std::vector<std::wstring>{L"dw_created'|Y|p2|q2|n'2"})
      << "the default indicator stays";
  EXPECT_TRUE(names->SetNameByObject(L"dw_update_time", L"u'3"));
  EXPECT_EQ(Items(names->GetByName(L"U'3")), std::vector<std::wstring>{L"dw_update_time|N|||u'3"});

  // A key that matches no row makes the change report false instead of throwing.
  EXPECT_FALSE(names->UpdateByName(L"none", L"a", L"b", L"c", L"d"));
  EXPECT_FALSE(names->UpdateByObject(L"none", L"a", L"b", L"c"));
  EXPECT_FALSE(names->SetNameByObject(L"none", L"a"));
  EXPECT_FALSE(names->DeleteByName(L"none"));
  // The update by object renamed this row to n'2, so the delete must use that name; the
  // dw_update_time row is all that remains.
  EXPECT_TRUE(names->DeleteByName(L"N'2"));
  EXPECT_EQ(Items(names->GetAll()), std::vector<std::wstring>{L"dw_update_time|N|||u'3"});
}

TEST_F(MetaNamesTableTest, TheTableCatalogueIsSearchedByNameInAnyCase) {
  Seed().Insert("kv_meta_tables", {{"mt_name", std::string("O'Brien")},
                                   {"mt_schema", std::string("dw")},
                                   {"mt_table", std::string("t")},
                                   {"mt_version", std::int64_t{3}}});
  // A second row under another name shows that the lookup filters: after one MoveNext the result
  // must be at its end.
  Seed().Insert("kv_meta_tables", {{"mt_name", std::string("other")}, {"mt_version", std::int64_t{1}}});
  auto tables = Factory().CreateMetaTablesTable(nullptr);
  auto rows = tables->GetByName(L"o'brien");
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_EQ(Rdbms::ToWString(rows->Current().mt_schema), L"dw");
  EXPECT_EQ(rows->Current().mt_version.Value(), 3);
  rows->MoveNext();
  EXPECT_TRUE(rows->IsEnd());
  rows.reset();
  EXPECT_TRUE(tables->GetByName(L"missing")->IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Dao
