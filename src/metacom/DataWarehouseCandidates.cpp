#include "metacom/DataWarehouseCandidates.h"

#include "metacom/ConnectionAttributes.h"
#include "metacom/LogonValueRefusals.h"

namespace Kelvarin {

bool DataWarehouseCandidates::Judge(std::wstring_view name, std::int32_t key, std::wstring_view attributes) {
  const DataWarehouseMark mark = ReadDataWarehouseMark(attributes);
  marked_ = marked_ || mark.marked;
  if (mark.whyNot) lines_ += L"\n" + NamedConnection(L"The connection", name, key) + L": " + *mark.whyNot + L".";
  return mark.marked;
}

std::optional<std::wstring> DataWarehouseCandidates::Unmarked() const {
  if (marked_ || lines_.empty()) return std::nullopt;
  return L"No connection's attribute list holds the item \"DataWarehouse;\" that marks the data warehouse's; where "
         L"these hold its text, it is no item:" +
         lines_;
}

}  // namespace Kelvarin
