// The server's request handler over the driver manager and Debian's SQLite driver, reached
// through the shared-memory back end with the server running in this process, so that its
// requests can be counted.

#include "odbc_server/ShmRequestHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_client/KvOdbcDirectBackEnd.h"
#include "odbc_client/KvOdbcShmBackEnd.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/odbc_client/InProcessShmServer.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

using ::testing::HasSubstr;

// The length counts characters. Callers that hold a length in bytes halve it first.
std::u16string Wide(const SQLWCHAR* text, SQLSMALLINT length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length));
}

// The channel's room as the handler sees it: it may be held where it is, so that no more can be
// reserved, as in a shared-memory folder that has no more room.
class HeldRoom final : public IMessageRoom {
 public:
  // Reports the real channel's reservation, so the limit changes what can be added and not what
  // the handler believes it has.
  std::uint64_t Reserved() const override { return channel_.load()->Reserved(); }
  std::uint64_t Reserve(std::uint64_t end) override {
    // The argument is the end to be reached, not an amount to add. With the room held at 4096, a
    // request for 4096 still passes and one for 4097 throws.
    if (end > limit_) throw OdbcCallError("HY001", "no room past " + std::to_string(limit_.load()) + " bytes", ENOSPC);
    return channel_.load()->Reserve(end);
  }
  void Serve(IMessageRoom* channel) { channel_ = channel; }
  // Freezes the room at what the channel has reserved so far. A request must have been served
  // before, since the channel is unknown until then; the requests of SetUp see to that.
  void Hold() { limit_ = Reserved(); }
  void Release() { limit_ = std::numeric_limits<std::uint64_t>::max(); }

 private:
  // Both members are atomic so that the test can change the limit while the server in this process
  // reads it.
  std::atomic<IMessageRoom*> channel_ = nullptr;
  std::atomic<std::uint64_t> limit_ = std::numeric_limits<std::uint64_t>::max();
};

// A call goes from the back end through a channel to the script, which counts it and passes it to
// the handler, and from there to the driver manager and the SQLite driver. The tests compare what
// comes back with the number of requests it took.
class ShmRequestHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Testing::OdbcTestEnvironment odbc(folder_.Path());
    odbc.AddDriver("SQLite3", Testing::OdbcTestEnvironment::SqliteDriverLibrary());
    odbc.AddDataSource(Platform::ToUtf8(Platform::FromSqlWide(dataSource_)), "SQLite3",
                       {{"Database", (folder_ / "test.db").string()}});
    odbc.Write();
    // Stands in for the server's loop. The handler gets the channel's own bytes and capacity but
    // HeldRoom in place of its room, so a test can refuse further reservations at any moment.
    script_->respond = [this](std::uint32_t code, BufferView& fields, const MessageBuffer& out) {
      // The room comes with each message, so it is set again before the handler can ask for it.
      room_.Serve(out.room);
      handler_.Handle(code, fields, {out.bytes, out.capacity, &room_});
    };
    // ODBC needs this order: environment, connection, connect, statement. TearDown goes through it
    // backwards.
    ASSERT_EQ(backEnd_.SQLAllocEnv(&environment_), SQL_SUCCESS);
    ASSERT_EQ(backEnd_.SQLAllocConnect(environment_, &connection_), SQL_SUCCESS);
    ASSERT_EQ(backEnd_.SQLConnectW(connection_, AsSqlWChar(dataSource_), AsSqlWChar(u""), AsSqlWChar(u"")),
              SQL_SUCCESS);
    ASSERT_EQ(backEnd_.SQLAllocStmt(connection_, &statement_), SQL_SUCCESS);
  }
  void TearDown() override {
    backEnd_.SQLFreeStmt(statement_, SQL_DROP);
    backEnd_.SQLDisconnect(connection_);
    backEnd_.SQLFreeConnect(connection_);
    backEnd_.SQLFreeEnv(environment_);
  }

  SQLRETURN Execute(const char16_t* sql) {
    // ODBC refuses to execute on a statement whose result is still open, so the previous one is
    // closed first. Bindings of columns and parameters outlast this close.
    backEnd_.SQLFreeStmt(statement_, SQL_CLOSE);
    return backEnd_.SQLExecDirectW(statement_, AsSqlWChar(sql), SQL_NTS);
  }
  // Gives the state and message as one text, such as a text that starts with "01004 ". Any result
  // but SQL_SUCCESS gives the code instead: 100, SQL_NO_DATA, means that there is no diagnostic.
  std::string FirstRecord(SQLSMALLINT type, KvOdbcHandle handle) {
    SQLWCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLWCHAR message[512] = {};
    SQLSMALLINT length = 0;
    SQLRETURN result = backEnd_.SQLGetDiagRecW(type, handle, 1, state, &nativeError, message, 512, &length);
    if (result != SQL_SUCCESS) return "no record (" + std::to_string(result) + ")";
    return Platform::ToUtf8(Platform::FromSqlWide(state, 5) + L" " + Platform::FromSqlWide(message, length));
  }

  Testing::TempFolder folder_;
  HeldRoom room_;
  // The name is taken from the temporary folder, so folder_ must be declared before it.
  const std::u16string dataSource_ = u"kv_" + Platform::ToSqlWide(Platform::FromUtf8(folder_.Path().filename().string()));
  KvOdbcDirectBackEnd driverManager_;
  ShmRequestHandler handler_{driverManager_};
  std::shared_ptr<Testing::ServerScript> script_ = std::make_shared<Testing::ServerScript>();
  // Declared after the script, the handler and the driver manager, so it is destroyed before them
  // and the server never calls into members that are gone.
  KvOdbcShmBackEnd backEnd_{DsnArchitecture::Bits32, std::make_unique<Testing::InProcessShmServerFactory>(script_)};
  KvOdbcHandle environment_;
  KvOdbcHandle connection_;
  KvOdbcHandle statement_;
};

TEST_F(ShmRequestHandlerTest, ThreeRowsAreServedByOneFetchRequest) {
  ASSERT_EQ(Execute(u"SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3"), SQL_SUCCESS);
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_SLONG, &value, sizeof value, &indicator), SQL_SUCCESS);
  for (SQLINTEGER expected : {1, 2, 3}) {
    ASSERT_EQ(backEnd_.SQLFetch(statement_), SQL_SUCCESS);
    EXPECT_EQ(value, expected);
  }
  // The end of the result came with the rows, so even this fourth call costs no request.
  EXPECT_EQ(backEnd_.SQLFetch(statement_), SQL_NO_DATA);
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 1u);
}

TEST_F(ShmRequestHandlerTest, LongResultsComeInGrowingReplies) {
  ASSERT_EQ(Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) SELECT i FROM n"),
            SQL_SUCCESS);
  SQLINTEGER value = 0;
  // A length of 0 is fine for a C type of fixed size, for which ODBC ignores the length.
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_SLONG, &value, 0, nullptr), SQL_SUCCESS);
  SQLINTEGER sum = 0;
  while (backEnd_.SQLFetch(statement_) == SQL_SUCCESS) sum += value;
  // The sum of 1 to 100 is 5050, so a lost or repeated row would show.
  EXPECT_EQ(sum, 5050);
  // The first three replies carry 56 rows, which leaves 44 for the fourth. It also brings the end,
  // or there would be a fifth request.
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 4u);  // 8, 16, 32 and the rest
}

// Its values are read with SQLGetData, which reads the row the driver stands on: no row of such a
// result is fetched ahead of the one the client reads, and each value comes in parts, whole.
TEST_F(ShmRequestHandlerTest, AResultWithAnUnboundColumnIsFetchedARowAtATimeAndReadInParts) {
  ASSERT_EQ(Execute(u"SELECT 'abcdef' UNION ALL SELECT 'ghijklmnop' UNION ALL SELECT 'x'"), SQL_SUCCESS);
  std::u16string values;
  while (backEnd_.SQLFetch(statement_) == SQL_SUCCESS) {
    // Room for three characters and the terminator, so "abcdef" comes as "abc" and "def" before
    // SQL_NO_DATA.
    SQLWCHAR part[4] = {};
    SQLLEN indicator = 0;
    for (SQLRETURN rc; (rc = backEnd_.SQLGetData(statement_, 1, SQL_C_WCHAR, part, sizeof part, &indicator)) !=
                       SQL_NO_DATA;) {
      ASSERT_TRUE(Succeeded(rc)) << FirstRecord(SQL_HANDLE_STMT, statement_);
      // The indicator holds the bytes that were left before this call, not the bytes delivered.
      // For "ghijklmnop" it gives 20, 14, 8 and 2, which are 10, 7, 4 and 1 characters, cut to
      // parts of 3, 3, 3 and 1.
      values += Wide(part, static_cast<SQLSMALLINT>(std::min<SQLLEN>(indicator / 2, 3)));
    }
    values += u"|";
  }
  EXPECT_EQ(values, u"abcdef|ghijklmnop|x|");
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 4u);  // a row each, then the end
}

TEST_F(ShmRequestHandlerTest, ARowWithInformationEndsItsReplyAndKeepsItsDiagnostics) {
  ASSERT_EQ(Execute(u"SELECT 'abcdef' UNION ALL SELECT 'x'"), SQL_SUCCESS);
  // Three characters and the terminator fit, so the first row is cut, with a warning, and the
  // second is not.
  SQLWCHAR text[4] = {};
  SQLLEN indicator = 0;
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_WCHAR, text, sizeof text, &indicator), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFetch(statement_), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Wide(text, 3), u"abc");
  // The whole value's length in bytes, six characters of two bytes, although three were delivered.
  EXPECT_EQ(indicator, 12);
  EXPECT_THAT(FirstRecord(SQL_HANDLE_STMT, statement_), ::testing::StartsWith("01004 "));
  ASSERT_EQ(backEnd_.SQLFetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(Wide(text, 1), u"x");
  // The second row needs a request of its own. Had the server fetched it along with the first, the
  // driver would have replaced the diagnostics that the client reads in between.
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 2u);
}

TEST_F(ShmRequestHandlerTest, AnInputValueLongerThanItsBoundLengthArrivesWhole) {
  ASSERT_EQ(Execute(u"CREATE TABLE t (label VARCHAR(400))"), SQL_SUCCESS);
  const std::u16string label(300, u'q');
  // With SQL_NTS the value ends at its terminator, so the client has to measure 300 characters and
  // may not go by the bound length of 0.
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(backEnd_.SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 400, 0,
                                      const_cast<char16_t*>(label.c_str()), 0, &nts),
            SQL_SUCCESS);
  // The driver's call takes the value now, not at the binding, so the label and its indicator must
  // still be alive here. The close inside Execute leaves the parameter bound.
  ASSERT_EQ(Execute(u"INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  // Drops the pointers to the label, as the next statement has no parameter.
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_RESET_PARAMS), SQL_SUCCESS);
  ASSERT_EQ(Execute(u"SELECT length(label) FROM t"), SQL_SUCCESS);
  SQLINTEGER length = 0;
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_SLONG, &length, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(length, 300);
}

// A row once fetched must be sent: each is fetched only once room for it is reserved.
TEST_F(ShmRequestHandlerTest, AFetchEndsItsReplyWhereNoRoomIsLeftForAFurtherRowAndLosesNoRow) {
  // The format pads each number with zeros to 1000 characters, so the rows are large and of equal
  // size.
  ASSERT_EQ(Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                    u"SELECT i, printf('%01000d', i) FROM n"),
            SQL_SUCCESS);
  SQLINTEGER value = 0;
  char text[2000] = {};
  SQLLEN indicator = 0;
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_SLONG, &value, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 2, SQL_C_CHAR, text, sizeof text, &indicator), SQL_SUCCESS);
  // Two such rows fit the channel's first page, a third's room is not there.
  room_.Hold();
  std::vector<SQLINTEGER> rows;
  while (backEnd_.SQLFetch(statement_) == SQL_SUCCESS) {
    rows.push_back(value);
    EXPECT_EQ(indicator, 1000);
  }
  // The numbers in order show that a reply cut short neither drops the row it had no room for nor
  // sends one twice.
  EXPECT_EQ(rows, (std::vector<SQLINTEGER>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // At two rows a reply, ten rows take five requests. The end of the result may need one more,
  // hence a lower bound.
  EXPECT_GE(script_->Count(ShmRequest::Fetch), 5u);
}

// A call whose reply could not be given room afterwards fails before the driver makes it, so
// that what the call would have done or taken (a row, a statement run, a diagnostic record, a
// data source of the list) waits for the next call. The failure carries the system's error.
TEST_F(ShmRequestHandlerTest, ACallWhoseReplyCannotBeGivenRoomFailsBeforeTheDriverMakesIt) {
  // Runs a call that must fail for want of room. It records failures without leaving the test, and
  // the text names the step that broke.
  auto expectNoRoom = [](const std::function<void()>& call, const char* what) {
    try {
      call();
      ADD_FAILURE() << what << ": no exception";
    } catch (const OdbcCallError& error) {
      // Both values are thrown by HeldRoom on the server's side, so finding them here also shows
      // that the state and the system error pass through the channel intact.
      EXPECT_EQ(error.State(), "HY001") << what;
      EXPECT_EQ(error.SystemError(), ENOSPC) << what;
    }
  };
  ASSERT_EQ(Execute(u"SELECT 1, 'a' UNION ALL SELECT 2, 'b'"), SQL_SUCCESS);
  SQLINTEGER value = 0;
  // The values have one character, yet the fetch must fail: the server asks for room by the size
  // of the bound buffer, because the value's length is unknown until the row is fetched.
  char text[8000] = {};
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_SLONG, &value, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 2, SQL_C_CHAR, text, sizeof text, nullptr), SQL_SUCCESS);
  room_.Hold();
  expectNoRoom([&] { backEnd_.SQLFetch(statement_); }, "a row larger than the room");
  room_.Release();
  // The refused fetch did not move the driver, so the first row is still the next one.
  ASSERT_EQ(backEnd_.SQLFetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_UNBIND), SQL_SUCCESS);

  ASSERT_EQ(Execute(u"CREATE TABLE t (label VARCHAR(10))"), SQL_SUCCESS);
  // Each call below needs more than the one before made the channel reserve.
  std::vector<SQLWCHAR> output(10000);
  SQLLEN indicator = 0;
  // The buffer of 20000 bytes matches the 10000 characters of the vector. An output value may fill
  // it, so that much room must be there before the statement runs.
  ASSERT_EQ(backEnd_.SQLBindParameter(statement_, 1, SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, output.data(),
                                      20000, &indicator),
            SQL_SUCCESS);
  room_.Hold();
  expectNoRoom([&] { Execute(u"INSERT INTO t VALUES (?)"); }, "an output value larger than the room");
  room_.Release();
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_RESET_PARAMS), SQL_SUCCESS);
  ASSERT_EQ(Execute(u"SELECT count(*) FROM t"), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_SLONG, &value, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFetch(statement_), SQL_SUCCESS);
  // The table is still empty, so the refused INSERT was not run by the driver.
  EXPECT_EQ(value, 0);

  ASSERT_EQ(Execute(u"SELEC oops"), SQL_ERROR);
  SQLWCHAR state[6] = {};
  SQLINTEGER nativeError = 0;
  // 16000 characters are 32000 bytes, more than the output value above asked for.
  std::vector<SQLWCHAR> message(16000);
  SQLSMALLINT length = 0;
  // SQLErrorW removes the record it returns. A record taken from the driver for a reply that could
  // not be sent would be lost.
  auto takeRecord = [&] {
    return backEnd_.SQLErrorW(KvOdbcHandle(), KvOdbcHandle(), statement_, state, &nativeError, message.data(), 16000,
                              &length);
  };
  room_.Hold();
  expectNoRoom(takeRecord, "a diagnostic record larger than the room");
  room_.Release();
  // The same record is still there, so the refused call did not take it.
  ASSERT_EQ(takeRecord(), SQL_SUCCESS);
  EXPECT_THAT(Platform::ToUtf8(Platform::FromSqlWide(message.data(), length)), HasSubstr("syntax error"));

  // The list of data sources moves on with each call the driver manager answers.
  constexpr SQLSMALLINT kLongest = std::numeric_limits<SQLSMALLINT>::max();
  // With 32767 characters each, the name and the description together ask for 131068 bytes.
  std::vector<SQLWCHAR> name(kLongest);
  std::vector<SQLWCHAR> description(kLongest);
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT descriptionLength = 0;
  auto nextDataSource = [&] {
    return backEnd_.SQLDataSourcesW(environment_, SQL_FETCH_NEXT, name.data(), kLongest, &nameLength,
                                    description.data(), kLongest, &descriptionLength);
  };
  room_.Hold();
  expectNoRoom(nextDataSource, "a data source's name and description longer than the room");
  room_.Release();
  ASSERT_EQ(nextDataSource(), SQL_SUCCESS);
  // The driver manager keeps the position in the list. Had the refused call reached it, this call
  // would have gone past the first entry.
  EXPECT_EQ(Wide(name.data(), nameLength), dataSource_) << "the first data source was skipped";
}

TEST_F(ShmRequestHandlerTest, ErrorsComeWithTheDriversDiagnosticsInEveryForm) {
  ASSERT_EQ(Execute(u"SELEC oops"), SQL_ERROR);
  EXPECT_THAT(FirstRecord(SQL_HANDLE_STMT, statement_), HasSubstr("syntax error"));
  SQLINTEGER records = 0;
  // Record 0 is the header, whose number field counts the records. SQLGetDiagRecW above has read
  // the record without removing it, so the count is still 1.
  EXPECT_EQ(backEnd_.SQLGetDiagFieldW(SQL_HANDLE_STMT, statement_, 0, SQL_DIAG_NUMBER, &records, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(records, 1);
  SQLWCHAR state[6] = {};
  SQLINTEGER nativeError = 0;
  SQLWCHAR message[256] = {};
  SQLSMALLINT length = 0;
  // This form takes the record away, which is why the faulty statement is run again below.
  ASSERT_EQ(backEnd_.SQLErrorW(KvOdbcHandle(), KvOdbcHandle(), statement_, state, &nativeError, message, 256, &length),
            SQL_SUCCESS);
  EXPECT_THAT(Platform::ToUtf8(Platform::FromSqlWide(message, length)), HasSubstr("syntax error"));
  // A message cut to a small buffer still fits it, terminator included.
  SQLWCHAR small[8];
  ASSERT_EQ(Execute(u"SELEC oops"), SQL_ERROR);
  EXPECT_EQ(backEnd_.SQLGetDiagRecW(SQL_HANDLE_STMT, statement_, 1, state, &nativeError, small, 8, &length),
            SQL_SUCCESS_WITH_INFO);
  // Seven characters and the terminator fill the eight places.
  EXPECT_EQ(std::char_traits<char16_t>::length(reinterpret_cast<char16_t*>(small)), 7u);
}

TEST_F(ShmRequestHandlerTest, InformationAndAttributesKeepTheirKinds) {
  SQLSMALLINT length = 0;
  // Without a buffer the call just reports the length, in bytes: "SQLite" has six characters of
  // two bytes.
  ASSERT_EQ(backEnd_.SQLGetInfoW(connection_, SQL_DBMS_NAME, nullptr, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 12);
  SQLWCHAR name[7] = {};
  ASSERT_EQ(backEnd_.SQLGetInfoW(connection_, SQL_DBMS_NAME, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_EQ(Wide(name, 6), u"SQLite");
  // A start value that the driver does not give, so that a call that wrote nothing would be
  // noticed. The 7 for autocommit below serves the same purpose.
  SQLUSMALLINT transactions = 99;
  ASSERT_EQ(backEnd_.SQLGetInfoW(connection_, SQL_TXN_CAPABLE, &transactions, sizeof transactions, nullptr),
            SQL_SUCCESS);
  EXPECT_NE(transactions, 99);
  SQLUINTEGER autocommit = 7;
  ASSERT_EQ(backEnd_.SQLGetConnectAttrW(connection_, SQL_ATTR_AUTOCOMMIT, &autocommit, sizeof autocommit, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_ON);

  ASSERT_EQ(Execute(u"SELECT 42 AS answer"), SQL_SUCCESS);
  SQLWCHAR column[16] = {};
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  // Here the buffer size and the returned length count characters.
  ASSERT_EQ(backEnd_.SQLDescribeColW(statement_, 1, column, 16, &length, &sqlType, &size, &digits, &nullable),
            SQL_SUCCESS);
  EXPECT_EQ(Wide(column, length), u"answer");
  SQLLEN number = 0;
  ASSERT_EQ(backEnd_.SQLColAttributesW(statement_, 1, SQL_COLUMN_NAME, column, sizeof column, &length, &number),
            SQL_SUCCESS);
  // SQLColAttributesW counts in bytes, unlike the call above, so its length is halved.
  EXPECT_EQ(Wide(column, length / 2), u"answer");
  ASSERT_EQ(backEnd_.SQLColAttributesW(statement_, 1, SQL_COLUMN_TYPE, column, sizeof column, &length, &number),
            SQL_SUCCESS);
  // The numeric attribute comes back through the last argument and must agree with the type that
  // SQLDescribeColW gave.
  EXPECT_EQ(number, sqlType);
}

TEST_F(ShmRequestHandlerTest, CatalogCallsAnswerWithRows) {
  ASSERT_EQ(Execute(u"CREATE TABLE catalogued (first INTEGER, second TEXT)"), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_CLOSE), SQL_SUCCESS);
  // The null catalog, schema and column names set no restriction, so the table name alone selects
  // the rows.
  ASSERT_EQ(backEnd_.SQLColumnsW(statement_, nullptr, 0, nullptr, 0, AsSqlWChar(u"catalogued"), SQL_NTS, nullptr, 0),
            SQL_SUCCESS);
  SQLWCHAR name[32];
  SQLLEN indicator = 0;
  // ODBC puts the column's name in the fourth column of this result.
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 4, SQL_C_WCHAR, name, sizeof name, &indicator), SQL_SUCCESS);
  std::vector<std::u16string> names;
  while (backEnd_.SQLFetch(statement_) == SQL_SUCCESS) names.push_back(Wide(name, static_cast<SQLSMALLINT>(indicator / 2)));
  // ODBC orders these rows by the position of the column in its table, so the names come as the
  // table declares them.
  EXPECT_THAT(names, ::testing::ElementsAre(u"first", u"second"));
}

// A close, an unbind or a parameter reset that would change nothing on the server is answered by
// the client: the close after a statement that left no result and no diagnostic, the others on
// a statement with nothing bound. A result, a binding or a diagnostic is the server's to clear.
TEST_F(ShmRequestHandlerTest, FreesThatWouldChangeNothingOnTheServerCostNoRequest) {
  // Counts the requests that reached the server since the fixture began, those from the close
  // inside Execute included.
  auto frees = [&] { return script_->Count(ShmRequest::FreeStmt); };
  ASSERT_EQ(Execute(u"CREATE TABLE t (k INTEGER)"), SQL_SUCCESS);
  ASSERT_EQ(Execute(u"INSERT INTO t VALUES (1)"), SQL_SUCCESS);
  for (SQLUSMALLINT option : {SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS}) {
    EXPECT_EQ(backEnd_.SQLFreeStmt(statement_, option), SQL_SUCCESS);
  }
  EXPECT_EQ(frees(), 0u);

  ASSERT_EQ(Execute(u"SELECT k FROM t"), SQL_SUCCESS);
  SQLINTEGER value = 0;
  ASSERT_EQ(backEnd_.SQLBindCol(statement_, 1, SQL_C_SLONG, &value, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_UNBIND), SQL_SUCCESS);
  // One request for the close of an open result and one for the unbind of a bound column.
  EXPECT_EQ(frees(), 2u);
  EXPECT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_UNBIND), SQL_SUCCESS);
  // Nothing is bound after the first unbind, so the client answers the second by itself.
  EXPECT_EQ(frees(), 2u);

  // The statement fails and leaves no result, but it leaves a diagnostic, and that alone must send
  // the close to the server.
  ASSERT_EQ(backEnd_.SQLExecDirectW(statement_, AsSqlWChar(u"INSERT INTO missing VALUES (1)"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(backEnd_.SQLFreeStmt(statement_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(frees(), 3u);
  // The diagnostic is gone, so the close did its work on the server.
  EXPECT_EQ(FirstRecord(SQL_HANDLE_STMT, statement_), "no record (100)");
}

// After a close answered by the client, a call that would tell an executed statement from a
// closed one finds it closed, as it does in process: the close reaches the server first.
TEST_F(ShmRequestHandlerTest, CallsAfterACloseAnsweredByTheClientFindTheStatementClosed) {
  ASSERT_EQ(Execute(u"CREATE TABLE t (k INTEGER)"), SQL_SUCCESS);
  KvOdbcHandle environment;
  KvOdbcHandle connection;
  KvOdbcHandle inProcess;
  // A second set of handles goes straight to the driver manager, with the same data source, as the
  // measure for the answers through shared memory.
  ASSERT_EQ(driverManager_.SQLAllocEnv(&environment), SQL_SUCCESS);
  ASSERT_EQ(driverManager_.SQLAllocConnect(environment, &connection), SQL_SUCCESS);
  ASSERT_EQ(driverManager_.SQLConnectW(connection, AsSqlWChar(dataSource_), AsSqlWChar(u""), AsSqlWChar(u"")),
            SQL_SUCCESS);
  ASSERT_EQ(driverManager_.SQLAllocStmt(connection, &inProcess), SQL_SUCCESS);

  // The answers of each call, and the first diagnostic after each.
  auto run = [](IKvOdbcBackEnd& odbc, KvOdbcHandle statement) {
    std::vector<std::string> outcome;
    auto note = [&](const char* call, SQLRETURN result) {
      SQLWCHAR state[6] = {};
      SQLINTEGER nativeError = 0;
      SQLSMALLINT length = 0;
      // The call passes no message buffer and may thus report a cut message, so anything but
      // SQL_NO_DATA counts as a diagnostic.
      const bool diagnosed =
          odbc.SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &nativeError, nullptr, 0, &length) != SQL_NO_DATA;
      outcome.push_back(std::string(call) + " " + std::to_string(result) +
                        (diagnosed ? " " + Platform::ToUtf8(Platform::FromSqlWide(state, 5)) : ""));
    };
    SQLLEN rows = -7;
    SQLSMALLINT columns = -7;
    note("insert", odbc.SQLExecDirectW(statement, AsSqlWChar(u"INSERT INTO t VALUES (1)"), SQL_NTS));
    note("row count", odbc.SQLRowCount(statement, &rows));
    note("close", odbc.SQLFreeStmt(statement, SQL_CLOSE));
    // The close before this call is one the client could answer alone. Here the difference between
    // executed and closed becomes visible, so it has to reach the server first.
    note("row count", odbc.SQLRowCount(statement, &rows));
    note("close", odbc.SQLFreeStmt(statement, SQL_CLOSE));
    note("columns", odbc.SQLNumResultCols(statement, &columns));
    note("insert", odbc.SQLExecDirectW(statement, AsSqlWChar(u"INSERT INTO t VALUES (2)"), SQL_NTS));
    note("close", odbc.SQLFreeStmt(statement, SQL_CLOSE));
    note("fetch", odbc.SQLFetch(statement));
    return outcome;
  };
  const std::vector<std::string> expected = run(driverManager_, inProcess);
  EXPECT_EQ(run(backEnd_, statement_), expected);
  // SQL_SUCCESS and no state after the INSERT, against another answer once the statement is
  // closed. Without this difference the comparison above would prove nothing.
  EXPECT_EQ(expected[1], "row count 0");
  EXPECT_NE(expected[3], "row count 0");
  // The run closes three times and three requests arrive, so a close held back by the client is
  // sent once and not repeated.
  EXPECT_EQ(script_->Count(ShmRequest::FreeStmt), 3u);

  // TearDown frees the fixture's own handles, so these are freed here, the statement first and the
  // environment last.
  driverManager_.SQLFreeStmt(inProcess, SQL_DROP);
  driverManager_.SQLDisconnect(connection);
  driverManager_.SQLFreeConnect(connection);
  driverManager_.SQLFreeEnv(environment);
}

TEST_F(ShmRequestHandlerTest, HandlesTheServerNeverGaveOutAreInvalid) {
  const KvOdbcHandle unknown(999);
  SQLINTEGER nativeError = 0;
  SQLSMALLINT count = 0;
  SQLLEN rows = 0;
  KvOdbcHandle made;
  // The calls run while the list is built and are compared afterwards, so one wrong answer does
  // not keep the others from being checked.
  const std::vector<std::pair<const char*, SQLRETURN>> results = {
      {"SQLFreeEnv", backEnd_.SQLFreeEnv(unknown)},
      {"SQLFreeConnect", backEnd_.SQLFreeConnect(unknown)},
      {"SQLAllocConnect", backEnd_.SQLAllocConnect(unknown, &made)},
      {"SQLConnectW", backEnd_.SQLConnectW(unknown, AsSqlWChar(u"x"), AsSqlWChar(u""), AsSqlWChar(u""))},
      {"SQLDisconnect", backEnd_.SQLDisconnect(unknown)},
      {"SQLAllocStmt", backEnd_.SQLAllocStmt(unknown, &made)},
      {"SQLFreeStmt", backEnd_.SQLFreeStmt(unknown, SQL_DROP)},
      {"SQLRowCount", backEnd_.SQLRowCount(unknown, &rows)},
      {"SQLNumResultCols", backEnd_.SQLNumResultCols(unknown, &count)},
      {"SQLGetInfoW", backEnd_.SQLGetInfoW(unknown, SQL_DBMS_NAME, nullptr, 0, &count)},
      {"SQLGetDiagRecW", backEnd_.SQLGetDiagRecW(SQL_HANDLE_STMT, unknown, 1, nullptr, &nativeError, nullptr, 0, &count)},
      {"SQLErrorW", backEnd_.SQLErrorW(KvOdbcHandle(), unknown, KvOdbcHandle(), nullptr, &nativeError, nullptr, 0, &count)},
  };
  for (const auto& [call, result] : results) EXPECT_EQ(result, SQL_INVALID_HANDLE) << call;
}

TEST_F(ShmRequestHandlerTest, ARequestItCannotCarryOutIsAServerError) {
  std::uint8_t buffer[64] = {};
  // There is no room object here: the reply has just these 64 bytes.
  const MessageBuffer out{buffer, sizeof buffer, nullptr};
  // A view of length 0, so the first field a request tries to read is already past its end.
  BufferView fields(buffer, 0);
  EXPECT_THROW(
      {
        try {
          // The inner handler checks the text and throws again, so that EXPECT_THROW can still
          // check the type.
          handler_.Handle(11, fields, out);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "Unknown request code 11");
          throw;
        }
      },
      std::runtime_error);
  // A request shorter than its fields: the reader's broken invariant, answered as a server error.
  EXPECT_THROW(handler_.Handle(static_cast<std::uint32_t>(ShmRequest::FreeStmt), fields, out),
               std::logic_error);
}

}  // namespace
}  // namespace Kelvarin
