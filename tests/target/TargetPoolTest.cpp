// The pool of target connections and the judging of failed calls on its leases, over real
// tdlite sessions: reuse, eviction, keep-alives, lost links, the sessions' set-up per type.

#include <algorithm>
#include <optional>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataSettings.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "tests/metacom/TestScrambler.h"
#include "tests/target/TargetFixture.h"

namespace Kelvarin::Testing {
namespace {

using TargetAccess::TargetOperations;

constexpr char kPoolCatchAll[] = "match any\nend\n";

// The tests lease connections straight from the pool and move the clock by hand, so idle times are
// exact and no test has to wait.
class TargetPoolTest : public TargetFixture {
 protected:
  // What a successful acquire hands out. The slot number is what gives the lease back; the handles
  // belong to the pool and are not freed by the tests.
  struct Lease {
    int slot = 0;
    KvOdbcHandle environment, connection, statement;
  };

  // Returns nothing when the lease fails, with the reason left in LastError. Check the result
  // before using or releasing it, because Release dereferences it unchecked.
  std::optional<Lease> Acquire(std::int32_t key) {
    Lease lease;
    if (!target_->AcquireTargetConnection(key, lease.slot, lease.environment, lease.connection, lease.statement)) {
      return std::nullopt;
    }
    return lease;
  }
  void Release(const std::optional<Lease>& lease) { target_->ReleaseTargetConnection(lease->slot); }

  // Runs the text directly on the ODBC handle, past the target operations. A failure is thus only
  // a return code here, and the pool learns of it when the test passes that code to
  // ReportSqlError.
  static SQLRETURN Execute(KvOdbcHandle statement, const std::wstring& text) {
    const std::u16string wide = Platform::ToSqlWide(text);
    return SQLExecDirectW(statement, AsSqlWChar(wide), SQL_NTS);
  }
  // The tdlite session a lease's statement runs in.
  static long long SessionOf(KvOdbcHandle statement) {
    // Two leases that give the same session number share one database session, which is how the
    // tests tell reuse from a new connection.
    EXPECT_EQ(Execute(statement, L"SELECT CAST(SESSION AS INTEGER)"), SQL_SUCCESS);
    SQLINTEGER session = 0;
    SQLLEN indicator = 0;
    SQLBindCol(statement, 1, SQL_C_SLONG, &session, sizeof session, &indicator);
    EXPECT_EQ(SQLFetch(statement), SQL_SUCCESS);
    // The statement goes back to the pool and outlives this function. The cursor must be closed
    // before the next statement can run, and the column unbound, or a later fetch would write into
    // the local variables that are gone by then.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_UNBIND);
    return session;
  }
  static long Count(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
  }
};

TEST_F(TargetPoolTest, LeasesOfOneKeyReuseOneSessionAndNestedLeasesTakeAnother) {
  const int key = ConnectionOf(DatabaseType::Teradata);
  auto first = Acquire(key);
  ASSERT_TRUE(first) << Platform::ToUtf8(target_->LastError);
  const long long session = SessionOf(first->statement);
  Release(first);
  // One second idle is far below the keep-alive limit, so the session is reused without being
  // tested first.
  clock_.tick += 1000;
  auto again = Acquire(key);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->slot, first->slot);
  EXPECT_EQ(SessionOf(again->statement), session);

  // The lease above is still held, so the same key has to get a second slot with a session of its
  // own. Sharing one would mix the two users' cursors.
  auto nested = Acquire(key);
  ASSERT_TRUE(nested);
  EXPECT_NE(nested->slot, again->slot);
  EXPECT_NE(SessionOf(nested->statement), session);
  Release(nested);
  Release(again);
  auto third = Acquire(key);
  // Both slots of this key are free now, and the lease goes to the first one.
  EXPECT_EQ(third->slot, first->slot);
  Release(third);
  // Four leases needed only two logons, one for the first lease and one for the nested one.
  EXPECT_EQ(Count(WarehouseJournal(), "CONNECT dwuser"), 2);
  EXPECT_EQ(target_->Slot(first->slot).dbmsVersion.Value(), L"17.20.03.09");
}

TEST_F(TargetPoolTest, IdleLeasesGetTheKeepAliveOfTheirTypeFrom301000Milliseconds) {
  WriteAnswers("match equals SELECT 1 FROM DUAL\nrow 1\nend\n" + std::string(kPoolCatchAll));
  // The flag says which journal to read: the Teradata connection goes to the real warehouse, the
  // others to the scripted driver.
  struct Case {
    std::int32_t type;
    std::string keepAlive;
    bool warehouse;
  } cases[] = {
      {DatabaseType::Teradata, "SELECT 1;", true},
      {DatabaseType::Oracle, "SELECT 1 FROM DUAL", false},
      {DatabaseType::Db2, "SELECT 1 FROM sysibm.sysdummy1;", false},
      {DatabaseType::Greenplum, "SELECT 1;", false},
      {DatabaseType::Other, "SQLTables", false},
  };
  for (const Case& c : cases) {
    const int key = ConnectionOf(c.type);
    auto first = Acquire(key);
    ASSERT_TRUE(first) << c.type;
    Release(first);
    // The journal is read again at each call, so sizes taken before and after a lease can be
    // compared.
    const auto journal = [&] { return c.warehouse ? WarehouseJournal() : ScriptedJournal(); };
    // Taken after the first lease, so the logon and the statements that prepare a session are not
    // counted as keep-alives.
    const std::size_t before = journal().size();
    // 300999 is one millisecond below the limit, so this lease must add nothing to the journal.
    clock_.tick += 300999;
    auto idle = Acquire(key);
    Release(idle);
    EXPECT_EQ(journal().size(), before) << "no keep-alive below 301000 ms: " << c.type;
    clock_.tick += 301000;
    auto longIdle = Acquire(key);
    Release(longIdle);
    // A keep-alive that succeeds keeps the session where it is: same slot, exactly one new line.
    // For the type Other that line is the catalog call SQLTables, since no statement is sent.
    EXPECT_EQ(longIdle->slot, first->slot);
    ASSERT_EQ(journal().size(), before + 1) << c.type;
    EXPECT_EQ(journal().back(), c.keepAlive) << c.type;
  }
  // One logon for each of the four scripted types. Neither the short nor the long idle time caused
  // a reconnect.
  EXPECT_EQ(Count(ScriptedJournal(), "CONNECT"), 4);
}

TEST_F(TargetPoolTest, AKeepAliveThatFailsConnectsTheSameSlotAfresh) {
  WriteAnswers("match equals SELECT 1 FROM DUAL\nerror 08S01 0 Communication link failure\nend\n" +
               std::string(kPoolCatchAll));
  const int key = ConnectionOf(DatabaseType::Oracle);
  auto first = Acquire(key);
  Release(first);
  // The idle time is taken from the pool's own constant, so the lease is long enough idle to be
  // tested, and the scripted keep-alive then fails.
  clock_.tick += TargetOperations::kKeepAliveAfterMilliseconds;
  auto again = Acquire(key);
  // The caller does not notice the dead session: the lease succeeds, and only the second CONNECT
  // in the journal shows that the slot was connected again.
  ASSERT_TRUE(again);
  Release(again);
  EXPECT_EQ(again->slot, first->slot);
  EXPECT_EQ(Count(ScriptedJournal(), "CONNECT scripter"), 2);
}

TEST_F(TargetPoolTest, TwelveKeysReuseTheSlotLeasedLongestAgo) {
  std::vector<int> keys;
  // Twelve different keys are one more than the eleven slots, so the last lease has to push out a
  // connection.
  for (int i = 0; i < 12; ++i) keys.push_back(AddWarehouseConnection("wh" + std::to_string(i), kWarehousePassword));
  std::vector<int> slots;
  for (int key : keys) {
    // Each lease gets its own time, 10 ms apart. With equal times it would be open which one is
    // the oldest.
    clock_.tick += 10;
    auto lease = Acquire(key);
    ASSERT_TRUE(lease) << Platform::ToUtf8(target_->LastError);
    slots.push_back(lease->slot);
    // Every lease is returned before the next is taken. Only a free slot can be given to another
    // key, as the test with eleven held leases shows.
    Release(lease);
  }
  // Keys 0 to 10 fill the eleven slots at 10 to 110 ms. Key 11 comes at 120 ms and takes the slot
  // of key 0, the oldest; the loop below checks that the other ten were left alone.
  EXPECT_EQ(slots.back(), slots.front());
  for (int i = 1; i < 11; ++i) EXPECT_EQ(target_->Slot(slots[i]).connectionKey, keys[i]);
  // The first key is gone: its next lease takes the slot of the second, now the oldest.
  clock_.tick += 10;
  auto first = Acquire(keys.front());
  // At 130 ms key 0 has no slot any more. The oldest is now that of key 1, leased at 20 ms.
  EXPECT_EQ(first->slot, slots[1]);
  Release(first);
}

TEST_F(TargetPoolTest, WithElevenLeasedATwelfthLeaseFailsAndTheOthersStay) {
  const int key = ConnectionOf(DatabaseType::Teradata);
  std::vector<std::optional<Lease>> leases;
  // All leases are for one key and none is given back, so each takes a slot of its own.
  for (int i = 0; i < TargetOperations::kPoolSize; ++i) leases.push_back(Acquire(key));
  ASSERT_TRUE(leases.back());
  // Starts at 7 so that the 0 expected below must have been written by the failing call. Since 0
  // is also a valid slot number, only the return value tells success from failure.
  int slot = 7;
  KvOdbcHandle environment, connection, statement;
  EXPECT_FALSE(target_->AcquireTargetConnection(key, slot, environment, connection, statement));
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(target_->LastError, L"Failed to release oldest target connection");
  EXPECT_EQ(view_->lines.back(), L"warning: A request to close a target connection could not be completed");
  // The failed request must not have closed a session that is in use; the oldest lease, the first
  // candidate for eviction, still works.
  EXPECT_EQ(Execute(leases.front()->statement, L"SELECT 1"), SQL_SUCCESS);
  for (const auto& lease : leases) Release(lease);
}

TEST_F(TargetPoolTest, ALostLinkClosesTheSlotAndTheNextLeaseConnectsAfresh) {
  // Only this one text loses the link. Connecting again and preparing the session succeed.
  WriteAnswers("match equals lose the link\nerror 08S01 0 Communication link failure\nend\n" +
               std::string(kPoolCatchAll));
  const int key = ConnectionOf(DatabaseType::SqlServer);
  auto lease = Acquire(key);
  ASSERT_TRUE(lease);
  const SQLRETURN code = Execute(lease->statement, L"lose the link");
  // The slot is closed here, not when the statement failed, because the pool judges a failure only
  // when it is told the return code.
  EXPECT_TRUE(target_->ReportSqlError(lease->slot, code, L"lose the link", L"Lost.\n", kConnectCheck));
  EXPECT_EQ(target_->sqlState, L"08S01");
  EXPECT_EQ(target_->Slot(lease->slot).connectionKey, TargetAccess::TargetConnectionSlot::kFree);
  // The slot is already free, but its holder still releases it as usual. The release has to accept
  // that and leave the slot usable.
  Release(lease);
  auto again = Acquire(key);
  ASSERT_TRUE(again);
  Release(again);
  EXPECT_EQ(Count(ScriptedJournal(), "CONNECT scripter"), 2);
}

TEST_F(TargetPoolTest, KeyZeroIsTheRepositorysOwnDataSource) {
  // Key 0 needs no connection row. A table of the repository can be read through the lease, which
  // shows where the session is connected.
  auto lease = Acquire(0);
  ASSERT_TRUE(lease) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(Execute(lease->statement, L"SELECT count(*) FROM kvrepo.kv_dbc_connect"), SQL_SUCCESS);
  EXPECT_EQ(target_->Slot(lease->slot).databaseType, DatabaseType::Teradata);
  Release(lease);
}

TEST_F(TargetPoolTest, ConnectFailuresSayWhyAndShowNoPassword) {
  // The password contains a quote, which may be doubled or escaped on its way. The checks below
  // search for the part before it, so they find the password in either form.
  const int wrongPassword = AddWarehouseConnection("bad", "WrongPw'd");
  // This connection has no ODBC source, so it fails before any logon. The key 99999 in the cases
  // below has no row at all.
  const int noSource = Seed().AddConnection({.name = "nowhere", .extractUser = "x", .extractPassword = "y"});
  struct Case {
    std::int32_t key;
    std::wstring error;
  } cases[] = {
      {wrongPassword, L"ODBC Tgt Connection failed. The error returned from the odbc connection attempt is:\n "},
      {noSource, L"No ODBC connection defined for the target database"},
      {99999, L"Failed to retrieve Connection info. The target connection (key 99999) could not be read: The "
              L"specified connection could not be found."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Acquire(c.key));
    EXPECT_TRUE(target_->LastError.starts_with(c.error)) << Platform::ToUtf8(target_->LastError);
  }
  const Rows errors = ErrorRows();
  ASSERT_FALSE(errors.empty());
  // The wrong password is the first case, yet its row is the last error logged: the two failures
  // without a logon attempt add none after it. The driver's own text is not part of the message
  // column.
  EXPECT_EQ(errors.back(), (std::vector<std::string>{
                               "E", "ODBC Tgt Connection failed. The error returned from the odbc connection attempt is:\n"}));
  // The driver's description may be NULL, and joining a NULL would make the whole text NULL and
  // hide the message from the search.
  for (const auto& row : Repository("SELECT wd_message || '|' || coalesce(wd_db_msg_desc, '') FROM kv_wrk_error_log")) {
    EXPECT_EQ(row[0].find("WrongPw"), std::string::npos) << row[0];
  }
  for (const std::string& line : WarehouseJournal()) EXPECT_EQ(line.find("WrongPw"), std::string::npos) << line;
  // Every slot that failed is free again.
  for (int slot = 0; slot < TargetOperations::kPoolSize; ++slot) {
    // A slot left marked by a failed logon would be missing from the pool's eleven, and repeated
    // failures could use them all up.
    EXPECT_EQ(target_->Slot(slot).connectionKey, TargetAccess::TargetConnectionSlot::kFree);
  }
}

// The target's user and password reach its ODBC logon as texts that end at their first NUL, with
// 16-bit lengths: cut there, the right value with more after it logged on. One that holds a NUL,
// plain or scrambled, or that is longer than a logon carries, fails the lease with the connection
// named before any logon is tried.
TEST_F(TargetPoolTest, AUserOrPasswordThatALogonCannotCarryIsRefusedBeforeTheLogon) {
  // The key must be in effect both while the case table scrambles its password and later when the
  // lease unscrambles it, so it is declared before both.
  ScopedScrambleKey scrambleKey;
  // Built by count, because a string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  const std::wstring cut = L" holds a NUL (U+0000), which would cut it short: nothing was connected.";
  struct Case {
    std::string name;
    std::string user;
    std::string password;
    std::string authentication;
    std::wstring refusal;
  };
  // In the first case the NUL is character 7, after the six of dwuser, and the user is shown with
  // it escaped. The password refusals name only the connection, never the value. The scrambled
  // text is given its length of 11, as otherwise it would end at the NUL after nine characters; it
  // is refused like the plain one, so the check sees the unscrambled value. A length of 70000
  // would wrap to 4464 in 16 bits.
  const Case cases[] = {
      {"NulUser", "dwuser" + nul + "x", kWarehousePassword, "",
       L"The user \"dwuser\\x00x\" of the target connection \"NulUser\" holds a NUL (U+0000) at character 7, which "
       L"would cut it short: nothing was connected."},
      {"NulPassword", "dwuser", kWarehousePassword + nul + "x", "",
       L"The password of the target connection \"NulPassword\"" + cut},
      {"NulScrambled", "dwuser", Platform::ToUtf8(Scramble(std::wstring(L"Dw'secret\0x", 11))), "ExtPwdSecMode~=1;",
       L"The password of the target connection \"NulScrambled\"" + cut},
      {"LongPassword", "dwuser", std::string(70000, 'p'), "",
       L"The password of the target connection \"LongPassword\" is longer than the 32767 characters a logon carries: "
       L"nothing was connected."},
  };
  for (const Case& c : cases) {
    const int key = Seed().AddConnection({.name = c.name,
                                          .odbcSource = "warehouse_" + suffix_,
                                          .databaseId = "dw",
                                          .extractUser = c.user,
                                          .extractPassword = c.password,
                                          .attributes = "OdbcDsnArch~=2;64",
                                          .authentication = c.authentication});
    EXPECT_FALSE(Acquire(key)) << c.name;
    // The whole text is compared, so a refusal that added the password or a driver's message would
    // fail.
    EXPECT_EQ(target_->LastError, c.refusal);
  }
  // The refusals must come before the driver is reached. Even a logon that failed would have left
  // a CONNECT line.
  for (const std::string& line : WarehouseJournal()) EXPECT_FALSE(line.starts_with("CONNECT")) << line;
}

TEST_F(TargetPoolTest, OracleAndPdwSessionsArePreparedAtConnect) {
  WriteAnswers("match equals SELECT DB_NAME()\nrow dwdb\nend\n" + std::string(kPoolCatchAll));
  auto oracle = Acquire(ConnectionOf(DatabaseType::Oracle));
  ASSERT_TRUE(oracle);
  Release(oracle);
  // The quote in the user's name is doubled, so it stays inside the literal. The call is the last
  // line even after the release: Oracle sessions need nothing done when they come back.
  EXPECT_EQ(ScriptedJournal().back(), "{?=CALL DBMS_SESSION.set_identifier('kv''user')}");

  const int pdwKey = ConnectionOf(DatabaseType::Pdw);
  auto pdw = Acquire(pdwKey);
  ASSERT_TRUE(pdw);
  // The database the session starts in is asked at connect and kept with the slot, since the
  // session must be brought back to it later.
  EXPECT_EQ(target_->Slot(pdw->slot).initialDatabase, L"dwdb");
  Execute(pdw->statement, L"USE elsewhere");
  Release(pdw);
  auto again = Acquire(pdwKey);
  Release(again);
  const std::vector<std::string> journal = ScriptedJournal();
  // The first USE dwdb undoes the move to elsewhere when the lease is released. The second belongs
  // to the next release, where nothing had moved: the session is sent back every time, without
  // checking where it is.
  EXPECT_EQ(std::vector<std::string>(journal.end() - 4, journal.end()),
            (std::vector<std::string>{"SELECT DB_NAME()", "USE elsewhere", "USE dwdb", "USE dwdb"}));
}

// A PDW session that cannot go back to its database is closed, never leased again wherever the
// last statements left it: the next lease connects afresh. The work of the lease stands.
TEST_F(TargetPoolTest, APdwSessionThatCannotGoBackToItsDatabaseIsNotLeasedAgain) {
  WriteAnswers("match equals SELECT DB_NAME()\nrow dwdb\nend\nmatch equals USE dwdb\nerror 42000 3802 "
               "Database 'dwdb' does not exist.\nend\n" + std::string(kPoolCatchAll));
  const int pdwKey = ConnectionOf(DatabaseType::Pdw);
  auto pdw = Acquire(pdwKey);
  ASSERT_TRUE(pdw);
  Execute(pdw->statement, L"USE elsewhere");
  // Emptied so that the check after the release can show that a failed return to the database is
  // not passed to the caller as an error of the caller's own work.
  target_->LastError.clear();
  Release(pdw);
  // Checked right after the release: the session is closed at that moment, not when the next lease
  // asks for it.
  EXPECT_FALSE(target_->Slot(pdw->slot).connected);
  EXPECT_EQ(target_->LastError, L"");
  auto again = Acquire(pdwKey);
  ASSERT_TRUE(again);
  Release(again);
  std::vector<std::string> journal = ScriptedJournal();
  // Guards the line below, which steps five back from the end and would be undefined on a shorter
  // journal.
  ASSERT_GE(journal.size(), 5U);
  journal.erase(journal.begin(), journal.end() - 5);
  EXPECT_EQ(journal[0], "USE elsewhere");
  EXPECT_EQ(journal[1], "USE dwdb");
  // The closed slot forces a new logon, which asks for the database again. The last USE dwdb comes
  // from releasing that second lease.
  EXPECT_TRUE(journal[2].starts_with("CONNECT")) << journal[2];
  EXPECT_EQ(journal[3], "SELECT DB_NAME()");
  EXPECT_EQ(journal[4], "USE dwdb");
}

TEST_F(TargetPoolTest, ServerAndDatabaseComeFromTheDriverWhenTheRepositoryHasNone) {
  structKvlConnection record;
  record.connectionKey = ConnectionOf(DatabaseType::Teradata);
  ASSERT_TRUE(metaCom_->GetConnectionInfo(record, false));
  // With the database emptied the repository's answer is incomplete, so the driver has to be asked
  // through a real connection.
  record.databaseId.clear();
  TargetAccess::ConnectionServerAndDatabase answer = target_->GetConnectionServerAndDatabase(record);
  EXPECT_TRUE(answer.Known());
  EXPECT_EQ(answer.server, L"tdlite");
  EXPECT_EQ(answer.database, L"dw");
  EXPECT_EQ(answer.user, L"dwuser");
  EXPECT_EQ(answer.connectFailure, L"");
  record.odbcSource.clear();
  answer = target_->GetConnectionServerAndDatabase(record);
  EXPECT_FALSE(answer.Known());
  // Without an ODBC source no connection is attempted, so this field stays empty and the reason is
  // found only in LastError.
  EXPECT_EQ(answer.connectFailure, L"") << "nothing to connect to";
  EXPECT_EQ(target_->LastError, L"No ODBC source string set");
  // A connection that cannot be made says why.
  record.odbcSource = L"dw";
  // The source above is filled in again to get past the check for a missing one, so that the
  // lookup of this unknown key is what fails.
  record.connectionKey = 99999;
  answer = target_->GetConnectionServerAndDatabase(record);
  EXPECT_FALSE(answer.Known());
  EXPECT_EQ(answer.connectFailure, L"Failed to retrieve Connection info. The target connection (key 99999) could not "
                                   L"be read: The specified connection could not be found.");
  // A driver that cannot tell its server says why; its answer is not taken for an empty name.
  odbc_->AddDataSource("untelling_" + suffix_, TDLITE_DRIVER_PATH,
                       {{"Databases", "dw=" + (folder_ / "dw.db").string()}, {"FailingInformation", "13"}});
  odbc_->Write();
  record.connectionKey = Seed().AddConnection({.name = "untelling", .odbcSource = "untelling_" + suffix_,
                                               .attributes = "OdbcDsnArch~=2;64"});
  // Loads the new connection over the record changed above. Its row names no database, so once
  // more the driver must be asked.
  ASSERT_TRUE(metaCom_->GetConnectionInfo(record, false));
  answer = target_->GetConnectionServerAndDatabase(record);
  EXPECT_FALSE(answer.Known());
  EXPECT_EQ(answer.server, L"");
  // The connection itself was made, so this stays empty. A failed question has its own field, and
  // the caller can tell the two apart.
  EXPECT_EQ(answer.connectFailure, L"");
  EXPECT_EQ(answer.askFailure, L"The driver's information of type 13 could not be read: [tdlite][Teradata Database] "
                               L"Information type 13 could not be read (FailingInformation).");
}

TEST_F(TargetPoolTest, ReportSqlErrorJudgesACodeByItsFlags) {
  // Three outcomes of a call: success with information, an error with native 100, and an error for
  // a missing table. Any other statement succeeds.
  WriteAnswers(
      "match equals warn\ninfo 01000 0 careful\nend\n"
      "match equals no data\nerror 02000 100 nothing found\nend\n"
      "match equals missing\nerror S0002 208 Invalid object name 'gone'.\nend\n" +
      std::string(kPoolCatchAll));
  const int key = ConnectionOf(DatabaseType::SqlServer);
  // The flags go by position. The second accepts information, the third frees the slot when a base
  // table is missing, the fourth accepts no data with native 100, and the fifth switches the
  // judging on. The first is true in every case here.
  constexpr OdbcErrorCheck kEvery{true, true, true, true, true};
  struct Case {
    const char* name;
    std::wstring statement;
    std::optional<SQLRETURN> code;  // the code reported instead of the statement's own
    OdbcErrorCheck check;
    bool reported;
    bool slotKept;
  } cases[] = {
      {"information accepted", L"warn", std::nullopt, kEvery, false, true},
      {"information not accepted", L"warn", std::nullopt, {true, false, false, false, true}, true, true},
      {"no data with native 100 accepted", L"no data", SQLRETURN{SQL_NO_DATA}, kEvery, false, true},
      {"no data with native 100 not accepted", L"no data", SQLRETURN{SQL_NO_DATA}, {true, true, true, false, true},
       true, true},
      // A call that failed outright delivered nothing, whatever its native error.
      {"an error with native 100", L"no data", std::nullopt, {true, true, false, true, true}, true, true},
      {"base table missing, released", L"missing", std::nullopt, kEvery, true, false},
      {"base table missing, kept", L"missing", std::nullopt, {true, true, false, false, true}, true, true},
      {"disabled", L"missing", std::nullopt, {true, true, true, true, false}, false, true},
  };
  for (const Case& c : cases) {
    auto lease = Acquire(key);
    ASSERT_TRUE(lease) << c.name;
    // Old text put there on purpose: an accepted result must clear it, and a reported one must
    // replace it.
    target_->LastError = L"left over";
    // The statement runs even when the case brings its own code, because the argument of value_or
    // is evaluated anyway. That is needed: the handle then holds the diagnostic with native 100,
    // while the code reported is SQL_NO_DATA.
    const SQLRETURN code = c.code.value_or(Execute(lease->statement, c.statement));
    // Counted just before the judging, so the difference is what ReportSqlError alone wrote: one
    // row when it reports, none when it accepts.
    const std::size_t rows = ErrorRows().size();
    EXPECT_EQ(target_->ReportSqlError(lease->slot, code, c.statement, L"It failed.\n", c.check), c.reported)
        << c.name;
    // The statement is remembered in every case, also when the result is accepted or the judging
    // is switched off.
    EXPECT_EQ(target_->LastSql, c.statement) << c.name;
    EXPECT_EQ(ErrorRows().size(), rows + (c.reported ? 1 : 0)) << c.name;
    EXPECT_EQ(target_->LastError.empty(), !c.reported) << c.name;
    EXPECT_EQ(target_->Slot(lease->slot).connectionKey == key, c.slotKept) << c.name;
    if (c.slotKept) Release(lease);
  }
  EXPECT_EQ(ErrorRows().back(), (std::vector<std::string>{"E", "It failed.\n"}));
}

}  // namespace
}  // namespace Kelvarin::Testing
