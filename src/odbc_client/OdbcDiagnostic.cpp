#include "odbc_client/OdbcDiagnostic.h"

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {

OdbcDiagnostic ReadFirstDiagnostic(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement) {
  OdbcDiagnostic diagnostic;
  SQLWCHAR state[6] = {};
  SQLINTEGER nativeError = 0;
  SQLWCHAR message[256] = {};
  SQLSMALLINT length = 0;
  if (!Succeeded(SQLErrorW(environment, connection, statement, state, &nativeError, message, 255, &length))) {
    return diagnostic;
  }
  diagnostic.found = true;
  diagnostic.state = Platform::FromSqlWide(state, -1);
  diagnostic.nativeError = nativeError;
  diagnostic.message = Platform::FromSqlWide(message, -1);
  return diagnostic;
}

}  // namespace Kelvarin
