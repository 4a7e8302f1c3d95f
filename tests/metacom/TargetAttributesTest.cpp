// Target, storage, column and Hadoop attribute texts.
#include "metacom/TargetAttributes.h"

#include <gtest/gtest.h>

#include <functional>

#include "metacom/ColumnAttributes.h"
#include "metacom/HadoopConnectionAttributes.h"
#include "metacom/TableStorageOptions.h"

namespace Kelvarin {
namespace {

TEST(TargetAttributes, ValuesRunToTheNextSemicolon) {
  struct Case {
    std::wstring text;
    std::int32_t colour;
    std::wstring owner, encapsulation, tempDatabase;
  } cases[] = {
      {L"TGTCOLOR=255;TGTOWNER=dbo;TGTENCAP=\"\";TGTTEMPDB=WORK;", 255, L"dbo", L"\"\"", L"WORK"},
      {L"TGTOWNER=;TGTTEMPDB=WORK", 0, L"", L"", L""},  // nothing before ";", no closing ";"
      {L"TGTCOLOR=red;", 0, L"", L"", L""},
      {L"", 0, L"", L"", L""},
  };
  // Owner and colour start with leftovers, so an item that is absent, empty or not a number has to
  // overwrite them: "TGTCOLOR=red;" gives 0, not 9. A value is taken as written, and the
  // encapsulation keeps its two quote characters.
  for (const auto& c : cases) {
    TargetAttributes target;
    target.attributes = c.text;
    target.owner = L"stale";
    target.colour = 9;
    ParseTargetAttributes(target);
    EXPECT_EQ(target.colour, c.colour) << c.text;
    EXPECT_EQ(target.owner, c.owner) << c.text;
    EXPECT_EQ(target.encapsulation, c.encapsulation) << c.text;
    EXPECT_EQ(target.tempDatabase, c.tempDatabase) << c.text;
    EXPECT_EQ(target.attributes, c.text);
  }
}

TEST(TableStorageOptions, Items) {
  using Expect = std::function<void(TableStorageOptions&)>;
  // Flags compare by case, and Append needs just its first two letters: "TRx" sets it, "Tr" does
  // not. The compression level is read for zlib but ignored for LZ4. IndexBuildLog and SeqOption
  // give the length of their value first, so "0003;LOG" ends after three characters and SeqOption
  // follows directly. An item cut off after its "=" leaves the reset value.
  struct Case {
    std::wstring text;
    Expect expect;  // changes the reset values into the expected ones
  } cases[] = {
      {L"Volatile=TRUE;Append=TRx;compress=TRUE;vardecimal=TRUE;IsPartitioned;",
       [](auto& e) { e.varDecimal = e.isVolatile = e.append = e.compress = e.isPartitioned = 1; }},
      {L"Volatile=true;Append=Tr;", [](auto&) {}},
      {L"datacompression=zlib;compressionlevel=6;",
       [](auto& e) {
         e.dataCompression = L"zlib";
         e.compressionLevel = 6;
       }},
      {L"datacompression=LZ4;compressionlevel=6;", [](auto& e) { e.dataCompression = L"LZ4"; }},
      {L"IndexBuildLog=0003;LOGSeqOption=02;NCorientation=COLUMN;",
       [](auto& e) {
         e.indexBuildLog = L"LOG";
         e.sequenceOption = L"NC";
         e.orientation = L"COLUMN";
       }},
      {L"IndexBuildLog=0000;SeqOption=", [](auto&) {}},
      {L"Volatile=", [](auto&) {}},
  };
  for (const auto& c : cases) {
    TableStorageOptions o;
    o.attributes = c.text;
    o.isVolatile = 1;  // a previous parse leaves nothing behind
    ParseTableStorageOptions(o);
    // A fresh object supplies the reset values, so a row lists just what its text changes, and a
    // changed default in the struct changes the expectation with it.
    TableStorageOptions e;
    c.expect(e);
    EXPECT_EQ(o.attributes, c.text);
    EXPECT_EQ(o.varDecimal, e.varDecimal) << c.text;
    EXPECT_EQ(o.isVolatile, e.isVolatile) << c.text;
    EXPECT_EQ(o.append, e.append) << c.text;
    EXPECT_EQ(o.compress, e.compress) << c.text;
    EXPECT_EQ(o.indexBuildLog, e.indexBuildLog) << c.text;
    EXPECT_EQ(o.dataCompression, e.dataCompression) << c.text;
    EXPECT_EQ(o.orientation, e.orientation) << c.text;
    EXPECT_EQ(o.compressionLevel, e.compressionLevel) << c.text;
    EXPECT_EQ(o.sequenceOption, e.sequenceOption) << c.text;
    EXPECT_EQ(o.isPartitioned, e.isPartitioned) << c.text;
  }
}

TEST(ColumnAttributes, Items) {
  // The character set takes the eight characters after "0008;", here " LATIN  ", and is then
  // trimmed. The next item starts right behind them.
  ColumnAttributes column = ParseColumnAttributes(L"MANUAL_JOIN;CSET=0008; LATIN  KvPartFlag~;KvClust~=2;KvClustSort~=3;KvSkew~=-4;");
  EXPECT_TRUE(column.manualJoin);
  EXPECT_EQ(column.characterSet, L"LATIN");
  EXPECT_TRUE(column.isPartitionColumn);
  EXPECT_EQ(column.clusterPosition, 2);
  EXPECT_EQ(column.clusterSortPosition, 3);
  EXPECT_EQ(column.skew, 0);  // an attribute number is its leading digits: a sign gives none

  // The same items without their semicolon do not count: MANUAL_JOIN is followed by a blank and
  // KvClust by the end of the text. A length of 0000 gives an empty character set.
  ColumnAttributes empty = ParseColumnAttributes(L"MANUAL_JOIN CSET=0000;x KvClust~=2");
  EXPECT_FALSE(empty.manualJoin);
  EXPECT_EQ(empty.characterSet, L"");
  EXPECT_EQ(empty.clusterPosition, 0);
  // A length cut short gives an empty text instead of reading past the end.
  EXPECT_EQ(GetCharacterSet(L"CSET=00"), L"");
}

// A pair is a name and a value, each followed by the marker, also at the very end of the text. The
// value may be empty, and a repeated name takes the later value.
TEST(HadoopConnectionAttributes, PairsAndMalformedTexts) {
  struct Case {
    std::wstring text;
    bool result;
    std::map<std::wstring, std::wstring> pairs;
    std::wstring error;
  } cases[] = {
      {L"host[KVH]h1[KVH]", true, {{L"host", L"h1"}}, L""},
      {L"host[KVH]h1[KVH]port[KVH][KVH]host[KVH]h2[KVH]", true, {{L"host", L"h2"}, {L"port", L""}}, L""},
      {L"host[KVH]h1[KVH]trailing", false, {{L"host", L"h1"}},
       L"Malformed Hadoop connection attributes; the last 8 characters form no pair"},
      {L"host[KVH]h1[KVH]port[KVH]8020", false, {{L"host", L"h1"}},
       L"Malformed Hadoop connection attributes; missing terminator following port'"},
      {L"no markers", false, {}, L"Malformed Hadoop connection attributes; the last 10 characters form no pair"},
      {L"", false, {}, L"Empty Hadoop connection attributes"},
  };
  // Pairs read before a malformed part stay in the map, so a caller has to look at the result and
  // not at whether the map is filled. The error starts as "stale" to show that success clears it.
  for (const auto& c : cases) {
    std::map<std::wstring, std::wstring> pairs;
    std::wstring error = L"stale";
    EXPECT_EQ(ParseHadoopConnectionAttributes(c.text, pairs, error), c.result) << c.text;
    EXPECT_EQ(pairs, c.pairs) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace Kelvarin
