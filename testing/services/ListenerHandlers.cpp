/*
 * Answers requests synchronously and counts the handlers in progress, so that an owner can block
 * until the count, guarded by mutex_, is back at zero.
 */
#include "testing/services/ListenerHandlers.h"

#include "platform/ScopeExit.h"

#include <cpprest/http_msg.h>

namespace Kelvarin::Testing {

void ReplyAndWait(web::http::http_request& request, web::http::http_response response) {
  response.headers()[web::http::header_names::connection] = "close";
  try {
    request.reply(response).wait();
  } catch (const std::exception&) {
    // The client has gone: the answer is over all the same.
  }
}

void RunningHandlers::Run(const std::function<void()>& handler) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  const Platform::ScopeExit leave([this] {
    std::lock_guard lock(mutex_);
    // Notified under the lock, so a waiter cannot return and destroy this object before notify_all
    // has finished.
    if (--running_ == 0) none_.notify_all();
  });
  handler();
}

void RunningHandlers::WaitUntilNone() {
  std::unique_lock lock(mutex_);
  none_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace Kelvarin::Testing
