#pragma once
// The answers of SQLGetInfo.

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <variant>

namespace Kelvarin::Testing::TdLite::Driver {

class DriverConnection;

// A text, a 16-bit or a 32-bit number, as the information type defines it.
using InfoValue = std::variant<std::string, SQLUSMALLINT, SQLUINTEGER>;

// nullopt for an information type this driver does not answer.
std::optional<InfoValue> LookupInfo(SQLUSMALLINT type, const DriverConnection& connection);

}  // namespace Kelvarin::Testing::TdLite::Driver
