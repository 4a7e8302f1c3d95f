// The dispatcher against the real driver manager and Debian's SQLite driver, and, for what a
// driver cannot show, against a recording back end.

#include "odbc_client/KvOdbcDispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "odbc_client/KvOdbcDirectBackEnd.h"
#include "odbc_client/KvOdbcShmBackEnd.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/odbc_client/RecordingBackEnd.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr SQLRETURN kInvalidHandle = SQL_INVALID_HANDLE;

// The shared-memory back end is made for Bits32 and the direct one serves Bits64, so the
// architecture given at connect decides which of the two a connection uses.
std::vector<std::unique_ptr<IKvOdbcBackEnd>> BackEndsOverDriverManager() {
  std::vector<std::unique_ptr<IKvOdbcBackEnd>> backEnds;
  backEnds.push_back(std::make_unique<KvOdbcShmBackEnd>(DsnArchitecture::Bits32));
  backEnds.push_back(std::make_unique<KvOdbcDirectBackEnd>());
  return backEnds;
}

// The first diagnostic record of a handle as "STATE message".
std::string FirstRecord(KvOdbcDispatcher& dispatcher, SQLSMALLINT type, KvOdbcHandle handle) {
  // Five characters of SQLSTATE and the terminating NUL.
  SQLWCHAR state[6] = {};
  SQLINTEGER nativeError = 0;
  SQLWCHAR message[512] = {};
  SQLSMALLINT length = 0;
  SQLRETURN result = dispatcher.SQLGetDiagRecW(type, handle, 1, state, &nativeError, message, 512, &length);
  // SQL_SUCCESS_WITH_INFO counts as no record too, so a message cut to fit the 512 characters
  // would show as "no record (1)". A handle without diagnostics gives "no record (100)", 100 being
  // SQL_NO_DATA.
  if (result != SQL_SUCCESS) return "no record (" + std::to_string(result) + ")";
  return Platform::ToUtf8(Platform::FromSqlWide(state, 5) + L" " + Platform::FromSqlWide(message, length));
}

// Gives a test a dispatcher over both real back ends and a SQLite data source in a folder of its
// own. Handles made through the New... helpers are noted down, so that TearDown can free them even
// when an ASSERT ended the test early.
class DispatcherOverDriverManagerTest : public ::testing::Test {
 protected:
  // The data source is named after the test's own folder: the driver manager keeps what it read
  // of the configuration for a while, and tests that run in one process must not see each
  // other's data sources.
  void SetUp() override {
    Testing::OdbcTestEnvironment odbc(folder_.Path());
    odbc.AddDriver("SQLite3", Testing::OdbcTestEnvironment::SqliteDriverLibrary());
    // All connections of a test to this source open the same test.db, which is how one connection
    // can see what another has committed.
    odbc.AddDataSource(Platform::ToUtf8(Platform::FromSqlWide(dataSource_)), "SQLite3",
                       {{"Database", (folder_ / "test.db").string()}});
    odbc.Write();
  }
  // Whatever a test left allocated goes, so that the driver manager starts afresh for the next
  // test when they all run in one process.
  void TearDown() override {
    // Children go before parents: statements, then connections, then environments, because a
    // driver may refuse to disconnect while a statement is still allocated. The results are
    // ignored, since a test may have freed some handles itself. Such a handle only answers
    // SQL_INVALID_HANDLE here, and as values are not given out twice it cannot hit a newer object.
    for (KvOdbcHandle statement : statements_) dispatcher_.SQLFreeStmt(statement, SQL_DROP);
    for (KvOdbcHandle connection : connections_) {
      // Disconnecting a connection that is not connected succeeds quietly, so no check is needed
      // before it.
      dispatcher_.SQLDisconnect(connection);
      dispatcher_.SQLFreeConnect(connection);
    }
    for (KvOdbcHandle environment : environments_) dispatcher_.SQLFreeEnv(environment);
  }

  SQLRETURN Connect(KvOdbcHandle connection, DsnArchitecture architecture = DsnArchitecture::Bits64) {
    return ConnectTo(connection, dataSource_, architecture);
  }
  SQLRETURN ConnectTo(KvOdbcHandle connection, const std::u16string& dataSource,
                      DsnArchitecture architecture = DsnArchitecture::Bits64) {
    return dispatcher_.SQLConnectWithArchitectureW(connection, dataSource, u"user",
                                                   u"secret", architecture);
  }
  KvOdbcHandle NewEnvironment() {
    KvOdbcHandle environment;
    // EXPECT and not ASSERT, as in the other helpers that return a value: ASSERT returns without
    // one and compiles only in void functions.
    EXPECT_EQ(dispatcher_.SQLAllocEnv(&environment), SQL_SUCCESS);
    environments_.push_back(environment);
    return environment;
  }
  KvOdbcHandle NewConnection(KvOdbcHandle environment) {
    KvOdbcHandle connection;
    EXPECT_EQ(dispatcher_.SQLAllocConnect(environment, &connection), SQL_SUCCESS);
    connections_.push_back(connection);
    return connection;
  }
  KvOdbcHandle NewStatement(KvOdbcHandle connection) {
    KvOdbcHandle statement;
    EXPECT_EQ(dispatcher_.SQLAllocStmt(connection, &statement), SQL_SUCCESS);
    statements_.push_back(statement);
    return statement;
  }
  SQLRETURN Execute(KvOdbcHandle statement, const char16_t* sql) {
    return dispatcher_.SQLExecDirectW(statement, AsSqlWChar(sql), SQL_NTS);
  }
  // Runs "SELECT <value>" and returns the integer fetched.
  SQLINTEGER SelectNumber(KvOdbcHandle statement, int value) {
    std::u16string sql = u"SELECT " + Platform::ToSqlWide(std::to_wstring(value));
    EXPECT_EQ(dispatcher_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(Execute(statement, sql.c_str()), SQL_SUCCESS);
    SQLINTEGER number = 0;
    SQLLEN indicator = 0;
    // Bound in every call and before the fetch, because the target is a local of this call and
    // SQL_CLOSE does not remove an earlier binding.
    EXPECT_EQ(dispatcher_.SQLBindCol(statement, 1, SQL_C_SLONG, &number, sizeof number, &indicator), SQL_SUCCESS);
    EXPECT_EQ(dispatcher_.SQLFetch(statement), SQL_SUCCESS);
    return number;
  }

  // Must stay ahead of dataSource_, whose initializer reads the folder's path; members are
  // initialized in the order of their declaration.
  Testing::TempFolder folder_;
  const std::u16string dataSource_ = u"kv_" + Platform::ToSqlWide(Platform::FromUtf8(folder_.Path().filename().string()));
  KvOdbcDispatcher dispatcher_{BackEndsOverDriverManager()};
  std::vector<KvOdbcHandle> environments_;
  std::vector<KvOdbcHandle> connections_;
  std::vector<KvOdbcHandle> statements_;
};

TEST_F(DispatcherOverDriverManagerTest, HandlesComeFromOneCounterAndAreNeverGivenOutTwice) {
  KvOdbcHandle environment = NewEnvironment();
  KvOdbcHandle connection = NewConnection(environment);
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle statement = NewStatement(connection);
  KvOdbcHandle secondEnvironment = NewEnvironment();

  // The four kinds of allocation draw on the same counter: environment 1, connection 2, statement
  // 3, second environment 4.
  EXPECT_EQ(environment.Value(), 1u);
  EXPECT_EQ(connection.Value(), 2u);
  EXPECT_EQ(statement.Value(), 3u);
  EXPECT_EQ(secondEnvironment.Value(), 4u);

  ASSERT_EQ(dispatcher_.SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLFetch(statement), kInvalidHandle);
  // The dropped statement had the value 3, and its successor gets 5 and not 3 again, so a stale
  // handle cannot come to mean a newer statement.
  EXPECT_EQ(NewStatement(connection).Value(), 5u);
  EXPECT_EQ(dispatcher_.SQLAllocEnv(nullptr), SQL_ERROR);
}

TEST_F(DispatcherOverDriverManagerTest, UnknownHandlesOfEveryKindGiveInvalidHandle) {
  // Nothing is allocated in this test and the counter starts at 1, so 77 belongs to no object of
  // any kind.
  const KvOdbcHandle unknown(77);
  KvOdbcHandle output;
  SQLWCHAR text[8];
  SQLSMALLINT length = 0;
  SQLLEN number = 0;
  SQLINTEGER integer = 0;
  EXPECT_EQ(dispatcher_.SQLAllocConnect(unknown, &output), kInvalidHandle);
  EXPECT_EQ(Connect(unknown), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLAllocStmt(unknown, &output), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLDisconnect(unknown), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLSetConnectOptionW(unknown, SQL_LOGIN_TIMEOUT, 5), kInvalidHandle);
  // SQLGetInfoW takes the size of its buffer in bytes, hence sizeof, while SQLGetDiagRecW further
  // down takes it in characters, hence 8 for the same array.
  EXPECT_EQ(dispatcher_.SQLGetInfoW(unknown, SQL_DBMS_NAME, text, sizeof text, &length), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLFreeStmt(unknown, SQL_CLOSE), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLFreeConnect(unknown), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLFreeEnv(unknown), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLExecDirectW(unknown, AsSqlWChar(u"SELECT 1"), SQL_NTS), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLBindCol(unknown, 1, SQL_C_SLONG, &integer, 4, &number), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLFetch(unknown), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLRowCount(unknown, &number), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLMoreResults(unknown), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLBindParameter(unknown, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &integer, 4,
                                         &number),
            kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLColumnsW(unknown, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLNumResultCols(unknown, &length), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLColAttributesW(unknown, 1, SQL_COLUMN_NAME, text, sizeof text, &length, &number),
            kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLDescribeColW(unknown, 1, text, 8, &length, &length, nullptr, &length, &length),
            kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLTablesW(unknown, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), kInvalidHandle);
  // The handle is looked up for each handle type, descriptors included, and an unknown one gives
  // SQL_INVALID_HANDLE rather than SQL_NO_DATA, which would mean a known handle without records.
  for (SQLSMALLINT type : {SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT, SQL_HANDLE_DESC}) {
    EXPECT_EQ(dispatcher_.SQLGetDiagRecW(type, unknown, 1, text, &integer, text, 8, &length), kInvalidHandle);
    EXPECT_EQ(dispatcher_.SQLGetDiagFieldW(type, unknown, 0, SQL_DIAG_NUMBER, &integer, 0, nullptr), kInvalidHandle);
  }
  // SQLErrorW picks its handle from the three it is given; with all of them null there is none to
  // ask.
  EXPECT_EQ(dispatcher_.SQLErrorW(KvOdbcHandle(), KvOdbcHandle(), KvOdbcHandle(), text, &integer, text, 8, &length),
            kInvalidHandle);
}

// Frees a whole chain from the statement up to the environment and uses the handles again after
// their release. The second use must be answered by the dispatcher with SQL_INVALID_HANDLE and
// must not reach a driver with a handle that is gone.
TEST_F(DispatcherOverDriverManagerTest, FreedHandlesGiveInvalidHandle) {
  KvOdbcHandle environment = NewEnvironment();
  KvOdbcHandle connection = NewConnection(environment);
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle statement = NewStatement(connection);

  EXPECT_EQ(dispatcher_.SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLFreeStmt(statement, SQL_DROP), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLDisconnect(connection), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLFreeConnect(connection), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLDisconnect(connection), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLFreeEnv(environment), SQL_SUCCESS);
  // The connection variable serves only as the output here. TearDown works from its own list of
  // handles, so reusing the variable loses nothing.
  EXPECT_EQ(dispatcher_.SQLAllocConnect(environment, &connection), kInvalidHandle);
}

// Before a connect there is no back-end connection that could be asked, so the dispatcher has to
// answer these calls itself.
TEST_F(DispatcherOverDriverManagerTest, ConnectionThatNeverConnectedHasNoDiagnosticsAndDisconnectsQuietly) {
  KvOdbcHandle environment = NewEnvironment();
  KvOdbcHandle connection = NewConnection(environment);
  SQLWCHAR state[6];
  SQLWCHAR message[64];
  SQLINTEGER nativeError = 0;
  SQLSMALLINT length = 0;

  EXPECT_EQ(dispatcher_.SQLGetDiagRecW(SQL_HANDLE_DBC, connection, 1, state, &nativeError, message, 64, &length),
            SQL_NO_DATA);
  EXPECT_EQ(dispatcher_.SQLErrorW(environment, connection, KvOdbcHandle(), state, &nativeError, message, 64, &length),
            SQL_NO_DATA);
  // Starts at 99 so that the 0 expected below proves the count was written and not merely left
  // alone.
  SQLINTEGER count = 99;
  EXPECT_EQ(dispatcher_.SQLGetDiagFieldW(SQL_HANDLE_DBC, connection, 0, SQL_DIAG_NUMBER, &count, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(count, 0);
  // The two diagnostic forms differ on a record that does not exist: the field form gives
  // SQL_ERROR where the record form above gives SQL_NO_DATA. The size is in bytes, 12 for six
  // two-byte characters.
  EXPECT_EQ(dispatcher_.SQLGetDiagFieldW(SQL_HANDLE_DBC, connection, 1, SQL_DIAG_SQLSTATE, state, 12, &length),
            SQL_ERROR);
  EXPECT_EQ(dispatcher_.SQLDisconnect(connection), SQL_SUCCESS);
}

TEST_F(DispatcherOverDriverManagerTest, DisconnectForgetsTheStatementsAndTheConnectionCanConnectAgain) {
  KvOdbcHandle connection = NewConnection(NewEnvironment());
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle used = NewStatement(connection);
  EXPECT_EQ(SelectNumber(used, 7), 7);
  // The SQLite driver refuses to disconnect while a statement that ran is still allocated.
  ASSERT_EQ(dispatcher_.SQLFreeStmt(used, SQL_DROP), SQL_SUCCESS);
  // This statement is allocated but never run, so the driver lets the disconnect through. It is
  // left undropped to show that the disconnect itself makes the dispatcher forget it.
  KvOdbcHandle idle = NewStatement(connection);

  ASSERT_EQ(dispatcher_.SQLDisconnect(connection), SQL_SUCCESS) << FirstRecord(dispatcher_, SQL_HANDLE_DBC, connection);
  EXPECT_EQ(dispatcher_.SQLFetch(idle), kInvalidHandle);
  EXPECT_EQ(dispatcher_.SQLFreeStmt(idle, SQL_DROP), kInvalidHandle);

  // The connection handle outlives its disconnect: the same value connects again and takes new
  // statements.
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  EXPECT_EQ(SelectNumber(NewStatement(connection), 8), 8);
}

TEST_F(DispatcherOverDriverManagerTest, ClosingAStatementKeepsItsHandleDroppingItForgetsIt) {
  KvOdbcHandle connection = NewConnection(NewEnvironment());
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle statement = NewStatement(connection);
  EXPECT_EQ(SelectNumber(statement, 1), 1);
  // The cursor of the first SELECT is still open here. SelectNumber closes once more before its
  // own query, which also shows that closing twice does no harm.
  EXPECT_EQ(dispatcher_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(SelectNumber(statement, 2), 2);
  EXPECT_EQ(dispatcher_.SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLFetch(statement), kInvalidHandle);
}

TEST_F(DispatcherOverDriverManagerTest, DiagnosticsAreRoutedToTheHandleConcerned) {
  KvOdbcHandle environment = NewEnvironment();
  KvOdbcHandle missing = NewConnection(environment);
  // The driver manager finds no such source and reports IM002. The record must be readable from
  // the connection handle although the connect failed.
  EXPECT_EQ(ConnectTo(missing, u"no_such_source"), SQL_ERROR);
  EXPECT_THAT(FirstRecord(dispatcher_, SQL_HANDLE_DBC, missing), HasSubstr("IM002"));

  KvOdbcHandle connection = NewConnection(environment);
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle statement = NewStatement(connection);
  EXPECT_EQ(Execute(statement, u"SELEC oops"), SQL_ERROR);
  EXPECT_THAT(FirstRecord(dispatcher_, SQL_HANDLE_STMT, statement), HasSubstr("syntax error"));
  // The statement's syntax error must not show up on its connection, where 100 stands for
  // SQL_NO_DATA.
  EXPECT_EQ(FirstRecord(dispatcher_, SQL_HANDLE_DBC, connection), "no record (100)");

  SQLWCHAR state[6];
  SQLWCHAR message[256];
  SQLINTEGER nativeError = 0;
  SQLSMALLINT length = 0;
  // SQLErrorW takes the statement when one is given, and hands each record out once.
  ASSERT_EQ(dispatcher_.SQLErrorW(environment, connection, statement, state, &nativeError, message, 256, &length),
            SQL_SUCCESS);
  EXPECT_THAT(Platform::ToUtf8(Platform::FromSqlWide(message, length)), HasSubstr("syntax error"));
  // FirstRecord read the same error earlier through SQLGetDiagRecW, which leaves a record in
  // place. Only SQLErrorW uses it up, so its second call finds nothing.
  EXPECT_EQ(dispatcher_.SQLErrorW(environment, connection, statement, state, &nativeError, message, 256, &length),
            SQL_NO_DATA);
}

TEST_F(DispatcherOverDriverManagerTest, ConnectionsOfOneEnvironmentShareItsBackEndEnvironmentUntilTheLastDisconnects) {
  KvOdbcHandle environment = NewEnvironment();
  KvOdbcHandle first = NewConnection(environment);
  KvOdbcHandle second = NewConnection(environment);
  ASSERT_EQ(Connect(first), SQL_SUCCESS);
  ASSERT_EQ(Connect(second), SQL_SUCCESS);
  KvOdbcHandle secondStatement = NewStatement(second);

  // The first disconnect must leave the environment that the second connection still uses.
  ASSERT_EQ(dispatcher_.SQLDisconnect(first), SQL_SUCCESS);
  // A query that still works proves that the shared environment was not freed along with the first
  // connection.
  EXPECT_EQ(SelectNumber(secondStatement, 42), 42);
  // It has run a query, so it must be dropped before the SQLite driver accepts the disconnect.
  ASSERT_EQ(dispatcher_.SQLFreeStmt(secondStatement, SQL_DROP), SQL_SUCCESS);
  ASSERT_EQ(dispatcher_.SQLDisconnect(second), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLFreeConnect(first), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLFreeConnect(second), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_.SQLFreeEnv(environment), SQL_SUCCESS);
}

TEST_F(DispatcherOverDriverManagerTest, ConnectingABoundConnectionAgainGivesUpTheEarlierConnection) {
  KvOdbcHandle connection = NewConnection(NewEnvironment());
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle earlierStatement = NewStatement(connection);
  EXPECT_EQ(SelectNumber(earlierStatement, 2), 2);

  // The earlier connection, with a statement the driver still holds open, is closed and freed.
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  // An explicit disconnect would be refused while this statement, which has run, is still
  // allocated. Connecting again gets past that because the dispatcher drops the statements of the
  // earlier connection first, and so this handle is unknown afterwards.
  EXPECT_EQ(dispatcher_.SQLFetch(earlierStatement), kInvalidHandle);
  EXPECT_EQ(SelectNumber(NewStatement(connection), 3), 3);
}

TEST_F(DispatcherOverDriverManagerTest, ThirtyTwoBitConnectionsRunThroughTheServerProgram) {
  KvOdbcHandle environment = NewEnvironment();
  KvOdbcHandle connection = NewConnection(environment);
  // There is no connection to apply the option to yet, so the dispatcher keeps it and passes it on
  // during the connect below.
  EXPECT_EQ(dispatcher_.SQLSetConnectOptionW(connection, SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
  // Bits32 selects the shared-memory back end. The steps that follow mirror the 64-bit tests, to
  // show that handles, results and diagnostics behave alike across the process boundary.
  ASSERT_EQ(Connect(connection, DsnArchitecture::Bits32), SQL_SUCCESS);
  KvOdbcHandle used = NewStatement(connection);
  EXPECT_EQ(SelectNumber(used, 32), 32);
  ASSERT_EQ(dispatcher_.SQLFreeStmt(used, SQL_DROP), SQL_SUCCESS);
  KvOdbcHandle idle = NewStatement(connection);
  ASSERT_EQ(dispatcher_.SQLDisconnect(connection), SQL_SUCCESS) << FirstRecord(dispatcher_, SQL_HANDLE_DBC, connection);
  EXPECT_EQ(dispatcher_.SQLFetch(idle), kInvalidHandle);
  EXPECT_EQ(ConnectTo(connection, u"kv_no_such_source", DsnArchitecture::Bits32), SQL_ERROR);
  // The driver manager's error arises behind the shared-memory back end and must come back to this
  // handle. The trailing space in the pattern pins the end of the five-character state.
  EXPECT_THAT(FirstRecord(dispatcher_, SQL_HANDLE_DBC, connection), HasSubstr("IM002 "));
}

// SQLSetConnectAttrW has a pointer parameter for attribute values of all kinds; for an integer
// attribute such as auto-commit the number itself travels in the pointer and is no address.
SQLPOINTER AutoCommit(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

// With auto-commit off a connection's changes are one transaction, through either back end: a
// rollback leaves nothing of them, a commit all of them, as a second connection sees.
TEST_F(DispatcherOverDriverManagerTest, ATransactionIsCommittedOrRolledBackWholeThroughEitherBackEnd) {
  for (DsnArchitecture architecture : {DsnArchitecture::Bits64, DsnArchitecture::Bits32}) {
    SCOPED_TRACE(architecture == DsnArchitecture::Bits32 ? "through the server program" : "in this process");
    KvOdbcHandle environment = NewEnvironment();
    KvOdbcHandle writer = NewConnection(environment);
    KvOdbcHandle reader = NewConnection(environment);
    ASSERT_EQ(Connect(writer, architecture), SQL_SUCCESS);
    ASSERT_EQ(Connect(reader, architecture), SQL_SUCCESS);
    KvOdbcHandle write = NewStatement(writer);
    // Both rounds of the loop use the same database file, so in the second round the table exists
    // and holds the rows of the first. IF NOT EXISTS and the DELETE give both rounds the same
    // empty start.
    ASSERT_EQ(Execute(write, u"CREATE TABLE IF NOT EXISTS moves (n INTEGER)"), SQL_SUCCESS);
    ASSERT_EQ(Execute(write, u"DELETE FROM moves"), SQL_SUCCESS);
    // Switched off only after the table is set up, so that creating and emptying it is already
    // committed and the rollback below undoes nothing but the inserts.
    ASSERT_EQ(dispatcher_.SQLSetConnectAttrW(writer, SQL_ATTR_AUTOCOMMIT, AutoCommit(SQL_AUTOCOMMIT_OFF), 0), SQL_SUCCESS)
        << FirstRecord(dispatcher_, SQL_HANDLE_DBC, writer);
    ASSERT_EQ(Execute(write, u"INSERT INTO moves VALUES (1)"), SQL_SUCCESS);
    ASSERT_EQ(Execute(write, u"INSERT INTO moves VALUES (2)"), SQL_SUCCESS);
    // Ends the transaction with rows 1 and 2. The next insert starts another one without a further
    // call, because auto-commit stays off.
    EXPECT_EQ(dispatcher_.SQLEndTran(SQL_HANDLE_DBC, writer, SQL_ROLLBACK), SQL_SUCCESS);
    ASSERT_EQ(Execute(write, u"INSERT INTO moves VALUES (3)"), SQL_SUCCESS);
    ASSERT_EQ(Execute(write, u"INSERT INTO moves VALUES (4)"), SQL_SUCCESS);
    EXPECT_EQ(dispatcher_.SQLEndTran(SQL_HANDLE_DBC, writer, SQL_COMMIT), SQL_SUCCESS);
    ASSERT_EQ(dispatcher_.SQLSetConnectAttrW(writer, SQL_ATTR_AUTOCOMMIT, AutoCommit(SQL_AUTOCOMMIT_ON), 0), SQL_SUCCESS);

    KvOdbcHandle read = NewStatement(reader);
    // Puts the number of rows and their sum into one value: rows 3 and 4 give 2 * 10 + 7 = 27. Had
    // the rollback kept rows 1 and 2 it would be 4 * 10 + 10 = 50. With no rows at all sum(n) is
    // NULL and so is the whole expression, which leaves shape at 0.
    ASSERT_EQ(Execute(read, u"SELECT count(*) * 10 + sum(n) FROM moves"), SQL_SUCCESS);
    SQLINTEGER shape = 0;
    SQLLEN indicator = 0;
    ASSERT_EQ(dispatcher_.SQLBindCol(read, 1, SQL_C_SLONG, &shape, sizeof shape, &indicator), SQL_SUCCESS);
    ASSERT_EQ(dispatcher_.SQLFetch(read), SQL_SUCCESS);
    EXPECT_EQ(shape, 27);  // two rows, 3 and 4
    dispatcher_.SQLFreeStmt(read, SQL_CLOSE);
    dispatcher_.SQLDisconnect(writer);
    dispatcher_.SQLDisconnect(reader);
  }
}

TEST(KvOdbcDirectBackEndTest, ServesThe64BitArchitectureWithoutPayloadLimit) {
  KvOdbcDirectBackEnd backEnd;
  EXPECT_EQ(backEnd.GetArchitecture(), DsnArchitecture::Bits64);
  // No value means no limit, and the answer is the same whatever argument is passed.
  EXPECT_EQ(backEnd.GetMaxPayloadSize(0), std::nullopt);
  EXPECT_EQ(backEnd.GetMaxPayloadSize(500), std::nullopt);
}

// ---- Fatal failures ----

using DispatcherDeathTest = DispatcherOverDriverManagerTest;

// GoogleTest runs suites whose name ends in DeathTest before the others, which is what the alias
// of the fixture is for. EXPECT_DEATH runs its statement in a child process and matches the text
// against what that child writes to stderr, so the dispatcher of the test itself goes on unharmed.
TEST_F(DispatcherDeathTest, ConnectWithAnUnknownArchitectureEndsTheProcess) {
  KvOdbcHandle connection = NewConnection(NewEnvironment());
  // The cast makes an architecture that neither back end serves. Connect has no back end to choose
  // then and ends the process instead of returning an error code.
  EXPECT_DEATH(Connect(connection, static_cast<DsnArchitecture>(2)),
               "An internal error has occurred and this application will exit.\n\n"
               "No such back end available with that architecture");
}

TEST_F(DispatcherDeathTest, StatementOnAConnectionThatIsNotConnectedEndsTheProcess) {
  KvOdbcHandle connection = NewConnection(NewEnvironment());
  KvOdbcHandle statement;
  // An unknown handle gets a return code, but a known connection used before it is connected
  // counts as an error of the calling program and is fatal.
  EXPECT_DEATH(dispatcher_.SQLAllocStmt(connection, &statement),
               "Attempting to allocate a statement on an unconnected handle");
  SQLWCHAR name[32];
  SQLSMALLINT length = 0;
  EXPECT_DEATH(dispatcher_.SQLGetInfoW(connection, SQL_DBMS_NAME, name, sizeof name, &length),
               "Cannot call GetInfo on a disconnected connection handle");
  // The connection is still unconnected, yet the message expected is the one about the
  // precondition: the null output pointer is checked first. The pattern stops after the folder, so
  // it does not depend on file names or line numbers.
  EXPECT_DEATH(dispatcher_.SQLAllocStmt(connection, nullptr), "Precondition failed at src/odbc_client/");
  EXPECT_DEATH(dispatcher_.SQLAllocConnect(environments_.front(), nullptr), "Precondition failed at src/odbc_client/");
}

// ---- What only a recording back end shows ----

class DispatcherOverRecordingBackEndTest : public ::testing::Test {
 protected:
  // Builds a dispatcher with the recording back end as its only one. The environment allocated
  // here exists in the dispatcher alone: the back end hears of an environment only at the first
  // connect, so the journal is still empty when a test begins.
  DispatcherOverRecordingBackEndTest() {
    auto backEnd = std::make_unique<Testing::RecordingBackEnd>(journal_);
    // Taken before the move, because the dispatcher owns the back end from then on. The pointer
    // lets a test change the back end's answers midway and is valid as long as dispatcher_ lives.
    backEnd_ = backEnd.get();
    std::vector<std::unique_ptr<IKvOdbcBackEnd>> backEnds;
    backEnds.push_back(std::move(backEnd));
    dispatcher_ = std::make_unique<KvOdbcDispatcher>(std::move(backEnds));
    EXPECT_EQ(dispatcher_->SQLAllocEnv(&environment_), SQL_SUCCESS);
  }

  KvOdbcHandle NewConnection() {
    KvOdbcHandle connection;
    EXPECT_EQ(dispatcher_->SQLAllocConnect(environment_, &connection), SQL_SUCCESS);
    return connection;
  }
  SQLRETURN Connect(KvOdbcHandle connection) {
    return dispatcher_->SQLConnectWithArchitectureW(connection, u"any", u"user",
                                                    u"secret", DsnArchitecture::Bits64);
  }
  // Hands over the entries and leaves the journal empty, so an expectation covers just the calls
  // made since the previous take.
  std::vector<std::string> TakeJournal() { return std::exchange(*journal_, {}); }

  // Shared with the back end, which writes to it while the test reads. It is initialized before
  // the constructor's body passes it on.
  std::shared_ptr<std::vector<std::string>> journal_ = std::make_shared<std::vector<std::string>>();
  Testing::RecordingBackEnd* backEnd_ = nullptr;
  std::unique_ptr<KvOdbcDispatcher> dispatcher_;
  KvOdbcHandle environment_;
};

TEST_F(DispatcherOverRecordingBackEndTest, OptionsSetBeforeConnectReachTheBackEndOnceBeforeItsConnect) {
  KvOdbcHandle connection = NewConnection();
  EXPECT_EQ(dispatcher_->SQLSetConnectOptionW(connection, SQL_LOGIN_TIMEOUT, 30), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_->SQLSetConnectOptionW(connection, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY), SQL_SUCCESS);
  // The dispatcher has accepted both options without asking the back end, which has no connection
  // yet.
  EXPECT_TRUE(journal_->empty());

  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  // The back end numbers its own handles from 100, apart from the dispatcher's values. In
  // "SQLSetConnectOptionW(101, 103, 30)" 101 is the back-end connection, 103 is SQL_LOGIN_TIMEOUT
  // and 30 its value. In the next entry the second 101 is SQL_ACCESS_MODE, with 1 for read-only.
  // The options arrive in the order they were set, after the allocation and before the connect.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLAllocEnv -> 100", "SQLAllocConnect(100) -> 101",
                                         "SQLSetConnectOptionW(101, 103, 30)", "SQLSetConnectOptionW(101, 101, 1)",
                                         "SQLConnectW(101)"));

  // While connected an option goes straight through; after a disconnect it waits for the next
  // connect, and the options of the first connect are not replayed again.
  EXPECT_EQ(dispatcher_->SQLSetConnectOptionW(connection, SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
  ASSERT_EQ(dispatcher_->SQLDisconnect(connection), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_->SQLSetConnectOptionW(connection, SQL_LOGIN_TIMEOUT, 9), SQL_SUCCESS);
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  // Of the login timeouts only 9 reaches the new connection: 30 was used up by the first connect,
  // and 5 went to the old connection directly. In "(103, 103, 9)" the first 103 is the new
  // back-end connection and the second is the option. Disconnecting freed environment 100, as no
  // other connection used it, so the second connect allocates 102.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLSetConnectOptionW(101, 103, 5)", "SQLDisconnect(101)",
                                         "SQLFreeConnect(101)", "SQLFreeEnv(100)", "SQLAllocEnv -> 102",
                                         "SQLAllocConnect(102) -> 103", "SQLSetConnectOptionW(103, 103, 9)",
                                         "SQLConnectW(103)"));
}

TEST_F(DispatcherOverRecordingBackEndTest, AnOptionTheBackEndRefusesStopsTheConnectBeforeItIsMade) {
  KvOdbcHandle connection = NewConnection();
  dispatcher_->SQLSetConnectOptionW(connection, SQL_LOGIN_TIMEOUT, 30);
  dispatcher_->SQLSetConnectOptionW(connection, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY);
  // Set only now, because the two calls above were merely stored and would not have met this
  // result.
  backEnd_->setOptionResult = SQL_ERROR;

  EXPECT_EQ(Connect(connection), SQL_ERROR);
  // The journal ends with the first option. The refusal of the timeout keeps the access mode from
  // being sent and SQLConnectW from being called, so no connection is made with settings other
  // than those asked for.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLAllocEnv -> 100", "SQLAllocConnect(100) -> 101",
                                         "SQLSetConnectOptionW(101, 103, 30)"));
}

TEST_F(DispatcherOverRecordingBackEndTest, BackEndEnvironmentIsFreedOnceAfterTheLastOfItsConnections) {
  KvOdbcHandle first = NewConnection();
  KvOdbcHandle second = NewConnection();
  ASSERT_EQ(Connect(first), SQL_SUCCESS);
  ASSERT_EQ(Connect(second), SQL_SUCCESS);
  ASSERT_EQ(dispatcher_->SQLDisconnect(first), SQL_SUCCESS);
  ASSERT_EQ(dispatcher_->SQLDisconnect(second), SQL_SUCCESS);
  ASSERT_EQ(dispatcher_->SQLFreeEnv(environment_), SQL_SUCCESS);

  // Two connects produce a single SQLAllocEnv, and both connections, 101 and 102, hang on
  // environment 100. It is freed after the second of them has gone. Freeing the dispatcher's
  // environment afterwards adds no entry, since its back-end environment is gone by then.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLAllocEnv -> 100", "SQLAllocConnect(100) -> 101", "SQLConnectW(101)",
                                         "SQLAllocConnect(100) -> 102", "SQLConnectW(102)", "SQLDisconnect(101)",
                                         "SQLFreeConnect(101)", "SQLDisconnect(102)", "SQLFreeConnect(102)",
                                         "SQLFreeEnv(100)"));
}

TEST_F(DispatcherOverRecordingBackEndTest, EnvironmentDiagnosticsGoToABackEndEnvironmentOfThatEnvironment) {
  KvOdbcHandle connection = NewConnection();
  SQLWCHAR state[6];
  SQLWCHAR message[16];
  SQLINTEGER nativeError = 0;
  SQLSMALLINT length = 0;
  // Without a connect the environment has no counterpart in a back end, so the dispatcher answers
  // by itself that there is no record.
  EXPECT_EQ(dispatcher_->SQLGetDiagRecW(SQL_HANDLE_ENV, environment_, 1, state, &nativeError, message, 16, &length),
            SQL_NO_DATA);
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  TakeJournal();

  dispatcher_->SQLGetDiagRecW(SQL_HANDLE_ENV, environment_, 1, state, &nativeError, message, 16, &length);
  dispatcher_->SQLErrorW(environment_, KvOdbcHandle(), KvOdbcHandle(), state, &nativeError, message, 16, &length);
  dispatcher_->SQLErrorW(environment_, connection, KvOdbcHandle(), state, &nativeError, message, 16, &length);
  // The first number of SQLGetDiagRecW is the handle type, 1 for an environment. SQLErrorW passes
  // on just the most specific handle: given the environment and the connection, it sends
  // connection 101 and 0 for the environment.
  EXPECT_THAT(TakeJournal(),
              ElementsAre("SQLGetDiagRecW(1, 100, 1)", "SQLErrorW(100, 0, 0)", "SQLErrorW(0, 101, 0)"));
}

// A call the system cannot give what it needs (a back end whose channel finds no room) fails with
// one diagnostic record of the dispatcher's own on the call's handle, in every diagnostic form,
// until the next call on that handle.
TEST_F(DispatcherOverRecordingBackEndTest, ACallThatFindsNoRoomFailsWithItsOwnRecordUntilTheNextCallOnItsHandle) {
  KvOdbcHandle connection = NewConnection();
  // From here on calls to the back end fail for lack of room, until the value is reset. The three
  // parts come back below as SQLSTATE, message and native error.
  backEnd_->noRoom = OdbcCallError("HY001", "no room in /dev/shm", ENOSPC);
  EXPECT_EQ(Connect(connection), SQL_ERROR);
  SQLWCHAR state[6] = {};
  SQLINTEGER nativeError = 0;
  SQLWCHAR message[64] = {};
  SQLSMALLINT length = 0;
  // Fills the buffers declared above, so state, nativeError, message and length hold the outcome
  // of the latest call. The room is counted in characters and includes the terminating NUL.
  auto record = [&](SQLSMALLINT type, KvOdbcHandle handle, SQLSMALLINT number, SQLSMALLINT room) {
    return dispatcher_->SQLGetDiagRecW(type, handle, number, state, &nativeError, message, room, &length);
  };
  auto count = [&](SQLSMALLINT type, KvOdbcHandle handle) {
    // Starts at -1 so that a count of 0 can be told from a field that was not written.
    SQLINTEGER records = -1;
    EXPECT_EQ(dispatcher_->SQLGetDiagFieldW(type, handle, 0, SQL_DIAG_NUMBER, &records, 0, nullptr), SQL_SUCCESS);
    return records;
  };
  ASSERT_EQ(record(SQL_HANDLE_DBC, connection, 1, 64), SQL_SUCCESS);
  EXPECT_EQ(Platform::FromSqlWide(state, 5), L"HY001");
  EXPECT_EQ(nativeError, ENOSPC);
  EXPECT_EQ(Platform::FromSqlWide(message, length), L"no room in /dev/shm");
  // Room for 8 characters takes 7 of the message and the NUL: "no room in /dev/shm" becomes "no
  // room". The cut is reported with SQL_SUCCESS_WITH_INFO.
  EXPECT_EQ(record(SQL_HANDLE_DBC, connection, 1, 8), SQL_SUCCESS_WITH_INFO);
  // Uses 7 and not length, because after a cut ODBC reports the length of the full message there.
  EXPECT_EQ(Platform::FromSqlWide(message, 7), L"no room");
  EXPECT_EQ(message[7], 0);
  // There is exactly one record, so asking for number 2 is the end of the list and not an error.
  EXPECT_EQ(record(SQL_HANDLE_DBC, connection, 2, 64), SQL_NO_DATA);
  EXPECT_EQ(count(SQL_HANDLE_DBC, connection), 1);
  SQLWCHAR field[8] = {};
  EXPECT_EQ(dispatcher_->SQLGetDiagFieldW(SQL_HANDLE_DBC, connection, 1, SQL_DIAG_SQLSTATE, field, sizeof field,
                                          &length),
            SQL_SUCCESS);
  EXPECT_EQ(Platform::FromSqlWide(field, 5), L"HY001");
  // The record belongs to the connection whose call failed and does not appear on its environment.
  EXPECT_EQ(record(SQL_HANDLE_ENV, environment_, 1, 64), SQL_NO_DATA);
  // SQLError takes the record it returns.
  EXPECT_EQ(dispatcher_->SQLErrorW(environment_, connection, KvOdbcHandle(), state, &nativeError, message, 64,
                                   &length),
            SQL_SUCCESS);
  EXPECT_EQ(Platform::FromSqlWide(message, length), L"no room in /dev/shm");
  EXPECT_EQ(dispatcher_->SQLErrorW(environment_, connection, KvOdbcHandle(), state, &nativeError, message, 64,
                                   &length),
            SQL_NO_DATA);
  EXPECT_EQ(count(SQL_HANDLE_DBC, connection), 0);
  // Neither the failed connect nor any of the diagnostic calls left an entry: the dispatcher
  // answered them all from its own record.
  EXPECT_TRUE(TakeJournal().empty()) << "the back end was asked for what it does not hold";

  // The next call on the connection clears it; a statement's failure is the statement's.
  backEnd_->noRoom.reset();
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle statement;
  ASSERT_EQ(dispatcher_->SQLAllocStmt(connection, &statement), SQL_SUCCESS);
  // A new text, so that the checks below can tell this failure from the one of the connect.
  backEnd_->noRoom = OdbcCallError("HY001", "no room for the statement", ENOSPC);
  EXPECT_EQ(dispatcher_->SQLExecDirectW(statement, AsSqlWChar(u"SELECT 1"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(count(SQL_HANDLE_STMT, statement), 1);
  // Drops the entries of the connect and the allocations, so that the next check sees only how the
  // diagnostic call travels.
  TakeJournal();
  EXPECT_EQ(record(SQL_HANDLE_DBC, connection, 1, 64), SQL_NO_DATA);
  // The connection has no record of the dispatcher's own any more, so the question goes to the
  // back end: type 2 for a connection, handle 101, record 1.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLGetDiagRecW(2, 101, 1)"));

  // A statement that cannot be made is the connection's failure.
  KvOdbcHandle refused;
  // The back end is still out of room from the step before. No statement comes into being, so the
  // output stays null and only the connection can carry the record.
  EXPECT_EQ(dispatcher_->SQLAllocStmt(connection, &refused), SQL_ERROR);
  EXPECT_TRUE(refused.IsNull());
  ASSERT_EQ(record(SQL_HANDLE_DBC, connection, 1, 64), SQL_SUCCESS);
  EXPECT_EQ(Platform::FromSqlWide(state, 5), L"HY001");
  EXPECT_EQ(nativeError, ENOSPC);
  EXPECT_EQ(Platform::FromSqlWide(message, length), L"no room for the statement");
}

// A statement that holds a NUL is refused before any back end is given it, prepared as much as
// run: the driver would take what comes before the NUL, a statement nobody wrote.
TEST_F(DispatcherOverRecordingBackEndTest, AStatementThatHoldsANulReachesNoBackEndPreparedOrRun) {
  KvOdbcHandle connection = NewConnection();
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle statement;
  ASSERT_EQ(dispatcher_->SQLAllocStmt(connection, &statement), SQL_SUCCESS);
  TakeJournal();
  // The length is given because a string built from the pointer alone would end at the NUL.
  // Thirteen characters precede it, so it is character 14 counted from one, and 13 + 1 + 12 makes
  // 26. Cut short, the text would read DELETE FROM t and empty the table, where the whole
  // statement deletes no row.
  const std::u16string text(u"DELETE FROM t\0 WHERE 1 = 0", 26);
  struct Case {
    const char* name;
    // Preparing and running take the same arguments, so a member pointer lets one loop check both
    // entry points.
    SQLRETURN (KvOdbcDispatcher::*call)(KvOdbcHandle, const SQLWCHAR*, SQLINTEGER);
  } cases[] = {{"SQLPrepareW", &KvOdbcDispatcher::SQLPrepareW}, {"SQLExecDirectW", &KvOdbcDispatcher::SQLExecDirectW}};
  for (const Case& c : cases) {
    // The length is passed explicitly. With SQL_NTS the text would end at the first NUL, and the
    // dispatcher could not notice it.
    EXPECT_EQ(((*dispatcher_).*c.call)(statement, AsSqlWChar(text), SqlTextLength(text)), SQL_ERROR) << c.name;
    EXPECT_EQ(FirstRecord(*dispatcher_, SQL_HANDLE_STMT, statement),
              "HY090 The statement holds a NUL (U+0000) at character 14, which would cut it short: it was not sent.")
        << c.name;
    // Stays empty although a diagnostic was read as well: the HY090 record is the dispatcher's
    // own, so not even that question reaches the back end.
    EXPECT_THAT(TakeJournal(), ElementsAre()) << c.name;
  }
}

TEST_F(DispatcherOverRecordingBackEndTest, ConnectOnABoundConnectionReleasesTheEarlierBackEndConnection) {
  KvOdbcHandle connection = NewConnection();
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  KvOdbcHandle statement;
  ASSERT_EQ(dispatcher_->SQLAllocStmt(connection, &statement), SQL_SUCCESS);
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  // The dispatcher's handle went with the earlier connection, though the test never dropped it.
  EXPECT_EQ(dispatcher_->SQLFreeStmt(statement, SQL_DROP), SQL_INVALID_HANDLE);
  ASSERT_EQ(dispatcher_->SQLDisconnect(connection), SQL_SUCCESS);

  // Shows the order in which the earlier connection is taken down: statement 102 is dropped (1 is
  // SQL_DROP), then connection 101 is disconnected and freed, then environment 100, which no
  // connection uses any more. Only after that are environment 103 and connection 104 made.
  // Disconnecting before the drop would fail with a driver that refuses while statements are
  // allocated.
  EXPECT_THAT(TakeJournal(),
              ElementsAre("SQLAllocEnv -> 100", "SQLAllocConnect(100) -> 101", "SQLConnectW(101)",
                          "SQLAllocStmt(101) -> 102", "SQLFreeStmt(102, 1)", "SQLDisconnect(101)",
                          "SQLFreeConnect(101)", "SQLFreeEnv(100)", "SQLAllocEnv -> 103", "SQLAllocConnect(103) -> 104",
                          "SQLConnectW(104)", "SQLDisconnect(104)", "SQLFreeConnect(104)", "SQLFreeEnv(103)"));
}

TEST_F(DispatcherOverRecordingBackEndTest, AnEarlierConnectionTheBackEndWillNotFreeKeepsTheConnectionBound) {
  KvOdbcHandle connection = NewConnection();
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  backEnd_->freeConnectResult = SQL_ERROR;
  // The second connect has to release the earlier connection first. As that fails, it returns the
  // back end's error and allocates nothing new.
  EXPECT_EQ(Connect(connection), SQL_ERROR);
  backEnd_->freeConnectResult = SQL_SUCCESS;
  ASSERT_EQ(dispatcher_->SQLDisconnect(connection), SQL_SUCCESS);

  // The second SQLDisconnect(101) and SQLFreeConnect(101) come from the explicit disconnect. They
  // name the same back-end connection, which proves that the dispatcher still held it after the
  // refusal and could release it later.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLAllocEnv -> 100", "SQLAllocConnect(100) -> 101", "SQLConnectW(101)",
                                         "SQLDisconnect(101)", "SQLFreeConnect(101)", "SQLDisconnect(101)",
                                         "SQLFreeConnect(101)", "SQLFreeEnv(100)"));
}

TEST_F(DispatcherOverRecordingBackEndTest, AFailedBackEndConnectionAllocationFreesItsNewEnvironment) {
  KvOdbcHandle connection = NewConnection();
  backEnd_->allocConnectResult = SQL_ERROR;
  EXPECT_EQ(Connect(connection), SQL_ERROR);
  // The back end journals the call with its number even though it reports failure. No connection
  // came to use environment 100, so the dispatcher frees it at once; otherwise nothing would be
  // left to trigger its release.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLAllocEnv -> 100", "SQLAllocConnect(100) -> 101", "SQLFreeEnv(100)"));
  // The connection stayed unbound.
  EXPECT_EQ(dispatcher_->SQLDisconnect(connection), SQL_SUCCESS);
  EXPECT_TRUE(journal_->empty());
}

TEST_F(DispatcherOverRecordingBackEndTest, AFreeTheBackEndRefusesIsReturnedAndTheHandleStays) {
  KvOdbcHandle connection = NewConnection();
  ASSERT_EQ(Connect(connection), SQL_SUCCESS);
  backEnd_->freeConnectResult = SQL_ERROR;
  backEnd_->freeEnvResult = SQL_ERROR;

  // The connection is still connected, so freeing it involves the back end, whose refusal must
  // reach the caller instead of being swallowed.
  EXPECT_EQ(dispatcher_->SQLFreeConnect(connection), SQL_ERROR);
  EXPECT_EQ(dispatcher_->SQLFreeEnv(environment_), SQL_ERROR);
  // Discards the refused attempts, so that the last expectation lists only the calls that succeed.
  TakeJournal();

  // Both handles still work.
  backEnd_->freeConnectResult = SQL_SUCCESS;
  backEnd_->freeEnvResult = SQL_SUCCESS;
  EXPECT_EQ(dispatcher_->SQLDisconnect(connection), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_->SQLFreeConnect(connection), SQL_SUCCESS);
  EXPECT_EQ(dispatcher_->SQLFreeEnv(environment_), SQL_SUCCESS);
  // All three entries come from the disconnect, which also frees the back-end environment after
  // its last connection. The two frees that follow only remove the dispatcher's own handles.
  EXPECT_THAT(TakeJournal(), ElementsAre("SQLDisconnect(101)", "SQLFreeConnect(101)", "SQLFreeEnv(100)"));
}

}  // namespace
}  // namespace Kelvarin
