// What rows rely on from their column maps and value holders: the SELECT list, copies that hold
// exactly their value, and moves that leave the source empty.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "dao/DataAccessObject.h"
#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {
namespace {

struct ScriptLineRow {
  Rdbms::IntegerDataType objectKey;
  Rdbms::IntegerDataType lineNumber;
  Rdbms::WideTextDataType line;

  ColumnBindings GetColumnBindings() {
    return {{L"sl_obj_key", &objectKey, 1, 0}, {L"sl_line_no", &lineNumber, 1, 0}, {L"sl_line", &line, 4000, 0}};
  }
};

// A text holder bound as a column of `width` characters, holding `text` as a driver leaves it.
Rdbms::WideTextDataType BoundText(std::size_t width, std::wstring_view text) {
  Rdbms::WideTextDataType holder;
  holder.Allocate(width, 0);
  std::u16string units = Platform::ToSqlWide(text);
  std::memcpy(holder.GetDataPointer(), units.c_str(), (units.size() + 1) * sizeof(char16_t));
  *holder.GetIndicatorPointer() = static_cast<SQLLEN>(units.size() * sizeof(char16_t));
  return holder;
}

TEST(ColumnMapTest, SelectListNamesTheColumnsInMapOrder) {
  EXPECT_EQ(SelectList<ScriptLineRow>(), L"sl_obj_key, sl_line_no, sl_line");
  EXPECT_EQ(JoinColumnNames({}), L"");
  EXPECT_EQ(JoinColumnNames({{L"", nullptr, 1, 0}, {L"b", nullptr, 1, 0}}), L", b");
}

TEST(ColumnMapTest, AFreshRowIsNullEverywhere) {
  ScriptLineRow row;
  EXPECT_TRUE(row.objectKey.IsNull());
  EXPECT_TRUE(row.lineNumber.IsNull());
  EXPECT_TRUE(row.line.IsNull());
  EXPECT_EQ(Rdbms::ToWString(row.line), L"");
}

TEST(RowValuesTest, CopyOfAWideColumnHoldsExactlyItsCharacters) {
  Rdbms::WideTextDataType wide = BoundText(4000, L"abc");
  Rdbms::WideTextDataType copy(wide);
  EXPECT_EQ(Rdbms::ToWString(copy), L"abc");
  EXPECT_EQ(copy.GetBufferLength(), static_cast<SQLLEN>(4 * sizeof(SQLWCHAR)));
  EXPECT_EQ(Rdbms::ToWString(wide), L"abc");
}

TEST(RowValuesTest, MoveTakesTheValueAndLeavesTheSourceNull) {
  Rdbms::WideTextDataType source = BoundText(64, L"moved");
  Rdbms::WideTextDataType target(std::move(source));
  EXPECT_EQ(Rdbms::ToWString(target), L"moved");
  EXPECT_TRUE(source.IsNull());  // the state after the move is the point
  EXPECT_EQ(source.GetDataPointer(), nullptr);

  Rdbms::WideTextDataType assigned = BoundText(8, L"old");
  Rdbms::WideTextDataType other = BoundText(8, L"new");
  assigned = std::move(other);
  EXPECT_EQ(Rdbms::ToWString(assigned), L"new");
  EXPECT_TRUE(other.IsNull());
}

TEST(RowValuesTest, AnInvalidValueIsNeitherCopiedNorMoved) {
  Rdbms::WideTextDataType cut = BoundText(4, L"abcd");
  *cut.GetIndicatorPointer() = 5 * sizeof(SQLWCHAR);  // the driver's length of a longer value it cut
  EXPECT_THROW(Rdbms::WideTextDataType{cut}, std::logic_error);
  EXPECT_THROW(Rdbms::WideTextDataType{std::move(cut)}, std::logic_error);
  EXPECT_EQ(Rdbms::ToWString(BoundText(4, L"abc")), L"abc");
}

}  // namespace
}  // namespace Kelvarin::Dao
