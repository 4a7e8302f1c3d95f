#pragma once
// A load's own connection to its ODBC source: the handles, freed on every way out of the load,
// and the catalog's word on whether a source column exists in the table the load's select reads.

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// The source's catalog as one load asks it which of its columns are there, each in the table the
// load's select reads: the schema that qualifies the table in the select's From; for a table named
// alone, the connection's current database, which the driver tells, when that holds the table (a
// Teradata source's default database); otherwise, as where the From cannot tell (the select is the
// load's statement, or the From cannot be read), in the schema `namedSchema` (the load's
// `lt_source_schema`; nothing for a load that reads none) names, and without one in the one schema
// that holds the table, which only then is looked for in every schema. A load column's table that is
// an alias the From gives is the table the alias names. Each table, in each schema asked, is read
// once, and every column is answered from that read, the every-schema question included.
//
// The names are asked for as the source reads them: a plain name as its driver says it stores
// plain names (SQL_IDENTIFIER_CASE: folded to upper or lower case, or as written), a quoted one as
// its driver says it stores quoted ones (SQL_QUOTED_IDENTIFIER_CASE); "_" and "%" escaped with the
// driver's search escape where it has one. Only the catalog's rows of that table and schema are
// taken, each name compared whole, without regard to case only where the driver says the source
// compares the name so: a table whose name the pattern would also match (another character in the
// place of a "_", another letter case on a driver that compares by case) never answers, nor does the
// table of another schema. A driver without schemas names none: where its rows name their catalog,
// as a driver whose databases are catalogs does, the catalog stands for the schema, and a schema
// named (by the From, lt_source_schema or the current database) takes the rows of the catalog so
// named; rows that name neither answer for any schema, where they come from one table.
class SourceCatalog {
 public:
  SourceCatalog(const OdbcSourceHandles& source, std::optional<std::wstring> namedSchema,
                const std::optional<std::wstring>& from);

  // Whether the source has `column` in `table`, as a load column's select item writes them: found
  // when a row names the column, absent when the table's rows hold none; failed, with the reason,
  // when the catalog could not be asked or its answer not read (a name the catalog call refuses,
  // KvOdbcDispatcher::CatalogNameRefusal; the driver's search escape, its names' case or its current
  // database unread; the driver's error), when no schema is named and which one the select reads
  // cannot be told as more than one holds the table, naming them, when `namedSchema` names another
  // schema than the From or the driver tells, naming both: the column would be asked of a table the
  // select does not read, when the From's alias names what is not a table's name (a subquery), and
  // when the schema the select reads holds no such table (or, where none tells, no schema does),
  // naming those that hold it: the catalog tells a missing table from a missing column, and every
  // column of a table that is not there would be taken for missing. A missing table's refusal names
  // it and the schema as the catalog was asked them.
  Platform::Lookup<Platform::Present> HasColumn(const std::wstring& table, const std::wstring& column);
  // The table whose catalog rows answered the last column found absent, as its schema (or catalog)
  // and name stand there ("stage.load_orders").
  const std::wstring& AskedTable() const { return askedTable_; }

 private:
  // The rows of a table's name that stand in one place: a schema, or, for rows that name none, their
  // catalog (empty: they name neither).
  struct PlaceRows {
    std::wstring name;
    bool catalog = false;       // named by the rows' catalog: they name no schema
    SourceColumnNames columns;  // its columns' names as the catalog answers them
    std::wstring twice;         // of rows naming no schema: a column that stands twice, of two tables
  };
  // A table's rows that one question matched, by their places, in order.
  struct TableColumns {
    std::vector<PlaceRows> places;
    // The table's name as the catalog answered it where it differs from the one asked only in letter
    // case, which the driver says makes it another name: a driver whose catalog matches without
    // regard to case, whatever it says, is told from a source without the table.
    std::optional<std::wstring> otherCase;

    bool Held() const { return !places.empty(); }
    // The places' names of the rows that name a schema (`catalogs` false), or of those that name none.
    std::vector<std::wstring> Names(bool catalogs) const;
  };
  using Answer = Platform::Lookup<Platform::Present>;
  using TableRead = Platform::Lookup<const TableColumns*>;

  // What the driver tells of its names (its search escape and how it stores them), asked once.
  Answer ReadDriver();
  // The table's rows in `schema` alone (those naming no schema, where they name a catalog, in the
  // catalog so named), or, without one, in every schema: read once each.
  TableRead Read(const std::optional<SqlName>& schema, const SqlName& table);
  // The rows of every schema's table that stand in the catalog `schema` names; null where none do.
  const PlaceRows* CatalogRows(const TableColumns& holders, const SqlName& schema) const;
  // The column of the table whose rows `places` holds: refused where they may come from more than one
  // table, which a driver without schemas answers for any schema.
  Answer ColumnOf(std::span<const PlaceRows> places, const SqlName& table, const SqlName& column);
  // The refusal of a table that no schema asked holds (AbsentSourceTableRefusal), saying where the
  // catalog answered it in another letter case only (`reads`).
  std::wstring AbsentTable(const SqlName& table, const std::wstring& schema, const std::wstring& why,
                           const std::vector<std::wstring>& holders,
                           std::initializer_list<const TableColumns*> reads) const;
  // The column of the table in `schema` alone, which the select reads as `why` says.
  Answer AskOf(const SqlName& schema, const SqlName& table, const SqlName& column, const std::wstring& why);

  const OdbcSourceHandles& source_;
  const std::optional<std::wstring> namedSchema_;
  const SourceFrom from_;  // read once
  std::optional<Answer> driver_;
  std::wstring escape_;
  SourceNameCase names_;
  std::optional<Platform::Lookup<std::wstring>> currentDatabase_;  // asked once, where a table is named alone
  // Each question's answer by the schema and table as the catalog is asked them (the schema's text,
  // whether there is one and whether it is quoted; the table's text and whether it is quoted).
  std::map<std::tuple<std::wstring, bool, bool, std::wstring, bool>, TableColumns> reads_;
  std::wstring askedTable_;
};

}  // namespace Kelvarin
