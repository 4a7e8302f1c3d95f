#include "scheduler/SharedUtilities.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

TEST(SharedUtilities, VersionLookupsAreExact) {
  EXPECT_EQ(LookupSqlServerVersionByYear(L"2019"), 15);
  EXPECT_EQ(LookupSqlServerVersionByYear(L"2018"), 0);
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
  std::wstring empty = L"  ";
  AppendCharIfMissing(empty, '/', true);
  EXPECT_EQ(empty, L"");
  EXPECT_EQ(EnsureTrailingPathSeparator(L"  /data/in  "), L"/data/in/");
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

TEST(ReadScriptResultFile, NumberedFileIsReadAndRewritten) {
  Testing::TempFolder folder;
  auto path = folder / "result.txt";
  std::ofstream(path) << "\n 1 \n\nLoaded 3 rows\r\nmore info\n";
  std::int32_t code = 0;
  std::wstring text;
  std::vector<std::wstring> info{L"old"};
  ASSERT_TRUE(ReadScriptResultFile(Platform::FromUtf8(path.string()), code, text, &info, true));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(text, L"Loaded 3 rows");
  EXPECT_EQ(info, (std::vector<std::wstring>{L"more info"}));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "more info\n");
}

TEST(ReadScriptResultFile, TextFirstLineGivesMinusTwoAndKeepsTheFile) {
  Testing::TempFolder folder;
  auto path = folder / "result.txt";
  std::ofstream(path) << "tool crashed\nline a\nline b\n";
  std::int32_t code = 0;
  std::wstring text;
  std::vector<std::wstring> info;
  ASSERT_TRUE(ReadScriptResultFile(Platform::FromUtf8(path.string()), code, text, &info, true));
  EXPECT_EQ(code, -2);
  EXPECT_EQ(text, L"tool crashed");
  EXPECT_EQ(info, (std::vector<std::wstring>{L"line a", L"line b"}));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tool crashed\nline a\nline b\n");
  code = 99;
  EXPECT_FALSE(ReadScriptResultFile(L"/no/such/file", code, text, nullptr, false));
  EXPECT_EQ(code, 99);
}

}  // namespace
}  // namespace Kelvarin
