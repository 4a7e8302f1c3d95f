#include "metacom/DataWarehouseCandidates.h"

#include "metacom/ConnectionAttributes.h"
#include "metacom/LogonValueRefusals.h"
#include "platform/Text.h"

namespace Kelvarin {

bool DataWarehouseCandidates::Judge(std::wstring_view name, std::int32_t key, std::wstring_view attributes) {
  // Why a list is no mark is read only of a connection that will be named: none once a row is
  // marked, and of those after the named ones only how many hold the text.
  if (marked_ || lines_.size() == Platform::kNamedFew) {
    const bool marked = HasDataWarehouseMark(attributes);
    if (marked) {
      Mark();
    } else if (!marked_ && HoldsDataWarehouseMarkText(attributes)) {
      ++unnamed_;
    }
    return marked;
  }
  const DataWarehouseMark mark = ReadDataWarehouseMark(attributes);
  if (mark.marked) {
    Mark();
  } else if (mark.whyNot) {
    lines_.push_back(NamedConnection(L"The connection", name, key) + L": " + *mark.whyNot + L".");
  }
  return mark.marked;
}

void DataWarehouseCandidates::Mark() {
  marked_ = true;
  lines_ = {};
  unnamed_ = 0;
}

std::optional<std::wstring> DataWarehouseCandidates::Unmarked() const {
  if (marked_ || lines_.empty()) return std::nullopt;
  std::wstring text = L"No connection's attribute list holds the item \"DataWarehouse;\" that marks the data "
                      L"warehouse's; where these hold its text, it is no item:";
  for (const std::wstring& line : lines_) text += L"\n" + line;
  if (unnamed_ == 1) text += L"\n... and 1 more connection whose list holds its text.";
  if (unnamed_ > 1) text += Platform::Format(L"\n... and %d more connections whose lists hold its text.", unnamed_);
  return text;
}

}  // namespace Kelvarin
