/*
 * These checks produce the sentence that refuses a connection value its carrier could not hold
 * whole. User, password, id and other carried values all go through ValueRefusal, which takes the
 * first character the given quoting cannot carry and builds the message around it. System names
 * take a stricter path of their own, because they stand outside quotes and any breaking character
 * or blank ends them. An empty result means the value may be used; empty values pass, as there is
 * no character to object to. Nothing here keeps state, so the checks may run in any order.
 */
#include "metacom/LogonValueRefusals.h"

#include <cstdint>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

// The blanks of Unicode that are not control characters.
constexpr bool IsUnicodeBlank(wchar_t c) {
  // The plain space is included, but LogonBreakingCharacter has already named it before it asks
  // here.
  return c == L' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// What a refusal calls a character that would end or split a system name in a logon; nothing for
// any other.
std::optional<std::wstring> LogonBreakingCharacter(wchar_t c) {
  // These characters get a name of their own; the ones further down are hard to see in a message,
  // so they are given with their code point, as U+00A0 becomes "a blank (U+00A0)".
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
  // Tested before the control characters, so that U+0085, itself a C1 control, is reported as a
  // line break.
  if (code == 0x85 || code == 0x2028 || code == 0x2029) return Platform::Format(L"a line break (U+%04X)", code);
  if (IsUnicodeBlank(c)) return Platform::Format(L"a blank (U+%04X)", code);
  if (Platform::IsControlCharacter(c)) return Platform::Format(L"a control character (U+%04X)", code);
  return std::nullopt;
}

// Each character rejected here must also be named by LogonBreakingCharacter: UncarriedCharacter
// returns that name, and an empty one would read as "every character can be carried". A new rule
// here therefore needs a matching name there.
bool IsCarried(wchar_t c, LogonCredentialQuoting quoting) {
  switch (quoting) {
    case LogonCredentialQuoting::DotCommand: return !Platform::IsControlCharacter(c) && c != L'"';
    case LogonCredentialQuoting::TptLiteral: return !Platform::IsControlCharacter(c);
    case LogonCredentialQuoting::NulEnded: return c != L'\0';
  }
  return false;
}

// The first character of a value that the logon could not carry: what a refusal calls it, or
// nothing when every character can be carried.
std::optional<std::wstring> UncarriedCharacter(std::wstring_view value, LogonCredentialQuoting quoting) {
  for (wchar_t c : value) {
    // Stops at the first offender, so a value with several is refused for the leftmost one only.
    if (!IsCarried(c, quoting)) return LogonBreakingCharacter(c);
  }
  return std::nullopt;
}

// "The <what> "<value>" of the <connection> holds <character>, which ...": the value is left out
// when it is a secret, the connection when the value is of none.
std::optional<std::wstring> ValueRefusal(std::wstring_view what, std::optional<std::wstring_view> shown,
                                         std::wstring_view connection, std::wstring_view value,
                                         LogonCredentialQuoting quoting) {
  const std::optional<std::wstring> character = UncarriedCharacter(value, quoting);
  if (!character) return std::nullopt;
  std::wstring refusal = L"The " + std::wstring(what);
  // The shown text has its control characters written out, so a line break inside a refused value
  // cannot split the message itself.
  if (shown) refusal += L" \"" + Platform::EscapeControlCharacters(*shown) + L"\"";
  if (!connection.empty()) refusal += L" of the " + std::wstring(connection);
  refusal += L" holds " + *character;
  // The ending follows the carrier: a text that ends at its NUL would be cut short, while a quoted
  // logon could not hold the character at all.
  return refusal + (quoting == LogonCredentialQuoting::NulEnded
                        ? L", which would cut the value short: nothing is written, run or connected."
                        : L", which the utility's logon cannot carry inside its quotes: nothing is written or run.");
}

}  // namespace

// With the role "target connection", the name "DW" and the key 7 this gives: target connection
// "DW" (key 7). Without name and key only the role is left.
std::wstring NamedConnection(std::wstring_view role, std::wstring_view name, std::int32_t key) {
  std::wstring named(role);
  if (!name.empty()) named += L" \"" + Platform::EscapeControlCharacters(name) + L"\"";
  if (key != 0) named += Platform::Format(L" (key %d)", key);
  return named;
}

std::optional<std::wstring> LogonCredentialsRefusal(std::wstring_view connection, std::wstring_view user,
                                                    std::wstring_view password, LogonCredentialQuoting quoting) {
  if (auto refusal = ValueRefusal(L"user", user, connection, user, quoting)) return refusal;
  // The password is named, never shown.
  return ValueRefusal(L"password", std::nullopt, connection, password, quoting);
}

std::optional<std::wstring> ShownValueRefusal(std::wstring_view what, std::wstring_view connection,
                                              std::wstring_view value) {
  return ValueRefusal(what, value, connection, value, LogonCredentialQuoting::NulEnded);
}

std::optional<std::wstring> EnvironmentValuesRefusal(std::wstring_view connection, std::wstring_view user,
                                                     std::wstring_view password, std::wstring_view idName,
                                                     std::wstring_view id) {
  // Any refusal of the user or password returns at once, so the id is judged only when both can be
  // carried.
  if (auto refusal = LogonCredentialsRefusal(connection, user, password, LogonCredentialQuoting::NulEnded)) {
    return refusal;
  }
  return ValueRefusal(idName, id, connection, id, LogonCredentialQuoting::NulEnded);
}

std::optional<std::wstring> CarriedValueRefusal(std::wstring_view what, std::wstring_view connection,
                                                std::wstring_view value) {
  return ValueRefusal(what, std::nullopt, connection, value, LogonCredentialQuoting::NulEnded);
}

std::optional<std::wstring> LogonSystemNameRefusal(std::wstring_view what, std::wstring_view tdpid) {
  // No quoting applies here, so a space or a comma that a quoted password may hold is refused in a
  // system name: "prod/x" holds a slash.
  for (wchar_t c : tdpid) {
    if (const std::optional<std::wstring> character = LogonBreakingCharacter(c)) {
      return L"The " + std::wstring(what) + L" \"" + Platform::EscapeControlCharacters(tdpid) + L"\" holds " +
             *character + L", which would end or split the name of the system the utility logs on to: nothing is "
             L"written or run.";
    }
  }
  return std::nullopt;
}

}  // namespace Kelvarin
