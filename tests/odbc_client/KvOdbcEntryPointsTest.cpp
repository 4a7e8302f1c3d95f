// The entry points reach the process-wide dispatcher and through it the driver manager.

#include "odbc_client/KvOdbcEntryPoints.h"

#include <gtest/gtest.h>

#include <csignal>

#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

// Drives the ODBC entry points from handle allocation to a fetched row, over an SQLite data source
// that each test sets up in its own temporary folder. The fixture opens an environment and a
// connection, each test connects with the architecture it wants, and that choice selects the back
// end which carries the later calls. The 64-bit and 32-bit tests expect identical results, so a
// difference between the two routes shows up as a failure.
class EntryPointsTest : public ::testing::Test {
 protected:
  // The data source has to be written before the first handle is allocated. The tests connect
  // after the local odbc object is gone, so they depend on what Write() left behind.
  void SetUp() override {
    Testing::OdbcTestEnvironment odbc(folder_.Path());
    odbc.AddDriver("SQLite3", Testing::OdbcTestEnvironment::SqliteDriverLibrary());
    odbc.AddDataSource("kventry", "SQLite3", {{"Database", (folder_ / "test.db").string()}});
    odbc.Write();
    ASSERT_EQ(Kelvarin::SQLAllocEnv(&environment_), SQL_SUCCESS);
    ASSERT_EQ(Kelvarin::SQLAllocConnect(environment_, &connection_), SQL_SUCCESS);
  }
  // Released from the inside out, as ODBC requires: a connection must be disconnected before it is
  // freed, and its environment goes last.
  void TearDown() override {
    Kelvarin::SQLDisconnect(connection_);
    Kelvarin::SQLFreeConnect(connection_);
    Kelvarin::SQLFreeEnv(environment_);
  }
  SQLRETURN Connect(DsnArchitecture architecture) {
    return Kelvarin::SQLConnectWithArchitectureW(connection_, u"kventry", u"",
                                                 u"", architecture);
  }

  Testing::TempFolder folder_;
  KvOdbcHandle environment_;
  KvOdbcHandle connection_;
};

TEST_F(EntryPointsTest, RunAQueryThroughTheDriverManager) {
  ASSERT_EQ(Connect(DsnArchitecture::Bits64), SQL_SUCCESS);
  KvOdbcHandle statement;
  ASSERT_EQ(Kelvarin::SQLAllocStmt(connection_, &statement), SQL_SUCCESS);
  ASSERT_EQ(Kelvarin::SQLExecDirectW(statement, AsSqlWChar(u"SELECT 6 * 7"), SQL_NTS), SQL_SUCCESS);
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  ASSERT_EQ(Kelvarin::SQLBindCol(statement, 1, SQL_C_SLONG, &value, sizeof value, &indicator), SQL_SUCCESS);
  EXPECT_EQ(Kelvarin::SQLFetch(statement), SQL_SUCCESS);
  EXPECT_EQ(value, 42);
  // The indicator gives the value's size in bytes, 4 for an SQLINTEGER.
  EXPECT_EQ(indicator, 4);
  EXPECT_EQ(Kelvarin::SQLFetch(statement), SQL_NO_DATA);
  EXPECT_EQ(Kelvarin::SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
}

TEST_F(EntryPointsTest, ThirtyTwoBitDataSourcesRunThroughTheServerProgram) {
  ASSERT_EQ(Connect(DsnArchitecture::Bits32), SQL_SUCCESS);
  KvOdbcHandle statement;
  ASSERT_EQ(Kelvarin::SQLAllocStmt(connection_, &statement), SQL_SUCCESS);
  ASSERT_EQ(Kelvarin::SQLExecDirectW(statement, AsSqlWChar(u"SELECT 6 * 7"), SQL_NTS), SQL_SUCCESS);
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  ASSERT_EQ(Kelvarin::SQLBindCol(statement, 1, SQL_C_SLONG, &value, sizeof value, &indicator), SQL_SUCCESS);
  EXPECT_EQ(Kelvarin::SQLFetch(statement), SQL_SUCCESS);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(indicator, 4);
  EXPECT_EQ(Kelvarin::SQLFetch(statement), SQL_NO_DATA);
  EXPECT_EQ(Kelvarin::SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
}

using EntryPointsDeathTest = EntryPointsTest;

// The DeathTest suffix makes GoogleTest run this suite ahead of the others. EXPECT_EXIT makes the
// call in a child process and matches its standard error, anchored at both ends.
TEST_F(EntryPointsDeathTest, AnUnknownArchitectureEndsTheProcessWithTheFatalMessage) {
  EXPECT_EXIT(Connect(static_cast<DsnArchitecture>(2)), ::testing::KilledBySignal(SIGABRT),
               "^An internal error has occurred and this application will exit.\n\n"
               "No such back end available with that architecture\n$");
}

}  // namespace
}  // namespace Kelvarin
