// Stage columns: on the Teradata test data source through the factory, and how each flavour makes
// the new key and reads it back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/StageTables/StageColTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Inserts stage columns with ready-made values, then finds, updates and deletes them through one
// table object on a test database. An insert has to hand back the new row's key, which it gets
// from a second query after the INSERT; the tests keep that key to address the row later. The
// searches by name and key type ignore case, so rows under different objects may match together. A
// last test runs four repository types on a recording statement and compares the SQL of both
// steps, with no database.
StageColTableValues Column(const std::wstring& name, const std::wstring& keyType, std::int32_t order) {
  StageColTableValues values;
  values.sc_col_name = name;
  values.sc_display_name = L"Display " + name;
  values.sc_data_type = L"VARCHAR(10)";
  values.sc_src_table = L"load_a";
  values.sc_src_column = L"src_" + name;
  values.sc_order = order;
  values.sc_key_type = keyType;
  values.sc_business_key_ind = L"Y";
  // The documents are numbered from 1 and the array from 0, so doc 16 lies in sc_doc[15].
  for (std::size_t n = 1; n <= kStageColDocuments; ++n) values.sc_doc[n - 1] = L"doc " + std::to_wstring(n);
  values.sc_default_value = L"'none'";
  values.sc_ind_1 = L"Z";
  return values;
}

// Walks the row set to its end and sorts the keys, since the tests do not rely on the order in
// which the rows come.
std::vector<int> KeysOf(std::shared_ptr<IRowSet<StageColTableRow>> rows) {
  std::vector<int> keys;
  for (; !rows->IsEnd(); rows->MoveNext()) keys.push_back(rows->Current().sc_col_key.Value());
  std::sort(keys.begin(), keys.end());
  return keys;
}

class StageColTableTest : public Testing::TdLiteRepositoryTest {
 protected:
  std::shared_ptr<IStageColTable> Table() {
    if (table_ == nullptr) table_ = Factory().CreateStageColTable(nullptr);
    return table_;
  }

 private:
  std::shared_ptr<IStageColTable> table_;
};

TEST_F(StageColTableTest, InsertReturnsTheKeyOfTheNewColumnWhichRoundTrips) {
  const int first = Table()->Insert(5, Column(L"a'b", L"A", 1));
  const int second = Table()->Insert(5, Column(L"c", L"B", 2));
  // The same name as the first in another case, but under object 6: the new key is looked up by
  // object and name, so this insert still finds one row.
  const int other = Table()->Insert(6, Column(L"A'B", L"'", 1));
  EXPECT_NE(first, second);
  EXPECT_EQ(Value("SELECT sc_col_name || sc_obj_key FROM kv_stage_col WHERE sc_col_key = " + std::to_string(first)),
            "a'b5");
  EXPECT_EQ(Value("SELECT sc_col_name || sc_obj_key FROM kv_stage_col WHERE sc_col_key = " + std::to_string(other)),
            "A'B6");

  auto rows = Table()->GetByColKey(first);
  ASSERT_FALSE(rows->IsEmpty());
  const StageColTableRow& row = rows->Current();
  EXPECT_EQ(row.sc_obj_key.Value(), 5);
  EXPECT_EQ(Rdbms::ToWString(row.sc_display_name), L"Display a'b");
  EXPECT_EQ(row.sc_order.Value(), 1);
  EXPECT_EQ(Rdbms::ToWString(row.sc_doc[15]), L"doc 16");
  EXPECT_EQ(Rdbms::ToWString(row.sc_default_value), L"'none'");
  EXPECT_EQ(Rdbms::ToWString(row.sc_format), L"") << "an empty text is stored as an empty literal";
  // coalesce would turn a NULL into the word NULL, so an empty answer proves that an empty text is
  // what was stored.
  EXPECT_EQ(Value("SELECT coalesce(sc_format, 'NULL') FROM kv_stage_col WHERE sc_col_key = " + std::to_string(first)),
            "");
  rows.reset();

  EXPECT_EQ(KeysOf(Table()->GetByObjKey(5)), (std::vector<int>{first, second}));
  EXPECT_EQ(KeysOf(Table()->GetByColName(L"A'B")), (std::vector<int>{first, other}));
  EXPECT_EQ(KeysOf(Table()->GetByDisplayName(L"display C")), std::vector<int>{second});
  EXPECT_EQ(KeysOf(Table()->GetByKeyType(L"b")), std::vector<int>{second});
  EXPECT_EQ(KeysOf(Table()->GetByBusinessKeyInd(L"y")).size(), 3u);
  EXPECT_EQ(KeysOf(Table()->GetByObjKeyAndColName(6, L"a'b")), std::vector<int>{other});
  // Each character of the text is one key type, so AB picks the columns of type A and of type B.
  EXPECT_EQ(KeysOf(Table()->GetByObjKeyAndKeyTypes(5, L"AB")), (std::vector<int>{first, second}));
  EXPECT_EQ(KeysOf(Table()->GetByObjKeyAndKeyTypes(6, L"'")), std::vector<int>{other}) << "a quote is a key type too";
}

TEST_F(StageColTableTest, AKeyThatCannotBeToldApartFailsTheInsertAndTheRowStays) {
  Table()->Insert(5, Column(L"amount", L"A", 1));
  try {
    // The row is inserted first and its key looked up afterwards by the name, ignoring case; two
    // rows now match, so the call throws with the second row already stored.
    Table()->Insert(5, Column(L"AMOUNT", L"A", 2));
    ADD_FAILURE() << "a key was returned for one of two columns of the same name";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kNewRowKeyNotUniqueText);
  }
  EXPECT_EQ(Count("kv_stage_col WHERE sc_obj_key = 5"), 2);
}

TEST_F(StageColTableTest, UpdatesEveryColumnButTheKeysAndDeletesByEachCriterion) {
  const int first = Table()->Insert(5, Column(L"a", L"A", 1));
  const int second = Table()->Insert(5, Column(L"b", L"B", 2));
  const int third = Table()->Insert(6, Column(L"c", L"C", 3));

  StageColTableValues changed = Column(L"renamed", L"K", -4);
  changed.sc_ind_1 = L"'";
  EXPECT_TRUE(Table()->UpdateByColKey(first, changed));
  EXPECT_FALSE(Table()->UpdateByColKey(-1, changed));
  // The joined text starts with object 5 and the old key, which shows that an update leaves both
  // keys alone.
  EXPECT_EQ(Value("SELECT sc_obj_key || sc_col_key || sc_col_name || sc_order || sc_ind_1 FROM kv_stage_col WHERE "
                  "sc_col_name = 'renamed'"),
            "5" + std::to_string(first) + "renamed-4'");

  // An empty list counts as done and gives true, while keys that match no row give false.
  EXPECT_TRUE(Table()->DeleteByColKeys({}));
  EXPECT_FALSE(Table()->DeleteByColKeys({-2, -3}));
  EXPECT_FALSE(Table()->DeleteByKeyType(L"x"));
  EXPECT_TRUE(Table()->DeleteByKeyType(L"k"));
  EXPECT_TRUE(Table()->DeleteByDisplayName(L"DISPLAY B"));
  // The row of second went with the delete by display name above, so one match in the list is
  // enough for true.
  EXPECT_TRUE(Table()->DeleteByColKeys({third, second}));
  EXPECT_EQ(Count("kv_stage_col"), 0);

  Table()->Insert(7, Column(L"d", L"D", 1));
  EXPECT_FALSE(Table()->DeleteByObjKey(5));
  EXPECT_TRUE(Table()->DeleteByBusinessKeyInd(L"Y"));
}

TEST(StageColTableFlavourTest, EachFlavourMakesAndReadsBackTheKeyItsWay) {
  struct Case {
    std::int32_t repositoryType;
    std::wstring insertStart;
    std::wstring keyStatement;
  };
  const std::wstring lookup =
      L"SELECT sc_col_key FROM kvrepo.kv_stage_col WHERE sc_obj_key = 5 AND UPPER(sc_col_name) = UPPER('a''b')";
  const std::wstring columns = L"sc_obj_key, sc_col_name, sc_display_name, sc_data_type, ";
  // Types 2 and 3 leave the key column out of the INSERT, so the database has to fill it; types 4
  // and 5 name it first, with NULL or the next sequence value. Type 2 reads the key back through
  // @@IDENTITY, the others by object and name, Oracle without the semicolon.
  for (const Case& c : std::vector<Case>{
           {2, L"INSERT INTO kvrepo.kv_stage_col (" + columns + L"sc_nulls_flag, ", L"SELECT @@IDENTITY;"},
           {3, L"INSERT INTO kvrepo.kv_stage_col (" + columns + L"sc_nulls_flag, ", lookup + L";"},
           {4, L"INSERT INTO kvrepo.kv_stage_col (sc_col_key, " + columns, lookup + L";"},
           {5, L"INSERT INTO kvrepo.kv_stage_col (sc_col_key, " + columns, lookup}}) {
    const auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto table = factory->CreateStageColTable(statement);
    const std::wstring values = c.repositoryType == 4   ? L") VALUES (NULL, 5, 'a''b', "
                                : c.repositoryType == 5 ? L") VALUES (kv_stage_col_seq.nextval, 5, 'a''b', "
                                                        : L") VALUES (5, 'a''b', ";

    // The first answer belongs to the INSERT and the second to the key query, so 42 has to be
    // queued second.
    statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(5, Column(L"a'b", L"A", 1)), 42) << c.repositoryType;
    ASSERT_EQ(statement->Texts().size(), 2u);
    EXPECT_THAT(statement->Texts()[0], StartsWith(c.insertStart)) << c.repositoryType;
    EXPECT_THAT(statement->Texts()[0], HasSubstr(values)) << c.repositoryType;
    EXPECT_EQ(statement->Texts()[1], c.keyStatement);

    // No row to read back gives -1; the row stays.
    statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(Testing::ScriptedAnswer{});
    EXPECT_EQ(table->Insert(5, Column(L"a'b", L"A", 1)), -1) << c.repositoryType;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
