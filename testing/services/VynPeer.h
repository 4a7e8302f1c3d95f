#pragma once
// A VYN adapter service on 127.0.0.1 for tests: it checks the signature of every request with
// the repository's shared secret (a request that fails is answered 401 and journalled as
// refused), journals every request, and answers as its scenario says.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/AuthMechanism.h"

namespace Kelvarin::Testing {

struct VynPeerAnswer {
  int status = 200;
  std::string reasonPhrase;  // the library's own phrase when empty
  std::string contentType = "application/json";
  std::string body;
};

struct VynPeerMessage {
  std::string timestamp;
  std::string text;
  std::string status;
};

struct VynPeerScenario {
  // The job's status texts: the first answers the job's start, each further one a status request;
  // the last repeats.
  std::vector<std::string> statuses{"C"};
  // The messages of every job answer.
  std::vector<VynPeerMessage> messages = {};
  // The statements of every DDL answer.
  std::vector<std::string> ddl = {};
  // Answered to every request instead of the above.
  std::optional<VynPeerAnswer> error = {};
  // Never answers (until the peer ends).
  bool silent = false;
};

struct VynPeerRequest {
  std::string method;
  std::string uri;  // as requested: path and query
  std::string body;
  bool authorized = false;
  std::uint32_t receivedAt = 0;  // tick count
};

class VynPeer {
 public:
  VynPeer(SharedSecret secret, VynPeerScenario scenario = {});
  ~VynPeer();
  VynPeer(const VynPeer&) = delete;
  VynPeer& operator=(const VynPeer&) = delete;

  int Port() const { return port_; }
  std::vector<VynPeerRequest> Requests() const;

 private:
  class Listener;
  struct State {
    std::mutex mutex;
    std::vector<VynPeerRequest> requests;
    std::size_t statusAnswers = 0;
  };

  int port_ = 0;
  HttpClient::SharedSecretAuthMechanism auth_;
  VynPeerScenario scenario_;
  std::shared_ptr<State> state_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace Kelvarin::Testing
