/*
 * Runs the reader of script result files against real files in temporary folders, checking both
 * what it returns and what it leaves on disk. The leading lines give a code and a text, and the
 * lines after them go to a visitor in file order. With the last argument true, a file that starts
 * with a number is rewritten to hold just those later lines. The closing test covers the texts for
 * signal numbers.
 */
#include "target/ToolResultFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/SystemMessage.h"
#include "platform/Text.h"
#include "tests/support/OutputVolume.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

// The visitor holds a reference to the vector, so the vector must outlive it; the tests pass it as
// a temporary for a single call.
Platform::OutputLineVisitor Collect(std::vector<std::wstring>& lines) {
  return [&lines](const std::wstring& line) { lines.push_back(line); };
}

TEST(ReadScriptResultFile, NumberedFileIsReadAndRewritten) {
  Testing::TempFolder folder;
  auto path = folder / "result.txt";
  // The unnamed stream closes at the end of the statement, so the content is on disk before the
  // read. Blank lines around the number, its padding and the carriage return must not reach the
  // results.
  std::ofstream(path) << "\n 1 \n\nLoaded 3 rows\r\nmore info\n";
  std::int32_t code = 0;
  std::wstring text;
  std::vector<std::wstring> info;
  ASSERT_TRUE(ReadScriptResultFile(Platform::FromUtf8(path.string()), code, text, Collect(info), true).IsFound());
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
  ASSERT_TRUE(ReadScriptResultFile(Platform::FromUtf8(path.string()), code, text, Collect(info), true).IsFound());
  EXPECT_EQ(code, -2);
  EXPECT_EQ(text, L"tool crashed");
  EXPECT_EQ(info, (std::vector<std::wstring>{L"line a", L"line b"}));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tool crashed\nline a\nline b\n");
  // A value no earlier step produced shows that an absent file leaves the caller's code untouched.
  code = 99;
  EXPECT_TRUE(ReadScriptResultFile(L"/no/such/file", code, text, nullptr, false).IsAbsent());
  EXPECT_EQ(code, 99);
}

// A result file of 32 MB in lines of a megabyte: its information lines reach the reader one at a
// time, cut to the longest line kept, and the file is rewritten with them, in the memory of a line.
TEST(ReadScriptResultFile, AResultFileOfAnySizeIsReadAndRewrittenALineAtATime) {
  Testing::TempFolder folder;
  const auto path = folder / "result.txt";
  std::ofstream(path) << "1\nDone\n";
  ASSERT_EQ(std::system((Testing::MegabyteLinesCommand(32) + " >> '" + path.string() + "'").c_str()), 0);
  // The peak never falls, so it is taken just before the read and only growth beyond it counts.
  const long before = Testing::PeakKilobytes();
  std::int32_t code = 0;
  std::wstring text;
  std::size_t lines = 0;
  std::size_t longest = 0;
  ASSERT_TRUE(ReadScriptResultFile(Platform::FromUtf8(path.string()), code, text,
                                   [&](const std::wstring& line) {
                                     ++lines;
                                     longest = std::max(longest, line.size());
                                   },
                                   true)
                  .IsFound());
  const long grown = Testing::PeakKilobytes() - before;
  EXPECT_EQ(code, 1);
  EXPECT_EQ(text, L"Done");
  EXPECT_EQ(lines, 32u);
  EXPECT_EQ(longest, Platform::kLongestOutputLine);
  // The code and text lines are gone, and each of the 32 lines is stored at the cut length plus
  // its newline.
  EXPECT_EQ(std::filesystem::file_size(path), 32 * (Platform::kLongestOutputLine + 1));
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".rewritten"));
  // Holding the whole file would add about 32 MB, well over this 8 MB limit.
  EXPECT_LT(grown, 8192) << "KB more at the peak";
}

TEST(FormatSignalMessage, OnlySignalsHaveAText) {
  EXPECT_EQ(Platform::FormatSignalMessage(9), "Killed");
  EXPECT_EQ(Platform::FormatSignalMessage(11), "Segmentation fault");
  EXPECT_EQ(Platform::FormatSignalMessage(0), "");
  EXPECT_EQ(Platform::FormatSignalMessage(-1), "");
  EXPECT_EQ(Platform::FormatSignalMessage(4000), "");
}

}  // namespace
}  // namespace Kelvarin
