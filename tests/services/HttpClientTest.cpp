// The HTTP JSON client against a real listener on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Text.h"
#include "services/AuthMechanism.h"
#include "services/HttpClient.h"
#include "services/VynClient.h"
#include "tests/services/TestListener.h"
#include "testing/services/ListenerHandlers.h"
#include "testing/services/LocalPort.h"

#include <cpprest/containerstream.h>
#include <cpprest/http_msg.h>
#include <cpprest/json.h>

namespace Kelvarin::HttpClient {
namespace {

using Testing::TestListener;

// The latest request as the listener received it. The handler writes it and the test reads it, so
// both take the mutex.
struct Seen {
  std::mutex mutex;
  std::string method, accept, contentType, authorization, body, uri;
  bool hasContentType = false;
};

// The canned response that a listener gives to each request it receives.
struct Reply {
  int status;
  std::string reason, contentType, body;
};

// A missing header reads as an empty string, which is why the presence of Content-Type is recorded
// separately.
std::string Header(const web::http::http_request& request, const std::string& name) {
  const auto it = request.headers().find(name);
  return it == request.headers().end() ? std::string() : it->second;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // The returned listener calls back into the fixture, so it must not outlive the test. The reply
  // is captured by value because the parameter is gone once this method returns.
  TestListener Listen(Reply reply) {
    return TestListener([this, reply](web::http::http_request& request, const std::string& body) {
      {
        // The record is complete and the lock released before the response goes out, so a test
        // that has waited for its answer reads the values of that very request.
        std::lock_guard lock(seen_.mutex);
        seen_.method = request.method();
        seen_.uri = request.request_uri().to_string();
        seen_.accept = Header(request, "Accept");
        seen_.hasContentType = request.headers().has("Content-Type");
        seen_.contentType = Header(request, "Content-Type");
        seen_.authorization = Header(request, "Authorization");
        seen_.body = body;
      }
      web::http::http_response response(static_cast<web::http::status_code>(reply.status));
      response.set_reason_phrase(reply.reason);
      response.set_body(reply.body, reply.contentType);
      Testing::ReplyAndWait(request, response);
    });
  }

  // A DDL request through the generic client, its answer read as DDL statements.
  std::future<VYN::DDLResponse> Send(const std::string& base, const std::wstring& method = L"GET",
                                     const web::json::value& body = {}) {
    // The base address and the path are passed apart and joined by the client. A body left at its
    // default is a JSON null, and failures of the exchange surface when the caller reads the
    // future.
    return InvokeRequest<VYN::DDLResponse>(web::uri(base), auth_, MakeRealHttpClient, method,
                                           web::uri("/vyn/rest/v1/object/1/ddl/DROP?x=1"), body, "get drop DDL");
  }

  // The signature test rebuilds the expected header from the same identifier and text, so these
  // values have to change together.
  SharedSecretAuthMechanism auth_{SharedSecret(3, std::wstring_view(L"secret"))};
  Seen seen_;
};

// A JSON error supplies its own status, message and developer message: HTTP 403 with status 7 in
// the body yields 7. Other answers keep the HTTP status and reason, with the raw body as developer
// message.
TEST_F(HttpClientTest, FailedAnswersBecomeRemoteExceptionsWithTheirDetail) {
  // The prefix flag is for the case whose message goes on with the parser's own words; there the
  // full text and what() are not compared.
  struct Case {
    const char* name;
    Reply reply;
    std::string what;
    ErrorDetail detail;
    bool messageIsPrefix;
  } cases[] = {
      {"HTML not found", {404, "Not Found", "text/html", "<html>gone</html>"}, "get drop DDL: Not Found",
       {404, "Not Found", "<html>gone</html>"}, false},
      {"JSON without members", {500, "Internal Server Error", "application/json", "{}"}, "",
       {500, "Unable to parse JSON response (", ""}, true},
      {"JSON with a charset is not parsed",
       {400, "Bad Request", "application/json; charset=utf-8", R"({"message":"m","developerMessage":"d","status":400})"},
       "get drop DDL: Bad Request",
       {400, "Bad Request", R"({"message":"m","developerMessage":"d","status":400})"}, false},
      {"JSON error", {403, "Forbidden", "application/json", R"({"message":"m","developerMessage":"d","status":7})"},
       "get drop DDL: m", {7, "m", "d"}, false},
  };
  for (const auto& c : cases) {
    TestListener listener = Listen(c.reply);
    // Only the expected type is caught; another exception leaves the test body and fails the test.
    try {
      Send(listener.BaseUri()).get();
      // Reached only when a failed answer was taken for a success.
      ADD_FAILURE() << c.name;
    } catch (const RemoteException& failure) {
      EXPECT_EQ(failure.detail.status, c.detail.status) << c.name;
      EXPECT_EQ(failure.detail.developerMessage, c.detail.developerMessage) << c.name;
      if (c.messageIsPrefix) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(failure.detail.message.rfind(c.detail.message, 0), 0u) << failure.detail.message;
      } else {
        EXPECT_EQ(failure.detail.message, c.detail.message) << c.name;
        EXPECT_EQ(std::string(failure.what()), c.what) << c.name;
      }
    }
  }
}

TEST_F(HttpClientTest, AnUnreadableAnswerKeepsItsBodyAndAThreeHundredIsASuccess) {
  {
    // Valid JSON of the wrong shape is a local failure although the service answered 200, and the
    // body is kept in the details.
    TestListener listener = Listen({200, "OK", "application/json", R"({"not":"a list"})"});
    try {
      Send(listener.BaseUri()).get();
      ADD_FAILURE();
    } catch (const LocalException& failure) {
      EXPECT_STREQ(failure.what(), "get drop DDL: Unexpected JSON response -- object is not an array");
      EXPECT_EQ(failure.details, R"({"not":"a list"})");
    }
  }
  // A statement the service sent with a byte that is not UTF-8 is not run with another character in
  // its place.
  {
    // The reported position counts from 1: the bracket and the quote are bytes 1 and 2, the
    // statement's text up to its t fills bytes 3 to 17, and 0xFF is byte 18.
    TestListener listener = Listen({200, "OK", "application/json", "[\"DROP TABLE dw.t\xFF\"]"});
    try {
      Send(listener.BaseUri()).get();
      ADD_FAILURE();
    } catch (const LocalException& failure) {
      EXPECT_STREQ(failure.what(),
                   "get drop DDL: The answer holds the byte 0xFF at its byte 18, which is not UTF-8, so that it "
                   "cannot be carried as it stands: it was not used.");
      EXPECT_EQ(failure.details, "[\"DROP TABLE dw.t\xFF\"]");
    }
  }
  // A 302 is not turned into an exception: its body is read as the statement list like that of a
  // 200.
  TestListener listener = Listen({302, "Found", "application/json", R"(["a"])"});
  EXPECT_EQ(Send(listener.BaseUri()).get().statements, std::vector<std::string>{"a"});
}

TEST_F(HttpClientTest, EveryRequestAcceptsJsonAndANullBodySendsNothingButIsSigned) {
  TestListener listener = Listen({200, "OK", "application/json", "[]"});
  for (const std::wstring method : {L"GET", L"DELETE"}) {
    Send(listener.BaseUri(), method).get();
    // The lock ends with each pass. Held any longer, it would block the handler, and with it the
    // answer that the next request waits for.
    std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.method, Platform::ToUtf8(method));
    EXPECT_EQ(seen_.accept, "application/json");
    // Without a body the content type is absent, not merely empty.
    EXPECT_FALSE(seen_.hasContentType);
    EXPECT_EQ(seen_.body, "");
    EXPECT_EQ(seen_.uri, "/vyn/rest/v1/object/1/ddl/DROP?x=1");
    // The signature covers the absolute address, so the expected text starts with the listener's
    // base, whose port is known only at run time.
    const std::wstring uri = Platform::FromUtf8(listener.BaseUri()) + L"/vyn/rest/v1/object/1/ddl/DROP?x=1";
    EXPECT_EQ(seen_.authorization, Platform::ToUtf8(BuildSharedSecretHeader(SharedSecret(3, std::string("secret")), uri, "")));
  }
  web::json::value body = web::json::value::object();
  // The members are added as b, then a, but are expected on the wire in the order a, b.
  body["b"] = web::json::value::number(2);
  body["a"] = web::json::value::string("x");
  Send(listener.BaseUri(), L"POST", body).get();
  std::lock_guard lock(seen_.mutex);
  EXPECT_EQ(seen_.contentType, "application/json");
  EXPECT_EQ(seen_.body, R"({"a":"x","b":2})");
  const std::wstring uri = Platform::FromUtf8(listener.BaseUri()) + L"/vyn/rest/v1/object/1/ddl/DROP?x=1";
  // The expected signature is built from the body that arrived, which shows that the signed text
  // and the sent bytes agree.
  EXPECT_EQ(seen_.authorization, Platform::ToUtf8(BuildSharedSecretHeader(SharedSecret(3, std::string("secret")), uri, seen_.body)));
}

TEST_F(HttpClientTest, AnUnreachableOrSilentServiceFailsOnlyWhenTheAnswerIsRead) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(Testing::FreeLocalPort());
  // This call stands outside the try block on purpose: a connection failure thrown here, and not
  // by get(), would fail the test.
  std::future<VYN::DDLResponse> answer = Send(closed);
  try {
    answer.get();
    ADD_FAILURE();
  } catch (const LocalException& failure) {
    // Only the operation's name is compared, since the rest of the text depends on the system.
    EXPECT_EQ(std::string(failure.what()).rfind("get drop DDL: ", 0), 0u) << failure.what();
    EXPECT_EQ(failure.details, "");
  }

  // The mutex and the list are declared before the listener that refers to them, so they are
  // destroyed after it.
  std::mutex held;
  std::vector<web::http::http_request> unanswered;
  TestListener silent([&](web::http::http_request& request, const std::string&) {
    std::lock_guard lock(held);
    // Keeping a copy of the request without replying leaves the exchange open and forces the
    // client into its timeout.
    unanswered.push_back(request);
  });
  const ClientFactory impatient = [](const web::uri& base) {
    return MakeRealHttpClientWithTimeout(base, std::chrono::milliseconds(300));
  };
  const auto started = std::chrono::steady_clock::now();
  auto waited = InvokeRequest<VYN::DDLResponse>(web::uri(silent.BaseUri()), auth_, impatient, L"GET",
                                                web::uri("/x"), {}, "get comment DDL");
  EXPECT_THROW(waited.get(), LocalException);
  // The bound lies far above the 300 milliseconds, so a slow machine passes while a client that
  // ignores the timeout for long does not.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  std::lock_guard lock(held);
  // The kept requests are answered in the end, so that none is still open when the listener is
  // destroyed.
  for (auto& request : unanswered) {
    Testing::ReplyAndWait(request, web::http::http_response(web::http::status_codes::ServiceUnavailable));
  }
}

// An answer up to the limit is read; one byte more fails, whether its length was announced or it
// came in chunks of unknown number.
TEST_F(HttpClientTest, AnAnswerPastTheLimitFailsClearly) {
  // The list takes five bytes, so the limit less five spaces makes exactly the limit. Whitespace
  // after the value is valid JSON and leaves the parsed result alone.
  const std::string fits = R"(["a"])" + std::string(static_cast<std::size_t>(kLongestAnswer) - 5, ' ');
  struct Case {
    const char* name;
    std::string body;
    bool chunked;
  } cases[] = {{"at the limit", fits, false},
               {"announced past the limit", fits + " ", false},
               {"chunked at the limit", fits, true},
               {"chunked past the limit", fits + " ", true}};
  for (const Case& c : cases) {
    TestListener listener([&c](web::http::http_request& request, const std::string&) {
      web::http::http_response response(web::http::status_codes::OK);
      if (c.chunked) {
        // A body given as a stream has no known length and is sent in chunks; the string below is
        // sent with its length.
        response.set_body(concurrency::streams::bytestream::open_istream(c.body), "application/json");
      } else {
        response.set_body(c.body, "application/json");
      }
      Testing::ReplyAndWait(request, response);
    });
    // Each branch also checks the size, so both wrong outcomes are caught: success with a body
    // past the limit, and failure with one that fits.
    try {
      EXPECT_EQ(Send(listener.BaseUri()).get().statements, std::vector<std::string>{"a"}) << c.name;
      EXPECT_EQ(c.body.size(), kLongestAnswer) << c.name;
    } catch (const LocalException& failure) {
      EXPECT_EQ(failure.what(), "get drop DDL: " + AnswerTooLarge()) << c.name;
      EXPECT_GT(c.body.size(), kLongestAnswer) << c.name;
    }
  }
  EXPECT_EQ(AnswerTooLarge(), "the answer is larger than 16777216 bytes, the limit for a service's answer");
}

TEST_F(HttpClientTest, FailuresBeforeSendingNameTheOperation) {
  // The factory fails before there is a client, so no request is ever sent to the address below.
  const ClientFactory failing = [](const web::uri&) -> std::unique_ptr<detail::HttpClient> {
    throw std::runtime_error("no client");
  };
  try {
    // The returned future is not read, so the exception must come from the call itself. This
    // differs from an unreachable service, whose failure waits in the future.
    InvokeRequest<VYN::DDLResponse>(web::uri("http://127.0.0.1:1"), auth_, failing, L"GET", web::uri("/x"), {},
                                    "invoke job");
    ADD_FAILURE();
  } catch (const LocalException& failure) {
    EXPECT_STREQ(failure.what(), "invoke job: no client");
  }
}

}  // namespace
}  // namespace Kelvarin::HttpClient
