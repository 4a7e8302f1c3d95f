// Comment removal of statements and transform code, and the statements that store a template's lines.
#include <gtest/gtest.h>

#include "metacom/EnumerationTexts.h"
#include "metacom/SqlComments.h"
#include "metacom/TemplateLineBatches.h"

namespace Kelvarin {
namespace {

TEST(StripSqlLineComments, RemovesCommentsButNeverTextOfALiteral) {
  struct Case {
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      {L"SELECT a -- the key\r\nFROM t", L"SELECT a FROM t"},
      {L"SELECT a -- the key\nFROM t", L"SELECT a FROM t"},
      {L"SELECT 1;\r\n-- next\r\n\r\nSELECT 2;", L"SELECT 1;\r\nSELECT 2;"},
      {L"SELECT 1;\n-- next\n\nSELECT 2;", L"SELECT 1;\nSELECT 2;"},
      {L"  SELECT a -- to the end", L"SELECT a"},
      {L"SELECT '--not a comment' FROM t -- a comment\nWHERE x = 'it''s -- kept'",
       L"SELECT '--not a comment' FROM t WHERE x = 'it''s -- kept'"},
      {L"x /* a /* b */ c */ y", L"x /* a  c */ y"},
      {L"x /* never closed", L"x /* never closed"},
      {L"/* it's */ SELECT 1 -- note\nFROM t", L"SELECT 1 FROM t"},
      {L"/* a -- b */ SELECT 1", L"SELECT 1"},
      // Neither kind of comment inside a literal or a quoted name.
      {L"SELECT '/* x */' FROM t /* gone */", L"SELECT '/* x */' FROM t"},
      {L"SELECT 'it''s /* x */', \"a/*b\", \"c--d\" FROM t", L"SELECT 'it''s /* x */', \"a/*b\", \"c--d\" FROM t"},
      {L"SELECT '/*' || x /* note */ || '*/' FROM t", L"SELECT '/*' || x  || '*/' FROM t"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripSqlLineComments(c.text), c.expected) << c.text.c_str();
}

// Transform code of a load column: line comments go up to their line end, and nothing else.
TEST(RemoveDashComments, RemovesLineCommentsButNeverTextOfALiteral) {
  // Unlike StripSqlLineComments, this neither trims nor removes empty lines: "a -- note", two line
  // feeds and "b" keep the second line feed, and the blank before a trailing comment stays. Block
  // comments are kept whole, including dashes inside them.
  struct Case {
    std::wstring code;
    std::wstring expected;
  } cases[] = {
      {L"a + b -- first\nc -- second\r\nd", L"a + b c d"},
      {L"CAST(x AS DATE) -- trailing", L"CAST(x AS DATE) "},
      {L"plain", L"plain"},
      {L"a -- note\n\nb", L"a \nb"},
      {L"COALESCE(x,'--')", L"COALESCE(x,'--')"},
      {L"COALESCE(x,'it''s --') -- note\n|| \"a--b\"", L"COALESCE(x,'it''s --') || \"a--b\""},
      {L"x /* -- kept */ || y -- gone", L"x /* -- kept */ || y "},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveDashComments(c.code), c.expected) << c.code.c_str();
}

TEST(TemplateLineBatches, EachRepositoryTypeWritesItsOwnStatements) {
  // Three lines with different endings: the first two are stored with their own line ends, the
  // last one has none and is stored without its surrounding blanks.
  const std::wstring text = L"line 1\r\nit's 2\n   last  ";
  struct Case {
    std::int32_t type;
    std::wstring terminator;
    std::vector<std::wstring> expected;
  } cases[] = {
      {DatabaseType::Teradata, L";",
       {L"INSERT INTO kvrepo.kv_tem_line (tl_obj_key, tl_line_no, tl_line) VALUES (7,1,'line 1\r\n');\r\n"
        L"INSERT INTO kvrepo.kv_tem_line (tl_obj_key, tl_line_no, tl_line) VALUES (7,2,'it''s 2\n');\r\n"
        L"INSERT INTO kvrepo.kv_tem_line (tl_obj_key, tl_line_no, tl_line) VALUES (7,3,'last');"}},
      {DatabaseType::Oracle, L"",
       {L"INSERT INTO kvrepo.kv_tem_line (tl_obj_key, tl_line_no, tl_line) SELECT 7,1,'line 1\r\n' FROM DUAL"
        L" UNION ALL  SELECT 7,2,'it''s 2\n' FROM DUAL UNION ALL SELECT 7,3,'last' FROM DUAL"}},
      {DatabaseType::Db2, L";",
       {L"INSERT INTO kvrepo.kv_tem_line (tl_obj_key, tl_line_no, tl_line) SELECT 7,1,'line 1\r\n' FROM "
        L"kvrepo.kv_obj_object WHERE oo_obj_key = 7 UNION ALL  SELECT 7,2,'it''s 2\n' FROM kvrepo.kv_obj_object "
        L"WHERE oo_obj_key = 7 UNION ALL SELECT 7,3,'last' FROM kvrepo.kv_obj_object WHERE oo_obj_key = 7;"}},
  };
  for (const auto& c : cases) {
    // Teradata gets one INSERT a line, all in one batch; Oracle and DB2 get a single INSERT from a
    // union of SELECTs. The DB2 rows are selected from the object's own row in kv_obj_object, so
    // nothing is inserted when object 7 does not exist there.
    const auto batches = BuildTemplateLineBatches(7, text, c.type, L"kvrepo.", c.terminator);
    std::vector<std::wstring> texts;
    for (const auto& batch : batches) texts.push_back(batch.text);
    EXPECT_EQ(texts, c.expected) << c.type;
    // Stops the test before batches[0] is read from an empty vector. The comparison of the texts
    // comes first so that a wrong count still shows what was built.
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].firstLine, 1);
    EXPECT_EQ(batches[0].lastLine, 3);
  }
}

TEST(TemplateLineBatches, LongTextsAreSplitAndEmptyLastPiecesStoreNothing) {
  // DB2 sends every line after the tenth in a statement of its own.
  std::wstring text;
  for (int i = 1; i <= 12; ++i) text += L"x\n";
  auto batches = BuildTemplateLineBatches(1, text, DatabaseType::Db2, L"", L";");
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].lastLine, 10);
  EXPECT_EQ(batches[1].firstLine, 11);
  EXPECT_EQ(batches[2].firstLine, 12);
  EXPECT_TRUE(batches[2].final);
  EXPECT_TRUE(batches[2].text.ends_with(L"WHERE oo_obj_key = 1;")) << batches[2].text.c_str();
  // A statement storing a single line has nothing to join.
  EXPECT_EQ(batches[1].text.find(L"UNION"), std::wstring::npos);

  // Half a million characters a statement at most.
  const std::wstring line(200000, L'a');
  // Each line is 200,001 characters with its line feed. Two of them and their INSERT texts stay
  // below the limit, while a third would bring the batch above 600,000, so it starts the second
  // one.
  batches = BuildTemplateLineBatches(1, line + L"\n" + line + L"\n" + line + L"\n", DatabaseType::Teradata, L"", L";");
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].lastLine, 2);
  // The bound is on twice the character count, which allows 499,999 characters a statement, INSERT
  // text and terminator included.
  for (const auto& batch : batches) EXPECT_LE(2 * batch.text.size(), 999998u);

  // A blank line closed by a line feed is still stored. The same blanks without one are the last
  // piece, which is trimmed to nothing and yields no batch at all.
  EXPECT_TRUE(BuildTemplateLineBatches(1, L"  \n", DatabaseType::Teradata, L"", L";").size() == 1u);
  EXPECT_TRUE(BuildTemplateLineBatches(1, L"   ", DatabaseType::Teradata, L"", L";").empty());
}

}  // namespace
}  // namespace Kelvarin
