/*
 * Keeps the script as pieces in the order added, each marked as own text or found name, and joins
 * them on request without changing them.
 */
#include "loads/LoaderScript.h"

#include "platform/Text.h"

namespace Kelvarin {

LoaderScript::LoaderScript(std::wstring_view text) { *this += text; }

LoaderScript& LoaderScript::operator+=(std::wstring_view text) {
  // Own text added in a row shares one piece, so a "%NAME%" added in two halves is still matched.
  if (pieces_.empty() || pieces_.back().foundOnDisk) pieces_.push_back({});
  pieces_.back().text += text;
  return *this;
}

void LoaderScript::AddFoundName(std::wstring_view name) { pieces_.push_back({std::wstring(name), true}); }

std::wstring LoaderScript::Text() const {
  std::wstring text;
  for (const Piece& piece : pieces_) text += piece.text;
  return text;
}

std::wstring LoaderScript::WithParameters(const std::vector<std::pair<std::wstring, std::wstring>>& parameters) const {
  std::wstring text;
  for (const Piece& piece : pieces_) {
    std::wstring written = piece.text;
    if (!piece.foundOnDisk) {
      // A value holding a later parameter's token is replaced in turn.
      for (const auto& [name, value] : parameters) written = Platform::Replace(written, L"%" + name + L"%", value);
    }
    text += written;
  }
  return text;
}

}  // namespace Kelvarin
