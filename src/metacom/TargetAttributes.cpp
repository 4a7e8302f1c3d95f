/*
 * Splits a target's attribute text into its owner, encapsulation, temporary database and colour
 * values.
 */
#include "metacom/TargetAttributes.h"

#include "metacom/AttributeOptions.h"

namespace Kelvarin {

void ParseTargetAttributes(TargetAttributes& target) {
  // Cleared first, so an item missing from the text ends empty or 0 instead of keeping an earlier
  // value.
  target.owner.clear();
  target.encapsulation.clear();
  target.tempDatabase.clear();
  target.colour = 0;
  const std::wstring_view text = target.attributes;
  if (text.empty()) return;
  if (auto owner = GetDelimitedValue(text, L"TGTOWNER=")) target.owner = std::move(*owner);
  if (auto tempDatabase = GetDelimitedValue(text, L"TGTTEMPDB=")) target.tempDatabase = std::move(*tempDatabase);
  if (auto encapsulation = GetDelimitedValue(text, L"TGTENCAP=")) target.encapsulation = std::move(*encapsulation);
  if (auto colour = GetDelimitedValue(text, L"TGTCOLOR=")) target.colour = ReadAttributeNumber(*colour);
}

}  // namespace Kelvarin
