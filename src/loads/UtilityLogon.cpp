#include "loads/UtilityLogon.h"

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

}  // namespace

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
