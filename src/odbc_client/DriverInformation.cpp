#include "odbc_client/DriverInformation.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "platform/Text.h"

namespace Kelvarin {

Platform::Lookup<std::wstring> DriverInformation(KvOdbcHandle connection, SQLUSMALLINT type) {
  const auto failed = [&](SQLRETURN code) {
    const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(KvOdbcHandle(), connection, KvOdbcHandle());
    std::wstring reason =
        diagnostic.found ? diagnostic.message : Platform::Format(L"return code %d without a diagnostic", code);
    return Platform::Lookup<std::wstring>::Failed(
        Platform::Format(L"The driver's information of type %d could not be read: ", static_cast<int>(type)) +
        reason);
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

}  // namespace Kelvarin
