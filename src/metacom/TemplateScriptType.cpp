/*
 * Sorts a template's code character into a type letter, a script kind or neither.
 * NormaliseTemplateCode tries the letters first, then builds a TemplateScriptType with FromCode
 * and keeps it only if IsValid accepts it. FromCode itself refuses nothing, whereas BuiltIn
 * throws.
 */
#include "metacom/TemplateScriptType.h"

#include <stdexcept>
#include <tuple>

namespace Kelvarin {
namespace {

constexpr char16_t kUserDefinedScriptCode = u'x';

bool IsBuiltInScriptCode(char16_t code) { return (code >= u'1' && code <= u'9') || code == u'a'; }

}  // namespace

bool IsTemplateTypeLetter(char16_t character) {
  switch (character) {
    case u'B': case u'F': case u'P': case u'U': case u'V': case u'W': return true;
    default: return false;
  }
}

TemplateScriptType TemplateScriptType::BuiltIn(char16_t code) {
  if (!IsBuiltInScriptCode(code)) throw std::invalid_argument("Not a built-in template script kind");
  return {code, 0, false, {}};
}

TemplateScriptType TemplateScriptType::FromCode(char16_t code, std::optional<std::int32_t> languageKey,
                                                std::wstring name) {
  // The number flag is set even without a language key, so an 'x' made here passes IsValid with
  // number 0.
  if (code == kUserDefinedScriptCode) return {code, languageKey.value_or(0), true, std::move(name)};
  return {code, 0, false, {}};
}

bool TemplateScriptType::IsValid() const {
  if (IsBuiltInScriptCode(code_)) return !hasNumber_;
  return code_ == kUserDefinedScriptCode && hasNumber_;
}

bool operator==(const TemplateScriptType& a, const TemplateScriptType& b) {
  // Numbers count only when both sides have one, which keeps equality in step with operator<,
  // where a missing number stands as 0.
  return a.code_ == b.code_ && a.hasNumber_ == b.hasNumber_ && (!a.hasNumber_ || a.number_ == b.number_);
}

bool operator<(const TemplateScriptType& a, const TemplateScriptType& b) {
  const auto numberOf = [](const TemplateScriptType& t) { return t.hasNumber_ ? t.number_ : 0; };
  return std::make_tuple(a.code_, a.hasNumber_, numberOf(a)) < std::make_tuple(b.code_, b.hasNumber_, numberOf(b));
}

TemplateCodeRecord NormaliseTemplateCode(char16_t character, std::optional<std::int32_t> languageKey,
                                         const std::wstring& languageName) {
  TemplateCodeRecord record;
  if (IsTemplateTypeLetter(character)) {
    record.typeLetter = character;
    return record;
  }
  TemplateScriptType scriptType = TemplateScriptType::FromCode(character, languageKey, languageName);
  // An unknown character such as 'Q' leaves the record at its defaults: code '0' and letter 0.
  if (scriptType.IsValid()) record.scriptType = std::move(scriptType);
  return record;
}

}  // namespace Kelvarin
