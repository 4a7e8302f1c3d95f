#pragma once
// The attribute text of a target (dt_tgt_attributes) and the values parsed from it.

#include <cstdint>
#include <string>

namespace Kelvarin {

struct TargetAttributes {
  std::wstring attributes;  // the text itself
  std::int32_t colour = 0;  // "TGTCOLOR="
  std::wstring owner;       // "TGTOWNER="
  std::wstring encapsulation;  // "TGTENCAP="; two double quotes ask for quoted names
  std::wstring tempDatabase;   // "TGTTEMPDB="
};

// Reads `attributes` into the other members; each value runs up to the next ";" and is taken
// only when at least one character stands before it.
void ParseTargetAttributes(TargetAttributes& target);

}  // namespace Kelvarin
