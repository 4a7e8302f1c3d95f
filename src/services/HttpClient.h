#pragma once
// One JSON request to a service and its answer as a typed result or an exception. Nothing here
// knows a service: the clients give a base URI, an authenticator, a client factory, a method,
// a relative URI, a body and a short operation name, and block on the future they get back.
// The REST library's types are only named here; the .cpp files that use them include it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace pplx {
template <typename T>
class task;
}
namespace web {
class uri;
namespace json {
class value;
}
namespace http {
class http_request;
class http_response;
}  // namespace http
}  // namespace web

namespace Kelvarin::HttpClient {

class AuthMechanism;

// The largest answer read from a service (16 MiB): a longer one fails as a LocalException
// before more of it is held in memory.
inline constexpr std::uint64_t kLongestAnswer = 16u * 1024u * 1024u;

// "the answer is larger than 16777216 bytes, the limit for a service's answer".
std::string AnswerTooLarge();

// The raw answer.
struct ResponseData {
  std::int32_t statusCode = 0;
  std::wstring reasonPhrase;
  std::wstring contentType;  // exactly as received, parameters included
  std::wstring body;
};

// What a failed answer says.
struct ErrorDetail {
  std::int32_t status = 0;
  std::string message;           // UTF-8
  std::string developerMessage;  // UTF-8
};

// "<operation>: <message>".
class Exception : public std::runtime_error {
 public:
  Exception(const std::string& operation, const std::string& message);
};

// A failure on this side: building, signing or sending the request, or an unreadable answer
// (whose body, as UTF-8, is in `details`).
class LocalException : public Exception {
 public:
  LocalException(const std::string& operation, const std::string& message, std::string details);
  std::string details;
};

// The service answered with status 400 or above.
class RemoteException : public Exception {
 public:
  RemoteException(const std::string& operation, ErrorDetail detail);
  ErrorDetail detail;
};

namespace detail {
// The sender of prepared requests.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual pplx::task<web::http::http_response> Request(web::http::http_request request) = 0;
};
}  // namespace detail

// Makes the sender for a base URI; a new one serves every request.
using ClientFactory = std::function<std::unique_ptr<detail::HttpClient>(const web::uri& baseUri)>;

// The REST library's own client, with a request time-out of 900 seconds.
std::unique_ptr<detail::HttpClient> MakeRealHttpClient(const web::uri& baseUri);
// The same with another request time-out, for tests of a silent service.
std::unique_ptr<detail::HttpClient> MakeRealHttpClientWithTimeout(const web::uri& baseUri,
                                                                  std::chrono::milliseconds timeout);

// Where a request goes, as texts (UTF-8) before the REST library reads them: the base
// ("http://host:port") and the path with its query.
struct RequestAddress {
  std::string base;
  std::string path;
};

// Why a request to the address is not sent: the address holds a NUL, at which the REST library
// would end the host (and send the request elsewhere) or which the request line would carry raw
// ("The address "..." of the request holds a NUL (U+0000) at character N, which would cut it short:
// it was not sent."); nothing when it is sent. InvokeRequest refuses with it; a client may judge a
// request it made before it sends it.
std::optional<std::wstring> RequestRefusal(const RequestAddress& address);

// Sends one request; a JSON null body sends no body. Failures of building, signing or sending
// are thrown as LocalException; failures of the exchange travel inside the task, an answer
// longer than kLongestAnswer among them.
pplx::task<ResponseData> InvokeRequestTask(const web::uri& baseUri, const AuthMechanism& auth, const ClientFactory& factory,
                                           const web::uri& relativeUri, const web::json::value& body,
                                           const std::string& operation, const std::wstring& method);

// As InvokeRequestTask; the deferred future's get() gives an answer of status below 400, throws
// RemoteException for one of 400 or above and LocalException for a failed exchange.
std::future<ResponseData> InvokeCheckedRequest(const web::uri& baseUri, const AuthMechanism& auth,
                                               const ClientFactory& factory, const std::wstring& method,
                                               const web::uri& relativeUri, const web::json::value& body,
                                               const std::string& operation);

// As above, to an address given as texts: one that RequestRefusal refuses is a LocalException at
// get(), and nothing is sent.
std::future<ResponseData> InvokeCheckedRequest(const RequestAddress& address, const AuthMechanism& auth,
                                               const ClientFactory& factory, const std::wstring& method,
                                               const web::json::value& body, const std::string& operation);

// The answer read as T, built from the operation name and the answer (T throws LocalException
// when the body cannot be read as T). A failure of the exchange arrives at get().
template <typename T>
std::future<T> InvokeRequest(const web::uri& baseUri, const AuthMechanism& auth, const ClientFactory& factory,
                             const std::wstring& method, const web::uri& relativeUri, const web::json::value& body,
                             const std::string& operation) {
  auto answer = std::make_shared<std::future<ResponseData>>(
      InvokeCheckedRequest(baseUri, auth, factory, method, relativeUri, body, operation));
  return std::async(std::launch::deferred, [answer, operation] { return T(operation, answer->get()); });
}

// The same to an address given as texts (InvokeCheckedRequest above).
template <typename T>
std::future<T> InvokeRequest(const RequestAddress& address, const AuthMechanism& auth, const ClientFactory& factory,
                             const std::wstring& method, const web::json::value& body, const std::string& operation) {
  auto answer = std::make_shared<std::future<ResponseData>>(
      InvokeCheckedRequest(address, auth, factory, method, body, operation));
  return std::async(std::launch::deferred, [answer, operation] { return T(operation, answer->get()); });
}

// The detail of a failed answer: a body of content type exactly "application/json" must hold
// "message", "developerMessage" and "status"; any other content type gives the status, the
// reason phrase and the body.
ErrorDetail BuildErrorDetail(const ResponseData& response);

// "Unable to parse JSON response (<reason>)", the message of an answer that is not the JSON
// expected.
std::string UnableToParseJson(const char* reason);

}  // namespace Kelvarin::HttpClient
