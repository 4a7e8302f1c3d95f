// Texts the metadata access object makes or takes apart without a repository: SQL literals,
// forwarded log lines, joined script lines and view definitions.

#include <gtest/gtest.h>

#include "metacom/EnumerationTexts.h"
#include "metacom/ForwardedLogLine.h"
#include "metacom/KvlScript.h"
#include "metacom/KvlView.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlLiteral.h"

namespace Kelvarin {
namespace {

// The limit counts characters of the source text, so a result may be longer than the limit: "abc'"
// cut at 4 keeps its quote and becomes the five characters "abc''". Cutting after the doubling
// could split a doubled quote and leave a single one that ends the SQL literal early.
TEST(SqlLiteralTest, ARecordsTextIsCutBeforeItsQuotesAreDoubled) {
  struct Case {
    std::wstring text;
    std::size_t length;
    std::wstring expected;
  } cases[] = {
      {L"it's", 64, L"it''s"},
      {L"'''", 64, L"''''''"},
      {L"abc'", 4, L"abc''"},
      {L"abc'd", 3, L"abc"},
      {L"", 10, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutAndDoubleSingleQuotesInRecord(c.text, c.length), c.expected) << c.text;
}

// The runner's own records keep every outcome, a NUL in it as U+FFFD; data is never altered: its
// NUL stays for the statement's sender or the script's writer to refuse.
TEST(SqlLiteralTest, ARecordsNulBecomesUFFFDAndDatasStays) {
  // Built with the count constructor, because a wide literal holding just a NUL would convert to
  // an empty string.
  const std::wstring nul(1, L'\0');
  struct Case {
    std::wstring text;
    std::wstring record;
    std::wstring data;
  } cases[] = {
      {L"o'neil's", L"o''neil''s", L"o''neil''s"},
      {L"ab" + nul + L"cd", L"ab\uFFFDcd", L"ab" + nul + L"cd"},
      {nul + L"'" + nul, L"\uFFFD''\uFFFD", nul + L"''" + nul},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleSingleQuotesInRecord(c.text), c.record);
    EXPECT_EQ(DoubleSingleQuotesInData(c.text), c.data);
  }
  // The cutting variant replaces the NUL too; 64 lies beyond the four characters, so nothing is
  // cut here.
  EXPECT_EQ(CutAndDoubleSingleQuotesInRecord(L"a" + nul + L"'b", 64), L"a\uFFFD''b");
}

TEST(ForwardedLogLineTest, AuditErrorAndTaskLinesAreSplitAtTheirOwnSeparator) {
  const auto audit = ParseForwardedLogLine(L"noise KvWrkAudit:I|J|T|3|m|c|d|7|9");
  ASSERT_TRUE(audit);
  EXPECT_EQ(audit->kind, ForwardedLogLine::Kind::Audit);
  EXPECT_EQ(audit->status, L"I");
  EXPECT_EQ(audit->jobName, L"J");
  EXPECT_EQ(audit->taskName, L"T");
  EXPECT_EQ(audit->sequence, 3);
  EXPECT_EQ(audit->message, L"m");
  EXPECT_EQ(audit->code, L"c");
  EXPECT_EQ(audit->detail, L"d");
  EXPECT_EQ(audit->taskKey, 7);
  EXPECT_EQ(audit->jobKey, 9);

  // The sequence is read leniently: " -4x" skips the blank, takes -4 and stops at the x. The NULL
  // marker becomes an empty code, and the tenth field ends at its separator, so "rest" does not
  // reach it.
  const auto error = ParseForwardedLogLine(L"KvWrkError:E;J;T; -4x;it's;<NULL>;d'd;7;9;M;rest");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ForwardedLogLine::Kind::Error);
  EXPECT_EQ(error->sequence, -4);
  EXPECT_EQ(error->message, L"it's") << "quotes are doubled by the writers, not here";
  EXPECT_EQ(error->code, L"");
  EXPECT_EQ(error->detail, L"d'd");
  EXPECT_EQ(error->tenthText, L"M");

  // A task line names its own separator, the character right after the colon: a comma here, a # in
  // the next test.
  const auto task = ParseForwardedLogLine(L"KvWrkTask:,1,2,3,4,5,6,7,8,9,10");
  ASSERT_TRUE(task);
  EXPECT_EQ(task->kind, ForwardedLogLine::Kind::Task);
  EXPECT_EQ(task->taskValues, (std::array<std::int32_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  EXPECT_FALSE(ParseForwardedLogLine(L"*** Query completed."));
}

TEST(ForwardedLogLineTest, AMissingSeparatorLeavesTheFieldEmptyAndTheRestForTheNext) {
  // A field without a separator consumes nothing, so after the status "W" the word "only" is
  // passed on until the last field, jobKey, takes the whole rest.
  const auto audit = ParseForwardedLogLine(L"KvWrkAudit:W|only");
  ASSERT_TRUE(audit);
  EXPECT_EQ(audit->status, L"W");
  EXPECT_EQ(audit->jobName, L"");
  EXPECT_EQ(audit->jobKey, 0) << "the last field runs to the end: \"only\" reads as 0";

  const auto bare = ParseForwardedLogLine(L"KvWrkAudit:");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->status, L"");

  // The first value takes 5. The second finds no further # and leaves "6" for the last of the ten
  // values, which needs no separator after it.
  const auto task = ParseForwardedLogLine(L"KvWrkTask:#5#6");
  ASSERT_TRUE(task);
  EXPECT_EQ(task->taskValues[0], 5);
  EXPECT_EQ(task->taskValues[1], 0) << "no further separator";
  EXPECT_EQ(task->taskValues[9], 6);
}

TEST(ScriptLinesTest, LineFeedsAndTheirCarriageReturnsGiveWayToTheLineMarker) {
  std::wstring text;
  // At most one trailing line feed goes, with the carriage return right before it. A second line
  // feed, or a carriage return not followed by a line feed, stays in the text.
  for (const wchar_t* line : {L"first\r\n", L"second", L"third\r", L"fourth\n\n", L"x\ry"}) AppendScriptLine(text, line);
  EXPECT_EQ(text, L"first{KV_EOL}second{KV_EOL}third\r{KV_EOL}fourth\n{KV_EOL}x\ry{KV_EOL}");
}

TEST(ViewDefinitionTest, UserDefinedViewsAreClassifiedByTheirGenerationText) {
  struct Case {
    std::wstring typeIndicator;
    std::int32_t objectType;
    std::int32_t databaseType;
    ViewDefinitionTexts texts;
    std::int32_t complete, replace, distinct;
    std::wstring definition;
  } cases[] = {
      {L"U", ObjectType::View, DatabaseType::Db2, {L"~ENDGEN~;REPLACE VIEW v AS SELECT 1", L"", L"", L""}, 1, 1, 0,
       L"REPLACE VIEW v AS SELECT 1"},
      {L"U", ObjectType::View, DatabaseType::SqlServer, {L" Create view v as select 1", L"", L"", L""}, 1, 0, 0,
       L" Create view v as select 1"},
      {L"U", ObjectType::View, DatabaseType::Db2, {L"x~ENDGEN~;y", L"w~ENDWHERE~;where", L"a", L"p"}, 0, 0, 0,
       L"wherea" L"p"},
      {L"U", ObjectType::DimensionView, DatabaseType::Db2, {L"x~ENDGEN~;SELECT", L"", L"", L""}, 0, 0, 0,
       L"x~ENDGEN~;SELECT"},
      {L"S", ObjectType::View, DatabaseType::Teradata, {L"", L"", L"Distinct~;", L""}, 0, 1, 1, L""},
  };
  // Row 1 drops the text up to the ENDGEN marker and finds a statement there. Row 2 counts as a
  // statement despite its case and leading blank. Row 3 finds none after the marker, so the
  // definition is joined from the text behind the ENDWHERE marker and the last two texts: "where"
  // + "a" + "p". Row 4, a dimension view, keeps its text whole, marker included.
  for (const Case& c : cases) {
    structKvlView view;
    view.typeIndicator = c.typeIndicator;
    ClassifyViewDefinition(view, c.texts, c.objectType, c.databaseType);
    EXPECT_EQ(view.isCompleteStatement, c.complete) << c.texts.generationSpecification;
    EXPECT_EQ(view.replaceInPlace, c.replace) << c.texts.generationSpecification;
    EXPECT_EQ(view.isDistinct, c.distinct) << c.texts.generationSpecification;
    EXPECT_EQ(view.definition, c.definition) << c.texts.generationSpecification;
  }
}

}  // namespace
}  // namespace Kelvarin
