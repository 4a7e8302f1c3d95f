#pragma once
// A load's own connection to its ODBC source: the handles, freed on every way out of the load,
// and the catalog's word on whether a source column exists in the table the load's select reads.

#include <optional>
#include <string>

#include "loads/SourceTablePlace.h"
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

// Whether the source's catalog lists the column in the table the load's select reads, where
// `place` says: in the schema that qualifies the table in the select's From; for a table named
// alone, in the connection's current database, which the driver tells, when that holds the table
// (a Teradata source's default database); otherwise, as where the From cannot tell (it is not one
// table's name, or the select is the load's statement), in the schema `namedSchema` (the load's
// `lt_source_schema`; nothing for a load that reads none) names, and without one in the one schema
// that holds the table, which only then is looked for in every schema. A driver without schemas
// names none. The names are asked for as names, "_" and "%" escaped with the driver's search escape
// where it has one, and only rows of that table and schema are taken, each name compared whole
// without regard to case: a table whose name the pattern would also match (another character in
// the place of a "_") never answers, nor does the table of another schema. Found when a row names
// the column, absent when the catalog's answer holds none; failed, with the reason, when the
// catalog could not be asked or its answer not read (a name the catalog call refuses,
// KvOdbcDispatcher::CatalogNameRefusal; the driver's search escape or current database unread; the
// driver's error), when no schema is named and which one the select reads cannot be told as more
// than one holds the table, naming them, when `namedSchema` names another schema than the From or
// the driver tells, naming both: the column would be asked of a table the select does not read, and
// when the schema the select reads holds no such table (or, where none tells, no schema does), naming
// those that hold it: the catalog tells a missing table from a missing column, and every column of a
// table that is not there would be taken for missing.
Platform::Lookup<Platform::Present> SourceHasColumn(const OdbcSourceHandles& source, const SourceTablePlace& place,
                                                    const std::optional<std::wstring>& namedSchema,
                                                    const std::wstring& table, const std::wstring& column);

}  // namespace Kelvarin
