#pragma once
// Where a load's select reads a source table, as its From writes it, and the refusals of a look at
// the source's catalog that would ask about another table than the one the select reads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin {

// A table's name as SQL writes it: the table's own name, or a schema's and the table's joined by
// ".". Each is a plain name (ASCII letters, digits, "_", "$", "#" and any character past U+007F)
// or a quoted one ("...", a doubled quote inside standing for one), with blanks around it.
struct TableName {
  std::optional<std::wstring> schema;
  std::wstring table;
};

// The text read as one table's name, the names as they name (a quoted one without its quotes);
// nothing for any other text (a join, a list, an alias, a comment, a name of three parts). With
// `linked`, the name may be followed by "@" and a database link's name, as a remote table is
// written.
std::optional<TableName> ReadTableName(std::wstring_view text, bool linked);

// Where a load's select reads a source table, as its From says.
struct SourceTablePlace {
  enum class Kind {
    Qualified,    // in the schema that qualifies the table's name in the From
    Unqualified,  // by its name alone: in the connection's current database
    Untold,       // the From is not one table's name, or the select is the load's statement
  };
  Kind kind = Kind::Unqualified;
  std::wstring schema;  // Qualified: the From's schema
  // "its From (load_orders) names no schema" and the like: why the select reads it there.
  std::wstring said;
};

// The place of `table`, a load column's source table, in a select whose From is `from` as written
// (nothing: the select is the load's own statement, whose From is its own). A From that names
// another table leaves the load column's table to be read by its name alone, as the select item
// names it; names are compared without regard to case, as the source compares them.
SourceTablePlace PlaceOfSourceTable(const std::optional<std::wstring>& from, const std::wstring& table,
                                    bool linked);

// The refusal of a load whose `lt_source_schema` (`named`) is not `schema`, where the select reads
// `table` from (`where`: ", the current database the source's driver tells", or empty).
std::wstring OtherSourceSchemaRefusal(const std::wstring& named, const std::wstring& table, const std::wstring& schema,
                                      const std::wstring& where, const SourceTablePlace& place);

// The refusal of a load that names no schema and whose select reads `table` from a schema that
// cannot be told, as `place` says, the source's current database did not tell (`untoldDatabase`:
// "the source's driver tells no current database" and the like; empty for a place the current
// database has no say in) and more than one schema holds the table (`schemas`); `named` says whether
// the load reads `lt_source_schema`, which then could say it.
std::wstring UntoldSourceSchemaRefusal(const std::wstring& table, const SourceTablePlace& place,
                                       const std::wstring& untoldDatabase, const std::vector<std::wstring>& schemas,
                                       bool named);

// The refusal of a load whose select reads `table` from `schema`, as `why` says ("its From
// (sales.orders) names that schema", ...), where the source holds no such table there: the column
// check would find every column missing, and the load would empty its target to load NULL or to fail
// at its source. `holders` are the schemas that hold the table. An empty `schema` is one that cannot
// be told, where no schema holds the table.
std::wstring AbsentSourceTableRefusal(const std::wstring& table, const std::wstring& schema, const std::wstring& why,
                                      const std::vector<std::wstring>& holders);

}  // namespace Kelvarin
