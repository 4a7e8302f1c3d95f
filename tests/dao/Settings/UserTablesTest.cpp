// The users and their logins: the Teradata flavours through the factory against the Teradata test
// data source, and what the other flavours send differently.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dao/Settings/UserAdmTable.h"
#include "dao/Settings/UserLoginTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// A fixed time well before the run, so a value set through Update cannot be mistaken for the
// current time that Insert writes.
const SQL_TIMESTAMP_STRUCT kLastYear{2023, 2, 3, 4, 5, 6, 0};

using UserAdmTableTest = TdLiteRepositoryTest;

TEST_F(UserAdmTableTest, InsertReturnsTheKeyOfTheUserItWroteAndFailsWhenAnotherUserHasItsNameAndInitials) {
  auto table = Factory().CreateUserAdmTable(nullptr);
  // Two users may share a name as long as their initials differ, here AO'H and AOH. The quotes in
  // name, initials and version must all reach the table.
  const std::int32_t ann = table->Insert(L"Ann O'Hara", L"AO'H", L"1.0'a");
  const std::int32_t other = table->Insert(L"Ann O'Hara", L"AOH", L"1.0");
  // The last login is the time of the insert and cannot be compared with a fixed value, so the
  // query only asks whether it is set and prints 1.
  EXPECT_THAT(Rows("SELECT ua_user_key, ua_name, ua_initials, ua_settings, ua_version, ua_last_login IS NOT NULL "
                   "FROM kv_user_adm ORDER BY ua_user_key"),
              ElementsAre(std::to_string(ann) + "|Ann O'Hara|AO'H|NULL|1.0'a|1",
                          std::to_string(other) + "|Ann O'Hara|AOH|NULL|1.0|1"));

  // Same name and initials apart from case. The Teradata flavour finds its new key by searching
  // for both through UPPER, now meets two rows and throws.
  EXPECT_THAT([&] { table->Insert(L"ANN O'HARA", L"ao'h", L"2"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The failure comes after the insert, so the third row stays in the table. A caller that catches
  // the error must expect it there.
  EXPECT_EQ(Count("kv_user_adm"), 3);
}

TEST_F(UserAdmTableTest, ReadsByKeyNameAndKeyListAndUpdatesAUserFoundByName) {
  // Made by the test and handed to the table, so that the trace sees what the table sends.
  auto statement = Factory().NewActiveStatement();
  std::vector<std::wstring> sent;
  statement->SetTraceCallback([&sent](const std::wstring& sql) { sent.push_back(sql); });
  auto table = Factory().CreateUserAdmTable(statement);
  const std::int32_t admin = table->Insert(L"Admin", L"AD", L"1");
  const std::int32_t ann = table->Insert(L"O'Hara", L"AO", L"1");

  EXPECT_EQ(table->GetByName(L"ADMIN")->Current().userKey.Value(), admin);
  EXPECT_TRUE(table->GetByName(L"Nobody")->IsEmpty());
  EXPECT_EQ(Rdbms::ToWString(table->GetByKey(ann)->Current().name), L"O'Hara");
  // The list holds ann twice and a key without a user. The result has one pair for each user
  // found: duplicates collapse and 999 is left out without an error.
  EXPECT_THAT(table->GetNamesByKeys({ann, 999, admin, ann}),
              UnorderedElementsAre(Pair(ann, L"O'Hara"), Pair(admin, L"Admin")));
  // Forgets the statements of the calls above, so that the check below speaks only of the empty
  // list, for which no SQL may be sent.
  sent.clear();
  EXPECT_THAT(table->GetNamesByKeys({}), IsEmpty());
  EXPECT_THAT(sent, IsEmpty());

  // The result tells whether a user of that name was found, in whatever case it is spelled. Update
  // does not create the missing user.
  EXPECT_TRUE(table->Update(L"o'HARA", L"X'", L"2.0", kLastYear));
  EXPECT_FALSE(table->Update(L"Nobody", L"X", L"2.0", kLastYear));
  // This is the text of the second update, for Nobody. It is sent in full with the time, and that
  // it matched no row shows only in the result.
  EXPECT_THAT(sent.back(), ::testing::HasSubstr(L"ua_last_login = '2023-02-03 04:05:06.000' WHERE"));
  // Read by key, because the update must have left the stored name as it was: the o'HARA it was
  // called with serves for the search alone.
  auto rows = table->GetByKey(ann);
  const UserAdmTableRow& row = rows->Current();
  EXPECT_EQ(Rdbms::ToWString(row.name), L"O'Hara");
  EXPECT_EQ(Rdbms::ToWString(row.initials), L"X'");
  EXPECT_EQ(Rdbms::ToWString(row.version), L"2.0");
  const SQL_TIMESTAMP_STRUCT& login = row.lastLogin.Value();
  // The ODBC structure has no comparison of its own, so its members are compared as tuples. The 0u
  // matches the unsigned type of the fraction.
  EXPECT_EQ(std::tuple(login.year, login.month, login.day, login.hour, login.minute, login.second, login.fraction),
            std::tuple(2023, 2, 3, 4, 5, 6, 0u));
}

// Insert takes two statements, the insert and the read of the new key, and Update one. The test
// checks the three texts for each flavour.
TEST(UserAdmTableFlavourTest, EachFlavourWritesTheKeyAndTheLastLoginItsOwnWay) {
  struct Case {
    std::int32_t type;
    std::wstring insert;
    std::wstring keyRead;
    std::wstring lastLogin;
  };
  // SQL Server, Db2 and Oracle ask the database for the key generated last in the session.
  // Teradata has to search for the row by name and initials, so it alone depends on these two
  // being unique. The current time also has its own spelling in each flavour.
  const Case cases[] = {
      {Testing::kSqlServer,
       L"INSERT INTO kvrepo.kv_user_adm (ua_name, ua_initials, ua_version, ua_last_login) VALUES ('O''Hara', 'A', "
       L"'v', GETDATE());",
       L"SELECT @@IDENTITY;", L"'2023-02-03 04:05:06.120'"},
      {Testing::kDb2,
       L"INSERT INTO kvrepo.kv_user_adm (ua_name, ua_initials, ua_version, ua_last_login) VALUES ('O''Hara', 'A', "
       L"'v', CURRENT TIMESTAMP);",
       L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;", L"'2023-02-03 04:05:06.1200000'"},
      {Testing::kTeradata,
       L"INSERT INTO kvrepo.kv_user_adm (ua_user_key, ua_name, ua_initials, ua_version, ua_last_login) VALUES (NULL, "
       L"'O''Hara', 'A', 'v', CURRENT_TIMESTAMP);",
       L"SELECT ua_user_key FROM kvrepo.kv_user_adm WHERE UPPER(ua_name) = UPPER('O''Hara') AND UPPER(ua_initials) = "
       L"UPPER('A');",
       L"'2023-02-03 04:05:06.120'"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_user_adm (ua_user_key, ua_name, ua_initials, ua_version, ua_last_login) VALUES "
       L"(kv_user_adm_seq.nextval, 'O''Hara', 'A', 'v', SYSDATE)",
       L"SELECT kv_user_adm_seq.currval FROM dual", L"TO_DATE('2023-02-03 04:05:06', 'yyyy-mm-dd hh24:mi:ss')"},
  };
  SQL_TIMESTAMP_STRUCT login = kLastYear;
  // 120 million nanoseconds are 0.12 seconds, written as .120 by SQL Server and Teradata and as
  // .1200000 by Db2. Oracle's text drops them.
  login.fraction = 120'000'000;
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateUserAdmTable(statement);
    // Answers are used up in the order of the statements: the insert gets no rows, the key read
    // gets 42. Without the first, empty answer the 42 would go to the insert.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(L"O'Hara", L"A", L"v"), 42) << c.type;
    table->Update(L"O'Hara", L"A", L"v", login);
    // Needed for the update text alone, since the insert and key read texts in the cases already
    // carry their own ending.
    const std::wstring terminator = c.type == Testing::kOracle ? L"" : L";";
    EXPECT_THAT(statement->Texts(),
                ElementsAre(c.insert, c.keyRead,
                            L"UPDATE kvrepo.kv_user_adm SET     ua_initials = 'A',     ua_version = 'v',     "
                            L"ua_last_login = " +
                                c.lastLogin + L" WHERE UPPER(ua_name) = UPPER('O''Hara')" + terminator))
        << c.type;
  }
}

using UserLoginTableTest = TdLiteRepositoryTest;

TEST_F(UserLoginTableTest, InsertReturnsTheKeyOfTheLoginItWroteAlsoForAUserWhoseLastLoginIsAYearOld) {
  auto users = Factory().CreateUserAdmTable(nullptr);
  const std::int32_t ann = users->Insert(L"O'Hara", L"AO", L"1");
  // The user's insert set the last login to the current time. Moving it to 2023 makes it visible
  // below that a login record copies its time from the user and does not take the clock.
  users->Update(L"O'Hara", L"AO", L"1", kLastYear);
  auto logins = Factory().CreateUserLoginTable(nullptr);
  EXPECT_TRUE(logins->GetAll()->IsEmpty());

  const std::int32_t first = logins->Insert(ann, L"dbc'user", L"ann", L"host-1", L"00:11");
  // The same login again: another record, with its own key.
  const std::int32_t second = logins->Insert(ann, L"dbc'user", L"ann", L"host-1", L"00:11");
  // Differs from the two logins before it in the host alone.
  const std::int32_t other = logins->Insert(ann, L"dbc'user", L"ann", L"host-2", L"00:11");
  // A user key without a user: the login time is NULL.
  const std::int32_t orphan = logins->Insert(999, L"x", L"y", L"z", L"");
  // The three logins of the known user carry the user's last login as their time. The equal first
  // two rows differ in the key only, so Insert must have told them apart.
  EXPECT_THAT(
      Rows("SELECT ul_login_key, ul_user_key, ul_login_ts, ul_db_user, ul_os_user, ul_host_name, "
           "ul_mac_address FROM kv_user_login ORDER BY ul_login_key"),
      ElementsAre(
          std::to_string(first) + "|" + std::to_string(ann) + "|2023-02-03 04:05:06.000|dbc'user|ann|host-1|00:11",
          std::to_string(second) + "|" + std::to_string(ann) + "|2023-02-03 04:05:06.000|dbc'user|ann|host-1|00:11",
          std::to_string(other) + "|" + std::to_string(ann) + "|2023-02-03 04:05:06.000|dbc'user|ann|host-2|00:11",
          std::to_string(orphan) + "|999|NULL|x|y|z|"));

  std::vector<std::int32_t> keys;
  for (auto rows = logins->GetAll(); !rows->IsEnd(); rows->MoveNext()) keys.push_back(rows->Current().loginKey.Value());
  // GetAll promises no order here, so the keys are compared as a set.
  EXPECT_THAT(keys, UnorderedElementsAre(first, second, other, orphan));
}

TEST_F(UserLoginTableTest, ALoginOfTheSameValuesWrittenMeanwhileMakesTheInsertFailAndKeepsTheRow) {
  auto statement = Factory().NewActiveStatement();
  // Another session writes the same login between the insert and its key read.
  statement->SetTraceCallback([this](const std::wstring& sql) {
    // The trace also sees the key reads around the insert. Seeding on those would add further
    // rows, or add one before the first read, where it would count as already known.
    if (sql.starts_with(L"INSERT")) {
      // The five values must equal those passed to Insert below, because the key reads search for
      // exactly these columns.
      Seed().Insert("kv_user_login", {{"ul_user_key", std::int64_t{1}},
                                      {"ul_db_user", std::string("u")},
                                      {"ul_os_user", std::string("o")},
                                      {"ul_host_name", std::string("h")},
                                      {"ul_mac_address", std::string("m")}});
    }
  });
  auto logins = Factory().CreateUserLoginTable(statement);
  // The read after the insert finds two keys that the read before it did not have. Which one is
  // new cannot be told, so Insert throws instead of returning a login that may belong to someone
  // else.
  EXPECT_THAT([&] { logins->Insert(1, L"u", L"o", L"h", L"m"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // Both rows remain, the one seeded and the one inserted: the error does not take the insert
  // back.
  EXPECT_EQ(Count("kv_user_login"), 2);
}

TEST_F(UserLoginTableTest, ADb2RepositoryIsRefusedAfterTheLeaseIsTaken) {
  // Reports the repository type as Db2, for which the login class has no flavour.
  auto factory = MakeFactory(Testing::kDb2);
  EXPECT_THAT([&] { factory->CreateUserLoginTable(nullptr); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
  // The same refusal through the form with a lease. The lease keeps the statement it was given
  // before the type was looked at, so it still has to be released by its owner.
  Rdbms::PooledStatementLease lease;
  EXPECT_THAT([&] { factory->CreateUserLoginTable(lease); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
  EXPECT_NE(lease.GetStatement(), nullptr);
  // The other user class has a Db2 flavour.
  EXPECT_NE(factory->CreateUserAdmTable(nullptr), nullptr);
}

TEST(UserLoginTableFlavourTest, EachFlavourWritesAndReadsTheKeyItsOwnWay) {
  // The login time is a subquery on the user's record, which gives NULL when the user is missing.
  // The text starts after the key, so a flavour can put its own key value in front.
  const std::wstring values =
      L"7, (SELECT ua_last_login FROM kvrepo.kv_user_adm WHERE ua_user_key = 7), 'd''b', 'os', 'host', 'mac')";
  const std::wstring columns = L"ul_user_key, ul_login_ts, ul_db_user, ul_os_user, ul_host_name, ul_mac_address)";
  // Teradata sends this same search before and after its insert. It compares without UPPER and
  // leaves out the login time.
  const std::wstring sameValues =
      L"SELECT ul_login_key FROM kvrepo.kv_user_login WHERE ul_user_key = 7 AND ul_db_user = 'd''b' AND ul_os_user = "
      L"'os' AND ul_host_name = 'host' AND ul_mac_address = 'mac';";
  struct Case {
    std::int32_t type;
    // One entry for each statement the flavour sends, in the order of `texts`; an empty entry
    // answers the insert.
    std::vector<std::vector<Testing::ScriptedRow>> answers;
    std::vector<std::wstring> texts;
  };
  // With Teradata the keys 40 and 50 are known beforehand. Afterwards 50, 42 and 40 come back in
  // another order, and 42 is the one that was not there. Taking the highest or the first key would
  // wrongly give 50.
  const Case cases[] = {
      {Testing::kSqlServer,
       {{}, {{42}}},
       {L"INSERT INTO kvrepo.kv_user_login (" + columns + L" VALUES (" + values + L";", L"SELECT @@IDENTITY;"}},
      {Testing::kOracle,
       {{}, {{42}}},
       {L"INSERT INTO kvrepo.kv_user_login (ul_login_key, " + columns + L" VALUES (kv_user_login_seq.nextval, " +
            values,
        L"SELECT kv_user_login_seq.currval FROM dual"}},
      // The records of these values before and after the insert: the new one is 42.
      {Testing::kTeradata,
       {{{40}, {50}}, {}, {{50}, {42}, {40}}},
       {sameValues, L"INSERT INTO kvrepo.kv_user_login (ul_login_key, " + columns + L" VALUES (NULL, " + values + L";",
        sameValues}},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateUserLoginTable(statement);
    // Queued before the call, since Insert sends its two or three statements without returning in
    // between.
    for (const auto& answer : c.answers) statement->AnswerNext(answer);
    EXPECT_EQ(table->Insert(7, L"d'b", L"os", L"host", L"mac"), 42) << c.type;
    // Comparing whole vectors also checks the number of statements: two for SQL Server and Oracle,
    // three for Teradata.
    EXPECT_EQ(statement->Texts(), c.texts) << c.type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
