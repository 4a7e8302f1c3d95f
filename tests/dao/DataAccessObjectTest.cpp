// What the layouts give every data-access class beyond running text: the truth value of a change,
// one integer of a query (a count, a key read back after an insert).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/DataAccessObject.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::RecordingStatement;
using Testing::ScriptedAnswer;
using Testing::ScriptedRow;

// Redeclares the inherited members as public, so the tests can call them without a concrete
// data-access class around them.
class IntegerDao : public CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;
  using CopiedSettingsDao::ExecuteChange;
  using CopiedSettingsDao::QueryInteger;
  using CopiedSettingsDao::ReadBackKey;
};

class DataAccessObjectIntegerTest : public ::testing::Test {
 protected:
  // Shared with dao_, so answers scripted here reach its calls. It must stay declared before dao_,
  // whose initialiser copies the pointer.
  std::shared_ptr<RecordingStatement> statement_ = std::make_shared<RecordingStatement>();
  IntegerDao dao_{CopiedSettings{L"kvrepo.", L";"}, statement_};
};

TEST_F(DataAccessObjectIntegerTest, ChangeIsFalseWhenTheDatabaseReportsNoDataOrNoRowTouched) {
  statement_->AnswerNext(ScriptedAnswer{.result = Rdbms::StatementResult::NoData});
  EXPECT_FALSE(dao_.ExecuteChange(L"DELETE"));
  // Under ODBC 2 behaviour a statement that matched nothing succeeds, with a row count of 0.
  statement_->AnswerNext(ScriptedAnswer{.rowCount = 0});
  EXPECT_FALSE(dao_.ExecuteChange(L"DELETE"));
  statement_->AnswerNext(ScriptedAnswer{.result = Rdbms::StatementResult::SuccessWithInfo});
  EXPECT_TRUE(dao_.ExecuteChange(L"DELETE"));
  // No answer is scripted here: each one serves a single call, and the statement's default answer
  // counts as a change.
  EXPECT_TRUE(dao_.ExecuteChange(L"DELETE"));
  statement_->AnswerNext(ScriptedAnswer{.rowCount = std::nullopt});
  EXPECT_TRUE(dao_.ExecuteChange(L"DELETE")) << "a count the driver cannot tell leaves it at success";
}

TEST_F(DataAccessObjectIntegerTest, IntegerOfAQueryIsItsOneValueOrNoneAndNullIsRefused) {
  statement_->AnswerNext(std::vector<ScriptedRow>{{-3}});
  EXPECT_EQ(dao_.QueryInteger(L"SELECT COUNT(*)"), -3);
  // The -3 was used up by the call before, so this query has no row and gives nullopt rather than
  // 0.
  EXPECT_EQ(dao_.QueryInteger(L"SELECT COUNT(*)"), std::nullopt);
  // A row holding NULL is not the same as no row: it throws a logic_error, while two rows throw a
  // runtime_error.
  statement_->AnswerNext(std::vector<ScriptedRow>{{std::nullopt}});
  EXPECT_THROW(dao_.QueryInteger(L"SELECT NULL"), std::logic_error);
  statement_->AnswerNext(std::vector<ScriptedRow>{{1}, {2}});
  EXPECT_THAT([&] { dao_.QueryInteger(L"SELECT k"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kMoreThanOneRowText)));
}

TEST_F(DataAccessObjectIntegerTest, KeyReadBackIsMinusOneWithoutARowAndFailsWhenRowsCannotBeToldApart) {
  statement_->AnswerNext(std::vector<ScriptedRow>{{42}});
  EXPECT_EQ(dao_.ReadBackKey(L"SELECT k"), 42);
  // Here a missing row becomes -1, where QueryInteger gives nullopt.
  EXPECT_EQ(dao_.ReadBackKey(L"SELECT k"), -1);
  // Two rows fail as in QueryInteger but with a text of their own, so the message shows that a key
  // read-back went wrong.
  statement_->AnswerNext(std::vector<ScriptedRow>{{42}, {43}});
  EXPECT_THAT([&] { dao_.ReadBackKey(L"SELECT k"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
}

}  // namespace
}  // namespace Kelvarin::Dao
