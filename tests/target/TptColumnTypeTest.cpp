// The column types of the TPT jobs' schemas.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

// Covers how a length is recomputed, and which types pass through unchanged: DECIMAL, a VARCHAR
// without a length and one whose parenthesis is not closed.
TEST(TptColumnTypeTest, WidensCharacterTypesForTheirCharacterSet) {
  struct Case {
    std::wstring dataType;
    bool widen;
    std::wstring characterSet;
    bool charToVarchar;
    std::wstring expected;
  };
  // UTF8 triples the length, so 10 becomes 30. Widening adds 3, so 20 becomes 23 in ASCII; in
  // UTF16 the sum is doubled, (10 + 3) * 2 = 26. Type and character set names match in either
  // case.
  const Case cases[] = {
      {L"date", false, L"", false, L"ANSIDATE"},
      {L"CHAR(10)", false, L"UTF8", false, L"CHAR(30)"},
      {L"char(10)", true, L"utf16", false, L"CHAR(26)"},
      {L"CHAR(10)", false, L"UTF8", true, L"VARCHAR(30)"},
      {L"VARCHAR(20)", true, L"ASCII", false, L"VARCHAR(23)"},
      {L"VARCHAR(20)", false, L"ASCII", false, L"VARCHAR(20)"},
      {L"DECIMAL(10,2)", false, L"UTF8", false, L"DECIMAL(10,2)"},
      {L"VARCHAR", true, L"UTF8", false, L"VARCHAR"},
      {L"INTEGER GENERATED ALWAYS AS IDENTITY", false, L"", false, L"INTEGER"},
      {L"CHAR(10)", false, L"utf8", false, L"CHAR(30)"},
      {L"CHAR(10)", true, L"UTF16", false, L"CHAR(26)"},
      {L"char(10)", false, L"UTF8", true, L"VARCHAR(30)"},
      {L"VARCHAR(5", false, L"UTF8", false, L"VARCHAR(5"},
  };
  for (const Case& c : cases) {
    // The input type is printed on failure because the loop shares one assertion among the cases.
    EXPECT_EQ(TargetOperations::GetTptColumnType(c.dataType, c.widen, c.characterSet, c.charToVarchar), c.expected)
        << Platform::ToUtf8(c.dataType);
  }
}

}  // namespace
}  // namespace Kelvarin::TargetAccess
