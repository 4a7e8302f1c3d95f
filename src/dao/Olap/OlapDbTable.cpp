/*
 * Writes and reads the two database tables through one set of statements, told apart by a Names
 * record and a column prefix. The flavour classes are thin: each Insert passes its table's names
 * and its Flavour to InsertDatabase, and the name lookups pass a WHERE fragment to SelectByName.
 * InsertDatabase runs in two steps, the insert and then a query for the new key, and the second
 * depends on the first having just run on the same session for the flavours that ask the database
 * for its last generated value.
 */
#include "dao/Olap/OlapDbTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Members stand in the order table, prefix, sequence. The sequence is used only by the Oracle
// branches of InsertDatabase.
const DatabaseTableDao::Names kOlap{L"kv_olap_db", L"odb_", L"kv_olap_db_seq"};
const DatabaseTableDao::Names kCube{L"kv_cube_db", L"cdb_", L"kv_cube_db_seq"};

}  // namespace

// Lets both row types share one list: the same member db_name is bound to odb_db_name for one
// table and to cdb_db_name for the other.
ColumnBindings DatabaseTableColumns::ColumnBindingsWithPrefix(const std::wstring& prefix) {
  ColumnBindings bindings = {{prefix + L"db_key", &db_key, 1, 0},
                             {prefix + L"db_name", &db_name, 4000, 0},
                             {prefix + L"description", &description, 4000, 0},
                             {prefix + L"created", &created, 1, 0},
                             {prefix + L"updated", &updated, 1, 0},
                             {prefix + L"status", &status, 1, 0},
                             {prefix + L"attributes", &attributes, 4000, 0},
                             {prefix + L"gen_spec", &gen_spec, 4000, 0}};
  // The eight texts are bound by number, so with the prefix odb_ the column odb_doc_1 goes to
  // doc[0] and odb_doc_8 to doc[7].
  AppendNumberedColumns(bindings, prefix + L"doc_", doc, 4000);
  return bindings;
}

// Writes the key where needed, the name, the description and both times; status, attributes,
// gen_spec and the doc columns are not named and so take their column defaults. The two times come
// from the same expression, so a new row starts with updated matching created.
std::int32_t DatabaseTableDao::InsertDatabase(const Names& names, Flavour flavour, const std::wstring& name,
                                              const std::wstring& description) {
  const std::wstring p = names.prefix;
  const std::wstring sequence = names.sequence;
  // The key written (none where the database makes it unasked) and the current time.
  std::wstring key;
  const wchar_t* now = L"CURRENT_TIMESTAMP";
  switch (flavour) {
    case Flavour::SqlServer:
      now = L"GETDATE()";
      break;
    case Flavour::Db2:
      now = L"CURRENT TIMESTAMP";
      break;
    // The key column is named here but given NULL, which leaves the value to the database;
    // CURRENT_TIMESTAMP stays as set above.
    case Flavour::Teradata:
      key = L"NULL";
      break;
    case Flavour::Oracle:
      key = sequence + L".nextval";
      now = L"SYSDATE";
      break;
  }
  // An empty key drops both the column and its value, so the two lists keep the same length. For
  // kOlap on Oracle the columns begin odb_db_key, odb_db_name and the values begin
  // kv_olap_db_seq.nextval, then the quoted name; on SQL Server both lists begin with the name.
  Execute(L"INSERT INTO " + TableQualifier() + names.table + L" (" + (key.empty() ? L"" : p + L"db_key, ") + p +
          L"db_name, " + p + L"description, " + p + L"created, " + p + L"updated) VALUES (" +
          (key.empty() ? L"" : key + L", ") + QuoteSqlString(name) + L", " + QuoteSqlString(description) + L", " + now +
          L", " + now + L")" + StatementTerminator());
  // These three queries return the last value generated in the current session, so no other insert
  // may come between the statement above and this one. Oracle's currval is defined only because
  // nextval was used in the session before it.
  switch (flavour) {
    case Flavour::SqlServer:
      return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
    case Flavour::Db2:
      return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
    case Flavour::Oracle:
      return ReadBackKey(L"SELECT " + sequence + L".currval FROM dual" + StatementTerminator());
    case Flavour::Teradata:
      break;
  }
  // Reached for Teradata, which finds the row by what was just written. Both texts are compared in
  // upper case, so an older row that differs only in case matches as well.
  return ReadBackKey(L"SELECT " + p + L"db_key FROM " + TableQualifier() + names.table + L" WHERE UPPER(" + p +
                     L"db_name) = UPPER(" + QuoteSqlString(name) + L") AND UPPER(" + p + L"description) = UPPER(" +
                     QuoteSqlString(description) + L")" + StatementTerminator());
}

// The condition has to end with an open UPPER( because the quoted name and the closing parenthesis
// are appended here. A caller passing WHERE UPPER(odb_db_name) = UPPER( gets a complete
// comparison. The template is defined in this source file, so it can be instantiated only from
// here.
template <typename Row>
std::shared_ptr<IRowSet<Row>> DatabaseTableDao::SelectByName(const Names& names, const std::wstring& condition,
                                                             const std::wstring& name) {
  return Query<Row>(L"SELECT " + SelectList<Row>() + L"\nFROM " + TableQualifier() + names.table + L"\n" + condition +
                    QuoteSqlString(name) + L")" + StatementTerminator());
}

std::shared_ptr<IRowSet<OlapDbTableRow>> OlapDbTable::GetByKey(std::int32_t key) {
  return Query<OlapDbTableRow>(L"SELECT " + SelectList<OlapDbTableRow>() + L"\nFROM " + TableQualifier() +
                               L"kv_olap_db\nWHERE odb_db_key = " + std::to_wstring(key) + StatementTerminator());
}

// One condition serves the cube table in all four flavours, so this lookup sits in the shared base
// class, while the OLAP lookup is overridden for each flavour.
std::shared_ptr<IRowSet<CubeDbTableRow>> CubeDbTable::GetByName(const std::wstring& name) {
  return SelectByName<CubeDbTableRow>(kCube, L"WHERE UPPER(CAST(cdb_db_name AS VARCHAR(4000))) = UPPER(", name);
}

std::int32_t OlapDbTableSqlServer::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kOlap, Flavour::SqlServer, name, description);
}

std::int32_t OlapDbTableDb2::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kOlap, Flavour::Db2, name, description);
}

std::int32_t OlapDbTableTeradata::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kOlap, Flavour::Teradata, name, description);
}

std::int32_t OlapDbTableOracle::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kOlap, Flavour::Oracle, name, description);
}

std::shared_ptr<IRowSet<OlapDbTableRow>> OlapDbTableSqlServer::GetByName(const std::wstring& name) {
  return SelectByName<OlapDbTableRow>(kOlap, L"WHERE UPPER(CAST(odb_db_name AS VARCHAR(4000))) = UPPER(", name);
}

// Db2 gets the name through CHAR before UPPER, where SQL Server uses a cast to VARCHAR(4000).
std::shared_ptr<IRowSet<OlapDbTableRow>> OlapDbTableDb2::GetByName(const std::wstring& name) {
  return SelectByName<OlapDbTableRow>(kOlap, L"WHERE UPPER(CHAR(odb_db_name)) = UPPER(", name);
}

// Teradata and Oracle apply UPPER to the column directly, with no conversion.
std::shared_ptr<IRowSet<OlapDbTableRow>> OlapDbTableTeradata::GetByName(const std::wstring& name) {
  return SelectByName<OlapDbTableRow>(kOlap, L"WHERE UPPER(odb_db_name) = UPPER(", name);
}

std::shared_ptr<IRowSet<OlapDbTableRow>> OlapDbTableOracle::GetByName(const std::wstring& name) {
  return SelectByName<OlapDbTableRow>(kOlap, L"WHERE UPPER(odb_db_name) = UPPER(", name);
}

std::int32_t CubeDbTableSqlServer::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kCube, Flavour::SqlServer, name, description);
}

std::int32_t CubeDbTableDb2::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kCube, Flavour::Db2, name, description);
}

std::int32_t CubeDbTableTeradata::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kCube, Flavour::Teradata, name, description);
}

std::int32_t CubeDbTableOracle::Insert(const std::wstring& name, const std::wstring& description) {
  return InsertDatabase(kCube, Flavour::Oracle, name, description);
}

}  // namespace Kelvarin::Dao
