#pragma once
// The script kind of a template: a code character, and for a user-defined script language its
// key and name. Not the host-script kind ScriptType, whose codes are texts.

#include <cstdint>
#include <optional>
#include <string>

namespace Kelvarin {

class TemplateScriptType {
 public:
  TemplateScriptType() = default;

  // Code '0': no script kind.
  static TemplateScriptType None() { return {}; }
  // One of the built-in kinds '1' to '9' and 'a', without number or name; any other code is
  // refused (std::invalid_argument).
  static TemplateScriptType BuiltIn(char16_t code);
  // 'x' keeps the language key (0 when there is none) and the name; any other code drops both.
  static TemplateScriptType FromCode(char16_t code, std::optional<std::int32_t> languageKey, std::wstring name);

  // '1' to '9' and 'a' without a number, 'x' with one; nothing else ('0' included).
  bool IsValid() const;

  char16_t Code() const { return code_; }
  std::int32_t Number() const { return number_; }
  bool HasNumber() const { return hasNumber_; }
  const std::wstring& Name() const { return name_; }

  // The name takes no part in comparisons. Ordered by code, a value without a number before one
  // with, then by number.
  friend bool operator==(const TemplateScriptType& a, const TemplateScriptType& b);
  friend bool operator<(const TemplateScriptType& a, const TemplateScriptType& b);

 private:
  TemplateScriptType(char16_t code, std::int32_t number, bool hasNumber, std::wstring name)
      : code_(code), number_(number), hasNumber_(hasNumber), name_(std::move(name)) {}

  char16_t code_ = u'0';
  std::int32_t number_ = 0;
  bool hasNumber_ = false;
  std::wstring name_;
};

// A template header's type column read as a one-letter template type or a script kind.
struct TemplateCodeRecord {
  TemplateScriptType scriptType;
  char16_t typeLetter = 0;  // 'B', 'F', 'P', 'U', 'V' or 'W'; 0 for none
};

// The one-letter template types: 'B', 'F', 'P', 'U', 'V' and 'W'.
bool IsTemplateTypeLetter(char16_t character);

// 'B', 'F', 'P', 'U', 'V' and 'W' become the letter with no script kind; any other character the
// script kind it names when that is valid, else neither.
TemplateCodeRecord NormaliseTemplateCode(char16_t character, std::optional<std::int32_t> languageKey,
                                         const std::wstring& languageName);

}  // namespace Kelvarin
