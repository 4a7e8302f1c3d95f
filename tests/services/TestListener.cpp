/*
 * Serves HTTP on a reserved loopback port. A request counts as running while its body is read and
 * the handler works, and destruction waits until none is running before it closes the listener.
 */
#include "tests/services/TestListener.h"

#include "testing/services/ListenerHandlers.h"
#include "testing/services/LocalPort.h"

#include <cpprest/http_listener.h>

namespace Kelvarin::Testing {

class TestListener::Impl {
 public:
  Impl(const std::string& uri, Handler handler) : listener_(uri), handler_(std::move(handler)) {
    listener_.support([this](web::http::http_request request) {
      running_.Run([&] {
        const std::string body = request.extract_utf8string(true).get();
        handler_(request, body);
      });
    });
    listener_.open().wait();
  }
  ~Impl() {
    running_.WaitUntilNone();
    listener_.close().wait();
  }

 private:
  web::http::experimental::listener::http_listener listener_;
  Handler handler_;
  RunningHandlers running_;
};

TestListener::TestListener(Handler handler) {
  // The reservation lives until the constructor returns, so it is still held while Impl opens the
  // listener on that port.
  const ReservedLocalPort port;
  baseUri_ = "http://127.0.0.1:" + std::to_string(port.Number());
  impl_ = std::make_unique<Impl>(baseUri_, std::move(handler));
}

TestListener::~TestListener() = default;

}  // namespace Kelvarin::Testing
