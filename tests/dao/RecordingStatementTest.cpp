/*
 * Checks the stand-alone behaviour of the scripted statement: executed texts are kept in order,
 * and each fetch puts the next scripted row into the bound holders.
 */
#include "tests/support/RecordingStatement.h"

#include <gtest/gtest.h>

#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Testing {
namespace {

TEST(RecordingStatementTest, KeepsTextsAndFillsBoundHoldersWithTheScriptedRows) {
  RecordingStatement statement;
  Rdbms::IntegerDataType key;
  Rdbms::WideTextDataType name;
  statement.AnswerNext({{7, std::wstring(L"O'Hara")}, {std::nullopt, std::nullopt}});

  statement.Execute(L"SELECT k, n FROM t");
  statement.BindColumns({{L"k", &key, 1, 0}, {L"n", &name, 10, 0}});
  ASSERT_EQ(statement.Fetch(), Rdbms::StatementResult::Success);
  EXPECT_EQ(key.Value(), 7);
  EXPECT_EQ(Rdbms::ToWString(name), L"O'Hara");
  // The second row's empty cells must set the holders to NULL, replacing the 7 of the first row.
  ASSERT_EQ(statement.Fetch(), Rdbms::StatementResult::Success);
  EXPECT_TRUE(key.IsNull());
  EXPECT_EQ(statement.Fetch(), Rdbms::StatementResult::NoData);

  // No answer is scripted for this execute, so its first fetch reports NoData.
  statement.Execute(L"DELETE FROM t");
  EXPECT_EQ(statement.Fetch(), Rdbms::StatementResult::NoData);
  EXPECT_EQ(statement.Texts(), (std::vector<std::wstring>{L"SELECT k, n FROM t", L"DELETE FROM t"}));
}

}  // namespace
}  // namespace Kelvarin::Testing
