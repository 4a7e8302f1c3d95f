// The checks of the system name that a Teradata utility's logon names and of the user and password
// it carries.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "job_host/CMainFrameShared.h"
#include "loads/UtilityLogon.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

TEST(UtilityLogonTest, RefusesASystemNameWithACharacterThatWouldEndOrSplitTheLogon) {
  struct Case {
    std::wstring id;
    std::wstring shown;      // as the refusal writes it
    std::wstring character;  // what the refusal calls the first refused character
  };
  const Case cases[] = {
      {L"tdprod;.os touch x;", L"tdprod;.os touch x;", L"a semicolon"},
      {L"tdprod/other", L"tdprod/other", L"a slash"},
      {L"tdprod,other", L"tdprod,other", L"a comma"},
      {L"td'prod", L"td'prod", L"a single quote"},
      {L"td\"prod", L"td\"prod", L"a double quote"},
      {L"td prod", L"td prod", L"a space"},
      {L"tdprod ", L"tdprod ", L"a space"},
      {L"tdprod\t", L"tdprod\\t", L"a tab"},
      {L"tdprod\n.os touch x", L"tdprod\\n.os touch x", L"a line break"},
      {L"\rtdprod", L"\\rtdprod", L"a line break"},
      {L"td\u0085prod", L"td\\x85prod", L"a line break (U+0085)"},
      {L"td\u2028prod", L"tdU+2028prod", L"a line break (U+2028)"},
      {std::wstring(L"td\0prod", 7), L"td\\x00prod", L"a control character (U+0000)"},
      {L"td\x0Bprod", L"td\\x0Bprod", L"a control character (U+000B)"},
      {L"td\x1B[2Jprod", L"td\\x1B[2Jprod", L"a control character (U+001B)"},
      {L"td\x7Fprod", L"td\\x7Fprod", L"a control character (U+007F)"},
      {L"td\u009Bprod", L"td\\x9Bprod", L"a control character (U+009B)"},
      {L"td\u00A0prod", L"td\u00A0prod", L"a blank (U+00A0)"},
      {L"td\u3000prod", L"td\u3000prod", L"a blank (U+3000)"},
      // The first refused character is named.
      {L"td,prod;x/y", L"td,prod;x/y", L"a comma"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogonSystemNameRefusal(kLogonSystemName, c.id),
              L"The data-warehouse database id \"" + c.shown + L"\" holds " + c.character +
                  L", which would end or split the name of the system the utility logs on to: nothing is written or "
                  L"run.")
        << c.shown;
  }
  EXPECT_EQ(LogonSystemNameRefusal(L"database id of the procedure's connection", L"tdprod;.os touch x;"),
            L"The database id of the procedure's connection \"tdprod;.os touch x;\" holds a semicolon, which would "
            L"end or split the name of the system the utility logs on to: nothing is written or run.");
}

// Every blank and every control character, each one tried alone.
TEST(UtilityLogonTest, RefusesEveryBlankAndControlCharacterInASystemName) {
  std::vector<wchar_t> refused = {L' ', 0xA0, 0x1680, 0x202F, 0x205F, 0x3000, 0x2028, 0x2029, 0x7F};
  for (wchar_t c = 0x2000; c <= 0x200A; ++c) refused.push_back(c);
  for (wchar_t c = 0; c < 0x20; ++c) refused.push_back(c);
  for (wchar_t c = 0x80; c < 0xA0; ++c) refused.push_back(c);
  for (const wchar_t c : refused) {
    EXPECT_NE(LogonSystemNameRefusal(kLogonSystemName, L"td" + std::wstring(1, c) + L"prod"), std::nullopt)
        << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

TEST(UtilityLogonTest, AcceptsOrdinarySystemNames) {
  // An empty name leaves the system to the utility's default, as before.
  for (const std::wstring id : {L"tdprod", L"td-prod.example.com", L"192.168.0.1", L"TDP_1", L"tdprød", L""}) {
    EXPECT_EQ(LogonSystemNameRefusal(kLogonSystemName, id), std::nullopt) << id;
  }
}

// The characters a logon cannot carry inside its quotes, each as the refusal calls it.
struct UncarriedCharacter {
  std::wstring character;
  std::wstring shown;  // as the refusal writes it within the user
  std::wstring name;
};

const std::vector<UncarriedCharacter>& ControlCharacters() {
  static const std::vector<UncarriedCharacter> characters = {
      {L"\n", L"\\n", L"a line break"},
      {L"\r", L"\\r", L"a line break"},
      {L"\t", L"\\t", L"a tab"},
      {std::wstring(1, L'\0'), L"\\x00", L"a control character (U+0000)"},
      {L"\x01", L"\\x01", L"a control character (U+0001)"},
      {L"\x0B", L"\\x0B", L"a control character (U+000B)"},
      {L"\x0C", L"\\x0C", L"a control character (U+000C)"},
      {L"\x1B", L"\\x1B", L"a control character (U+001B)"},
      {L"\x1F", L"\\x1F", L"a control character (U+001F)"},
      {L"\x7F", L"\\x7F", L"a control character (U+007F)"},
      {L"\u0080", L"\\x80", L"a control character (U+0080)"},
      {L"\u0085", L"\\x85", L"a line break (U+0085)"},
      {L"\u009B", L"\\x9B", L"a control character (U+009B)"},
      {L"\u009F", L"\\x9F", L"a control character (U+009F)"},
      {L"\u2028", L"U+2028", L"a line break (U+2028)"},
      {L"\u2029", L"U+2029", L"a line break (U+2029)"},
  };
  return characters;
}

constexpr wchar_t kUncarriedEnd[] =
    L", which the utility's logon cannot carry inside its quotes: nothing is written or run.";

// Each character a logon cannot carry inside its quotes, first in the user, then in the password
// (whose text, here a secret of its own, never shows in the refusal): a line break or another
// control character in a dot command's double quotes or a TPT literal, a double quote in the
// former only (the latter doubles a single quote and carries a double one).
TEST(UtilityLogonTest, RefusesAUserOrPasswordThatTheLogonCannotCarryInsideItsQuotes) {
  for (const LogonCredentialQuoting quoting :
       {LogonCredentialQuoting::DotCommand, LogonCredentialQuoting::TptLiteral}) {
    std::vector<UncarriedCharacter> characters = ControlCharacters();
    if (quoting == LogonCredentialQuoting::DotCommand) characters.push_back({L"\"", L"\"", L"a double quote"});
    for (const UncarriedCharacter& c : characters) {
      const std::wstring user = L"kv" + c.character + L".os touch PWNED";
      EXPECT_EQ(LogonCredentialsRefusal(kLogonWarehouseConnection, user, L"Pa55word", quoting),
                L"The user \"kv" + c.shown + L".os touch PWNED\" of the data-warehouse connection (the repository's "
                L"login) holds " + c.name + kUncarriedEnd)
          << c.name;

      const std::wstring password = L"Sekr1t'" + c.character + L"'; .os touch PWNED; ";
      const std::optional<std::wstring> refusal =
          LogonCredentialsRefusal(L"procedure's connection \"BteqHost\"", L"kvuser", password, quoting);
      EXPECT_EQ(refusal, L"The password of the procedure's connection \"BteqHost\" holds " + c.name + kUncarriedEnd)
          << c.name;
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->find(L"Sekr1t"), std::wstring::npos) << *refusal;
      EXPECT_EQ(refusal->find(L"PWNED"), std::wstring::npos) << *refusal;
    }
  }
}

// The user is looked at first, and the first character either value cannot carry is named.
TEST(UtilityLogonTest, NamesTheUserBeforeThePasswordAndTheFirstCharacterRefused) {
  EXPECT_EQ(LogonCredentialsRefusal(kLogonWarehouseConnection, L"kv\"user\n", L"pw\n",
                                    LogonCredentialQuoting::DotCommand),
            L"The user \"kv\"user\\n\" of the data-warehouse connection (the repository's login) holds a double "
            L"quote" + std::wstring(kUncarriedEnd));
  EXPECT_EQ(
      LogonCredentialsRefusal(kLogonWarehouseConnection, L"kvuser", L"p\tw\"", LogonCredentialQuoting::DotCommand),
            L"The password of the data-warehouse connection (the repository's login) holds a tab" +
                std::wstring(kUncarriedEnd));
}

// Inside double quotes (and a TPT literal) every other character is carried as it was: blanks,
// ";", "/", ",", a single quote, the shell's own characters and letters beyond ASCII; an empty
// value too.
TEST(UtilityLogonTest, AcceptsOrdinaryUsersAndPasswords) {
  const std::wstring values[] = {
      L"kvuser", L"kv user", L" kvuser ", L"kv;user", L"kv/user", L"kv,user", L"O'Hara", L"Pa55'word",
      L"pw\"; .os x", L"$KVL_PWD`id`\\", L"%KVL_PWD%!", L"J\u00fcrgen", L"пароль", L"密码",
      L"kv\u00A0user", L"kv\u3000user", L"kv\u200Buser", L""};
  for (const std::wstring& value : values) {
    for (const LogonCredentialQuoting quoting :
         {LogonCredentialQuoting::DotCommand, LogonCredentialQuoting::TptLiteral}) {
      const bool quote = value.find(L'"') != std::wstring::npos;
      if (quote && quoting == LogonCredentialQuoting::DotCommand) continue;  // refused above
      EXPECT_EQ(LogonCredentialsRefusal(kLogonWarehouseConnection, value, value, quoting), std::nullopt) << value;
    }
  }
}

// The data-warehouse logon of a load's or an export's utility: an id that could not be read says
// why before anything else is looked at, then the id itself, then the repository's user and
// password (a NUL among them, which cut would log on with the part before it).
TEST(UtilityLogonTest, RefusesAWarehouseLogonWhoseIdCouldNotBeReadOrThatCannotBeCarried) {
  const std::wstring unread = L"The data-warehouse database id, which names the system a utility logs on to, could not "
                              L"be read: [tdlite] no such table";
  struct Case {
    std::wstring failure;
    std::wstring id;
    std::wstring user;
    std::wstring password;
    std::optional<std::wstring> refusal;
  };
  const Case cases[] = {
      {unread, L"", L"kvuser", L"Pa55word", unread},
      {unread, L"tdprod;x", std::wstring(L"kv\0", 3), L"Pa55word", unread},
      {L"", L"tdprod;x", std::wstring(L"kv\0", 3), L"Pa55word", LogonSystemNameRefusal(kLogonSystemName, L"tdprod;x")},
      {L"", L"tdprod", std::wstring(L"kv\0user", 7), L"Pa55word",
       L"The user \"kv\\x00user\" of the data-warehouse connection (the repository's login) holds a control character "
       L"(U+0000)" + std::wstring(kUncarriedEnd)},
      {L"", L"tdprod", L"kvuser", std::wstring(L"Sekr1t\0rest", 11),
       L"The password of the data-warehouse connection (the repository's login) holds a control character (U+0000)" +
           std::wstring(kUncarriedEnd)},
      {L"", L"tdprod", L"kvuser", L"Pa55word", std::nullopt},
      // An empty id leaves the system to the utility's default, as before.
      {L"", L"", L"kvuser", L"Pa55word", std::nullopt},
  };
  for (const Case& c : cases) {
    CMainFrameShared frame;
    frame.dataWarehouseDatabaseFailure = c.failure;
    frame.dataWarehouseDatabase = c.id;
    EXPECT_EQ(WarehouseLogonRefusal(frame, c.user, c.password, LogonCredentialQuoting::DotCommand), c.refusal)
        << Platform::ToUtf8(c.id);
  }
}

}  // namespace
}  // namespace Kelvarin
