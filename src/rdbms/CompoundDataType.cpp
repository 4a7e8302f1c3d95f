/*
 * Converts a wide text holder to program text, testing for NULL first because GetItemCount throws
 * on it.
 */
#include "rdbms/CompoundDataType.h"

#include "platform/Text.h"

namespace Kelvarin::Rdbms {

std::wstring ToWString(const WideTextDataType& text) {
  if (text.IsNull()) return {};
  return Platform::FromSqlWide(text.Data(), static_cast<std::ptrdiff_t>(text.GetItemCount()));
}

}  // namespace Kelvarin::Rdbms
