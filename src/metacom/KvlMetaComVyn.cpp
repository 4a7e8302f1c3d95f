// The VYN operations: the adapter service's DDL and jobs in the style of the job classes (wide
// texts, a success flag and an error text). The HTTP work runs on the service client's threads;
// the calling thread waits for it.

#include <cwchar>

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::uint32_t kVynStatusPollWait = 1000;
constexpr std::int32_t kVynPending = 3;
constexpr std::int32_t kVynRunning = 5;
constexpr std::int32_t kVynCompleted = 7;

// Only the first character of the status is looked up. The code stays 0 unless the lookup sets it,
// and 0 is neither pending, running nor completed.
std::int32_t VynStatusCode(const std::wstring& taskStatus) {
  std::int32_t code = 0;
  std::wstring name;
  GetTaskStatusName(taskStatus.substr(0, 1), code, name, 0);
  return code;
}

}  // namespace

namespace VYN {
// The base class is initialised first and converts the text while it is still whole; only then is
// it moved into text_. Swapping the two uses would leave what() without its message.
LastErrorException::LastErrorException(std::wstring text)
    : std::runtime_error(Platform::ToUtf8(text)), text_(std::move(text)) {}
}  // namespace VYN

// Turns exceptions into the error text and false. LastErrorException is itself a std::exception,
// so its handler must stay first to keep the wide text without a detour through UTF-8. When the
// steps merely return false, the error text is left as it was.
bool CKvlMetaCom::CatchVynFailure(std::wstring& error, const std::function<bool()>& steps) {
  try {
    return steps();
  } catch (const VYN::LastErrorException& failure) {
    error = failure.Text();
  } catch (const std::exception& failure) {
    // HTTP failures, and anything else (a URI the library refuses), end the operation alike;
    // the job thread goes on.
    error = Platform::FromUtf8(failure.what());
  }
  return false;
}

std::unique_ptr<VYN::AdapterService> CKvlMetaCom::MakeVynService(std::int32_t connectionKey, std::wstring& error) {
  std::unique_ptr<VYN::AdapterService> service;
  CatchVynFailure(error, [&] {
    // Thrown inside the guarded steps, so that a missing factory reaches the caller as an error
    // text and a null service, like a failure inside the factory.
    if (!vynServiceFactory_) throw std::logic_error("No adapter-service client has been provided");
    service = vynServiceFactory_(*this, connectionKey);
    return true;
  });
  return service;
}

// The service lives for this one operation and is destroyed on return. When it could not be made,
// the steps are not run and the error is the one from MakeVynService.
bool CKvlMetaCom::InvokeVynOperation(std::int32_t connectionKey, std::wstring& error,
                                     const std::function<bool(VYN::AdapterService&)>& steps) {
  const std::unique_ptr<VYN::AdapterService> service = MakeVynService(connectionKey, error);
  return service && CatchVynFailure(error, [&] { return steps(*service); });
}

bool CKvlMetaCom::GetVynDdl(VYN::DdlKind kind, std::int32_t connectionKey, std::int32_t objectId, bool tokens,
                            bool columnsOnly, std::wstring& error, std::vector<std::wstring>& statements) {
  return InvokeVynOperation(connectionKey, error, [&](VYN::AdapterService& service) {
    // The assignment happens only once GetDdl has returned, so an exception leaves the caller's
    // list as it was.
    statements = service.GetDdl(kind, objectId, tokens, columnsOnly);
    return true;
  });
}

bool CKvlMetaCom::GetVynCommentDdl(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                                   std::vector<std::wstring>& statements) {
  return GetVynDdl(VYN::DdlKind::Comment, connectionKey, objectId, false, false, error, statements);
}

bool CKvlMetaCom::GetVynCreateDdl(std::int32_t connectionKey, std::int32_t objectId, bool tokens, bool columnsOnly,
                                  std::wstring& error, std::vector<std::wstring>& statements) {
  return GetVynDdl(VYN::DdlKind::Create, connectionKey, objectId, tokens, columnsOnly, error, statements);
}

bool CKvlMetaCom::GetVynDropDdl(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                                std::vector<std::wstring>& statements) {
  return GetVynDdl(VYN::DdlKind::Drop, connectionKey, objectId, false, false, error, statements);
}

bool CKvlMetaCom::GetVynTruncateDdl(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                                    std::vector<std::wstring>& statements) {
  return GetVynDdl(VYN::DdlKind::Truncate, connectionKey, objectId, false, false, error, statements);
}

// Starts the job and blocks the calling thread until its status is neither pending nor running.
// With codes 3, 5 and 7 in turn it sleeps twice and returns true. Exceptions pass through, so
// callers run it inside CatchVynFailure.
bool CKvlMetaCom::WaitForVynJob(VYN::AdapterService& service, std::int32_t objectId, std::int32_t action,
                                std::int32_t sequenceId, std::int32_t taskId, VYN::JobState& state) {
  state = service.InvokeJob(objectId, action, sequenceId, taskId);
  // No overall limit: a service job may run for hours; every request has its own time-out.
  std::int32_t code = VynStatusCode(state.taskStatus);
  // Any other code ends the loop, including the 0 of a status that was not recognised; that counts
  // as not completed.
  while (code == kVynPending || code == kVynRunning) {
    sleeper_->Sleep(kVynStatusPollWait);
    // The whole state is replaced, run id included, so the next request uses the id from the
    // latest answer and the caller ends up with the last answer's messages.
    state = service.GetJobStatus(state.runId);
    code = VynStatusCode(state.taskStatus);
  }
  return code == kVynCompleted;
}

// Reports through three texts. On success the status is the service's own; on failure both status
// and result are "E", whatever the service said.
bool CKvlMetaCom::RunVynJob(std::int32_t connectionKey, std::int32_t objectId, std::int32_t action,
                            std::int32_t sequenceId, std::int32_t taskId, std::wstring& status, std::wstring& result,
                            std::wstring& message) {
  VYN::JobState state;
  bool completed = false;
  const bool ran = InvokeVynOperation(connectionKey, message, [&](VYN::AdapterService& service) {
    completed = WaitForVynJob(service, objectId, action, sequenceId, taskId, state);
    // True whatever the job's outcome: `ran` says only that no exception ended the operation,
    // while `completed` carries the outcome. The two are needed apart to choose the message below.
    return true;
  });
  if (ran && completed) {
    status = state.taskStatus;
    result = L"C";
    message = L"VYN operation completed successfully.";
    return true;
  }
  status = L"E";
  result = L"E";
  // When the operation did not run through, the message already holds the failure's text and must
  // not be overwritten.
  if (ran) message = L"VYN operation failed.";
  return false;
}

bool CKvlMetaCom::RunVynJobWithMessages(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                                        std::vector<std::wstring>& lines, std::int32_t action) {
  const std::unique_ptr<VYN::AdapterService> service = MakeVynService(connectionKey, error);
  return service && RunVynJobWithMessages(*service, objectId, error, lines, action);
}

// Appends to the caller's lines without clearing them. They are filled before the outcome is
// judged, so a failed job's messages are delivered too.
bool CKvlMetaCom::RunVynJobWithMessages(VYN::AdapterService& service, std::int32_t objectId, std::wstring& error,
                                        std::vector<std::wstring>& lines, std::int32_t action) {
  return CatchVynFailure(error, [&] {
    VYN::JobState state;
    const bool completed = WaitForVynJob(service, objectId, action, 0, 0, state);
    for (const VYN::JobMessage& message : state.messages) {
      // A later error message replaces an earlier one. A completed job may also have left a text
      // here, so the return value decides, not the error.
      if (message.status == L"E") error = message.text;
      std::size_t start = 0;
      // One output line per line feed, each with the message's timestamp and status: "a\nb\n"
      // gives two lines, "a\n\nb" gives three with an empty middle one, and an empty message gives
      // none.
      while (start < message.text.size()) {
        std::size_t end = message.text.find(L'\n', start);
        if (end == std::wstring::npos) end = message.text.size();
        lines.push_back(Platform::Format(L"%s: [%s] %ls", message.timestamp, message.status,
                                         message.text.substr(start, end - start)));
        // Steps over the line feed; after the last piece this lies past the end and stops the
        // loop.
        start = end + 1;
      }
    }
    // A job that did not complete is a failure, and a failure says why: the service's status is
    // all there is to say when its messages say nothing.
    if (!completed && error.empty()) {
      error = Platform::Format(L"The adapter service's job ended with status \"%s\" and gave no error message.",
                               Platform::EscapeControlCharacters(state.taskStatus));
    }
    return completed;
  });
}

// The last line with a marker wins: "Retrieved 120 rows" followed by "Exported 118 rows" gives
// 118. Without a marker in the lines the result is -1.
std::int64_t CKvlMetaCom::GetVynRowCount(const std::vector<std::wstring>& lines) {
  std::int64_t count = -1;
  for (const std::wstring& line : lines) {
    // Markers are tried in this order and the first one found settles the line, wherever it stands
    // in it.
    for (const std::wstring_view marker : {L"Retrieved ", L"Exported ", L"Map output records="}) {
      const std::size_t at = line.find(marker);
      if (at == std::wstring::npos) continue;
      // Reading stops at the first character that is not part of the number; a marker with no
      // number after it gives 0, not -1.
      count = std::wcstoll(line.c_str() + at + marker.size(), nullptr, 10);
      break;
    }
  }
  return count;
}

}  // namespace Kelvarin
