#pragma once
// Carries out the requests of the thread channels on a driver manager and answers each in the
// format the client reads: the ODBC call's return code and its outputs. Replies never hold more
// than the client's buffers can take (texts are cut by the driver to the length the client gave,
// and the server binds buffers of the client's lengths). A fetch request is answered with as many
// rows as the client is likely to want: few at first, more while it keeps fetching, never past a
// row that is not plain success (its diagnostics must stay the statement's last) or that holds a
// text cut to its buffer, and one row alone while a column of the result is unbound: such rows
// are read (again) with SQLGetData, which reads the row the driver stands on.
//
// A reply lies only in room reserved for it in the channel. Where the driver call changes what
// the next call sees (a row fetched, a statement run, a diagnostic record or data source taken),
// the room for its reply is reserved before the call, so that no outcome is lost for want of
// room: a fetch reserves row by row and ends its reply early when no room is left for a further
// row; otherwise the request fails before the call, with an OdbcCallError.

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
  void Handle(std::uint32_t code, BufferView& fields, const MessageBuffer& out);

 private:

  void Error(bool wide, BufferView& fields, const MessageBuffer& out);
  void GetInfo(bool wide, BufferView& fields, const MessageBuffer& out);
  void Free(SQLSMALLINT handleType, BufferView& fields, const MessageBuffer& out);
  void AllocEnv(const MessageBuffer& out);
  void AllocConnect(BufferView& fields, const MessageBuffer& out);
  void ConnectW(BufferView& fields, const MessageBuffer& out);
  void Disconnect(BufferView& fields, const MessageBuffer& out);
  void FreeStmt(BufferView& fields, const MessageBuffer& out);
  void DataSourcesW(BufferView& fields, const MessageBuffer& out);
  void AllocStmt(BufferView& fields, const MessageBuffer& out);
  void BindCol(BufferView& fields, const MessageBuffer& out);
  void RowCount(BufferView& fields, const MessageBuffer& out);
  void StatementCall(std::uint32_t code, BufferView& fields, const MessageBuffer& out);
  void Catalog(std::uint32_t code, BufferView& fields, const MessageBuffer& out);
  void NumResultCols(BufferView& fields, const MessageBuffer& out);
  void DescribeParam(BufferView& fields, const MessageBuffer& out);
  void ColAttributesW(BufferView& fields, const MessageBuffer& out);
  void DescribeCol(bool wide, BufferView& fields, const MessageBuffer& out);
  void GetDiagRec(bool wide, BufferView& fields, const MessageBuffer& out);
  void GetDiagField(bool wide, BufferView& fields, const MessageBuffer& out);
  void SetConnectOptionW(BufferView& fields, const MessageBuffer& out);
  void SetAttribute(SQLSMALLINT handleType, BufferView& fields, const MessageBuffer& out);
  void ExecDirect(bool wide, BufferView& fields, const MessageBuffer& out);
  void BindParameter(BufferView& fields, const MessageBuffer& out);
  void EndTran(BufferView& fields, const MessageBuffer& out);
  void GetConnectAttrW(BufferView& fields, const MessageBuffer& out);
  void Fetch(BufferView& fields, const MessageBuffer& out);
  void GetData(BufferView& fields, const MessageBuffer& out);

  IKvOdbcBackEnd& odbc_;
  ShmServerHandles handles_;
};

}  // namespace Kelvarin
