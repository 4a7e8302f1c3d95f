// The procedure line table: the Teradata class through the factory against the Teradata test data
// source (every statement on kv_zt_pro_line), and the common class of the other repository types.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Procedures/ProLineTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

using ProLineTableTest = TdLiteRepositoryTest;

// Keeps one line in kv_pro_line and works on key 8 through the Teradata table. The untouched line
// and the empty kv_pro_line_v at the end show that neither the delete nor the copy strayed into
// the common tables.
TEST_F(ProLineTableTest, TeradataLinesLiveInTheirOwnTables) {
  auto table = Factory().CreateProLineTable(nullptr);
  Seed().AddProcedure({.name = "proc", .lines = {"kept apart"}});  // in kv_pro_line
  // Inserted as 3, 1, 2, so that an answer of 1, 2, 3 comes from the read's ordering by line
  // number and not from the order of insertion.
  table->Insert(8, 3, L"third's");
  table->Insert(8, 1, L"first");
  table->Insert(8, 2, L"second");
  std::vector<std::wstring> lines;
  for (auto rows = table->GetByObjectKey(8); !rows->IsEnd(); rows->MoveNext()) {
    lines.push_back(Rdbms::ToWString(rows->Current().line));
  }
  EXPECT_THAT(lines, ElementsAre(L"first", L"second", L"third's"));
  EXPECT_TRUE(table->GetByObjectKey(9)->IsEmpty());

  EXPECT_TRUE(table->UpdateLine(8, 2, L"it's 'new'"));
  table->UpdateLine(8, 4, L"no such line");  // adds nothing
  table->CopyToVersion(5, 8);
  EXPECT_THAT(Rows("SELECT pl_version_no, pl_line_no, pl_line FROM kv_zt_pro_line_v ORDER BY pl_line_no"),
              ElementsAre("5|1|first", "5|2|it's 'new'", "5|3|third's"));
  EXPECT_TRUE(table->DeleteByObjectKey(8));
  EXPECT_EQ(Count("kv_zt_pro_line"), 0);
  EXPECT_THAT(Rows("SELECT pl_line FROM kv_pro_line"), ElementsAre("kept apart"));
  EXPECT_EQ(Count("kv_pro_line_v"), 0);
}

TEST(ProLineTableFlavourTest, EveryOtherRepositoryTypeUsesTheProcedureLineTables) {
  // 0 is none of the named repository types; the factory still creates a line table for it, with
  // the same texts and closing semicolon as SQL Server and Db2.
  for (std::int32_t type : {Testing::kSqlServer, Testing::kDb2, Testing::kOracle, 0}) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto table = Testing::FactoryOfRepositoryType(type)->CreateProLineTable(statement);
    table->Insert(7, 1, L"O'Neil");
    table->CopyToVersion(2, 7);
    // The row set is dropped, as the call is made only for the text it sends.
    table->GetByObjectKey(7);
    table->UpdateLine(7, 1, L"x");
    table->DeleteByObjectKey(7);
    const std::wstring end = type == Testing::kOracle ? L"" : L";";
    // Comparing the whole list makes a missing, extra or reordered statement fail too. The
    // apostrophe in O'Neil must arrive doubled.
    EXPECT_EQ(statement->Texts(),
              (std::vector<std::wstring>{
                  L"INSERT INTO kvrepo.kv_pro_line (pl_obj_key, pl_line_no, pl_line) VALUES (7, 1, 'O''Neil')" + end,
                  L"INSERT INTO kvrepo.kv_pro_line_v (pl_version_no, pl_obj_key, pl_line_no, pl_line) SELECT 2, "
                  L"pl_obj_key, pl_line_no, pl_line FROM kvrepo.kv_pro_line WHERE pl_obj_key = 7" +
                      end,
                  L"SELECT pl_obj_key, pl_line_no, pl_line\nFROM kvrepo.kv_pro_line\nWHERE pl_obj_key = 7\n"
                  L"ORDER BY pl_line_no" +
                      end,
                  L"UPDATE kvrepo.kv_pro_line\nSET pl_line = 'x'\nWHERE pl_obj_key = 7 AND pl_line_no = 1" + end,
                  L"DELETE FROM kvrepo.kv_pro_line WHERE pl_obj_key = 7" + end}))
        << type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
