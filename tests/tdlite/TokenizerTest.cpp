/*
 * Checks how SQL text is split into tokens and that the steps built on it, rewriting and counting
 * parameter markers, leave literals, quoted names and comments alone. No session or database is
 * involved.
 */
#include <gtest/gtest.h>

#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/Rewriter.h"
#include "testing/tdlite/engine/Tokenizer.h"

namespace Kelvarin::Testing::TdLite {
namespace {

TEST(TokenizerTest, KeepsLiteralsAndQuotedNamesWhole) {
  auto tokens = Tokenize("SEL 'it''s -- not a comment', \"a \"\"b\"\"\" /* c */ FROM t -- end\n;");
  // The seven are SEL, the string, the comma, the quoted name, FROM, t and the semicolon. Comments
  // yield no token, and the line comment ends at the newline, so the semicolon after it counts.
  ASSERT_EQ(tokens.size(), 7u);
  EXPECT_EQ(tokens[1].kind, TokenKind::String);
  EXPECT_EQ(tokens[1].StringValue(), "it's -- not a comment");
  EXPECT_EQ(tokens[3].kind, TokenKind::QuotedName);
  EXPECT_EQ(tokens[3].Name(), "a \"b\"");
  EXPECT_TRUE(tokens[6].Is(";"));
}

TEST(TokenizerTest, RefusesUnterminatedText) {
  for (const char* text : {"SELECT 'abc", "SELECT \"abc", "SELECT /* abc"}) {
    try {
      Tokenize(text);
      FAIL() << text;
    } catch (const EngineError& error) {
      // An open comment is reported with the same code as an open string or quoted name.
      EXPECT_EQ(error.code, ErrorCode::StringNotTerminated) << text;
    }
  }
}

// Rewrites act on tokens: Teradata words inside literals and quoted names stay as written.
TEST(TokenizerTest, RewritesNeverReachInsideLiterals) {
  Rewriter rewriter("kvrepo");
  auto plans = rewriter.Rewrite("SEL 'SEL SESSION current_timestamp TOP 5', \"SESSION\" FROM t");
  ASSERT_EQ(plans.size(), 1u);
  const std::string& sql = plans[0].statements[0].text;
  EXPECT_NE(sql.find("'SEL SESSION current_timestamp TOP 5'"), std::string::npos) << sql;
  EXPECT_NE(sql.find("\"SESSION\""), std::string::npos) << sql;
  EXPECT_EQ(sql.find("tdlite_session"), std::string::npos) << sql;
}

TEST(TokenizerTest, CountsParameterMarkersOutsideLiterals) {
  // The question mark in the string and the one in the trailing comment are skipped, which leaves
  // two.
  EXPECT_EQ(CountParameterMarkers("CALL db.p('?', ?, ?) -- ?"), 2);
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite
