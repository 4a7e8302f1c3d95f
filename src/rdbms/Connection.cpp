/*
 * Opens, wraps and closes an ODBC connection and reads facts about the database behind it. The
 * connecting factory allocates a handle, connects it and only then builds the object, so a failed
 * attempt leaves no Connection behind. The name and version getters share one routine that reads
 * an information text, and type detection searches four of those texts for known product words.
 */
#include "rdbms/Connection.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "rdbms/Environment.h"
#include "rdbms/Statement.h"

namespace Kelvarin::Rdbms {
namespace {

bool ContainsAny(std::wstring_view text, std::initializer_list<std::wstring_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [text](std::wstring_view needle) { return text.find(needle) != std::wstring_view::npos; });
}

}  // namespace

// The tests are independent, so one input can yield several codes. A DBMS text "SQL Server 1" with
// a driver text "IBM x" gives 3, then 2.
std::vector<std::int32_t> DetectDatabaseTypes(std::wstring_view dbms, std::wstring_view driver) {
  std::vector<std::int32_t> types;
  if (ContainsAny(dbms, {L"Oracle"})) types.push_back(5);
  // The search is case-sensitive, hence the listed spellings. Db2 is the one type that is also
  // looked for in the driver text.
  const std::initializer_list<std::wstring_view> db2 = {L"DB2", L"Db2", L"IBM", L"Ibm"};
  if (ContainsAny(dbms, db2) || ContainsAny(driver, db2)) types.push_back(3);
  if (ContainsAny(dbms, {L"Sql Server", L"SQL SERVER", L"SQLSRV", L"SQL Server"})) types.push_back(2);
  if (ContainsAny(dbms, {L"Teradata", L"TDATA"})) types.push_back(4);
  return types;
}

Connection::Connection(std::shared_ptr<IEnvironment> environment, KvOdbcHandle handle, bool notOwned)
    : environment_(std::move(environment)), handle_(handle), notOwned_(notOwned) {}

std::shared_ptr<Connection> Connection::Create(std::shared_ptr<IEnvironment> environment,
                                               const std::wstring& dataSource, const std::wstring& user,
                                               const std::wstring& password, DsnArchitecture architecture) {
  // The cast gives null for a null pointer as well as for another IEnvironment type, so both end
  // in the exception below.
  auto* odbcEnvironment = dynamic_cast<Environment*>(environment.get());
  if (odbcEnvironment == nullptr) throw std::runtime_error("Invalid environment object passed to Connection constructor");

  KvOdbcHandle handle;
  SQLRETURN result = Kelvarin::SQLAllocConnect(odbcEnvironment->GetHandle(), &handle);
  if (!Succeeded(result)) {
    // No connection handle exists yet, so the records come from the environment handle.
    throw ExceptionBase(result, L"Failed to allocate a new SQL Connection handle", *odbcEnvironment);
  }
  result = Kelvarin::SQLConnectWithArchitectureW(handle, Platform::ToSqlWide(dataSource), Platform::ToSqlWide(user),
                                                 Platform::ToSqlWide(password), architecture);
  if (!Succeeded(result)) {
    // The reasons must be read before the handle is freed, because its diagnostic records go with
    // it. They travel in the message text, while the exception itself collects the environment's
    // records.
    std::wstring reasons = FormatDiagnosticRecords(CollectDiagnosticRecords(SQL_HANDLE_DBC, handle));
    Kelvarin::SQLFreeConnect(handle);
    std::wstring message = L"Failed to connect to the Data Source [" + Platform::EscapeControlCharacters(dataSource) +
                           L"] as [" + Platform::EscapeControlCharacters(user) + L"]";
    if (!reasons.empty()) message += L"\nConnection Error Message: " + reasons + L"\n";
    throw ExceptionBase(result, message, *odbcEnvironment);
  }
  return std::shared_ptr<Connection>(new Connection(std::move(environment), handle, false));
}

std::shared_ptr<Connection> Connection::CreateFromHandle(KvOdbcHandle connection,
                                                         std::shared_ptr<IEnvironment> environment) {
  return std::shared_ptr<Connection>(new Connection(std::move(environment), connection, true));
}

// ODBC requires the disconnect before the handle is freed. The member environment_ is released
// only after this body, so the environment outlasts the connection handle.
Connection::~Connection() {
  if (notOwned_) return;
  Kelvarin::SQLDisconnect(handle_);
  Kelvarin::SQLFreeConnect(handle_);
}

// shared_from_this needs a shared_ptr owner, which the private constructor and the two factories
// guarantee.
std::shared_ptr<IStatement> Connection::CreateStatement() { return Statement::Create(shared_from_this()); }

DiagnosticRecords Connection::GetDiagnostics() const { return CollectDiagnosticRecords(SQL_HANDLE_DBC, handle_); }

std::shared_ptr<IEnvironment> Connection::GetEnvironment() const { return environment_; }

std::wstring Connection::GetInfoString(SQLUSMALLINT infoType) const {
  constexpr const wchar_t* kFailure = L"Unable to retrieve connection information";
  SQLSMALLINT length = 0;
  // The first call passes no buffer and only asks for the length, which ODBC counts in bytes
  // without the terminator.
  SQLRETURN result = Kelvarin::SQLGetInfoW(handle_, infoType, nullptr, 0, &length);
  if (!Succeeded(result)) throw ExceptionBase(result, kFailure, *this);

  // Room for the text and its terminator; a length the driver cannot have meant is refused by it.
  const auto bufferLength = static_cast<SQLSMALLINT>(length + 2);
  // The buffer is counted in two-byte units, with one to spare. For "Oracle" the length is 12,
  // bufferLength is 14 and the vector holds 8 zeroed units.
  std::vector<SQLWCHAR> buffer(std::max<SQLSMALLINT>(bufferLength, 2) / 2 + 1);
  result = Kelvarin::SQLGetInfoW(handle_, infoType, buffer.data(), bufferLength, &length);
  if (!Succeeded(result)) throw ExceptionBase(result, kFailure, *this);
  if (length % 2 != 0) {
    throw ExceptionBase(result, L"Uneven number of bytes returned for wide character string", *this);
  }
  // The second call sets the length anew, so it is limited again: a negative one gives an empty
  // text, and one beyond the buffer stops at its last unit but one.
  const std::size_t characters = std::min<std::size_t>(std::max<SQLSMALLINT>(length, 0) / 2, buffer.size() - 1);
  return Platform::FromSqlWide(buffer.data(), static_cast<std::ptrdiff_t>(characters));
}

std::vector<std::int32_t> Connection::GetDatabaseTypes() const {
  std::wstring dbmsVersion = GetDbmsVersion();
  std::wstring dbmsName = GetDbmsName();
  std::wstring driverVersion = GetDriverVersion();
  std::wstring driverName = GetDriverName();
  return DetectDatabaseTypes(dbmsName + L" " + dbmsVersion, driverName + L" " + driverVersion);
}

std::wstring Connection::GetDriverName() const { return GetInfoString(SQL_DRIVER_NAME); }
std::wstring Connection::GetDriverVersion() const { return GetInfoString(SQL_DRIVER_VER); }
std::wstring Connection::GetDatabaseName() const { return GetInfoString(SQL_DATABASE_NAME); }
std::wstring Connection::GetDbmsName() const { return GetInfoString(SQL_DBMS_NAME); }
std::wstring Connection::GetDbmsVersion() const { return GetInfoString(SQL_DBMS_VER); }
std::wstring Connection::GetServerName() const { return GetInfoString(SQL_SERVER_NAME); }

}  // namespace Kelvarin::Rdbms
