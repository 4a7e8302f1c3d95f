#pragma once
// A listener on 127.0.0.1 whose handler a test writes; every request's body is read first. A
// handler answers with ReplyAndWait (testing/services/ListenerHandlers.h), so that the listener
// closes only once every answer is over.

#include <functional>
#include <memory>
#include <string>

namespace web::http {
class http_request;
}

namespace Kelvarin::Testing {

class TestListener {
 public:
  using Handler = std::function<void(web::http::http_request& request, const std::string& body)>;
  explicit TestListener(Handler handler);
  ~TestListener();
  // http://127.0.0.1:<port>
  const std::string& BaseUri() const { return baseUri_; }

 private:
  class Impl;
  std::string baseUri_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Kelvarin::Testing
