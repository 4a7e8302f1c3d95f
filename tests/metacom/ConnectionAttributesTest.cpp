#include "metacom/ConnectionAttributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/Text.h"
#include "tests/metacom/TestScrambler.h"

namespace Kelvarin {
namespace {

using Testing::Scramble;
using Testing::ScopedScrambleKey;

// A fixed-width credential item: key, a three-digit length, one separator, the value.
std::wstring Item3(std::wstring_view key, std::wstring_view value) {
  return std::wstring(key) + Platform::Format(L"%03d", static_cast<int>(value.size())) + L";" + std::wstring(value);
}

ConnectionCredentials StoredCredentials(std::wstring authentication) {
  ConnectionCredentials c;
  c.extractUserId = L"extract";
  c.extractPassword = L"extract-pw";
  c.adminUserId = L"admin";
  c.adminPassword = L"admin-pw";
  c.authentication = std::move(authentication);
  return c;
}

TEST(CredentialAttributes, AnEmptyTextKeepsTheStoredValues) {
  ConnectionCredentials c = StoredCredentials(L"");
  c.walletUser = L"left over";
  std::wstring error;
  EXPECT_TRUE(ParseCredentialAttributes(c, error));
  EXPECT_EQ(c.plainExtractUserId, L"extract");
  EXPECT_EQ(c.plainExtractPassword, L"extract-pw");
  EXPECT_EQ(c.plainAdminUserId, L"admin");
  EXPECT_EQ(c.plainAdminPassword, L"admin-pw");
  EXPECT_EQ(c.walletUser, L"");
  EXPECT_EQ(c.plainWalletUser, L"");
  EXPECT_EQ(c.walletPassword, L"");
  EXPECT_EQ(c.defaultOdbcUser, 0);
  EXPECT_TRUE(error.empty());
}

TEST(CredentialAttributes, Items) {
  ScopedScrambleKey key;
  using Check = std::function<void(const ConnectionCredentials&)>;
  struct Case {
    std::wstring name;
    ConnectionCredentials credentials;
    Check check;
  } cases[] = {
      {L"scrambled extract password", [] {
         auto c = StoredCredentials(L"ExtPwdSecMode~=1;");
         c.extractPassword = Scramble(L"s3cr;et'");
         return c;
       }(),
       [](auto& c) { EXPECT_EQ(c.plainExtractPassword, L"s3cr;et'"); }},
      {L"mode 0 keeps the stored text", StoredCredentials(L"ExtPwdSecMode~=0;"),
       [](auto& c) { EXPECT_EQ(c.plainExtractPassword, L"extract-pw"); }},
      {L"all four columns scrambled", [] {
         auto c = StoredCredentials(L"ExtUserSecMode~=1;ExtPwdSecMode~=1;AdminUserSecMode~=01AdminPwdSecMode~=1;");
         c.extractUserId = Scramble(L"eu");
         c.extractPassword = Scramble(L"ep");
         c.adminUserId = Scramble(L"au");
         c.adminPassword = Scramble(L"ap");
         return c;
       }(),
       [](auto& c) {
         EXPECT_EQ(c.plainExtractUserId, L"eu");
         EXPECT_EQ(c.plainExtractPassword, L"ep");
         EXPECT_EQ(c.plainAdminUserId, L"au");
         EXPECT_EQ(c.plainAdminPassword, L"ap");
         EXPECT_EQ(c.extractUserSecMode, 1);
         EXPECT_EQ(c.adminUserSecMode, 1);
       }},
      {L"wallet length 000 stores nothing", StoredCredentials(L"TDWalletUser~=000;rest"),
       [](auto& c) { EXPECT_EQ(c.walletUser, L""); }},
      {L"wallet length beyond the text", StoredCredentials(L"TDWalletUser~=050;wuser"),
       [](auto& c) {
         EXPECT_EQ(c.walletUser, L"wuser");
         EXPECT_EQ(c.plainWalletUser, L"wuser");
       }},
      {L"wallet string", StoredCredentials(L"DefODBCUser~=2;" + Item3(L"TDWalletStr~=", L"$tdw;x")),
       [](auto& c) {
         EXPECT_EQ(c.defaultOdbcUser, 2);
         EXPECT_EQ(c.walletString, L"$tdw;x");
         EXPECT_EQ(c.walletPassword, L"$tdwallet($tdw;x)");
       }},
      {L"wallet mode without a wallet string", StoredCredentials(L"DefODBCUser~=2;TDWalletStringSecMode~=1;"),
       [](auto& c) { EXPECT_EQ(c.walletPassword, L""); }},
      {L"scrambled wallet and JDBC values",
       StoredCredentials(Item3(L"TDWalletUser~=", Scramble(L"wu")) + Item3(L"TDWalletStr~=", Scramble(L"ws")) +
                         Item3(L"JDBCUser~=", Scramble(L"ju")) + Item3(L"JDBCPwd~=", Scramble(L"jp")) +
                         L"TDWalletUserSecMode~=1;TDWalletStringSecMode~=1;JDBCUserSecMode~=1;JDBCPwdSecMode~=1;"),
       [](auto& c) {
         EXPECT_EQ(c.plainWalletUser, L"wu");
         EXPECT_EQ(c.plainWalletString, L"ws");
         EXPECT_EQ(c.walletPassword, L"$tdwallet(ws)");
         EXPECT_EQ(c.plainJdbcUser, L"ju");
         EXPECT_EQ(c.plainJdbcPassword, L"jp");
       }},
      {L"plain JDBC values", StoredCredentials(Item3(L"JDBCUser~=", L"ju") + Item3(L"JDBCPwd~=", L"jp")),
       [](auto& c) {
         EXPECT_EQ(c.jdbcUser, L"ju");
         EXPECT_EQ(c.plainJdbcPassword, L"jp");
         EXPECT_EQ(c.jdbcPasswordSecMode, 0);
       }},
      {L"truncated mode", StoredCredentials(L"ExtPwdSecMode~="),
       [](auto& c) { EXPECT_EQ(c.plainExtractPassword, L"extract-pw"); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring error;
    EXPECT_TRUE(ParseCredentialAttributes(c.credentials, error));
    EXPECT_TRUE(error.empty());
    c.check(c.credentials);
  }
}

// The widths of the credential and connect-string texts count UTF-16 units, as the product writes
// them: a character beyond U+FFFF counts 2; a width that ends between its halves stores nothing, as
// a width of 0 does.
TEST(CredentialAttributes, WidthsCountUtf16Units) {
  const std::wstring grin = L"\U0001F600";
  struct Case {
    std::wstring authentication;
    std::wstring walletUser;
  } cases[] = {
      {L"TDWalletUser~=003;" + grin + L"uX", grin + L"u"},
      {L"TDWalletUser~=003;\u00e9uX", L"\u00e9uX"},
      {L"TDWalletUser~=002;" + grin + L"uX", grin},
      {L"TDWalletUser~=001;" + grin + L"uX", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.authentication);
    ConnectionCredentials credentials = StoredCredentials(c.authentication);
    std::wstring error;
    EXPECT_TRUE(ParseCredentialAttributes(credentials, error));
    EXPECT_EQ(credentials.walletUser, c.walletUser);
  }
  const struct {
    std::wstring text;
    std::wstring ssas;
    std::wstring named;
  } strings[] = {
      {L"SSASCON=0003;" + grin + L"aX SSISCON1=4;n:" + grin + L"X", grin + L"a", grin},
      {L"SSASCON=0003;\u00e9aX SSISCON1=3;n:\u00e9X", L"\u00e9aX", L"\u00e9"},
      {L"SSASCON=0001;" + grin + L"aX SSISCON1=3;n:" + grin + L"X", L"", L""},
  };
  for (const auto& c : strings) {
    SCOPED_TRACE(c.text);
    ConnectStrings parsed;
    parsed.connectString = c.text;
    ParseConnectStrings(parsed);
    EXPECT_EQ(parsed.ssasConnectString, c.ssas);
    EXPECT_EQ(parsed.namedConnectStrings.contains("n") ? parsed.namedConnectStrings.at("n") : L"", c.named);
  }
}

TEST(CredentialAttributes, WithoutTheScramblingKeyAScrambledPasswordIsAFailureNotAGarbledPassword) {
  ScopedScrambleKey noKey(L"");
  ConnectionCredentials c = StoredCredentials(
      L"ExtPwdSecMode~=1;TDWalletStringSecMode~=1;" + Item3(L"TDWalletStr~=", Scramble(L"wallet")));
  c.extractPassword = Scramble(L"s3cret");
  std::wstring error;
  EXPECT_FALSE(ParseCredentialAttributes(c, error));
  EXPECT_EQ(c.plainExtractPassword, L"");
  EXPECT_EQ(c.plainWalletString, L"");
  EXPECT_EQ(c.walletPassword, L"");
  EXPECT_EQ(c.plainExtractUserId, L"extract");  // plain values stay usable
  EXPECT_NE(error.find(L"Unable to read the scrambled extract password of the connection"), std::wstring::npos)
      << error;
  EXPECT_NE(error.find(L"KVL_SCRAMBLE_KEY"), std::wstring::npos) << error;
}

class ConnectionAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitialiseMetadataSettings(L"REPO_DSN", L"kvuser", L"pw", L"KVREPO", L"KVREPO.", L"kvuser", 4,
                               DsnArchitecture::Bits64);
  }

  static structKvlConnection Connection(std::wstring attributes, std::int32_t connectionType = 1,
                                        std::int32_t workingType = 4, std::wstring name = L"conn",
                                        std::wstring odbcSource = L"OTHER_DSN") {
    structKvlConnection c;
    c.attributeValues.attributes = std::move(attributes);
    c.connectionType = connectionType;
    c.workingDatabaseType = workingType;
    c.name = std::move(name);
    c.odbcSource = std::move(odbcSource);
    c.credentials.effectiveUser = L"effective";
    return c;
  }
};

TEST_F(ConnectionAttributesTest, Items) {
  using Check = std::function<void(const ConnectionAttributeValues&)>;
  struct Case {
    std::wstring attributes;
    Check check;
  } cases[] = {
      {L"", [](auto& v) {
         EXPECT_FALSE(v.isDataWarehouse);
         EXPECT_EQ(v.loadPortStart, -1);
         EXPECT_EQ(v.loadPortEnd, -1);
         EXPECT_TRUE(v.createIndexes);
         EXPECT_FALSE(v.createProceduresInTableTarget);
         EXPECT_EQ(v.odbcDsnArchitecture, DsnArchitecture::Bits32);
       }},
      {L"LoadPortStart~=5000;", [](auto& v) {
         EXPECT_EQ(v.loadPortStart, 5000);
         EXPECT_EQ(v.loadPortEnd, 5000);
       }},
      {L"LoadPortStart~=5000;LoadPortEnd~=5010;", [](auto& v) { EXPECT_EQ(v.loadPortEnd, 5010); }},
      {L"DataWarehouse;Notes~=7;a;b=c;dDefLoad~=1;FDefLoadScriptCon~=2;c1DefUpdateScriptCon~=2;c2", [](auto& v) {
         EXPECT_TRUE(v.isDataWarehouse);
         EXPECT_EQ(v.notes, L"a;b=c;d");
         EXPECT_EQ(v.defaultLoadType, L"F");
         EXPECT_EQ(v.defaultLoadScriptConnection, L"c1");
         EXPECT_EQ(v.defaultUpdateScriptConnection, L"c2");
       }},
      {L"RowCountSQL~=3;cntRowCountSQLBulk~=4;bulkDropTableSQL~=2;dtDropViewSQL~=2;dvTruncateSQL~=2;tr", [](auto& v) {
         EXPECT_EQ(v.rowCountSql, L"cnt");
         EXPECT_EQ(v.rowCountSqlBulk, L"bulk");
         EXPECT_EQ(v.dropTableSql, L"dt");
         EXPECT_EQ(v.dropViewSql, L"dv");
         EXPECT_EQ(v.truncateSql, L"tr");
       }},
      {L"DBServer~=4;hostDBPort~=4;1025SSISStageDB~=2;sgSSISUSECOLNAME=TRUE;OdbcDsnArch~=2;64", [](auto& v) {
         EXPECT_EQ(v.dbServer, L"host");
         EXPECT_EQ(v.dbPort, L"1025");
         EXPECT_EQ(v.ssisStageDatabase, L"sg");
         EXPECT_TRUE(v.ssisUseColumnNames);
         EXPECT_EQ(v.odbcDsnArchitecture, DsnArchitecture::Bits64);
       }},
      {L"OdbcDsnArch~=3;64 TptLoadScriptArch~=2;32", [](auto& v) {
         EXPECT_EQ(v.odbcDsnArchitecture, DsnArchitecture::Bits32);
         EXPECT_EQ(v.tptLoadScriptArchitecture, DsnArchitecture::Bits32);
       }},
      {L"TPTHadoopHost~=2;hhTptODBCSource~=3;dsnTptLoadScriptArch~=2;64MsasDbClientVersion~=4;2016", [](auto& v) {
         EXPECT_EQ(v.tptHadoopHost, L"hh");
         EXPECT_EQ(v.tptOdbcSource, L"dsn");
         EXPECT_EQ(v.tptLoadScriptArchitecture, DsnArchitecture::Bits64);
         EXPECT_EQ(v.msasClientVersion, L"2016");
       }},
      {L"DoNotCreateIndexes;CreateProcsInTableTgt;", [](auto& v) {
         EXPECT_FALSE(v.createIndexes);
         EXPECT_TRUE(v.createProceduresInTableTarget);
       }},
      {L"Notes~=", [](auto& v) { EXPECT_EQ(v.notes, L""); }},
      // A length counts UTF-16 units, so a note holding a character beyond U+FFFF shifts no item
      // after it.
      {L"Notes~=2;\U0001F600DoNotCreateIndexes;DefSch~=4;\U00020000dw", [](auto& v) {
         EXPECT_EQ(v.notes, L"\U0001F600");
         EXPECT_FALSE(v.createIndexes);
         EXPECT_EQ(v.defaultSchema, L"\U00020000dw");
       }},
      {L"Notes~=2;\U0001F600DefLoad~=15;;DataWarehouse;", [](auto& v) {
         EXPECT_EQ(v.notes, L"\U0001F600");
         EXPECT_EQ(v.defaultLoadType, L";DataWarehouse;");
         EXPECT_FALSE(v.isDataWarehouse);
       }},
      {L"Notes~=1;\U0001F600DoNotCreateIndexes;", [](auto& v) {
         EXPECT_EQ(v.notes, L"");  // a length ending inside a pair counts no text
         EXPECT_TRUE(v.createIndexes);
       }},
      // A length of 0, of no digits or below 0 is the key's empty value: its item ends at its ";"
      // and every item after it is read.
      {L"LoadPortStart~=7;DefSch~=0;Notes~=2;abDoNotCreateIndexes;", [](auto& v) {
         EXPECT_EQ(v.loadPortStart, 7);
         EXPECT_EQ(v.defaultSchema, L"");
         EXPECT_EQ(v.notes, L"ab");
         EXPECT_FALSE(v.createIndexes);
       }},
      {L"DataWarehouse;Notes~=0;OdbcDsnArch~=2;64;", [](auto& v) {
         EXPECT_TRUE(v.isDataWarehouse);
         EXPECT_EQ(v.notes, L"");
         EXPECT_EQ(v.odbcDsnArchitecture, DsnArchitecture::Bits64);
       }},
      {L"DataWarehouse;Notes~=0;DefLoad~=8;FastLoad", [](auto& v) { EXPECT_EQ(v.defaultLoadType, L"FastLoad"); }},
      {L"Notes~=;TptODBCSource~=3;dsnDefSch~= ;", [](auto& v) {
         EXPECT_EQ(v.tptOdbcSource, L"dsn");
         EXPECT_EQ(v.defaultSchema, L"");
       }},
      {L"Notes~=-1;DefLoad~=1;FFoo~=0;DoNotCreateIndexes;", [](auto& v) {
         EXPECT_EQ(v.defaultLoadType, L"F");
         EXPECT_FALSE(v.createIndexes);
       }},
      // Only a length that ends inside a character damages the list: nothing after it is an item,
      // the item itself is.
      {L"LoadPortStart~=7;DefSch~=1;\U0001F600Notes~=2;abDoNotCreateIndexes;", [](auto& v) {
         EXPECT_EQ(v.loadPortStart, 7);
         EXPECT_EQ(v.defaultSchema, L"");
         EXPECT_EQ(v.notes, L"");
         EXPECT_TRUE(v.createIndexes);
       }},
      // So does text before a "~=" that no key holds: a key is ASCII text without control characters.
      {L"Notes~=0;\U0001F600DefLoad~=1;FTptODBCSource~=3;dsn", [](auto& v) {
         EXPECT_EQ(v.defaultLoadType, L"");
         EXPECT_EQ(v.tptOdbcSource, L"");
       }},
      {L"Notes~=0;\tDefLoad~=1;FTptODBCSource~=3;dsn", [](auto& v) { EXPECT_EQ(v.tptOdbcSource, L""); }},
      {L"Foo Bar-1.x~=0;TptODBCSource~=3;dsn", [](auto& v) { EXPECT_EQ(v.tptOdbcSource, L"dsn"); }},
      {L"Notes~=5;ab", [](auto& v) { EXPECT_EQ(v.notes, L"ab"); }},  // cut at the end of the text
      // An unknown key's reading that ends inside DefSch's key reads no note out of its value.
      {L"Foo~=3;DefSch~=9;Notes~=2;zz", [](auto& v) {
         EXPECT_EQ(v.defaultSchema, L"Notes~=2;");
         EXPECT_EQ(v.notes, L"");
       }},
      {L"Foo~=3;abcNotes~=2;zz", [](auto& v) { EXPECT_EQ(v.notes, L"zz"); }},
      // A known key is found only where an item begins.
      {L"XNotes~=2;abDoNotCreateIndexes;XLoadPortStart~=7;", [](auto& v) {
         EXPECT_FALSE(v.createIndexes);
         EXPECT_EQ(v.notes, L"");
         EXPECT_EQ(v.loadPortStart, -1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    structKvlConnection connection = Connection(c.attributes);
    ParseConnectionAttributes(connection);
    c.check(connection.attributeValues);
  }
}

// The warehouse's mark is the item "DataWarehouse;", read by the list's grammar and
// case-sensitively: where the list begins, after a ";", or right after the last character of a
// counted value of any key, its length counting UTF-16 units; never inside the text of a counted
// value, nor the end of a longer word. Whether a key the list does not know holds a counted value or
// a number the rule cannot tell: after either end of it the item stands.
TEST_F(ConnectionAttributesTest, TheWarehouseMarkIsAnItemOfTheList) {
  struct Case {
    std::wstring attributes;
    bool marked;
  } cases[] = {
      {L"DataWarehouse;", true},
      {L"Notes~=2;abDataWarehouse;", true},
      {L"DataWarehouse;Notes~=2;ab", true},
      {L"Notes~=16;x;DataWarehouse;", false},
      {L"Notes~=14;DataWarehouse;", false},
      {L"Notes~=99;xDataWarehouse;", false},  // a note cut at the end of the text holds the rest
      {L"datawarehouse;", false},
      {L"DATAWAREHOUSE;", false},
      {L"NotDataWarehouse;", false},
      {L"DataWarehouse", false},
      {L"", false},
      {L"LoadPortStart~=5000;DataWarehouse;", true},
      {L"LoadPortStart~=5000;NotDataWarehouse;", false},
      {L"LoadPortStart~=1;xDataWarehouse;", false},  // a number, no counted value, ends before the x
      {L"MsasDbClientVersion~=2;15DataWarehouse;", true},
      {L"Foo~=3;abcDataWarehouse;", true},  // a key the list does not know
      {L"Foo~=3;ab\ncDataWarehouse;", false},
      {L"Foo~=20;ab;DataWarehouse;and more", true},
      // A note's text is no item: a key in it opens no value, a counted value in it ends none.
      {L"Notes~=12;DefLoad~=50;DataWarehouse;", true},
      {L"Notes~=6;x~=2;abDataWarehouse;", false},
      // A length counts UTF-16 units: a character beyond U+FFFF counts 2, one inside it 1.
      {L"Notes~=3;\U0001F600bDataWarehouse;", true},
      {L"Notes~=2;\U0001F600bDataWarehouse;", false},  // the note is the emoji alone
      {L"Notes~=2;\U0001F600DataWarehouse;", true},
      {L"Notes~=2;\u00e9bDataWarehouse;", true},
      {L"Notes~=2;\U0001F600DefLoad~=15;;DataWarehouse;", false},  // DefLoad's value is ";DataWarehouse;"
      // A length of 0 or of no digits is the key's empty value: its item ends at its ";".
      {L"Notes~=0;DataWarehouse;", true},
      {L"DefSch~=0;DataWarehouse;", true},
      {L"Notes~=;DataWarehouse;", true},
      {L"Notes~=-3;DataWarehouse;", true},
      {L"Foo~=0;DataWarehouse;", true},
      {L"DataWarehouse;Notes~=0;", true},
      {L"Notes~=0;xDataWarehouse;", false},
      // A known key's length that ends between the halves of a pair, which the product never
      // writes, damages the list: no item follows it.
      {L"Notes~=1;\U0001F600DataWarehouse;", false},
      {L"Notes~=1;\U0001F600;DataWarehouse;", false},
      {L"Notes~=2;\U0001F600;DataWarehouse;", true},
      {L"Notes~=1;\U0001F600DefLoad~=15;;DataWarehouse;", false},
      // So does text before a "~=" that holds a character beyond ASCII or a control character: it is
      // no key. Every key of ASCII text is one, known or not; a flag is any text.
      {L"Notes~=0;\U0001F600DefLoad~=15;;DataWarehouse;", false},
      {L"Foo~=1;\U0001F600Notes~=14;DataWarehouse;", false},
      {L"\U0001F600Foo~=2;abDataWarehouse;", false},
      {L"\u00e9~=2;abDataWarehouse;", false},
      {L"\tFoo~=2;abDataWarehouse;", false},
      {L"Foo\x7f~=2;abDataWarehouse;", false},
      {std::wstring(L"Notes~=0;\0Foo~=2;abDataWarehouse;", 33), false},
      {std::wstring(L"Notes~=1;\0Foo~=2;abDataWarehouse;", 33), true},  // the NUL is the note
      {L"Foo~=2;abDataWarehouse;", true},
      {L"Foo Bar(1)~=2;abDataWarehouse;", true},
      {L"Foo~=1;\U0001F600;DataWarehouse;", true},
      {L"\U0001F600;DataWarehouse;", true},
      {L"Foo~=2;\U0001F600Notes~=14;DataWarehouse;", false},  // Foo's value is the emoji, Notes' the rest
      // A key is one only where an item begins: never inside another key's counted value, nor at
      // the end of a longer key, which is a key the list does not know.
      {L"Foo~=10;Notes~=20;DataWarehouse;", true},  // a count past the end tells no value's end
      // A reading of an unknown key that ends inside a known key's item is none: Notes' count,
      // honoured, says the rest is its text.
      {L"Foo~=3;Notes~=14;DataWarehouse;", false},
      {L"Foo~=10;Notes~=14;DataWarehouse;", false},
      {L"Foo~=7;Notes~=14;DataWarehouse;", false},
      {L"Foo~=3;abcNotes~=14;DataWarehouse;", false},
      {L"Notes~=10;Foo~=3;abcDataWarehouse;", true},
      {L"Notes~=7;Foo~=3;abcDataWarehouse;", false},
      {L"XNotes~=2;abDataWarehouse;", true},
      {L"XLoadPortStart~=1;xDataWarehouse;", true},
      {L"XLoadPortStart~=1;xyDataWarehouse;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    EXPECT_EQ(HasDataWarehouseMark(c.attributes), c.marked);
    structKvlConnection connection = Connection(c.attributes);
    ParseConnectionAttributes(connection);
    EXPECT_EQ(connection.attributeValues.isDataWarehouse, c.marked);
  }
}

// A list that holds the mark's text but no mark says why at each place, from the walk that judged
// it: the item that holds the text, or the damage before it, so that an operator can tell a damaged
// list from one without the mark. A marked list, and one without the text, say nothing.
TEST_F(ConnectionAttributesTest, AnUnmarkedListSaysWhyTheMarksTextIsNoItem) {
  struct Case {
    std::wstring attributes;
    bool marked;
    std::optional<std::wstring> whyNot;
  } cases[] = {
      {L"DataWarehouse;", true, std::nullopt},
      {L"Notes~=0;DataWarehouse;", true, std::nullopt},
      {L"Notes~=5;abc", false, std::nullopt},
      {L"Notes~=16;x;DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 13 stands inside the value of \"Notes~\" (the item at character 1)"},
      {L"Notes~=99;xDataWarehouse;", false,
       L"\"DataWarehouse;\" at character 12 stands inside the value of \"Notes~\" (the item at character 1)"},
      {L"Foo~=3;Notes~=14;DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 18 stands inside the value of \"Notes~\" (the item at character 8)"},
      // Inside a note that stands inside an unknown key's value: the innermost holder is named.
      {L"Foo~=24;Notes~=14;DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 19 stands inside the value of \"Notes~\" (the item at character 9)"},
      {L"Notes~=DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 8 stands inside the length of \"Notes~\" (the item at character 1)"},
      {L"LoadPortStart~=DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 16 stands inside the number of \"LoadPortStart~\" (the item at character "
       L"1)"},
      {L"Foo~=DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 6 stands inside the number or length of \"Foo~\" (the item at character 1)"},
      {L"Port=1;NotDataWarehouse;", false,
       L"\"DataWarehouse;\" at character 11 ends a longer word, the item at character 8"},
      {L"Notes~=1;\U0001F600DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 11 follows damage at character 10: the length of \"Notes~\" (the item at "
       L"character 1) ends inside a character"},
      {L"Foo~=1;\U0001F600Notes~=14;DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 19 follows damage at character 8: the text before the \"~=\" at character 14 "
       L"is no key: it holds U+1F600 (beyond ASCII) at character 8"},
      {L"Notes~=0;De\nfLoad~=15;;DataWarehouse;", false,
       L"\"DataWarehouse;\" at character 24 follows damage at character 10: the text before the \"~=\" at character 18 "
       L"is no key: it holds U+000A (a control character) at character 12"},
      {L"datawarehouse;DATAWAREHOUSE;", false,
       L"\"datawarehouse;\" at character 1 is the mark in another letter case, which marks nothing"},
      {L"Notes~=14;DataWarehouse;XDataWarehouse;", false,
       L"\"DataWarehouse;\" at character 11 stands inside the value of \"Notes~\" (the item at character 1); "
       L"\"DataWarehouse;\" at character 26 ends a longer word, the item at character 25"},
      {L"ADataWarehouse;BDataWarehouse;CDataWarehouse;DDataWarehouse;EDataWarehouse;", false,
       L"\"DataWarehouse;\" at character 2 ends a longer word, the item at character 1; \"DataWarehouse;\" at "
       L"character 17 ends a longer word, the item at character 16; \"DataWarehouse;\" at character 32 ends a longer "
       L"word, the item at character 31; and 2 more places"},
      {L"ADataWarehouse;BDataWarehouse;CDataWarehouse;DDataWarehouse;", false,
       L"\"DataWarehouse;\" at character 2 ends a longer word, the item at character 1; \"DataWarehouse;\" at "
       L"character 17 ends a longer word, the item at character 16; \"DataWarehouse;\" at character 32 ends a longer "
       L"word, the item at character 31; and 1 more place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const DataWarehouseMark mark = ReadDataWarehouseMark(c.attributes);
    EXPECT_EQ(mark.marked, c.marked);
    EXPECT_EQ(mark.marked, HasDataWarehouseMark(c.attributes));
    EXPECT_EQ(mark.whyNot, c.whyNot);
  }
}

// About `characters` characters of `item` repeated.
std::wstring RepeatedItems(std::wstring_view item, std::size_t characters) {
  std::wstring list;
  while (list.size() < characters) list += item;
  return list;
}

// `items` items of keys the list does not know ("F~=" and a length, the key padded so that each item
// has the same width) whose counted values end one after another after the first characters of
// `tail`: the walk reaches each of those places.
std::wstring ValuesEndingIn(std::size_t items, const std::wstring& tail) {
  constexpr std::size_t kWidth = 12;
  const std::size_t tailStart = items * kWidth;
  std::wstring list;
  for (std::size_t i = 0; i < items; ++i) {
    const std::wstring length = std::to_wstring(tailStart + i + 1 - (i + 1) * kWidth);
    list += L"F" + std::wstring(kWidth - 4 - length.size(), L'x') + L"~=" + length + L";";
  }
  return list + tail;
}

// Each search of the walk goes on from the place the one before it found, and a length is read once
// however many places before its "~=" begin an item, so that what the walk looks at grows with the
// list's length, lists of ASCII text alone included (where a search for the next character no key
// holds finds none): searched or read afresh from each place, a list of N characters took as long as
// one of many times N. A list of about N and one of 8N characters are walked: items of a key the
// list does not know, flags, values ending in a tail without ";" or "~=" (whose places a search
// begun there would read to the end), and values ending before a "~=" with a long length.
TEST(ConnectionAttributeWalk, WhatItLooksAtGrowsWithTheListsLength) {
  constexpr std::size_t kCharacters = 2000;
  const struct {
    const char* name;
    std::function<std::wstring(std::size_t)> make;
  } lists[] = {
      {"unknown keys", [](std::size_t n) { return RepeatedItems(L"Foo~=99999999;", n); }},
      {"flags", [](std::size_t n) { return RepeatedItems(L"Flag;", n); }},
      {"values ending in a tail", [](std::size_t n) { return ValuesEndingIn(n / 24, std::wstring(n / 2, L'x')); }},
      {"values ending before a long length",
       [](std::size_t n) {
         return ValuesEndingIn(n / 24, std::wstring(n / 24 + 1, L'x') + L"~=" + std::wstring(n / 2, L'0') + L"1;");
       }},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    const std::wstring n = list.make(kCharacters);
    const std::size_t searched = AttributeListSearchedCharacters(n);
    EXPECT_LE(searched, 4 * n.size());
    EXPECT_LE(AttributeListSearchedCharacters(list.make(8 * kCharacters)), 10 * searched);
  }
  // The first value ends after the tail's first character, the second after its second.
  EXPECT_EQ(ValuesEndingIn(2, L"xy"), L"Fxxxxxx~=13;Fxxxxxxx~=2;xy");
  EXPECT_EQ(GetConnectionAttributeValue(ValuesEndingIn(2, L"xy"), L"Fxxxxxx~", L""), L"Fxxxxxxx~=2;x");
}

// Every key is read as the warehouse's mark is: its first item by the list's grammar, never the
// text of a note nor the end of a longer word. Each key is put in each place of a list around it.
TEST_F(ConnectionAttributesTest, EveryKeyIsReadAsAnItemOfTheList) {
  using Field = std::function<std::wstring(const ConnectionAttributeValues&)>;
  const auto flag = [](bool set) { return std::wstring(set ? L"set" : L"unset"); };
  struct Key {
    std::wstring item;   // as the list's editor writes it
    std::wstring other;  // the same key with another value
    Field field;
    std::wstring read, absent;
  } keys[] = {
      {L"DoNotCreateIndexes;", L"DoNotCreateIndexes;", [&](auto& v) { return flag(!v.createIndexes); }, L"set",
       L"unset"},
      {L"CreateProcsInTableTgt;", L"CreateProcsInTableTgt;",
       [&](auto& v) { return flag(v.createProceduresInTableTarget); }, L"set", L"unset"},
      {L"SSISUSECOLNAME=TRUE;", L"SSISUSECOLNAME=TRUE;", [&](auto& v) { return flag(v.ssisUseColumnNames); }, L"set",
       L"unset"},
      {L"LoadPortStart~=5000;", L"LoadPortStart~=7;", [](auto& v) { return std::to_wstring(v.loadPortStart); },
       L"5000", L"-1"},
      {L"LoadPortEnd~=6000;", L"LoadPortEnd~=7;", [](auto& v) { return std::to_wstring(v.loadPortEnd); }, L"6000",
       L"-1"},
      {L"DefSch~=5;sales", L"DefSch~=4;hold", [](auto& v) { return v.defaultSchema; }, L"sales", L"effective"},
      {L"OdbcDsnArch~=2;64", L"OdbcDsnArch~=2;32",
       [](auto& v) { return DsnArchitectureToText(v.odbcDsnArchitecture); }, L"64", L"32"},
      {L"TruncateSQL~=6;DELETE", L"TruncateSQL~=4;DROP", [](auto& v) { return v.truncateSql; }, L"DELETE", L""},
      {L"TptODBCSource~=3;dsn", L"TptODBCSource~=5;decoy", [](auto& v) { return v.tptOdbcSource; }, L"dsn", L""},
  };
  const auto counted = [](std::wstring_view key, const std::wstring& text) {
    return std::wstring(key) + L"=" + std::to_wstring(text.size()) + L";" + text;
  };
  struct Place {
    std::wstring name;
    std::function<std::wstring(const Key&)> list;
    bool read;
  } places[] = {
      {L"at the start", [](auto& k) { return k.item + L"Notes~=2;ab"; }, true},
      {L"after a flag", [](auto& k) { return L"DataWarehouse;" + k.item; }, true},
      {L"right after a note", [](auto& k) { return L"Notes~=2;ab" + k.item; }, true},
      {L"right after a version", [](auto& k) { return L"MsasDbClientVersion~=2;15" + k.item; }, true},
      {L"a note's text", [&](auto& k) { return counted(L"Notes~", k.item); }, false},
      {L"after a \";\" in a note", [&](auto& k) { return counted(L"Notes~", L"x;" + k.item); }, false},
      {L"the end of a longer word", [](auto& k) { return L"X" + k.item; }, false},
      {L"after one in a note", [&](auto& k) { return counted(L"Notes~", k.other) + k.item; }, true},
      // The value of a key the list does not know: after a ";" the item stands, as in a plain text.
      {L"after a \";\" in an unknown value", [&](auto& k) { return counted(L"Foo~", L"x;" + k.item); }, true},
      {L"in a word of an unknown value", [&](auto& k) { return counted(L"Foo~", L"x" + k.item); }, false},
      {L"right after a note of a character beyond U+FFFF", [](auto& k) { return L"Notes~=3;\U0001F600b" + k.item; },
       true},
      {L"in a word after a note of a character beyond U+FFFF",
       [](auto& k) { return L"Notes~=2;\U0001F600b" + k.item; }, false},
      // Honoured, the note's count says the item is its text; past the text's end it says nothing.
      {L"right after an unknown value that holds a note's key", [&](auto& k) {
         return counted(L"Foo~", L"Notes~=" + std::to_wstring(k.item.size()) + L";") + k.item;
       },
       false},
      {L"right after an unknown value that holds a note's key counting past the end", [&](auto& k) {
         return counted(L"Foo~", L"Notes~=" + std::to_wstring(k.item.size() + 1) + L";") + k.item;
       },
       true},
      // A length of 0 or of no digits is an empty value; one that ends inside a character, or text no
      // key holds before a "~=", damages the list.
      {L"after an empty note", [](auto& k) { return L"Notes~=0;" + k.item; }, true},
      {L"after a note of no digits", [](auto& k) { return L"Notes~=;" + k.item; }, true},
      {L"after an empty unknown value", [](auto& k) { return L"Foo~=0;" + k.item; }, true},
      {L"after a count ending inside a character", [](auto& k) { return L"Notes~=1;\U0001F600" + k.item; }, false},
      {L"after a key beyond ASCII", [](auto& k) { return L"\U0001F600Foo~=0;" + k.item; }, false},
      {L"after a key with a control character", [](auto& k) { return L"F\noo~=0;" + k.item; }, false},
  };
  for (const Key& key : keys) {
    for (const Place& place : places) {
      const std::wstring attributes = place.list(key);
      SCOPED_TRACE(place.name + L": " + attributes);
      structKvlConnection connection = Connection(attributes);
      ParseConnectionAttributes(connection);
      EXPECT_EQ(key.field(connection.attributeValues), place.read ? key.read : key.absent);
    }
  }
}

TEST_F(ConnectionAttributesTest, DefaultSchemaByDatabaseType) {
  struct Case {
    std::wstring attributes;
    std::int32_t workingType;
    std::wstring odbcSource, expected;
  } cases[] = {
      {L"", 3, L"REPO_DSN", L"KVREPO"},      // the repository's own data source
      {L"", 3, L"OTHER_DSN", L"effective"},
      {L"", 4, L"REPO_DSN", L"KVREPO"},
      {L"", 4, L"repo_dsn", L"effective"},   // compared case-sensitively
      {L"", 5, L"REPO_DSN", L"effective"},
      {L"", 2, L"REPO_DSN", L""},
      {L"DefSch~=3;dbo", 5, L"REPO_DSN", L"dbo"},
      {L"DefSch~=0;", 4, L"REPO_DSN", L""},  // present and empty: no default
      {L"DefSch~=;Notes~=0;", 4, L"REPO_DSN", L""},
      {L"Notes~=0;DefSch~=3;dbo", 4, L"REPO_DSN", L"dbo"},
      {L"Notes~=1;\U0001F600DefSch~=3;dbo", 4, L"REPO_DSN", L"KVREPO"},  // no item after the damage
  };
  for (const auto& c : cases) {
    structKvlConnection connection = Connection(c.attributes, 1, c.workingType, L"conn", c.odbcSource);
    ParseConnectionAttributes(connection);
    EXPECT_EQ(connection.attributeValues.defaultSchema, c.expected) << c.attributes << " type " << c.workingType;
  }
}

TEST_F(ConnectionAttributesTest, ScriptShellOfUnixAndHadoopConnections) {
  struct Case {
    std::int32_t repositoryType, connectionType;
    std::wstring name, attributes, expected;
  } cases[] = {
      {4, 3, L"my UniX box", L"", L"/bin/ksh"},
      {4, 3, L"linux box", L"", L"/bin/sh"},
      {4, 7, L"cluster", L"", L"/bin/sh"},
      {4, 3, L"unix", L"ScriptShell~=9;/bin/bash", L"/bin/bash"},
      {4, 3, L"unix", L"ScriptShell~=0;", L"/bin/ksh"},  // an empty value takes the default
      {4, 3, L"unix", L"Notes~=0;ScriptShell~=9;/bin/bash", L"/bin/bash"},
      {3, 3, L"Linux box", L"", L"/bin/sh"},
      {5, 3, L"unix box", L"", L"/bin/ksh"},
      {4, 4, L"unix", L"ScriptShell~=9;/bin/bash", L"untouched"},  // Windows connection
  };
  for (const auto& c : cases) {
    InitialiseMetadataSettings(L"REPO_DSN", L"kvuser", L"pw", L"KVREPO", L"KVREPO.", L"kvuser", c.repositoryType,
                               DsnArchitecture::Bits64);
    structKvlConnection connection = Connection(c.attributes, c.connectionType, 1, c.name);
    connection.attributeValues.scriptShell = L"untouched";
    ParseConnectionAttributes(connection);
    EXPECT_EQ(connection.attributeValues.scriptShell, c.expected) << c.name << " repository " << c.repositoryType;
  }
}

TEST(ConnectStrings, Items) {
  using Check = std::function<void(const ConnectStrings&)>;
  struct Case {
    std::wstring text;
    Check check;
  } cases[] = {
      {L"  Provider=X;Data Source=y  ", [](auto& s) {
         ASSERT_EQ(s.namedConnectStrings.size(), 1u);
         EXPECT_EQ(s.namedConnectStrings.at("OLEDB"), L"Provider=X;Data Source=y");
       }},
      {L"Provider=X;JDBCDRV=0005;drv.X", [](auto& s) {
         EXPECT_TRUE(s.namedConnectStrings.empty());
         EXPECT_EQ(s.jdbcDriver, L"drv.X");
       }},
      {L"SSASCON=0005; abc SSISCON=0004;prov", [](auto& s) {
         EXPECT_EQ(s.ssasConnectString, L"abc");
         EXPECT_EQ(s.namedConnectStrings.at("OLEDB"), L"prov");
       }},
      {L"SSISCON1=6;a:x=1;SSISCON3=4;c:zz", [](auto& s) {
         ASSERT_EQ(s.namedConnectStrings.size(), 1u);
         EXPECT_EQ(s.namedConnectStrings.at("a"), L"x=1;");
       }},
      {L"SSISCON1=4;none SSISCON2=5;n\u00e4: y", [](auto& s) {
         ASSERT_EQ(s.namedConnectStrings.size(), 1u);
         EXPECT_EQ(s.namedConnectStrings.at("n\xC3\xA4"), L" y");  // not trimmed
       }},
      {L"SSISCON1=3;:xy", [](auto& s) { EXPECT_TRUE(s.namedConnectStrings.empty()); }},
      {L"JDBCCON=0008;jdbc:x:y", [](auto& s) {
         EXPECT_EQ(s.jdbcConnectString, L"jdbc:x:y");
         EXPECT_TRUE(s.namedConnectStrings.empty());
       }},
      {L"SSISCON=0000;", [](auto& s) { EXPECT_TRUE(s.namedConnectStrings.empty()); }},
      {L"", [](auto& s) { EXPECT_EQ(s.namedConnectStrings.at("OLEDB"), L""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ConnectStrings strings;
    strings.connectString = c.text;
    strings.namedConnectStrings["stale"] = L"x";
    strings.ssasConnectString = L"stale";
    ParseConnectStrings(strings);
    EXPECT_FALSE(strings.namedConnectStrings.contains("stale"));
    if (c.text.find(L"SSASCON") == std::wstring::npos) {
      EXPECT_EQ(strings.ssasConnectString, L"");
    }
    c.check(strings);
  }
}

}  // namespace
}  // namespace Kelvarin
