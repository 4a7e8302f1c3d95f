// The statements of an SQL block.
#include <gtest/gtest.h>

#include "target/SqlBlockSplitter.h"

namespace Kelvarin::TargetAccess {
namespace {

using Statements = std::vector<std::wstring>;

// Quotes are tracked within one line: a separator between them is text, but a line end closes a
// quote left open, so a stray one cannot swallow the following statements. Pieces keep their
// blanks and line ends; only a last piece that is empty or blank is dropped.
TEST(SqlBlockSplitterTest, SplitsAtSeparatorsOutsideLiteralsOfTheSameLine) {
  struct Case {
    const char* name;
    std::wstring text;
    Statements expected;
  } cases[] = {
      {"two statements", L"SELECT 1<EOS>SELECT 2\n", {L"SELECT 1", L"SELECT 2"}},
      {"pieces stay as they are", L" a \n<EOS>b<EOS> \n", {L" a \n", L"b"}},
      {"a separator in a literal does not split", L"SELECT 'x<EOS>y'<EOS>SELECT 2\n", {L"SELECT 'x<EOS>y'", L"SELECT 2"}},
      {"a doubled quote keeps the literal open", L"SELECT 'it''s<EOS>'<EOS>z\n", {L"SELECT 'it''s<EOS>'", L"z"}},
      {"a line end ends a lone quote", L"SELECT 'a\n<EOS>b\n", {L"SELECT 'a\n", L"b"}},
      {"the separator is case-sensitive", L"a<eos>b\n", {L"a<eos>b"}},
      {"empty pieces are kept, an empty rest is not", L"<EOS><EOS>  \n", {L"", L""}},
      {"nothing", L"", {}},
      {"only blanks", L" \n \n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitStatements(c.text, L"<EOS>"), c.expected) << c.name;
  // An empty separator splits nothing: the whole text is one statement. Below, a closing ";" adds
  // no empty third one.
  EXPECT_EQ(SplitStatements(L"a;b", L""), (Statements{L"a;b"}));
  EXPECT_EQ(SplitStatements(L"a;b;", L";"), (Statements{L"a", L"b"}));
}

}  // namespace
}  // namespace Kelvarin::TargetAccess
