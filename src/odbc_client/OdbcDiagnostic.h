#pragma once
// The first diagnostic record of a failed call, as every layer above the access layer reads it.

#include <cstdint>
#include <string>

#include "odbc_client/KvOdbcHandle.h"

namespace Kelvarin {

struct OdbcDiagnostic {
  bool found = false;
  std::wstring state;
  std::int32_t nativeError = 0;
  std::wstring message;
};

// The first diagnostic record of the statement, else the connection, else the environment
// (SQLErrorW, a message buffer of 255 characters).
OdbcDiagnostic ReadFirstDiagnostic(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement);

}  // namespace Kelvarin
