/*
 * Forwards ODBC calls to a server program over shared memory and turns its replies into return
 * codes and caller outputs. Each forwarded call writes its fields inside SendRequest, then reads
 * the reply in a fixed order, return code first; handles cross as the server's 32-bit numbers. The
 * server must agree on that order and on the field widths, so neither can change on one side
 * alone. The client also keeps state per statement, used under LockStatements: a flag there lets
 * the SQLError and SQLGetDiagRec calls report a cut value without asking the server.
 */
#include "odbc_client/KvOdbcShmBackEnd.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "odbc_bridge/NarrowOrThrow.h"
#include "odbc_bridge/ShmChannelNames.h"
#include "odbc_client/KvOdbcShmOutputs.h"
#include "odbc_client/ProcessFactory.h"
#include "odbc_client/SharedMemoryBufferClient.h"

namespace Kelvarin {
namespace {

// An SQLSTATE is five characters and a NUL, so 6 bytes in narrow form and 12 in wide form. The
// reply carries it at this fixed size, with no length in front.
constexpr std::size_t kNarrowStateBytes = 6;
constexpr std::size_t kWideStateBytes = 12;

// Packs a number into the record form that the option and attribute requests carry. The tag says
// UInt32 although the field is 64 bits wide, so callers narrow their value before they pass it in.
ValueRecord UnsignedValue(std::int64_t value) {
  return ValueRecord{static_cast<std::uint32_t>(ValueTag::UInt32), value, {}, {}};
}

// The outputs of SQLErrorW/A and SQLGetDiagRecW/A, written whatever the return code.
template <typename Char>
SQLRETURN ReadDiagnosticReply(const std::vector<std::uint8_t>& payload, Char* state, SQLINTEGER* nativeError,
                              Char* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // The view reads from `payload` without a copy of its own, so the vector has to outlive the
  // copies made below.
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  // Every field is read even if the caller passed null for it: skipping one would make the next
  // read start at the wrong place.
  const std::uint8_t* stateBytes = reply.ReadBytes(sizeof(Char) == 1 ? kNarrowStateBytes : kWideStateBytes);
  const auto native = reply.Read<std::int32_t>();
  // The character type picks the encoding of both state and text, so it must match the request
  // sent: SQLCHAR for the A requests, SQLWCHAR for the W ones.
  if constexpr (sizeof(Char) == 1) {
    const std::string text = reply.ReadNarrowText();
    const auto length = reply.Read<std::int16_t>();
    if (state != nullptr) std::memcpy(state, stateBytes, kNarrowStateBytes);
    if (nativeError != nullptr) *nativeError = native;
    // The text is cut to the caller's buffer here, while textLength below gets the length the
    // server reported, not the number of characters copied.
    CopyNarrowText(text, message, bufferLength);
    if (textLength != nullptr) *textLength = length;
  } else {
    const std::u16string text = reply.ReadWideText();
    const auto length = reply.Read<std::int16_t>();
    if (state != nullptr) std::memcpy(state, stateBytes, kWideStateBytes);
    if (nativeError != nullptr) *nativeError = native;
    CopyWideText(text, message, bufferLength);
    if (textLength != nullptr) *textLength = length;
  }
  return result;
}

// The outputs of the requests answered with a value record and a length.
template <typename Length>
SQLRETURN ReadValueReply(const std::vector<std::uint8_t>& payload, bool onlyOnSuccess, SQLPOINTER value,
                         std::int32_t bufferLength, Length* stringLength) {
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  const ValueRecord record = reply.ReadValueRecord();
  // The width read here follows the type of the caller's pointer: 2 bytes for an SQLSMALLINT and 4
  // for an SQLINTEGER. Changing a parameter's type in a caller therefore changes how the reply is
  // read.
  const auto length = reply.Read<Length>();
  if (onlyOnSuccess && !Succeeded(result)) return result;
  // The record carries its own tag, so the kind of value comes from the reply and need not be
  // worked out from the information type or attribute.
  SetVariantOutParam(value, bufferLength, record);
  if (stringLength != nullptr) *stringLength = length;
  return result;
}

// The diagnostic of a value this back end cut to the caller's buffer, as a driver reports one.
constexpr char kCutValueState[] = "01004";
constexpr char kCutValueMessage[] = "String data, right truncated";

// Builds the one diagnostic that originates on this side, with the same null checks and return
// codes as one from a driver. The constants are narrow, so std::copy is used to widen each
// character when Char is SQLWCHAR; a memcpy would pack two characters into one.
template <typename Char>
SQLRETURN WriteCutValueDiagnostic(Char* state, SQLINTEGER* nativeError, Char* message, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* textLength) {
  // The length without the NUL, 28 characters. A buffer of 29 takes the whole message and gives
  // SQL_SUCCESS; one of 28 gets 27 characters and a NUL, and gives SQL_SUCCESS_WITH_INFO.
  constexpr std::size_t kLength = sizeof kCutValueMessage - 1;
  if (state != nullptr) std::copy(std::begin(kCutValueState), std::end(kCutValueState), state);
  if (nativeError != nullptr) *nativeError = 0;
  if (message != nullptr && bufferLength > 0) {
    const std::size_t copied = std::min(kLength, static_cast<std::size_t>(bufferLength) - 1);
    std::copy(kCutValueMessage, kCutValueMessage + copied, message);
    message[copied] = 0;
  }
  if (textLength != nullptr) *textLength = static_cast<SQLSMALLINT>(kLength);
  // A negative bufferLength is raised to 0 before the cast, as it would otherwise become a huge
  // unsigned number and pass for a large buffer. A null message asks for the length alone and
  // counts as success.
  return message != nullptr && static_cast<std::size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) <= kLength
             ? SQL_SUCCESS_WITH_INFO
             : SQL_SUCCESS;
}

}  // namespace

// Tells whether the statement has a cut value still to be reported. SQLErrorW and SQLErrorA pass
// `take` as true, which clears the flag, so their next call goes on to the server's own records.
// The SQLGetDiagRec calls pass false and can read the same record again.
bool KvOdbcShmBackEnd::CutValueReported(KvOdbcHandle statement, bool take) {
  // Held while the state pointer is in use, because SQLDisconnect erases such entries under the
  // same lock. It is released on return, before any request is sent.
  auto lock = client_->LockStatements();
  SharedMemoryBufferClient::StatementState* state = client_->FindStatementIfAny(ToServerHandle(statement));
  // A statement the client has no entry for is not an error here: the caller simply asks the
  // server.
  if (state == nullptr || !state->valueCut) return false;
  if (take) state->valueCut = false;
  return true;
}

KvOdbcShmBackEnd::KvOdbcShmBackEnd(DsnArchitecture architecture, std::unique_ptr<IShmServerFactory> serverFactory) {
  // A null factory selects the default, ProcessFactory. A caller can pass another to decide how
  // the server is obtained; either way the client takes ownership.
  if (serverFactory == nullptr) serverFactory = std::make_unique<ProcessFactory>();
  client_ = std::make_unique<SharedMemoryBufferClient>(architecture, std::move(serverFactory));
}

// Defined in this file, where the included client header gives the complete type that the
// unique_ptr needs to delete it.
KvOdbcShmBackEnd::~KvOdbcShmBackEnd() = default;

DsnArchitecture KvOdbcShmBackEnd::GetArchitecture() const { return client_->Architecture(); }

// The room one reply row of `itemCount` values leaves for their data.
std::optional<std::uint64_t> KvOdbcShmBackEnd::GetMaxPayloadSize(std::uint16_t itemCount) const {
  // The overhead grows with the number of values: for 3 items it is 8 + 30 + 6 = 44 bytes off the
  // channel capacity. The sum is 64-bit and unsigned, so the capacity must be at least 14 + 10 *
  // itemCount.
  return std::uint64_t{kThreadChannelCapacity} - 8 - 10 * std::uint64_t{itemCount} - 6;
}

SQLRETURN KvOdbcShmBackEnd::SQLFreeEnv(KvOdbcHandle environment) {
  return ReadReturnCode(client_->SendRequest(ShmRequest::FreeEnv, [&](BufferView& fields) {
    fields.Write(ToServerHandle(environment));
  }));
}

SQLRETURN KvOdbcShmBackEnd::SQLFreeConnect(KvOdbcHandle connection) {
  return ReadReturnCode(client_->SendRequest(ShmRequest::FreeConnect, [&](BufferView& fields) {
    fields.Write(ToServerHandle(connection));
  }));
}

SQLRETURN KvOdbcShmBackEnd::SQLAllocEnv(KvOdbcHandle* environment) {
  auto payload = client_->SendRequest(ShmRequest::AllocEnv, [](BufferView&) {});
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  const auto handle = reply.Read<std::int32_t>();
  // Written whatever the return code, so the caller must judge by the code and not by the handle.
  if (environment != nullptr) *environment = FromServerHandle(handle);
  return result;
}

SQLRETURN KvOdbcShmBackEnd::SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) {
  auto payload = client_->SendRequest(ShmRequest::AllocConnect, [&](BufferView& fields) {
    fields.Write(ToServerHandle(environment));
  });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  const auto handle = reply.Read<std::int32_t>();
  // As in SQLAllocEnv, the output is set on failure too.
  if (connection != nullptr) *connection = FromServerHandle(handle);
  return result;
}

SQLRETURN KvOdbcShmBackEnd::SQLConnectW(KvOdbcHandle connection, const SQLWCHAR* dataSource, const SQLWCHAR* user,
                                        const SQLWCHAR* password) {
  return ReadReturnCode(client_->SendRequest(ShmRequest::ConnectW, [&](BufferView& fields) {
    fields.Write(ToServerHandle(connection));
    // SQL_NTS marks the three texts as ending at their NUL. They travel in the order data source,
    // user, password; as all have the same type, a swap would not show up as a malformed request.
    fields.WriteWideText(CountedWideText(dataSource, SQL_NTS));
    fields.WriteWideText(CountedWideText(user, SQL_NTS));
    fields.WriteWideText(CountedWideText(password, SQL_NTS));
  }));
}

SQLRETURN KvOdbcShmBackEnd::SQLDisconnect(KvOdbcHandle connection) {
  // Converted once, since both the request and the clean-up below need the server's number.
  const std::int32_t server = ToServerHandle(connection);
  const SQLRETURN result = ReadReturnCode(
      client_->SendRequest(ShmRequest::Disconnect, [&](BufferView& fields) { fields.Write(server); }));
  // The statement entries go only after the server has agreed. If the disconnect fails, the
  // connection and its statements are still in use and need their state. The lock is taken after
  // the reply, so other threads' statements are not held up by the request.
  if (Succeeded(result)) {
    auto lock = client_->LockStatements();
    client_->EraseStatementsOfConnection(server);
  }
  return result;
}

SQLRETURN KvOdbcShmBackEnd::SQLDataSourcesW(KvOdbcHandle environment, SQLUSMALLINT direction, SQLWCHAR* name,
                                            SQLSMALLINT nameBufferLength, SQLSMALLINT* nameLength,
                                            SQLWCHAR* description, SQLSMALLINT descriptionBufferLength,
                                            SQLSMALLINT* descriptionLength) {
  auto payload = client_->SendRequest(ShmRequest::DataSourcesW, [&](BufferView& fields) {
    fields.Write(ToServerHandle(environment));
    fields.Write<std::uint16_t>(direction);
    // Both buffer sizes are sent along, in the order name, description; the reply returns its
    // texts in that order too.
    fields.Write<std::int16_t>(nameBufferLength);
    fields.Write<std::int16_t>(descriptionBufferLength);
  });
  BufferView reply(payload.data(), payload.size());
  const SQLRETURN result = reply.Read<std::int16_t>();
  const std::u16string serverName = reply.ReadWideText();
  const auto serverNameLength = reply.Read<std::int16_t>();
  const std::u16string serverDescription = reply.ReadWideText();
  const auto serverDescriptionLength = reply.Read<std::int16_t>();
  // All fields are read by now, but a failed call leaves the caller's four outputs as they were.
  if (!Succeeded(result)) return result;
  CopyWideText(serverName, name, nameBufferLength);
  if (nameLength != nullptr) *nameLength = serverNameLength;
  CopyWideText(serverDescription, description, descriptionBufferLength);
  if (descriptionLength != nullptr) *descriptionLength = serverDescriptionLength;
  return result;
}

SQLRETURN KvOdbcShmBackEnd::SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value) {
  // The login timeout is the one option forwarded. Any other throws before a request is sent, so
  // the server never sees it.
  if (option != SQL_LOGIN_TIMEOUT) {
    throw std::runtime_error("SQLSetConnectOption: unsupported option: " + std::to_string(option));
  }
  // SQLULEN is unsigned while the record holds a signed 64-bit number, hence the checked
  // narrowing.
  const ValueRecord record = UnsignedValue(NarrowOrThrow<std::int64_t>(value));
  return ReadReturnCode(client_->SendRequest(ShmRequest::SetConnectOptionW, [&](BufferView& fields) {
    fields.Write(ToServerHandle(connection));
    fields.Write<std::uint16_t>(option);
    fields.WriteValueRecord(record);
  }));
}

SQLRETURN KvOdbcShmBackEnd::SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                                      SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                      SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // SQLError takes the record it returns.
  if (!statement.IsNull() && CutValueReported(statement, true)) {
    return WriteCutValueDiagnostic(state, nativeError, message, bufferLength, textLength);
  }
  return ReadDiagnosticReply(SendErrorRequest(ShmRequest::ErrorW, environment, connection, statement, bufferLength),
                             state, nativeError, message, bufferLength, textLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLErrorA(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                                      SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message,
                                      SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // The flag is shared with the wide form: whichever of the two is called first takes the record.
  if (!statement.IsNull() && CutValueReported(statement, true)) {
    return WriteCutValueDiagnostic(state, nativeError, message, bufferLength, textLength);
  }
  return ReadDiagnosticReply(SendErrorRequest(ShmRequest::ErrorA, environment, connection, statement, bufferLength),
                             state, nativeError, message, bufferLength, textLength);
}

// SQLError may name just some of its three handles, so each is written as an optional one. All
// three fields are still written, in this order, which keeps the position of bufferLength clear to
// the reader.
std::vector<std::uint8_t> KvOdbcShmBackEnd::SendErrorRequest(ShmRequest request, KvOdbcHandle environment,
                                                             KvOdbcHandle connection, KvOdbcHandle statement,
                                                             SQLSMALLINT bufferLength) {
  return client_->SendRequest(request, [&](BufferView& fields) {
    fields.WriteOptionalHandle(ToOptionalServerHandle(environment));
    fields.WriteOptionalHandle(ToOptionalServerHandle(connection));
    fields.WriteOptionalHandle(ToOptionalServerHandle(statement));
    fields.Write<std::int16_t>(bufferLength);
  });
}

SQLRETURN KvOdbcShmBackEnd::SQLGetInfoA(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                        SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  auto payload = client_->SendRequest(ShmRequest::GetInfoA, [&](BufferView& fields) {
    fields.Write(ToServerHandle(connection));
    fields.Write<std::uint16_t>(infoType);
    fields.Write<std::int16_t>(bufferLength);
  });
  // The reply's length is read as 2 bytes here, because stringLength is an SQLSMALLINT pointer.
  return ReadValueReply(payload, true, value, bufferLength, stringLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                        SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  auto payload = client_->SendRequest(ShmRequest::GetInfoW, [&](BufferView& fields) {
    fields.Write(ToServerHandle(connection));
    fields.Write<std::uint16_t>(infoType);
    fields.Write<std::int16_t>(bufferLength);
  });
  return ReadValueReply(payload, true, value, bufferLength, stringLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                           SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                           SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // Record numbers below 1 are left for the server to judge. While the flag is set, the cut value
  // is the only record shown: record 1 gives 01004 and record 2 gives SQL_NO_DATA, so a loop over
  // the records ends there.
  if (handleType == SQL_HANDLE_STMT && record >= 1 && CutValueReported(handle, false)) {
    if (record > 1) return SQL_NO_DATA;
    return WriteCutValueDiagnostic(state, nativeError, message, bufferLength, textLength);
  }
  auto payload = client_->SendRequest(ShmRequest::GetDiagRecW, [&](BufferView& fields) {
    fields.Write<std::int16_t>(handleType);
    fields.Write(ToServerHandle(handle));
    fields.Write<std::int16_t>(record);
    fields.Write<std::int16_t>(bufferLength);
  });
  return ReadDiagnosticReply(payload, state, nativeError, message, bufferLength, textLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLGetDiagRecA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                           SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message,
                                           SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // Looks without taking, so reading record 1 in narrow form does not hide it from a later
  // SQLErrorW or SQLGetDiagRecW.
  if (handleType == SQL_HANDLE_STMT && record >= 1 && CutValueReported(handle, false)) {
    if (record > 1) return SQL_NO_DATA;
    return WriteCutValueDiagnostic(state, nativeError, message, bufferLength, textLength);
  }
  auto payload = client_->SendRequest(ShmRequest::GetDiagRecA, [&](BufferView& fields) {
    fields.Write<std::int16_t>(handleType);
    fields.Write(ToServerHandle(handle));
    fields.Write<std::int16_t>(record);
    fields.Write<std::int16_t>(bufferLength);
  });
  return ReadDiagnosticReply(payload, state, nativeError, message, bufferLength, textLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                             SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                             SQLSMALLINT* stringLength) {
  auto payload = client_->SendRequest(ShmRequest::GetDiagFieldW, [&](BufferView& fields) {
    fields.Write<std::int16_t>(handleType);
    fields.Write(ToServerHandle(handle));
    fields.Write<std::int16_t>(record);
    fields.Write<std::int16_t>(identifier);
    fields.Write<std::int16_t>(bufferLength);
  });
  // False here: value and length are written even when the return code is a failure, so the caller
  // must check the code before using them.
  return ReadValueReply(payload, false, value, bufferLength, stringLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLGetDiagFieldA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                             SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                             SQLSMALLINT* stringLength) {
  auto payload = client_->SendRequest(ShmRequest::GetDiagFieldA, [&](BufferView& fields) {
    fields.Write<std::int16_t>(handleType);
    fields.Write(ToServerHandle(handle));
    fields.Write<std::int16_t>(record);
    fields.Write<std::int16_t>(identifier);
    fields.Write<std::int16_t>(bufferLength);
  });
  return ReadValueReply(payload, false, value, bufferLength, stringLength);
}

// The installer's calls have no request: the server program configures nothing.
SQLRETURN KvOdbcShmBackEnd::SQLDriversW(KvOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLWCHAR*,
                                        SQLSMALLINT, SQLSMALLINT*) {
  return SQL_NO_DATA;
}

// 0 is FALSE, so a caller sees the configuration as failed, and SQLInstallerErrorW has no record
// to add.
BOOL KvOdbcShmBackEnd::SQLConfigDataSourceW(HWND, WORD, LPCWSTR, LPCWSTR) { return 0; }

SQLRETURN KvOdbcShmBackEnd::SQLInstallerErrorW(WORD, DWORD*, LPWSTR, WORD, WORD*) { return SQL_NO_DATA; }

SQLRETURN KvOdbcShmBackEnd::SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType) {
  // The handle type goes first and is not checked on this side; the server's return code is passed
  // on as it is.
  return ReadReturnCode(client_->SendRequest(ShmRequest::EndTran, [&](BufferView& fields) {
    fields.Write<std::int16_t>(handleType);
    fields.Write(ToServerHandle(handle));
    fields.Write<std::int16_t>(completionType);
  }));
}

SQLRETURN KvOdbcShmBackEnd::SQLGetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                                               SQLINTEGER bufferLength, SQLINTEGER* stringLength) {
  auto payload = client_->SendRequest(ShmRequest::GetConnectAttrW, [&](BufferView& fields) {
    fields.Write(ToServerHandle(connection));
    fields.Write<std::int32_t>(attribute);
    fields.Write<std::int32_t>(bufferLength);
  });
  // stringLength is an SQLINTEGER pointer here, so the reply's length is read as 4 bytes, not the
  // 2 of SQLGetInfoW.
  return ReadValueReply(payload, true, value, bufferLength, stringLength);
}

SQLRETURN KvOdbcShmBackEnd::SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                                               SQLINTEGER stringLength) {
  // Autocommit is the one attribute forwarded; any other throws before a request is sent.
  if (attribute != SQL_ATTR_AUTOCOMMIT) {
    throw std::logic_error("SQLSetConnectAttrW: unsupported attribute: " + std::to_string(attribute));
  }
  // For this attribute ODBC passes the number itself in the pointer argument, so the pointer is
  // converted and never followed. SQL_AUTOCOMMIT_ON, for example, arrives as the pointer value 1
  // and goes out as a record holding 1.
  const ValueRecord record = UnsignedValue(NarrowOrThrow<std::int32_t>(reinterpret_cast<std::intptr_t>(value)));
  return ReadReturnCode(client_->SendRequest(ShmRequest::SetConnectAttrW, [&](BufferView& fields) {
    fields.Write(ToServerHandle(connection));
    fields.Write<std::int32_t>(attribute);
    fields.WriteValueRecord(record);
    fields.Write<std::int32_t>(stringLength);
  }));
}

}  // namespace Kelvarin
