#pragma once
// What a listener of the REST library needs before it closes: the library crashes when a listener
// closes while an answer is still being written (a client that gave up on a long answer leaves
// one), so each handler waits until its answer has been written or has failed, and the owner of
// the listener waits until no handler runs.

#include <condition_variable>
#include <functional>
#include <mutex>

namespace web::http {
class http_request;
class http_response;
}  // namespace web::http

namespace Kelvarin::Testing {

// Answers the request and returns once the answer has been written or the client has gone.
void ReplyAndWait(web::http::http_request& request, const web::http::http_response& response);

class RunningHandlers {
 public:
  // Runs the handler, counted as running until it returns or throws.
  void Run(const std::function<void()>& handler);
  // Returns once no handler runs.
  void WaitUntilNone();

 private:
  std::mutex mutex_;
  std::condition_variable none_;
  int running_ = 0;
};

}  // namespace Kelvarin::Testing
