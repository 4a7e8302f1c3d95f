// Index option strings and SQL blocks come from the repository, written by other tools: any text
// must parse without fault, and what the parsers promise must hold for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Text.h"
#include "target/IndexDdl.h"
#include "target/SqlBlockSplitter.h"

namespace {

using namespace Kelvarin;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = Platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

  const TargetAccess::IndexOptions options = TargetAccess::ParseIndexOptions(text);
  Check(options.functionIndex.size() <= text.size());
  Check(options.createStats.size() <= text.size());

  for (std::wstring_view separator : {std::wstring_view(L"<EOS>"), std::wstring_view(L";"), std::wstring_view(L"")}) {
    const std::vector<std::wstring> statements = TargetAccess::SplitStatements(text, separator);
    std::size_t characters = 0;
    for (const std::wstring& statement : statements) characters += statement.size();
    // The pieces are parts of the text: nothing is made up, nothing repeated.
    Check(characters <= text.size());
    if (separator.empty()) Check(statements.size() <= 1);
  }
  return 0;
}
