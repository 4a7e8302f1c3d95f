#pragma once
// The SQL type a parameter gets when its binding names none, from the holder's C type.

#include "odbc_client/OdbcTypes.h"

namespace Kelvarin::Rdbms {

// A C type without a mapping is a runtime error.
SQLSMALLINT CTypeToSqlType(SQLSMALLINT cType);

}  // namespace Kelvarin::Rdbms
