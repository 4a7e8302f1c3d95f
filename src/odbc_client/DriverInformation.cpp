#include "odbc_client/DriverInformation.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "platform/Text.h"

namespace Kelvarin {

namespace {

// Why the information call failed: the driver's diagnostic, or its return code where it has none.
std::wstring InformationFailure(KvOdbcHandle connection, SQLUSMALLINT type, SQLRETURN code) {
  const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(KvOdbcHandle(), connection, KvOdbcHandle());
  std::wstring reason =
      diagnostic.found ? diagnostic.message : Platform::Format(L"return code %d without a diagnostic", code);
  return Platform::Format(L"The driver's information of type %d could not be read: ", static_cast<int>(type)) + reason;
}

}  // namespace

Platform::Lookup<std::wstring> DriverInformation(KvOdbcHandle connection, SQLUSMALLINT type) {
  const auto failed = [&](SQLRETURN code) {
    return Platform::Lookup<std::wstring>::Failed(InformationFailure(connection, type, code));
  };
  SQLSMALLINT length = 0;
  SQLRETURN code = SQLGetInfoW(connection, type, nullptr, 0, &length);
  if (!Succeeded(code)) return failed(code);
  std::vector<SQLWCHAR> buffer(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR) + 1, 0);
  const auto room = static_cast<SQLSMALLINT>(std::min<std::size_t>(buffer.size() * sizeof(SQLWCHAR), SHRT_MAX));
  code = SQLGetInfoW(connection, type, buffer.data(), room, &length);
  if (!Succeeded(code)) return failed(code);
  // Read to its terminator: the length a driver reports for a text cut to the buffer is the whole one's.
  return Platform::Lookup<std::wstring>::Found(Platform::FromSqlWide(buffer.data(), -1));
}

Platform::Lookup<SQLUSMALLINT> DriverSmallNumber(KvOdbcHandle connection, SQLUSMALLINT type) {
  SQLUSMALLINT value = 0;
  const SQLRETURN code = SQLGetInfoW(connection, type, &value, sizeof(value), nullptr);
  if (!Succeeded(code)) return Platform::Lookup<SQLUSMALLINT>::Failed(InformationFailure(connection, type, code));
  return Platform::Lookup<SQLUSMALLINT>::Found(value);
}

}  // namespace Kelvarin
