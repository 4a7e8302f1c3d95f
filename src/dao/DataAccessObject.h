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

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/RdbmsRowSet.h"
#include "dao/RowSet.h"
#include "rdbms/IMetadataRepository.h"
#include "rdbms/IStatement.h"

namespace Kelvarin::Dao {

inline constexpr const char* kMoreThanOneRowText =
    "The metadata contains more rows than we expected to find. Try validating the metadata.\n"
    "(RowSet had more than one row)";

// The SELECT list of a row class, from the column map of a fresh row (made with the map's
// arguments, where the row's names depend on the query).
template <typename Row, typename... MapArguments>
std::wstring SelectList(const MapArguments&... mapArguments) {
  Row row;
  return JoinColumnNames(row.GetColumnBindings(mapArguments...));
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
  // An update or delete that tells whether it touched a row: false when the statement reports no
  // data, or a row count of 0. Drivers report "no data" only to ODBC 3 environments; the job
  // thread's environment is an ODBC 2 one, to which a change that touched nothing is a plain
  // success, and only the row count tells.
  bool ExecuteTouching(const std::wstring& sql) const {
    if (statement_->Execute(sql) == Rdbms::StatementResult::NoData) return false;
    const std::optional<std::int32_t> rows = statement_->RowCount();
    return !rows.has_value() || *rows != 0;
  }
  template <typename Row, typename... MapArguments>
  std::shared_ptr<IRowSet<Row>> Query(const std::wstring& sql, const MapArguments&... mapArguments) const {
    return QueryRows<Row>(statement_, sql, mapArguments...);
  }
  template <typename Row>
  std::optional<Row> QuerySingle(const std::wstring& sql) const {
    return QuerySingleRow<Row>(statement_, sql);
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
  // For the few statements whose text depends on the repository's dialect without a flavour class.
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
