#include "loads/UtilityLogon.h"

#include "job_host/CMainFrameShared.h"
#include "platform/Text.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

// The blanks of Unicode that are not control characters.
constexpr bool IsUnicodeBlank(wchar_t c) {
  return c == L' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// What a refusal calls a character that would end or split a system name in a logon; nothing for
// any other.
std::optional<std::wstring> LogonBreakingCharacter(wchar_t c) {
  switch (c) {
    case L';': return L"a semicolon";
    case L'/': return L"a slash";
    case L',': return L"a comma";
    case L'\'': return L"a single quote";
    case L'"': return L"a double quote";
    case L' ': return L"a space";
    case L'\t': return L"a tab";
    case L'\n':
    case L'\r': return L"a line break";
    default: break;
  }
  const auto code = static_cast<std::uint32_t>(c);
  if (code == 0x85 || code == 0x2028 || code == 0x2029) return Platform::Format(L"a line break (U+%04X)", code);
  if (IsUnicodeBlank(c)) return Platform::Format(L"a blank (U+%04X)", code);
  if (Platform::IsControlCharacter(c)) return Platform::Format(L"a control character (U+%04X)", code);
  return std::nullopt;
}

// The first character of a user or password that the logon could not carry inside its quotes:
// what a refusal calls it, or nothing when every character can be carried.
std::optional<std::wstring> UncarriedCredentialCharacter(std::wstring_view value, LogonCredentialQuoting quoting) {
  for (wchar_t c : value) {
    if (Platform::IsControlCharacter(c) || (c == L'"' && quoting == LogonCredentialQuoting::DotCommand)) {
      return LogonBreakingCharacter(c);
    }
  }
  return std::nullopt;
}

constexpr wchar_t kUncarriedCredentialEnd[] =
    L", which the utility's logon cannot carry inside its quotes: nothing is written or run.";

}  // namespace

std::optional<std::wstring> LogonCredentialsRefusal(std::wstring_view connection, std::wstring_view user,
                                                    std::wstring_view password, LogonCredentialQuoting quoting) {
  if (const std::optional<std::wstring> character = UncarriedCredentialCharacter(user, quoting)) {
    return L"The user \"" + Platform::EscapeControlCharacters(user) + L"\" of the " + std::wstring(connection) +
           L" holds " + *character + kUncarriedCredentialEnd;
  }
  // The password is named, never shown.
  if (const std::optional<std::wstring> character = UncarriedCredentialCharacter(password, quoting)) {
    return L"The password of the " + std::wstring(connection) + L" holds " + *character + kUncarriedCredentialEnd;
  }
  return std::nullopt;
}

std::optional<std::wstring> LogonSystemNameRefusal(std::wstring_view what, std::wstring_view tdpid) {
  for (wchar_t c : tdpid) {
    if (const std::optional<std::wstring> character = LogonBreakingCharacter(c)) {
      return L"The " + std::wstring(what) + L" \"" + Platform::EscapeControlCharacters(tdpid) + L"\" holds " +
             *character + L", which would end or split the name of the system the utility logs on to: nothing is "
             L"written or run.";
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> WarehouseLogonRefusal(const CMainFrameShared& frame, std::wstring_view user,
                                                  std::wstring_view password, LogonCredentialQuoting quoting) {
  if (!frame.dataWarehouseDatabaseFailure.empty()) return frame.dataWarehouseDatabaseFailure;
  if (auto refusal = LogonSystemNameRefusal(kLogonSystemName, frame.dataWarehouseDatabase)) return refusal;
  return LogonCredentialsRefusal(kLogonWarehouseConnection, user, password, quoting);
}

std::wstring UtilityLogonPrintf(const std::wstring& command, const std::wstring& tdpid) {
  return L"printf '%s\\n' " + Platform::QuoteForShell(command + L" " + tdpid + L"/\"") + L"\"$KVL_USER\"" +
         Platform::QuoteForShell(L"\",\"") + L"\"$KVL_PWD\"" + Platform::QuoteForShell(L"\";");
}

std::optional<std::int32_t> RunWithCredentials(const std::wstring& shellFile, const std::wstring& user,
                                               const std::wstring& password, int& error,
                                               const std::vector<int>& descriptors) {
  return RunSystemCommand(L"sh " + Platform::QuoteForShell(shellFile),
                          {"KVL_USER=" + Platform::ToUtf8(user), "KVL_PWD=" + Platform::ToUtf8(password)}, error,
                          descriptors);
}

}  // namespace Kelvarin
