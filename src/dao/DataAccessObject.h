#pragma once
// What every data-access class of the repository shares. A class derives from its interface and
// from one of the two layouts below, which hold the statement it runs its SQL on and give it the
// table qualifier (written directly before every table name) and the statement terminator
// (appended to every statement):
//  - RepositoryReferenceDao asks the factory's repository settings anew for each statement, so
//    it must not be used after the factory is gone;
//  - CopiedSettingsDao keeps copies taken when it was made and depends on nothing but its
//    statement.
// The factory recognises the layout by the constructor: (const IMetadataRepository&, statement)
// or (CopiedSettings, statement).
//
// Statements are text with every value written as a literal (SqlText.h); none uses parameter
// markers. Queries return row sets already on their first row; a single-row lookup returns an
// optional row. Nothing is caught here: a failed execute, and a failed fetch whether it is the
// first or any after it, throw the driver's reason, so that no row set ends and no lookup says
// "no row" where the answer broke off.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/RdbmsRowSet.h"
#include "dao/RowSet.h"
#include "rdbms/IMetadataRepository.h"
#include "rdbms/IStatement.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr const char* kMoreThanOneRowText =
    "The metadata contains more rows than we expected to find. Try validating the metadata.\n"
    "(RowSet had more than one row)";

// An insert finds the key of its new row by the values it wrote (where the database has no other
// way to tell it); when more rows hold them, no row can be called the new one.
inline constexpr const char* kNewRowKeyNotUniqueText =
    "The key of the new row cannot be read back: more than one row holds the values it was written with";

// The row of a query of one integer column: a count, a key.
struct IntegerRow {
  Rdbms::IntegerDataType value;

  ColumnBindings GetColumnBindings() { return {{L"", &value, 1, 0}}; }
};

// The SELECT list of a row class, from the column map of a fresh row (made with the map's
// arguments, where the row's names depend on the query).
template <typename Row, typename... MapArguments>
std::wstring SelectList(const MapArguments&... mapArguments) {
  Row row;
  return JoinColumnNames(row.GetColumnBindings(mapArguments...));
}

// The copy of one object's rows into the table's version twin (`table` + "_v", the version number
// in front of the table's own columns), without its terminator.
template <typename Row>
std::wstring VersionCopyStatement(const std::wstring& qualifier, const std::wstring& table,
                                  const std::wstring& versionColumn, const std::wstring& keyColumn,
                                  std::int32_t version, std::int32_t key) {
  const std::wstring columns = SelectList<Row>();
  return L"INSERT INTO " + qualifier + table + L"_v (" + versionColumn + L", " + columns + L") SELECT " +
         std::to_wstring(version) + L", " + columns + L" FROM " + qualifier + table + L" WHERE " + keyColumn + L" = " +
         std::to_wstring(key);
}

// Runs the query and returns its rows, on the first one, bound through the map that the
// arguments give. The row set shares the statement.
template <typename Row, typename... MapArguments>
std::shared_ptr<IRowSet<Row>> QueryRows(const std::shared_ptr<Rdbms::IStatement>& statement, const std::wstring& sql,
                                        const MapArguments&... mapArguments) {
  statement->Execute(sql);
  auto rows = RdbmsRowSet<Row>::Create(statement, mapArguments...);
  rows->MoveFirst();
  return rows;
}

// The one row of a row set on its first row, or no value when it is empty; a second row is an
// error of the metadata (`Error`, std::runtime_error unless a class says otherwise, with
// `moreRowsText`).
template <typename Row, typename Error = std::runtime_error>
std::optional<Row> GetOptionalSingleRow(const std::shared_ptr<IRowSet<Row>>& rows,
                                        const char* moreRowsText = kMoreThanOneRowText) {
  if (rows->IsEmpty()) return std::nullopt;
  std::optional<Row> row(rows->Current());
  rows->MoveNext();
  if (!rows->IsEnd()) throw Error(moreRowsText);
  return row;
}

// Runs the query and returns its one row, as GetOptionalSingleRow. The row set is gone when this
// returns, so the statement is free.
template <typename Row, typename Error = std::runtime_error>
std::optional<Row> QuerySingleRow(const std::shared_ptr<Rdbms::IStatement>& statement, const std::wstring& sql,
                                  const char* moreRowsText = kMoreThanOneRowText) {
  return GetOptionalSingleRow<Row, Error>(QueryRows<Row>(statement, sql), moreRowsText);
}

// The copies a copied-settings class is made with.
struct CopiedSettings {
  std::wstring tableQualifier;
  std::wstring statementTerminator;
};

// The statement of a data-access object, shared with the row sets it returns and possibly with
// other data-access objects. Destroying the object releases only its share.
class DataAccessObject {
 public:
  // The statement must not be empty.
  explicit DataAccessObject(std::shared_ptr<Rdbms::IStatement> statement);

 protected:
  ~DataAccessObject() = default;

  const std::shared_ptr<Rdbms::IStatement>& GetStatement() const { return statement_; }
  // An insert, update or delete; its result (also "no data") is not looked at.
  void Execute(const std::wstring& sql) const { statement_->Execute(sql); }
  // An insert, update or delete; false when it touched no row. An ODBC 3 driver says so with "no
  // data"; under the ODBC 2 behaviour of the job thread's environment (SQLAllocEnv) a statement
  // that matched nothing succeeds with a row count of 0, which says the same. A driver that
  // cannot tell the count leaves it at success; a count that cannot be read throws.
  bool ExecuteChange(const std::wstring& sql) const {
    if (statement_->Execute(sql) == Rdbms::StatementResult::NoData) return false;
    return statement_->RowCount() != 0;
  }
  template <typename Row, typename... MapArguments>
  std::shared_ptr<IRowSet<Row>> Query(const std::wstring& sql, const MapArguments&... mapArguments) const {
    return QueryRows<Row>(statement_, sql, mapArguments...);
  }
  template <typename Row>
  std::optional<Row> QuerySingle(const std::wstring& sql) const {
    return QuerySingleRow<Row>(statement_, sql);
  }
  // The value of a query of one integer column and at most one row; no value when it finds no
  // row. A NULL value is refused ("Can't access null object").
  template <typename Error = std::runtime_error>
  std::optional<std::int32_t> QueryInteger(const std::wstring& sql,
                                           const char* moreRowsText = kMoreThanOneRowText) const {
    std::optional<IntegerRow> row = QuerySingleRow<IntegerRow, Error>(statement_, sql, moreRowsText);
    if (!row.has_value()) return std::nullopt;
    return row->value.Value();
  }
  // The value of the first row of a query of one integer column (the others are not read); no
  // value when it finds no row. A NULL value is refused ("Can't access null object").
  std::optional<std::int32_t> QueryFirstInteger(const std::wstring& sql) const {
    auto rows = Query<IntegerRow>(sql);
    if (rows->IsEmpty()) return std::nullopt;
    return rows->Current().value.Value();
  }
  // The key of the row an insert has just written, by a query of one integer column; -1 when the
  // query finds no row. More than one row is a failure: the new row stays, but its key is unknown.
  std::int32_t ReadBackKey(const std::wstring& sql) const {
    return QueryInteger(sql, kNewRowKeyNotUniqueText).value_or(-1);
  }

 private:
  std::shared_ptr<Rdbms::IStatement> statement_;
};

class RepositoryReferenceDao : protected DataAccessObject {
 public:
  RepositoryReferenceDao(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> statement)
      : DataAccessObject(std::move(statement)), repository_(repository) {}

 protected:

  const std::wstring& TableQualifier() const { return repository_.GetTableQualifier(); }
  // The same text as the table qualifier, kept apart by the settings for catalog queries.
  const std::wstring& SchemaQualifier() const { return repository_.GetSecondTableQualifier(); }
  const std::wstring& StatementTerminator() const { return repository_.GetStatementTerminator(); }
  // For the few statements that write the repository type as a number.
  std::int32_t RepositoryType() const { return repository_.GetRepositoryType(); }

 private:
  const Rdbms::IMetadataRepository& repository_;
};

class CopiedSettingsDao : protected DataAccessObject {
 public:
  CopiedSettingsDao(CopiedSettings settings, std::shared_ptr<Rdbms::IStatement> statement)
      : DataAccessObject(std::move(statement)), settings_(std::move(settings)) {}

 protected:

  const std::wstring& TableQualifier() const { return settings_.tableQualifier; }
  const std::wstring& StatementTerminator() const { return settings_.statementTerminator; }

 private:
  CopiedSettings settings_;
};

}  // namespace Kelvarin::Dao
