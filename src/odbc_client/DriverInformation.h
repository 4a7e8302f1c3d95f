#pragma once
// What a connected driver tells of itself through SQLGetInfo, as a lookup: a call that fails is
// never read as an empty answer, which would change what the caller sends.

#include <string>

#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"
#include "platform/Lookup.h"

namespace Kelvarin {

// The text the driver answers for the information type, whole however long (its length asked
// first): found with it (empty when the driver's answer is empty), or failed with the driver's
// reason. A driver that does not know the type fails the call, so it is never absent.
Platform::Lookup<std::wstring> DriverInformation(KvOdbcHandle connection, SQLUSMALLINT type);

// The 16-bit number the driver answers for the information type (SQL_IDENTIFIER_CASE and the
// like): found with it, or failed with the driver's reason.
Platform::Lookup<SQLUSMALLINT> DriverSmallNumber(KvOdbcHandle connection, SQLUSMALLINT type);

}  // namespace Kelvarin
