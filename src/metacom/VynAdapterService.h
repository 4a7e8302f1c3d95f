#pragma once
// The adapter service as the metadata access object's VYN operations use it: one client per
// operation, made for the connection whose properties name the service. The service clients
// implement it and the frame registers how to make one, so the metadata access object never
// depends on the HTTP library.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvarin {

class CKvlMetaCom;

namespace VYN {

// Setting up a client failed (no host, unreadable settings, no shared secret).
class LastErrorException : public std::runtime_error {
 public:
  explicit LastErrorException(std::wstring text);
  const std::wstring& Text() const { return text_; }

 private:
  std::wstring text_;
};

enum class DdlKind { Comment, Create, Drop, Truncate };

struct JobMessage {
  std::wstring timestamp;
  std::wstring text;
  std::wstring status;
};

// A job's state as the service answered it.
struct JobState {
  std::int64_t runId = 0;
  std::wstring taskStatus;
  std::vector<JobMessage> messages;
};

// Every call blocks until the answer is read; failures are thrown (std::exception, its text
// naming the operation).
class AdapterService {
 public:
  virtual ~AdapterService() = default;
  // The tokens and columns-only flags matter only to the create DDL.
  virtual std::vector<std::wstring> GetDdl(DdlKind kind, std::int32_t objectId, bool tokens, bool columnsOnly) = 0;
  virtual JobState InvokeJob(std::int32_t objectId, std::int32_t action, std::int32_t sequenceId,
                             std::int32_t taskId) = 0;
  virtual JobState GetJobStatus(std::int64_t runId) = 0;
  // Why the request InvokeJob sends would not be sent (its address cannot be carried); nothing
  // when it would be. The client refuses such a request again when it is invoked.
  virtual std::optional<std::wstring> InvokeJobRefusal() const = 0;
};

// Makes the client for a connection, signed with the repository's shared secret; throws
// LastErrorException when it cannot.
using AdapterServiceFactory =
    std::function<std::unique_ptr<AdapterService>(CKvlMetaCom& metaCom, std::int32_t connectionKey)>;

}  // namespace VYN
}  // namespace Kelvarin
