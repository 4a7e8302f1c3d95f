#pragma once
// The row set of a query: reads the result of a statement row by row into one row object,
// whose value holders are bound to the statement's columns through the row's column map.
// While it lives no other query may run on its statement (executing closes its cursor); when it
// goes, it closes the cursor and unbinds the columns, so the statement is free again.
//
// A row class has one value holder per result column and `ColumnBindings GetColumnBindings()`,
// the map of its own members in select order (rdbms/ColumnBinding.h). Where the selected names depend
// on the query (a column prefix, an object type), GetColumnBindings takes those as arguments and
// the row set is created with the same ones.

#include <memory>
#include <stdexcept>

#include "dao/RowSet.h"
#include "rdbms/ColumnBinding.h"
#include "rdbms/IStatement.h"

namespace Kelvarin::Dao {

// The row classes name the statement's column map by its short names.
using Rdbms::AppendNumberedColumns;
using Rdbms::ColumnBinding;
using Rdbms::ColumnBindings;
using Rdbms::JoinColumnNames;

template <typename Row>
class RdbmsRowSet final : public IRowSet<Row> {
 public:
  // Binds a fresh row (every value NULL) to the statement on which the query has just run, through
  // the map that GetColumnBindings(mapArguments...) gives. The row set is not positioned yet: the
  // caller calls MoveFirst once.
  template <typename... MapArguments>
  static std::shared_ptr<RdbmsRowSet> Create(std::shared_ptr<Rdbms::IStatement> statement,
                                             const MapArguments&... mapArguments) {
    if (statement == nullptr) throw std::runtime_error("Empty statement object used in iterator");
    return std::shared_ptr<RdbmsRowSet>(new RdbmsRowSet(std::move(statement), mapArguments...));
  }

  ~RdbmsRowSet() override {
    // A destructor must not throw; a statement that cannot close its cursor now is closed by
    // its next execution, which closes any open cursor first.
    try {
      statement_->CloseCursor();
    } catch (const std::exception&) {
    }
    Unbind();
  }
  RdbmsRowSet(const RdbmsRowSet&) = delete;  // the statement holds the addresses of this row's buffers
  RdbmsRowSet& operator=(const RdbmsRowSet&) = delete;

  bool IsEnd() const override { return end_; }
  bool IsEmpty() const override { return empty_; }
  // Fetches: on the first call the first row. A further call fetches the next row; it does not
  // rewind.
  void MoveFirst() override {
    const bool noData = statement_->Fetch() == Rdbms::StatementResult::NoData;
    end_ = noData;
    empty_ = noData;
  }
  void MoveNext() override {
    if (end_) throw std::runtime_error(kMovedPastEndText);
    if (statement_->Fetch() == Rdbms::StatementResult::NoData) end_ = true;
  }
  Row& Current() override { return row_; }
  const Row& Current() const override { return row_; }

 private:
  template <typename... MapArguments>
  explicit RdbmsRowSet(std::shared_ptr<Rdbms::IStatement> statement, const MapArguments&... mapArguments)
      : statement_(std::move(statement)) {
    try {
      statement_->BindColumns(row_.GetColumnBindings(mapArguments...));
    } catch (...) {
      // Columns bound before the failure must not keep pointing into this row, which goes now.
      Unbind();
      throw;
    }
  }

  void Unbind() noexcept {
    try {
      statement_->BindColumns({});
    } catch (const std::exception&) {
    }
  }

  Row row_;
  std::shared_ptr<Rdbms::IStatement> statement_;
  bool end_ = false;
  bool empty_ = false;
};

}  // namespace Kelvarin::Dao
