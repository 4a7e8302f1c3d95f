// The insert and SET lists built from columns with their literals.

#include <gtest/gtest.h>

#include <stdexcept>

#include "dao/ColumnLiterals.h"

namespace Kelvarin::Dao {
namespace {

// The doubled quote shows that literals are passed through as written, neither unquoted nor
// escaped again.
const ColumnLiterals kColumns = {{L"c_key", L"7"}, {L"c_name", L"'O''Neil'"}, {L"c_flag", L"'Y'"}};

TEST(ColumnLiteralsTest, InsertListsPutThePrefixBeforeEachItemAndAreEmptyWithoutColumns) {
  const InsertLists plain = ToInsertLists(kColumns);
  EXPECT_EQ(plain.columns, L"c_key, c_name, c_flag");
  EXPECT_EQ(plain.values, L"7, 'O''Neil', 'Y'");
  const InsertLists laidOut = ToInsertLists(kColumns, L"\n    ");
  // The separator is a comma and a blank, with the prefix after it, hence the blank before each
  // line break.
  EXPECT_EQ(laidOut.columns, L"\n    c_key, \n    c_name, \n    c_flag");
  EXPECT_EQ(laidOut.values, L"\n    7, \n    'O''Neil', \n    'Y'");
  EXPECT_EQ(ToInsertLists({}).columns, L"");
  EXPECT_EQ(ToInsertLists({}).values, L"");
}

TEST(ColumnLiteralsTest, AssignmentsLeaveOutTheNamedColumnsAndKeepTheOrder) {
  // The default prefix is four blanks, so five blanks follow each comma.
  EXPECT_EQ(AssignmentList(kColumns), L"    c_key = 7,     c_name = 'O''Neil',     c_flag = 'Y'");
  // c_other is not among the columns, and naming it has no effect.
  EXPECT_EQ(AssignmentList(WithoutColumns(kColumns, {L"c_name", L"c_other"}), L""), L"c_key = 7, c_flag = 'Y'");
  EXPECT_EQ(AssignmentList({}), L"");
  EXPECT_EQ(ToInsertLists(VersionedColumns(L"c_version_no", 3, kColumns)).columns,
            L"c_version_no, c_key, c_name, c_flag");
  EXPECT_EQ(LiteralOf(kColumns, L"c_name"), L"'O''Neil'");
  // Column names are matched with regard to case, and a missing one throws rather than giving an
  // empty literal.
  EXPECT_THROW(LiteralOf(kColumns, L"C_NAME"), std::logic_error);
}

}  // namespace
}  // namespace Kelvarin::Dao
