// Object versions and check-outs through the factory against the Teradata test data source, and
// how the other flavours write the two dates of a version.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "dao/Objects/ObjCheckoutTable.h"
#include "dao/Objects/ObjVersionsTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

using VersionsAndCheckoutsTest = TdLiteRepositoryTest;

// The local time now, as the test data source's clock writes it (to the second).
std::string LocalNow() {
  // time() may read a coarse clock that lags the one the database stamps rows with.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  // The format yields 19 characters and a terminating null, so 32 is ample. Its fields are
  // zero-padded and run from year to second, so comparing two such texts as strings also compares
  // their times; the creation date check relies on this.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Reads the row set to its end and gives one text per row, such as "3|40|Stage's|2024-3-7 0:0".
// The date parts go through to_string and so carry no leading zeros, unlike the dates read back by
// SQL. Seconds are left out.
std::vector<std::string> Versions(const std::shared_ptr<IRowSet<ObjVersionsTableRow>>& rows) {
  std::vector<std::string> versions;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const ObjVersionsTableRow& row = rows->Current();
    const SQL_TIMESTAMP_STRUCT& till = row.retainTillDate.Value();
    versions.push_back(std::to_string(row.versionNo.Value()) + "|" + std::to_string(row.objKey.Value()) + "|" +
                       Platform::ToUtf8(Rdbms::ToWString(row.objName)) + "|" + std::to_string(till.year) + "-" +
                       std::to_string(till.month) + "-" + std::to_string(till.day) + " " + std::to_string(till.hour) +
                       ":" + std::to_string(till.minute));
  }
  return versions;
}

TEST_F(VersionsAndCheckoutsTest, VersionsKeepTheRetainTillDayAtMidnightAndTheRepositoryClockAsCreationDate) {
  auto versions = Factory().CreateObjVersionsTable(nullptr);
  // The two clock readings enclose the first insert alone, so only version 3 can be checked
  // against them.
  const std::string before = LocalNow();
  versions->Insert(3, 40, L"Stage's", 7, L"first's", L"", 2024, 3, 7, 0);
  const std::string after = LocalNow();
  // The remaining rows prepare the search for the latest version: number 4 occurs under two
  // objects with different names and types, and object 42 has the first name in capitals but a
  // lower number.
  versions->Insert(4, 40, L"Stage's", 7, L"", L"d'", 2030, 12, 31, 5);
  versions->Insert(4, 41, L"Other", 8, L"", L"", 2031, 1, 1, 0);
  versions->Insert(2, 42, L"STAGE'S", 7, L"", L"", 2031, 1, 1, 0);
  EXPECT_THAT(
      Rows("SELECT ov_version_no, ov_obj_name, ov_version_description, ov_version_detail, "
           "ov_retain_till_date, ov_target_key FROM kv_obj_versions ORDER BY ov_obj_key, ov_version_no"),
      ElementsAre("3|Stage's|first's||2024-03-07 00:00:00.000000|0", "4|Stage's||d'|2030-12-31 00:00:00.000000|5",
                  "4|Other|||2031-01-01 00:00:00.000000|0", "2|STAGE'S|||2031-01-01 00:00:00.000000|0"));
  const std::string created = Value("SELECT ov_creation_date FROM kv_obj_versions WHERE ov_version_no = 3").value();
  // Cutting to 19 characters drops the fraction of a second. Without the cut, a row stamped in the
  // same second as the later reading would fail: "12:00:05.250000" sorts after "12:00:05".
  EXPECT_LE(before, created.substr(0, 19));
  EXPECT_GE(after, created.substr(0, 19));

  EXPECT_THAT(Versions(versions->GetByObjectKey(40)),
              UnorderedElementsAre("3|40|Stage's|2024-3-7 0:0", "4|40|Stage's|2030-12-31 0:0"));
  // The highest version of that name and type, and every other row that carries its number.
  EXPECT_THAT(Versions(versions->GetLatestByObjectName(L"stage's", 7)),
              UnorderedElementsAre("4|40|Stage's|2030-12-31 0:0", "4|41|Other|2031-1-1 0:0"));
  // Name and type must hold for the same row: type 8 occurs only with the name Other, so there is
  // no highest number and nothing is found. For type 7 above, the name matches versions 3, 4 and 2
  // in either case; 4 is the highest, and it brings in object 41's row as well.
  EXPECT_TRUE(versions->GetLatestByObjectName(L"stage's", 8)->IsEmpty());
  EXPECT_TRUE(versions->GetByObjectKey(99)->IsEmpty());
}

// Runs the same insert for four repository types and compares the whole SQL text, so a change of
// spacing or of the closing semicolon shows too.
TEST(ObjVersionsTableFlavourTest, EachFlavourWritesTheRetainTillDayItsOwnWay) {
  // The part that the flavours share stops inside the last text literal. The detail b' is written
  // as 'b''' in full: its doubled quote ends this string, and the quote that closes the literal
  // opens each ending below.
  const std::wstring opening =
      L"INSERT INTO kvrepo.kv_obj_versions (ov_version_no, ov_obj_key, ov_obj_name, "
      L"ov_obj_type_key, ov_version_description, ov_version_detail, ov_creation_date, "
      L"ov_retain_till_date, ov_target_key) VALUES (1, 2, 'O''Neil', 7, 'a''', 'b''";
  // SQL Server and Oracle get the day without padding, 2024/3/7, while Db2 and Teradata get
  // 2024-03-07. The Oracle text is also the one that ends without a semicolon.
  const std::pair<std::int32_t, std::wstring> cases[] = {
      {Testing::kSqlServer, L"', GETDATE(), CONVERT(DATETIME, '2024/3/7', 111), 0);"},
      {Testing::kDb2, L"', CURRENT TIMESTAMP, TIMESTAMP_FORMAT('2024-03-07 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), 0);"},
      {Testing::kTeradata, L"', CURRENT_TIMESTAMP, CAST('2024-03-07' AS TIMESTAMP FORMAT 'Y4-MM-DD'), 0);"},
      {Testing::kOracle, L"', SYSDATE, TO_DATE('2024/3/7', 'YYYY/MM/DD'), 0)"},
  };
  for (const auto& [type, dates] : cases) {
    // The recording statement keeps the SQL text for comparison, and ElementsAre with a single
    // value also demands that exactly one statement was issued.
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);  // the table refers to its settings
    factory->CreateObjVersionsTable(statement)->Insert(1, 2, L"O'Neil", 7, L"a'", L"b'", 2024, 3, 7, 0);
    EXPECT_THAT(statement->Texts(), ElementsAre(opening + dates)) << type;
  }
}

TEST_F(VersionsAndCheckoutsTest, CheckoutsAreFoundByObjectKeyNameOrIndexedTableAndRemoved) {
  auto checkouts = Factory().CreateObjCheckoutTable(nullptr);
  EXPECT_FALSE(checkouts->IsAnyObjectCheckedOut());
  // The two objects differ in type, and their names differ only in case, so a search by name has
  // to find the check-outs of both.
  const int sales = Seed().AddObject("Sales'", 7);
  const int salesLoad = Seed().AddObject("SALES'", 8);
  for (const auto& [key, by] :
       std::vector<std::pair<int, std::string>>{{sales, "ann"}, {sales, "bob"}, {salesLoad, "cy"}}) {
    Seed().Insert("kv_obj_checkout", {{"oc_obj_key", std::int64_t{key}},
                                      {"oc_user_key", std::int64_t{1}},
                                      {"oc_checkout_date", std::string("2024-01-02 03:04:05")},
                                      {"oc_checkout_by", by}});
  }
  // Three index rows for one object with one check-out: the search by indexed table yields that
  // check-out once for each index row, hence "cy" three times below.
  for (int i = 0; i < 3; ++i) {
    Seed().Insert("kv_index_header", {{"ih_obj_key", std::int64_t{salesLoad}}, {"ih_table", std::string("Ix's")}});
  }
  auto by = [](const std::shared_ptr<IRowSet<ObjCheckoutTableRow>>& rows) {
    std::vector<std::string> names;
    for (; !rows->IsEnd(); rows->MoveNext())
      names.push_back(Platform::ToUtf8(Rdbms::ToWString(rows->Current().checkoutBy)));
    return names;
  };

  auto first = checkouts->GetByObjectKey(sales);
  // The hour comes from the seeded text 03:04:05. The till date was not seeded, so it has to read
  // as null and not as some default date.
  EXPECT_EQ(first->Current().checkoutDate.Value().hour, 3);
  EXPECT_TRUE(first->Current().checkoutTill.IsNull());
  first.reset();
  EXPECT_THAT(by(checkouts->GetByObjectKey(sales)), UnorderedElementsAre("ann", "bob"));
  EXPECT_THAT(by(checkouts->GetByObjectName(3, L"sales'")), UnorderedElementsAre("ann", "bob", "cy"));  // any type
  EXPECT_THAT(by(checkouts->GetByObjectName(kIndexObjectType, L"IX'S")), ElementsAre("cy", "cy", "cy"));
  // For the index type the name is held against ih_table and not against the object's own name, so
  // a name that found three rows a moment ago finds none.
  EXPECT_TRUE(checkouts->GetByObjectName(kIndexObjectType, L"Sales'")->IsEmpty());
  EXPECT_TRUE(checkouts->IsAnyObjectCheckedOut());

  // One call removes both of the object's rows, ann's and bob's. The result tells whether there
  // was anything to remove, so the repeated call returns false.
  EXPECT_TRUE(checkouts->DeleteByObjectKey(sales));
  EXPECT_FALSE(checkouts->DeleteByObjectKey(sales));
  EXPECT_THAT(Rows("SELECT oc_checkout_by FROM kv_obj_checkout"), ElementsAre("cy"));
  Seed().Insert("kv_obj_checkout", {{"oc_obj_key", std::int64_t{0}}});
  EXPECT_FALSE(checkouts->IsAnyObjectCheckedOut());  // the smallest key is 0
  // With -4 as the smallest key the answer turns true again: it depends on that key differing from
  // 0, not on its being positive.
  Seed().Insert("kv_obj_checkout", {{"oc_obj_key", std::int64_t{-4}}});
  EXPECT_TRUE(checkouts->IsAnyObjectCheckedOut());
}

}  // namespace
}  // namespace Kelvarin::Dao
