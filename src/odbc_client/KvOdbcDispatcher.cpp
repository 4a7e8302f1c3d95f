/*
 * Hands ODBC calls made with the dispatcher's own handles to one of several back ends, swapping
 * each handle for the back end and the handle that back end knows. The environment, connection and
 * statement tables, the handle counter and the shared back-end environments are guarded by one
 * mutex, which is let go before a back end is called. A connection gets its back end at connect;
 * options set earlier wait in its record and are replayed then, and statements copy the binding of
 * their connection. Most entry points run inside Guarded, which turns exceptions into return codes
 * and keeps the dispatcher's own error on the handle. The diagnostic calls look at that kept error
 * first and ask the back end when there is none.
 */
#include "odbc_client/KvOdbcDispatcher.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_client/KvOdbcDirectBackEnd.h"
#include "odbc_client/KvOdbcHandleClosers.h"
#include "odbc_client/KvOdbcShmBackEnd.h"
#include "platform/Precondition.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// A free that the back end did not refuse: the handle is gone (or was never known to it).
bool FreeAccepted(SQLRETURN result) { return Succeeded(result) || result == SQL_INVALID_HANDLE; }

// Feeds the message of InvalidHandleException; a type without a case appears as its number, so
// type 7 with handle 12 reads "Invalid 7 handle: 12".
std::string HandleKind(SQLSMALLINT handleType) {
  switch (handleType) {
    case SQL_HANDLE_ENV: return "environment";
    case SQL_HANDLE_DBC: return "connection";
    case SQL_HANDLE_STMT: return "statement";
    default: return std::to_string(handleType);
  }
}

// How a refusal speaks of the text it refused: with the text written out, with only the NUL's
// place (a statement, which its caller logs anyway), or with neither (a password).
enum class RefusedText { Shown, Placed, Hidden };

// What a refusal calls a text: what it is, the text written out when it is shown, and whose it is
// when `owner` says ("the source connection "Src"").
std::wstring RefusedName(std::wstring_view what, std::wstring_view value, RefusedText shown, std::wstring_view owner) {
  // With what "user", value "bob", RefusedText::Shown and owner "connection X" this builds: user
  // "bob" of the connection X. With Placed or Hidden the quoted part is left out.
  std::wstring named(what);
  if (shown == RefusedText::Shown) named += L" \"" + Platform::EscapeControlCharacters(value) + L"\"";
  if (!owner.empty()) named += L" of the " + std::wstring(owner);
  return named;
}

// The refusal of a text an ODBC call would carry with a NUL inside it: the driver manager, a driver
// or the server program may end it there and act on the part before it, a statement or a logon
// nobody wrote, so the call is refused before anything is sent.
std::optional<std::wstring> NulTextRefusal(std::wstring_view value, std::wstring_view what, RefusedText shown,
                                           std::wstring_view outcome, std::wstring_view owner = {}) {
  // Placed and Shown both let the place of the NUL be told; Hidden alone withholds it, since the
  // place would give away part of a password's shape.
  return Platform::NulRefusal(RefusedName(what, value, shown, owner), value, shown != RefusedText::Hidden, outcome);
}

// The most UTF-16 units a 16-bit length carries (SQLConnect's texts, a catalog call's names).
constexpr std::size_t kLongestShortText = std::numeric_limits<SQLSMALLINT>::max();

// The refusal of a text that an ODBC call carries with a 16-bit length (`carrier` names the call,
// "a logon"): a NUL inside it, or more units than the length holds, which would arrive cut. A long
// text is never written out, and a hidden one's length is not told either.
std::optional<std::wstring> ShortTextRefusal(std::wstring_view value, std::wstring_view what, RefusedText shown,
                                             std::wstring_view owner, std::wstring_view carrier,
                                             std::wstring_view outcome) {
  // The NUL test goes first, so a text that has a NUL and is also too long is refused for the NUL.
  if (auto refusal = NulTextRefusal(value, what, shown, outcome, owner)) return refusal;
  // The length is counted after conversion to UTF-16, the form the call carries. A character
  // outside the basic plane takes two units there, so the count can be higher than value.size().
  const std::size_t units = Platform::ToSqlWide(value).size();
  // The limit itself still fits: 32767 units pass and 32768 are refused.
  if (units <= kLongestShortText) return std::nullopt;
  // For a 40000-unit user the pieces join to "The user of the ... is 40000 characters long, more
  // than the 32767 characters a logon carries: nothing was connected." For a password the middle
  // is just "is longer", without the number.
  const std::wstring length = shown == RefusedText::Hidden
                                  ? L" is longer"
                                  : Platform::Format(L" is %d characters long, more", static_cast<long long>(units));
  // Hidden is passed whatever `shown` says, which is what keeps a text of more than 32767 units
  // out of the message.
  return L"The " + RefusedName(what, value, RefusedText::Hidden, owner) + length +
         Platform::Format(L" than the %d characters ", static_cast<long long>(kLongestShortText)) +
         std::wstring(carrier) + L" carries: " + std::wstring(outcome);
}

// The call refused (SQLSTATE HY090) for its text; `length` is in units, or SQL_NTS (no NUL inside).
void RefuseNul(const SQLWCHAR* text, std::ptrdiff_t length, std::wstring_view what, RefusedText shown,
               std::wstring_view outcome) {
  // A negative length such as SQL_NTS means the text ends at its first NUL, so it cannot hold one
  // inside. A null text has nothing to test and is left to the back end.
  if (text == nullptr || length < 0) return;
  if (auto refusal = NulTextRefusal(Platform::FromSqlWide(text, length), what, shown, outcome)) {
    // Guarded catches this, keeps it as the handle's own diagnostic and returns SQL_ERROR, so the
    // caller reads the reason through the usual diagnostic calls.
    throw OdbcCallError("HY090", Platform::ToUtf8(*refusal));
  }
}

constexpr std::wstring_view kNotSent = L"it was not sent.";
// Shared by StatementRefusal and the execute and prepare calls, so a caller who asks beforehand
// gets the same wording as one who just makes the call.
constexpr std::wstring_view kStatement = L"statement";

// The names a catalog call looks up, each refused by KvOdbcDispatcher::CatalogNameRefusal.
struct CatalogName {
  // Null when the caller gives no such name; the entry is then skipped.
  const SQLWCHAR* text;
  // In UTF-16 units; a negative value such as SQL_NTS also skips the entry.
  SQLSMALLINT length;
  // The kind of name, such as "table", which CatalogNameRefusal extends to "table name of the
  // catalog call".
  const wchar_t* what;
};
// Tests the names in list order and throws for the first one refused, so one message names one
// argument even if several are bad.
void RefuseCatalogNames(std::initializer_list<CatalogName> names) {
  for (const CatalogName& name : names) {
    if (name.text == nullptr || name.length < 0) continue;
    if (auto refusal = KvOdbcDispatcher::CatalogNameRefusal(name.what, Platform::FromSqlWide(name.text, name.length))) {
      throw OdbcCallError("HY090", Platform::ToUtf8(*refusal));
    }
  }
}

// The order of this list counts twice: FindBackEnd returns the first back end of a matching
// architecture, and the destructor takes the back ends down in the same order.
std::vector<std::unique_ptr<IKvOdbcBackEnd>> BackEndsOfThisBuild() {
  std::vector<std::unique_ptr<IKvOdbcBackEnd>> backEnds;
  backEnds.push_back(std::make_unique<KvOdbcShmBackEnd>(DsnArchitecture::Bits32));
  backEnds.push_back(std::make_unique<KvOdbcDirectBackEnd>());
  return backEnds;
}

// A text into a caller's buffer of `capacity` units with its terminator, cut to fit; whether it
// was cut. Without a buffer nothing is written and nothing is cut.
bool CopyCutText(const std::u16string& text, SQLWCHAR* buffer, std::size_t capacity) {
  if (buffer == nullptr) return false;
  // Has to come before the subtraction below: with capacity 0, `capacity - 1` would wrap to the
  // largest size_t and the whole text would be copied.
  if (capacity == 0) return !text.empty();
  // One unit is kept back for the terminator. "Hello" with capacity 4 becomes "Hel" plus the
  // terminator and counts as cut; with capacity 6 it fits whole.
  const std::size_t copied = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), copied, buffer);
  buffer[copied] = 0;
  return copied < text.size();
}

// The dispatcher keeps its diagnostics in UTF-8, while the W calls hand out UTF-16.
std::u16string SqlText(const std::string& utf8) { return Platform::ToSqlWide(Platform::FromUtf8(utf8)); }

// Gives the length of the whole text, not of the part that fitted, so a caller can size a second
// try. `unitSize` 1 counts units and sizeof(SQLWCHAR) counts bytes; with two-byte units 5 units
// give 10, and 20000 units would give 40000 but are capped at 32767 to fit the result type.
SQLSMALLINT TextLength(const std::u16string& text, std::size_t unitSize) {
  return static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size() * unitSize, SHRT_MAX));
}

// A function-local static is built on first use, so the sink can be set from another file's static
// initialisation. It starts empty, which HandleFatalException tests for.
KvOdbcDispatcher::FatalMessageSink& FatalSink() {
  static KvOdbcDispatcher::FatalMessageSink sink;
  return sink;
}

}  // namespace

// The assignment takes no lock, so it belongs before other threads start to make ODBC calls. An
// empty sink leaves standard error as the one place for the message.
void KvOdbcDispatcher::SetFatalMessageSink(FatalMessageSink sink) { FatalSink() = std::move(sink); }

// Lets a caller ask about a statement without sending it: nothing is thrown and no diagnostic is
// kept. There is no length limit because a statement travels with a 32-bit length.
std::optional<std::wstring> KvOdbcDispatcher::StatementRefusal(std::wstring_view text) {
  return NulTextRefusal(text, kStatement, RefusedText::Placed, kNotSent);
}

// Works without a handle, so it serves both callers who ask beforehand and RefuseCatalogNames. The
// name is written out in a NUL refusal; the owner stays empty.
std::optional<std::wstring> KvOdbcDispatcher::CatalogNameRefusal(std::wstring_view kind, std::wstring_view name) {
  return ShortTextRefusal(name, std::wstring(kind) + L" name of the catalog call", RefusedText::Shown, {},
                          L"a catalog call", kNotSent);
}

// Tests data source, user and password in that order and returns the first refusal. `connection`
// says whose logon it is and may be empty, as SQLConnectWithArchitectureW passes it.
std::optional<std::wstring> KvOdbcDispatcher::LogonRefusal(std::wstring_view connection, std::wstring_view dataSource,
                                                           std::wstring_view user, std::wstring_view password) {
  constexpr std::wstring_view kLogon = L"a logon", kNotConnected = L"nothing was connected.";
  if (auto refusal =
          ShortTextRefusal(dataSource, L"data source name", RefusedText::Shown, connection, kLogon, kNotConnected)) {
    return refusal;
  }
  if (auto refusal = ShortTextRefusal(user, L"user", RefusedText::Shown, connection, kLogon, kNotConnected)) {
    return refusal;
  }
  // Hidden keeps the password's text, the place of a NUL and its length out of the message, which
  // may end up in a log or a diagnostic record.
  return ShortTextRefusal(password, L"password", RefusedText::Hidden, connection, kLogon, kNotConnected);
}

// Both guards catch this type ahead of their catch-all and answer SQL_INVALID_HANDLE. The message
// is dropped there, because an unknown handle has no record to keep it on.
KvOdbcDispatcher::InvalidHandleException::InvalidHandleException(SQLSMALLINT handleType, KvOdbcHandle handle)
    : std::logic_error("Invalid " + HandleKind(handleType) + " handle: " + std::to_string(handle.Value())) {}

// The language makes the first call build the object once, even when several threads arrive
// together.
KvOdbcDispatcher& KvOdbcDispatcher::Instance() {
  static KvOdbcDispatcher instance(BackEndsOfThisBuild());
  return instance;
}

// Takes ownership of the back ends. The handle records hold plain pointers into this list, so the
// list must not change while handles exist.
KvOdbcDispatcher::KvOdbcDispatcher(std::vector<std::unique_ptr<IKvOdbcBackEnd>> backEnds)
    : backEnds_(std::move(backEnds)) {}

// Back ends go in list order.
KvOdbcDispatcher::~KvOdbcDispatcher() {
  // The order is spelled out because the standard does not fix the order in which a vector
  // destroys its elements.
  for (auto& backEnd : backEnds_) backEnd.reset();
}

// Frame for the calls that do work on a handle: it clears the dispatcher's own diagnostic, runs
// `body` and maps what is thrown. InvalidHandleException becomes SQL_INVALID_HANDLE, OdbcCallError
// becomes a kept diagnostic and SQL_ERROR, and everything else, std::logic_error included, ends
// the process. An OdbcCallError is thus the way to report a failure the caller can recover from.
template <typename Body>
SQLRETURN KvOdbcDispatcher::Guarded(SQLSMALLINT handleType, KvOdbcHandle handle, Body&& body) {
  try {
    // The diagnostic calls prefer the dispatcher's own error, so one left from an earlier call
    // would hide what the back end says about this one. For an unknown handle this does nothing,
    // and the lookup in `body` then throws.
    SetOwnDiagnostic(handleType, handle, std::nullopt);
    return body();
  } catch (const InvalidHandleException&) {
    return SQL_INVALID_HANDLE;
  } catch (const OdbcCallError& error) {
    // Locks held in `body` were released while the exception unwound, so taking the mutex again
    // here is possible. The error stays on the handle given to Guarded: a failed SQLAllocStmt is
    // read from the connection. The final false means SQLError has not taken the record yet.
    SetOwnDiagnostic(handleType, handle, OwnDiagnostic{error.State(), error.what(), error.SystemError(), false});
    return SQL_ERROR;
  } catch (...) {
    // Does not return: it aborts, which is why no return value follows.
    HandleFatalException(std::current_exception());
  }
}

// Frame for the calls that read diagnostics. Unlike Guarded it neither clears nor records an
// error, since either would destroy what the caller is about to read.
template <typename Body>
SQLRETURN KvOdbcDispatcher::GuardedDiagnosticCall(Body&& body) {
  try {
    return body();
  } catch (const InvalidHandleException&) {
    return SQL_INVALID_HANDLE;
  } catch (const OdbcCallError&) {
    return SQL_ERROR;
  } catch (...) {
    HandleFatalException(std::current_exception());
  }
}

// Runs from a catch block, after the failing body has unwound and dropped its locks; a caller
// still holding the mutex would block on the lock below. Threads that need the mutex afterwards
// wait until the process ends.
void KvOdbcDispatcher::HandleFatalException(std::exception_ptr exception) {
  std::wstring message = L"An internal error has occurred and this application will exit.\n\n";
  try {
    // Throwing the exception again is how its type is found: what() can be read from a
    // std::exception, and other types get a fixed text.
    std::rethrow_exception(exception);
  } catch (const std::exception& error) {
    message += Platform::FromUtf8(error.what());
  } catch (...) {
    message += L"Unknown exception";
  }
  // Taken and never released: only one thread writes a fatal message, then the process ends.
  mutex_.lock();
  // Written and flushed before the sink runs, so the message is out even if the sink throws or
  // hangs, and because abort need not flush streams.
  std::fputs((Platform::ToUtf8(message) + "\n").c_str(), stderr);
  std::fflush(stderr);
  // The sink runs with the mutex held. A sink that waited for another thread's ODBC call to finish
  // could therefore wait for ever.
  if (FatalSink()) {
    try {
      FatalSink()(message);
    } catch (...) {
      // The message is on standard error already; the end comes all the same.
    }
  }
  // Ends the process without running destructors of static objects, so the back ends are not taken
  // down in a state nobody can vouch for.
  std::abort();
}

// Needs no lock, since the list of back ends stays as the constructor left it.
IKvOdbcBackEnd& KvOdbcDispatcher::FindBackEnd(DsnArchitecture architecture) const {
  for (const auto& backEnd : backEnds_) {
    if (backEnd->GetArchitecture() == architecture) return *backEnd;
  }
  // Not an OdbcCallError: under Guarded, asking for an architecture that has no back end ends the
  // process instead of returning SQL_ERROR.
  throw std::runtime_error("No such back end available with that architecture");
}

// The caller holds the mutex. One counter serves environments, connections and statements and a
// freed number is not handed out again, so a stale handle is found unknown and does not land on a
// newer object.
KvOdbcHandle KvOdbcDispatcher::TakeNextHandle() { return KvOdbcHandle(nextHandle_++); }

// The caller holds the mutex and keeps it for as long as it uses the reference; another thread
// could erase the record after that.
KvOdbcDispatcher::EnvironmentRecord& KvOdbcDispatcher::LookUpEnvironment(KvOdbcHandle environment) {
  auto found = environments_.find(environment);
  if (found == environments_.end()) throw InvalidHandleException(SQL_HANDLE_ENV, environment);
  return found->second;
}

// The same rule as for LookUpEnvironment: mutex held, and the reference used under that same lock.
KvOdbcDispatcher::ConnectionRecord& KvOdbcDispatcher::LookUpConnection(KvOdbcHandle connection) {
  auto found = connections_.find(connection);
  if (found == connections_.end()) throw InvalidHandleException(SQL_HANDLE_DBC, connection);
  return found->second;
}

// Returns a copy, so the back end can be called after the mutex is let go. A null back end means
// the handle is known but not connected, which callers have to test for.
KvOdbcDispatcher::Binding KvOdbcDispatcher::FindConnectionBinding(KvOdbcHandle connection) {
  std::lock_guard lock(mutex_);
  const ConnectionRecord& record = LookUpConnection(connection);
  return {record.backEnd, record.backEndHandle};
}

// The back end here is not null, because a statement record is made from a connected connection.
// That is why the statement calls use the result without a test.
KvOdbcDispatcher::Binding KvOdbcDispatcher::FindStatementBinding(KvOdbcHandle statement) {
  std::lock_guard lock(mutex_);
  auto found = statements_.find(statement);
  if (found == statements_.end()) throw InvalidHandleException(SQL_HANDLE_STMT, statement);
  return {found->second.backEnd, found->second.backEndHandle};
}

// Finds whom to ask about a handle when the dispatcher holds no error of its own. An empty binding
// means the handle is known but no back end stands behind it yet.
KvOdbcDispatcher::Binding KvOdbcDispatcher::ResolveDiagnosticBinding(SQLSMALLINT handleType, KvOdbcHandle handle) {
  switch (handleType) {
    case SQL_HANDLE_ENV: {
      std::lock_guard lock(mutex_);
      const EnvironmentRecord& record = LookUpEnvironment(handle);
      // Before the first connect an environment has no back-end environment, so there is nobody to
      // ask.
      if (record.backEndEnvironments.empty()) return {};
      // The most recently bound back-end environment of this environment.
      const BackEndEnvironment& latest = *record.backEndEnvironments.back();
      return {latest.backEnd, latest.handle};
    }
    case SQL_HANDLE_DBC: return FindConnectionBinding(handle);
    case SQL_HANDLE_STMT: return FindStatementBinding(handle);
    default: throw InvalidHandleException(handleType, handle);
  }
}

// ---- Environments and connections ----

SQLRETURN KvOdbcDispatcher::SQLAllocEnv(KvOdbcHandle* environment) {
  // Stays outside Guarded because no handle exists yet on which an error could be kept. No back
  // end is called either: which one is needed is known at connect, where AcquireBackEndEnvironment
  // allocates its environment.
  if (environment == nullptr) return SQL_ERROR;
  std::lock_guard lock(mutex_);
  KvOdbcHandle handle = TakeNextHandle();
  environments_.emplace(handle, EnvironmentRecord{});
  *environment = handle;
  return SQL_SUCCESS;
}

SQLRETURN KvOdbcDispatcher::SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) {
  return Guarded(SQL_HANDLE_ENV, environment, [&] {
    // Set to null before the check and the lookup, so a caller that ignores a failure is left with
    // a null handle and not with an old value.
    if (connection != nullptr) *connection = KvOdbcHandle();
    KV_PRECONDITION(connection != nullptr);
    std::lock_guard lock(mutex_);
    // Called for its exception alone: an unknown environment is refused before a handle number is
    // spent.
    LookUpEnvironment(environment);
    KvOdbcHandle handle = TakeNextHandle();
    // Starts unbound: the null back end is what makes SQLSetConnectOptionW store options and
    // SQLDisconnect succeed without doing anything.
    connections_.emplace(handle, ConnectionRecord{nullptr, {}, environment, nullptr, {}, std::nullopt});
    *connection = handle;
    return SQL_SUCCESS;
  });
}

// A connection of the environment that already connected through this back end shares its
// back-end environment; otherwise a new one is allocated. Either way the connection is counted
// as a user from here on.
std::shared_ptr<KvOdbcDispatcher::BackEndEnvironment> KvOdbcDispatcher::AcquireBackEndEnvironment(
    KvOdbcHandle connection, IKvOdbcBackEnd& backEnd) {
  KvOdbcHandle owner;
  {
    // The lock covers the search only, because the allocation further down calls the back end.
    std::lock_guard lock(mutex_);
    owner = LookUpConnection(connection).environment;
    for (const auto& shared : LookUpEnvironment(owner).backEndEnvironments) {
      if (shared->backEnd == &backEnd) {
        // Counted under the same lock that found it, so the last other user cannot release the
        // environment between the search and the count.
        ++shared->connections;
        return shared;
      }
    }
  }
  // The mutex is free from here to the insertion, so two first connects at the same moment may
  // each allocate an environment. Both are listed and counted separately, and later connects share
  // the first in the list.
  KvOdbcHandle backEndEnvironment;
  SQLRETURN result = backEnd.SQLAllocEnv(&backEndEnvironment);
  if (!Succeeded(result)) {
    throw std::runtime_error("Unable to allocate back end environment handle: " + std::to_string(result));
  }
  // Frees the new handle if the insertion below fails, for instance because another thread has
  // freed the owning environment and LookUpEnvironment throws.
  auto environmentCloser = MakeScopeExitEnvHandleCloser(backEnd, backEndEnvironment);
  // The 1 counts the connection this is acquired for, and the false says the handle has not been
  // freed.
  auto shared = std::make_shared<BackEndEnvironment>(BackEndEnvironment{&backEnd, backEndEnvironment, owner, 1, false});
  {
    std::lock_guard lock(mutex_);
    LookUpEnvironment(owner).backEndEnvironments.push_back(shared);
  }
  // From here the listed record answers for the handle, so the closer must not free it too.
  environmentCloser.Dismiss();
  return shared;
}

// Under the mutex: one user fewer; the last one takes the back-end environment out of its
// environment record and returns it for freeing.
KvOdbcDispatcher::Binding KvOdbcDispatcher::ReleaseBackEndEnvironmentLocked(
    const std::shared_ptr<BackEndEnvironment>& shared) {
  // The null test must come first, as the decrement is part of the condition. With two users the
  // first release goes from 2 to 1 and returns an empty binding; the second goes from 1 to 0 and
  // returns the handle. If SQLFreeEnv has set `freed` meanwhile, the last user gets an empty
  // binding and the handle is not freed twice.
  if (shared == nullptr || --shared->connections > 0 || shared->freed) return {};
  // Marked before the handle is really freed, which the caller does after letting the mutex go.
  shared->freed = true;
  // The owning environment may have been freed already; then there is no list to take it from, but
  // the handle still has to be returned.
  if (auto owner = environments_.find(shared->owner); owner != environments_.end()) {
    std::erase(owner->second.backEndEnvironments, shared);
  }
  return {shared->backEnd, shared->handle};
}

// Gives up one use when a connect fails before the connection is bound. The count changes under
// the mutex, and the back end is called after it.
void KvOdbcDispatcher::ReleaseBackEndEnvironment(const std::shared_ptr<BackEndEnvironment>& shared) {
  Binding environment;
  {
    std::lock_guard lock(mutex_);
    environment = ReleaseBackEndEnvironmentLocked(shared);
  }
  FreeReleased({{}, environment});
}

// From here the connection record owns the back-end connection and the use of `shared`. The stored
// options are taken out under the same lock that sets the back end, so an option set by another
// thread is either in the returned list or goes straight to the back end; none falls between.
std::vector<KvOdbcDispatcher::PendingConnectOption> KvOdbcDispatcher::BindConnection(
    KvOdbcHandle connection, IKvOdbcBackEnd& backEnd, KvOdbcHandle backEndConnection,
    std::shared_ptr<BackEndEnvironment> shared) {
  std::lock_guard lock(mutex_);
  ConnectionRecord& record = LookUpConnection(connection);
  record.backEnd = &backEnd;
  record.backEndHandle = backEndConnection;
  record.backEndEnvironment = std::move(shared);
  return std::exchange(record.pendingOptions, {});
}

// Under the mutex: the connection's statements go, the connection becomes unbound and lets its
// back-end environment go.
KvOdbcDispatcher::ReleasedBinding KvOdbcDispatcher::UnbindConnectionLocked(KvOdbcHandle connection,
                                                                          ConnectionRecord& record) {
  // Removes just the dispatcher's records. The back-end statements are not freed here, so their
  // handles become unknown to callers at once.
  std::erase_if(statements_, [connection](const auto& entry) { return entry.second.connection == connection; });
  // The binding is copied before the fields below are cleared, so that the caller can free it once
  // the mutex is released.
  ReleasedBinding released{{record.backEnd, record.backEndHandle}, {}};
  released.environment = ReleaseBackEndEnvironmentLocked(record.backEndEnvironment);
  record.backEnd = nullptr;
  record.backEndHandle = KvOdbcHandle();
  record.backEndEnvironment.reset();
  return released;
}

// Call without the mutex, as it enters the back end. The connection goes before its environment,
// because ODBC does not free an environment that still has connections; a part with a null back
// end is skipped.
void KvOdbcDispatcher::FreeReleased(const ReleasedBinding& released) {
  // Results are of no use here: the handles are given up either way.
  if (released.connection.backEnd != nullptr) released.connection.backEnd->SQLFreeConnect(released.connection.handle);
  if (released.environment.backEnd != nullptr) released.environment.backEnd->SQLFreeEnv(released.environment.handle);
}

// A connect on a connection that is still bound first gives up the earlier back-end connection,
// so that it does not leak: its statements are dropped (a driver may refuse to disconnect while
// they exist, and their handles become unknown), it is disconnected (a failed earlier connect has
// nothing to close) and freed, and its back-end environment loses a user. When the back end
// refuses to free it, the connection stays bound to it and the refusal is returned.
SQLRETURN KvOdbcDispatcher::ReleaseEarlierBinding(KvOdbcHandle connection) {
  Binding earlier = FindConnectionBinding(connection);
  // The usual first connect: there is nothing to give up.
  if (earlier.backEnd == nullptr) return SQL_SUCCESS;
  std::vector<KvOdbcHandle> statements;
  {
    std::lock_guard lock(mutex_);
    // Taken out of the table under the lock while their back-end handles are collected, then
    // dropped in the back end after the lock is released. From here on no other thread can find
    // these statements.
    std::erase_if(statements_, [&](const auto& entry) {
      if (entry.second.connection != connection) return false;
      statements.push_back(entry.second.backEndHandle);
      return true;
    });
  }
  for (KvOdbcHandle statement : statements) earlier.backEnd->SQLFreeStmt(statement, SQL_DROP);
  SQLRETURN disconnected = earlier.backEnd->SQLDisconnect(earlier.handle);
  SQLRETURN freed = earlier.backEnd->SQLFreeConnect(earlier.handle);
  // When disconnecting failed too, its result is returned, since that is the likelier cause of the
  // refused free. If the disconnect succeeded, the caller gets the result of the free.
  if (!FreeAccepted(freed)) return Succeeded(disconnected) ? freed : disconnected;

  Binding environment;
  {
    std::lock_guard lock(mutex_);
    ConnectionRecord& record = LookUpConnection(connection);
    // The mutex was free during the back-end calls, so another thread may have disconnected or
    // connected again. The record is cleared only if it still holds the binding freed above.
    if (record.backEnd == earlier.backEnd && record.backEndHandle == earlier.handle) {
      // Just the environment part is used, because the back-end connection has been freed already
      // and FreeReleased would free it a second time.
      environment = UnbindConnectionLocked(connection, record).environment;
    }
  }
  FreeReleased({{}, environment});
  return SQL_SUCCESS;
}

SQLRETURN KvOdbcDispatcher::SQLConnectWithArchitectureW(KvOdbcHandle connection, std::u16string_view dataSource,
                                                        std::u16string_view user, std::u16string_view password,
                                                        DsnArchitecture architecture) {
  return Guarded(SQL_HANDLE_DBC, connection, [&] {
    // Tested before the earlier binding is given up, so a refused logon leaves an existing
    // connection as it was.
    if (auto refusal = LogonRefusal({}, Platform::FromSqlWide(dataSource), Platform::FromSqlWide(user),
                                    Platform::FromSqlWide(password))) {
      throw OdbcCallError("HY090", Platform::ToUtf8(*refusal));
    }
    // The back ends take null-terminated texts, which these now are whole.
    const std::u16string dataSourceText(dataSource), userText(user), passwordText(password);
    IKvOdbcBackEnd& backEnd = FindBackEnd(architecture);
    // If the old connection cannot be freed, the new connect stops here and the caller can read
    // the back end's reason, as the handle is still bound to it.
    if (SQLRETURN released = ReleaseEarlierBinding(connection); !Succeeded(released)) return released;

    std::shared_ptr<BackEndEnvironment> shared = AcquireBackEndEnvironment(connection, backEnd);
    // Gives back the use counted by AcquireBackEndEnvironment if a step fails before the
    // connection is bound.
    auto sharedRelease = Platform::MakeScopeExitThatSwallowsExceptions([&] { ReleaseBackEndEnvironment(shared); });
    KvOdbcHandle backEndConnection;
    SQLRETURN result = backEnd.SQLAllocConnect(shared->handle, &backEndConnection);
    if (!Succeeded(result)) return result;

    // Declared after sharedRelease and so run before it: on a failure the back-end connection is
    // freed first and its environment after.
    auto connectionCloser = MakeScopeExitDbcHandleCloser(backEnd, backEndConnection);
    // Throws when another thread has freed the connection meanwhile; both closers then clean up.
    // Once it returns, the record owns the two handles, so the closers are dismissed.
    std::vector<PendingConnectOption> options = BindConnection(connection, backEnd, backEndConnection, shared);
    connectionCloser.Dismiss();
    sharedRelease.Dismiss();

    // Options recorded before the connect reach the back end once, in call order, before it connects.
    for (const PendingConnectOption& pending : options) {
      result = backEnd.SQLSetConnectOptionW(backEndConnection, pending.option, pending.value);
      // The connection stays bound after a refused option, so the back end's diagnostics remain
      // readable. A later connect gives this binding up through ReleaseEarlierBinding, and the
      // options already handed over are not replayed.
      if (!Succeeded(result)) return result;
    }

    // Looked up again because the mutex was free while the options were set, and another thread
    // may have disconnected in that time.
    Binding bound = FindConnectionBinding(connection);
    if (bound.backEnd == nullptr) throw std::logic_error("The connection was disconnected while it connected");
    // A failed logon also leaves the connection bound, which lets the diagnostic calls reach the
    // back end that knows the reason.
    return bound.backEnd->SQLConnectW(bound.handle, AsSqlWChar(dataSourceText), AsSqlWChar(userText),
                                      AsSqlWChar(passwordText));
  });
}

SQLRETURN KvOdbcDispatcher::SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement) {
  return Guarded(SQL_HANDLE_DBC, connection, [&] {
    if (statement != nullptr) *statement = KvOdbcHandle();
    KV_PRECONDITION(statement != nullptr);
    Binding bound = FindConnectionBinding(connection);
    // A std::logic_error, so under Guarded a statement on an unconnected connection ends the
    // process and does not return SQL_ERROR.
    if (bound.backEnd == nullptr) throw std::logic_error("Attempting to allocate a statement on an unconnected handle");
    KvOdbcHandle backEndStatement;
    SQLRETURN result = bound.backEnd->SQLAllocStmt(bound.handle, &backEndStatement);
    if (!Succeeded(result)) return result;
    // Frees the back-end statement if adding the record below throws.
    auto statementCloser = MakeScopeExitStmtHandleCloser(*bound.backEnd, backEndStatement);
    {
      std::lock_guard lock(mutex_);
      KvOdbcHandle handle = TakeNextHandle();
      // The back end is copied into the record, so statement calls need one lookup and not a
      // second one for the connection.
      statements_.emplace(handle, StatementRecord{connection, bound.backEnd, backEndStatement, std::nullopt});
      *statement = handle;
    }
    statementCloser.Dismiss();
    // Passes on the back end's own result, so that SQL_SUCCESS_WITH_INFO is not lost.
    return result;
  });
}

SQLRETURN KvOdbcDispatcher::SQLDisconnect(KvOdbcHandle connection) {
  return Guarded(SQL_HANDLE_DBC, connection, [&] {
    Binding bound = FindConnectionBinding(connection);
    // Disconnecting an unbound connection counts as done. The cast is needed because the lambda's
    // return type is deduced, and all its returns must have the same type.
    if (bound.backEnd == nullptr) return static_cast<SQLRETURN>(SQL_SUCCESS);
    SQLRETURN result = bound.backEnd->SQLDisconnect(bound.handle);
    // On a refusal, for instance with a transaction still open, binding and statements stay as
    // they are and the caller can try again.
    if (!Succeeded(result)) return result;
    ReleasedBinding released;
    {
      std::lock_guard lock(mutex_);
      ConnectionRecord& record = LookUpConnection(connection);
      // Guards against another thread that has rebound the connection during the back-end call;
      // its new binding must not be cleared.
      if (record.backEnd == bound.backEnd && record.backEndHandle == bound.handle) {
        released = UnbindConnectionLocked(connection, record);
      }
    }
    // Frees the back-end connection as well, not just the session. The caller's handle stays valid
    // and may connect again, also through another back end.
    FreeReleased(released);
    return result;
  });
}

SQLRETURN KvOdbcDispatcher::SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    SQLRETURN result = bound.backEnd->SQLFreeStmt(bound.handle, option);
    // Other options, such as SQL_CLOSE, leave the statement in use, so its record stays. If the
    // back end does not know the handle, the record goes too; otherwise it could not be removed.
    if (option == SQL_DROP && FreeAccepted(result)) {
      std::lock_guard lock(mutex_);
      statements_.erase(statement);
    }
    return result;
  });
}

SQLRETURN KvOdbcDispatcher::SQLFreeConnect(KvOdbcHandle connection) {
  return Guarded(SQL_HANDLE_DBC, connection, [&] {
    Binding bound = FindConnectionBinding(connection);
    // Stands for a connection that was never bound or is disconnected: only the dispatcher's
    // record has to go.
    SQLRETURN result = SQL_SUCCESS;
    if (bound.backEnd != nullptr) {
      result = bound.backEnd->SQLFreeConnect(bound.handle);
      // A refused free, as for a connection that is still connected, keeps the record, so the
      // caller can disconnect and free it later.
      if (!FreeAccepted(result)) return result;
    }
    Binding environment;
    {
      std::lock_guard lock(mutex_);
      ConnectionRecord& record = LookUpConnection(connection);
      // The back-end connection is gone, and with it any statement the back end still had on it.
      std::erase_if(statements_, [connection](const auto& entry) { return entry.second.connection == connection; });
      // Has to come before the erase, which destroys `record` and with it the pointer to the
      // back-end environment.
      environment = ReleaseBackEndEnvironmentLocked(record.backEndEnvironment);
      connections_.erase(connection);
    }
    FreeReleased({{}, environment});
    return result;
  });
}

// A back-end environment still used by connections is freed here only if its back end agrees
// (the driver manager refuses while connections exist); such a refusal is returned and the
// environment record stays.
SQLRETURN KvOdbcDispatcher::SQLFreeEnv(KvOdbcHandle environment) {
  return Guarded(SQL_HANDLE_ENV, environment, [&] {
    // Copies of the shared pointers: the loop below erases from the real list, and the copies keep
    // the entries alive meanwhile.
    std::vector<std::shared_ptr<BackEndEnvironment>> bound;
    {
      std::lock_guard lock(mutex_);
      bound = LookUpEnvironment(environment).backEndEnvironments;
    }
    SQLRETURN result = SQL_SUCCESS;
    for (const auto& shared : bound) {
      result = shared->backEnd->SQLFreeEnv(shared->handle);
      // Environments freed in earlier rounds are already off the list, so a second SQLFreeEnv goes
      // on with those that remain.
      if (!FreeAccepted(result)) return result;
      std::lock_guard lock(mutex_);
      // Tells ReleaseBackEndEnvironmentLocked that the handle is gone, so that the last connection
      // using it does not free it again.
      shared->freed = true;
      std::erase(LookUpEnvironment(environment).backEndEnvironments, shared);
    }
    std::lock_guard lock(mutex_);
    // Checked again after the unlocked calls: if another thread has freed the environment, this
    // throws and the result is SQL_INVALID_HANDLE.
    LookUpEnvironment(environment);
    environments_.erase(environment);
    return result;
  });
}

SQLRETURN KvOdbcDispatcher::SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value) {
  return Guarded(SQL_HANDLE_DBC, connection, [&] {
    Binding bound;
    {
      // Testing for a back end and storing the option happen under one lock, the counterpart of
      // the exchange in BindConnection.
      std::lock_guard lock(mutex_);
      ConnectionRecord& record = LookUpConnection(connection);
      if (record.backEnd == nullptr) {
        // Success here means stored, not accepted: a bad value comes to light when the connect
        // replays it. Just the number is kept, so where an option's value is an address, what it
        // points to must still exist then.
        record.pendingOptions.push_back({option, value});
        return static_cast<SQLRETURN>(SQL_SUCCESS);
      }
      bound = {record.backEnd, record.backEndHandle};
    }
    return bound.backEnd->SQLSetConnectOptionW(bound.handle, option, value);
  });
}

SQLRETURN KvOdbcDispatcher::SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                                               SQLINTEGER stringLength) {
  return Guarded(SQL_HANDLE_DBC, connection, [&] {
    Binding bound = FindConnectionBinding(connection);
    // Attributes are not stored for later as options are; setting one on an unconnected handle
    // throws a std::logic_error, which Guarded treats as fatal.
    if (bound.backEnd == nullptr) throw std::logic_error("Cannot set an attribute of a disconnected connection handle");
    return bound.backEnd->SQLSetConnectAttrW(bound.handle, attribute, value, stringLength);
  });
}

SQLRETURN KvOdbcDispatcher::SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType) {
  return Guarded(handleType, handle, [&] {
    // A transaction belongs to one connection; the environment's connections may be on several
    // back ends.
    KV_PRECONDITION(handleType == SQL_HANDLE_DBC);
    Binding bound = FindConnectionBinding(handle);
    // Fatal under Guarded, like the other calls that need a connected handle.
    if (bound.backEnd == nullptr) throw std::logic_error("Cannot end a transaction on a disconnected connection handle");
    return bound.backEnd->SQLEndTran(handleType, bound.handle, completionType);
  });
}

// ---- Diagnostics ----

std::optional<KvOdbcDispatcher::OwnDiagnostic>* KvOdbcDispatcher::OwnDiagnosticLocked(SQLSMALLINT handleType,
                                                                                     KvOdbcHandle handle) {
  // The mutex must be held while the returned pointer is used. Null means the handle is unknown; a
  // pointer to an empty optional means it is known and has no error of the dispatcher's own.
  switch (handleType) {
    case SQL_HANDLE_ENV:
      if (auto found = environments_.find(handle); found != environments_.end()) return &found->second.diagnostic;
      break;
    case SQL_HANDLE_DBC:
      if (auto found = connections_.find(handle); found != connections_.end()) return &found->second.diagnostic;
      break;
    case SQL_HANDLE_STMT:
      if (auto found = statements_.find(handle); found != statements_.end()) return &found->second.diagnostic;
      break;
    default: break;
  }
  return nullptr;
}

void KvOdbcDispatcher::SetOwnDiagnostic(SQLSMALLINT handleType, KvOdbcHandle handle,
                                        std::optional<OwnDiagnostic> diagnostic) {
  // An empty `diagnostic` clears the kept one, which is how Guarded starts each call.
  std::lock_guard lock(mutex_);
  // A handle freed by the failing call, or never known, keeps nothing.
  if (std::optional<OwnDiagnostic>* kept = OwnDiagnosticLocked(handleType, handle)) *kept = std::move(diagnostic);
}

std::optional<KvOdbcDispatcher::OwnDiagnostic> KvOdbcDispatcher::FindOwnDiagnostic(SQLSMALLINT handleType,
                                                                                   KvOdbcHandle handle, bool take) {
  std::lock_guard lock(mutex_);
  std::optional<OwnDiagnostic>* kept = OwnDiagnosticLocked(handleType, handle);
  // Unknown handles and handles without an own error look the same here; the caller then turns to
  // the back end, whose lookup tells them apart.
  if (kept == nullptr || !kept->has_value()) return std::nullopt;
  // Copied before it is marked, so the first SQLError sees `taken` false and gets the record,
  // while the next sees true and gets SQL_NO_DATA.
  std::optional<OwnDiagnostic> found = *kept;
  if (take) (*kept)->taken = true;
  return found;
}

namespace {

// The one record of a call that failed in the dispatcher, as SQLGetDiagRecW and SQLErrorW give it.
template <typename Diagnostic>
SQLRETURN WriteOwnDiagnosticRecord(const Diagnostic& own, SQLWCHAR* state, SQLINTEGER* nativeError,
                                   SQLWCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  const std::u16string text = SqlText(own.message);
  // An SQLSTATE has five characters, and the sixth unit holds the terminator.
  CopyCutText(SqlText(own.state), state, 6);
  if (nativeError != nullptr) *nativeError = own.nativeError;
  // The full length in units without the terminator, also when the message was cut.
  if (textLength != nullptr) *textLength = TextLength(text, 1);
  // A negative buffer length counts as 0. Without a message buffer nothing counts as cut, so
  // asking for the length alone gives SQL_SUCCESS.
  return CopyCutText(text, message, static_cast<std::size_t>(std::max<SQLSMALLINT>(bufferLength, 0)))
             ? SQL_SUCCESS_WITH_INFO
             : SQL_SUCCESS;
}

// Its fields, as SQLGetDiagFieldW gives them: the header's count, the record's state, native error
// and message (texts in a buffer of `bufferLength` bytes).
template <typename Diagnostic>
SQLRETURN WriteOwnDiagnosticField(const Diagnostic& own, SQLSMALLINT record, SQLSMALLINT identifier,
                                  SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  // Record 0 is the header. The count falls from 1 to 0 once SQLError has taken the record.
  if (record == 0 && identifier == SQL_DIAG_NUMBER) {
    if (value != nullptr) *static_cast<SQLINTEGER*>(value) = own.taken ? 0 : 1;
    return SQL_SUCCESS;
  }
  // The count is the one header field answered, and the fields below need somewhere to be written.
  if (record < 1 || value == nullptr) return SQL_ERROR;
  if (record > 1 || own.taken) return SQL_NO_DATA;
  if (identifier == SQL_DIAG_NATIVE) {
    *static_cast<SQLINTEGER*>(value) = own.nativeError;
    return SQL_SUCCESS;
  }
  if (identifier != SQL_DIAG_SQLSTATE && identifier != SQL_DIAG_MESSAGE_TEXT) return SQL_ERROR;
  const std::u16string text = SqlText(identifier == SQL_DIAG_SQLSTATE ? own.state : own.message);
  // In bytes here, unlike the units in WriteOwnDiagnosticRecord.
  if (stringLength != nullptr) *stringLength = TextLength(text, sizeof(SQLWCHAR));
  // Bytes become whole units, rounded down: with two-byte units an 11-byte buffer holds 5, that is
  // 4 characters and the terminator.
  const auto units = static_cast<std::size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) / sizeof(SQLWCHAR);
  return CopyCutText(text, static_cast<SQLWCHAR*>(value), units) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

// Answers both SQLError and SQLGetDiagRec. An error kept by the dispatcher wins and the back end
// is not asked, because the failed call may not have reached it. `record` is -1 for SQLError, and
// otherwise the number the caller asks for.
SQLRETURN KvOdbcDispatcher::RouteDiagRec(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                         SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                         SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // SQLError (record -1) takes the record it returns.
  if (std::optional<OwnDiagnostic> own = FindOwnDiagnostic(handleType, handle, record == -1)) {
    if (record == 0 || record < -1) return SQL_ERROR;
    // The dispatcher keeps one record per handle, so record 2 and above do not exist. A record
    // taken by SQLError is gone for SQLGetDiagRec as well.
    if (own->taken || record > 1) return SQL_NO_DATA;
    return WriteOwnDiagnosticRecord(*own, state, nativeError, message, bufferLength, textLength);
  }
  Binding bound = ResolveDiagnosticBinding(handleType, handle);
  // The handle is known but not bound, so there is no error to report.
  if (bound.backEnd == nullptr) return SQL_NO_DATA;
  if (record != -1) {
    return bound.backEnd->SQLGetDiagRecW(handleType, bound.handle, record, state, nativeError, message,
                                         bufferLength, textLength);
  }
  // SQLError takes three handles, not a type and a handle, so the back end's handle goes into the
  // place of its type and the other two stay null.
  KvOdbcHandle environment = handleType == SQL_HANDLE_ENV ? bound.handle : KvOdbcHandle();
  KvOdbcHandle connection = handleType == SQL_HANDLE_DBC ? bound.handle : KvOdbcHandle();
  KvOdbcHandle statement = handleType == SQL_HANDLE_STMT ? bound.handle : KvOdbcHandle();
  return bound.backEnd->SQLErrorW(environment, connection, statement, state, nativeError, message, bufferLength,
                                  textLength);
}

SQLRETURN KvOdbcDispatcher::SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                                      SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                      SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  return GuardedDiagnosticCall([&] {
    // Emptied first, so that a caller who ignores the result does not read the text of an earlier
    // call.
    if (state != nullptr) state[0] = 0;
    if (message != nullptr && bufferLength > 0) message[0] = 0;
    // The most specific handle wins: a statement before its connection, and a connection before
    // its environment.
    if (!statement.IsNull()) {
      return RouteDiagRec(SQL_HANDLE_STMT, statement, -1, state, nativeError, message, bufferLength, textLength);
    }
    if (!connection.IsNull()) {
      return RouteDiagRec(SQL_HANDLE_DBC, connection, -1, state, nativeError, message, bufferLength, textLength);
    }
    if (!environment.IsNull()) {
      return RouteDiagRec(SQL_HANDLE_ENV, environment, -1, state, nativeError, message, bufferLength, textLength);
    }
    return static_cast<SQLRETURN>(SQL_INVALID_HANDLE);
  });
}

SQLRETURN KvOdbcDispatcher::SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                           SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                           SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  return GuardedDiagnosticCall([&] {
    return RouteDiagRec(handleType, handle, record, state, nativeError, message, bufferLength, textLength);
  });
}

SQLRETURN KvOdbcDispatcher::SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                             SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                             SQLSMALLINT* stringLength) {
  return GuardedDiagnosticCall([&] {
    // Passes false for `take`, so reading fields one after another does not use the record up.
    if (std::optional<OwnDiagnostic> own = FindOwnDiagnostic(handleType, handle, false)) {
      return WriteOwnDiagnosticField(*own, record, identifier, value, bufferLength, stringLength);
    }
    Binding bound = ResolveDiagnosticBinding(handleType, handle);
    if (bound.backEnd != nullptr) {
      return bound.backEnd->SQLGetDiagFieldW(handleType, bound.handle, record, identifier, value, bufferLength,
                                             stringLength);
    }
    // A known handle without a back end has no records: the count is answered with 0 and other
    // fields with an error.
    if (identifier != SQL_DIAG_NUMBER) return static_cast<SQLRETURN>(SQL_ERROR);
    if (value != nullptr) *static_cast<SQLINTEGER*>(value) = 0;
    return static_cast<SQLRETURN>(SQL_SUCCESS);
  });
}

// ---- Calls forwarded by handle ----

SQLRETURN KvOdbcDispatcher::SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                        SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  return Guarded(SQL_HANDLE_DBC, connection, [&] {
    Binding bound = FindConnectionBinding(connection);
    // Fatal under Guarded: there is no driver to describe before a connect.
    if (bound.backEnd == nullptr) throw std::logic_error("Cannot call GetInfo on a disconnected connection handle");
    return bound.backEnd->SQLGetInfoW(bound.handle, infoType, value, bufferLength, stringLength);
  });
}

SQLRETURN KvOdbcDispatcher::SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    // Comes before the lookup and the call, so a refused statement does not reach the back end. An
    // SQL_NTS text passes untested, because it ends at its first NUL.
    RefuseNul(text, textLength, kStatement, RefusedText::Placed, kNotSent);
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLExecDirectW(bound.handle, text, textLength);
  });
}

SQLRETURN KvOdbcDispatcher::SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    // The same test as for SQLExecDirectW, as a prepared text would otherwise be cut at the NUL
    // and run later.
    RefuseNul(text, textLength, kStatement, RefusedText::Placed, kNotSent);
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLPrepareW(bound.handle, text, textLength);
  });
}

SQLRETURN KvOdbcDispatcher::SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType,
                                       SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* indicator) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    // The addresses go on as they are and are written by later fetches, so buffer and indicator
    // must stay valid until the column is unbound or the statement dropped.
    return bound.backEnd->SQLBindCol(bound.handle, column, cType, buffer, bufferLength, indicator);
  });
}

SQLRETURN KvOdbcDispatcher::SQLFetch(KvOdbcHandle statement) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    // The back end's result goes through unchanged, including SQL_NO_DATA at the end of the rows,
    // which is not an error for Guarded.
    return bound.backEnd->SQLFetch(bound.handle);
  });
}

SQLRETURN KvOdbcDispatcher::SQLGetData(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType,
                                       SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* indicator) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLGetData(bound.handle, column, cType, buffer, bufferLength, indicator);
  });
}

SQLRETURN KvOdbcDispatcher::SQLRowCount(KvOdbcHandle statement, SQLLEN* rowCount) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLRowCount(bound.handle, rowCount);
  });
}

SQLRETURN KvOdbcDispatcher::SQLMoreResults(KvOdbcHandle statement) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    // SQL_NO_DATA, the sign that no further result follows, is passed on like every other result.
    return bound.backEnd->SQLMoreResults(bound.handle);
  });
}

SQLRETURN KvOdbcDispatcher::SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                             SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                             SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                             SQLLEN* indicator) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    // As with bound columns, just the addresses are handed on: the value is read when the
    // statement runs, so it must still exist then.
    return bound.backEnd->SQLBindParameter(bound.handle, parameter, ioType, cType, sqlType, columnSize,
                                           decimalDigits, value, bufferLength, indicator);
  });
}

SQLRETURN KvOdbcDispatcher::SQLColumnsW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                        const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                                        SQLSMALLINT tableLength, const SQLWCHAR* column, SQLSMALLINT columnLength) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    // Tests all four names before anything is sent; null names and those with SQL_NTS are skipped
    // by RefuseCatalogNames.
    RefuseCatalogNames({{catalog, catalogLength, L"catalog"}, {schema, schemaLength, L"schema"},
                        {table, tableLength, L"table"}, {column, columnLength, L"column"}});
    Binding bound = FindStatementBinding(statement);
    // The caller's own pointers and lengths are forwarded, not the converted copies made for the
    // test.
    return bound.backEnd->SQLColumnsW(bound.handle, catalog, catalogLength, schema, schemaLength, table,
                                      tableLength, column, columnLength);
  });
}

SQLRETURN KvOdbcDispatcher::SQLNumResultCols(KvOdbcHandle statement, SQLSMALLINT* columnCount) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLNumResultCols(bound.handle, columnCount);
  });
}

SQLRETURN KvOdbcDispatcher::SQLColAttributesW(KvOdbcHandle statement, SQLUSMALLINT column,
                                              SQLUSMALLINT descriptorType, SQLPOINTER text, SQLSMALLINT bufferLength,
                                              SQLSMALLINT* textLength, SQLLEN* numericValue) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLColAttributesW(bound.handle, column, descriptorType, text, bufferLength, textLength,
                                            numericValue);
  });
}

SQLRETURN KvOdbcDispatcher::SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name,
                                            SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                            SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLDescribeColW(bound.handle, column, name, bufferLength, nameLength, sqlType, columnSize,
                                          decimalDigits, nullable);
  });
}

SQLRETURN KvOdbcDispatcher::SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                       const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                                       SQLSMALLINT tableLength, const SQLWCHAR* tableType,
                                       SQLSMALLINT tableTypeLength) {
  return Guarded(SQL_HANDLE_STMT, statement, [&] {
    // The table type text is tested as one name, even if it lists several types.
    RefuseCatalogNames({{catalog, catalogLength, L"catalog"}, {schema, schemaLength, L"schema"},
                        {table, tableLength, L"table"}, {tableType, tableTypeLength, L"table type"}});
    Binding bound = FindStatementBinding(statement);
    return bound.backEnd->SQLTablesW(bound.handle, catalog, catalogLength, schema, schemaLength, table, tableLength,
                                     tableType, tableTypeLength);
  });
}

}  // namespace Kelvarin
