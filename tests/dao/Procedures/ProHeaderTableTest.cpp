// The procedure header table: the Teradata flavour through the factory against the Teradata test
// data source (its inserts and time stamps go to kv_zt_pro_header, everything else to
// kv_pro_header), and what the other flavours write differently.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dao/Procedures/ProHeaderTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::TdLiteRepositoryTest;

const SQL_TIMESTAMP_STRUCT kTime{2021, 3, 4, 5, 6, 7, 0};

// Fills a row for the full insert with values that are easy to get wrong: apostrophes that a
// literal must double, a negative user key and times. Fields not set here keep their defaults;
// ph_lock_ind, for example, reads back as empty text and not as NULL.
ProHeaderTableValues AllColumns() {
  ProHeaderTableValues values;
  values.objKey = 12;
  values.name = L"O'Neil's Proc";
  values.type = L"B";
  values.userKey = -1;
  values.created = kTime;
  values.updated = kTime;
  // The fraction counts nanoseconds, so 987654321 is 0.987654321 s. It reads back as .987: the
  // digits after the milliseconds are cut off, where rounding would give .988.
  values.compiled = SQL_TIMESTAMP_STRUCT{2021, 3, 4, 5, 6, 7, 987654321};
  values.author = L"Ann";
  values.checkoutTill = kTime;
  values.doc3 = L"doc's";
  values.templateKey = 4;
  values.connectKey = 9;
  return values;
}

// Moves the caller's own row set to its end, as the pointer is shared; a second call on the same
// rows would return no names.
std::vector<std::wstring> Names(const std::shared_ptr<IRowSet<ProHeaderTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
  return names;
}

using ProHeaderTableTest = TdLiteRepositoryTest;

// Writes three rows, checks them by SQL because the table's own reads look elsewhere, then stamps
// rows 10 and 11. Row 10 starts with ph_updated and ph_compiled both NULL, which is what lets the
// last check prove that the stamps reached it.
TEST_F(ProHeaderTableTest, InsertsAndTimeStampsGoToTheTeradataProcedureTable) {
  auto table = Factory().CreateProHeaderTable(nullptr);
  // The flag before the connect key decides ph_updated: false leaves it NULL for key 10, true
  // gives key 11 a time. The short insert writes 0 as the user key and leaves ph_compiled NULL in
  // both rows.
  EXPECT_TRUE(table->Insert(10, L"Load's", L"It's", L"B", L"O'Hara", L"", false, 3));
  EXPECT_TRUE(table->Insert(11, L"Marked", L"", L"P", L"", L"", true, 0));
  table->InsertAllColumns(AllColumns());
  EXPECT_THAT(
      Rows("SELECT ph_obj_key, ph_name, ph_purpose, ph_type, ph_user_key, ph_author, ph_status, "
           "ph_connect_key, ph_updated IS NULL, ph_compiled IS NULL FROM kv_zt_pro_header ORDER BY ph_obj_key"),
      ElementsAre("10|Load's|It's|B|0|O'Hara||3|1|1", "11|Marked||P|0|||0|0|1", "12|O'Neil's Proc||B|-1|Ann||9|0|0"));
  // julianday counts days, so the difference times 86400 is in seconds. The short insert sets
  // ph_updated one second before ph_created, and ROUND absorbs the floating-point error that could
  // otherwise let the cast cut 0.99999 down to 0.
  EXPECT_EQ(Value("SELECT CAST(ROUND((julianday(ph_created) - julianday(ph_updated)) * 86400) AS INTEGER) "
                  "FROM kv_zt_pro_header WHERE ph_obj_key = 11"),
            "1");
  // The full insert writes every column, texts never as NULL, timestamps with their milliseconds.
  EXPECT_EQ(Rows("SELECT ph_compiled, ph_checkout_till, ph_doc_3, ph_lock_ind, ph_template_key FROM kv_zt_pro_header "
                 "WHERE ph_obj_key = 12"),
            std::vector<std::string>{"2021-03-04 05:06:07.987|2021-03-04 05:06:07.000|doc's||4"});
  // Reads see kv_pro_header only.
  EXPECT_TRUE(table->GetByKey(10)->IsEmpty());
  EXPECT_EQ(Count("kv_pro_header"), 0);

  std::wstring executed;
  table->SetCompiled(10, &executed);
  EXPECT_EQ(executed, L"UPDATE kvrepo.kv_zt_pro_header\nSET ph_compiled = CURRENT_TIMESTAMP WHERE ph_obj_key = 10;");
  // A null pointer is accepted when the executed text is not wanted; the row is stamped all the
  // same.
  table->SetUpdated(10, nullptr);
  table->SetUpdated(11, &executed);
  EXPECT_EQ(executed, L"UPDATE kvrepo.kv_zt_pro_header SET ph_updated = CURRENT_TIMESTAMP WHERE ph_obj_key = 11;");
  EXPECT_EQ(Rows("SELECT ph_compiled IS NOT NULL, ph_updated IS NOT NULL FROM kv_zt_pro_header WHERE ph_obj_key = 10"),
            std::vector<std::string>{"1|1"});
}

TEST_F(ProHeaderTableTest, ReadsTheProcedureTableByKeyNameAndType) {
  auto table = Factory().CreateProHeaderTable(nullptr);
  const int bteq = Seed().AddProcedure({.name = "b'load", .type = "b", .lines = {"x"}});
  const int other = Seed().AddProcedure({.name = "A'Other", .type = "P"});
  // The type is a lone apostrophe, so GetByType finds this row only if it escapes the letter in
  // its literal.
  Seed().AddProcedure({.name = "Quote", .type = "'"});

  EXPECT_EQ(Names(table->GetAll()).size(), 3u);
  EXPECT_THAT(Names(table->GetAllOrderByName()), ElementsAre(L"A'Other", L"b'load", L"Quote"));
  EXPECT_THAT(Names(table->GetByType(L"Bteq")), ElementsAre(L"b'load"));  // the first letter, either case
  EXPECT_THAT(Names(table->GetByType(L"'")), ElementsAre(L"Quote"));
  // An empty type has no first letter to compare, which ends in an exception and not in an empty
  // row set.
  EXPECT_THROW(table->GetByType(L""), std::out_of_range);
  EXPECT_EQ(Rdbms::ToWString(table->GetByKey(other)->Current().name), L"A'Other");

  EXPECT_FALSE(table->GetByName(L"nobody").has_value());
  std::optional<ProHeaderTableRow> found = table->GetByName(L"B'LOAD");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->objKey.Value(), bteq);
  // The name now matches two rows, since case is ignored. GetByName gives no value for no match,
  // the row for one match, and throws for two instead of picking one.
  Seed().AddProcedure({.name = "B'LOAD"});
  EXPECT_THROW(table->GetByName(L"b'load"), std::runtime_error);
}

// The order of the calls matters: the copy is taken after both changes, so version 2 carries the
// new type and connect key, and the delete comes last because the copy needs the row.
TEST_F(ProHeaderTableTest, ChangesCopiesAndDeletesTheProcedureTablesRow) {
  auto table = Factory().CreateProHeaderTable(nullptr);
  const int procedure = Seed().AddProcedure({.name = "proc", .type = "B"});
  table->SetType(procedure, L"'");
  table->SetConnectKey(procedure, -7);
  table->CopyToVersion(2, procedure);
  EXPECT_EQ(Rows("SELECT ph_version_no, ph_name, ph_type, ph_connect_key FROM kv_pro_header_v"),
            std::vector<std::string>{"2|proc|'|-7"});
  table->DeleteByKey(procedure);
  EXPECT_EQ(Count("kv_pro_header"), 0);
}

TEST(ProHeaderTableFlavourTest, EachFlavourWritesItsTablesTimesAndTimestampLiterals) {
  struct Case {
    std::int32_t type;
    const wchar_t* insert;           // table and time values of the short insert
    const wchar_t* allColumnsStart;  // table of the full insert
    // Begins with the user key -1 from AllColumns, which ties the literal to the created column
    // after it. The zero fraction of kTime shows as three digits, as seven on Db2, and not at all
    // in Oracle's TO_DATE.
    const wchar_t* created;          // the full insert's first timestamp
    const wchar_t* setCompiled;
  };
  const Case cases[] = {
      {Testing::kSqlServer, L"INSERT INTO kvrepo.kv_pro_header (", L"INSERT INTO kvrepo.kv_pro_header (",
       L", -1, '2021-03-04 05:06:07.000', ",
       L"UPDATE kvrepo.kv_pro_header\nSET ph_compiled = GETDATE() WHERE ph_obj_key = 42;"},
      {Testing::kDb2, L"INSERT INTO kvrepo.kv_pro_header (", L"INSERT INTO kvrepo.kv_pro_header (",
       L", -1, '2021-03-04 05:06:07.0000000', ",
       L"UPDATE kvrepo.kv_pro_header\nSET ph_compiled = CURRENT TIMESTAMP WHERE ph_obj_key = 42;"},
      {Testing::kTeradata, L"INSERT INTO kvrepo.kv_zt_pro_header (", L"INSERT INTO kvrepo.kv_zt_pro_header (",
       L", -1, '2021-03-04 05:06:07.000', ",
       L"UPDATE kvrepo.kv_zt_pro_header\nSET ph_compiled = CURRENT_TIMESTAMP WHERE ph_obj_key = 42;"},
      {Testing::kOracle, L"INSERT INTO kvrepo.kv_pro_header (", L"INSERT INTO kvrepo.kv_pro_header (",
       L", -1, TO_DATE('2021-03-04 05:06:07', 'yyyy-mm-dd hh24:mi:ss'), ",
       L"UPDATE kvrepo.kv_pro_header\nSET ph_compiled = SYSDATE WHERE ph_obj_key = 42"},
  };
  // Entry i belongs to cases[i], so a new flavour needs an entry at the same place in both. Each
  // fragment runs from the user key 0 over created and updated to compiled; updated lies one
  // second back on Teradata and one day back on the others.
  const std::vector<std::wstring> times = {
      L", 0, GETDATE(), GETDATE() - 1, NULL, ",
      L", 0, CURRENT TIMESTAMP, CURRENT TIMESTAMP - 1 DAY, CAST(NULL AS TIMESTAMP), ",
      L", 0, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP - INTERVAL '1' SECOND, NULL, ", L", 0, SYSDATE, SYSDATE - 1, NULL, "};
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto table = Testing::FactoryOfRepositoryType(c.type)->CreateProHeaderTable(statement);  // keeps copies
    table->Insert(42, L"n", L"p", L"B", L"a", L"s", true, 1);
    table->InsertAllColumns(AllColumns());
    std::wstring executed;
    table->SetCompiled(42, &executed);
    // Each call sends one text, in call order: 0 is the short insert, 1 the full one. The assert
    // leaves the test when the count differs, before the indexes below are used.
    ASSERT_EQ(statement->Texts().size(), 3u);
    EXPECT_THAT(statement->Texts()[0], StartsWith(c.insert)) << c.type;
    EXPECT_THAT(statement->Texts()[0], HasSubstr(times[index])) << c.type;
    EXPECT_THAT(statement->Texts()[1], StartsWith(c.allColumnsStart)) << c.type;
    EXPECT_THAT(statement->Texts()[1], HasSubstr(c.created)) << c.type;
    EXPECT_EQ(executed, c.setCompiled);
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
