/*
 * Reads table, view, column and index definitions out of SQLite's own catalogs and reshapes them
 * into Teradata's DBC form. Tables lists the objects of the configured databases and Columns
 * describes one of them; Materialize combines both with the stored comments and writes the result
 * into a temporary table that stands for one DBC view. Rows go through RowWriter, whose bind calls
 * must follow the column order of the table just created. That table is a snapshot, so a later
 * schema change shows up after the next Materialize. MatchesPattern stands apart and uses no
 * database.
 */
#include "testing/tdlite/engine/Catalog.h"

#include <map>
#include <memory>
#include <tuple>

#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/DdlTranslator.h"
#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/ExpressionRewriter.h"
#include "testing/tdlite/engine/Tokenizer.h"
#include "testing/tdlite/engine/UserProcedures.h"

namespace Kelvarin::Testing::TdLite {

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// On failure SQLite leaves the statement null, so throwing before the pointer takes ownership
// leaks nothing.
StatementPtr Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw EngineError("HY000", 0, std::string("Catalog read failed: ") + sqlite3_errmsg(db));
  }
  return StatementPtr(statement, sqlite3_finalize);
}

// A NULL column reads as empty text, so callers cannot tell the two apart.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// sqlite3_exec runs every statement in the string, which lets callers pass DROP and CREATE
// together. The message is copied before SQLite's buffer is freed.
void Execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string text = error ? error : "unknown error";
    sqlite3_free(error);
    throw EngineError("HY000", 0, "Catalog view could not be prepared: " + text);
  }
}

// Inserts rows into a temporary table through one prepared INSERT.
class RowWriter {
 public:
  // The INSERT is prepared here, so the temporary table must exist already. Three columns give
  // "VALUES (?, ?, ?)".
  RowWriter(sqlite3* db, const std::string& table, int columns) : statement_(nullptr, sqlite3_finalize) {
    std::string sql = "INSERT INTO temp." + table + " VALUES (";
    for (int i = 0; i < columns; ++i) sql += i ? ", ?" : "?";
    statement_ = Prepare(db, sql + ")");
    db_ = db;
  }
  RowWriter& Text(const std::string& value) {
    // SQLite parameters count from 1, hence the increment before use. SQLITE_TRANSIENT makes
    // SQLite copy the text, so a temporary string may be passed.
    sqlite3_bind_text(statement_.get(), ++index_, value.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  RowWriter& Integer(long long value) {
    sqlite3_bind_int64(statement_.get(), ++index_, value);
    return *this;
  }
  RowWriter& Null() {
    sqlite3_bind_null(statement_.get(), ++index_);
    return *this;
  }
  void Write() {
    if (sqlite3_step(statement_.get()) != SQLITE_DONE) {
      throw EngineError("HY000", 0, std::string("Catalog view could not be filled: ") + sqlite3_errmsg(db_));
    }
    // A reset keeps the old bindings. Clearing them makes a column left unbound in the next row
    // NULL instead of a repeat of this row's value, and index_ returns to the first parameter.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    index_ = 0;
  }

 private:
  StatementPtr statement_;
  sqlite3* db_ = nullptr;
  int index_ = 0;
};

// The COMMENT ON texts by database, object and column (upper case; an empty column for the
// object itself).
using CommentKey = std::tuple<std::string, std::string, std::string>;
// Keys are upper-cased here and again in WriteComment, so the spelling used in COMMENT ON need not
// match that of the catalog.
std::map<CommentKey, std::string> ReadComments(sqlite3* db) {
  std::map<CommentKey, std::string> comments;
  auto statement = Prepare(db, "SELECT database_name, object_name, column_name, comment_text FROM " +
                                   QuoteName(kSystemSchema) + ".object_comment");
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    comments[{UpperAscii(ColumnText(statement.get(), 0)), UpperAscii(ColumnText(statement.get(), 1)),
              UpperAscii(ColumnText(statement.get(), 2))}] = ColumnText(statement.get(), 3);
  }
  return comments;
}

// Binds exactly one parameter whether or not a comment exists; otherwise the columns after it
// would shift.
void WriteComment(RowWriter& writer, const std::map<CommentKey, std::string>& comments, const std::string& database,
                  const std::string& object, const std::string& column) {
  auto found = comments.find({UpperAscii(database), UpperAscii(object), UpperAscii(column)});
  if (found == comments.end()) {
    writer.Null();
  } else {
    writer.Text(found->second);
  }
}

}  // namespace

// The connection is borrowed and must outlive the catalog. The names serve as SQLite schema names,
// and their order sets the order of the rows.
Catalog::Catalog(sqlite3* db, std::vector<std::string> databases) : db_(db), databases_(std::move(databases)) {}

std::vector<CatalogTable> Catalog::Tables() const {
  std::vector<CatalogTable> tables;
  for (const std::string& database : databases_) {
    // The escaped underscore keeps LIKE from treating it as a wildcard, so a user table called
    // "sqliteXdata" is still listed while SQLite's internal "sqlite_" tables are left out.
    auto statement = Prepare(db_, "SELECT name, type, sql FROM " + QuoteName(database) +
                                      ".sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite!_%' "
                                      "ESCAPE '!' ORDER BY name");
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
      tables.push_back({database, ColumnText(statement.get(), 0), ColumnText(statement.get(), 1) == "view" ? "V" : "T",
                        ColumnText(statement.get(), 2)});
    }
  }
  return tables;
}

// Works in two passes: whether a column is an identity depends on how many columns the primary key
// has, which is known only after the last row.
std::vector<CatalogColumn> Catalog::Columns(const CatalogTable& table) const {
  std::vector<CatalogColumn> columns;
  auto statement = Prepare(db_, "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?)");
  sqlite3_bind_text(statement.get(), 1, table.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 2, table.database.c_str(), -1, SQLITE_TRANSIENT);
  int primaryKeyColumns = 0;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    CatalogColumn column;
    column.database = table.database;
    column.table = table.name;
    // SQLite numbers columns from 0, ordinals start at 1.
    column.ordinal = sqlite3_column_int(statement.get(), 0) + 1;
    column.name = ColumnText(statement.get(), 1);
    column.declaredType = ColumnText(statement.get(), 2);
    column.type = TypeFromDeclaration(column.declaredType);
    column.nullable = sqlite3_column_int(statement.get(), 3) == 0;
    // The default is kept as SQL text, so a default of the empty string arrives as two quotes and
    // stays distinct from no default.
    column.defaultValue = ColumnText(statement.get(), 4);
    // pk holds the column's position within the primary key, from 1, and 0 for a column outside
    // it.
    bool primaryKey = sqlite3_column_int(statement.get(), 5) > 0;
    primaryKeyColumns += primaryKey ? 1 : 0;
    // SQLite makes a key column an alias of the row id only when its type is spelled INTEGER; INT
    // does not count.
    column.identity = primaryKey && UpperAscii(column.declaredType) == "INTEGER";
    columns.push_back(std::move(column));
  }
  for (CatalogColumn& column : columns) {
    // Only a lone INTEGER PRIMARY KEY column stands for the row id.
    if (primaryKeyColumns != 1) column.identity = false;
    // SQLite reports such a column as nullable unless NOT NULL was written, although it never
    // stores NULL there.
    if (column.identity) column.nullable = false;
  }
  return columns;
}

// Rebuilds the temporary table from scratch on each call. A view whose table name matches no
// branch changes nothing and raises no error.
void Catalog::Materialize(const std::string& view, const std::string& userName, const std::string& defaultDatabase) const {
  std::string table = CatalogTableName(view);
  // NOCASE makes comparisons on these columns ignore case, so a query for 'sales' finds SALES.
  const std::string text = " VARCHAR(128) COLLATE NOCASE";
  if (table == "tdlite_dbc_users") {
    // The temp qualifier on DROP keeps a table of the same name in an attached database out of
    // reach. The other branches rely on it too.
    Execute(db_, "DROP TABLE IF EXISTS temp." + table + "; CREATE TEMP TABLE " + table + " (UserName" + text +
                     ", DefaultDataBase" + text + ", CreatorName" + text + ")");
    RowWriter(db_, table, 3).Text(userName).Text(defaultDatabase).Text("DBC").Write();
  } else if (table == "tdlite_dbc_databases") {
    Execute(db_, "DROP TABLE IF EXISTS temp." + table + "; CREATE TEMP TABLE " + table + " (DatabaseName" + text +
                     ", DBKind CHAR(1) COLLATE NOCASE, OwnerName" + text + ")");
    RowWriter writer(db_, table, 3);
    for (const std::string& database : databases_) writer.Text(database).Text("D").Text("DBC").Write();
  } else if (table == "tdlite_dbc_tables") {
    Execute(db_, "DROP TABLE IF EXISTS temp." + table + "; CREATE TEMP TABLE " + table + " (DatabaseName" + text +
                     ", TableName" + text + ", TableKind CHAR(1) COLLATE NOCASE, CreatorName" + text +
                     ", RequestText VARCHAR(12500) COLLATE NOCASE, CommentString VARCHAR(255) COLLATE NOCASE)");
    RowWriter writer(db_, table, 6);
    const auto comments = ReadComments(db_);
    for (const CatalogTable& t : Tables()) {
      // SQLite records no creator, so the session's user is given for every object. The empty
      // column name passed next selects the comment on the object itself.
      writer.Text(t.database).Text(t.name).Text(t.kind).Text(userName).Text(t.sql);
      WriteComment(writer, comments, t.database, t.name, "");
      writer.Write();
    }
  } else if (table == "tdlite_dbc_columns") {
    Execute(db_, "DROP TABLE IF EXISTS temp." + table + "; CREATE TEMP TABLE " + table + " (DatabaseName" + text +
                     ", TableName" + text + ", ColumnName" + text + ", ColumnFormat" + text + ", ColumnTitle" + text +
                     ", ColumnType CHAR(2) COLLATE NOCASE, ColumnLength INTEGER, DefaultValue VARCHAR(1024) COLLATE NOCASE"
                     ", Nullable CHAR(1) COLLATE NOCASE, DecimalTotalDigits SMALLINT, DecimalFractionalDigits SMALLINT"
                     ", ColumnId SMALLINT, CharType SMALLINT, IdColType CHAR(2) COLLATE NOCASE"
                     ", CommentString VARCHAR(255) COLLATE NOCASE)");
    RowWriter writer(db_, table, 15);
    const auto comments = ReadComments(db_);
    for (const CatalogTable& t : Tables()) {
      for (const CatalogColumn& c : Columns(t)) {
        // The 15 binds from here to Write follow the CREATE TABLE above; the two NULLs are
        // ColumnFormat and ColumnTitle.
        writer.Text(c.database).Text(c.table).Text(c.name).Null().Null().Text(TeradataColumnType(c.type));
        writer.Integer(TeradataColumnLength(c.type));
        if (c.defaultValue.empty()) writer.Null(); else writer.Text(c.defaultValue);
        writer.Text(c.nullable ? "Y" : "N");
        // For a decimal, length carries the total digits: DECIMAL(10,2) writes 10 and 2. Both
        // branches bind two parameters to keep the later columns in place.
        if (c.type.kind == SqlKind::Decimal) writer.Integer(c.type.length).Integer(c.type.scale); else writer.Null().Null();
        // The first column gets ColumnId 1025, the second 1026.
        writer.Integer(1024 + c.ordinal);
        if (c.type.IsText()) writer.Integer(1); else writer.Null();
        if (c.identity) writer.Text("GA"); else writer.Null();
        WriteComment(writer, comments, c.database, c.table, c.name);
        writer.Write();
      }
    }
  } else if (table == "tdlite_dbc_indices") {
    Execute(db_, "DROP TABLE IF EXISTS temp." + table + "; CREATE TEMP TABLE " + table + " (DatabaseName" + text +
                     ", TableName" + text + ", IndexNumber SMALLINT, IndexType CHAR(1) COLLATE NOCASE"
                     ", UniqueFlag CHAR(1) COLLATE NOCASE, IndexName" + text + ", ColumnName" + text +
                     ", ColumnPosition SMALLINT)");
    RowWriter writer(db_, table, 8);
    for (const std::string& database : databases_) {
      // Only the indexes that CREATE INDEX made; SQLite's own (of UNIQUE constraints) are not Teradata's.
      auto indexes = Prepare(db_, "SELECT name, tbl_name, sql FROM " + QuoteName(database) +
                                      ".sqlite_master WHERE type = 'index' AND (substr(name, 1, " +
                                      std::to_string(std::string_view(kSecondaryIndexPrefix).size()) + ") = '" +
                                      kSecondaryIndexPrefix + "' OR substr(name, 1, " +
                                      std::to_string(std::string_view(kHashIndexPrefix).size()) + ") = '" +
                                      kHashIndexPrefix + "') ORDER BY tbl_name, name");
      // Counts the indexes of each table, and starts afresh for each database.
      std::map<std::string, int> numbers;
      while (sqlite3_step(indexes.get()) == SQLITE_ROW) {
        const std::string sqliteName = ColumnText(indexes.get(), 0);
        const std::string tableName = ColumnText(indexes.get(), 1);
        const bool hash = sqliteName.rfind(kHashIndexPrefix, 0) == 0;
        // A secondary index carries its table's name and a tilde inside its SQLite name, a hash
        // index does not. For table Orders, the prefix followed by "Orders~ix1" is cut to "ix1".
        // Only the prefix's length matters for the cut, not its case.
        const std::string prefix = hash ? kHashIndexPrefix : std::string(kSecondaryIndexPrefix) + tableName + "~";
        const std::string indexName = sqliteName.substr(prefix.size());
        const bool unique = UpperAscii(ColumnText(indexes.get(), 2)).rfind("CREATE UNIQUE", 0) == 0;
        // Numbers go up in steps of four: a table's first index is 4, its second 8. The query's
        // order by table and name keeps them repeatable while the indexes stay the same.
        const int number = (++numbers[UpperAscii(tableName)]) * 4;
        auto columns = Prepare(db_, "SELECT seqno, name FROM pragma_index_info(?, ?) ORDER BY seqno");
        sqlite3_bind_text(columns.get(), 1, sqliteName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(columns.get(), 2, database.c_str(), -1, SQLITE_TRANSIENT);
        // Writes one row per indexed column, with seqno moved from base 0 to base 1. An indexed
        // expression has no column name and yields empty text.
        while (sqlite3_step(columns.get()) == SQLITE_ROW) {
          writer.Text(database).Text(tableName).Integer(number).Text(hash ? "N" : "S").Text(unique ? "Y" : "N");
          writer.Text(indexName).Text(ColumnText(columns.get(), 1)).Integer(sqlite3_column_int(columns.get(), 0) + 1);
          writer.Write();
        }
      }
    }
  }
}

// Greedy matching that remembers just the latest '%'. An empty pattern matches any text. For
// "abcab" and "%ab", the first "ab" matches but leaves "cab" over, so the search restarts one
// character further on until the final "ab" uses up both text and pattern.
bool MatchesPattern(std::string_view text, std::string_view pattern, bool byCase) {
  if (pattern.empty()) return true;
  std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  auto same = [byCase](char a, char b) {
    return byCase ? a == b : EqualsNoCaseAscii(std::string_view(&a, 1), std::string_view(&b, 1));
  };
  while (t < text.size()) {
    // Tested before the wildcards so that an escaped one is literal: "A\_B" matches "A_B" but not
    // "AXB".
    if (p < pattern.size() && pattern[p] == '\\' && p + 1 < pattern.size() && same(pattern[p + 1], text[t])) {
      p += 2;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '%') {
      // Lets '%' stand for no text at first and notes where to resume.
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '_' || (pattern[p] != '\\' && same(pattern[p], text[t])))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last '%' takes in one more character and the pattern resumes right after
      // it. starT grows each time, so the loop ends.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  // With the text used up, only trailing '%' may remain, since they can match nothing.
  return p == pattern.size();
}

}  // namespace Kelvarin::Testing::TdLite
