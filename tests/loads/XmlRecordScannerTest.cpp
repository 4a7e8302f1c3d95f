#include "loads/XmlRecordScanner.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kelvarin {
namespace {

TEST(AddXmlColumnValue, FragmentsByDatabaseType) {
  const std::wstring nul(1, L'\0');
  struct Case {
    std::wstring type;
    std::wstring text;
    std::int32_t databaseType;
    std::wstring fragment;
  };
  const std::vector<Case> cases = {
      {L"datetime", L"2020-01-02T03:04:05", 2, L"convert(datetime,'2020-01-02T03:04:05',126)"},
      {L"date", L"2020-01-02T03:04:05", 2, L"'2020-01-02T03:04:05'"},
      {L"date", L"2020-01-02T03:04:05", 3, L"to_date('202001020304','YYYYMMDDHH24MI')"},
      {L"date", L"2020-01-02T03:04:05", 5, L"to_date('202001020304','YYYYMMDDHH24MI')"},
      // Without a colon nothing is cut and the dashes stay.
      {L"date", L"2020-01-02", 5, L"to_date('2020-01-02','YYYYMMDDHH24MI')"},
      {L"date", L"1');drop table x;--", 5, L"to_date('1'');drop table x;--','YYYYMMDDHH24MI')"},
      {L"datetime", L"2020-01-02T03:04:05", 5, L"'2020-01-02T03:04:05'"},
      {L"datetime", L"x'y", 2, L"convert(datetime,'x''y',126)"},
      {L"DATE", L"2020-01-02T03:04:05", 3, L"'2020-01-02T03:04:05'"},
      {L"varchar", L"O'Hara", 4, L"'O''Hara'"},
      {L"varchar", L"", 1, L"''"},
      // A value with a NUL, which no statement text can carry, is bound in every form.
      {L"varchar", L"ab" + nul + L"cd", 4, L"?"},
      {L"datetime", L"x" + nul, 2, L"convert(datetime,?,126)"},
      {L"date", L"2020" + nul, 5, L"to_date(?,'YYYYMMDDHH24MI')"},
  };
  for (const Case& c : cases) {
    DataStatement insert;
    AddXmlColumnValue(insert, c.type, c.text, c.databaseType);
    EXPECT_EQ(insert.Text(), c.fragment) << c.type << L" " << c.databaseType;
  }
}

std::vector<std::wstring> Records(XmlRecordScanner& scanner) {
  std::vector<std::wstring> records;
  while (auto record = scanner.NextRecord()) records.push_back(*record);
  return records;
}

TEST(XmlRecordScanner, SkipsDeclarationCommentsAndSchemaAndReadsTheRecords) {
  XmlRecordScanner scanner(
      L"  <?xml version=\"1.0\"?>\n<!-- first -->\n<!-- second -->\n<root a=\"1\">\n"
      L"<xs:Schema id=\"s\"><xs:element name=\"row\"/></xs:Schema>\n<!-- rows -->\n"
      L"<row><ID>1</ID></row>\n<!-- <row><ID>9</ID></row> -->\n<row id=\"2\"><ID>2</ID><NAME>O'Hara</NAME></row>\n"
      L"</root>\n");
  ASSERT_TRUE(scanner.FindRoot());
  EXPECT_EQ(scanner.RootName(), L"root");
  EXPECT_EQ(Records(scanner), (std::vector<std::wstring>{L"<ID>1</ID>", L"<ID>2</ID><NAME>O'Hara</NAME>"}));
  EXPECT_EQ(scanner.RecordName(), L"row");
  EXPECT_TRUE(scanner.EndsWithRootEnd());
}

TEST(XmlRecordScanner, EndsWhereItCannotCloseAndLeavesTheRestToBeJudged) {
  XmlRecordScanner unclosedComment(L"<!-- never closed <root><row/></root>");
  EXPECT_FALSE(unclosedComment.FindRoot());
  XmlRecordScanner noRoot(L"just text");
  EXPECT_FALSE(noRoot.FindRoot());

  XmlRecordScanner unclosedRecord(L"<root><row><ID>1</ID></row><row><ID>2</ID></root>");
  ASSERT_TRUE(unclosedRecord.FindRoot());
  EXPECT_EQ(Records(unclosedRecord), (std::vector<std::wstring>{L"<ID>1</ID>"}));
  EXPECT_FALSE(unclosedRecord.EndsWithRootEnd());

  XmlRecordScanner trailing(L"<root><row><ID>1</ID></row></root> more");
  ASSERT_TRUE(trailing.FindRoot());
  EXPECT_EQ(Records(trailing).size(), 1u);
  EXPECT_FALSE(trailing.EndsWithRootEnd());

  XmlRecordScanner commentOverRecord(L"<root><!-- <row><ID>1</ID></row>");
  ASSERT_TRUE(commentOverRecord.FindRoot());
  EXPECT_TRUE(Records(commentOverRecord).empty());
}

TEST(XmlRecordScanner, ElementsOfARecord) {
  std::wstring value;
  EXPECT_EQ(FindXmlElement(L"<A>1</A><B>2", L"A", value), XmlElementPresence::Present);
  EXPECT_EQ(value, L"1");
  EXPECT_EQ(FindXmlElement(L"<A>1</A><B>2", L"B", value), XmlElementPresence::Unclosed);
  EXPECT_EQ(FindXmlElement(L"<A>1</A><B>2", L"C", value), XmlElementPresence::Missing);
}

}  // namespace
}  // namespace Kelvarin
