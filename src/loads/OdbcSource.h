#pragma once
// A load's own connection to its ODBC source: the handles, freed on every way out of the load,
// and the catalog's word on whether a source column exists.

#include <string>

#include "odbc_client/KvOdbcHandle.h"
#include "platform/Lookup.h"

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

// Whether the source's catalog lists the column in the table of the schema the load's select reads.
// The names are asked for as names, "_" and "%" escaped with the driver's search escape where it
// has one, and only rows of that table and schema are taken, each name compared whole without
// regard to case: a table whose name the pattern would also match (another character in the place
// of a "_") never answers, nor does the table of another schema. The schema is the one given; else
// the connection's current database, which the driver tells, when it holds the table (a Teradata
// source's default database), and otherwise the one schema that holds it (a driver that tells no
// database, or whose database is no schema), which only then is looked for in every schema. A
// driver without schemas names none. Found when a row
// names the column, absent when the catalog's answer holds none; failed, with the reason, when the
// catalog could not be asked or its answer not read (a name the catalog call refuses,
// KvOdbcDispatcher::CatalogNameRefusal; the driver's search escape or current database unread; the
// driver's error), and when no schema is given and more than one other than the current database
// holds the table, naming them: which one the select reads cannot be told.
Platform::Lookup<Platform::Present> SourceHasColumn(const OdbcSourceHandles& source, const std::wstring& schema,
                                                    const std::wstring& table, const std::wstring& column);

}  // namespace Kelvarin
