/*
 * Builds a script's text line by line, replacing each stored line's own ending with one common
 * marker.
 */
#include "metacom/KvlScript.h"

#include "metacom/EnumerationTexts.h"

namespace Kelvarin {

void AppendScriptLine(std::wstring& text, std::wstring line) {
  if (!line.empty() && line.back() == L'\n') {
    line.pop_back();
    if (!line.empty() && line.back() == L'\r') line.pop_back();
  }
  text += line;
  text += kScriptLineEnd;
}

}  // namespace Kelvarin
