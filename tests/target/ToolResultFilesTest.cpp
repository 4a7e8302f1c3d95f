#include "target/ToolResultFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/SystemMessage.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

OutputLineVisitor Collect(std::vector<std::wstring>& lines) {
  return [&lines](const std::wstring& line) { lines.push_back(line); };
}

TEST(ReadScriptResultFile, NumberedFileIsReadAndRewritten) {
  Testing::TempFolder folder;
  auto path = folder / "result.txt";
  std::ofstream(path) << "\n 1 \n\nLoaded 3 rows\r\nmore info\n";
  std::int32_t code = 0;
  std::wstring text;
  std::vector<std::wstring> info;
  ASSERT_TRUE(ReadScriptResultFile(Platform::FromUtf8(path.string()), code, text, Collect(info), true));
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
  ASSERT_TRUE(ReadScriptResultFile(Platform::FromUtf8(path.string()), code, text, Collect(info), true));
  EXPECT_EQ(code, -2);
  EXPECT_EQ(text, L"tool crashed");
  EXPECT_EQ(info, (std::vector<std::wstring>{L"line a", L"line b"}));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tool crashed\nline a\nline b\n");
  code = 99;
  EXPECT_FALSE(ReadScriptResultFile(L"/no/such/file", code, text, nullptr, false));
  EXPECT_EQ(code, 99);
}

TEST(FormatExitSignalMessage, OnlyCodesOfASignalHaveAText) {
  EXPECT_EQ(Platform::FormatExitSignalMessage(128 + 9), "Killed");
  EXPECT_EQ(Platform::FormatExitSignalMessage(128 + 11), "Segmentation fault");
  EXPECT_EQ(Platform::FormatExitSignalMessage(1), "");
  EXPECT_EQ(Platform::FormatExitSignalMessage(128), "");
  EXPECT_EQ(Platform::FormatExitSignalMessage(4000), "");
}

}  // namespace
}  // namespace Kelvarin
