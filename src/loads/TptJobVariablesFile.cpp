/*
 * Builds the text of the job variables and holds it in a memory file whose descriptor the object
 * owns. Construction ends in one of two states: an open descriptor with its path, or -1 with the
 * reason in failure_.
 */
#include "loads/TptJobVariablesFile.h"

#include <unistd.h>

#include <cerrno>

#include "metacom/SqlLiteral.h"
#include "platform/Files.h"
#include "platform/SystemMessage.h"
#include "platform/Text.h"

namespace Kelvarin {

TptJobVariablesFile::TptJobVariablesFile(const std::vector<std::pair<std::wstring, std::wstring>>& variables) {
  std::wstring text;
  for (const auto& [name, value] : variables) {
    // A secret reaches tbuild whole or not at all: neither shown nor its NUL's place told.
    if (auto refusal = Platform::NulRefusal(L"value of the job variable " + name, value, false,
                                            L"the job variables file of tbuild was not made.")) {
      failure_ = *refusal;
      return;
    }
    // A variable A of x'y and a variable B of z give A = 'x''y', B = 'z'.
    text += (text.empty() ? L"" : L", ") + name + L" = '" + DoubleSingleQuotesInData(value) + L"'";
  }
  descriptor_ = Platform::CreateInMemoryFile("tbuild-job-variables", Platform::ToUtf8(text + L"\n"));
  if (descriptor_ < 0) {
    failure_ = L"An attempt to create the job variables file of tbuild in memory has failed! " +
               Platform::FromUtf8(Platform::Trim(Platform::FormatSystemMessage(errno)));
    return;
  }
  path_ = Platform::FromUtf8(Platform::InMemoryFilePath(descriptor_));
}

TptJobVariablesFile::~TptJobVariablesFile() { Remove(); }

void TptJobVariablesFile::Remove() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // Without the reset, the destructor after an explicit Remove would close a number that may by
  // then belong to another file.
  descriptor_ = -1;
}

}  // namespace Kelvarin
