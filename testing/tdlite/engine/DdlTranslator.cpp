/*
 * Turns one parsed Teradata DDL statement into the SQLite statements that have the same effect
 * here. TranslateDdl chooses a handler by the leading words, and the handler reads the rest
 * through a Cursor that only moves forward. Column and table elements gather in a TableParts, from
 * which CreateTable builds its text; selects of views and tables go through SelectText. Syntax
 * that does not matter to SQLite is read and dropped, and what no handler knows ends in a
 * SyntaxError. The returned statements must run in their order, since a later one can depend on an
 * earlier one.
 */
#include "testing/tdlite/engine/DdlTranslator.h"

#include <optional>
#include <set>

#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/ExpressionRewriter.h"
#include "testing/tdlite/engine/TypeMapping.h"
#include "testing/tdlite/engine/UserProcedures.h"

namespace Kelvarin::Testing::TdLite {

namespace {

// Walks a node list that it refers to but does not own: the list must outlive the cursor and must
// not change while the cursor is used. A parenthesised group is one node, so commas inside it are
// not seen at this level.
class Cursor {
 public:
  explicit Cursor(const Nodes& nodes) : nodes_(nodes) {}
  bool AtEnd() const { return pos_ >= nodes_.size(); }
  // Past the end this gives an empty symbol, so callers can test for a word or a group without
  // asking AtEnd first.
  const Node& Peek(std::size_t ahead = 0) const {
    static const Node none = Node::Symbol("");
    return pos_ + ahead < nodes_.size() ? nodes_[pos_ + ahead] : none;
  }
  const Node& Next() {
    if (AtEnd()) throw SyntaxError("unexpected end of statement");
    return nodes_[pos_++];
  }
  // Moves on only when the word matches, which lets callers try alternatives one after the other.
  bool Accept(std::string_view word) {
    if (!Peek().Is(word)) return false;
    ++pos_;
    return true;
  }
  void Expect(std::string_view word) {
    if (!Accept(word)) throw SyntaxError("expected " + std::string(word));
  }
  std::size_t Position() const { return pos_; }

 private:
  const Nodes& nodes_;
  std::size_t pos_ = 0;
};

struct ObjectName {
  std::string database;  // empty when unqualified
  std::string name;
  // Puts an unqualified name into the default database. AsWritten leaves it bare instead, so that
  // SQLite searches its databases for it, temp first.
  std::string Qualified(const std::string& defaultDatabase) const {
    std::string db = database.empty() ? defaultDatabase : database;
    return db.empty() ? QuoteName(name) : QuoteName(db) + "." + QuoteName(name);
  }
  std::string AsWritten() const { return database.empty() ? QuoteName(name) : QuoteName(database) + "." + QuoteName(name); }
};

// Reads one name or two joined by '.'. The first is taken as the object and becomes the database
// once a second follows.
ObjectName ReadName(Cursor& cursor) {
  const Node& first = cursor.Next();
  if (!first.IsName()) throw SyntaxError("expected a name");
  ObjectName name{"", first.token.Name()};
  if (cursor.Peek().Is(".")) {
    cursor.Next();
    const Node& second = cursor.Next();
    if (!second.IsName()) throw SyntaxError("expected a name after '.'");
    name.database = name.name;
    name.name = second.token.Name();
  }
  return name;
}

std::string ColumnList(const Node& group) {
  std::string list;
  for (const Nodes& column : SplitList(group.children)) {
    if (column.size() != 1 || !column[0].IsName()) throw SyntaxError("expected a column name list");
    if (!list.empty()) list += ", ";
    list += QuoteName(column[0].token.Name());
  }
  return "(" + list + ")";
}

// The default of a column as SQLite stores it; CURRENT_TIMESTAMP and CURRENT_DATE use SQLite's own
// clock so that rows written by plain SQLite connections get them too.
std::string DefaultClause(const Nodes& value) {
  // SQLite wants an expression used as a default in parentheses, hence those around strftime and
  // date. Literals are rendered as they are.
  if (value.empty()) throw SyntaxError("expected a DEFAULT value");
  const Node& first = value[0];
  if (first.Is("CURRENT_TIMESTAMP")) return "DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))";
  if (first.Is("CURRENT_DATE") || first.Is("DATE")) return "DEFAULT (date('now', 'localtime'))";
  if (first.Is("USER")) throw SyntaxError("DEFAULT USER is not supported by this data source");
  return "DEFAULT " + Render(value);
}

struct TableParts {
  std::vector<std::string> definitions;
  std::string identityColumn;
  // Comes in two forms: a bare quoted name from a column's own PRIMARY KEY, or a list in
  // parentheses from a table constraint. IndexClauses compares with both.
  std::string primaryKeyColumns;  // of a PRIMARY KEY column or constraint
};

// The words that end a column's type. A word that begins an attribute but is not listed here would
// be taken as part of the type.
const std::set<std::string> kColumnConstraintWords = {"NOT",       "NULL",   "DEFAULT", "WITH",      "GENERATED", "CHARACTER",
                                                      "CASESPECIFIC", "CS", "UPPERCASE", "UC",     "FORMAT",    "TITLE",
                                                      "NAMED",     "COMPRESS", "UNIQUE", "PRIMARY", "CHECK",    "REFERENCES",
                                                      "CONSTRAINT", "COLLATE"};

std::string ColumnDefinition(const Nodes& piece, TableParts& parts) {
  Cursor cursor(piece);
  const Node& nameNode = cursor.Next();
  if (!nameNode.IsName()) throw SyntaxError("expected a column name");
  std::string name = nameNode.token.Name();

  // The type: words up to the first attribute, with one argument group.
  std::string type;
  while (!cursor.AtEnd() && cursor.Peek().IsWord() && !kColumnConstraintWords.count(UpperAscii(cursor.Peek().token.text))) {
    // Joins words and arguments, so DECIMAL(10, 2) gives "DECIMAL(10,2)" and INTERVAL DAY(4) TO
    // SECOND(6) stays one type with both of its groups.
    type += (type.empty() ? "" : " ") + UpperAscii(cursor.Next().token.text);
    if (cursor.Peek().group) {
      std::string args;
      for (const Nodes& arg : SplitList(cursor.Next().children)) args += (args.empty() ? "" : ",") + Render(arg);
      type += "(" + args + ")";
    }
  }
  if (type.empty()) throw SyntaxError("expected a data type for column " + name);
  bool known = false;
  TypeInfo info = TypeFromDeclaration(type, &known);

  bool caseSpecific = false, identity = false;
  std::vector<std::string> constraints;
  while (!cursor.AtEnd()) {
    const Node& node = cursor.Next();
    std::string word = node.IsWord() ? UpperAscii(node.token.text) : std::string();
    // Accept consumes nothing when it fails, so after NOT the next branch can still look for
    // CASESPECIFIC or CS.
    if (word == "NOT" && cursor.Accept("NULL")) {
      constraints.push_back("NOT NULL");
    } else if (word == "NOT" && (cursor.Accept("CASESPECIFIC") || cursor.Accept("CS"))) {
      caseSpecific = false;
    } else if (word == "CASESPECIFIC" || word == "CS") {
      caseSpecific = true;
    } else if (word == "NULL" || word == "UPPERCASE" || word == "UC") {
    } else if (word == "CHARACTER") {
      cursor.Expect("SET");
      cursor.Next();
    } else if (word == "FORMAT" || word == "TITLE" || word == "NAMED") {
      cursor.Next();
    } else if (word == "COMPRESS") {
      // The compressed values are optional: a group or a literal belongs to COMPRESS, while a word
      // already is the next attribute.
      if (!cursor.AtEnd() && !cursor.Peek().IsWord()) cursor.Next();
    } else if (word == "DEFAULT") {
      Nodes value{cursor.Next()};
      // A sign is a node of its own, so DEFAULT -1 takes two nodes.
      if ((value[0].Is("-") || value[0].Is("+")) && !cursor.AtEnd()) value.push_back(cursor.Next());
      // Drops the precision of CURRENT_TIMESTAMP(6), as DefaultClause writes its own fixed format.
      if (value[0].Is("CURRENT_TIMESTAMP") && cursor.Peek().group) cursor.Next();
      constraints.push_back(DefaultClause(value));
    } else if (word == "WITH") {
      cursor.Expect("DEFAULT");
      constraints.push_back(info.IsText() ? "DEFAULT ''"
                            : info.kind == SqlKind::Date ? "DEFAULT (date('now', 'localtime'))"
                                                         : "DEFAULT 0");
    } else if (word == "GENERATED") {
      if (!cursor.Accept("ALWAYS")) {
        cursor.Expect("BY");
        cursor.Expect("DEFAULT");
      }
      cursor.Expect("AS");
      cursor.Expect("IDENTITY");
      // The group holds the numbering options, such as the start value; they are skipped because
      // SQLite chooses the numbers itself.
      if (cursor.Peek().group) cursor.Next();
      identity = true;
    } else if (word == "UNIQUE") {
      constraints.push_back("UNIQUE");
    } else if (word == "PRIMARY") {
      cursor.Expect("KEY");
      parts.primaryKeyColumns = QuoteName(name);
      constraints.push_back("PRIMARY KEY");
    } else if (word == "CHECK" && cursor.Peek().group) {
      constraints.push_back("CHECK (" + Render(cursor.Next().children) + ")");
    } else if (word == "REFERENCES") {
      // The reference is read so that the attributes after it are still found, but no constraint
      // is written, just as for FOREIGN KEY in TableElement.
      ReadName(cursor);
      if (cursor.Peek().group) cursor.Next();
    } else if (word == "CONSTRAINT") {
      // Skips the constraint's name only; the constraint itself is handled by the next turn of the
      // loop.
      cursor.Next();
    } else {
      throw SyntaxError("unexpected '" + Render(node) + "' in the definition of column " + name);
    }
  }
  if (identity) {
    // SQLite generates the key of an INTEGER PRIMARY KEY column when a row gives it NULL.
    parts.identityColumn = name;
    parts.primaryKeyColumns = QuoteName(name);
    // The type must be exactly INTEGER: with BIGINT, for example, SQLite would not generate keys.
    // The declared type and the collected constraints are therefore left out.
    return QuoteName(name) + " INTEGER PRIMARY KEY";
  }
  // A text column is compared without regard to case unless it is CASESPECIFIC, so NAME
  // VARCHAR(20) NOT NULL becomes the quoted name, VARCHAR(20), COLLATE NOCASE and then NOT NULL.
  std::string definition = QuoteName(name) + " " + type;
  // Neither form minds trailing blanks (SqlFunctions.h, RegisterTextComparison).
  if (info.IsText()) definition += caseSpecific ? " COLLATE RTRIM" : " COLLATE NOCASE";
  for (const std::string& constraint : constraints) definition += " " + constraint;
  return definition;
}

// Adds one comma-separated element of the definitions group to `parts`. What does not begin like a
// table constraint is taken as a column.
void TableElement(const Nodes& piece, TableParts& parts) {
  Nodes element = piece;
  // Drops the word CONSTRAINT and the name after it, so that the tests below see the constraint
  // itself at index 0.
  if (!element.empty() && element[0].Is("CONSTRAINT")) element.erase(element.begin(), element.begin() + 2);
  if (element.empty()) throw SyntaxError("empty table element");
  if (element[0].Is("PRIMARY") && element.size() >= 3 && element[1].Is("KEY") && element[2].group) {
    parts.primaryKeyColumns = ColumnList(element[2]);
    parts.definitions.push_back("PRIMARY KEY " + parts.primaryKeyColumns);
  } else if (element[0].Is("UNIQUE") && element.size() >= 2 && element[1].group) {
    parts.definitions.push_back("UNIQUE " + ColumnList(element[1]));
  } else if (element[0].Is("CHECK") && element.size() >= 2 && element[1].group) {
    parts.definitions.push_back("CHECK (" + Render(element[1].children) + ")");
  } else if (element[0].Is("FOREIGN")) {
    // Not enforced here, as on Teradata with soft referential integrity.
  } else {
    parts.definitions.push_back(ColumnDefinition(element, parts));
  }
}

// Index clauses after the column definitions: [UNIQUE] PRIMARY INDEX [name] (columns),
// NO PRIMARY INDEX, [UNIQUE] INDEX [name] (columns), PARTITION BY ..., ON COMMIT ... ROWS.
void IndexClauses(Cursor& cursor, TableParts& parts) {
  // Must run after the table's elements, since the UNIQUE test needs the primary key they
  // recorded. Each turn reads one clause, and UNIQUE counts for that clause alone.
  while (!cursor.AtEnd()) {
    if (cursor.Accept(",")) continue;
    bool unique = cursor.Accept("UNIQUE");
    if (cursor.Accept("NO")) {
      cursor.Expect("PRIMARY");
      cursor.Expect("INDEX");
    } else if (cursor.Accept("PRIMARY") || cursor.Peek().Is("INDEX")) {
      cursor.Expect("INDEX");
      if (cursor.Peek().IsName()) cursor.Next();
      if (!cursor.Peek().group) throw SyntaxError("expected the index columns");
      std::string columns = ColumnList(cursor.Next());
      // Only uniqueness changes what the table accepts, so an index without UNIQUE adds nothing. A
      // unique index on the primary key's columns is left out because the key already enforces it;
      // the two comparisons cover the bare and the parenthesised form of primaryKeyColumns.
      if (unique && columns != "(" + parts.primaryKeyColumns + ")" && columns != parts.primaryKeyColumns) {
        parts.definitions.push_back("UNIQUE " + columns);
      }
    } else if (cursor.Accept("PARTITION")) {
      while (!cursor.AtEnd() && !cursor.Peek().Is(",")) cursor.Next();
    } else if (cursor.Accept("ON")) {
      cursor.Expect("COMMIT");
      cursor.Next();
      cursor.Expect("ROWS");
    } else {
      throw SyntaxError("unexpected '" + Render(cursor.Peek()) + "' after the column definitions");
    }
  }
}

// Takes the select by value, as the rewriting changes the nodes and the caller's statement should
// stay as it is.
std::string SelectText(Nodes select, RewriteContext& context) {
  RewriteExpressions(select, context);
  CollateLiterals(select);
  return Render(select);
}

std::vector<std::string> CreateTable(Cursor& cursor, const std::string& defaultDatabase, bool temporary,
                                     RewriteContext& context) {
  ObjectName name = ReadName(cursor);
  // A temporary table goes into SQLite's temp schema whatever database was written. The prefix is
  // enough for the AS form below, which does not write TEMP.
  std::string target = temporary ? "temp." + QuoteName(name.name) : name.Qualified(defaultDatabase);
  // Table options (", NO FALLBACK, NO BEFORE JOURNAL, ...") run up to the definitions group.
  while (!cursor.AtEnd() && !cursor.Peek().group && !cursor.Peek().Is("AS")) cursor.Next();
  if (cursor.Accept("AS")) {
    std::string select;
    if (cursor.Peek().group) {
      select = SelectText(cursor.Next().children, context);
    } else {
      select = "SELECT * FROM " + ReadName(cursor).AsWritten();
    }
    cursor.Expect("WITH");
    bool noData = cursor.Accept("NO");
    cursor.Expect("DATA");
    // The index clauses are read to check them and reach the end; their result is dropped because
    // SQLite's CREATE TABLE ... AS takes no constraints.
    TableParts ignored;
    IndexClauses(cursor, ignored);
    // The select is wrapped so that WHERE 0 can follow whatever clauses it ends with. WITH NO DATA
    // thus creates the columns but copies no row.
    std::string sql = "CREATE TABLE " + target + " AS SELECT * FROM (" + select + ")";
    if (noData) sql += " WHERE 0";
    return {sql};
  }
  // The loop over the options also stops at the end of the statement, when it has met neither a
  // group nor AS.
  if (cursor.AtEnd()) throw SyntaxError("expected the column definitions");
  TableParts parts;
  for (const Nodes& piece : SplitList(cursor.Next().children)) TableElement(piece, parts);
  IndexClauses(cursor, parts);
  std::string sql = "CREATE " + std::string(temporary ? "TEMP " : "") + "TABLE " + target + " (";
  for (std::size_t i = 0; i < parts.definitions.size(); ++i) sql += (i ? ", " : "") + parts.definitions[i];
  return {sql + ")"};
}

// A view lives in one database; SQLite lets it name only objects of that database, written
// without their database. Its locking modifiers and column titles go as they do elsewhere.
std::vector<std::string> CreateView(Cursor& cursor, const std::string& defaultDatabase, bool replace,
                                    const Nodes& statement, RewriteContext& context) {
  ObjectName name = ReadName(cursor);
  std::string columns;
  if (cursor.Peek().group) columns = " " + ColumnList(cursor.Next());
  cursor.Expect("AS");
  // The cursor's position is used as an index into `statement`, so the cursor must be walking that
  // same list.
  Nodes select(statement.begin() + static_cast<std::ptrdiff_t>(cursor.Position()), statement.end());
  RemoveLockingModifier(select);
  RemoveTitles(select);
  std::string database = name.database.empty() ? defaultDatabase : name.database;
  for (std::size_t i = 0; i + 2 < select.size(); ++i) {
    // For a view in SALES, SALES.ORDERS becomes ORDERS; the comparison ignores case. Names with
    // another database keep it.
    if (select[i].IsName() && select[i + 1].Is(".") && UpperAscii(select[i].token.Name()) == UpperAscii(database)) {
      select.erase(select.begin() + static_cast<std::ptrdiff_t>(i), select.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
  }
  std::string target = name.Qualified(defaultDatabase);
  std::vector<std::string> statements;
  // SQLite has no REPLACE VIEW, so the old view is dropped first; IF EXISTS lets REPLACE also
  // create a view that is new.
  if (replace) statements.push_back("DROP VIEW IF EXISTS " + target);
  statements.push_back("CREATE VIEW " + target + columns + " AS " + SelectText(select, context));
  return statements;
}

// CREATE JOIN INDEX name AS select PRIMARY INDEX [name] (columns) [options]: a view of the
// select, which answers the same rows; how Teradata stores and distributes them does not matter
// here.
std::vector<std::string> CreateJoinIndex(Nodes statement, const std::string& defaultDatabase,
                                         RewriteContext& context) {
  const std::size_t primary = Find(statement, "PRIMARY");
  if (primary == std::string::npos || primary + 1 >= statement.size() || !statement[primary + 1].Is("INDEX")) {
    throw SyntaxError("expected the PRIMARY INDEX of the join index");
  }
  // Cuts the index clause and the options off, as CreateView takes everything up to the end as the
  // select. This has to happen before the cursor is made, because the cursor refers to this list.
  statement.erase(statement.begin() + static_cast<std::ptrdiff_t>(primary), statement.end());
  Cursor cursor(statement);
  cursor.Expect("CREATE");
  cursor.Expect("JOIN");
  cursor.Expect("INDEX");
  return CreateView(cursor, defaultDatabase, false, statement, context);
}

// A column that must exist, written so that SQLite never takes it for a string (as it takes an
// unknown double-quoted name).
std::string ExistingColumn(const std::string& name) {
  // Brackets have no way to escape a ']', so such a name cannot be written in this form.
  if (name.find(']') != std::string::npos) throw SyntaxError("unsupported column name " + name);
  return "[" + name + "]";
}

std::string ExistingColumnList(const Node& group) {
  std::string list;
  for (const Nodes& column : SplitList(group.children)) {
    if (column.size() != 1 || !column[0].IsName()) throw SyntaxError("expected a column name list");
    if (!list.empty()) list += ", ";
    list += ExistingColumn(column[0].token.Name());
  }
  return "(" + list + ")";
}

// The database a name's object lives in.
std::string DatabaseOf(const ObjectName& name, const std::string& defaultDatabase) {
  return name.database.empty() ? defaultDatabase : name.database;
}

// CREATE [UNIQUE] INDEX [name] (columns) ON table, CREATE HASH INDEX name (columns) ON table
// [BY (...)] [ORDER BY ...]: an SQLite index of the table's database under a name that keeps
// the Teradata name (SecondaryIndexName, HashIndexName). What a hash index orders or
// distributes by does not matter here.
std::vector<std::string> CreateIndex(Cursor& cursor, const std::string& defaultDatabase) {
  const bool unique = cursor.Accept("UNIQUE");
  const bool hash = cursor.Accept("HASH");
  cursor.Expect("INDEX");
  std::optional<ObjectName> name;
  if (!cursor.Peek().group) name = ReadName(cursor);
  if (hash && !name) throw SyntaxError("expected the name of the hash index");
  if (!cursor.Peek().group) throw SyntaxError("expected the index columns");
  // Kept besides the column list because the columns as written name an index that has no name of
  // its own.
  const Node& columnGroup = cursor.Next();
  std::string columns = ExistingColumnList(columnGroup);
  cursor.Expect("ON");
  ObjectName table = ReadName(cursor);
  // A hash index may go on with BY or ORDER BY, which are ignored; after a secondary index nothing
  // may follow.
  if (!hash && !cursor.AtEnd()) throw SyntaxError("unexpected text after the table of the index");
  std::string indexName;
  if (hash) {
    indexName = HashIndexName(name->name);
  } else {
    std::string teradataName = name ? name->name : Render(columnGroup.children);
    indexName = SecondaryIndexName(table.name, teradataName);
  }
  // SQLite takes the database before the index name and allows none before the table, so the
  // table's database moves to the index.
  return {"CREATE " + std::string(unique ? "UNIQUE " : "") + "INDEX " +
          QuoteName(DatabaseOf(table, defaultDatabase)) + "." + QuoteName(indexName) + " ON " +
          QuoteName(table.name) + " " + columns};
}

// DROP INDEX name ON table, DROP HASH INDEX name.
std::vector<std::string> DropIndex(Cursor& cursor, const std::string& defaultDatabase) {
  // A hash index is dropped without naming its table, so its SQLite name holds only the index
  // name. A secondary index needs the table after ON to rebuild the name that CreateIndex gave it.
  if (cursor.Accept("HASH")) {
    cursor.Expect("INDEX");
    ObjectName name = ReadName(cursor);
    if (!cursor.AtEnd()) throw SyntaxError("unexpected text after DROP HASH INDEX");
    return {"DROP INDEX " + QuoteName(DatabaseOf(name, defaultDatabase)) + "." + QuoteName(HashIndexName(name.name))};
  }
  cursor.Expect("INDEX");
  ObjectName name = ReadName(cursor);
  cursor.Expect("ON");
  ObjectName table = ReadName(cursor);
  if (!cursor.AtEnd()) throw SyntaxError("unexpected text after DROP INDEX");
  return {"DROP INDEX " + QuoteName(DatabaseOf(table, defaultDatabase)) + "." +
          QuoteName(SecondaryIndexName(table.name, name.name))};
}

// COMMENT ON [TABLE | VIEW | COLUMN] name IS|AS 'text': the object (or column) must exist; the
// text is kept in the system file, where the DBC views read it.
std::vector<std::string> Comment(Cursor& cursor, const std::string& defaultDatabase) {
  cursor.Expect("ON");
  const bool column = cursor.Accept("COLUMN");
  // TABLE and VIEW are optional and not kept, as the probe below works alike for both.
  if (!column && !cursor.Accept("TABLE")) cursor.Accept("VIEW");
  std::vector<std::string> parts;
  do {
    const Node& part = cursor.Next();
    if (!part.IsName()) throw SyntaxError("expected the name of the object to comment on");
    parts.push_back(part.token.Name());
  } while (cursor.Accept("."));
  if (!cursor.Accept("IS")) cursor.Expect("AS");
  const Node& text = cursor.Next();
  if (!text.IsKind(TokenKind::String) || !cursor.AtEnd()) throw SyntaxError("expected the comment as one string");
  // With COLUMN the last part is the column: DB.T.C leaves two parts for the object and T.C leaves
  // one, which then lies in the default database. A lone C leaves none and is refused.
  const std::size_t nameParts = column ? parts.size() - 1 : parts.size();
  if (nameParts < 1 || nameParts > 2 || (column && parts.size() < 2)) throw SyntaxError("expected [database.]object");
  const std::string database = nameParts == 2 ? parts[0] : defaultDatabase;
  const std::string object = parts[nameParts - 1];
  const std::string columnName = column ? parts.back() : std::string();
  // Returns no rows but fails when the object or column does not exist. It therefore has to run
  // before the INSERT, or a comment on nothing would be stored.
  const std::string probe = "SELECT " + (column ? ExistingColumn(columnName) : std::string("1")) + " FROM " +
                            QuoteName(database) + "." + QuoteName(object) + " WHERE 0";
  // The comment goes in as its token stands, already a quoted literal; the names are made into
  // literals first. A comment on a whole object has an empty column name.
  return {probe, "INSERT OR REPLACE INTO " + QuoteName(kSystemSchema) +
                     ".object_comment (database_name, object_name, column_name, comment_text) VALUES (" +
                     Token::MakeString(database).text + ", " + Token::MakeString(object).text + ", " +
                     Token::MakeString(columnName).text + ", " + text.token.text + ")"};
}

}  // namespace

// Removes the modifiers in front of a request, one per turn, since several may stand in a row.
// Each runs through FOR and the lock mode, with an optional MODE and NOWAIT: LOCKING ROW FOR
// ACCESS SELECT ... leaves SELECT ...
void RemoveLockingModifier(Nodes& nodes) {
  while (!nodes.empty() && (nodes[0].Is("LOCKING") || nodes[0].Is("LOCK"))) {
    std::size_t forWord = Find(nodes, "FOR");
    if (forWord == std::string::npos || forWord + 1 >= nodes.size()) throw SyntaxError("expected LOCKING ... FOR mode");
    std::size_t end = forWord + 2;
    if (end < nodes.size() && nodes[end].Is("MODE")) ++end;
    if (end < nodes.size() && nodes[end].Is("NOWAIT")) ++end;
    nodes.erase(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

// Index names are unique within a database in SQLite, so the table is part of the name: an index
// I1 on each of the tables A and B ends in "A~I1" and "B~I1".
std::string SecondaryIndexName(const std::string& table, const std::string& name) {
  return std::string(kSecondaryIndexPrefix) + table + "~" + name;
}

std::string HashIndexName(const std::string& name) { return std::string(kHashIndexPrefix) + name; }

std::vector<std::string> TranslateDdl(Nodes statement, const std::string& defaultDatabase, RewriteContext& context) {
  Cursor cursor(statement);
  if (cursor.Accept("COMMENT")) return Comment(cursor, defaultDatabase);
  // The index forms are recognised before the general CREATE and DROP branches, which know only
  // tables and views. Peek consumes nothing, so CreateJoinIndex still gets its statement from
  // CREATE on.
  if (cursor.Peek().Is("CREATE") &&
      (cursor.Peek(1).Is("INDEX") || cursor.Peek(1).Is("UNIQUE") || cursor.Peek(1).Is("HASH"))) {
    cursor.Next();
    return CreateIndex(cursor, defaultDatabase);
  }
  if (cursor.Peek().Is("CREATE") && cursor.Peek(1).Is("JOIN")) {
    return CreateJoinIndex(statement, defaultDatabase, context);
  }
  if (cursor.Peek().Is("DROP") && cursor.Peek(1).Is("JOIN")) {
    cursor.Next();
    cursor.Next();
    cursor.Expect("INDEX");
    ObjectName name = ReadName(cursor);
    if (!cursor.AtEnd()) throw SyntaxError("unexpected text after DROP JOIN INDEX");
    // CreateJoinIndex made a view, so a view is what has to be dropped.
    return {"DROP VIEW " + name.AsWritten()};
  }
  if (cursor.Peek().Is("DROP") && (cursor.Peek(1).Is("INDEX") || cursor.Peek(1).Is("HASH"))) {
    cursor.Next();
    return DropIndex(cursor, defaultDatabase);
  }
  if (cursor.Accept("CREATE") || cursor.Peek().Is("REPLACE")) {
    bool replace = cursor.Accept("REPLACE");
    // SET or MULTISET may stand before or after VOLATILE, hence the same test again below. The
    // word is read and has no effect on the table.
    if (!replace && !cursor.Accept("SET")) cursor.Accept("MULTISET");
    bool temporary = false;
    if (cursor.Accept("VOLATILE")) {
      temporary = true;
    } else if (cursor.Accept("GLOBAL")) {
      cursor.Expect("TEMPORARY");
      temporary = true;
    }
    if (!replace && !cursor.Accept("SET")) cursor.Accept("MULTISET");
    if (!replace && cursor.Accept("TABLE")) return CreateTable(cursor, defaultDatabase, temporary, context);
    if (cursor.Accept("VIEW")) return CreateView(cursor, defaultDatabase, replace, statement, context);
    throw SyntaxError("only CREATE TABLE, CREATE VIEW and REPLACE VIEW are supported");
  }
  if (cursor.Accept("DROP")) {
    std::string kind = "VIEW";
    if (!cursor.Accept("VIEW")) {
      cursor.Expect("TABLE");
      kind = "TABLE";
    }
    ObjectName name = ReadName(cursor);
    if (!cursor.AtEnd()) throw SyntaxError("unexpected text after DROP " + kind);
    // The name stays as written, so that a bare one also finds a volatile table in the temp
    // schema; adding the default database would miss it.
    return {"DROP " + kind + " " + name.AsWritten()};
  }
  if (cursor.Accept("RENAME")) {
    cursor.Expect("TABLE");
    ObjectName from = ReadName(cursor);
    if (!cursor.Accept("TO")) cursor.Expect("AS");
    ObjectName to = ReadName(cursor);
    // SQLite renames a table within its database and takes no database before the new name, so
    // only the name part of the target is used.
    return {"ALTER TABLE " + from.AsWritten() + " RENAME TO " + QuoteName(to.name)};
  }
  if (cursor.Accept("ALTER")) {
    cursor.Expect("TABLE");
    ObjectName name = ReadName(cursor);
    std::vector<std::string> statements;
    // SQLite adds one column per ALTER TABLE, so ADD A INTEGER, ADD B INTEGER becomes two
    // statements. Each column runs up to the next comma outside parentheses, which keeps
    // DECIMAL(10,2) whole.
    while (!cursor.AtEnd()) {
      cursor.Accept(",");
      cursor.Expect("ADD");
      Nodes column;
      while (!cursor.AtEnd() && !cursor.Peek().Is(",")) column.push_back(cursor.Next());
      TableParts parts;
      statements.push_back("ALTER TABLE " + name.AsWritten() + " ADD COLUMN " + ColumnDefinition(column, parts));
    }
    return statements;
  }
  throw SyntaxError("unsupported DDL statement");
}

}  // namespace Kelvarin::Testing::TdLite
