// The database function catalogue: on the Teradata test data source through the factory, and how
// each flavour writes its insert and reads the key back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/MetaTables/MetaDbFunctionsTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;

// Builds a function whose set, database and other texts are fixed, so tests vary just name, group
// and order. The apostrophes in the description and syntax exercise the quoting.
MetaDbFunctionValues Function(const std::wstring& name, const std::wstring& group, std::int32_t groupOrder,
                              std::int32_t functionOrder) {
  MetaDbFunctionValues values;
  values.mdf_name = name;
  values.mdf_set_name = L"Teradata 17";
  values.mdf_db_name = L"Teradata";
  values.mdf_group = group;
  values.mdf_group_order = groupOrder;
  values.mdf_func_order = functionOrder;
  values.mdf_description = L"the function's text";
  values.mdf_syntax = L"COALESCE(a, 'b')";
  values.mdf_model = L"model";
  values.mdf_def_col_start = -1;
  values.mdf_def_col_end = 2;
  // The last number is the fraction in nanoseconds. Nine different digits make visible where a
  // statement cuts it: .123, .123456 or .1234567.
  values.mdf_updated = {2024, 3, 9, 13, 5, 7, 123456789};
  return values;
}

// Reads the row set to its end and keeps the order of the rows, so callers can check the sorting.
std::vector<std::wstring> FunctionNames(std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().mdf_name));
  return names;
}

class MetaDbFunctionsTableTest : public Testing::TdLiteRepositoryTest {
 protected:
  // Created on first use and then kept, so one test works on a single table object.
  std::shared_ptr<IMetaDbFunctionsTable> Table() {
    if (table_ == nullptr) table_ = Factory().CreateMetaDbFunctionsTable(nullptr);
    return table_;
  }

 private:
  std::shared_ptr<IMetaDbFunctionsTable> table_;
};

TEST_F(MetaDbFunctionsTableTest, InsertReturnsTheKeyOfTheNewFunctionWhichReadsBack) {
  // The three functions share set and database, and two of them also the name. The returned keys
  // therefore depend on the group being part of the lookup that follows the insert.
  const int coalesce = Table()->Insert(Function(L"O'Coalesce", L"Null handling", 2, 1));
  const int sameNameOtherGroup = Table()->Insert(Function(L"O'Coalesce", L"Text", 1, 2));
  const int trim = Table()->Insert(Function(L"TRIM", L"Text", 1, 1));
  EXPECT_NE(coalesce, sameNameOtherGroup) << "functions that differ only in their group are told apart";

  auto rows = Table()->GetByKey(coalesce);
  ASSERT_FALSE(rows->IsEmpty());
  const MetaDbFunctionsTableRow& row = rows->Current();
  EXPECT_EQ(Rdbms::ToWString(row.mdf_name), L"O'Coalesce");
  EXPECT_EQ(Rdbms::ToWString(row.mdf_syntax), L"COALESCE(a, 'b')");
  EXPECT_EQ(row.mdf_def_col_start.Value(), -1);
  EXPECT_EQ(row.mdf_updated.Value().fraction, 123000000u) << "written with three fraction digits";
  // The variable row refers into the row set, so it must not be used after this reset.
  rows.reset();
  EXPECT_TRUE(Table()->GetByKey(-5)->IsEmpty());

  // The set name matches in any case. The two Text functions have orders (1, 1) and (1, 2) and
  // come before (2, 1).
  EXPECT_EQ(FunctionNames(Table()->GetBySetName(L"TERADATA 17")),
            (std::vector<std::wstring>{L"TRIM", L"O'Coalesce", L"O'Coalesce"}))
      << "ordered by group order, then function order";
  // All four names match in any case, and the group leaves out the function of the same name under
  // Null handling.
  EXPECT_EQ(FunctionNames(Table()->GetByNameGroupSetNameAndDatabaseName(L"o'coalesce", L"TEXT", L"teradata 17", L"TERADATA")),
            std::vector<std::wstring>{L"O'Coalesce"});
  EXPECT_EQ(Count("kv_meta_db_functions WHERE mdf_func_key = " + std::to_string(trim)), 1);
}

TEST_F(MetaDbFunctionsTableTest, AKeyThatCannotBeToldApartFailsTheInsertAndTheRowStays) {
  Table()->Insert(Function(L"TRIM", L"Text", 1, 1));
  try {
    // Name, set, database and group equal those of the first function once case is ignored, and
    // the different function order is not part of the key lookup. Two rows match, so Insert throws
    // instead of returning a key that may be the wrong one.
    Table()->Insert(Function(L"trim", L"TEXT", 1, 2));
    ADD_FAILURE() << "a key was returned for one of two functions of the same names";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kNewRowKeyNotUniqueText);
  }
  // The row is written before its key is looked up and is not taken back, so a caller that catches
  // the exception has to reckon with the new row.
  EXPECT_EQ(Count("kv_meta_db_functions"), 2);
}

TEST_F(MetaDbFunctionsTableTest, ListsSetsAndDatabasesAndRewritesRenamesAndDeletes) {
  const int key = Table()->Insert(Function(L"TRIM", L"Text", 1, 1));
  MetaDbFunctionValues other = Function(L"NVL", L"Null handling", 1, 1);
  other.mdf_set_name = L"Oracle's 19";
  other.mdf_db_name = L"Oracle";
  Table()->Insert(other);
  // A second function of the Teradata set shows that the two lists below name each set and
  // database once.
  Table()->Insert(Function(L"ZEROIFNULL", L"Null handling", 1, 1));
  {
    auto sets = Table()->GetSetNames();
    std::vector<std::wstring> names;
    for (; !sets->IsEnd(); sets->MoveNext()) names.push_back(Rdbms::ToWString(sets->Current().mdf_set_name));
    // The names are sorted here because the test does not rely on an order from GetSetNames.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Oracle's 19", L"Teradata 17"}));
  }
  {
    auto databases = Table()->GetDatabaseNames();
    std::vector<std::wstring> names;
    for (; !databases->IsEnd(); databases->MoveNext()) {
      names.push_back(Rdbms::ToWString(databases->Current().mdf_db_name));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Oracle", L"Teradata"}));
  }

  MetaDbFunctionValues changed = Function(L"TRIM'S", L"Strings", 5, 6);
  EXPECT_TRUE(Table()->Update(key, changed));
  // Update tells whether a row had the key; an unknown key gives false and no exception.
  EXPECT_FALSE(Table()->Update(-1, changed));
  // The values run together as "TRIM'S", "Strings", 5, 6 and the timestamp. Update writes six
  // fraction digits here, whereas Insert writes three.
  EXPECT_EQ(Value("SELECT mdf_name || mdf_group || mdf_group_order || mdf_func_order || mdf_updated FROM "
                  "kv_meta_db_functions WHERE mdf_func_key = " +
                  std::to_string(key)),
            "TRIM'SStrings562024-03-09 13:05:07.123456")
      << "a Teradata timestamp takes at most six fraction digits";

  EXPECT_FALSE(Table()->UpdateSetName(L"no such set", L"x"));
  EXPECT_TRUE(Table()->UpdateSetName(L"TERADATA 17", L"Teradata 20"));
  // Both functions of the old set moved: the one rewritten above, which kept the set name Teradata
  // 17, and ZEROIFNULL.
  EXPECT_EQ(Count("kv_meta_db_functions WHERE mdf_set_name = 'Teradata 20'"), 2);
  // After the renaming no row has the old name, so the delete reports false. The next one removes
  // the Oracle function and leaves the two counted at the end.
  EXPECT_FALSE(Table()->DeleteBySetName(L"Teradata 17"));
  EXPECT_TRUE(Table()->DeleteBySetName(L"oracle's 19"));
  EXPECT_EQ(Count("kv_meta_db_functions"), 2);
}

// Checks the insert, the query for the new key and the timestamp of an update for each database,
// using the recording statement in place of a connection.
TEST(MetaDbFunctionsTableFlavourTest, EachFlavourWritesItsInsertAndReadsTheKeyBackItsWay) {
  // The expected texts of one database: the start of the insert, its closing timestamp, the whole
  // key query, and the timestamp literal in an update.
  struct Case {
    std::int32_t repositoryType;
    std::wstring insertStart;
    std::wstring updated;
    std::wstring keyQuery;
    std::wstring updateTime;
  };
  // SQL Server and DB2 leave the key column out of the insert, Teradata lists it with NULL, and
  // Oracle fills it from the sequence.
  const std::wstring columns = L"mdf_name, mdf_set_name, mdf_db_name, mdf_group, ";
  // The fraction digits differ between insert and update: SQL Server has three and seven, DB2
  // seven in both, Teradata three and six, while Oracle inserts whole seconds through TO_DATE and
  // updates with seven. The identity and currval queries answer for the current session, so they
  // have to run on the connection that did the insert; Teradata searches by the four names
  // instead.
  for (const Case& c : std::vector<Case>{
           {Testing::kSqlServer, L"INSERT INTO kvrepo.kv_meta_db_functions (" + columns,
            L", '2024-03-09 13:05:07.123')", L"SELECT @@IDENTITY;", L"'2024-03-09 13:05:07.1234567'"},
           {Testing::kDb2, L"INSERT INTO kvrepo.kv_meta_db_functions (" + columns, L", '2024-03-09 13:05:07.1234567')",
            L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;", L"'2024-03-09 13:05:07.1234567'"},
           {Testing::kTeradata,
            L"INSERT INTO kvrepo.kv_meta_db_functions (mdf_func_key, " + columns +
                L"mdf_group_order, "
                L"mdf_func_order, mdf_description, mdf_syntax, mdf_model, mdf_def_col_start, mdf_def_col_end, "
                L"mdf_updated) VALUES (NULL, 'it''s', ",
            L", '2024-03-09 13:05:07.123')",
            L"SELECT mdf_func_key FROM kvrepo.kv_meta_db_functions WHERE UPPER(mdf_name) = UPPER('it''s') AND "
            L"UPPER(mdf_set_name) = UPPER('Teradata 17') AND UPPER(mdf_db_name) = UPPER('Teradata') AND "
            L"UPPER(mdf_group) = UPPER('Text');",
            L"'2024-03-09 13:05:07.123456'"},
           {Testing::kOracle,
            L"INSERT INTO kvrepo.kv_meta_db_functions (mdf_func_key, " + columns +
                L"mdf_group_order, "
                L"mdf_func_order, mdf_description, mdf_syntax, mdf_model, mdf_def_col_start, mdf_def_col_end, "
                L"mdf_updated) VALUES (kv_meta_db_functions_seq.nextval, 'it''s', ",
            L", TO_DATE('2024-03-09 13:05:07', 'yyyy-mm-dd hh24:mi:ss'))",
            L"SELECT kv_meta_db_functions_seq.currval FROM dual", L"'2024-03-09 13:05:07.1234567'"}}) {
    SCOPED_TRACE(c.repositoryType);
    const auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto table = factory->CreateMetaDbFunctionsTable(statement);
    // The answers are used in order: an empty one for the insert, then the row with key 42 for the
    // key query.
    statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(Function(L"it's", L"Text", 1, 1)), 42);
    ASSERT_EQ(statement->Texts().size(), 2u);
    EXPECT_THAT(statement->Texts()[0], ::testing::StartsWith(c.insertStart));
    // These values are written alike for every database, so they are checked once outside the
    // table of cases.
    EXPECT_THAT(statement->Texts()[0], HasSubstr(L"'it''s', 'Teradata 17', 'Teradata', 'Text', 1, 1, "));
    EXPECT_THAT(statement->Texts()[0], HasSubstr(c.updated));
    EXPECT_EQ(statement->Texts()[1], c.keyQuery);

    // Without clearing, the first recorded text would still be the insert and not the update
    // checked below.
    statement->Clear();
    table->Update(7, Function(L"it's", L"Text", 1, 1));
    EXPECT_THAT(statement->Texts()[0], HasSubstr(L"    mdf_updated = " + c.updateTime + L" WHERE mdf_func_key = 7"));
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
