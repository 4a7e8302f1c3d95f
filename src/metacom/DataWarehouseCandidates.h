#pragma once
// The rows a repository gives for the warehouse's pattern (kDataWarehouseCandidates), judged one by
// one by the list's grammar (ReadDataWarehouseMark). Every reader of the warehouse's connection or
// id judges them here, so that where none is marked but some hold the mark's text each reader fails
// in the same words, naming those connections and why their text is no mark: an operator can tell a
// damaged list from one without the mark.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

class DataWarehouseCandidates {
 public:
  // Whether the row's attribute list is marked; one that is not but holds the mark's text is kept
  // with why.
  bool Judge(std::wstring_view name, std::int32_t key, std::wstring_view attributes);
  // Where no row judged was marked but some hold the mark's text: "No connection's attribute list
  // holds the item "DataWarehouse;" that marks the data warehouse's; where these hold its text, it
  // is no item:" and a line for each such connection ("The connection "Second" (key 2):
  // "DataWarehouse;" at character 13 stands inside the value of "Notes~" (the item at character
  // 1)."). Nothing where one was marked, or none holds the text.
  std::optional<std::wstring> Unmarked() const;

 private:
  bool marked_ = false;
  std::wstring lines_;  // each after a line break
};

}  // namespace Kelvarin
