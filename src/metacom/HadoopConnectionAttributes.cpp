/*
 * Cuts the attribute text into name and value pairs by searching for one marker that closes both,
 * and separately keeps one process-wide failure text. The parser reports through its own error
 * argument and does not touch that shared text, so a caller that wants the failure kept must pass
 * it to SetHadoopSettingsText.
 */
#include "metacom/HadoopConnectionAttributes.h"

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::wstring_view kMarker = L"[KVH]";

std::wstring& HadoopSettingsError() {
  static std::wstring text;
  return text;
}

}  // namespace

bool ParseHadoopConnectionAttributes(std::wstring_view text, std::map<std::wstring, std::wstring>& attributes,
                                     std::wstring& error) {
  if (text.empty()) {
    error = L"Empty Hadoop connection attributes";
    return false;
  }
  std::size_t position = 0;
  for (std::size_t nameEnd = text.find(kMarker); nameEnd != std::wstring_view::npos;
       nameEnd = text.find(kMarker, position)) {
    std::wstring name(text.substr(position, nameEnd - position));
    std::size_t valueStart = nameEnd + kMarker.size();
    std::size_t valueEnd = text.find(kMarker, valueStart);
    if (valueEnd == std::wstring_view::npos) {
      error = Platform::Format(L"Malformed Hadoop connection attributes; missing terminator following %s'", name);
      return false;
    }
    // With "a[KVH]1[KVH]" the name ends at 1, the value runs from 6 to 7 and position becomes 12,
    // the text's size, so the loop ends and the check below succeeds.
    attributes[std::move(name)] = std::wstring(text.substr(valueStart, valueEnd - valueStart));
    position = valueEnd + kMarker.size();
  }
  if (position == text.size()) {
    error.clear();
    return true;
  }
  // The characters themselves stay out of the message: they may be part of a secret.
  error = Platform::Format(L"Malformed Hadoop connection attributes; the last %d characters form no pair",
                           static_cast<int>(text.size() - position));
  return false;
}

std::wstring GetHadoopSettingsText() { return HadoopSettingsError(); }

void SetHadoopSettingsText(std::wstring text) { HadoopSettingsError() = std::move(text); }

}  // namespace Kelvarin
