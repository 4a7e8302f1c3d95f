// Application objects and primary-index columns through the factory against the Teradata test
// data source, and the forms the other flavours write.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Objects/ApplicationObjectTable.h"
#include "dao/Objects/ObjIndexColTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::RowsHolding;
using Testing::TdLiteRepositoryTest;

using ApplicationAndIndexColumnsTest = TdLiteRepositoryTest;

// An in-memory check of the SQL text would not show what is stored, so the rows are read back from
// the table. The quotes in the texts and the empty values must survive the trip.
TEST_F(ApplicationAndIndexColumnsTest, ApplicationObjectsGoInAsOneRequest) {
  auto table = Factory().CreateApplicationObjectTable(nullptr);
  // An empty list is a valid call that adds nothing: the table holds just the three rows of the
  // next call afterwards.
  table->InsertMany({});
  // The rows cover a quote in either text column, a negative key, a null object and an empty
  // action. The last one reads back as "-1||", so a null object is stored as empty text and not as
  // a null.
  table->InsertMany(RowsHolding<ApplicationObjectTableRow>(
      {{3, L"O'Neil's table", L"create"}, {3, L"view", L"it's"}, {-1, std::nullopt, L""}}));
  EXPECT_THAT(Rows("SELECT ao_app_key, ao_object, ao_action FROM kv_app_obj"),
              ElementsAre("3|O'Neil's table|create", "3|view|it's", "-1||"));

  // Every row is read before the request runs: a row without a key writes nothing at all.
  EXPECT_THROW(table->InsertMany(RowsHolding<ApplicationObjectTableRow>({{4, L"a", L"b"}, {std::nullopt, L"c", L"d"}})),
               std::logic_error);
  // Still three rows, so the good row with key 4 was not written ahead of the one that failed.
  EXPECT_EQ(Count("kv_app_obj"), 3);
}

// Runs against a statement that records its texts, so the SQL of each flavour can be compared
// without a data source.
TEST(ApplicationObjectTableFlavourTest, EachFlavourWritesItsMultiRowForm) {
  const std::wstring insert = L"INSERT INTO kvrepo.kv_app_obj(ao_app_key, ao_object, ao_action)\n";
  // Two rows are the smallest input that shows the separator: UNION ALL stands between the selects
  // but not after the last one, Teradata closes every INSERT with its own semicolon, and Oracle
  // ends without one. The quote in a' is doubled in each form, giving 'a'''.
  const std::pair<std::int32_t, std::wstring> cases[] = {
      {Testing::kSqlServer, insert + L"SELECT 1, 'a''', 'x' UNION ALL\nSELECT 2, 'b', 'y';"},
      {Testing::kDb2, insert + L"SELECT 1, 'a''', 'x' FROM SYSIBM.SYSDUMMY1 UNION ALL\nSELECT 2, 'b', 'y' FROM "
                               L"SYSIBM.SYSDUMMY1;"},
      {Testing::kTeradata, insert + L"VALUES (1, 'a''', 'x')\n;" + insert + L"VALUES (2, 'b', 'y')\n;"},
      {Testing::kOracle,
       L"INSERT ALL\nINTO kvrepo.kv_app_obj(ao_app_key, ao_object, ao_action)\nVALUES (1, 'a''', "
       L"'x')\nINTO kvrepo.kv_app_obj(ao_app_key, ao_object, ao_action)\nVALUES (2, 'b', 'y')\n"
       L"SELECT 1 FROM DUAL"},
  };
  const std::vector<ApplicationObjectTableRow> rows =
      RowsHolding<ApplicationObjectTableRow>({{1, L"a'", L"x"}, {2, L"b", L"y"}});
  for (const auto& [type, text] : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);  // the table refers to its settings
    auto table = factory->CreateApplicationObjectTable(statement);
    table->InsertMany(rows);
    // The empty list must not reach the statement, because ElementsAre(text) accepts exactly one
    // recorded text.
    table->InsertMany({});
    EXPECT_THAT(statement->Texts(), ElementsAre(text)) << type;

    // A request that reports no data counts as a failed insert and has to raise the fixed error
    // text.
    statement->AnswerNext(Testing::ScriptedAnswer{.result = Rdbms::StatementResult::NoData});
    try {
      table->InsertMany(rows);
      // Reached only when InsertMany returns normally. ADD_FAILURE does not leave the test, so the
      // remaining flavours still run.
      ADD_FAILURE() << type;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), kApplicationObjectsNotAddedText);
    }
  }
}

TEST_F(ApplicationAndIndexColumnsTest, PrimaryIndexColumnsLeaveOutNoIndicatorAndComeInIndicatorOrder) {
  auto table = Factory().CreateObjIndexColTable(nullptr);
  const int load = Seed().AddLoadTable({.name = "load"});
  // "second" is seeded before "first", so the expected order can come only from sorting by the
  // indicator and not from the order of insertion.
  const std::vector<std::pair<std::string, std::optional<std::string>>> columns = {
      {"none", std::nullopt}, {"no", "N"},    {"zero", "0"},  {"empty", ""}, {"blank", " "},
      {"second", "2"},        {"first", "1"}, {"third", "3"}, {"lower", "n"}};
  for (const auto& [name, indicator] : columns) {
    Testing::Repository::ColumnValues values = {{"lc_obj_key", std::int64_t{load}}, {"lc_col_name", name}};
    // A null indicator is left out of the insert, which keeps the "none" case apart from the
    // "empty" one.
    if (indicator) values.push_back({"lc_primary_index_ind", *indicator});
    Seed().Insert("kv_load_col", values);
  }
  // This column would qualify by its indicator but belongs to another object, so it shows that the
  // object key is part of the condition.
  Seed().Insert("kv_load_col", {{"lc_obj_key", std::int64_t{load + 1}},
                                {"lc_col_name", std::string("other")},
                                {"lc_primary_index_ind", std::string("1")}});

  std::vector<std::wstring> names;
  // The caller names the column table and the prefix of its columns, here lc for lc_obj_key and
  // the rest. The same method serves kv_stage_col with sc in the flavour test below.
  for (auto rows = table->ListPrimaryIndexColumns(load, L"kv_load_col", L"lc"); !rows->IsEnd(); rows->MoveNext()) {
    EXPECT_EQ(rows->Current().objKey.Value(), load);
    EXPECT_FALSE(rows->Current().colKey.IsNull());
    names.push_back(Rdbms::ToWString(rows->Current().colName));
  }
  // "n" is "N" to a Teradata session, which compares text without regard to case.
  EXPECT_THAT(names, ElementsAre(L"first", L"second", L"third"));
  // An object without columns gives an empty row set, not a null pointer.
  EXPECT_TRUE(table->ListPrimaryIndexColumns(-5, L"kv_load_col", L"lc")->IsEmpty());
}

TEST(ObjIndexColTableFlavourTest, EachFlavourWritesItsConditionsOnTheIndicator) {
  const std::wstring select =
      L"SELECT sc_obj_key, sc_col_key, sc_col_name\nFROM kvrepo.kv_stage_col\nWHERE "
      L"sc_obj_key = -3\n";
  // COALESCE turns a null indicator into 'N', which the first condition then rejects. Without it a
  // comparison with null would be unknown rather than false.
  const std::wstring notNOrZero =
      L"AND COALESCE(sc_primary_index_ind, 'N') <> 'N'\nAND COALESCE(sc_primary_index_ind, 'N') <> '0'\n";
  const std::wstring order = L"ORDER BY sc_primary_index_ind";
  // Oracle treats empty text as null, so NVL over the trimmed indicator turns null, empty and
  // blank alike into 'N', and one condition covers all three. The other flavours need a separate
  // comparison with ''.
  const std::pair<std::int32_t, std::wstring> cases[] = {
      {Testing::kSqlServer,
       select + notNOrZero + L"AND COALESCE(LTRIM(RTRIM(sc_primary_index_ind)), 'N') <> ''\n" + order + L";"},
      {Testing::kDb2,
       select + notNOrZero + L"AND COALESCE(LTRIM(RTRIM(sc_primary_index_ind)), 'N') <> ''\n" + order + L";"},
      {Testing::kTeradata,
       select + notNOrZero + L"AND COALESCE(TRIM(BOTH FROM sc_primary_index_ind), 'N') <> ''\n" + order + L";"},
      {Testing::kOracle, select + L"AND NVL(LTRIM(RTRIM(sc_primary_index_ind)), 'N') <> 'N'\n" + order},
  };
  for (const auto& [type, text] : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    // The factory and the table are temporaries that live until the end of this statement, which
    // is long enough because the text is recorded during the call.
    Testing::FactoryOfRepositoryType(type)->CreateObjIndexColTable(statement)->ListPrimaryIndexColumns(
        -3, L"kv_stage_col", L"sc");
    EXPECT_THAT(statement->Texts(), ElementsAre(text)) << type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
