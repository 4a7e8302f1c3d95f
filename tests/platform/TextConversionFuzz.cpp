// Outside text (files, child output, driver buffers) passes these decoders: any bytes must
// decode without fault, and what decodes must survive the way back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Kelvarin::Platform;
  std::wstring fromUtf8 = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  if (FromUtf8(ToUtf8(fromUtf8)) != fromUtf8) std::abort();
  if (FromSqlWide(ToSqlWide(fromUtf8)) != fromUtf8) std::abort();

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  std::wstring fromUtf16 = FromSqlWide(units);
  if (FromSqlWide(ToSqlWide(fromUtf16)) != fromUtf16) std::abort();
  return 0;
}
