// The statement slots of the shared-memory back end. The server cannot reach the caller's
// buffers, so each statement's bindings stay here (in the buffer client's statement table):
// input values travel with an execute, output values and fetched rows come back and are stored
// through the bindings, and the rows of one fetch reply serve one SQLFetch each. A statement's
// client state is guarded by the buffer client's statement mutex.
//
// Each call also keeps what is known of the server's statement, so that a free that would change
// nothing there costs no round trip: the close after a statement without result (the server says
// so in its execute reply), the unbind and parameter reset of a statement with nothing bound.

#include <cstring>
#include <limits>
#include <stdexcept>

#include "odbc_bridge/NarrowOrThrow.h"
#include "odbc_bridge/ShmChannelNames.h"
#include "odbc_client/KvOdbcShmBackEnd.h"
#include "odbc_client/KvOdbcShmOutputs.h"
#include "odbc_client/SharedMemoryBufferClient.h"
#include "platform/Precondition.h"

namespace Kelvarin {
namespace {

// Grows a binding list with empty entries so that `number` indexes it.
template <typename Binding>
Binding& BindingAt(std::vector<Binding>& bindings, std::size_t number) {
  // The list is indexed by the ODBC number itself: binding number 3 in an empty list makes four
  // entries, 0 to 3, and those not bound yet stay default-made. The returned reference holds only
  // until the list grows again, so callers assign through it at once, under the statement lock.
  if (bindings.size() < number + 1) bindings.resize(number + 1);
  return bindings[number];
}

using StatementState = SharedMemoryBufferClient::StatementState;

// Rows fetched for an earlier result must not answer fetches of a new one.
void DiscardRowsOf(SharedMemoryBufferClient& client, std::int32_t statement) {
  auto lock = client.LockStatements();
  // A statement that is not in the table has no rows to drop and is passed over.
  if (StatementState* state = client.FindStatementIfAny(statement)) state->DiscardFetchCache();
}

using ServerSide = StatementState::ServerSide;

// What a call does to the server's statement, for what this side knows of it.
enum class CallEffect {
  Keeps,     // leaves the statement's result as it is (bindings, attributes)
  Looks,     // Keeps, but answers otherwise on an executed statement than on a closed one
  Replaces,  // may open a result or move in one (execute, fetch, catalog calls, prepare, ...)
};

std::vector<std::uint8_t> SendFreeStmt(SharedMemoryBufferClient& client, std::int32_t server, SQLUSMALLINT option) {
  // Only sends the request and hands back the raw reply. It takes no lock and changes no client
  // state: the caller reads the return code and updates the statement's entry.
  return client.SendRequest(ShmRequest::FreeStmt, [&](BufferView& fields) {
    fields.Write(server);
    fields.Write<std::uint16_t>(option);
  });
}

// The server's handle of the statement a call is made on. Each call replaces the statement's
// diagnostics, so a value that an earlier call cut is no longer reported. A call that would tell
// an executed statement from a closed one first has the close sent that was answered here.
std::int32_t StatementOfCall(SharedMemoryBufferClient& client, KvOdbcHandle statement,
                             CallEffect effect = CallEffect::Keeps) {
  // Works in two locked steps with the request between them, so the statement lock is not held
  // while the server answers. The decision is carried over in a plain flag, not in a pointer to
  // the entry, because the entry may be gone when the lock is taken again.
  const std::int32_t server = ToServerHandle(statement);
  bool closeOwed = false;
  {
    auto lock = client.LockStatements();
    if (StatementState* state = client.FindStatementIfAny(server)) {
      state->valueCut = false;
      // Only a Looks call pays for the owed close. Calls that replace the result, such as an
      // execute, enter with the default Keeps, so no close is sent ahead of them, and they record
      // the new server state from their own answer.
      closeOwed = effect == CallEffect::Looks && state->server == ServerSide::CloseOwed;
    }
  }
  if (closeOwed) {
    const SQLRETURN closed = ReadReturnCode(SendFreeStmt(client, server, SQL_CLOSE));
    auto lock = client.LockStatements();
    if (StatementState* state = client.FindStatementIfAny(server)) {
      // Only a plain SQL_SUCCESS proves the statement idle. With any other code the state is
      // unknown, and the call that asked for the close still goes on.
      state->server = closed == SQL_SUCCESS ? ServerSide::Idle : ServerSide::Unknown;
    }
  }
  return server;
}

// Notes the server's answer to a call on the statement, and passes its return code on.
SQLRETURN NoteAnswer(SharedMemoryBufferClient& client, std::int32_t server, CallEffect effect, SQLRETURN result) {
  auto lock = client.LockStatements();
  if (StatementState* state = client.FindStatementIfAny(server)) {
    // Keeps and Looks are both noted as leaving the result alone; they differ only on entry, in
    // StatementOfCall. A statement that is no longer in the table is skipped, and the code is
    // passed on all the same.
    state->NoteServerCall(effect != CallEffect::Replaces, result);
  }
  return result;
}

}  // namespace

SQLRETURN KvOdbcShmBackEnd::SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option) {
  // Entering with the default effect means an owed close is not sent ahead of this free.
  const std::int32_t server = StatementOfCall(*client_, statement);
  {
    auto lock = client_->LockStatements();
    StatementState* state = client_->FindStatementIfAny(server);
    // FreesHere decides under the lock whether the server would see any change. If not, the caller
    // gets SQL_SUCCESS without a request. Otherwise the lock is released at the end of this block,
    // before the request goes out.
    if (state != nullptr && state->FreesHere(option)) return SQL_SUCCESS;
  }
  const SQLRETURN result = ReadReturnCode(SendFreeStmt(*client_, server, option));
  auto lock = client_->LockStatements();
  // The server does not know the handle, so the client's entry has no counterpart left and goes
  // too. The caller still gets the error code.
  if (result == SQL_INVALID_HANDLE) {
    client_->EraseStatement(server);
    return result;
  }
  if (!Succeeded(result)) {
    // After a failed free the bindings and cached rows stay as they were. Only the knowledge of
    // the server's state is given up.
    if (StatementState* state = client_->FindStatementIfAny(server)) state->server = ServerSide::Unknown;
    return result;
  }
  switch (option) {
    case SQL_CLOSE: {
      StatementState& state = client_->FindStatement(server);
      // Rows still waiting in the cache belong to the result just closed and must not answer a
      // later SQLFetch. The bindings survive a close, so the next result can use them.
      state.DiscardFetchCache();
      state.server = result == SQL_SUCCESS ? ServerSide::Idle : ServerSide::Unknown;
      break;
    }
    // Erasing the entry drops its bindings, cached rows and flags together, so no reference to it
    // may be used after this.
    case SQL_DROP: client_->EraseStatement(server); break;
    case SQL_UNBIND: {
      StatementState& state = client_->FindStatement(server);
      // The client's list is emptied only after the server has accepted the unbind, so the two
      // sides change together. Cached rows are kept: an unbind does not close the result.
      state.columns.clear();
      state.NoteServerCall(true, result);
      break;
    }
    case SQL_RESET_PARAMS: {
      StatementState& state = client_->FindStatement(server);
      // Same order as for the columns: the server first, then the client's parameter list.
      state.parameters.clear();
      state.NoteServerCall(true, result);
      break;
    }
    default:
      // The server accepted an option whose effect is not tracked here, so nothing can be assumed
      // about its statement any more.
      if (StatementState* state = client_->FindStatementIfAny(server)) state->server = ServerSide::Unknown;
      break;
  }
  return result;
}

SQLRETURN KvOdbcShmBackEnd::SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement) {
  const std::int32_t server = ToServerHandle(connection);
  auto payload = client_->SendRequest(ShmRequest::AllocStmt, [&](BufferView& fields) { fields.Write(server); });
  BufferView reply(payload.data(), payload.size());
  // The reply holds the return code and then the new handle; the reads must keep this order
  // because each one moves the position on.
  const SQLRETURN result = reply.Read<std::int16_t>();
  const auto handle = reply.Read<std::int32_t>();
  {
    auto lock = client_->LockStatements();
    // The entry must exist before the handle reaches the caller, because later calls look the
    // statement up by this number. It is stored together with the server's handle of its
    // connection. Both steps run under one lock, so no other thread sees the entry without its
    // server state.
    client_->AddStatement(handle, server);
    client_->FindStatement(handle).server = result == SQL_SUCCESS ? ServerSide::Idle : ServerSide::Unknown;
  }
  // The caller gets the widened form, which ToServerHandle turns back into the same 32-bit number
  // in later calls.
  if (statement != nullptr) *statement = FromServerHandle(handle);
  return result;
}

SQLRETURN KvOdbcShmBackEnd::SQLFetch(KvOdbcHandle statement) {
  // Must come before the lock below, since StatementOfCall takes the same lock itself.
  const std::int32_t server = StatementOfCall(*client_, statement, CallEffect::Looks);
  // Held across the request: the rows of one reply are served in order to one statement.
  auto lock = client_->LockStatements();
  StatementState& state = client_->FindStatement(server);
  // Only an empty cache costs a round trip. If a reply carries three rows, the first SQLFetch
  // sends the request and serves row one, the next two are served from the cache, and the fourth
  // asks the server again.
  if (!state.HasCachedRows()) {
    state.ReplaceFetchCache(client_->SendRequest(ShmRequest::Fetch, [&](BufferView& fields) { fields.Write(server); }));
    // The request may have moved or ended the server's result, so earlier knowledge of it no
    // longer holds. A row served from the cache does not touch the server and leaves this state
    // alone.
    state.server = ServerSide::Unknown;
  }
  // Runs in both cases, so a fresh reply and a cached one reach the caller's bindings by the same
  // path, and the return code comes from the cache too.
  return state.ServeCachedRow();
}

SQLRETURN KvOdbcShmBackEnd::SQLGetData(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType,
                                       SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* indicator) {
  // The server reads no more than this at once; a larger buffer would be filled only in part.
  KV_PRECONDITION(bufferLength >= 0 && static_cast<std::uint64_t>(bufferLength) <= kLargestValueBuffer);
  const std::int32_t server = StatementOfCall(*client_, statement, CallEffect::Looks);
  {
    // The server stands on the last row of its last fetch reply: a row served before that one
    // cannot be read there any more.
    auto lock = client_->LockStatements();
    // With a reply of three rows, two are still cached after the first SQLFetch, so the server is
    // ahead and the call throws. After the third fetch the cache is empty, both sides stand on the
    // same row, and the value can be read.
    if (client_->FindStatement(server).HasCachedRows()) {
      throw std::logic_error("SQLGetData on a row that was fetched ahead of the server's");
    }
  }
  auto payload = client_->SendRequest(ShmRequest::GetData, [&](BufferView& fields) {
    fields.Write(server);
    fields.Write<std::uint16_t>(column);
    fields.Write<std::int16_t>(cType);
    // The server learns the size and type of the buffer but not its address; the value comes back
    // in the reply and is stored by this side.
    fields.WriteBufferDescriptor(column, bufferLength, cType);
  });
  BufferView reply(payload.data(), payload.size());
  SQLRETURN result = reply.Read<std::int16_t>();
  if (Succeeded(result)) {
    // The rest of the reply is read only on success; after a failure the caller's buffer and
    // indicator are left alone. The echoed column number is checked before anything is stored, so
    // a reply that does not match this request cannot fill the buffer.
    if (reply.Read<std::uint16_t>() != column) throw std::runtime_error("SQLGetData: the reply is of another column");
    const auto returnedIndicator = reply.Read<std::int32_t>();
    const auto byteCount = reply.Read<std::uint32_t>();
    // The caller's buffer is wrapped as a column binding for this one call. It is not entered in
    // the statement's list, so later fetches do not write to it.
    BoundColumn target{cType, buffer, NarrowOrThrow<std::uint32_t>(bufferLength), indicator};
    const bool cut = StoreReturnedValue(reply, target, returnedIndicator, byteCount);
    auto lock = client_->LockStatements();
    StatementState& state = client_->FindStatement(server);
    // A cut found while storing turns a plain SQL_SUCCESS into SQL_SUCCESS_WITH_INFO, and the flag
    // remembers it until the next call clears it in StatementOfCall. If the server's code already
    // carries information, the code stays as it is and the flag stays false.
    state.valueCut = cut && result == SQL_SUCCESS;
    if (state.valueCut) result = SQL_SUCCESS_WITH_INFO;
  }
  return NoteAnswer(*client_, server, CallEffect::Looks, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLRowCount(KvOdbcHandle statement, SQLLEN* rowCount) {
  const std::int32_t server = StatementOfCall(*client_, statement, CallEffect::Looks);
  auto payload = client_->SendRequest(ShmRequest::RowCount, [&](BufferView& fields) { fields.Write(server); });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  // Read whatever the return code, so the reply must carry a count even for a failure. The
  // caller's variable is changed only on success.
  const auto count = reply.Read<std::int64_t>();
  if (Succeeded(result) && rowCount != nullptr) *rowCount = count;
  return NoteAnswer(*client_, server, CallEffect::Looks, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLMoreResults(KvOdbcHandle statement) {
  // Enters as Looks, because the answer depends on whether the server's statement is really still
  // open, but is noted below as Replaces, because it may move on to another result.
  const std::int32_t server = StatementOfCall(*client_, statement, CallEffect::Looks);
  const SQLRETURN result = ReadReturnCode(
      client_->SendRequest(ShmRequest::MoreResults, [&](BufferView& fields) { fields.Write(server); }));
  // Rows left over from the previous result are dropped whatever the return code, so the next
  // SQLFetch has to ask the server.
  DiscardRowsOf(*client_, server);
  return NoteAnswer(*client_, server, CallEffect::Replaces, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLCancel(KvOdbcHandle statement) {
  const std::int32_t server = StatementOfCall(*client_, statement);
  const SQLRETURN result =
      ReadReturnCode(client_->SendRequest(ShmRequest::Cancel, [&](BufferView& fields) { fields.Write(server); }));
  // No owed close is sent before a cancel, yet the answer is noted as Replaces: the call is not
  // assumed to leave the statement's result as it was.
  return NoteAnswer(*client_, server, CallEffect::Replaces, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLNumResultCols(KvOdbcHandle statement, SQLSMALLINT* columnCount) {
  const std::int32_t server = StatementOfCall(*client_, statement, CallEffect::Looks);
  auto payload = client_->SendRequest(ShmRequest::NumResultCols, [&](BufferView& fields) { fields.Write(server); });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  const auto count = reply.Read<std::int16_t>();
  // Unlike the row count, this is stored whatever the return code.
  if (columnCount != nullptr) *columnCount = count;
  return NoteAnswer(*client_, server, CallEffect::Looks, result);
}

namespace {

// Both forms: the text and the current input values go out, the output values come back into
// the parameter bindings whatever the return code.
template <typename Char>
SQLRETURN ExecuteDirect(SharedMemoryBufferClient& client, KvOdbcHandle statement, const Char* text,
                        SQLINTEGER textLength) {
  const std::int32_t server = StatementOfCall(client, statement);
  // The character size picks both the request and the text encoding, so the two always match: one
  // byte gives ExecDirectA with narrow text, anything wider gives ExecDirectW with wide text.
  auto payload = client.SendRequest(
      sizeof(Char) == 1 ? ShmRequest::ExecDirectA : ShmRequest::ExecDirectW, [&](BufferView& fields) {
        fields.Write(server);
        if constexpr (sizeof(Char) == 1) {
          fields.WriteNarrowText(CountedNarrowText(text, textLength));
        } else {
          fields.WriteWideText(CountedWideText(text, textLength));
        }
        // The lock lives only inside this callback and is released once the fields are written. It
        // is taken again after the reply, and the entry is looked up afresh then.
        auto lock = client.LockStatements();
        StatementState& state = client.FindStatement(server);
        // The old rows go before the statement runs, so they are gone even if the execute fails.
        state.DiscardFetchCache();
        // Input values are collected from the caller's buffers now, not when they were bound. A
        // caller can therefore bind once, change the buffer, and execute again with the new value.
        WriteParameterValues(fields, CollectInputParameterValues(state.parameters));
      });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  auto lock = client.LockStatements();
  StatementState& state = client.FindStatement(server);
  // Must run before the note below is read: the note follows the values, and reading them moves
  // the position there. The parameter bindings must still be the ones the values were requested
  // for.
  const bool truncated = ReadReturnedValues(reply, state.parameters);
  // Our server notes after the values whether the statement left no result and no diagnostic.
  const bool withoutResult =
      reply.Remaining() > 0 && (reply.Read<std::uint8_t>() & kExecutedWithoutResult) != 0 && result == SQL_SUCCESS;
  // A reply that ends right after the values has no note, so the state becomes Unknown. With the
  // note's bit set and a plain SQL_SUCCESS it becomes Executed, which lets a later close be
  // answered without a round trip. The state is set directly and not through NoteAnswer, because
  // this reply says more than a return code does.
  state.server = withoutResult ? ServerSide::Executed : ServerSide::Unknown;
  state.valueCut = truncated && result == SQL_SUCCESS;
  // As in SQLGetData, a cut output value is reported as SQL_SUCCESS_WITH_INFO only when the server
  // itself reported plain success.
  return state.valueCut ? SQL_SUCCESS_WITH_INFO : result;
}

}  // namespace

SQLRETURN KvOdbcShmBackEnd::SQLExecDirectA(KvOdbcHandle statement, const SQLCHAR* text, SQLINTEGER textLength) {
  // The pointer type selects the template's narrow form.
  return ExecuteDirect(*client_, statement, text, textLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  // The pointer type selects the wide form; no text is converted on this side.
  return ExecuteDirect(*client_, statement, text, textLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType,
                                       SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* indicator) {
  const std::int32_t server = StatementOfCall(*client_, statement);
  {
    auto lock = client_->LockStatements();
    // Binding a column again overwrites its entry. The reference is used within this block only,
    // while the lock is held.
    BoundColumn& binding = BindingAt(client_->FindStatement(server).columns, column);
    // A length that does not fit 32 unsigned bits throws here, before any request is sent.
    binding = BoundColumn{cType, buffer, NarrowOrThrow<std::uint32_t>(bufferLength), indicator};
  }
  // The lock is released before the request. The server gets the column, type and length; the
  // buffer and indicator pointers stay in the entry above, where later fetches find them.
  const SQLRETURN result = ReadReturnCode(client_->SendRequest(ShmRequest::BindCol, [&](BufferView& fields) {
    fields.Write(server);
    fields.Write<std::uint16_t>(column);
    fields.Write<std::int16_t>(cType);
    fields.WriteBufferDescriptor(column, bufferLength, cType);
  }));
  // Binding does not touch an open result, so what is known of the server's statement stays valid.
  return NoteAnswer(*client_, server, CallEffect::Keeps, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                             SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                             SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                             SQLLEN* indicator) {
  const std::int32_t server = StatementOfCall(*client_, statement);
  // Only pure input and pure output are supported; a combined input/output parameter throws before
  // anything is bound or sent.
  if (ioType != SQL_PARAM_INPUT && ioType != SQL_PARAM_OUTPUT) {
    throw std::logic_error("Unsupported parameter type for SQLBindParameter: " + std::to_string(ioType));
  }
  {
    auto lock = client_->LockStatements();
    BoundParameter& binding = BindingAt(client_->FindStatement(server).parameters, parameter);
    // The inner braces hold the same four values as a column binding: type, buffer, length and
    // indicator. The direction is kept beside them so that an execute can pick out the input
    // values.
    binding = BoundParameter{ioType, {cType, value, NarrowOrThrow<std::uint32_t>(bufferLength), indicator}};
  }
  const SQLRETURN result = ReadReturnCode(client_->SendRequest(ShmRequest::BindParameter, [&](BufferView& fields) {
    // The order and widths of these fields are what the request consists of, so a change here
    // needs the same change where the server reads them. The column size always travels as 64
    // bits, whatever the width of SQLULEN. The value itself is not sent; it goes with the execute.
    fields.Write(server);
    fields.Write<std::uint16_t>(parameter);
    fields.Write<std::int16_t>(ioType);
    fields.Write<std::int16_t>(cType);
    fields.Write<std::int16_t>(sqlType);
    fields.Write<std::uint64_t>(columnSize);
    fields.Write<std::int16_t>(decimalDigits);
    fields.WriteBufferDescriptor(parameter, bufferLength, cType);
  }));
  return NoteAnswer(*client_, server, CallEffect::Keeps, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLColumnsW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                        const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                                        SQLSMALLINT tableLength, const SQLWCHAR* column, SQLSMALLINT columnLength) {
  // The default effect is enough on entry: the call opens a result of its own, so a close still
  // owed for the old one need not be sent first.
  const std::int32_t server = StatementOfCall(*client_, statement);
  const SQLRETURN result = ReadReturnCode(client_->SendRequest(ShmRequest::ColumnsW, [&](BufferView& fields) {
    // The four names travel in a fixed order: catalog, schema, table, column. Nothing but this
    // order tells them apart.
    fields.Write(server);
    fields.WriteWideText(CountedWideText(catalog, catalogLength));
    fields.WriteWideText(CountedWideText(schema, schemaLength));
    fields.WriteWideText(CountedWideText(table, tableLength));
    fields.WriteWideText(CountedWideText(column, columnLength));
  }));
  // The cache is cleared after the reply and before the caller can fetch, so the first SQLFetch on
  // the new result goes to the server.
  DiscardRowsOf(*client_, server);
  return NoteAnswer(*client_, server, CallEffect::Replaces, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLColumnsA(KvOdbcHandle statement, const SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                        const SQLCHAR* schema, SQLSMALLINT schemaLength, const SQLCHAR* table,
                                        SQLSMALLINT tableLength, const SQLCHAR* column, SQLSMALLINT columnLength) {
  const std::int32_t server = StatementOfCall(*client_, statement);
  // Same steps as the wide form, but the names go out as narrow text under a request of their own;
  // they are not widened here.
  const SQLRETURN result = ReadReturnCode(client_->SendRequest(ShmRequest::ColumnsA, [&](BufferView& fields) {
    fields.Write(server);
    fields.WriteNarrowText(CountedNarrowText(catalog, catalogLength));
    fields.WriteNarrowText(CountedNarrowText(schema, schemaLength));
    fields.WriteNarrowText(CountedNarrowText(table, tableLength));
    fields.WriteNarrowText(CountedNarrowText(column, columnLength));
  }));
  DiscardRowsOf(*client_, server);
  return NoteAnswer(*client_, server, CallEffect::Replaces, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                       const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                                       SQLSMALLINT tableLength, const SQLWCHAR* tableType,
                                       SQLSMALLINT tableTypeLength) {
  const std::int32_t server = StatementOfCall(*client_, statement);
  const SQLRETURN result = ReadReturnCode(client_->SendRequest(ShmRequest::TablesW, [&](BufferView& fields) {
    fields.Write(server);
    fields.WriteWideText(CountedWideText(catalog, catalogLength));
    fields.WriteWideText(CountedWideText(schema, schemaLength));
    fields.WriteWideText(CountedWideText(table, tableLength));
    // The fourth text is the table type here, where the column requests carry a column name.
    fields.WriteWideText(CountedWideText(tableType, tableTypeLength));
  }));
  // As with the column calls, rows of the former result must be gone before the caller fetches
  // from the new one.
  DiscardRowsOf(*client_, server);
  return NoteAnswer(*client_, server, CallEffect::Replaces, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLDescribeParam(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT* sqlType,
                                             SQLULEN* size, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  // The answer may depend on whether the statement is open or closed, so an owed close is settled
  // first.
  const std::int32_t server = StatementOfCall(*client_, statement, CallEffect::Looks);
  auto payload = client_->SendRequest(ShmRequest::DescribeParam, [&](BufferView& fields) {
    fields.Write(server);
    fields.Write<std::uint16_t>(parameter);
  });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  // Every field is read, even one the caller did not ask for, because each read moves the position
  // to the next. The outputs are written only after the whole reply has been read, so a reply that
  // throws while being read changes none of them.
  const auto type = reply.Read<std::int16_t>();
  const auto parameterSize = reply.Read<std::uint64_t>();
  const auto digits = reply.Read<std::int16_t>();
  const auto canBeNull = reply.Read<std::int16_t>();
  if (sqlType != nullptr) *sqlType = type;
  if (size != nullptr) *size = parameterSize;
  if (decimalDigits != nullptr) *decimalDigits = digits;
  if (nullable != nullptr) *nullable = canBeNull;
  return NoteAnswer(*client_, server, CallEffect::Looks, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  const std::int32_t server = StatementOfCall(*client_, statement);
  const SQLRETURN result = ReadReturnCode(client_->SendRequest(ShmRequest::PrepareW, [&](BufferView& fields) {
    fields.Write(server);
    fields.WriteWideText(CountedWideText(text, textLength));
  }));
  // A new statement text makes the rows of the old result useless. The column and parameter
  // bindings are kept and apply to the next execute.
  DiscardRowsOf(*client_, server);
  return NoteAnswer(*client_, server, CallEffect::Replaces, result);
}

SQLRETURN KvOdbcShmBackEnd::SQLColAttributesW(KvOdbcHandle statement, SQLUSMALLINT column,
                                              SQLUSMALLINT descriptorType, SQLPOINTER text,
                                              SQLSMALLINT bufferLength, SQLSMALLINT* textLength,
                                              SQLLEN* numericValue) {
  const std::int32_t server = StatementOfCall(*client_, statement, CallEffect::Looks);
  auto payload = client_->SendRequest(ShmRequest::ColAttributesW, [&](BufferView& fields) {
    fields.Write(server);
    fields.Write<std::uint16_t>(column);
    fields.Write<std::uint16_t>(descriptorType);
    // The length goes out in bytes, as the caller gave it; it is turned into characters only for
    // the copy below.
    fields.Write<std::int16_t>(bufferLength);
  });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  // The text is taken out of the reply even if the caller gave no buffer, since the length and the
  // number come after it.
  const std::u16string attribute = reply.ReadWideText();
  const auto length = reply.Read<std::int16_t>();
  const auto number = reply.Read<std::int64_t>();
  // A negative byte length taken as unsigned is far above any character count.
  const auto characters = NarrowOrThrow<std::int16_t>(
      static_cast<std::uint64_t>(static_cast<std::int64_t>(bufferLength)) / sizeof(char16_t));
  // A buffer of 20 bytes takes 10 characters, and one of 21 bytes also takes 10, as the odd byte
  // is of no use. A length of -2 becomes 2^64 - 2, halved 2^63 - 1, which does not fit 16 bits and
  // throws, even when no buffer was given.
  CopyWideText(attribute, static_cast<SQLWCHAR*>(text), characters);
  if (textLength != nullptr) *textLength = length;
  if (numericValue != nullptr) *numericValue = number;
  return NoteAnswer(*client_, server, CallEffect::Looks, result);
}

namespace {

template <typename Char>
SQLRETURN DescribeColumn(SharedMemoryBufferClient& client, KvOdbcHandle statement, SQLUSMALLINT column, Char* name,
                         SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                         SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  // Shared body of the narrow and wide forms. Unlike SQLColAttributesW, the buffer length counts
  // characters in both forms, so it is passed on without halving.
  const std::int32_t server = StatementOfCall(client, statement, CallEffect::Looks);
  auto payload = client.SendRequest(sizeof(Char) == 1 ? ShmRequest::DescribeColA : ShmRequest::DescribeColW,
                                    [&](BufferView& fields) {
                                      fields.Write(server);
                                      fields.Write<std::uint16_t>(column);
                                      fields.Write<std::int16_t>(bufferLength);
                                    });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  if constexpr (sizeof(Char) == 1) {
    // The name is read from the reply before the copy looks at the buffer, so a null name still
    // leaves the position at the length that follows. A name longer than the buffer breaks the
    // copy's precondition; it is not shortened here.
    CopyNarrowText(reply.ReadNarrowText(), name, bufferLength);
  } else {
    CopyWideText(reply.ReadWideText(), name, bufferLength);
  }
  // This is the name length the server reports, not the count of characters copied.
  const auto length = reply.Read<std::int16_t>();
  const auto type = reply.Read<std::int16_t>();
  const auto size = reply.Read<std::uint64_t>();
  const auto digits = reply.Read<std::int16_t>();
  const auto canBeNull = reply.Read<std::int16_t>();
  if (nameLength != nullptr) *nameLength = length;
  if (sqlType != nullptr) *sqlType = type;
  if (columnSize != nullptr) *columnSize = size;
  if (decimalDigits != nullptr) *decimalDigits = digits;
  if (nullable != nullptr) *nullable = canBeNull;
  // Describing a column leaves the result alone, so the call is noted as Looks, the effect it
  // entered with.
  return NoteAnswer(client, server, CallEffect::Looks, result);
}

}  // namespace

SQLRETURN KvOdbcShmBackEnd::SQLDescribeColA(KvOdbcHandle statement, SQLUSMALLINT column, SQLCHAR* name,
                                            SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                            SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  return DescribeColumn(*client_, statement, column, name, bufferLength, nameLength, sqlType, columnSize,
                        decimalDigits, nullable);
}

SQLRETURN KvOdbcShmBackEnd::SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name,
                                            SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                            SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  return DescribeColumn(*client_, statement, column, name, bufferLength, nameLength, sqlType, columnSize,
                        decimalDigits, nullable);
}

SQLRETURN KvOdbcShmBackEnd::SQLSetStmtAttrW(KvOdbcHandle statement, SQLINTEGER attribute, SQLPOINTER value,
                                            SQLINTEGER stringLength) {
  // Refused before the statement is touched, so its diagnostics and state stay as they were.
  if (attribute != SQL_ATTR_METADATA_ID) {
    throw std::runtime_error("SQLSetStmtAttr: unsupported attribute: " + std::to_string(attribute));
  }
  // The attribute's value is the pointer itself, not something it points to: a caller passes the
  // number 1 cast to SQLPOINTER, and 1 is sent. A number beyond 32 bits throws before the request.
  const auto number = NarrowOrThrow<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
  const std::int32_t server = StatementOfCall(*client_, statement);
  const SQLRETURN result = ReadReturnCode(client_->SendRequest(ShmRequest::SetStmtAttrW, [&](BufferView& fields) {
    fields.Write(server);
    fields.Write<std::int32_t>(attribute);
    // The number travels as a tagged record whose two texts stay empty; the tag tells the reader
    // which part holds the value.
    fields.WriteValueRecord(ValueRecord{static_cast<std::uint32_t>(ValueTag::UInt32), number, {}, {}});
    fields.Write<std::int32_t>(stringLength);
  }));
  // Setting the attribute does not replace a result, so cached rows are kept.
  return NoteAnswer(*client_, server, CallEffect::Keeps, result);
}

// The server is never asked: no caller needs the count.
SQLRETURN KvOdbcShmBackEnd::SQLNumParams(KvOdbcHandle, SQLSMALLINT*) { return SQL_ERROR; }

}  // namespace Kelvarin
