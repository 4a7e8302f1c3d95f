#pragma once
// A load's own connection to its ODBC source: the handles, freed on every way out of the load,
// and the catalog's word on whether a source column exists.

#include <string>

#include "odbc_client/KvOdbcHandle.h"

namespace Kelvarin {

struct OdbcSourceHandles {
  KvOdbcHandle environment;
  KvOdbcHandle connection;
  KvOdbcHandle statement;
  bool connected = false;

  OdbcSourceHandles() = default;
  OdbcSourceHandles(const OdbcSourceHandles&) = delete;
  OdbcSourceHandles& operator=(const OdbcSourceHandles&) = delete;
  ~OdbcSourceHandles();
};

// Whether the source's catalog lists the column (names compared ignoring case) in a table of the
// schema ("%" when empty).
bool SourceHasColumn(KvOdbcHandle connection, const std::wstring& schema, const std::wstring& table,
                     const std::wstring& column);

}  // namespace Kelvarin
