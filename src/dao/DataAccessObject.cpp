#include "dao/DataAccessObject.h"

#include "platform/Precondition.h"

namespace Kelvarin::Dao {

IntegerQueryResult QueryInteger(const std::shared_ptr<Rdbms::IStatement>& statement, const std::wstring& sql,
                                const std::wstring& columnName) {
  Rdbms::IntegerDataType holder;
  // The holder goes when this returns: the statement must not keep pointing at it. A cursor that
  // cannot be closed now is closed by the statement's next execution.
  auto release = [&statement]() noexcept {
    try {
      statement->CloseCursor();
    } catch (const std::exception&) {
    }
    try {
      statement->BindColumns({});
    } catch (const std::exception&) {
    }
  };
  IntegerQueryResult result;
  try {
    statement->BindColumns({{columnName, &holder, 1, 0}});
    if (statement->Execute(sql) != Rdbms::StatementResult::NoData &&
        statement->Fetch() != Rdbms::StatementResult::NoData) {
      result.first = holder;
      result.more = statement->Fetch() != Rdbms::StatementResult::NoData;
    }
  } catch (...) {
    release();
    throw;
  }
  release();
  return result;
}

DataAccessObject::DataAccessObject(std::shared_ptr<Rdbms::IStatement> statement) : statement_(std::move(statement)) {
  KV_PRECONDITION(statement_ != nullptr);
}

}  // namespace Kelvarin::Dao
