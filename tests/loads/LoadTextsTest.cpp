// Missing columns nulled out in transform code, statements cut for audit rows, trigger contents cut into values.

#include <gtest/gtest.h>

#include "loads/LoadTexts.h"

namespace Kelvarin {
namespace {

TEST(LoadTextsTest, NullsOutAMissingSourceColumnInEachSpelling) {
  // The qualified spelling has to go as a whole: were the bare Region replaced first, orders.NULL
  // would be left behind. The unrelated x stays.
  EXPECT_EQ(NullOutMissingColumn(L"COALESCE(orders.Region, REGION, region, x)", L"orders.Region", L"Region"),
            L"COALESCE(NULL, NULL, NULL, x)");
}

TEST(LoadTextsTest, CutsLongStatementLinesAfterACommaOrABlankFromPositionSeventy) {
  std::wstring list;
  // The SELECT line comes to 236 characters: 7 for "SELECT ", 190 for the names and 39 commas. Its
  // first comma at position 70 or later, counted from 0, is at 74, so the pieces are 75, 72, 72
  // and 17 long.
  for (int i = 0; i < 40; ++i) list += (i ? L"," : L"") + std::wstring(L"col") + std::to_wstring(i);
  const std::vector<std::wstring> pieces = StatementReportPieces(L"Insert into t\n\nSELECT " + list + L"\n");
  ASSERT_GE(pieces.size(), 4u);
  EXPECT_EQ(pieces[0], L"Insert into t");
  std::wstring joined;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // The last piece is whatever remains, so it may be short and end without a comma.
    if (i + 1 < pieces.size()) {
      EXPECT_GE(pieces[i].size(), 71u);
      EXPECT_EQ(pieces[i].back(), L',');
    }
    joined += pieces[i];
  }
  EXPECT_EQ(joined, L"SELECT " + list);
  // With no comma or blank to cut at, a line stays whole however long it is.
  const std::wstring unbroken(120, L'x');
  EXPECT_EQ(StatementReportPieces(unbroken), std::vector<std::wstring>{unbroken});
  // The blank at position 75 stays with the first piece, so joining the pieces gives back the
  // line.
  const std::wstring words = std::wstring(75, L'a') + L" " + std::wstring(30, L'b');
  EXPECT_EQ(StatementReportPieces(words), (std::vector<std::wstring>{std::wstring(75, L'a') + L" ", std::wstring(30, L'b')}));
}

TEST(LoadTextsTest, CutsTriggerContentsAtTheDelimiterOrIntoFixedPieces) {
  auto values = [](const std::wstring& contents, const std::wstring& delimiter) {
    std::vector<std::wstring> texts;
    for (const TriggerValue& value : SplitTriggerContents(contents, delimiter)) texts.push_back(value.value);
    return texts;
  };
  using Texts = std::vector<std::wstring>;
  EXPECT_EQ(values(L"A|B|C\n", L"|"), (Texts{L"A", L"B", L"C"}));
  // A number as delimiter is a piece width, and the last piece may be shorter.
  EXPECT_EQ(values(L"AABBC\n", L"2"), (Texts{L"AA", L"BB", L"C"}));
  EXPECT_EQ(values(L"one\ntwo\n", L""), (Texts{L"one", L"two"}));
  // A delimiter at the very end adds no empty value.
  EXPECT_EQ(values(L"x::y::", L"::"), (Texts{L"x", L"y"}));
  EXPECT_EQ(values(L"A|B|C\n", L"64"), (Texts{L"A|B|C"}));
  const std::vector<TriggerValue> split = SplitTriggerContents(L"A|B|C  \n", L"|");
  // The rest is what follows the value's own delimiter, without the contents' trailing blanks and
  // line end.
  EXPECT_EQ(split[0].rest, L"B|C");
  EXPECT_EQ(split[2].rest, L"");
}

}  // namespace
}  // namespace Kelvarin
