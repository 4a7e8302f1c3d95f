/*
 * Builds script kinds from codes and answers questions about them. Each factory settles code,
 * language key and display name together; the predicates then look at the code alone or, through
 * operator==, at code and key, so a display name never decides what a value counts as.
 */
#include "metacom/ScriptType.h"

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::ptrdiff_t kNullIndicator = -1;

}  // namespace

ScriptType::ScriptType(std::wstring code, std::optional<std::int32_t> languageKey, std::wstring displayName)
    : code_(std::move(code)), languageKey_(languageKey), displayName_(std::move(displayName)) {}

ScriptType ScriptType::FromCode(std::wstring code) {
  // Looked up before the return, because `code` is moved from there and the evaluation order of
  // arguments is unspecified.
  std::wstring name = GetKindName(code);
  return ScriptType(std::move(code), std::nullopt, std::move(name));
}

ScriptType ScriptType::FromLanguage(std::wstring code, std::int32_t languageKey, std::ptrdiff_t keyIndicator,
                                    std::wstring languageName) {
  if (Platform::FirstCharacter(code) != L'X') return FromCode(std::move(code));
  if (languageName.empty()) languageName = L"Unknown";
  // The code is cut to its first letter: "X12" with key 7 becomes {"X", 7}, whereas FromCode keeps
  // "X12" and has no key.
  return ScriptType(L"X", keyIndicator == kNullIndicator ? 0 : languageKey, std::move(languageName));
}

std::wstring ScriptType::GetKindName(std::wstring_view code) {
  if (code.empty()) return L"None";
  switch (code.front()) {
    case L'B': return L"Block";
    case L'O': return L"OLAP (XML/A)";
    case L'P': return L"PowerShell (32-bit)";
    case L'U': return L"Unix";
    case L'W': return L"Windows";
    case L'X': return L"User-defined";
    default: return L"Unknown";
  }
}

ScriptType ScriptType::Unix() { return ScriptType(L"U", std::nullopt, L"Unix"); }
ScriptType ScriptType::Windows() { return ScriptType(L"W", std::nullopt, L"Windows"); }
ScriptType ScriptType::PowerShell() { return ScriptType(L"P", std::nullopt, L"PowerShell (32-bit)"); }

bool ScriptType::IsUnix() const { return *this == Unix(); }

// The first two tests need the whole code: FromCode names "W1" Windows, yet it matches neither,
// while any code starting with "X" passes.
bool ScriptType::IsWindows() const { return *this == Windows() || *this == PowerShell() || IsUserDefined(); }

bool ScriptType::IsUserDefined() const { return Platform::FirstCharacter(code_) == L'X'; }

std::wstring ScriptType::GetDescription() const {
  if (code_.empty() || code_.front() == L'B') return displayName_;
  return displayName_ + L" script";
}

bool ScriptType::operator==(const ScriptType& other) const {
  return code_ == other.code_ && languageKey_ == other.languageKey_;
}

}  // namespace Kelvarin
