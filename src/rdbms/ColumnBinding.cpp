/*
 * Builds a SELECT list from a column map, putting the separator before each name after the first.
 */
#include "rdbms/ColumnBinding.h"

namespace Kelvarin::Rdbms {

std::wstring JoinColumnNames(const ColumnBindings& columns) {
  std::wstring names;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    if (index > 0) names += L", ";
    names += columns[index].name;
  }
  return names;
}

}  // namespace Kelvarin::Rdbms
