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
// optional row. Nothing is caught here.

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

// The SELECT list of a row class, from the column map of a fresh row.
template <typename Row>
std::wstring SelectList() {
  Row row;
  return JoinColumnNames(row.GetColumnBindings());
}

// Runs the query and returns its rows, on the first one. The row set shares the statement.
template <typename Row>
std::shared_ptr<IRowSet<Row>> QueryRows(const std::shared_ptr<Rdbms::IStatement>& statement, const std::wstring& sql) {
  statement->Execute(sql);
  auto rows = RdbmsRowSet<Row>::Create(statement);
  rows->MoveFirst();
  return rows;
}

// Runs the query and returns its one row, or no value when it finds none; a second row is an
// error of the metadata. The row set is gone when this returns, so the statement is free.
template <typename Row>
std::optional<Row> QuerySingleRow(const std::shared_ptr<Rdbms::IStatement>& statement, const std::wstring& sql) {
  auto rows = QueryRows<Row>(statement, sql);
  if (rows->IsEmpty()) return std::nullopt;
  std::optional<Row> row(rows->Current());
  rows->MoveNext();
  if (!rows->IsEnd()) throw std::runtime_error(kMoreThanOneRowText);
  return row;
}

// What a query of one integer column gave: a copy of the holder of its first row (no value when
// it gave no row; a NULL stays NULL, read it with Value()), and whether a further row followed.
struct IntegerQueryResult {
  std::optional<Rdbms::IntegerDataType> first;
  bool more = false;
};

// Runs a query of one integer column (a count, a maximum, a key read back) and reads at most two
// rows. The holder is bound as result column 1 under `columnName`, which shows only in a binding
// failure. A statement that reports no data gives no row. The statement's cursor is closed and
// its columns unbound before this returns, so no later fetch reaches the holder.
IntegerQueryResult QueryInteger(const std::shared_ptr<Rdbms::IStatement>& statement, const std::wstring& sql,
                                const std::wstring& columnName = {});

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
  template <typename Row>
  std::shared_ptr<IRowSet<Row>> Query(const std::wstring& sql) const {
    return QueryRows<Row>(statement_, sql);
  }
  template <typename Row>
  std::optional<Row> QuerySingle(const std::wstring& sql) const {
    return QuerySingleRow<Row>(statement_, sql);
  }
  IntegerQueryResult QueryIntegerColumn(const std::wstring& sql, const std::wstring& columnName = {}) const {
    return QueryInteger(statement_, sql, columnName);
  }
  // An insert, update or delete; false when the statement reports no data (it matched no row).
  bool ExecuteReached(const std::wstring& sql) const {
    return statement_->Execute(sql) != Rdbms::StatementResult::NoData;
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
