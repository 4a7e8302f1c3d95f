#pragma once
// The request codes of the shared-memory protocol. The management channel knows one request;
// the thread channels carry one request per forwarded ODBC call.

#include <cstdint>

namespace Kelvarin {

// Management channel: uint32 client thread id, wide text thread channel name (no terminator).
// Reply: a two-way choice, 0 with the serving thread's id or 1 with an error code.
constexpr std::uint32_t kCreateServerThreadRequest = 0;

// After the output values of its execute reply (codes 33 and 34) the server adds one byte of
// flags, which a client that does not know them leaves unread. kExecutedWithoutResult: the
// statement ended in plain success, has no result open and holds no diagnostic, so closing its
// cursor would change nothing on the server.
constexpr std::uint8_t kExecutedWithoutResult = 1;

enum class ShmRequest : std::uint32_t {
  ErrorA = 0,
  ErrorW = 1,
  GetInfoA = 2,
  GetInfoW = 3,
  FreeEnv = 4,
  FreeConnect = 5,
  AllocEnv = 6,
  AllocConnect = 7,
  ConnectW = 8,
  Disconnect = 9,
  FreeStmt = 10,
  // 11 is never sent.
  DataSourcesW = 12,
  AllocStmt = 13,
  BindCol = 14,
  RowCount = 15,
  MoreResults = 16,
  ColumnsA = 17,
  ColumnsW = 18,
  Cancel = 19,
  NumResultCols = 20,
  DescribeParam = 21,
  PrepareW = 22,
  ColAttributesW = 23,
  DescribeColA = 24,
  DescribeColW = 25,
  TablesW = 26,
  GetDiagRecA = 27,
  GetDiagRecW = 28,
  GetDiagFieldA = 29,
  GetDiagFieldW = 30,
  SetConnectOptionW = 31,
  SetStmtAttrW = 32,
  ExecDirectA = 33,
  ExecDirectW = 34,
  BindParameter = 35,
  EndTran = 36,
  GetConnectAttrW = 37,
  SetConnectAttrW = 38,
  Fetch = 39,
  GetData = 40,
};

}  // namespace Kelvarin
