#include "metacom/DollarTokens.h"

namespace Kelvarin {

std::wstring ReplaceDollarTokens(const std::wstring& text, std::wstring_view tokenStart,
                                 const std::function<std::optional<std::wstring>(const std::wstring&)>& lookup) {
  if (text.find(tokenStart) == std::wstring::npos) return text;
  std::wstring output;
  std::wstring_view rest = text;
  for (std::size_t start; (start = rest.find(tokenStart)) != std::wstring_view::npos;) {
    output += rest.substr(0, start);
    rest.remove_prefix(start + tokenStart.size());
    const std::size_t end = rest.find(L'$');
    if (end == std::wstring_view::npos) {
      output += tokenStart;
      break;
    }
    const std::wstring name(rest.substr(0, end));
    if (std::optional<std::wstring> value = lookup(name)) {
      output += *value;
      rest.remove_prefix(end + 1);
    } else {
      output += std::wstring(tokenStart) + name;
      rest.remove_prefix(end);
    }
  }
  return output + std::wstring(rest);
}

}  // namespace Kelvarin
