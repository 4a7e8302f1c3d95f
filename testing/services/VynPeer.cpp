/*
 * Plays the remote service over HTTP: each request is checked against the shared secret, recorded,
 * and then refused, held, or answered with the scenario's error, DDL statements or job status. The
 * peer owns the secret check and the scenario, which the listener uses by reference, while the
 * journal and status counter sit in a shared State under its mutex. Shutdown first answers held
 * requests, then waits for handlers, then closes the listener.
 */
#include "testing/services/VynPeer.h"

#include "platform/Time.h"
#include "testing/services/ListenerHandlers.h"
#include "testing/services/LocalPort.h"

// After the project's text helpers: the REST library defines a macro named U.
#include <cpprest/http_listener.h>
#include <cpprest/json.h>

namespace Kelvarin::Testing {
namespace {

using web::http::http_request;
using web::json::value;

value JobAnswer(const std::string& status, const VynPeerScenario& scenario) {
  value answer = value::object();
  // 7000000001 is above 4294967295, the largest unsigned 32-bit value, hence the 64-bit type.
  answer["runId"] = value::number(static_cast<int64_t>(7000000001));
  answer["sequenceId"] = value::number(0);
  answer["taskId"] = value::number(0);
  answer["actionType"] = value::number(0);
  answer["objectId"] = value::number(0);
  answer["taskStatus"] = value::string(status);
  std::vector<value> messages;
  for (const VynPeerMessage& message : scenario.messages) {
    value item = value::object();
    item["messageTimestamp"] = value::string(message.timestamp);
    item["messageText"] = value::string(message.text);
    item["messageStatus"] = value::string(message.status);
    messages.push_back(item);
  }
  answer["messages"] = value::array(messages);
  return answer;
}

}  // namespace

class VynPeer::Listener {
 public:
  // Keeps references to auth and scenario, so both must outlive the listener. The constructor
  // returns only once the port is open, and throws if opening fails.
  Listener(int port, const HttpClient::SharedSecretAuthMechanism& auth, const VynPeerScenario& scenario,
           std::shared_ptr<State> state)
      : listener_("http://127.0.0.1:" + std::to_string(port)), auth_(auth), scenario_(scenario), state_(std::move(state)) {
    // Counting starts before Handle touches any member, so the destructor's wait covers the whole
    // call.
    listener_.support([this](http_request request) { running_.Run([&] { Handle(request); }); });
    listener_.open().wait();
  }

  ~Listener() {
    {
      // Handlers of held requests have already returned and are no longer counted by running_, so
      // their connections need an answer of their own before the listener closes.
      std::lock_guard lock(heldMutex_);
      for (http_request& request : held_) {
        ReplyAndWait(request, web::http::http_response(web::http::status_codes::ServiceUnavailable));
      }
      held_.clear();
    }
    running_.WaitUntilNone();
    listener_.close().wait();
  }

 private:
  void Handle(http_request& request) {
    const std::string body = request.extract_utf8string(true).get();
    const std::wstring refusal = auth_.Refusal(request, body);
    VynPeerRequest entry{request.method(), request.request_uri().to_string(), body, refusal.empty(),
                         Platform::TickCount32()};
    // Journalled before it is answered: a client that has its answer finds its request here.
    std::size_t statusIndex = 0;
    {
      std::lock_guard lock(state_->mutex);
      state_->requests.push_back(entry);
      // Only authorized requests with "/task" in the URI advance the counter, even if the scenario
      // then holds them or answers with an error. Others keep index 0.
      if (entry.authorized && entry.uri.find("/task") != std::string::npos) statusIndex = state_->statusAnswers++;
    }
    if (!entry.authorized) {
      ReplyAndWait(request, HttpClient::Rejection(refusal));
      return;
    }
    if (scenario_.silent) {
      std::lock_guard lock(heldMutex_);
      // The stored copy keeps the request answerable after this handler returns; the destructor
      // replies to it.
      held_.push_back(request);
      return;
    }
    if (scenario_.error) {
      web::http::http_response response(static_cast<web::http::status_code>(scenario_.error->status));
      if (!scenario_.error->reasonPhrase.empty()) response.set_reason_phrase(scenario_.error->reasonPhrase);
      response.set_body(scenario_.error->body, scenario_.error->contentType);
      ReplyAndWait(request, response);
      return;
    }
    web::http::http_response response(web::http::status_codes::OK);
    if (entry.uri.find("/ddl/") != std::string::npos) {
      std::vector<value> statements;
      for (const std::string& statement : scenario_.ddl) statements.push_back(value::string(statement));
      response.set_body(value::array(statements));
    } else {
      const std::vector<std::string>& statuses = scenario_.statuses;
      // Clamping repeats the last status: with {"R", "C"}, indexes 0, 1 and 2 give "R", "C" and
      // "C". An empty list gives an empty status, which also avoids the wrap-around of size() - 1.
      const std::string status = statuses.empty() ? "" : statuses[std::min(statusIndex, statuses.size() - 1)];
      response.set_body(JobAnswer(status, scenario_));
    }
    ReplyAndWait(request, response);
  }

  web::http::experimental::listener::http_listener listener_;
  const HttpClient::SharedSecretAuthMechanism& auth_;
  const VynPeerScenario& scenario_;
  std::shared_ptr<State> state_;
  std::mutex heldMutex_;
  std::vector<http_request> held_;
  RunningHandlers running_;
};

VynPeer::VynPeer(SharedSecret secret, VynPeerScenario scenario)
    : auth_(std::move(secret)), scenario_(std::move(scenario)), state_(std::make_shared<State>()) {
  // The reservation lives until the constructor ends, by which time the listener has bound the
  // port.
  const ReservedLocalPort port;
  port_ = port.Number();
  listener_ = std::make_unique<Listener>(port_, auth_, scenario_, state_);
}

// The listener goes first, while the members its handlers refer to still exist.
VynPeer::~VynPeer() { listener_.reset(); }

std::vector<VynPeerRequest> VynPeer::Requests() const {
  // Returns a copy taken under the lock, since handlers may be appending at the same time.
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace Kelvarin::Testing
