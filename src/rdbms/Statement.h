#pragma once
// An ODBC statement of the Rdbms layer, always allocated and freed here. It keeps its
// connection alive. Its columns are bound for speed; a text that a fetch cut to its buffer is read
// whole before Fetch returns (the columns are unbound, the cut ones read with SQLGetData in their
// order, and all bound again before the next fetch: a driver may reset an indicator it is bound
// to), so that no row ever holds a value cut.

#include <memory>
#include <vector>

#include "odbc_client/KvOdbcHandle.h"
#include "rdbms/ColumnBinding.h"
#include "rdbms/IConnection.h"
#include "rdbms/IStatement.h"

namespace Kelvarin::Rdbms {

class Statement final : public IStatement {
 public:
  // `connection` must be a Connection.
  static std::shared_ptr<Statement> Create(std::shared_ptr<IConnection> connection);
  ~Statement() override;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  StatementResult Execute(const std::wstring& sql) override;
  SQLSMALLINT NumResultCols() override;
  StatementResult Fetch() override;
  void CloseCursor() override;
  DiagnosticRecords GetDiagnostics() const override;
  ErrorRecord GetLastError() const override;
  std::optional<std::int32_t> RowCount() override;
  std::shared_ptr<IConnection> GetConnection() const override;
  void BindColumns(const std::vector<ColumnBinding>& columns) override;
  void BindParameters(const std::vector<ParameterBinding>& parameters) override;
  void SetTraceCallback(TraceCallback callback) override;

  KvOdbcHandle GetHandle() const { return handle_; }

 private:
  Statement(std::shared_ptr<IConnection> connection, KvOdbcHandle handle);
  void ReadCutValues();

  std::shared_ptr<IConnection> connection_;
  KvOdbcHandle handle_;
  std::vector<ColumnBinding> columns_;
  bool columnsUnbound_ = false;  // by ReadCutValues, bound again at the next fetch
  TraceCallback trace_;
};

}  // namespace Kelvarin::Rdbms
