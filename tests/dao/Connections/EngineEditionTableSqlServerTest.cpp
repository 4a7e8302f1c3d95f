// The engine edition of a SQL Server repository: its one statement, and the factory's refusal of
// every other repository type.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Connections/EngineEditionTableSqlServer.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;

// The scripted row has to be queued before GetEngineEdition runs, since the read takes its answer
// from the recording statement. The blanks at the end of the texts are deliberate: a CHAR(128)
// conversion pads its value, and the expectations keep the padding, so a read that trimmed it
// would fail here.
TEST(EngineEditionTableSqlServerTest, ReadsTheServerPropertiesAsTheServerReturnsThem) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kSqlServer);
  auto table = factory->CreateEngineEditionTableSqlServer(statement);
  statement->AnswerNext(std::vector<Testing::ScriptedRow>{{L"16.0.1000.6   ", 3, L"Developer Edition   "}});
  auto rows = table->GetEngineEdition();
  EXPECT_EQ(Rdbms::ToWString(rows->Current().productVersion), L"16.0.1000.6   ");
  EXPECT_EQ(rows->Current().engineEdition.Value(), 3);
  EXPECT_EQ(Rdbms::ToWString(rows->Current().edition), L"Developer Edition   ");
  EXPECT_THAT(statement->Texts(),
              ElementsAre(L"SELECT CONVERT(CHAR(128), SERVERPROPERTY('ProductVersion')), "
                          L"SERVERPROPERTY('EngineEdition'), CONVERT(CHAR(128), SERVERPROPERTY('Edition'));"));
}

// Type 0 stands for a repository type the settings did not accept, so it is refused along with the
// three accepted types that are not SQL Server.
TEST(EngineEditionTableSqlServerTest, EveryOtherRepositoryTypeIsRefused) {
  for (std::int32_t type : {0, Testing::kDb2, Testing::kTeradata, Testing::kOracle}) {
    auto factory = Testing::FactoryOfRepositoryType(type);
    EXPECT_THAT([&] { factory->CreateEngineEditionTableSqlServer(std::make_shared<Testing::RecordingStatement>()); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")))
        << type;
  }
}

using EngineEditionTableSqlServerLeaseTest = Testing::TdLiteRepositoryTest;

TEST_F(EngineEditionTableSqlServerLeaseTest, TheLeaseFormLeasesBeforeItRefusesTheRepositoryType) {
  // The record starts empty, so a statement found in it afterwards can only come from the refused
  // call.
  Rdbms::PooledStatementLease lease;
  EXPECT_THAT([&] { Factory().CreateEngineEditionTableSqlServer(lease); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
  // The exception does not undo the lease: the record still holds its statement, and the caller
  // has to deal with it even though no table object was made.
  EXPECT_NE(lease.GetStatement(), nullptr);
}

}  // namespace
}  // namespace Kelvarin::Dao
