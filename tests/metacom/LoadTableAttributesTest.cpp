/*
 * Checks how the option text of a load table becomes the fields of its record, and how letters and
 * target types select a load kind and a loader. Most cases go through Parsed, which fills in the
 * load kind, target type and connection letter before parsing, because the parser's choices depend
 * on them. The transfer options are parsed from the same kind of text, and are tested on their own
 * as well. The values a record holds when constructed differ from those an empty text gives, so
 * both are pinned down.
 */
#include "metacom/LoadTableAttributes.h"

#include <gtest/gtest.h>

#include <functional>

namespace Kelvarin {
namespace {

// The same number GetLoadKind gives for type N with connection D.
constexpr std::int32_t kFileLoad = 3;

// The default arguments describe a file load into target type 4, for which the parser picks
// FastLoad. Inputs the parser consults are set before the call, and a failed parse is reported
// here for every caller.
structKvlLoadTable Parsed(std::wstring options, std::int32_t loadKind = kFileLoad, std::int32_t targetType = 4,
                          std::wstring connectionLetter = L"D") {
  structKvlLoadTable t;
  t.loadOptions = std::move(options);
  t.loadKind = loadKind;
  t.targetDatabaseType = targetType;
  t.sourceConnectionTypeLetter = std::move(connectionLetter);
  EXPECT_TRUE(ParseLoadTableAttributes(t));
  return t;
}

TEST(LoadKind, FromTheFirstLettersOfTypeAndConnection) {
  // Only the first letter counts, so "File" with "Windows" equals F with W, and case matters: "f"
  // is unknown and gives -1, while 0 is a real kind. For S a lower-case "w" gives 11, like U, and
  // not the 8 of W. The script flag turns T from 5 into 6.
  struct Case {
    std::wstring type, connection;
    bool script;
    std::int32_t kind;
  } cases[] = {
      {L"A", L"D", false, 14}, {L"D", L"D", false, 1},  {L"E", L"", false, 0},    {L"F", L"W", false, 7},
      {L"F", L"U", false, 10}, {L"File", L"Windows", false, 7},                    {L"I", L"D", false, 4},
      {L"N", L"H", false, 12}, {L"N", L"U", false, 12}, {L"N", L"D", false, 3},   {L"O", L"D", false, 2},
      {L"S", L"O", false, 15}, {L"S", L"D", false, 15}, {L"S", L"Z", false, 15},  {L"S", L"W", false, 8},
      {L"S", L"U", false, 11}, {L"T", L"D", true, 6},   {L"T", L"D", false, 5},   {L"X", L"D", false, 9},
      {L"f", L"W", false, -1}, {L"", L"D", false, -1},  {L"Q", L"D", false, -1},  {L"S", L"w", false, 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetLoadKind(c.type, c.connection, c.script), c.kind) << "type " << c.type << " connection " << c.connection;
  }
}

TEST(LoadTableAttributes, AnEmptyTextGivesTheDefaults) {
  structKvlLoadTable t = Parsed(L"");
  EXPECT_EQ(t.loggingMode, L"");
  // The loader comes from the target type that Parsed supplies, not from the text.
  EXPECT_EQ(t.loaderName, L"FastLoad");
  EXPECT_EQ(t.fileDelimiter, L"|");
  EXPECT_EQ(t.enclosingText, L"\"");
  EXPECT_EQ(t.optionsDelimiter, L",");
  EXPECT_EQ(t.checkExists, 1);
  EXPECT_EQ(t.parameterWrite, 1);
  EXPECT_EQ(t.readInstances, 1);
  EXPECT_EQ(t.writeInstances, 1);
  EXPECT_EQ(t.adapterFileLocal, 0);
  // This is the largest signed 32-bit number.
  EXPECT_EQ(t.transferOptions.commitSizeText, L"2147483647");
  // No case change is 3 for the source but 4 for the target, so the two codes are not
  // interchangeable.
  EXPECT_EQ(t.transferOptions.sourceCase, 3);
  EXPECT_EQ(t.transferOptions.targetCase, 4);
  EXPECT_EQ(t.transferOptions.tableLock, 1);
  EXPECT_EQ(t.transferOptions.countRows, 1);
}

TEST(LoadTableAttributes, ParsingAgainStartsFromTheDefaults) {
  // ESCAPE takes one character, the backslash, and NULLASNS begins right after it. Its own two
  // characters are a backslash and N.
  structKvlLoadTable t = Parsed(L"LOAD_NEWEST;ESCAPE=01;\\NULLASNS=2;\\N");
  ASSERT_EQ(t.loadNewest, 1);
  t.loadOptions = L"";
  // The same record is parsed again. Without a reset, options absent from the new text would keep
  // the values of the old one.
  ParseLoadTableAttributes(t);
  EXPECT_EQ(t.loadNewest, 0);
  EXPECT_EQ(t.escapeText, L"");
  EXPECT_EQ(t.nullTextNs, L"");
}

TEST(LoadTableAttributes, OptionItems) {
  using Check = std::function<void(const structKvlLoadTable&)>;
  // A text item is NAME=length;text with nothing after the text, and the number of length digits
  // varies. Length 0 gives an empty text, whereas an absent ENCLOSED keeps the default quote. A
  // length of 10 with two characters left takes those two, and a length without its semicolon
  // gives no text. UTF8; is found even at the end of "ABCUTF8;", but not in lower case.
  struct Case {
    std::wstring options;
    Check check;
  } cases[] = {
      {L"ENCLOSED=0000;", [](auto& t) { EXPECT_EQ(t.enclosingText, L""); }},
      {L"ENCLOSED=0001;'", [](auto& t) { EXPECT_EQ(t.enclosingText, L"'"); }},
      {L"LOG_DETAIL;", [](auto& t) { EXPECT_EQ(t.enclosingText, L"\""); }},
      {L"REC_DELIM=0002;\r\nXYZ", [](auto& t) { EXPECT_EQ(t.recordDelimiter, L"\r\n"); }},
      {L"REC_DELIM=0010;ab", [](auto& t) { EXPECT_EQ(t.recordDelimiter, L"ab"); }},
      {L"REC_DELIM=00", [](auto& t) { EXPECT_EQ(t.recordDelimiter, L""); }},
      {L"ABCUTF8;", [](auto& t) { EXPECT_EQ(t.unicodeMode, 1); }},
      {L"UTF8_NOBOM;", [](auto& t) { EXPECT_EQ(t.unicodeMode, 1); }},
      {L"utf8;", [](auto& t) { EXPECT_EQ(t.unicodeMode, 0); }},
      {L"LDOPTIONS=0003;-ab", [](auto& t) { EXPECT_EQ(t.loaderOptions, L"-ab"); }},
      // Lengths count UTF-16 units, as the product writes them: an emoji counts 2.
      {L"ENCLOSED=0002;\U0001F600x", [](auto& t) { EXPECT_EQ(t.enclosingText, L"\U0001F600"); }},
      {L"NULLASNS=3;\U0001F600NX", [](auto& t) { EXPECT_EQ(t.nullTextNs, L"\U0001F600N"); }},
      {L"OPTIONS_DELIM=00;", [](auto& t) { EXPECT_EQ(t.optionsDelimiter, L""); }},
      {L"OPTIONS_DELIM=01;|", [](auto& t) { EXPECT_EQ(t.optionsDelimiter, L"|"); }},
      {L"ENCTYPE=7;", [](auto& t) { EXPECT_EQ(t.enclosingType, 7); }},
      {L"ENCTYPE=abc;", [](auto& t) { EXPECT_EQ(t.enclosingType, 0); }},
      {L"ENCTYPE=7", [](auto& t) { EXPECT_EQ(t.enclosingType, 0); }},
      {L"NULLAS=04;NULL", [](auto& t) { EXPECT_EQ(t.nullText, L"NULL"); }},
      {L"NULLASNS=2;\\N", [](auto& t) {
         // NULLASNS starts with the letters of NULLAS, yet it must not fill the plain null text.
         EXPECT_EQ(t.nullTextNs, L"\\N");
         EXPECT_EQ(t.nullText, L"");
       }},
      {L"MINIMAL_LOGGING;", [](auto& t) { EXPECT_EQ(t.loggingMode, L"Minimal Logging"); }},
      {L"DISTINCT;", [](auto& t) {
         // An empty text leaves loggingMode empty; this one, which does not ask for minimal
         // logging, gives Recoverable Load.
         EXPECT_EQ(t.distinct, 1);
         EXPECT_EQ(t.loggingMode, L"Recoverable Load");
       }},
      {L"NOPARAMWRITE;NO_CHECK_EXISTS;", [](auto& t) {
         // These two switches turn off fields that default to 1.
         EXPECT_EQ(t.parameterWrite, 0);
         EXPECT_EQ(t.checkExists, 0);
       }},
      {L"LOAD_NEWEST;FILE_LOOP;HEAD_TAIL_VALIDATE;FAIL_INCOMPLETE_LOAD;AUDIT_ACTION;COMPRESS_ON_RENAME;DW_LOAD_FILE;",
       [](auto& t) {
         for (std::int32_t flag : {t.loadNewest, t.fileLoop, t.headTailValidate, t.failIncompleteLoad, t.auditAction,
                                   t.compressOnRename, t.dwLoadFile}) {
           EXPECT_EQ(flag, 1);
         }
         EXPECT_EQ(t.logDetail, 0);
       }},
      {L"MODIFIER=0003;abcFILEFMT=004;JSONLOAD_OPTION=0002;loINSERT_HINT=0001;hNATIVEOPTION=0001;n",
       [](auto& t) {
         // The length alone separates a value from the next name: after "FILEFMT=004;" four
         // characters give JSON, and LOAD_OPTION starts at the fifth.
         EXPECT_EQ(t.modifier, L"abc");
         EXPECT_EQ(t.fileFormat, L"JSON");
         EXPECT_EQ(t.loadOption, L"lo");
         EXPECT_EQ(t.insertHint, L"h");
         EXPECT_EQ(t.nativeOption, L"n");
       }},
      {L"TPTMODE=0006;STREAMTPTLOAATT=0001;aTPTODBCATT=0001;bCHARSET=0004;UTF8MINSESSION=0001;2MAXSESSION=0001;8",
       [](auto& t) {
         // CHARSET fills two fields with the same value, and the session counts are kept as text.
         EXPECT_EQ(t.tptMode, L"STREAM");
         EXPECT_EQ(t.tptLoadAttributes, L"a");
         EXPECT_EQ(t.tptOdbcAttributes, L"b");
         EXPECT_EQ(t.characterSet, L"UTF8");
         EXPECT_EQ(t.secondCharacterSet, L"UTF8");
         EXPECT_EQ(t.minSessionsText, L"2");
         EXPECT_EQ(t.maxSessionsText, L"8");
       }},
      {L"PDWLOADMODE=06;UPSERTPDWUPSERTKEY=0002;idPDWUSESTAGE=TRUE;PDWUSEMULTITRANSMODE=FALSE;", [](auto& t) {
         EXPECT_EQ(t.pdwLoadMode, L"UPSERT");
         EXPECT_EQ(t.pdwUpsertKey, L"id");
         EXPECT_EQ(t.pdwUseStage, 1);
         EXPECT_EQ(t.pdwMultiTransactionMode, 0);
       }},
      {L"INST_READ=0004INST_WRITE=0000", [](auto& t) {
         // The instance counts are four digits with no semicolon, so INST_WRITE follows directly
         // after 0004. A count of 0 becomes 1, as does a missing one.
         EXPECT_EQ(t.readInstances, 4);
         EXPECT_EQ(t.writeInstances, 1);
       }},
      {L"INST_READ=", [](auto& t) { EXPECT_EQ(t.readInstances, 1); }},
      {L"MEM_SIZE=03;512LJNAME=02;LJTBOPT=001;tTLOPT=002;tlTruncOption~=003;ALL", [](auto& t) {
         // Values such as the memory size stay text, and the ~ belongs to the option's name.
         EXPECT_EQ(t.memorySize, L"512");
         EXPECT_EQ(t.ljName, L"LJ");
         EXPECT_EQ(t.tbOptions, L"t");
         EXPECT_EQ(t.tlOptions, L"tl");
         EXPECT_EQ(t.truncateOption, L"ALL");
       }},
      {L"VYNFILELOCAL;SQOOPGENERICOPT=3;-D1SQOOPTOOLOPT=2;-mSQOOPTEMPDIR=4;/tmpSQOOPSPLITBY=2;id", [](auto& t) {
         EXPECT_EQ(t.adapterFileLocal, 1);
         EXPECT_EQ(t.sqoopGenericOptions, L"-D1");
         EXPECT_EQ(t.sqoopToolOptions, L"-m");
         EXPECT_EQ(t.sqoopTempDirectory, L"/tmp");
         EXPECT_EQ(t.sqoopSplitBy, L"id");
       }},
      {L"LD_MAXERRORS=25;", [](auto& t) { EXPECT_EQ(t.maxErrors, 0); }},  // only for SQL Server file loads
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Parsed runs with its default kind and target here, so options tied to other targets show no
    // effect in this table.
    c.check(Parsed(c.options));
  }
}

TEST(LoadTableAttributes, MaxErrorsOnlyForFileLoadsIntoSqlServer) {
  // Both conditions are needed: kind 5 into target type 2 and a file load into type 4 each leave
  // the limit at 0.
  struct Case {
    std::int32_t loadKind, targetType, expected;
  } cases[] = {{kFileLoad, 2, 25}, {5, 2, 0}, {kFileLoad, 4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Parsed(L"LD_MAXERRORS=25;", c.loadKind, c.targetType).maxErrors, c.expected)
        << "kind " << c.loadKind << " target " << c.targetType;
  }
}

TEST(LoadTableAttributes, LoaderOfAFileLoadByTargetType) {
  // A requested routine counts only where the target supports it. TPTLDR is taken for type 4; OLH
  // is taken for type 5 only with connection letter H, and otherwise SQL*Loader stands. Type 8
  // gets no loader.
  struct Case {
    std::wstring options;
    std::int32_t loadKind, targetType;
    std::wstring connection, loaderName;
  } cases[] = {
      {L"", kFileLoad, 4, L"D", L"FastLoad"},
      {L"ROUTINE=0006;TPTLDR", kFileLoad, 4, L"D", L"TPTLDR"},
      {L"", kFileLoad, 2, L"D", L"BULK INSERT"},
      {L"", kFileLoad, 3, L"D", L"Load"},
      {L"ROUTINE=0003;OLH", kFileLoad, 5, L"D", L"SQL*Loader"},
      {L"ROUTINE=0003;OLH", kFileLoad, 5, L"H", L"OLH"},
      {L"", kFileLoad, 5, L"H", L"SQL*Loader"},
      {L"", kFileLoad, 6, L"D", L"Remote Load"},
      {L"", kFileLoad, 7, L"D", L"Remote Load"},
      {L"", kFileLoad, 10, L"D", L"Remote Load"},
      {L"", kFileLoad, 8, L"D", L""},
      {L"ROUTINE=0006;TPTLDR", 5, 4, L"D", L""},  // not a file load: no loader is chosen
  };
  for (const auto& c : cases) {
    structKvlLoadTable t = Parsed(c.options, c.loadKind, c.targetType, c.connection);
    EXPECT_EQ(t.loaderName, c.loaderName) << c.options << " target " << c.targetType;
    // The default delimiter is likewise given to file loads only.
    EXPECT_EQ(t.fileDelimiter, c.loadKind == kFileLoad ? L"|" : L"");
  }
  // A delimiter already in the record is an input and not a parsed option, so the default must not
  // replace it.
  structKvlLoadTable kept;
  kept.loadKind = kFileLoad;
  kept.fileDelimiter = L",";
  ParseLoadTableAttributes(kept);
  EXPECT_EQ(kept.fileDelimiter, L",");
}

TEST(TransferOptions, Items) {
  using Check = std::function<void(const TransferOptions&)>;
  struct Case {
    std::wstring options;
    // An empty text leaves fastLoad as it was, so each case sets the starting value; starting
    // opposite to the expected result proves that the item itself changed it.
    std::int32_t fastLoadBefore;
    Check check;
  } cases[] = {
      {L"", 1, [](auto& g) { EXPECT_EQ(g.fastLoad, 1); }},
      {L"SSISFASTLOAD=FALSE;", 1, [](auto& g) { EXPECT_EQ(g.fastLoad, 0); }},
      {L"SSISFASTLOAD=TRUE;", 0, [](auto& g) { EXPECT_EQ(g.fastLoad, 1); }},
      {L"SSISTABLELOCK=FALSE;SSISCOUNT=FALSE;", 0, [](auto& g) {
         EXPECT_EQ(g.tableLock, 0);
         EXPECT_EQ(g.countRows, 0);
       }},
      {L"TGTCASE=UPPER;", 0, [](auto& g) { EXPECT_EQ(g.targetCase, 1); }},
      {L"TGTCASE=LOWER;", 0, [](auto& g) { EXPECT_EQ(g.targetCase, 2); }},
      {L"TGTCASE=NONE;", 0, [](auto& g) { EXPECT_EQ(g.targetCase, 4); }},
      {L"TGTCASE=EXPLICITNONE;", 0, [](auto& g) { EXPECT_EQ(g.targetCase, 3); }},
      {L"SRCCASE=UPPER;", 0, [](auto& g) { EXPECT_EQ(g.sourceCase, 1); }},
      {L"SRCCASE=LOWER;", 0, [](auto& g) { EXPECT_EQ(g.sourceCase, 2); }},
      {L"SRCCASE=NONE;", 0, [](auto& g) { EXPECT_EQ(g.sourceCase, 3); }},
      {L"SSISBATCH=0004;5000SSISCOMMIT=0003;100COL_ENCAP=0001;\"", 0, [](auto& g) {
         // Sizes are kept as text, and each value ends by its length: "5000" is followed at once
         // by SSISCOMMIT.
         EXPECT_EQ(g.batchSizeText, L"5000");
         EXPECT_EQ(g.commitSizeText, L"100");
         EXPECT_EQ(g.columnEncapsulation, L"\"");
       }},
      {L"SSISDESTUSEDEFCODE=TRUE;SSISDESTCODEPAGE=04;1252SSISSRCCODEPAGE=00;", 0, [](auto& g) {
         // A code page and the use of the default one are recorded independently. A page of length
         // 0 still counts as given, with the number 0.
         EXPECT_EQ(g.destinationDefaultCodePage, 1);
         EXPECT_EQ(g.destinationCodePageGiven, 1);
         EXPECT_EQ(g.destinationCodePage, 1252);
         EXPECT_EQ(g.sourceDefaultCodePage, 0);
         EXPECT_EQ(g.sourceCodePageGiven, 1);
         EXPECT_EQ(g.sourceCodePage, 0);
       }},
      {L"SSISMODE=06;UPSERTSSISUPSERTKEY=0002;idSSISROLLBACK=TRUE;SSISUSESTAGE=TRUE;", 0, [](auto& g) {
         EXPECT_EQ(g.mode, L"UPSERT");
         EXPECT_EQ(g.upsertKey, L"id");
         EXPECT_EQ(g.rollback, 1);
         EXPECT_EQ(g.useStage, 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    TransferOptions g;
    g.fastLoad = c.fastLoadBefore;
    EXPECT_TRUE(ParseTransferOptions(c.options, g));
    c.check(g);
  }
}

// Construction and parsing give different starting values: sourceCase is 4 here but 3 after
// parsing an empty text, tableLock is 0 and not 1, and the commit size text is empty.
TEST(LoadTableRecord, ConstructedTransferOptionsHoldTheirResetValues) {
  structKvlLoadTable t;
  const TransferOptions& g = t.transferOptions;
  EXPECT_EQ(g.countRows, 1);
  EXPECT_EQ(g.sourceCase, 4);
  EXPECT_EQ(g.targetCase, 4);
  for (std::int32_t zero : {g.tableLock, g.rollback, g.useStage, g.commitSize, g.batchSize, g.batchSizeGiven, g.fastLoad,
                            g.destinationDefaultCodePage, g.destinationCodePageGiven, g.destinationCodePage,
                            g.sourceDefaultCodePage, g.sourceCodePageGiven, g.sourceCodePage}) {
    EXPECT_EQ(zero, 0);
  }
  for (const std::wstring* empty : {&g.batchSizeText, &g.commitSizeText, &g.mode, &g.upsertKey, &g.columnEncapsulation}) {
    EXPECT_TRUE(empty->empty());
  }
  EXPECT_TRUE(t.scriptType.Code().empty());
  EXPECT_FALSE(t.scriptType.LanguageKey().has_value());
  EXPECT_TRUE(t.scriptType.DisplayName().empty());
}

}  // namespace
}  // namespace Kelvarin
