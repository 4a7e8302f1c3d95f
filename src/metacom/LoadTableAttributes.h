#pragma once
// The load kind of a load table and the parser of its option text (lt_load_options).

#include <cstdint>
#include <string_view>

#include "metacom/KvlLoadTable.h"

namespace Kelvarin {

// The load kind from the first characters of the load type (lt_type) and of the source
// connection's type letter, and whether the load table has a script; -1 for an unknown type.
std::int32_t GetLoadKind(std::wstring_view loadType, std::wstring_view connectionTypeLetter, bool hasScript);

// Gives every option field its default, then reads `loadOptions` into them. Reads loadKind,
// targetDatabaseType and sourceConnectionTypeLetter; keeps transferOptions.fastLoad.
// Always true: a missing or malformed item leaves its default.
bool ParseLoadTableAttributes(structKvlLoadTable& loadTable);

// The transfer-package options of an option text; fastLoad keeps its value unless the text sets it.
bool ParseTransferOptions(std::wstring_view options, TransferOptions& transfer);

}  // namespace Kelvarin
