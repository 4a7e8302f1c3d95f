// The version sequence: on the Teradata test data source each draw adds one row and returns the
// highest number of its own session; the other flavours' statements are checked as text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/MetaTables/VersionSequenceTable.h"
#include "rdbms/ConnectionStatementPool.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using VersionSequenceTableTest = Testing::TdLiteRepositoryTest;

// Draws version numbers and checks how each repository type obtains them. Against the test data
// source, two table objects on separate connections take turns, and the rows they leave show which
// session drew which number. For the four repository types the same call then runs on a recording
// statement with prepared answers, so both the SQL texts and the handling of a missing or NULL
// number can be checked. The answers must be queued before the call that uses them, in the order
// of its statements.
TEST_F(VersionSequenceTableTest, EachSessionDrawsItsOwnNumbersOneRowPerCall) {
  auto first = Factory().CreateVersionSequenceTable(nullptr);
  Rdbms::PooledStatementLease lease;  // another connection, so another session
  // The lease is declared before the table that uses its statement, so it is destroyed after it.
  auto second = Factory().CreateVersionSequenceTable(lease);

  // The draws alternate on purpose. The results must rise as a1 < b1 < a2 < b2, which shows that
  // both sessions take their numbers from one sequence.
  const int a1 = first->GetNextVersionSequence();
  const int b1 = second->GetNextVersionSequence();
  const int a2 = first->GetNextVersionSequence();
  const int b2 = second->GetNextVersionSequence();
  EXPECT_EQ(Count("kv_version_sequence"), 4);
  EXPECT_LT(a1, b1);
  EXPECT_LT(b1, a2);
  EXPECT_LT(a2, b2);

  // Looks up the session stored with a number, to tie each returned number to the row its own draw
  // wrote.
  const auto sessionOf = [&](int number) {
    return Value("SELECT vs_session FROM kv_version_sequence WHERE vs_sequence = " + std::to_string(number));
  };
  EXPECT_EQ(sessionOf(a1), sessionOf(a2));
  EXPECT_EQ(sessionOf(b1), sessionOf(b2));
  EXPECT_NE(sessionOf(a1), sessionOf(b1));
  EXPECT_EQ(Count("kv_version_sequence WHERE vs_date IS NULL"), 0);
}

TEST(VersionSequenceTableFlavourTest, EachFlavourDrawsAndReadsTheNumberItsWay) {
  // The texts are listed in the order they run. Two texts mean an insert followed by a read of the
  // new number; Oracle needs one, because its select draws from a sequence and writes no row.
  struct Case {
    std::int32_t repositoryType;
    std::vector<std::wstring> texts;
  };
  for (const Case& c : std::vector<Case>{
           {Testing::kSqlServer,
            {L"INSERT INTO kvrepo.kv_version_sequence (vs_date) VALUES (GETDATE());", L"SELECT SCOPE_IDENTITY();"}},
           {Testing::kDb2,
            {L"INSERT INTO kvrepo.kv_version_sequence (vs_date) VALUES (CURRENT TIMESTAMP);",
             L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;"}},
           {Testing::kTeradata,
            {L"INSERT INTO kvrepo.kv_version_sequence (vs_sequence, vs_date, vs_session) VALUES (NULL, "
             L"CURRENT_TIMESTAMP, SESSION);",
             L"SELECT MAX(vs_sequence) FROM kvrepo.kv_version_sequence WHERE vs_session = SESSION;"}},
           {Testing::kOracle, {L"SELECT kv_version_seq.nextval FROM dual"}}}) {
    SCOPED_TRACE(c.repositoryType);
    const auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto table = factory->CreateVersionSequenceTable(statement);
    // The insert takes an answer as well. Without the empty one queued first, it would use up the
    // row holding 42 that is meant for the read.
    if (c.texts.size() == 2) statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->GetNextVersionSequence(), 42);
    // Compared after the first draw, before the later calls run statements of their own.
    EXPECT_EQ(statement->Texts(), c.texts);

    // No row read back gives -1, a NULL number fails; the row written stays either way.
    if (c.texts.size() == 2) statement->AnswerNext(Testing::ScriptedAnswer{});
    // Only the insert, where there is one, has an answer queued, so the read finds no row.
    EXPECT_EQ(table->GetNextVersionSequence(), -1);
    if (c.texts.size() == 2) statement->AnswerNext(Testing::ScriptedAnswer{});
    // Here a row does come back but its number is NULL. That is kept apart from the -1 of an empty
    // result and surfaces as an exception.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{std::nullopt}});
    try {
      table->GetNextVersionSequence();
      ADD_FAILURE() << "a NULL number was returned";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Can't access null object");
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
