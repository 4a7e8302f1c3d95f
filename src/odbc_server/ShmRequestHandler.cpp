/*
 * Carries out the client's ODBC requests and writes each outcome back as a reply. Handle picks a
 * method by request code; the method reads its fields in wire order, looks up the client's 32-bit
 * handle number in handles_, makes the driver call and sends the return code and results through
 * WriteReply. Request and reply share one buffer, so the fields must be read before the reply
 * starts. A number that is not found is answered with SQL_INVALID_HANDLE. Bound columns and
 * parameters live in buffers the statement owns, which the driver uses in place and Fetch and
 * ExecDirect send on.
 */
#include "odbc_server/ShmRequestHandler.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "odbc_bridge/KvOdbcTypes.h"
#include "odbc_bridge/NarrowOrThrow.h"
#include "odbc_bridge/OdbcCallError.h"
#include "odbc_bridge/ShmChannelNames.h"
#include "odbc_bridge/ShmRequestCode.h"

namespace Kelvarin {
namespace {

// Fetch doubles the batch from one reply to the next: 8, 16, 32 and so on, so that the tenth reply
// in a row may hold 4096 rows. A client that stops after a few rows has then made the driver fetch
// few rows in vain.
constexpr std::uint32_t kFirstRowsPerReply = 8;
// The doubling ends here: 2048 * 2 gives 4096, and 4096 * 2 is cut back to 4096, which also keeps
// the product far from overflowing 32 bits.
constexpr std::uint32_t kMostRowsPerReply = 4096;

// Reserves room for a reply of at most `payload` bytes after its length and type: before a call
// whose outcome would be lost if the reply then found no room (a row fetched, a statement run,
// a diagnostic record taken).
void ReserveReply(const MessageBuffer& out, std::uint64_t payload) { out.Reserve(2 * sizeof(std::uint32_t) + payload); }

// Frames a successful reply: the type goes first, then whatever `write` adds, in the order in
// which the client's ReadReply and its callers take it apart. The reply is laid over the request,
// so nothing in `write` may still read request fields. If `write` throws, FinishMessage is not
// reached and AnswerRequest replies with the error instead.
template <typename Writer>
void WriteReply(const MessageBuffer& out, Writer&& write) {
  BufferView reply = BufferView::StartMessage(out);
  reply.Write(ReplyType::Result);
  write(reply);
  reply.FinishMessage();
}

// A text of the client as the driver manager takes it: a pointer (null for an absent text)
// and a length without the terminator the client always adds.
template <typename Text>
class TextArgument {
 public:
  using Unit = typename Text::value_type;
  // Presence is decided before the terminator is dropped, which keeps an empty text apart from an
  // absent one. Three units "ab" and a terminator give length 2; a lone terminator gives a
  // non-null pointer and length 0; no units at all give a null pointer.
  explicit TextArgument(Text text) : text_(std::move(text)), present_(!text_.empty()) {
    if (present_ && text_.back() == 0) text_.pop_back();
  }
  template <typename Char>
  const Char* Pointer() const {
    // The pointer leads into text_, so it holds only while this object stays where it is: a short
    // string keeps its characters inside the object, and a move would leave the pointer behind.
    return present_ ? reinterpret_cast<const Char*>(text_.c_str()) : nullptr;
  }
  std::int64_t Length() const { return present_ ? static_cast<std::int64_t>(text_.size()) : 0; }

 private:
  // Must be declared before present_: members are initialised in this order, and present_ is
  // computed from the text already moved in here.
  Text text_;
  bool present_;
};

// The units of a driver's output text up to and including its terminator, within the room the
// caller gave (a text without terminator fills the room).
std::u16string TerminatedText(const std::vector<char16_t>& units, std::int64_t room) {
  // A room of 4 over "abc" and its terminator yields 4 units, terminator included; a room of 3
  // over "abcd" finds no terminator and yields "abc". The room is also held to the size of the
  // vector, so a caller's length beyond it reads nothing outside. Zero or negative room yields an
  // empty text.
  if (room <= 0) return {};
  const auto limit = std::min<std::size_t>(static_cast<std::size_t>(room), units.size());
  auto end = std::find(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(limit), u'\0');
  if (end != units.begin() + static_cast<std::ptrdiff_t>(limit)) ++end;
  return std::u16string(units.begin(), end);
}

// The same rule for narrow text, where the room counts bytes; the two overloads must stay alike,
// since WriteDiagnostic picks one by character width alone.
std::string TerminatedText(const std::vector<char>& bytes, std::int64_t room) {
  if (room <= 0) return {};
  const auto limit = std::min<std::size_t>(static_cast<std::size_t>(room), bytes.size());
  auto end = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(limit), '\0');
  if (end != bytes.begin() + static_cast<std::ptrdiff_t>(limit)) ++end;
  return std::string(bytes.begin(), end);
}

// Output buffers of the driver's text calls: zeroed, with room for the caller's length.
template <typename Unit>
std::vector<Unit> TextBuffer(std::int64_t units) {
  // The extra unit keeps the vector from being empty, so data() can be handed to the driver and
  // element 0 can be read even when no room was asked for: a length of -1 or 0 gives 1 unit, 10
  // gives 11.
  return std::vector<Unit>(static_cast<std::size_t>(std::max<std::int64_t>(units, 0)) + 1, Unit{});
}

// How the raw bytes a driver call left in ValueStorage are to be read. The kind is chosen from the
// requested attribute before the call, because it also decides which buffer length the driver is
// told.
enum class ValueKind { Text, Int16, Int32, UInt32 };

// The driver returns information values without a type, so the type must be known from the
// request. The listed texts and 16-bit values follow the ODBC definitions; an information type in
// neither list is read as an unsigned 32-bit value, so a new text or 16-bit type has to be added
// here to travel correctly.
ValueKind KindOfInformation(SQLUSMALLINT type) {
  switch (type) {
    case SQL_ACCESSIBLE_PROCEDURES: case SQL_ACCESSIBLE_TABLES: case SQL_CATALOG_NAME:
    case SQL_CATALOG_NAME_SEPARATOR: case SQL_CATALOG_TERM: case SQL_COLLATION_SEQ: case SQL_COLUMN_ALIAS:
    case SQL_DATA_SOURCE_NAME: case SQL_DATA_SOURCE_READ_ONLY: case SQL_DATABASE_NAME: case SQL_DBMS_NAME:
    case SQL_DBMS_VER: case SQL_DESCRIBE_PARAMETER: case SQL_DM_VER: case SQL_DRIVER_NAME:
    case SQL_DRIVER_ODBC_VER: case SQL_DRIVER_VER: case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_IDENTIFIER_QUOTE_CHAR: case SQL_INTEGRITY: case SQL_KEYWORDS: case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG: case SQL_MULT_RESULT_SETS: case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_NEED_LONG_DATA_LEN: case SQL_ODBC_VER: case SQL_ORDER_BY_COLUMNS_IN_SELECT: case SQL_OUTER_JOINS:
    case SQL_PROCEDURE_TERM: case SQL_PROCEDURES: case SQL_ROW_UPDATES: case SQL_SCHEMA_TERM:
    case SQL_SEARCH_PATTERN_ESCAPE: case SQL_SERVER_NAME: case SQL_SPECIAL_CHARACTERS: case SQL_TABLE_TERM:
    case SQL_USER_NAME: case SQL_XOPEN_CLI_YEAR:
      return ValueKind::Text;
    case SQL_ACTIVE_ENVIRONMENTS: case SQL_CATALOG_LOCATION: case SQL_CONCAT_NULL_BEHAVIOR:
    case SQL_CORRELATION_NAME: case SQL_CURSOR_COMMIT_BEHAVIOR: case SQL_CURSOR_ROLLBACK_BEHAVIOR:
    case SQL_FILE_USAGE: case SQL_GROUP_BY: case SQL_IDENTIFIER_CASE: case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_COLUMN_NAME_LEN: case SQL_MAX_COLUMNS_IN_GROUP_BY: case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY: case SQL_MAX_COLUMNS_IN_SELECT: case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_CONCURRENT_ACTIVITIES: case SQL_MAX_CURSOR_NAME_LEN: case SQL_MAX_DRIVER_CONNECTIONS:
    case SQL_MAX_IDENTIFIER_LEN: case SQL_MAX_PROCEDURE_NAME_LEN: case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN: case SQL_MAX_TABLES_IN_SELECT: case SQL_MAX_USER_NAME_LEN:
    case SQL_NON_NULLABLE_COLUMNS: case SQL_NULL_COLLATION: case SQL_QUOTED_IDENTIFIER_CASE:
    case SQL_TXN_CAPABLE: case SQL_ODBC_API_CONFORMANCE: case SQL_ODBC_SQL_CONFORMANCE:
    case SQL_ODBC_SAG_CLI_CONFORMANCE:
      return ValueKind::Int16;
    default: return ValueKind::UInt32;
  }
}

// Diagnostic fields need their own table, as identifiers here and information types overlap in
// number but not in meaning. SQL_DIAG_RETURNCODE is a SQLRETURN and so 16 bits wide; GetDiagField
// treats the row counts among the rest once more after RecordOf.
ValueKind KindOfDiagnosticField(SQLSMALLINT identifier) {
  switch (identifier) {
    case SQL_DIAG_CLASS_ORIGIN: case SQL_DIAG_SUBCLASS_ORIGIN: case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: case SQL_DIAG_MESSAGE_TEXT: case SQL_DIAG_SQLSTATE: case SQL_DIAG_DYNAMIC_FUNCTION:
      return ValueKind::Text;
    case SQL_DIAG_RETURNCODE: return ValueKind::Int16;
    // The counts of rows (SQLLEN) have no wider tag: they travel as 32-bit values.
    default: return ValueKind::Int32;
  }
}

// Text attributes are the exception here; an attribute that is not listed is taken as an unsigned
// 32-bit number.
ValueKind KindOfConnectAttribute(SQLINTEGER attribute) {
  switch (attribute) {
    case SQL_ATTR_CURRENT_CATALOG: case SQL_ATTR_TRACEFILE: case SQL_ATTR_TRANSLATE_LIB: return ValueKind::Text;
    default: return ValueKind::UInt32;
  }
}

// A value the driver wrote into `storage`, as the record of its kind. Texts are cut to the
// caller's room in bytes.
ValueRecord RecordOf(ValueKind kind, bool wide, const std::vector<std::uint64_t>& storage, std::int64_t room) {
  // Callers use this whatever the driver call returned. The storage starts zeroed, so after an
  // unknown handle, when no call was made, the record holds 0 or an empty text of the right tag
  // instead of stray bytes.
  ValueRecord record;
  const auto* bytes = reinterpret_cast<const char*>(storage.data());
  switch (kind) {
    case ValueKind::Text:
      if (wide) {
        record.tag = static_cast<std::uint32_t>(ValueTag::WideText);
        // The storage is made of 64-bit words, so its contents are copied out instead of being
        // read through a pointer of another type. Four words give 32 bytes and thus 16 units.
        std::vector<char16_t> units(storage.size() * sizeof(std::uint64_t) / sizeof(char16_t));
        std::memcpy(units.data(), bytes, units.size() * sizeof(char16_t));
        // The room arrives in bytes and is halved into units: 10 bytes allow 5 units, and an odd
        // 11 allows 5 as well, so half a character is never sent.
        record.wide = TerminatedText(units, room / static_cast<std::int64_t>(sizeof(char16_t)));
      } else {
        record.tag = static_cast<std::uint32_t>(ValueTag::NarrowText);
        record.narrow = TerminatedText(std::vector<char>(bytes, bytes + storage.size() * sizeof(std::uint64_t)), room);
      }
      break;
    case ValueKind::Int16: {
      // The driver writes a number at the start of the storage, so the first bytes are copied into
      // a variable of exactly the value's width. Reading more than two bytes here would take in
      // storage that the driver did not set.
      std::int16_t value;
      std::memcpy(&value, bytes, sizeof value);
      record.tag = static_cast<std::uint32_t>(ValueTag::Int16);
      record.integer = value;
      break;
    }
    case ValueKind::Int32: {
      std::int32_t value;
      std::memcpy(&value, bytes, sizeof value);
      record.tag = static_cast<std::uint32_t>(ValueTag::Int32);
      record.integer = value;
      break;
    }
    case ValueKind::UInt32: {
      std::uint32_t value;
      std::memcpy(&value, bytes, sizeof value);
      record.tag = static_cast<std::uint32_t>(ValueTag::UInt32);
      record.integer = value;
      break;
    }
  }
  return record;
}

// Room for a value of any kind: the caller's length, at least 8 bytes, zeroed.
std::vector<std::uint64_t> ValueStorage(std::int64_t bufferLength) {
  // Whole 64-bit words keep the storage aligned for any of the numeric kinds. The two extra words
  // leave zeros behind the caller's length: 0 gives 16 bytes, 20 gives 2 + 2 words or 32 bytes, so
  // a text that fills its length still meets a terminator.
  return std::vector<std::uint64_t>(static_cast<std::size_t>(std::max<std::int64_t>(bufferLength, 0)) / 8 + 2, 0);
}

// Writes the diagnostic reply shared by SQLError and SQLGetDiagRec.
template <typename Unit>
void WriteDiagnostic(BufferView& reply, SQLRETURN result, const Unit* state, SQLINTEGER nativeError,
                     const std::vector<Unit>& message, SQLSMALLINT bufferLength, SQLSMALLINT textLength) {
  // The reply has the same fields in the same order whether or not a record was found; without
  // one, the state is six zero units and the number, text and length are zero or empty. What the
  // driver may have left in its output arguments is not passed on then.
  const bool filled = Succeeded(result);
  reply.Write<std::int16_t>(result);
  Unit noState[6] = {};
  // Five characters of SQLSTATE and a terminator, sent as a fixed block without a length: 6 bytes
  // for narrow requests, 12 for wide ones. The receiver has to know the width from its own
  // request.
  reply.WriteBytes(filled ? state : noState, 6 * sizeof(Unit));
  reply.Write<std::int32_t>(filled ? nativeError : 0);
  // Decided at compile time, because each branch compiles for one character type alone:
  // TerminatedText returns a std::string or a std::u16string to match.
  if constexpr (sizeof(Unit) == 1) {
    reply.WriteNarrowText(filled ? TerminatedText(message, bufferLength) : std::string());
  } else {
    reply.WriteWideText(filled ? TerminatedText(message, bufferLength) : std::u16string());
  }
  // The length is the one the driver reported, which may exceed the text sent when the caller's
  // room cut it; the caller can see from it how much room the whole text needs.
  reply.Write<std::int16_t>(filled ? textLength : 0);
}

// Reads one diagnostic record into buffers of the request's character width (when `result` is
// still a success) and writes the reply; `fetch` makes the driver call with those buffers.
template <typename Unit, typename SqlChar, typename Fetch>
void FetchAndWriteDiagnostic(SQLRETURN result, SQLSMALLINT bufferLength, const MessageBuffer& out, Fetch&& fetch) {
  SqlChar state[6] = {};
  std::vector<Unit> message = TextBuffer<Unit>(bufferLength);
  SQLINTEGER nativeError = 0;
  SQLSMALLINT textLength = 0;
  // A handle already found to be unknown skips the driver: the lambdas passed in by GetDiagRec
  // dereference an optional that is empty in that case. The reply is then written with the
  // incoming result.
  if (result == SQL_SUCCESS) {
    // SQLError takes the record it returns. Return code, state, native error, text, its length.
    ReserveReply(out, 2 + sizeof state + 4 + 4 + message.size() * sizeof(Unit) + 2);
    result = fetch(state, &nativeError, reinterpret_cast<SqlChar*>(message.data()), &textLength);
  }
  WriteReply(out, [&](BufferView& reply) {
    WriteDiagnostic(reply, result, reinterpret_cast<Unit*>(state), nativeError, message, bufferLength, textLength);
  });
}

// A request that names a column and a buffer for it (SQLBindCol, SQLGetData): the statement, the
// column, the C type, and the room the server gives a value of it.
struct ColumnBufferRequest {
  std::int32_t statement = 0;
  std::uint16_t column = 0;
  SQLSMALLINT cType = 0;
  std::uint64_t capacity = 0;
};

// The order of these reads is the wire order and must not change, the skipped fields included:
// leaving out one of the repeated values would shift every read after it.
ColumnBufferRequest ReadColumnBufferRequest(BufferView& fields) {
  ColumnBufferRequest request;
  request.statement = fields.Read<std::int32_t>();
  request.column = fields.Read<std::uint16_t>();
  request.cType = fields.Read<std::int16_t>();
  fields.Read<std::uint16_t>();  // the descriptor repeats the column
  const auto bufferLength = fields.Read<std::int32_t>();
  fields.Read<std::int16_t>();  // and the C type
  // A negative length from the client counts as 0 before it becomes unsigned; otherwise -1 would
  // turn into a huge size. ValueCapacity then settles the size for the C type, and the upper limit
  // bounds what one request can make the server allocate.
  request.capacity = std::min(ValueCapacity(request.cType, static_cast<std::uint64_t>(std::max(bufferLength, 0))),
                              kLargestValueBuffer);
  return request;
}

// Whether a column of the statement's result has no buffer bound: its values are read with
// SQLGetData then. A result whose columns cannot be counted counts as one.
bool HasUnboundColumn(IKvOdbcBackEnd& odbc, const ServerStatement& statement) {
  SQLSMALLINT count = 0;
  // Answering true on failure makes Fetch send one row at a time, which is slower but leaves the
  // driver on the row that a following SQLGetData means.
  if (!Succeeded(odbc.SQLNumResultCols(statement.native, &count))) return true;
  for (SQLSMALLINT number = 1; number <= count; ++number) {
    // Columns are numbered from 1. With three result columns and buffers for 1 and 3, the loop
    // stops at 2 and answers true; a result without columns never enters the loop and answers
    // false.
    if (!statement.columns.contains(static_cast<std::uint16_t>(number))) return true;
  }
  return false;
}

}  // namespace

// The A and W forms of a call share a method and differ in the flag; related calls with the same
// fields share one that gets the code again. The switch has no default, so a code that matches no
// case falls through to the throw below, which AnswerRequest turns into an error reply.
void ShmRequestHandler::Handle(std::uint32_t code, BufferView& fields, const MessageBuffer& out) {
  switch (static_cast<ShmRequest>(code)) {
    case ShmRequest::ErrorA: return Error(false, fields, out);
    case ShmRequest::ErrorW: return Error(true, fields, out);
    case ShmRequest::GetInfoA: return GetInfo(false, fields, out);
    case ShmRequest::GetInfoW: return GetInfo(true, fields, out);
    case ShmRequest::FreeEnv: return Free(SQL_HANDLE_ENV, fields, out);
    case ShmRequest::FreeConnect: return Free(SQL_HANDLE_DBC, fields, out);
    case ShmRequest::AllocEnv: return AllocEnv(out);
    case ShmRequest::AllocConnect: return AllocConnect(fields, out);
    case ShmRequest::ConnectW: return ConnectW(fields, out);
    case ShmRequest::Disconnect: return Disconnect(fields, out);
    case ShmRequest::FreeStmt: return FreeStmt(fields, out);
    case ShmRequest::DataSourcesW: return DataSourcesW(fields, out);
    case ShmRequest::AllocStmt: return AllocStmt(fields, out);
    case ShmRequest::BindCol: return BindCol(fields, out);
    case ShmRequest::RowCount: return RowCount(fields, out);
    case ShmRequest::MoreResults: case ShmRequest::Cancel: case ShmRequest::PrepareW:
      return StatementCall(code, fields, out);
    case ShmRequest::ColumnsA: case ShmRequest::ColumnsW: case ShmRequest::TablesW:
      return Catalog(code, fields, out);
    case ShmRequest::NumResultCols: return NumResultCols(fields, out);
    case ShmRequest::DescribeParam: return DescribeParam(fields, out);
    case ShmRequest::ColAttributesW: return ColAttributesW(fields, out);
    case ShmRequest::DescribeColA: return DescribeCol(false, fields, out);
    case ShmRequest::DescribeColW: return DescribeCol(true, fields, out);
    case ShmRequest::GetDiagRecA: return GetDiagRec(false, fields, out);
    case ShmRequest::GetDiagRecW: return GetDiagRec(true, fields, out);
    case ShmRequest::GetDiagFieldA: return GetDiagField(false, fields, out);
    case ShmRequest::GetDiagFieldW: return GetDiagField(true, fields, out);
    case ShmRequest::SetConnectOptionW: return SetConnectOptionW(fields, out);
    case ShmRequest::SetStmtAttrW: return SetAttribute(SQL_HANDLE_STMT, fields, out);
    case ShmRequest::ExecDirectA: return ExecDirect(false, fields, out);
    case ShmRequest::ExecDirectW: return ExecDirect(true, fields, out);
    case ShmRequest::BindParameter: return BindParameter(fields, out);
    case ShmRequest::EndTran: return EndTran(fields, out);
    case ShmRequest::GetConnectAttrW: return GetConnectAttrW(fields, out);
    case ShmRequest::SetConnectAttrW: return SetAttribute(SQL_HANDLE_DBC, fields, out);
    case ShmRequest::Fetch: return Fetch(fields, out);
    case ShmRequest::GetData: return GetData(fields, out);
  }
  throw std::runtime_error("Unknown request code " + std::to_string(code));
}

// Serves SQLError, where the client may name an environment, a connection and a statement, each of
// them optional. The three are read before any is resolved, as they lie one after another in the
// request ahead of the buffer length.
void ShmRequestHandler::Error(bool wide, BufferView& fields, const MessageBuffer& out) {
  const auto environment = fields.ReadOptionalHandle();
  const auto connection = fields.ReadOptionalHandle();
  const auto statement = fields.ReadOptionalHandle();
  const auto bufferLength = fields.Read<std::int16_t>();
  // Each handle given must be known; an absent one is "none".
  SQLRETURN result = SQL_SUCCESS;
  // Captures `result` by reference, so one unknown handle among the three is enough to turn it
  // into SQL_INVALID_HANDLE. A known connection with an unknown statement therefore never reaches
  // the driver, which would otherwise be asked about the connection alone and consume its record.
  auto resolve = [&](const std::optional<std::int32_t>& handle, SQLSMALLINT type) {
    if (!handle.has_value()) return KvOdbcHandle();
    std::optional<KvOdbcHandle> native = handles_.Find(type, *handle);
    if (!native.has_value()) result = SQL_INVALID_HANDLE;
    return native.value_or(KvOdbcHandle());
  };
  const KvOdbcHandle nativeEnvironment = resolve(environment, SQL_HANDLE_ENV);
  const KvOdbcHandle nativeConnection = resolve(connection, SQL_HANDLE_DBC);
  const KvOdbcHandle nativeStatement = resolve(statement, SQL_HANDLE_STMT);
  if (wide) {
    // The template arguments pair the character type of the reply with the driver's own, so that
    // the same helper serves both widths. The buffer length counts characters here, not bytes.
    FetchAndWriteDiagnostic<char16_t, SQLWCHAR>(
        result, bufferLength, out,
        [&](SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT* textLength) {
          return odbc_.SQLErrorW(nativeEnvironment, nativeConnection, nativeStatement, state, nativeError, message,
                                 bufferLength, textLength);
        });
  } else {
    FetchAndWriteDiagnostic<char, SQLCHAR>(
        result, bufferLength, out,
        [&](SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT* textLength) {
          return odbc_.SQLErrorA(nativeEnvironment, nativeConnection, nativeStatement, state, nativeError, message,
                                 bufferLength, textLength);
        });
  }
}

// Unlike SQLError this call names one handle and a record number, and reading a record leaves it
// in place. It still goes through the same helper, since the reply has the same form.
void ShmRequestHandler::GetDiagRec(bool wide, BufferView& fields, const MessageBuffer& out) {
  const auto handleType = fields.Read<std::int16_t>();
  const auto handle = fields.Read<std::int32_t>();
  const auto record = fields.Read<std::int16_t>();
  const auto bufferLength = fields.Read<std::int16_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(handleType, handle);
  // This result is what guards `*native` in the lambdas below: the helper calls them only for
  // SQL_SUCCESS, which is set here only when the handle was found.
  const SQLRETURN result = native.has_value() ? SQL_SUCCESS : SQL_INVALID_HANDLE;
  if (wide) {
    FetchAndWriteDiagnostic<char16_t, SQLWCHAR>(
        result, bufferLength, out,
        [&](SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT* textLength) {
          return odbc_.SQLGetDiagRecW(handleType, *native, record, state, nativeError, message, bufferLength,
                                      textLength);
        });
  } else {
    FetchAndWriteDiagnostic<char, SQLCHAR>(
        result, bufferLength, out,
        [&](SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT* textLength) {
          return odbc_.SQLGetDiagRecA(handleType, *native, record, state, nativeError, message, bufferLength,
                                      textLength);
        });
  }
}

// Fetches a single field of a diagnostic record, whose type depends on the identifier: the kind is
// found first, the driver writes into untyped storage, and RecordOf turns that into a tagged
// value. The buffer length is a 16-bit number, so the storage stays small without a further limit.
void ShmRequestHandler::GetDiagField(bool wide, BufferView& fields, const MessageBuffer& out) {
  const auto handleType = fields.Read<std::int16_t>();
  const auto handle = fields.Read<std::int32_t>();
  const auto record = fields.Read<std::int16_t>();
  const auto identifier = fields.Read<std::int16_t>();
  const auto bufferLength = fields.Read<std::int16_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(handleType, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  std::vector<std::uint64_t> storage = ValueStorage(bufferLength);
  SQLSMALLINT length = 0;
  const ValueKind kind = KindOfDiagnosticField(identifier);
  if (native.has_value()) {
    // Text fields get the caller's room; the others a buffer of their own width.
    const SQLSMALLINT room = kind == ValueKind::Text ? bufferLength : static_cast<SQLSMALLINT>(sizeof(SQLLEN));
    result = wide ? odbc_.SQLGetDiagFieldW(handleType, *native, record, identifier, storage.data(), room, &length)
                  : odbc_.SQLGetDiagFieldA(handleType, *native, record, identifier, storage.data(), room, &length);
  }
  ValueRecord value = RecordOf(kind, wide, storage, bufferLength);
  if (kind == ValueKind::Int32) {
    // Row counts are SQLLEN: read them whole and clamp them to the 32-bit field.
    SQLLEN wideValue = 0;
    // RecordOf took only four bytes of the value. A row count is as wide as SQLLEN, so it is read
    // again from the same storage, whose 16 bytes or more leave room for that copy.
    std::memcpy(&wideValue, storage.data(), sizeof wideValue);
    const bool isCount = identifier == SQL_DIAG_ROW_COUNT || identifier == SQL_DIAG_CURSOR_ROW_COUNT ||
                         identifier == SQL_DIAG_ROW_NUMBER;
    if (isCount) {
      // A count that does not fit is held at the nearest limit instead of losing its upper bits:
      // 5,000,000,000 rows become 2,147,483,647, where cutting to 32 bits would give the
      // misleading 705,032,704.
      value.integer = std::clamp<SQLLEN>(wideValue, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
    }
  }
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.WriteValueRecord(value);
    reply.Write<std::int16_t>(length);
  });
}

// Works like GetDiagField, with the kind taken from the information type. Nothing is reserved
// ahead of the call: asking for information changes no state, so a reply that fails for want of
// room loses nothing that cannot be asked again.
void ShmRequestHandler::GetInfo(bool wide, BufferView& fields, const MessageBuffer& out) {
  const auto connection = fields.Read<std::int32_t>();
  const auto infoType = fields.Read<std::uint16_t>();
  const auto bufferLength = fields.Read<std::int16_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_DBC, connection);
  SQLRETURN result = SQL_INVALID_HANDLE;
  std::vector<std::uint64_t> storage = ValueStorage(bufferLength);
  SQLSMALLINT length = 0;
  const ValueKind kind = KindOfInformation(infoType);
  if (native.has_value()) {
    // A caller without a buffer asks only for the length.
    SQLPOINTER value = kind != ValueKind::Text || bufferLength > 0 ? storage.data() : nullptr;
    // Only a text is limited by what the caller offered. A number gets the server's own room of
    // four bytes, so that a client that sent a buffer length of 0 for a numeric type still
    // receives its value.
    const SQLSMALLINT room = kind == ValueKind::Text ? bufferLength : static_cast<SQLSMALLINT>(sizeof(SQLUINTEGER));
    result = wide ? odbc_.SQLGetInfoW(*native, infoType, value, room, &length)
                  : odbc_.SQLGetInfoA(*native, infoType, value, room, &length);
  }
  // With a null buffer the storage stays zero and the text is empty, while `length` still carries
  // what the driver reported.
  const ValueRecord record = RecordOf(kind, wide, storage, bufferLength);
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.WriteValueRecord(record);
    reply.Write<std::int16_t>(length);
  });
}

// Frees an environment or a connection; Handle passes no other type, so whatever is not an
// environment is freed as a connection. Statements have their own path in FreeStmt.
void ShmRequestHandler::Free(SQLSMALLINT handleType, BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(handleType, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (native.has_value()) {
    result = handleType == SQL_HANDLE_ENV ? odbc_.SQLFreeEnv(*native) : odbc_.SQLFreeConnect(*native);
    // The number is also dropped when the driver itself calls the handle invalid, as nothing
    // stands behind it any more. After any other failure, such as a connection still open, it
    // stays so that the client can read diagnostics and try again.
    if (Succeeded(result) || result == SQL_INVALID_HANDLE) {
      // The statements go before their connection, since they are found by its number. Left
      // behind, they would keep native handles that died with the connection.
      if (handleType == SQL_HANDLE_DBC) handles_.RemoveStatementsOf(handle);
      handles_.Remove(handle);
    }
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

// The only request without fields: there is no handle to look up yet. The client receives a number
// from the handle table, not the native handle, and sends that number in later requests; 0 goes
// back when the allocation failed.
void ShmRequestHandler::AllocEnv(const MessageBuffer& out) {
  KvOdbcHandle native;
  const SQLRETURN result = odbc_.SQLAllocEnv(&native);
  const std::int32_t handle = Succeeded(result) ? handles_.AddEnvironment(native) : 0;
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.Write(handle);
  });
}

void ShmRequestHandler::AllocConnect(BufferView& fields, const MessageBuffer& out) {
  const auto environment = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_ENV, environment);
  SQLRETURN result = SQL_INVALID_HANDLE;
  std::int32_t handle = 0;
  if (native.has_value()) {
    KvOdbcHandle connection;
    result = odbc_.SQLAllocConnect(*native, &connection);
    // Entered in the table only after success, so a failed allocation leaves no number behind and
    // the reply carries 0 beside the return code.
    if (Succeeded(result)) handle = handles_.AddConnection(connection);
  }
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.Write(handle);
  });
}

void ShmRequestHandler::ConnectW(BufferView& fields, const MessageBuffer& out) {
  const auto connection = fields.Read<std::int32_t>();
  // The three texts are copied out of the request, in wire order, before the connection is even
  // looked up. A text the client left out becomes a null pointer and not an empty string, which
  // the driver manager can tell apart.
  const TextArgument dataSource(fields.ReadWideText());
  const TextArgument user(fields.ReadWideText());
  const TextArgument password(fields.ReadWideText());
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_DBC, connection);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (native.has_value()) {
    // No lengths go along with these texts: their end is the terminator that c_str() supplies, the
    // client's own having been removed by TextArgument.
    result = odbc_.SQLConnectW(*native, dataSource.Pointer<SQLWCHAR>(), user.Pointer<SQLWCHAR>(),
                               password.Pointer<SQLWCHAR>());
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

// The connection keeps its number and may be connected again; only its statements leave the table,
// and only after a disconnect that succeeded. A refused one, for instance with a transaction open,
// leaves them usable.
void ShmRequestHandler::Disconnect(BufferView& fields, const MessageBuffer& out) {
  const auto connection = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_DBC, connection);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (native.has_value()) {
    result = odbc_.SQLDisconnect(*native);
    // The driver manager frees a connection's statements with its disconnect.
    if (Succeeded(result)) handles_.RemoveStatementsOf(connection);
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

void ShmRequestHandler::FreeStmt(BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const auto option = fields.Read<std::uint16_t>();
  // Holding a shared_ptr keeps the statement and its buffers alive to the end of this method, even
  // after handles_.Remove has taken the table's own reference away.
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (statement != nullptr) {
    result = odbc_.SQLFreeStmt(statement->native, option);
    if (result == SQL_INVALID_HANDLE) handles_.Remove(handle);
    if (Succeeded(result)) {
      // The server's record follows the driver, never the other way round: buffers are released
      // only once the driver has given up its pointers to them. Clearing them before the call, or
      // after one that failed, would let a later fetch or execution use freed memory.
      switch (option) {
        // Closing ends the result but not the bindings, so columns and parameters stay for the
        // next execution; just the batch size starts over.
        case SQL_CLOSE: statement->rowsPerReply = kFirstRowsPerReply; break;
        case SQL_DROP: handles_.Remove(handle); break;
        case SQL_UNBIND: statement->columns.clear(); break;
        case SQL_RESET_PARAMS: statement->parameters.clear(); break;
        default: break;
      }
    }
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

void ShmRequestHandler::DataSourcesW(BufferView& fields, const MessageBuffer& out) {
  const auto environment = fields.Read<std::int32_t>();
  const auto direction = fields.Read<std::uint16_t>();
  const auto nameLength = fields.Read<std::int16_t>();
  const auto descriptionLength = fields.Read<std::int16_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_ENV, environment);
  SQLRETURN result = SQL_INVALID_HANDLE;
  std::vector<char16_t> name = TextBuffer<char16_t>(nameLength);
  std::vector<char16_t> description = TextBuffer<char16_t>(descriptionLength);
  SQLSMALLINT nameOut = 0;
  SQLSMALLINT descriptionOut = 0;
  if (native.has_value()) {
    // Each call moves on to the next data source. Return code, then each text with its length.
    ReserveReply(out, 2 + (4 + name.size() * sizeof(char16_t) + 2) + (4 + description.size() * sizeof(char16_t) + 2));
    // The room reserved counts the buffers' full size: lengths of 32 and 128 give 33 and 129
    // units, so 2 + (4 + 66 + 2) + (4 + 258 + 2) = 338 bytes. A reply that found no room after
    // this call would make the client skip a data source.
    result = odbc_.SQLDataSourcesW(*native, direction, reinterpret_cast<SQLWCHAR*>(name.data()), nameLength,
                                   &nameOut, reinterpret_cast<SQLWCHAR*>(description.data()), descriptionLength,
                                   &descriptionOut);
  }
  // The texts are sent only after success; at the end of the list the client gets the return code
  // with two empty texts. The lengths start at 0, so they are defined even when no call was made.
  const bool filled = Succeeded(result);
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.WriteWideText(filled ? TerminatedText(name, nameLength) : std::u16string());
    reply.Write<std::int16_t>(nameOut);
    reply.WriteWideText(filled ? TerminatedText(description, descriptionLength) : std::u16string());
    reply.Write<std::int16_t>(descriptionOut);
  });
}

void ShmRequestHandler::AllocStmt(BufferView& fields, const MessageBuffer& out) {
  const auto connection = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_DBC, connection);
  SQLRETURN result = SQL_INVALID_HANDLE;
  std::int32_t handle = 0;
  if (native.has_value()) {
    KvOdbcHandle statement;
    result = odbc_.SQLAllocStmt(*native, &statement);
    if (Succeeded(result)) {
      // The connection's number is stored with the statement; RemoveStatementsOf finds it by that
      // number when the connection is closed or freed.
      handle = handles_.AddStatement(statement, connection);
      // The lookup cannot come back empty here, as the entry was made on the line before. It is
      // needed because AddStatement returns the number and not the statement.
      handles_.FindStatement(handle)->rowsPerReply = kFirstRowsPerReply;
    }
  }
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.Write(handle);
  });
}

// Binds a column to a buffer in the server, as the client's own address means nothing in this
// process. The driver fills that buffer on each SQLFetch, and Fetch copies it into the reply under
// the column's number.
void ShmRequestHandler::BindCol(BufferView& fields, const MessageBuffer& out) {
  const ColumnBufferRequest request = ReadColumnBufferRequest(fields);
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(request.statement);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (statement != nullptr) {
    // The buffer is a heap object of its own, so the addresses given to the driver stay valid
    // while its unique_ptr moves into the map. If the binding fails it is freed here, and the
    // column keeps its former buffer.
    auto buffer = std::make_unique<ServerBuffer>(request.cType, request.capacity);
    result = odbc_.SQLBindCol(statement->native, request.column, request.cType, buffer->Data(),
                              static_cast<SQLLEN>(request.capacity), buffer->Indicator());
    // The earlier buffer stays while the driver may still point at it.
    if (Succeeded(result)) statement->columns[request.column] = std::move(buffer);
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

void ShmRequestHandler::RowCount(BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_STMT, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  SQLLEN count = 0;
  if (native.has_value()) result = odbc_.SQLRowCount(*native, &count);
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    // Sent with 64 bits, wide enough for an SQLLEN, so this reply needs none of the clamping that
    // GetDiagField applies to row counts.
    reply.Write<std::int64_t>(count);
  });
}

// SQLMoreResults, SQLCancel and SQLPrepareW: a statement, a text for the last, a return code.
void ShmRequestHandler::StatementCall(std::uint32_t code, BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  std::optional<TextArgument<std::u16string>> text;
  // Only PrepareW carries a text; reading one for the other two would run past the end of their
  // fields. The default branch below relies on this when it dereferences the optional: Handle
  // sends just three codes here, and the other two have cases of their own.
  if (code == static_cast<std::uint32_t>(ShmRequest::PrepareW)) text.emplace(fields.ReadWideText());
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (statement != nullptr) {
    switch (static_cast<ShmRequest>(code)) {
      case ShmRequest::MoreResults: result = odbc_.SQLMoreResults(statement->native); break;
      case ShmRequest::Cancel: result = odbc_.SQLCancel(statement->native); break;
      default:
        result = odbc_.SQLPrepareW(statement->native, text->Pointer<SQLWCHAR>(),
                                   static_cast<SQLINTEGER>(text->Length()));
        break;
    }
    // A next result or a new statement text starts with a small batch again. A cancel does not
    // lead to another result by itself, so it leaves the batch size alone. The reset does not
    // depend on the return code.
    if (code != static_cast<std::uint32_t>(ShmRequest::Cancel)) statement->rowsPerReply = kFirstRowsPerReply;
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

// Serves the catalog calls, which share one shape: a statement and four text arguments. For
// SQLColumns the last one is the column name, for SQLTables the table type.
void ShmRequestHandler::Catalog(std::uint32_t code, BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const bool narrow = code == static_cast<std::uint32_t>(ShmRequest::ColumnsA);
  std::vector<TextArgument<std::string>> narrowTexts;
  std::vector<TextArgument<std::u16string>> wideTexts;
  // All four texts are in place before a pointer is taken from any of them. The vectors move their
  // elements when they grow, and a pointer into a short string would not survive that.
  for (int i = 0; i < 4; ++i) {
    if (narrow) {
      narrowTexts.emplace_back(fields.ReadNarrowText());
    } else {
      wideTexts.emplace_back(fields.ReadWideText());
    }
  }
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (statement != nullptr) {
    // These calls take 16-bit lengths, so a text of more than 32767 units cannot be described to
    // them. The conversion throws while the arguments are being formed, before the driver is
    // called, and the client gets an error instead of a search by a wrapped length.
    auto length = [](const auto& text) { return NarrowOrThrow<SQLSMALLINT>(text.Length()); };
    if (narrow) {
      result = odbc_.SQLColumnsA(statement->native, narrowTexts[0].Pointer<SQLCHAR>(), length(narrowTexts[0]),
                                 narrowTexts[1].Pointer<SQLCHAR>(), length(narrowTexts[1]),
                                 narrowTexts[2].Pointer<SQLCHAR>(), length(narrowTexts[2]),
                                 narrowTexts[3].Pointer<SQLCHAR>(), length(narrowTexts[3]));
    } else if (code == static_cast<std::uint32_t>(ShmRequest::ColumnsW)) {
      result = odbc_.SQLColumnsW(statement->native, wideTexts[0].Pointer<SQLWCHAR>(), length(wideTexts[0]),
                                 wideTexts[1].Pointer<SQLWCHAR>(), length(wideTexts[1]),
                                 wideTexts[2].Pointer<SQLWCHAR>(), length(wideTexts[2]),
                                 wideTexts[3].Pointer<SQLWCHAR>(), length(wideTexts[3]));
    } else {
      result = odbc_.SQLTablesW(statement->native, wideTexts[0].Pointer<SQLWCHAR>(), length(wideTexts[0]),
                                wideTexts[1].Pointer<SQLWCHAR>(), length(wideTexts[1]),
                                wideTexts[2].Pointer<SQLWCHAR>(), length(wideTexts[2]),
                                wideTexts[3].Pointer<SQLWCHAR>(), length(wideTexts[3]));
    }
    // A catalog call opens a result set of its own, which is fetched like that of a query and so
    // begins with the first batch size.
    statement->rowsPerReply = kFirstRowsPerReply;
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

void ShmRequestHandler::NumResultCols(BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_STMT, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  SQLSMALLINT count = 0;
  if (native.has_value()) result = odbc_.SQLNumResultCols(*native, &count);
  // The count is 0 both for a statement without a result and for a failed call; the return code
  // ahead of it tells the two apart.
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.Write<std::int16_t>(count);
  });
}

void ShmRequestHandler::DescribeParam(BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const auto parameter = fields.Read<std::uint16_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_STMT, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  // The outputs were set to zero above, so an unknown statement, or a driver that leaves some of
  // them untouched, sends zeros and not leftover values. The size travels with 64 bits, matching
  // an SQLULEN.
  if (native.has_value()) result = odbc_.SQLDescribeParam(*native, parameter, &sqlType, &size, &digits, &nullable);
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.Write<std::int16_t>(sqlType);
    reply.Write<std::uint64_t>(size);
    reply.Write<std::int16_t>(digits);
    reply.Write<std::int16_t>(nullable);
  });
}

void ShmRequestHandler::ColAttributesW(BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const auto column = fields.Read<std::uint16_t>();
  const auto field = fields.Read<std::uint16_t>();
  const auto bufferLength = fields.Read<std::int16_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_STMT, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  // The length is in bytes here while the vector counts units: 20 bytes give 10 units and the
  // spare one, 22 bytes in all. An odd 21 also gives 22 bytes, so the driver's byte limit stays
  // within the vector.
  std::vector<char16_t> text = TextBuffer<char16_t>(bufferLength / 2);
  SQLSMALLINT length = 0;
  SQLLEN number = 0;
  if (native.has_value()) {
    // The call answers through either the text or the number, depending on the field asked for.
    // Both go into the reply, and the client takes the one that its field calls for.
    result = odbc_.SQLColAttributesW(*native, column, field, text.data(), std::max<SQLSMALLINT>(bufferLength, 0),
                                     &length, &number);
  }
  // A numeric attribute leaves the text alone: nothing to copy then.
  const bool hasText = Succeeded(result) && (length > 0 || text[0] != u'\0');
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.WriteWideText(hasText ? TerminatedText(text, bufferLength / 2) : std::u16string());
    reply.Write<std::int16_t>(length);
    reply.Write<std::int64_t>(number);
  });
}

void ShmRequestHandler::DescribeCol(bool wide, BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const auto column = fields.Read<std::uint16_t>();
  const auto bufferLength = fields.Read<std::int16_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_STMT, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  // Both vectors exist whatever the width, but the one not wanted is asked for 0 units and holds a
  // single one. The length counts characters in this call, so it sizes either vector without being
  // halved as in ColAttributesW.
  std::vector<char16_t> wideName = TextBuffer<char16_t>(wide ? bufferLength : 0);
  std::vector<char> narrowName = TextBuffer<char>(wide ? 0 : bufferLength);
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  if (native.has_value()) {
    result = wide ? odbc_.SQLDescribeColW(*native, column, reinterpret_cast<SQLWCHAR*>(wideName.data()),
                                          bufferLength, &nameLength, &sqlType, &size, &digits, &nullable)
                  : odbc_.SQLDescribeColA(*native, column, reinterpret_cast<SQLCHAR*>(narrowName.data()),
                                          bufferLength, &nameLength, &sqlType, &size, &digits, &nullable);
  }
  const bool filled = Succeeded(result);
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    if (wide) {
      reply.WriteWideText(filled ? TerminatedText(wideName, bufferLength) : std::u16string());
    } else {
      reply.WriteNarrowText(filled ? TerminatedText(narrowName, bufferLength) : std::string());
    }
    // The length is the driver's own figure for the whole name and may exceed the text before it,
    // which was cut to the caller's room.
    reply.Write<std::int16_t>(nameLength);
    reply.Write<std::int16_t>(sqlType);
    reply.Write<std::uint64_t>(size);
    reply.Write<std::int16_t>(digits);
    reply.Write<std::int16_t>(nullable);
  });
}

void ShmRequestHandler::SetConnectOptionW(BufferView& fields, const MessageBuffer& out) {
  const auto connection = fields.Read<std::int32_t>();
  const auto option = fields.Read<std::uint16_t>();
  const ValueRecord value = fields.ReadValueRecord();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_DBC, connection);
  SQLRETURN result = SQL_INVALID_HANDLE;
  // This older call takes its value as an SQLULEN, so the record's integer is passed by value;
  // SetAttribute has to put the same integer into a pointer.
  if (native.has_value()) result = odbc_.SQLSetConnectOptionW(*native, option, static_cast<SQLULEN>(value.integer));
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

// SQLSetStmtAttrW and SQLSetConnectAttrW: an integer attribute value.
void ShmRequestHandler::SetAttribute(SQLSMALLINT handleType, BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const auto attribute = fields.Read<std::int32_t>();
  const ValueRecord value = fields.ReadValueRecord();
  const auto stringLength = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(handleType, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (native.has_value()) {
    // ODBC passes an integer attribute in the pointer argument itself. The number is therefore
    // converted into a pointer value, not stored somewhere with its address handed over.
    auto* pointer = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(value.integer));
    result = handleType == SQL_HANDLE_STMT ? odbc_.SQLSetStmtAttrW(*native, attribute, pointer, stringLength)
                                           : odbc_.SQLSetConnectAttrW(*native, attribute, pointer, stringLength);
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

// Runs a statement text with the parameter values sent along. First the values go into the bound
// buffers, then room for the reply is reserved, then the driver runs, and last the output values
// are read from the same buffers. Moving the reservation behind the execution could lose the
// outcome of a statement that has already changed data.
void ShmRequestHandler::ExecDirect(bool wide, BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  std::optional<TextArgument<std::string>> narrowText;
  std::optional<TextArgument<std::u16string>> wideText;
  if (wide) {
    wideText.emplace(fields.ReadWideText());
  } else {
    narrowText.emplace(fields.ReadNarrowText());
  }
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (statement != nullptr) {
    // The input values go into the server's parameter buffers before the reply overwrites them.
    const auto count = fields.Read<std::uint32_t>();
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto number = fields.Read<std::uint16_t>();
      const auto indicator = fields.Read<std::int32_t>();
      const auto byteCount = fields.Read<std::uint32_t>();
      const std::uint8_t* bytes = fields.ReadBytes(byteCount);
      auto found = statement->parameters.find(number);
      // The sizes and types needed to hand a value to the driver come from the earlier
      // BindParameter, so a value without one has nowhere to go. The throw comes before the
      // execution: values already copied stay in their buffers, but the statement has not run.
      if (found == statement->parameters.end()) {
        throw std::runtime_error("A value was sent for parameter " + std::to_string(number) + ", which is not bound");
      }
      ServerParameter& parameter = found->second;
      if (byteCount > parameter.buffer->Capacity()) {
        // A longer value than the buffer the client named (input data needs none): bind a
        // buffer that holds it.
        auto larger = std::make_unique<ServerBuffer>(parameter.buffer->CType(), byteCount);
        // The rest of the binding is repeated as it was recorded, with just the buffer and its
        // size new: a value of 500 bytes for a buffer of 100 gets one of 500.
        SQLRETURN rebound = odbc_.SQLBindParameter(statement->native, number, parameter.ioType,
                                                   parameter.buffer->CType(), parameter.sqlType, parameter.columnSize,
                                                   parameter.decimalDigits, larger->Data(),
                                                   static_cast<SQLLEN>(byteCount), larger->Indicator());
        if (!Succeeded(rebound)) {
          throw std::runtime_error("Parameter " + std::to_string(number) + " could not take a value of " +
                                   std::to_string(byteCount) + " bytes");
        }
        // The old buffer is freed by this assignment, after the driver has accepted the new
        // address. Should the binding above fail, the old one is still in place and still the one
        // the driver knows.
        parameter.buffer = std::move(larger);
      }
      // The indicator is stored as the client sent it and not derived from the byte count, so that
      // a marker such as SQL_NULL_DATA (-1) reaches the driver.
      std::memcpy(parameter.buffer->Data(), bytes, byteCount);
      *parameter.buffer->Indicator() = indicator;
    }
    statement->rowsPerReply = kFirstRowsPerReply;
    // Return code, the output values, the flags.
    std::uint64_t outputs = 2 + 4 + 1;
    // Adds the largest size each output value can take to the 7 bytes of return code, count and
    // flags: two outputs of at most 20 and 30 bytes make 57. Pure input parameters are not sent
    // back and need no room.
    for (const auto& [number, parameter] : statement->parameters) {
      if (parameter.ioType != SQL_PARAM_INPUT) outputs += parameter.buffer->MaxWrittenSize();
    }
    ReserveReply(out, outputs);
    result = wide ? odbc_.SQLExecDirectW(statement->native, wideText->Pointer<SQLWCHAR>(),
                                         NarrowOrThrow<SQLINTEGER>(wideText->Length()))
                  : odbc_.SQLExecDirectA(statement->native, narrowText->Pointer<SQLCHAR>(),
                                         NarrowOrThrow<SQLINTEGER>(narrowText->Length()));
  }
  // A statement that succeeded without diagnostic and opened no result needs no close. (Asked
  // only then: the question would replace a diagnostic.)
  SQLSMALLINT resultColumns = -1;
  // The order of the conditions matters: the column count is asked only after a plain SQL_SUCCESS.
  // The -1 stands for an unknown count and is restored when the question fails, so that a value
  // the driver left behind cannot pass for 0.
  if (statement != nullptr && result == SQL_SUCCESS &&
      odbc_.SQLNumResultCols(statement->native, &resultColumns) != SQL_SUCCESS) {
    resultColumns = -1;
  }
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    // Output values exist only after a call that succeeded.
    std::vector<std::pair<std::uint16_t, const ServerBuffer*>> outputs;
    if (statement != nullptr && Succeeded(result)) {
      for (const auto& [number, parameter] : statement->parameters) {
        if (parameter.ioType != SQL_PARAM_INPUT) outputs.emplace_back(number, parameter.buffer.get());
      }
    }
    // The count is written even when it is 0, so the flags byte that follows is found in the same
    // way after a success and after a failure.
    reply.Write(NarrowOrThrow<std::uint32_t>(outputs.size()));
    for (const auto& [number, buffer] : outputs) buffer->WriteValue(reply, number);
    // Only a count known to be 0 sets the flag. After SQL_SUCCESS_WITH_INFO the question was not
    // asked and the count is still -1, so the client is not told that there is no result.
    reply.Write<std::uint8_t>(resultColumns == 0 ? kExecutedWithoutResult : 0);
  });
}

// Records a parameter and binds it to a buffer in the server; the value itself comes later, with
// ExecDirect. The whole description is kept because ExecDirect may have to repeat the binding with
// a larger buffer, and it also shows which parameters are to be sent back.
void ShmRequestHandler::BindParameter(BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const auto number = fields.Read<std::uint16_t>();
  ServerParameter parameter;
  parameter.ioType = fields.Read<std::int16_t>();
  const auto valueType = fields.Read<std::int16_t>();
  parameter.sqlType = fields.Read<std::int16_t>();
  parameter.columnSize = fields.Read<std::uint64_t>();
  parameter.decimalDigits = fields.Read<std::int16_t>();
  fields.Read<std::uint16_t>();  // the descriptor repeats the number
  parameter.bufferLength = fields.Read<std::int32_t>();
  fields.Read<std::int16_t>();  // and the C type
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (statement != nullptr) {
    // As for columns, a negative length counts as 0 and the size has an upper limit. The limit
    // applies to this first buffer; ExecDirect sizes a replacement by the value it has actually
    // received.
    const std::uint64_t capacity = std::min(
        ValueCapacity(valueType, static_cast<std::uint64_t>(std::max<std::int64_t>(parameter.bufferLength, 0))),
        kLargestValueBuffer);
    parameter.buffer = std::make_unique<ServerBuffer>(valueType, capacity);
    result = odbc_.SQLBindParameter(statement->native, number, parameter.ioType, valueType, parameter.sqlType,
                                    parameter.columnSize, parameter.decimalDigits, parameter.buffer->Data(),
                                    static_cast<SQLLEN>(capacity), parameter.buffer->Indicator());
    // Moving the description moves only the unique_ptr, so the data and indicator addresses just
    // given to the driver stay valid. Any earlier buffer for this number is released here, once
    // the driver has taken the new one; after a failure it remains.
    if (Succeeded(result)) statement->parameters[number] = std::move(parameter);
  }
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

void ShmRequestHandler::EndTran(BufferView& fields, const MessageBuffer& out) {
  const auto handleType = fields.Read<std::int16_t>();
  const auto handle = fields.Read<std::int32_t>();
  const auto completion = fields.Read<std::int16_t>();
  // The client chooses whether an environment or a connection ends its transaction, so the type
  // comes from the request and the lookup uses type and number together.
  const std::optional<KvOdbcHandle> native = handles_.Find(handleType, handle);
  SQLRETURN result = SQL_INVALID_HANDLE;
  if (native.has_value()) result = odbc_.SQLEndTran(handleType, *native, completion);
  WriteReply(out, [&](BufferView& reply) { reply.Write<std::int16_t>(result); });
}

void ShmRequestHandler::GetConnectAttrW(BufferView& fields, const MessageBuffer& out) {
  const auto connection = fields.Read<std::int32_t>();
  const auto attribute = fields.Read<std::int32_t>();
  const auto bufferLength = fields.Read<std::int32_t>();
  const std::optional<KvOdbcHandle> native = handles_.Find(SQL_HANDLE_DBC, connection);
  SQLRETURN result = SQL_INVALID_HANDLE;
  const ValueKind kind = KindOfConnectAttribute(attribute);
  // The length is a 32-bit number from the client and would otherwise decide the size of an
  // allocation, so it is limited first. ValueStorage then takes care of a negative one.
  std::vector<std::uint64_t> storage = ValueStorage(std::min<std::int32_t>(bufferLength, kLargestValueBuffer));
  SQLINTEGER length = 0;
  if (native.has_value()) {
    // The same limit as for the storage, so the driver is never told of more room than there is.
    // Numbers get the room of an SQLULEN, as some connection attributes are that wide.
    const SQLINTEGER room = kind == ValueKind::Text ? std::min<std::int32_t>(bufferLength, kLargestValueBuffer)
                                                    : static_cast<SQLINTEGER>(sizeof(SQLULEN));
    result = odbc_.SQLGetConnectAttrW(*native, attribute, storage.data(), room, &length);
  }
  // The length goes in without the limit; TerminatedText also stops at the end of the storage, so
  // a larger number lengthens nothing.
  const ValueRecord record = RecordOf(kind, true, storage, bufferLength);
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    reply.WriteValueRecord(record);
    reply.Write<std::int32_t>(length);
  });
}

void ShmRequestHandler::GetData(BufferView& fields, const MessageBuffer& out) {
  const ColumnBufferRequest request = ReadColumnBufferRequest(fields);
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(request.statement);
  SQLRETURN result = SQL_INVALID_HANDLE;
  // Unlike a bound column's buffer this one lives for a single request: SQLGetData writes during
  // the call, so the driver needs no address afterwards. Columns bound on the statement are left
  // untouched.
  ServerBuffer buffer(request.cType, request.capacity);
  if (statement != nullptr) {
    // Each call moves on in the value: its reply must find room. A part whose length the driver
    // does not report is sent with the whole buffer, where nothing but the driver's terminator is
    // zero past the text, so the client finds its end as it would in its own buffer.
    ReserveReply(out, sizeof(std::int16_t) + buffer.MaxWrittenSize());
    std::memset(buffer.Data(), 0xFF, request.capacity);
    result = odbc_.SQLGetData(statement->native, request.column, request.cType, buffer.Data(),
                              static_cast<SQLLEN>(request.capacity), buffer.Indicator());
  }
  WriteReply(out, [&](BufferView& reply) {
    reply.Write<std::int16_t>(result);
    // Without success, as with SQL_NO_DATA once a value has been read to its end, the reply
    // consists of the return code alone; the fill bytes in the buffer are not sent.
    if (Succeeded(result)) buffer.WriteValue(reply, request.column);
  });
}

// Sends several rows in one reply, each as a return code, a count of values and the values. The
// client keeps the reply and serves its own fetches from it through ServeCachedRow, so the last
// row sent must be one after which the driver's position and diagnostics are still right for the
// client.
void ShmRequestHandler::Fetch(BufferView& fields, const MessageBuffer& out) {
  const auto handle = fields.Read<std::int32_t>();
  const std::shared_ptr<ServerStatement> statement = handles_.FindStatement(handle);
  WriteReply(out, [&](BufferView& reply) {
    if (statement == nullptr) {
      reply.Write<std::int16_t>(SQL_INVALID_HANDLE);
      reply.Write<std::uint32_t>(0);
      return;
    }
    // The most one row can take: 6 bytes for its return code and count, and the largest size of
    // each bound value. Bound columns of at most 10 and 50 bytes make 66.
    std::uint64_t largestRow = sizeof(std::int16_t) + sizeof(std::uint32_t);
    for (const auto& [number, buffer] : statement->columns) largestRow += buffer->MaxWrittenSize();
    // With an unbound column the client will call SQLGetData for the current row, so the driver
    // must not run ahead of it: one row goes per reply. Otherwise the recorded batch size applies,
    // raised to 8 where it is smaller, as it is after a reply of one row.
    const std::uint32_t rows =
        HasUnboundColumn(odbc_, *statement) ? 1 : std::max(statement->rowsPerReply, kFirstRowsPerReply);
    for (std::uint32_t row = 0; row < rows; ++row) {
      // A row once fetched must be sent: fetch only what surely fits, in room reserved for it.
      if (row > 0 && reply.Remaining() < largestRow) break;
      try {
        reply.ReserveAhead(largestRow);
      } catch (const OdbcCallError&) {
        // The rows so far go; the next reply starts at the buffer's start again.
        if (row > 0) break;
        // For the first row there is nothing to send yet, so the error goes to the client. No row
        // is lost, as SQLFetch has not been called.
        throw;
      }
      const SQLRETURN result = odbc_.SQLFetch(statement->native);
      reply.Write<std::int16_t>(result);
      // The end of the data or an error is sent as a row of its own with no values, behind the
      // rows already written. ServeCachedRow insists that nothing follows such a row, so the loop
      // has to stop here.
      if (!Succeeded(result)) {
        reply.Write<std::uint32_t>(0);
        break;
      }
      reply.Write(NarrowOrThrow<std::uint32_t>(statement->columns.size()));
      bool cut = false;
      for (const auto& [number, buffer] : statement->columns) {
        buffer->WriteValue(reply, number);
        // The remaining values of the row are still written after a cut one has been found; the
        // flag ends the reply only behind the complete row.
        cut = cut || buffer->HoldsCutText();
      }
      // The diagnostics of a row with information belong to it, and a row with a text cut (or of
      // a length not reported) is read again where the driver stands: it ends the reply.
      if (result != SQL_SUCCESS || cut) break;
    }
    // Grows from the number of rows planned, not from those sent: a batch of 16 that ended after 3
    // rows is still followed by one of up to 32. Executing, preparing, a catalog call, moving to
    // the next result or closing sets it back to 8.
    statement->rowsPerReply = std::min(rows * 2, kMostRowsPerReply);
  });
}

}  // namespace Kelvarin
