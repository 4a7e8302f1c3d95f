#pragma once
// A scope of extended properties: where a definition may apply. A scope row of kv_ext_prop_scope
// sets one of three types, a connection type (one character, the letters of dc_type), an object
// type or a database type; the others are NULL. A definition is enabled for a scope by a link
// row of kv_ext_prop_def_scope. Also here: the SQL pieces the scope queries share.

#include <cstdint>
#include <optional>
#include <string>

#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Read from a scope row: a NULL (or empty) connection type is 0, a NULL object or database type
// is -1. Written to a scope row: 0 is written as NULL and every other value as it is.
struct ExtendedPropertyScope {
  std::int32_t id = 0;
  wchar_t connectionType = 0;
  std::int32_t objectType = 0;
  std::int32_t databaseType = 0;
  bool ticked = false;  // enabled for the definition in question; not stored in the scope row

  bool operator==(const ExtendedPropertyScope&) const = default;
};

// The scope table's own name for the same record.
using ExtPropScope = ExtendedPropertyScope;

// The record of one scope row's holders. The types are read first, then the id: a holder whose
// indicator is not valid throws std::logic_error "Data is not valid", a NULL id "Can't access
// null object".
ExtendedPropertyScope ReadExtendedPropertyScope(const Rdbms::IntegerDataType& id,
                                                const Rdbms::WideTextDataType& connectionType,
                                                const Rdbms::IntegerDataType& objectType,
                                                const Rdbms::IntegerDataType& databaseType, bool ticked);

// The connection type as a quoted literal, a single quote doubled: 'D', ''''.
std::wstring ConnectionTypeLiteral(wchar_t connectionType);
// The test of a scope column against one value, or IS NULL without a value: "= 'D'", "= 10".
std::wstring ConnectionTypeTest(const std::optional<wchar_t>& connectionType);
std::wstring TypeTest(const std::optional<std::int32_t>& type);

}  // namespace Kelvarin::Dao
