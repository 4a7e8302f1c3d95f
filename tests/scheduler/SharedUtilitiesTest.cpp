/*
 * Checks the name tables and the small string helpers for separators and splitting, mainly at
 * their edges: blank input, a separator already present and empty pieces.
 */
#include "scheduler/SharedUtilities.h"

#include <gtest/gtest.h>

namespace Kelvarin {
namespace {

TEST(SharedUtilities, NameTables) {
  // The key joins a number and a character code: 2 * 65536 + 54 = 131126.
  EXPECT_EQ(PurposeCodeNames().at(2 * 65536 + L'6'), L"Default View Create DDL Template");
  EXPECT_EQ(PurposeCodeNames().count(1 * 65536 + L'6'), 0u);
  EXPECT_EQ(ScriptKindNames().at(L'W'), L"Windows script");
  EXPECT_EQ(PredefinedPurposeCodes().size(), 11u);
}

TEST(SharedUtilities, SeparatorsAndAppends) {
  std::wstring dir = L"C:\\work";
  AppendCharIfMissing(dir, '\\', false);
  EXPECT_EQ(dir, L"C:\\work\\");
  AppendCharIfMissing(dir, '\\', false);
  EXPECT_EQ(dir, L"C:\\work\\");
  // With true as last argument the blanks are trimmed, and an empty result gets no separator.
  std::wstring empty = L"  ";
  AppendCharIfMissing(empty, '/', true);
  EXPECT_EQ(empty, L"");
  EXPECT_EQ(EnsureTrailingPathSeparator(L"  /data/in  "), L"/data/in/");
  // A drive path gets a backslash, a slash path a slash.
  EXPECT_EQ(EnsureTrailingPathSeparator(L"D:data"), L"D:data\\");
  EXPECT_EQ(EnsureTrailingPathSeparator(L"/data/"), L"/data/");
  EXPECT_EQ(EnsureTrailingPathSeparator(L""), L"");
}

TEST(SharedUtilities, SplitString) {
  std::vector<std::wstring> pieces;
  EXPECT_EQ(SplitString(L"a;;b;", L';', pieces), (std::vector<std::wstring>{L"a", L"", L"b"}));
  pieces.clear();
  EXPECT_TRUE(SplitString(L"", L';', pieces).empty());
}

}  // namespace
}  // namespace Kelvarin
