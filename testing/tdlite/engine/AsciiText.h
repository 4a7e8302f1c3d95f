#pragma once
// SQL keywords and names compare without regard to case; SQL's case rules are ASCII ones, so
// UTF-8 text keeps its other characters as they are.

#include <cctype>
#include <string>
#include <string_view>

namespace Kelvarin::Testing::TdLite {

inline std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace Kelvarin::Testing::TdLite
