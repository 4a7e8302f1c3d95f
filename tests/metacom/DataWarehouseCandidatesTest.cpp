// The judgement of the rows that may be the data warehouse's connection: where none is marked, the
// first ten holding the mark's text are named with why and the others counted; once one is marked,
// nothing of the others is kept.

#include "metacom/DataWarehouseCandidates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr wchar_t kLead[] = L"No connection's attribute list holds the item \"DataWarehouse;\" that marks the data "
                            L"warehouse's; where these hold its text, it is no item:";

// Rows holding the mark's text in a note, each followed by one without the text, and where asked
// a marked row before the unmarked one of that number (after all of them at their count).
TEST(DataWarehouseCandidates, TheFirstTenUnmarkedAreNamedTheOthersCountedAndNothingIsKeptOnceOneIsMarked) {
  constexpr std::size_t kMany = 3000;
  struct Case {
    const char* name;
    std::size_t unmarked;
    std::optional<std::size_t> markedBefore;
    std::wstring tail;  // after the named lines
  } cases[] = {
      {"none", 0, std::nullopt, L""},
      {"one", 1, std::nullopt, L""},
      {"ten", 10, std::nullopt, L""},
      {"eleven", 11, std::nullopt, L"\n... and 1 more connection whose list holds its text."},
      {"many", kMany, std::nullopt, L"\n... and 2990 more connections whose lists hold its text."},
      {"marked first", kMany, 0, L""},
      {"marked in the middle", kMany, kMany / 2, L""},
      {"marked last", kMany, kMany, L""},
      {"marked among the named", 5, 3, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataWarehouseCandidates candidates;
    std::int32_t key = 0;
    std::wstring named;
    std::size_t markedRows = 0;
    const auto judge = [&](std::wstring_view attributes) {
      ++key;
      const bool marked = candidates.Judge(L"C" + std::to_wstring(key), key, attributes);
      markedRows += marked ? 1 : 0;
      // Never more than ten kept, and none once a row is marked.
      EXPECT_LE(candidates.Named(), 10u);
      if (markedRows > 0) {
        EXPECT_EQ(candidates.Named(), 0u) << key;
      }
      return marked;
    };
    for (std::size_t i = 0; i <= c.unmarked; ++i) {
      if (c.markedBefore == i) {
        EXPECT_TRUE(judge(L"Port=1;DataWarehouse;"));
      }
      if (i == c.unmarked) break;
      EXPECT_FALSE(judge(L"Notes~=16;x;DataWarehouse;"));
      if (i < 10) {
        named += Platform::Format(L"\nThe connection \"C%d\" (key %d): \"DataWarehouse;\" at character 13 stands "
                                  L"inside the value of \"Notes~\" (the item at character 1).",
                                  key, key);
      }
      EXPECT_FALSE(judge(L"Port=1;"));
    }
    EXPECT_EQ(markedRows, c.markedBefore ? 1u : 0u);
    if (c.markedBefore || c.unmarked == 0) {
      EXPECT_EQ(candidates.Unmarked(), std::nullopt);
      EXPECT_EQ(candidates.Named(), 0u);
      continue;
    }
    EXPECT_EQ(candidates.Unmarked(), kLead + named + c.tail);
    EXPECT_EQ(candidates.Named(), std::min<std::size_t>(c.unmarked, 10));
  }
}

// Past the named ones a list is counted where it holds the text in any letter case, as the
// repository's pattern gives it, and not where it holds none.
TEST(DataWarehouseCandidates, ThoseCountedAfterTheNamedHoldTheMarksTextInAnyLetterCase) {
  DataWarehouseCandidates candidates;
  for (std::int32_t key = 1; key <= 10; ++key) candidates.Judge(L"Named", key, L"datawarehouse;");
  for (const std::wstring_view attributes : {L"DATAWAREHOUSE;", L"Notes~=14;DataWarehouse;", L"DataWarehouse",
                                             L"Port=1;", L"Notes~=1;\U0001F600DataWarehouse;"}) {
    EXPECT_FALSE(candidates.Judge(L"Counted", 11, attributes));
  }
  const std::optional<std::wstring> unmarked = candidates.Unmarked();
  ASSERT_TRUE(unmarked);
  EXPECT_TRUE(unmarked->ends_with(L"\n... and 3 more connections whose lists hold its text.")) << *unmarked;
}

}  // namespace
}  // namespace Kelvarin
