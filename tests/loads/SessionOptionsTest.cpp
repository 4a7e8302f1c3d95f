// Default TPT session counts from the AMPs of the system, counted on a repository statement of
// the test data source (21 AMPs).

#include "loads/CTeradataMinMaxSessionOptions.h"
#include "job_host/RepositoryStatement.h"
#include "tests/loads/LoadFixture.h"

namespace Kelvarin::Testing {
namespace {

class SessionOptionsTest : public LoadFixture {};

TEST_F(SessionOptionsTest, CountsTheAmpsOnceAndDerivesTheSessions) {
  std::wstring error;
  std::wstring statementText;
  // A marker value, so that a call that leaves its output alone can be told from one that writes
  // it.
  std::wstring sessions = L"unchanged";
  {
    // Declared before options, which is given only its handle, so the statement is destroyed after
    // it.
    OwnedStatement statement(frame_->connection1);
    Teradata::CTptMinMaxSessionOptions options(frame_->connection1, frame_->environment, statement.Handle(), &error,
                                               &statementText);
    EXPECT_EQ(options.GetAmpCount(), 21);
    EXPECT_TRUE(options.GetMaxSessions(sessions));
    // The maximum is one session fewer than the 21 AMPs, the minimum 1.
    EXPECT_EQ(sessions, L"20");
    EXPECT_TRUE(options.GetMinSessions(sessions));
    EXPECT_EQ(sessions, L"1");
  }
  EXPECT_TRUE(error.empty());

  // Without a statement handle there is nothing to count on: the count is -1, the maximum is
  // refused with its output untouched, and the minimum is still 1, as it needs no count.
  Teradata::CTptMinMaxSessionOptions none(frame_->connection1, frame_->environment, KvOdbcHandle{}, &error,
                                          &statementText);
  sessions = L"unchanged";
  EXPECT_EQ(none.GetAmpCount(), -1);
  EXPECT_FALSE(none.GetMaxSessions(sessions));
  EXPECT_EQ(sessions, L"unchanged");
  EXPECT_TRUE(none.GetMinSessions(sessions));
  EXPECT_EQ(sessions, L"1");
  EXPECT_TRUE(error.empty());
  // Both objects were given the same two strings, so this also covers what the first one left in
  // them.
  EXPECT_TRUE(statementText.empty());
}

}  // namespace
}  // namespace Kelvarin::Testing
