#pragma once
// One entry of a row type's column map: which column to select, which of the row's value
// holders receives it and how large a buffer that holder allocates when the column is bound.
// A map lists the columns in select order; the statement binds them as columns 1, 2, ...

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvarin::Rdbms {
class IDataType;
}

namespace Kelvarin::Dao {

struct ColumnBinding {
  std::wstring name;                  // as written in the SELECT list
  Rdbms::IDataType* value = nullptr;  // the row's holder; not owned
  std::uint64_t itemCount = 0;        // 1 for numbers, timestamps and one-character codes, else the text width
  std::int32_t mode = 0;              // second allocation argument; 0 refuses a value that does not fit
};

using ColumnBindings = std::vector<ColumnBinding>;

}  // namespace Kelvarin::Dao
