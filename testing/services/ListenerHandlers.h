#pragma once
// What a listener of the REST library needs so that it can close at any time: the library crashes
// when a listener closes while one of its connections is still at work (writing an answer that a
// client gave up on, or going on to read the connection's next request once an answer is
// written). So each answer closes its connection and is waited for until it has been written or
// has failed, and the owner of the listener waits until no handler runs.

#include <condition_variable>
#include <functional>
#include <mutex>

namespace web::http {
class http_request;
class http_response;
}  // namespace web::http

namespace Kelvarin::Testing {

// Answers the request with the response, which closes the connection, and returns once the answer
// has been written or the client has gone.
void ReplyAndWait(web::http::http_request& request, web::http::http_response response);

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
