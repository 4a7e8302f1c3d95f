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
  while (auto record = scanner.NextRecord()) records.emplace_back(*record);
  return records;
}

// A document, the records its scan reads and whether it ends with the root's end.
struct ScanCase {
  std::string name;
  std::wstring document;
  std::vector<std::wstring> records;
  bool endsWithRootEnd;
};

void ExpectScans(const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    XmlRecordScanner scanner(c.document);
    ASSERT_TRUE(scanner.FindRoot()) << c.name;
    EXPECT_EQ(Records(scanner), c.records) << c.name;
    EXPECT_EQ(scanner.EndsWithRootEnd(), c.endsWithRootEnd) << c.name;
  }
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

// Records are told by their element's whole name: a record element whose name begins a column's
// (<order> and <order_id>) or an element at the record's level whose name begins with the
// record's (<rowid_x>) once ended a record early or made one of its own, and a record whose start
// tag carries attributes, closes itself or has blanks before its end tag's ">" was not taken for
// one. Beside them the documents of plain names, and the documents that are not well-formed,
// which still end the scan where they did, leaving a rest that is not the root's end.
TEST(XmlRecordScanner, TakesRecordsByTheirWholeNames) {
  const std::vector<ScanCase> cases = {
      {"plain names", L"<codes><code><c>1</c></code>\n<code><c>2</c></code></codes>", {L"<c>1</c>", L"<c>2</c>"},
       true},
      {"record name begins a column's",
       L"<orders><order><order_id>1</order_id><region>EU</region></order>"
       L"<order><order_id>2</order_id><region>US</region></order></orders>",
       {L"<order_id>1</order_id><region>EU</region>", L"<order_id>2</order_id><region>US</region>"}, true},
      {"column name begins with the record's", L"<rows><row><rowid_x>7</rowid_x><id>1</id></row></rows>",
       {L"<rowid_x>7</rowid_x><id>1</id>"}, true},
      // Between records another element is passed over, whatever its name begins with.
      {"look-alike element between records",
       L"<rows><row><id>1</id></row><rowid_x>9</rowid_x><row><id>2</id></row></rows>", {L"<id>1</id>", L"<id>2</id>"},
       true},
      {"text before and between records", L"<rows>note <row><id>1</id></row> more <row><id>2</id></row>\n</rows>",
       {L"<id>1</id>", L"<id>2</id>"}, true},
      {"attributes, the first record's too",
       L"<rows><row id=\"1\"><id>1</id></row><row\n\tid=\"2\"><id>2</id></row></rows>", {L"<id>1</id>", L"<id>2</id>"},
       true},
      {"records that close themselves", L"<rows><row/><row id=\"2\" /><row><id>3</id></row></rows>",
       {L"", L"", L"<id>3</id>"}, true},
      {"blanks before the end tags' >", L"<rows><row><id>1</id ></row\n></rows >", {L"<id>1</id >"}, true},
      // A namespace attribute that mentions a schema leaves a record a record.
      {"record with a schema namespace",
       L"<rows><row xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><id>1</id></row></rows>", {L"<id>1</id>"},
       true},
      {"inline schema that closes itself", L"<rows><xs:Schema id=\"s\"/><row><id>1</id></row></rows>",
       {L"<id>1</id>"}, true},
      {"root that closes itself", L"<?xml version=\"1.0\"?>\n<rows />\n", {}, true},
      {"no record", L"<rows>\n</rows>", {}, true},
      // Not well-formed: the scan ends at what it cannot close.
      {"record ended by a look-alike only", L"<orders><order><order_id>1</order_id></orders>", {}, false},
      {"end tag without its >", L"<rows><row><id>1</id></row", {}, false},
      {"text after a root that closes itself", L"<rows/> more", {}, false},
      {"root ended by a look-alike", L"<rows><row><id>1</id></row></rows_x>", {L"<id>1</id>"}, false},
  };
  ExpectScans(cases);
}

// The inline schema before the records is the element named "schema", in any case, with a prefix
// or without, unless an element of its own name follows it: a standard "<xs:schema ...>" was once
// taken for the first record (a row of NULLs), and records named "<SchemaChange>" or "<Schema>"
// for a schema (their first record lost). A comment, a CDATA section and a processing instruction
// hold text wherever they stand: a record, a record's end tag or the root's end tag inside one
// does not count, nor does one between the root and the first record, and comments after the
// root's end tag leave the document well-formed.
TEST(XmlRecordScanner, TellsTheInlineSchemaByItsNameAndTakesNoTextSectionForContent) {
  const std::wstring schemaBody = L"><xs:element name=\"row\"/></";
  const std::vector<ScanCase> cases = {
      {"records named SchemaChange",
       L"<rows><SchemaChange><id>1</id></SchemaChange><SchemaChange><id>2</id></SchemaChange>"
       L"<SchemaChange><id>3</id></SchemaChange></rows>",
       {L"<id>1</id>", L"<id>2</id>", L"<id>3</id>"}, true},
      {"xs:schema", L"<rows><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"" + schemaBody +
                        L"xs:schema><row><id>1</id></row></rows>", {L"<id>1</id>"}, true},
      {"xsd:schema", L"<rows>\n<xsd:schema" + schemaBody + L"xsd:schema>\n<row><id>1</id></row></rows>",
       {L"<id>1</id>"}, true},
      {"Schema", L"<rows><Schema" + schemaBody + L"Schema><row><id>1</id></row></rows>", {L"<id>1</id>"}, true},
      {"SCHEMA after a comment", L"<rows><!-- s --><SCHEMA" + schemaBody + L"SCHEMA><!-- r --><row><id>1</id></row></rows>",
       {L"<id>1</id>"}, true},
      {"prefixed record holding the word", L"<rows><xs:schemaRow><id>1</id></xs:schemaRow></rows>", {L"<id>1</id>"},
       true},
      {"records named Schema", L"<rows><Schema><id>1</id></Schema>\n<!-- c --><Schema><id>2</id></Schema></rows>",
       {L"<id>1</id>", L"<id>2</id>"}, true},
      {"Schema before records named schema",
       L"<rows><Schema" + schemaBody + L"Schema><schema><id>1</id></schema></rows>", {L"<id>1</id>"}, true},
      {"schema and no record", L"<rows><xs:schema" + schemaBody + L"xs:schema></rows>", {}, true},
      {"record's end tag in a CDATA section",
       L"<codes><code><c><![CDATA[a</code>b]]></c></code><code><c>2</c></code></codes>",
       {L"<c><![CDATA[a</code>b]]></c>", L"<c>2</c>"}, true},
      {"records in a CDATA section and a processing instruction",
       L"<codes><![CDATA[<code><c>x</c></code>]]><?pi <code><c>y</c></code>?><code><c>q</c></code></codes>",
       {L"<c>q</c>"}, true},
      {"processing instruction before the root",
       L"<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"s.xsl\"?>\n<codes><code><c>q</c></code></codes>",
       {L"<c>q</c>"}, true},
      {"commented-out schema", L"<rows><!-- <xs:schema/> --><row><id>1</id></row></rows>", {L"<id>1</id>"}, true},
      {"comment after text before the first record",
       L"<rows>note <!-- <row><id>9</id></row> --> <row><id>1</id></row></rows>", {L"<id>1</id>"}, true},
      {"record's end tag in a comment", L"<rows><row><!-- </row> --><id>1</id></row><row><id>2</id></row></rows>",
       {L"<!-- </row> --><id>1</id>", L"<id>2</id>"}, true},
      {"comments around the root's end tag", L"<rows><row><id>1</id></row><!-- last --></rows>\n<!-- end -->\n",
       {L"<id>1</id>"}, true},
      {"<!--> as a whole comment", L"<rows><!--><row><id>1</id></row><!--></rows><!-->", {L"<id>1</id>"}, true},
      // Not well-formed.
      {"root's end tag only in a comment", L"<rows><row><id>1</id></row><!-- </rows> -->", {L"<id>1</id>"}, false},
      {"root's end tag only in a CDATA section", L"<rows><row><id>1</id></row><![CDATA[</rows>]]>", {L"<id>1</id>"},
       false},
      {"root's end tag only in a processing instruction", L"<rows><row><id>1</id></row><?pi </rows>?>",
       {L"<id>1</id>"}, false},
      {"comment that never ends after the root", L"<rows><row><id>1</id></row></rows><!-- end", {L"<id>1</id>"},
       false},
  };
  ExpectScans(cases);
}

// The prolog before the root and what follows the root's end are read as XML has them: a document
// type declaration was once taken for the root, so that the whole root was read as one record
// (rows the file does not hold, then a failure), and a processing instruction after the root's end
// failed a well-formed file. Nothing inside the declaration's literals, its internal subset's
// comments and processing instructions, counts as a tag or ends it. Beside them the files that
// always loaded, and those that stay refused: a declaration that never ends leaves no root, and
// after the root's end only comments, processing instructions and blanks may stand (a record there
// once became a row before the failure). A literal's quotes, single or double, hide what it holds.
TEST(XmlRecordScanner, ReadsThePrologAndWhatFollowsTheRootAsXmlHasThem) {
  struct Case {
    std::string name;
    std::wstring document;
    bool rootFound;
    std::vector<std::wstring> records;
    bool endsWithRootEnd;
  };
  const std::wstring codes = L"<codes><code><c>q</c><n>x</n></code>\n<code><c>r</c><n>y</n></code></codes>\n";
  const std::vector<std::wstring> both = {L"<c>q</c><n>x</n>", L"<c>r</c><n>y</n>"};
  const std::vector<Case> cases = {
      {"document type", L"<!DOCTYPE codes><codes><code><c>q</c></code><code><n>y</n></code></codes>", true,
       {L"<c>q</c>", L"<n>y</n>"}, true},
      {"declaration and internal subset",
       L"<?xml version=\"1.0\"?>\n<!DOCTYPE codes [\n  <!ELEMENT codes (code*)>\n  <!ELEMENT code (c, n)>\n]>\n" +
           codes,
       true, both, true},
      {"literals holding [ and >", L"<!DOCTYPE codes PUBLIC \"-//x//[y]>\" 'codes>.dtd'>" + codes, true, both, true},
      {"single-quoted literal holding > and a tag", L"<!DOCTYPE codes SYSTEM 'a><code><c>z</c></code>'>" + codes, true,
       both, true},
      {"double-quoted literal holding > and a tag", L"<!DOCTYPE codes SYSTEM \"a><code><c>z</c></code>\">" + codes,
       true, both, true},
      {"single-quoted literal holding [", L"<!DOCTYPE codes SYSTEM 'a[b'>" + codes, true, both, true},
      {"double-quoted literal holding [", L"<!DOCTYPE codes SYSTEM \"a[b\">" + codes, true, both, true},
      {"subset's single-quoted literal holding ]> and a tag",
       L"<!DOCTYPE codes [<!ATTLIST code k CDATA ']><code>'>]>" + codes, true, both, true},
      {"subset's literals, comment and instruction holding ]> and tags",
       L"<!DOCTYPE codes [<!ENTITY e \"]><code><c>z</c></code>\"><!ATTLIST code k CDATA '>]'>"
       L"<!-- ]> <codes> --><?pi ]> <code>?>%p;]  >" +
           codes,
       true, both, true},
      {"comments and instructions around the document type",
       L"<?xml version=\"1.0\"?><!-- a --><?pi a?>\n<!DOCTYPE codes SYSTEM \"codes.dtd\"><!-- b --><?pi b?>" + codes,
       true, both, true},
      {"processing instruction after the root", codes + L"<?pi done?>\n", true, both, true},
      {"comments, instructions and blanks after the root", codes + L"<!-- a -->\n<?pi b?> <?pi c?><!-- d -->\n", true,
       both, true},
      {"element of the root's name between records",
       L"<codes><code><c>q</c><n>x</n></code><codes>z</codes><code><c>r</c><n>y</n></code></codes>", true, both,
       true},
      {"instruction after a root that closes itself", L"<codes/>\n<?pi done?>\n", true, {}, true},
      {"instructions and comments before the root's end tag",
       L"<codes><code><c>q</c><n>x</n></code><?pi a?><!-- b --> <?pi c?>\n</codes>", true, {L"<c>q</c><n>x</n>"},
       true},
      {"text before the root's end tag", L"<codes><code><c>q</c><n>x</n></code><?pi a?> z</codes>", true,
       {L"<c>q</c><n>x</n>"}, false},
      {"one Schema element after a document type", L"<!DOCTYPE codes><codes><Schema><c>q</c></Schema></codes>", true,
       {}, true},
      // Not allowed there, passed over: no record and no tag comes from them.
      {"text before the root, a byte order mark first", L"\uFEFFnote " + codes, true, both, true},
      {"second document type", L"<!DOCTYPE a><!DOCTYPE b [<!ENTITY e \"<code>\">]>" + codes, true, both, true},
      {"document type between records",
       L"<codes><code><c>q</c><n>x</n></code><!DOCTYPE x [<!ENTITY e \"<code><c>z</c></code>\">]>"
       L"<code><c>r</c><n>y</n></code></codes>",
       true, both, true},
      // Refused, as they were.
      {"text after the root", codes + L"<?pi done?> more", true, both, false},
      {"element after the root", codes + L"<code><c>s</c></code>", true, both, false},
      {"CDATA section after the root", codes + L"<![CDATA[x]]>", true, both, false},
      {"document type after the root", codes + L"<!DOCTYPE codes>", true, both, false},
      {"instruction that never ends after the root", codes + L"<?pi done", true, both, false},
      {"document type that never ends", L"<!DOCTYPE codes [<!ELEMENT codes ANY>" + codes, false, {}, false},
      {"literal that never ends", L"<!DOCTYPE codes SYSTEM \"codes.dtd>" + codes, false, {}, false},
      {"subset's comment that never ends", L"<!DOCTYPE codes [<!-- ]>" + codes, false, {}, false},
  };
  for (const Case& c : cases) {
    XmlRecordScanner scanner(c.document);
    EXPECT_EQ(scanner.FindRoot(), c.rootFound) << c.name;
    if (!c.rootFound) continue;
    EXPECT_EQ(scanner.RootName(), L"codes") << c.name;
    EXPECT_EQ(Records(scanner), c.records) << c.name;
    EXPECT_EQ(scanner.EndsWithRootEnd(), c.endsWithRootEnd) << c.name;
  }
}

// The root ends at the end tag that matches its start: the elements of the root's name inside it,
// in a record too, are counted. It once ended at the file's last end tag of its name, so that two
// roots joined, or a record and a stray end tag after the root, loaded the records after the root's
// end and completed, and a root whose only end tag closed an element of its name inside it
// completed too. Beside them the files whose nesting is right.
TEST(XmlRecordScanner, EndsTheRootAtTheEndTagThatMatchesItsStart) {
  const std::wstring codes = L"<codes><code><c>q</c><n>x</n></code>\n<code><c>r</c><n>y</n></code></codes>\n";
  const std::vector<std::wstring> both = {L"<c>q</c><n>x</n>", L"<c>r</c><n>y</n>"};
  const std::vector<ScanCase> cases = {
      {"elements of the root's name nested between records",
       L"<codes><code><c>q</c><n>x</n></code><codes><codes>z</codes><codes/></codes>\n"
       L"<code><c>r</c><n>y</n></code></codes>",
       both, true},
      {"element of the root's name inside a record",
       L"<codes><code><c>q</c><codes><codes/>z</codes><n>x</n></code><code><c>r</c></code></codes>",
       {L"<c>q</c><codes><codes/>z</codes><n>x</n>", L"<c>r</c>"}, true},
      {"records of the root's name", L"<codes><codes><c>q</c></codes>\n<codes><c>r</c></codes></codes>",
       {L"<c>q</c>", L"<c>r</c>"}, true},
      {"two roots joined", codes + L"<codes><code><c>s</c><n>z</n></code></codes>\n", both, false},
      {"text, a record and a stray end tag after the root", codes + L"more <code><c>s</c><n>z</n></code></codes>\n",
       both, false},
      {"text and a stray end tag after the root", codes + L"more </codes>\n", both, false},
      {"root that never ends", L"<codes><code><c>q</c><n>x</n></code>\n<code><c>r</c><n>y</n></code>\n", both, false},
      {"root whose only end tag closes an element of its name",
       L"<codes><code><c>q</c><n>x</n></code><codes>\n<code><c>r</c><n>y</n></code></codes>\n", both, false},
      {"root's end tag inside a record",
       L"<codes><code><c>q</c><n>x</n></code><code><c>r</c></codes><n>y</n></code></codes>", {L"<c>q</c><n>x</n>"},
       false},
  };
  ExpectScans(cases);
}

// A column's element is found by its whole name, in each form of a start and an end tag.
TEST(XmlRecordScanner, FindsAColumnsElementByItsWholeName) {
  using enum XmlElementPresence;
  struct Case {
    std::wstring record;
    std::wstring element;
    XmlElementPresence presence;
    std::wstring value;
  };
  const std::wstring shared = L"<region_code>R1</region_code><region>EU</region>";
  const std::vector<Case> cases = {
      {shared, L"region", Present, L"EU"},
      {shared, L"region_code", Present, L"R1"},
      {L"<region>EU</region><region_code>R1</region_code>", L"region", Present, L"EU"},
      {L"<region>EU</region><region_code>R1</region_code>", L"region_code", Present, L"R1"},
      {L"<region_code>R1</region_code>", L"region", Missing, L""},
      {L"<order_id>1</order_id>", L"order", Missing, L""},
      {L"<region lang=\"en\">EU</region>", L"region", Present, L"EU"},
      {L"<region\n>EU</region\t>", L"region", Present, L"EU"},
      {L"<region/><code>1</code>", L"region", Missing, L""},
      {L"<region /><code>1</code>", L"region", Missing, L""},
      {L"<region></region><code>1</code>", L"region", Present, L""},
      {L"<region>EU</region_code>", L"region", Unclosed, L""},
      {L"<region>EU", L"region", Unclosed, L""},
      // A "<" that no ">" follows before the next "<" is text, not a tag that hides the end tag.
      {L"<c>a < b</c>", L"c", Present, L"a < b"},
      // A column that names no element.
      {L"<id>1</id>", L"", Missing, L""},
      // A comment is no content: an element commented out is not the element, and a value is read
      // without the comments in it.
      {L"<!-- <c>old</c> --><c>new</c>", L"c", Present, L"new"},
      {L"<!-- <c>old</c> -->", L"c", Missing, L""},
      {L"<c>a<!-- x -->b<!---->c</c>", L"c", Present, L"abc"},
      // Its end is looked for from its start, as it always was: "<!-->" is a whole comment.
      {L"<c>a<!-->b</c>", L"c", Present, L"ab"},
      {L"<!--><c>q</c><!-->", L"c", Present, L"q"},
      {L"<c>a<!-- </c> -->b</c>", L"c", Present, L"ab"},
      {L"<c>a<!-- never ends</c>", L"c", Unclosed, L""},
      // A CDATA section and a processing instruction hold no tag either, and a value keeps them as
      // the file holds them, a comment's marks inside one included.
      {L"<c><![CDATA[a</code>b]]></c>", L"c", Present, L"<![CDATA[a</code>b]]>"},
      {L"<n><![CDATA[<code><c>z</c></code>]]></n>", L"n", Present, L"<![CDATA[<code><c>z</c></code>]]>"},
      {L"<n><![CDATA[<c>z</c>]]></n>", L"c", Missing, L""},
      {L"<?pi <c>z</c>?><c>q</c>", L"c", Present, L"q"},
      {L"<c>a<?pi x?>b</c>", L"c", Present, L"a<?pi x?>b"},
      {L"<c><![CDATA[a<!-- x -->b]]></c>", L"c", Present, L"<![CDATA[a<!-- x -->b]]>"},
      {L"<c><!-- <![CDATA[ -->a</c>", L"c", Present, L"a"},
      {L"<c><![CDATA[a</c>", L"c", Unclosed, L""},
  };
  for (const Case& c : cases) {
    std::wstring value;
    EXPECT_EQ(FindXmlElement(c.record, c.element, value), c.presence) << c.record << L" " << c.element;
    EXPECT_EQ(value, c.value) << c.record << L" " << c.element;
  }
}

// Every tag, the root's, a record's, a column's or one between records, ends at the first ">"
// outside its quoted attribute values and closes itself when "/" stands just before that ">". A
// tag once ended at its first ">" whatever the quotes: an element of the root's name whose value
// held ">" never closed, so that the root never ended and the load failed after inserting the
// records; one whose value held "/>" seemed to close itself, so that its end tag ended the root
// after the first record; a record whose value held "/>" became a row of NULLs, a column whose
// value held ">" gave the rest of its start tag as its value, and a root whose value held "/>"
// held no record. Beside them the same tags without those characters in their values. A quote
// opens a value only after an "=", so that text that is no tag keeps an apostrophe; a tag whose
// value never closes, or holds a "<" (which XML allows in none), never ends, and neither does the
// document.
TEST(XmlRecordScanner, EndsEveryTagAtTheFirstGreaterThanOutsideItsQuotedValues) {
  const std::wstring q = L"<code><c>q</c></code>", r = L"<code><c>r</c></code>";
  const std::vector<std::wstring> both = {L"<c>q</c>", L"<c>r</c>"};
  const std::vector<ScanCase> cases = {
      {"root's name between records", L"<codes>" + q + L"<codes a=\"1\"/>" + r + L"</codes>", both, true},
      {"root's name between records, > in its value", L"<codes>" + q + L"<codes a=\"1>2\"/>" + r + L"</codes>", both,
       true},
      {"the same, single quotes", L"<codes>" + q + L"<codes a='1>2'/>" + r + L"</codes>", both, true},
      {"root's name inside a record, > in its value",
       L"<codes><code><c>q</c><codes a=\"1>2\"/></code>" + r + L"</codes>",
       {L"<c>q</c><codes a=\"1>2\"/>", L"<c>r</c>"}, true},
      {"root's name between records, /> in its value",
       L"<codes>" + q + L"<codes a=\"x/>y\">z</codes>" + r + L"</codes>", both, true},
      {"the same, single quotes", L"<codes>" + q + L"<codes a='x/>y'>z</codes>" + r + L"</codes>", both, true},
      {"record, /> in its value", L"<codes><code note=\"a/>b\"><c>q</c></code>" + r + L"</codes>", both, true},
      {"the same, single quotes and blanks around =", L"<codes><code note = 'a/>b'><c>q</c></code>" + r + L"</codes>",
       both, true},
      {"record that closes itself, > in its value", L"<codes><code note=\"a>b\"/>" + r + L"</codes>",
       {L"", L"<c>r</c>"}, true},
      {"root, /> in its value", L"<codes note=\"a/>b\">" + q + r + L"</codes>", both, true},
      {"root, > in its value, single quotes", L"<codes note='a>b'>" + q + r + L"</codes>", both, true},
      {"values holding the other quote",
       L"<codes><code a=\"it's > 3\" b='say \"/>\"'><c>q</c></code>" + r + L"</codes>", both, true},
      // Not well-formed: the tag never ends, and the scan ends there.
      {"value that never closes", L"<codes>" + q + L"<code note=\"a><c>r</c></code></codes>", {L"<c>q</c>"}, false},
      {"value holding <", L"<codes>" + q + L"<code note='a<b'><c>r</c></code></codes>", {L"<c>q</c>"}, false},
  };
  ExpectScans(cases);

  using enum XmlElementPresence;
  struct Column {
    std::wstring record;
    XmlElementPresence presence;
    std::wstring value;
  };
  const std::vector<Column> columns = {
      {L"<c k=\"1\">q</c>", Present, L"q"},
      {L"<c k=\"1>2\">q</c>", Present, L"q"},
      {L"<c k='1>2'>q</c>", Present, L"q"},
      {L"<c k=\"a/>b\">q</c>", Present, L"q"},
      {L"<c k=\"a>b\"/><c>q</c>", Missing, L""},
      {L"<c>a > b</c>", Present, L"a > b"},
      // A quote that follows no "=" opens no value: text that is no tag keeps it.
      {L"<c>Tom < Jerry's</c>", Present, L"Tom < Jerry's"},
      {L"<c k=\"<\">q</c>", Unclosed, L""},
  };
  for (const Column& c : columns) {
    std::wstring value;
    EXPECT_EQ(FindXmlElement(c.record, L"c", value), c.presence) << c.record;
    EXPECT_EQ(value, c.value) << c.record;
  }
}

// A text that is no document, or does not end as one, says why and on which line, so that the
// load that refuses it can tell an operator; one that ends properly has no fault.
TEST(XmlRecordScanner, SaysWhyATextIsNoDocumentAndWhere) {
  const std::wstring codes = L"<codes>\n<code><c>q</c></code>\n<code><c>r</c></code>\n</codes>\n";
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {codes, L""},
      {codes + L"<!-- end -->\n<?pi done?>\n", L""},
      {L"<codes/>\n", L""},
      {codes + L"<codes>\n<code><c>s</c></code>\n</codes>\n", L"an element stands after the root element, at line 5"},
      {codes + L"\nmore\n<code><c>s</c></code>\n</codes>\n", L"text stands after the root element, at line 6"},
      {codes + L"</codes>\n", L"an end tag stands after the root element, at line 5"},
      {codes + L"<![CDATA[x]]>", L"a CDATA section stands after the root element, at line 5"},
      {codes + L"<!DOCTYPE codes>", L"a document type declaration stands after the root element, at line 5"},
      {codes + L"<!-- end", L"a comment that begins at line 5 never ends"},
      {L"<codes/>\n more", L"text stands after the root element, at line 2"},
      {L"<codes>\n<code><c>q</c></code>\n", L"the root element that begins at line 1 never ends"},
      {L"\n<codes>\n<code><c>q</c></code>\n<codes>\n</codes>\n", L"the root element that begins at line 2 never ends"},
      {L"<codes>\n<code><c>q</c></code>\n<code><c>r</c>\n</codes>\n",
       L"the record that begins at line 3 has no end tag before the root's end tag"},
      {L"<codes>\n<code><c>q</c></code>\n<code><c>r</c>\n", L"the file ends inside the record that begins at line 3"},
      {L"<codes>\n<code><c>q</c></code>\n last\n</codes>\n",
       L"text stands after the last record, before the root's end tag, at line 3"},
      {L"<codes>\n<code><c>q</c></code>\n<other/></codes>\n",
       L"an element stands after the last record, before the root's end tag, at line 3"},
      {L"<codes>\n only text\n</codes>\n",
       L"text stands before the root's end tag, in a root that holds no record, at line 2"},
      {L"<codes>\n<code><c>q</c></code>\n<code note=\"a>\n<c>r</c></code>\n</codes>\n",
       L"a tag that begins at line 3 never ends"},
      {L"<codes>\n<code><c>q</c></code>\n<?pi\n", L"a processing instruction that begins at line 3 never ends"},
  };
  for (const auto& [document, fault] : cases) {
    XmlRecordScanner scanner(document);
    ASSERT_TRUE(scanner.FindRoot()) << document;
    Records(scanner);
    EXPECT_EQ(scanner.EndsWithRootEnd(), fault.empty()) << document;
    EXPECT_EQ(scanner.Fault(), fault) << document;
  }

  const std::vector<std::pair<std::wstring, std::wstring>> noRoot = {
      {L"", L"it holds no element"},
      {L"just text\n<!-- and a comment -->\n", L"it holds no element"},
      {L"<?xml version=\"1.0\"?>\n<!DOCTYPE codes [\n<!ELEMENT codes ANY>\n" + codes,
       L"a document type declaration that begins at line 2 never ends"},
      {L"<!-- first\n" + codes, L"a comment that begins at line 1 never ends"},
      {L"\n<codes note='a>\n<code><c>q</c></code></codes>\n", L"a tag that begins at line 2 never ends"},
  };
  for (const auto& [document, fault] : noRoot) {
    XmlRecordScanner scanner(document);
    EXPECT_FALSE(scanner.FindRoot()) << document;
    EXPECT_EQ(scanner.Fault(), fault) << document;
  }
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
