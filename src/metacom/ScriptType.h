#pragma once
// The kind of command environment a script is written for: Unix shell, Windows batch,
// PowerShell, a block of statements, an OLAP command, or a user-defined script language.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

class ScriptType {
 public:
  ScriptType() = default;
  ScriptType(std::wstring code, std::optional<std::int32_t> languageKey, std::wstring displayName);

  // {code, no key, the kind name of the code}.
  static ScriptType FromCode(std::wstring code);
  // For a code starting with "X": the language key (0 when `keyIndicator` is -1, the key
  // column being NULL) and the language name ("Unknown" when empty); else FromCode.
  static ScriptType FromLanguage(std::wstring code, std::int32_t languageKey, std::ptrdiff_t keyIndicator,
                                 std::wstring languageName);
  // The display name by the code's first character ("None" for an empty code).
  static std::wstring GetKindName(std::wstring_view code);

  static ScriptType Unix();
  static ScriptType Windows();
  static ScriptType PowerShell();

  const std::wstring& Code() const { return code_; }
  const std::optional<std::int32_t>& LanguageKey() const { return languageKey_; }
  const std::wstring& DisplayName() const { return displayName_; }

  bool IsUnix() const;
  // Windows, PowerShell and every user-defined kind run on Windows connections.
  bool IsWindows() const;
  bool IsUserDefined() const;
  // The display name plus " script", except for an empty or block code.
  std::wstring GetDescription() const;

  // Codes (whole texts) and language keys compared; display names are not.
  bool operator==(const ScriptType& other) const;

 private:
  std::wstring code_;
  std::optional<std::int32_t> languageKey_;
  std::wstring displayName_;
};

}  // namespace Kelvarin
