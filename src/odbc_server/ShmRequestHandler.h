#pragma once
// Carries out the requests of the thread channels on a driver manager and answers each in the
// format the client reads: the ODBC call's return code and its outputs. Replies never hold more
// than the client's buffers can take (texts are cut by the driver to the length the client gave,
// and the server binds buffers of the client's lengths). A fetch request is answered with as many
// rows as the client is likely to want: few at first, more while it keeps fetching, never past a
// row that is not plain success (its diagnostics must stay the statement's last).

#include <cstdint>

#include "odbc_bridge/BufferView.h"
#include "odbc_client/IKvOdbcBackEnd.h"
#include "odbc_server/ShmServerHandles.h"

namespace Kelvarin {

class ShmRequestHandler {
 public:
  explicit ShmRequestHandler(IKvOdbcBackEnd& driverManager) : odbc_(driverManager) {}

  // Reads the fields of request `code` and writes the reply over the channel's buffer. A
  // request it cannot carry out throws; the caller answers with a server error.
  void Handle(std::uint32_t code, BufferView& fields, std::uint8_t* buffer, std::uint32_t capacity);

 private:
  struct Out {
    std::uint8_t* buffer;
    std::uint32_t capacity;
  };

  void Error(bool wide, BufferView& fields, Out out);
  void GetInfo(bool wide, BufferView& fields, Out out);
  void Free(SQLSMALLINT handleType, BufferView& fields, Out out);
  void AllocEnv(Out out);
  void AllocConnect(BufferView& fields, Out out);
  void ConnectW(BufferView& fields, Out out);
  void Disconnect(BufferView& fields, Out out);
  void FreeStmt(BufferView& fields, Out out);
  void DataSourcesW(BufferView& fields, Out out);
  void AllocStmt(BufferView& fields, Out out);
  void BindCol(BufferView& fields, Out out);
  void RowCount(BufferView& fields, Out out);
  void StatementCall(std::uint32_t code, BufferView& fields, Out out);
  void Catalog(std::uint32_t code, BufferView& fields, Out out);
  void NumResultCols(BufferView& fields, Out out);
  void DescribeParam(BufferView& fields, Out out);
  void ColAttributesW(BufferView& fields, Out out);
  void DescribeCol(bool wide, BufferView& fields, Out out);
  void GetDiagRec(bool wide, BufferView& fields, Out out);
  void GetDiagField(bool wide, BufferView& fields, Out out);
  void SetConnectOptionW(BufferView& fields, Out out);
  void SetAttribute(SQLSMALLINT handleType, BufferView& fields, Out out);
  void ExecDirect(bool wide, BufferView& fields, Out out);
  void BindParameter(BufferView& fields, Out out);
  void EndTran(BufferView& fields, Out out);
  void GetConnectAttrW(BufferView& fields, Out out);
  void Fetch(BufferView& fields, Out out);

  IKvOdbcBackEnd& odbc_;
  ShmServerHandles handles_;
};

}  // namespace Kelvarin
