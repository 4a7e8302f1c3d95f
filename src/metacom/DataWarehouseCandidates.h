#pragma once
// The rows a repository gives for the warehouse's pattern (kDataWarehouseCandidates), judged one by
// one by the list's grammar (ReadDataWarehouseMark). Every reader of the warehouse's connection or
// id judges them here, so that where none is marked but some hold the mark's text each reader fails
// in the same words, naming those connections and why their text is no mark: an operator can tell a
// damaged list from one without the mark. A repository may hold thousands of such rows: the first
// few are named and the others counted, and once a row is marked nothing of the others is kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin {

class DataWarehouseCandidates {
 public:
  // Whether the row's attribute list is marked. Until one is, one that is not but holds the mark's
  // text is kept with why while fewer than ten are, and counted after that.
  bool Judge(std::wstring_view name, std::int32_t key, std::wstring_view attributes);
  // Where no row judged was marked but some hold the mark's text: "No connection's attribute list
  // holds the item "DataWarehouse;" that marks the data warehouse's; where these hold its text, it
  // is no item:", a line for each of the first ten such connections ("The connection "Second" (key
  // 2): "DataWarehouse;" at character 13 stands inside the value of "Notes~" (the item at character
  // 1).") and, for any more, "... and 15 more connections whose lists hold its text." Nothing where
  // one was marked, or none holds the text.
  std::optional<std::wstring> Unmarked() const;
  // The connections whose lines are kept: at most ten, and none once a row is marked.
  std::size_t Named() const { return lines_.size(); }

 private:
  // Nothing of the rows before it is said any more.
  void Mark();

  bool marked_ = false;
  std::vector<std::wstring> lines_;
  std::size_t unnamed_ = 0;  // those holding the text after the named ones
};

}  // namespace Kelvarin
