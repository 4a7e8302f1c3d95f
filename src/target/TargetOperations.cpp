// The target operations object: its message text, its error state and the one place that judges
// a failed call on a target connection.

#include "target/TargetOperations.h"

#include "metacom/KvlMetaCom.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin::TargetAccess {
namespace {

// Both limits apply two ways: as buffer sizes when a driver diagnostic is read here, where one
// element goes to the terminator, and as cut lengths when the metadata object's error is copied.
constexpr std::size_t kSqlStateCharacters = 256;
constexpr std::size_t kDiagnosticCharacters = 512;

template <std::size_t N>
std::wstring FromBuffer(std::array<SQLWCHAR, N>& buffer) {
  // A driver that filled the buffer to its end may leave no terminator, so the last element is
  // given up for one: 512 elements yield at most 511 characters.
  buffer.back() = 0;
  return Platform::FromSqlWide(buffer.data(), -1);
}

}  // namespace

TargetOperations::TargetOperations(IView& view) : view_(view) {}

TargetOperations::~TargetOperations() {
  // Free slots are passed too. The view is a reference, so it must still exist while this runs.
  for (int slot = 0; slot < kPoolSize; ++slot) CloseConnectionSlot(slot);
}

// ---- Messages ----

bool TargetOperations::TakeNextMessage(bool& more, std::wstring& message) {
  message.clear();
  more = true;
  // With "a{KV_EOS}b{KV_EOS}" the first call yields "a", leaves `more` true and returns false; the
  // second yields "b", finds the text used up, sets `more` to false and returns true.
  const std::size_t separator = messageText_.find(kMessageSeparator);
  if (separator == std::wstring::npos) {
    message = messageText_;
    more = false;
  } else {
    message = messageText_.substr(0, separator);
    messageText_.erase(0, separator + std::wstring_view(kMessageSeparator).size());
  }
  if (!messageText_.empty()) return false;
  more = false;
  return true;
}

// The text is not escaped: one that itself contains "{KV_EOS}" comes back as two pieces.
void TargetOperations::AddMessage(const std::wstring& text) { messageText_ += text + kMessageSeparator; }

// ---- Error state ----

void TargetOperations::ClearErrorState() {
  lastReturnCode = 0;
  sqlState.clear();
  diagnosticText.clear();
  diagnosticLength = 0;
  nativeError = 0;
  diagnosticCallCode = 0;
}

void TargetOperations::ClearTaskState() {
  messageText_.clear();
  LastError.clear();
  LastSql.clear();
  ClearTableErrorState();
}

void TargetOperations::CopyMetadataError() {
  if (metaCom_ == nullptr) return;
  LastSql = metaCom_->LastStatement;
  // The driver's words are the reason a read failed: they go with the failure text.
  LastError = metaCom_->LastErrorWithDiagnostic();
  lastReturnCode = metaCom_->lastReturnCode;
  sqlState = metaCom_->sqlState.substr(0, kSqlStateCharacters);
  diagnosticText = metaCom_->diagnosticMessage.substr(0, kDiagnosticCharacters);
  // Copied as it stands, so it can exceed the length of the text cut above.
  diagnosticLength = metaCom_->diagnosticMessageLength;
  nativeError = metaCom_->nativeError;
  diagnosticCallCode = metaCom_->diagnosticFetchResult;
}

bool TargetOperations::FailRepositoryLookup(const std::wstring& reason) {
  // The copy comes first because it overwrites LastError; `reason` then replaces only that and
  // leaves the copied statement and diagnostic in place.
  CopyMetadataError();
  LastError = reason;
  return false;
}

bool TargetOperations::ExpandObjectTokens(const structKvlObject& object, std::wstring& text) {
  if (metaCom_ == nullptr || metaCom_->StringSubstitutions(object, text, 0)) return true;
  CopyMetadataError();
  return false;
}

bool TargetOperations::ExpandParameterTokens(std::wstring& text) {
  if (metaCom_ == nullptr) return true;
  Platform::Lookup<std::wstring> expanded = metaCom_->SubstituteParameters(text);
  if (expanded.IsFailed()) return FailRepositoryLookup(expanded.Failure());
  text = std::move(expanded).Value();
  return true;
}

void TargetOperations::StampObjectDates(const structKvlObject& object) {
  if (metaCom_ == nullptr || metaCom_->TouchObjectDates(object)) return;
  // LastError counts as an earlier warning only while the flag is set; otherwise it may be a
  // leftover. It is saved here because the copy below overwrites it.
  const std::wstring earlier = completedWithWarnings ? LastError : L"";
  CopyMetadataError();
  if (!earlier.empty()) LastError = Platform::TrimRight(earlier) + L"\n" + LastError;
  completedWithWarnings = true;
}

void TargetOperations::ReadFirstDiagnostic(KvOdbcHandle environment, KvOdbcHandle connection,
                                           KvOdbcHandle statement) {
  // Zeroed so that a call that writes nothing leaves an empty state and text, with native code 0.
  std::array<SQLWCHAR, kSqlStateCharacters> state{};
  std::array<SQLWCHAR, kDiagnosticCharacters> text{};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // SQLErrorW hands out each diagnostic record once, so a second call on the same handles would
  // not return this one again.
  diagnosticCallCode = SQLErrorW(environment, connection, statement, state.data(), &native, text.data(),
                                 static_cast<SQLSMALLINT>(text.size()), &length);
  sqlState = FromBuffer(state);
  diagnosticText = FromBuffer(text);
  nativeError = native;
  diagnosticLength = length;
}

SQLRETURN TargetOperations::Execute(KvOdbcHandle statement, const std::wstring& text) {
  // Held in a local so that the characters stay valid until the driver call returns.
  const std::u16string wide = Platform::ToSqlWide(text);
  return SQLExecDirectW(statement, AsSqlWChar(wide), SqlTextLength(wide));
}

bool TargetOperations::WriteErrorRow(const std::wstring& status, const std::wstring& message, const std::wstring& code,
                                     const std::wstring& detail) {
  static const CKvlMetaComBase::JobContext kNoJob;
  const CKvlMetaComBase::JobContext& job = metaCom_ != nullptr ? metaCom_->GetJobContext() : kNoJob;
  return view_.WriteErrorLog(status, job.jobName, job.taskName, job.sequence, message, code, detail, job.taskKey,
                             job.jobKey, L"");
}

// True means a failure was reported, false that the caller may go on. Even a success clears
// LastError and, with a label, replaces LastSql, so an earlier reason must be saved before the
// call.
bool TargetOperations::ReportSqlError(int slot, SQLRETURN returnCode, const std::wstring& label,
                                      const std::wstring& message, OdbcErrorCheck check) {
  if (!label.empty()) LastSql = label;
  LastError.clear();
  lastReturnCode = returnCode;
  sqlState.clear();
  diagnosticText.clear();
  diagnosticLength = 0;
  nativeError = 0;
  // SQL_SUCCESS_WITH_INFO without `informationIsSuccess` goes on to be judged like an error.
  if (!check.enabled || returnCode == SQL_SUCCESS || (returnCode == SQL_SUCCESS_WITH_INFO && check.informationIsSuccess)) {
    return false;
  }
  // A slot outside 0 to 10 has no handles to ask: the error is still reported, with native code 0
  // and no diagnostic text.
  const bool known = slot >= 0 && slot < kPoolSize;
  if (known) {
    const TargetConnectionSlot& s = slots_[static_cast<std::size_t>(slot)];
    ReadFirstDiagnostic(s.environment, s.connection, s.statement);
  }
  // Has to follow the diagnostic read, since the native code helps decide. When accepted,
  // LastError stays empty but the diagnostic fields keep what was read.
  if (IsAcceptedNoData(check, returnCode, nativeError)) return false;

  view_.ShowSqlStatement(label);
  LastError = check.appendDiagnostic ? message + L" " + diagnosticText : message;
  view_.ShowError(LastError);
  // The row takes the bare message because the diagnostic has a field of its own.
  WriteErrorRow(L"E", message, Platform::Format(L"%d", nativeError), diagnosticText);
  // Releasing or closing waits until the diagnostic has been read, as that needs the slot's
  // handles.
  if (known && check.releaseOnError) {
    ReleaseTargetConnection(slot);
    if (sqlState == L"S0002") CloseConnectionSlot(slot);
  }
  // A lost link leaves nothing worth keeping in the slot.
  if (known && sqlState == L"08S01") CloseConnectionSlot(slot);
  return true;
}

}  // namespace Kelvarin::TargetAccess
