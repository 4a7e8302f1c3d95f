// The in-memory row sets and the handle that passes row sets around.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/RowSet.h"
#include "tests/support/ExceptionText.h"

namespace Kelvarin::Dao {
namespace {

using ::Kelvarin::Testing::ExceptionText;

// Reads row sets through the loop that callers use, IsEnd before Current and then MoveNext, and
// checks what happens when that order is broken. ReadRows collects the values from the cursor's
// present position on; although it takes the handle by value, copies share one cursor, so it also
// uses up the caller's row set. The tests go from container and empty row sets to the transforming
// one, which keeps a computed value of its own and leaves movement to its source.
template <typename T>
std::vector<T> ReadRows(RowSet<T> rows) {
  std::vector<T> values;
  for (; !rows.IsEnd(); rows.MoveNext()) values.push_back(rows.Current());
  return values;
}

TEST(ContainerRowSetTest, WalksItsCopyOfTheContainerAndRefusesToReadOrMovePastTheEnd) {
  std::vector<std::wstring> lines = {L"first", L"second"};
  RowSet<std::wstring> rows = MakeContainerRowSet(lines);
  lines.clear();  // the row set holds a copy
  EXPECT_FALSE(rows.IsEmpty());
  EXPECT_EQ(rows.Current(), L"first");
  rows.MoveFirst();  // does nothing
  EXPECT_EQ(rows.Current(), L"first");
  rows.MoveNext();
  EXPECT_EQ(rows.Current(), L"second");
  rows.MoveNext();
  EXPECT_TRUE(rows.IsEnd());
  EXPECT_EQ(ExceptionText([&] { rows.Current(); }), "At end of data");
  // Reading through a const handle has to refuse in the same way as through a non-const one.
  EXPECT_EQ(ExceptionText([&] { std::as_const(rows).Current(); }), "At end of data");
  EXPECT_EQ(ExceptionText([&] { rows.MoveNext(); }), "Reached the end of data -- can't move next");
}

TEST(ContainerRowSetTest, EmptyContainerIsAtItsEndAndEmpty) {
  RowSet<std::wstring> rows = MakeContainerRowSet(std::vector<std::wstring>{});
  EXPECT_TRUE(rows.IsEnd());
  EXPECT_TRUE(rows.IsEmpty());
  EXPECT_EQ(ExceptionText([&] { rows.Current(); }), "At end of data");
}

TEST(EmptyRowSetTest, IsAtItsEndAndEmptyAndRefusesEveryRead) {
  RowSet<int> rows = std::make_shared<EmptyRowSet<int>>();
  rows.MoveFirst();
  EXPECT_TRUE(rows.IsEnd());
  EXPECT_TRUE(rows.IsEmpty());
  EXPECT_EQ(ExceptionText([&] { rows.Current(); }), "empty RowSet");
  EXPECT_EQ(ExceptionText([&] { std::as_const(rows).Current(); }), "empty RowSet");
  EXPECT_EQ(ExceptionText([&] { rows.MoveNext(); }), "empty RowSet");
}

TEST(RowSetTest, CopiesShareOneCursor) {
  RowSet<std::wstring> rows = MakeContainerRowSet(std::vector<std::wstring>{L"a", L"b"});
  RowSet<std::wstring> copy = rows;
  copy.MoveNext();
  EXPECT_EQ(rows.Current(), L"b");
  // Copying the handle copies the reference to the row set, not the rows or the position.
  EXPECT_EQ(rows.Get(), copy.Get());
}

struct Line {
  int number;
  std::wstring text;
  std::wstring GetText() const { return text; }
};

TEST(TransformRowSetTest, MapsEachElementOnceAndForwardsTheCursor) {
  RowSet<Line> lines = MakeContainerRowSet(std::vector<Line>{{1, L"one"}, {2, L"two"}});
  int calls = 0;
  auto numbers = TransformRowSet(lines.Get(), [&calls](const Line& line) {
    ++calls;
    return line.number * 10;
  });
  EXPECT_EQ(calls, 1);  // the first value is ready at once
  EXPECT_FALSE(numbers->IsEmpty());
  EXPECT_EQ(numbers->Current(), 10);
  EXPECT_EQ(numbers->Current(), 10);
  EXPECT_EQ(calls, 1);  // reading does not compute again
  // Moving on computes the value of the new element, so calls goes from 1 to 2 here. The next move
  // reaches the end, where there is no element to pass to the function, and calls stays 2.
  numbers->MoveNext();
  EXPECT_EQ(numbers->Current(), 20);
  numbers->MoveNext();
  EXPECT_EQ(calls, 2);  // nothing is computed at the end
  EXPECT_TRUE(numbers->IsEnd());
  EXPECT_EQ(ExceptionText([&] { numbers->Current(); }), "At end of data");
}

TEST(TransformRowSetTest, TakesAConstMemberFunctionAsAccessor) {
  RowSet<Line> lines = MakeContainerRowSet(std::vector<Line>{{1, L"one"}, {2, L"two"}});
  EXPECT_EQ(ReadRows<std::wstring>(TransformRowSet(lines.Get(), &Line::GetText)),
            (std::vector<std::wstring>{L"one", L"two"}));
}

TEST(TransformRowSetTest, OverAnEmptySourceIsAtItsEnd) {
  auto texts = TransformRowSet(std::make_shared<EmptyRowSet<Line>>(), &Line::GetText);
  EXPECT_TRUE(texts->IsEnd());
  EXPECT_TRUE(texts->IsEmpty());
  // The transform itself refuses the read, while MoveNext is refused by the source it forwards to,
  // hence the two different texts.
  EXPECT_EQ(ExceptionText([&] { texts->Current(); }), "At end of data");
  EXPECT_EQ(ExceptionText([&] { texts->MoveNext(); }), "empty RowSet");
}

}  // namespace
}  // namespace Kelvarin::Dao
