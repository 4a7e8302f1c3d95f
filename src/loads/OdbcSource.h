#pragma once
// A load's own connection to its ODBC source: the handles, freed on every way out of the load,
// and the catalog's word on whether a source column exists.

#include <optional>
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
// schema ("%" when empty). Nothing, with the reason in `failure`, when the catalog could not be
// asked or its answer not read: a name the catalog call refuses (KvOdbcDispatcher::
// CatalogNameRefusal), or the driver's error. Only an answer says that a column is absent.
std::optional<bool> SourceHasColumn(const OdbcSourceHandles& source, const std::wstring& schema,
                                    const std::wstring& table, const std::wstring& column, std::wstring& failure);

}  // namespace Kelvarin
