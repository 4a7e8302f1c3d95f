/*
 * Moves text from left to right out of the unread `rest` into `output`, asking the lookup about
 * each closed token it meets.
 */
#include "metacom/DollarTokens.h"

namespace Kelvarin {

Platform::Lookup<std::wstring> ReplaceDollarTokens(
    const std::wstring& text, std::wstring_view tokenStart,
    const std::function<Platform::Lookup<std::wstring>(const std::wstring&)>& lookup) {
  using Replaced = Platform::Lookup<std::wstring>;
  if (text.find(tokenStart) == std::wstring::npos) return Replaced::Found(text);
  std::wstring output;
  std::wstring_view rest = text;
  for (std::size_t start; (start = rest.find(tokenStart)) != std::wstring_view::npos;) {
    output += rest.substr(0, start);
    rest.remove_prefix(start + tokenStart.size());
    const std::size_t end = rest.find(L'$');
    if (end == std::wstring_view::npos) {
      // The start is already cut from `rest`, so it is put back.
      output += tokenStart;
      break;
    }
    const std::wstring name(rest.substr(0, end));
    const Replaced value = lookup(name);
    if (value.IsFailed()) return value;
    if (value.IsFound()) {
      output += value.Value();
      rest.remove_prefix(end + 1);
    } else {
      // With the start "$P", a text "$PA$PB$" and A absent, "$PA" is written and "$PB$" is left,
      // so B is looked up next.
      output += std::wstring(tokenStart) + name;
      rest.remove_prefix(end);
    }
  }
  return Replaced::Found(output + std::wstring(rest));
}

}  // namespace Kelvarin
