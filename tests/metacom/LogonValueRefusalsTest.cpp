// The checks of what a text that ends at its first NUL (an ODBC logon's argument, a script's
// environment or wrapper file) can carry of a connection: its user, password and ids. The checks of
// what a utility's logon carries inside its quotes are tested with the utility's logon.

#include "metacom/LogonValueRefusals.h"

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr wchar_t kCutEnd[] = L", which would cut the value short: nothing is written, run or connected.";

// A NUL anywhere in the user or the password is refused, the user shown with its NUL written out,
// the password only named; every other character, control characters and quotes included, is
// carried as it is.
TEST(LogonValueRefusals, ATextEndedByItsNulRefusesANulAndCarriesEveryOtherCharacter) {
  const std::wstring connection = NamedConnection(L"target connection", L"Tgt");
  const std::wstring nul(1, L'\0');
  for (const std::wstring& at : {nul + L"user", L"kv" + nul + L"user", L"kvuser" + nul}) {
    EXPECT_EQ(LogonCredentialsRefusal(connection, at, L"Pa55word", LogonCredentialQuoting::NulEnded),
              L"The user \"" + Platform::EscapeControlCharacters(at) +
                  L"\" of the target connection \"Tgt\" holds a control character (U+0000)" + kCutEnd);
    const std::optional<std::wstring> password = LogonCredentialsRefusal(
        connection, L"kvuser", L"Sekr1t" + at, LogonCredentialQuoting::NulEnded);
    EXPECT_EQ(password, L"The password of the target connection \"Tgt\" holds a control character (U+0000)" +
                            std::wstring(kCutEnd));
  }
  for (const std::wstring value : {L"kv\nuser", L"kv\r\tuser", L"kv\"user", L"O'Hara", L"kv\x1B[2J", L"kv\u2028",
                                   L"kv\u0085\u009B", L"kv\x7F", L"kv user;/,", L"J\u00fcrgen", L""}) {
    EXPECT_EQ(LogonCredentialsRefusal(connection, value, value, LogonCredentialQuoting::NulEnded), std::nullopt)
        << Platform::ToUtf8(Platform::EscapeControlCharacters(value));
  }
}

// A script's environment looks at the user, then the password, then the id, which it shows with
// its name; a connection's name shows with its control characters written out.
TEST(LogonValueRefusals, AScriptsEnvironmentRefusesTheUserThenThePasswordThenTheId) {
  const std::wstring nul(1, L'\0');
  const std::wstring connection = NamedConnection(L"connection of a file action", L"Files\n1");
  EXPECT_EQ(connection, L"connection of a file action \"Files\\n1\"");
  const std::wstring user = L"kv" + nul, password = L"pw" + nul, host = L"host" + nul + L".example";
  EXPECT_EQ(EnvironmentValuesRefusal(connection, user, password, L"host id", host),
            L"The user \"kv\\x00\" of the " + connection + L" holds a control character (U+0000)" + kCutEnd);
  EXPECT_EQ(EnvironmentValuesRefusal(connection, L"kv", password, L"host id", host),
            L"The password of the " + connection + L" holds a control character (U+0000)" + kCutEnd);
  EXPECT_EQ(EnvironmentValuesRefusal(connection, L"kv", L"pw", L"host id", host),
            L"The host id \"host\\x00.example\" of the " + connection + L" holds a control character (U+0000)" +
                kCutEnd);
  EXPECT_EQ(EnvironmentValuesRefusal(connection, L"kv\n", L"p\"w", L"database id", L"dw;\t"), std::nullopt);
}

}  // namespace
}  // namespace Kelvarin
