#include "loads/TptJobVariablesFile.h"

#include "metacom/SqlLiteral.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin {

TptJobVariablesFile::TptJobVariablesFile(std::wstring path,
                                         const std::vector<std::pair<std::wstring, std::wstring>>& variables)
    : path_(std::move(path)) {
  std::wstring text;
  for (const auto& [name, value] : variables) {
    text += (text.empty() ? L"" : L", ") + name + L" = '" + DoubleSingleQuotes(value) + L"'";
  }
  written_ = Platform::WriteOwnerOnlyFile(Platform::ToUtf8(path_), Platform::ToUtf8(text + L"\n")) == 0;
}

TptJobVariablesFile::~TptJobVariablesFile() { Remove(); }

void TptJobVariablesFile::Remove() {
  // Also after a failed write, which may have left part of the file.
  Platform::DeleteFile(Platform::ToUtf8(path_));
  written_ = false;
}

}  // namespace Kelvarin
