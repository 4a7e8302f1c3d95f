// A repository procedure with output parameters, called on the test data source through each
// back end: what the bridge brings back must be what the driver manager gives in process.

#include <gtest/gtest.h>

#include "odbc_client/KvOdbcDirectBackEnd.h"
#include "odbc_client/KvOdbcShmBackEnd.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

// Each test gets its own temporary folder, repository file, data source and open connection, so
// the runs share none of these. The test parameter picks the back end, and the test body sees only
// the IKvOdbcBackEnd interface, so the same expectations hold for both.
class ProcedureCallTest : public ::testing::TestWithParam<DsnArchitecture> {
 protected:
  void SetUp() override {
    Testing::Repository::CreateRepositoryDatabase(folder_ / "kvrepo.db");
    Testing::OdbcTestEnvironment odbc(folder_.Path());
    odbc.AddDataSource(dataSource_, TDLITE_DRIVER_PATH, {{"Databases", "kvrepo=" + (folder_ / "kvrepo.db").string()}});
    odbc.Write();
    if (GetParam() == DsnArchitecture::Bits32) {
      backEnd_ = std::make_unique<KvOdbcShmBackEnd>(DsnArchitecture::Bits32);
    } else {
      backEnd_ = std::make_unique<KvOdbcDirectBackEnd>();
    }
    // Each handle is needed by the next call, so a fatal assertion ends the setup at the first
    // failure instead of going on with a handle that was never given out.
    ASSERT_EQ(backEnd_->SQLAllocEnv(&environment_), SQL_SUCCESS);
    ASSERT_EQ(backEnd_->SQLAllocConnect(environment_, &connection_), SQL_SUCCESS);
    // Widens the name character by character, which is right only while the folder name is plain
    // ASCII.
    const std::u16string name(dataSource_.begin(), dataSource_.end());
    ASSERT_EQ(backEnd_->SQLConnectW(connection_, AsSqlWChar(name), AsSqlWChar(u"kvuser"), AsSqlWChar(u"")),
              SQL_SUCCESS);
    ASSERT_EQ(backEnd_->SQLAllocStmt(connection_, &statement_), SQL_SUCCESS);
  }
  void TearDown() override {
    // ODBC wants handles released from the inside out: the statement, then the open connection,
    // then its handle, and the environment last.
    backEnd_->SQLFreeStmt(statement_, SQL_DROP);
    backEnd_->SQLDisconnect(connection_);
    backEnd_->SQLFreeConnect(connection_);
    backEnd_->SQLFreeEnv(environment_);
  }

  Testing::TempFolder folder_;
  // Built from folder_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  const std::string dataSource_ = "kv_" + folder_.Path().filename().string();
  std::unique_ptr<IKvOdbcBackEnd> backEnd_;
  KvOdbcHandle environment_;
  KvOdbcHandle connection_;
  KvOdbcHandle statement_;
};

TEST_P(ProcedureCallTest, OutputParametersComeBackIntoTheBoundBuffers) {
  SQLINTEGER jobKey = 7;
  SQLLEN jobKeyIndicator = sizeof jobKey;
  ASSERT_EQ(backEnd_->SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &jobKey, 0,
                                       &jobKeyIndicator),
            SQL_SUCCESS);
  SQLWCHAR outputs[4][64];
  // Zero is none of the values expected below, so an indicator the call leaves untouched fails the
  // test.
  SQLLEN indicators[4] = {0, 0, 0, 0};
  for (SQLUSMALLINT i = 0; i < 4; ++i) {
    // Parameter 1 is the job key, so the outputs take numbers 2 to 5. The column size of 63
    // characters leaves one of the 64 units for the terminator, while the buffer length is given
    // in bytes.
    ASSERT_EQ(backEnd_->SQLBindParameter(statement_, i + 2, SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_WVARCHAR, 63, 0,
                                         outputs[i], sizeof outputs[i], &indicators[i]),
              SQL_SUCCESS);
  }
  ASSERT_EQ(backEnd_->SQLExecDirectW(statement_, AsSqlWChar(u"{call kvrepo.Kv_Job_Get_Start(?, ?, ?, ?, ?)}"), SQL_NTS),
            SQL_SUCCESS);

  EXPECT_EQ(indicators[0], SQL_NULL_DATA);
  EXPECT_EQ(indicators[1], SQL_NULL_DATA);
  EXPECT_EQ(indicators[2], 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(outputs[2])), u"0");
  // Indicators count bytes without the terminator: the 21 characters of the message take 42 bytes
  // in UTF-16, as the single "0" above takes 2.
  EXPECT_EQ(indicators[3], 42);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(outputs[3])), u"Job 7 does not exist.");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ProcedureCallTest,
                         ::testing::Values(DsnArchitecture::Bits64, DsnArchitecture::Bits32),
                         [](const auto& info) { return info.param == DsnArchitecture::Bits32 ? "32" : "64"; });

}  // namespace
}  // namespace Kelvarin
