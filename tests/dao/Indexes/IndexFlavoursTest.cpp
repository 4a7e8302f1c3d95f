// What the index classes send on the repository types that cannot run here (SQL Server, Db2,
// Oracle) beside Teradata's: the time triple of the short header inserts, the fraction digits of
// timestamps, and the column inserts, which write the keys they are given and read the key back
// by them on every type. The objects are made by the factory on a recording statement.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreationPairs.h"
#include "dao/Indexes/IndexColTable.h"
#include "dao/Indexes/IndexColVTable.h"
#include "dao/Indexes/IndexHeaderTable.h"
#include "dao/Indexes/IndexHeaderVTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::EndsWith;
using Testing::FactoryOfRepositoryType;
using ::testing::HasSubstr;
using ::testing::Not;
using Testing::RecordingStatement;
using Rows = std::vector<Testing::ScriptedRow>;

const SQL_TIMESTAMP_STRUCT kStamp{2021, 3, 7, 4, 5, 6, 123456789};

std::wstring Terminator(std::int32_t type) { return type == 5 ? L"" : L";"; }

using Testing::Is;

TEST(IndexFlavoursTest, FactoryMakesTheFlavourOfEachRepositoryTypeAndRefusesAnyOther) {
  auto statement = std::make_shared<RecordingStatement>();
  auto of = [&](std::int32_t type) { return FactoryOfRepositoryType(type); };
  EXPECT_TRUE(Is<IndexHeaderTableSqlServer>(of(2)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderTableDb2>(of(3)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderTableTeradata>(of(4)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderTableOracle>(of(5)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableSqlServer>(of(2)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableDb2>(of(3)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableTeradata>(of(4)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableOracle>(of(5)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexColTableSqlServer>(of(2)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColTableDb2>(of(3)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColTableTeradata>(of(4)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColTableOracle>(of(5)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableSqlServer>(of(2)->CreateIndexColVTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableDb2>(of(3)->CreateIndexColVTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableTeradata>(of(4)->CreateIndexColVTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableOracle>(of(5)->CreateIndexColVTable(statement)));
  auto refused = of(0);
  for (const auto& create : std::vector<std::function<void()>>{
           [&] { refused->CreateIndexHeaderTable(statement); }, [&] { refused->CreateIndexHeaderVTable(statement); },
           [&] { refused->CreateIndexColTable(statement); }, [&] { refused->CreateIndexColVTable(statement); }}) {
    EXPECT_THAT(create,
                ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
  }
}

TEST(IndexFlavoursTest, ShortHeaderInsertsWriteTheTimeOfEachRepositoryType) {
  struct Case {
    std::int32_t type;
    std::wstring triple;
  } cases[] = {{2, L"NULL, GETDATE(), NULL)"},
               {3, L"CAST(NULL AS TIMESTAMP), CURRENT TIMESTAMP, CAST(NULL AS TIMESTAMP))"},
               {4, L"NULL, CURRENT_TIMESTAMP, NULL)"},
               {5, L"NULL, SYSDATE, NULL)"}};
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = FactoryOfRepositoryType(c.type);  // the objects refer to its settings
    auto headers = factory->CreateIndexHeaderTable(statement);
    headers->InsertTableIndex(1, -2, L"O'Neil", L"T'");
    headers->InsertPrimaryIndex(1, 2, L"PI", L"T");
    headers->InsertNameAndTable(1, 2, L"N", L"T");
    const std::wstring end = c.triple + Terminator(c.type);
    EXPECT_EQ(statement->Texts().at(0),
              L"INSERT INTO kvrepo.kv_index_header (ih_obj_key, ih_index_key, ih_index_name, ih_table, ih_description, "
              L"ih_index_type, ih_key_type, ih_foreign_flag, ih_pre_drop_flag, ih_rebuild_freq, ih_pct_free, "
              L"ih_pct_free2, ih_min_pct_used, ih_parallel, ih_rebuilt, ih_created, ih_updated) VALUES (1, -2, "
              L"'O''Neil', 'T''', 'Table Index', 'C', '', 'N', 'N', 'Never', 0, 0, 0, 0, " +
                  end)
        << c.type;
    EXPECT_THAT(statement->Texts().at(1), HasSubstr(L"'PI', 'T', 'Primary Index', 'P', 'P', 'N', 'N', 'Never', 0, 0, "
                                                    L"0, 0, " +
                                                    end));
    EXPECT_EQ(statement->Texts().at(2),
              L"INSERT INTO kvrepo.kv_index_header (ih_obj_key, ih_index_key, "
              L"ih_index_name, ih_table,  ih_rebuilt, ih_created, ih_updated) VALUES (1, 2, "
              L"'N', 'T', " +
                  end)
        << c.type;
  }
}

// A Teradata TIMESTAMP(6) column takes at most six fraction digits; the others get seven.
TEST(IndexFlavoursTest, TimestampsCarrySevenFractionDigitsAndSixOnTeradata) {
  for (std::int32_t type : {2, 3, 4, 5}) {
    const std::wstring stamp = type == 4 ? L"'2021-03-07 04:05:06.123456'" : L"'2021-03-07 04:05:06.1234567'";
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = FactoryOfRepositoryType(type);
    factory->CreateIndexHeaderTable(statement)->Insert(
        1, 2, L"N", L"T", L"S", L"D", L"C", L"R", L"K", L"N", L"N", L"Y", L"Never", L"Y", kStamp, kStamp, kStamp, L"TS",
        1, 2, 3, 4, 5, L"A", 6, 7, L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10);
    factory->CreateIndexHeaderTable(statement)->UpdateByIndexKey(
        2, 1, L"N", L"T", L"S", L"D", L"C", L"R", L"K", L"N", L"N", L"Y", L"Never", L"Y", kStamp, kStamp, kStamp, L"TS",
        1, 2, 3, 4, 5, L"A", 6, 7, L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10);
    factory->CreateIndexHeaderVTable(statement)->Insert(
        3, 1, 2, L"N", L"T", L"S", L"D", L"C", L"R", L"K", L"N", L"N", L"Y", L"Never", L"Y", kStamp, kStamp, kStamp,
        L"TS", 1, 2, 3, 4, 5, L"A", 6, 7, L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10);
    EXPECT_THAT(statement->Texts().at(0), HasSubstr(L"'Y', " + stamp + L", " + stamp + L", " + stamp + L", 'TS'"))
        << type;
    EXPECT_THAT(statement->Texts().at(1), HasSubstr(L"    ih_rebuilt = " + stamp + L", ")) << type;
    EXPECT_THAT(statement->Texts().at(2), HasSubstr(L"'Y', " + stamp + L", ")) << type;
    EXPECT_THAT(statement->Texts().at(2), HasSubstr(L", 'C', 'R', 'K', 'N'")) << "the key type is stored";
    EXPECT_THAT(statement->Texts().at(0), EndsWith(L"9, 10)" + Terminator(type)));
    EXPECT_THAT(statement->Texts().at(1), EndsWith(L" WHERE ih_index_key = 2" + Terminator(type)));
  }
}

TEST(IndexFlavoursTest, ColumnInsertsWriteTheGivenKeysAndReadTheKeyBackByThemOnEveryType) {
  for (std::int32_t type : {2, 3, 4, 5}) {
    const std::wstring end = Terminator(type);
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = FactoryOfRepositoryType(type);
    statement->AnswerNext(Rows{});
    statement->AnswerNext(Rows{{7}});
    EXPECT_EQ(factory->CreateIndexColTable(statement)->Insert(7, 8, 9, L"C'", L"", L"FC", L"O", L"T", L"Y"), 7);
    statement->AnswerNext(Rows{});
    statement->AnswerNext(Rows{{7}});
    EXPECT_EQ(factory->CreateIndexColVTable(statement)->Insert(3, 7, 8, 9, L"C'", L"", L"FC", L"O", L"T", L"Y"), 7);
    EXPECT_EQ(statement->Texts(),
              (std::vector<std::wstring>{
                  L"INSERT INTO kvrepo.kv_index_col (ic_obj_key, ic_index_key, ic_column_no, ic_column, "
                  L"ic_foreign_table, ic_foreign_column, ic_column_order, ic_table, ic_include_flag) VALUES (7, 8, 9, "
                  L"'C''', '', 'FC', 'O', 'T', 'Y')" +
                      end,
                  L"SELECT ic_obj_key FROM kvrepo.kv_index_col WHERE ic_index_key = 8 AND ic_column_no = 9" + end,
                  L"INSERT INTO kvrepo.kv_index_col_v (ic_version_no, ic_obj_key, ic_index_key, ic_column_no, "
                  L"ic_column, ic_foreign_table, ic_foreign_column, ic_column_order, ic_table, ic_include_flag) "
                  L"VALUES (3, 7, 8, 9, 'C''', '', 'FC', 'O', 'T', 'Y')" +
                      end,
                  L"SELECT ic_obj_key FROM kvrepo.kv_index_col_v WHERE ic_version_no = 3 AND ic_index_key = 8 AND "
                  L"ic_column_no = 9" +
                      end}))
        << type;
    for (const std::wstring& text : statement->Texts()) {
      EXPECT_THAT(text, Not(HasSubstr(L"nextval")));
      EXPECT_THAT(text, Not(HasSubstr(L"IDENTITY")));
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
