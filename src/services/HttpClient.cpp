/*
 * Sends a JSON request to a service and turns the answer into ResponseData through a chain of
 * tasks: InvokeRequestTask builds, signs and sends, its continuations limit and decode the answer,
 * and InvokeCheckedRequest judges the status. The transport comes from the caller's factory, so
 * another detail::HttpClient can stand in for RealHttpClient. Transport failures and unusable
 * answers become LocalException, statuses from 400 up RemoteException.
 */
#include "services/HttpClient.h"

#include "platform/Text.h"
#include "services/AuthMechanism.h"

// After the project's text helpers: the REST library defines a macro named U.
#include <cpprest/http_client.h>
#include <cpprest/json.h>

namespace Kelvarin::HttpClient {
namespace {

constexpr std::chrono::seconds kRequestTimeout{900};

class RealHttpClient final : public detail::HttpClient {
 public:
  RealHttpClient(const web::uri& baseUri, std::chrono::milliseconds timeout)
      : client_(baseUri, MakeConfig(timeout)) {}

  pplx::task<web::http::http_response> Request(web::http::http_request request) override {
    return client_.request(std::move(request));
  }

 private:
  // Static because it runs in the constructor's initializer list, before client_ exists.
  static web::http::client::http_client_config MakeConfig(std::chrono::milliseconds timeout) {
    web::http::client::http_client_config config;
    config.set_timeout(timeout);
    return config;
  }

  web::http::client::http_client client_;
};

}  // namespace

// Both size checks, on the announced length and on the bytes received, refuse with this one text.
std::string AnswerTooLarge() {
  return "the answer is larger than " + std::to_string(kLongestAnswer) + " bytes, the limit for a service's answer";
}

std::unique_ptr<detail::HttpClient> MakeRealHttpClient(const web::uri& baseUri) {
  return MakeRealHttpClientWithTimeout(baseUri, kRequestTimeout);
}

std::unique_ptr<detail::HttpClient> MakeRealHttpClientWithTimeout(const web::uri& baseUri,
                                                                  std::chrono::milliseconds timeout) {
  return std::make_unique<RealHttpClient>(baseUri, timeout);
}

// A status of 400 or more comes back as data here, not as a failure. The continuations capture the
// operation by value and use none of the reference parameters, so these need not outlive the call.
pplx::task<ResponseData> InvokeRequestTask(const web::uri& baseUri, const AuthMechanism& auth, const ClientFactory& factory,
                                           const web::uri& relativeUri, const web::json::value& body,
                                           const std::string& operation, const std::wstring& method) {
  try {
    // This pointer is gone when the function returns, possibly before the answer arrives, so an
    // implementation's Request must itself keep alive whatever its task still needs.
    std::unique_ptr<detail::HttpClient> client = factory(baseUri);
    web::http::http_request request(Platform::ToUtf8(method));
    request.set_request_uri(relativeUri);
    request.headers().add("Accept", "application/json");
    // Serialised once: these bytes are signed and sent.
    const std::string bodyText = body.is_null() ? std::string() : body.serialize();
    // The mechanism may read the relative URI from the request, so that is set before this call. A
    // null body is signed as empty text.
    auth.AddAuthorization(request, baseUri, bodyText);
    if (!body.is_null()) request.set_body(bodyText, "application/json");
    // Told of every part of the answer as it arrives: throwing here ends the exchange, so no
    // more than the limit (and one part) is ever held.
    request.set_progress_handler([operation](web::http::message_direction::direction direction, utility::size64_t bytes) {
      // bytes is the running total, not the size of one part, and uploads are reported here too
      // but not limited. For an answer that announces no length this is the effective limit, since
      // content_length() then gives 0.
      if (direction == web::http::message_direction::download && bytes > kLongestAnswer) {
        throw LocalException(operation, AnswerTooLarge(), {});
      }
    });
    return client->Request(std::move(request)).then([operation](web::http::http_response response) {
      // A length announced beyond the limit is refused before any of the body is read.
      if (response.headers().content_length() > kLongestAnswer) throw LocalException(operation, AnswerTooLarge(), {});
      // Shared, because the inner continuation runs after this lambda has returned.
      auto data = std::make_shared<ResponseData>();
      data->statusCode = response.status_code();
      data->reasonPhrase = Platform::FromUtf8(response.reason_phrase());
      const auto contentType = response.headers().find(web::http::header_names::content_type);
      if (contentType != response.headers().end()) data->contentType = Platform::FromUtf8(contentType->second);
      return response.extract_string().then([data, operation](const std::string& text) {
        // An answer to be used is used as the service sent it or not at all: a byte that is not
        // UTF-8 would become another character in a statement or a generated text. A failure's
        // text is only shown.
        if (data->statusCode < 400) {
          if (auto refusal = Platform::NonUtf8ByteRefusal(L"answer", Platform::FromUtf8KeepingBytes(text),
                                                          L"it was not used.")) {
            throw LocalException(operation, Platform::ToUtf8(*refusal), text);
          }
        }
        data->body = Platform::FromUtf8(text);
        return *data;
      });
    });
  } catch (const std::exception& failure) {
    // Reached only by failures before the task is returned; those inside the continuations stay in
    // the task until its get().
    throw LocalException(operation, failure.what(), {});
  }
}

// The request starts during this call, not when the future is asked. A failure while building it
// is thrown from the call itself; a later one waits in the future.
std::future<ResponseData> InvokeCheckedRequest(const web::uri& baseUri, const AuthMechanism& auth,
                                               const ClientFactory& factory, const std::wstring& method,
                                               const web::uri& relativeUri, const web::json::value& body,
                                               const std::string& operation) {
  pplx::task<ResponseData> checked =
      InvokeRequestTask(baseUri, auth, factory, relativeUri, body, operation, method).then([operation](ResponseData data) {
        // Skipped when the request itself failed, as that failure passes straight on to get(). A
        // 304 is returned as data, a 404 is thrown.
        if (data.statusCode >= 400) throw RemoteException(operation, BuildErrorDetail(data));
        return data;
      });
  // Deferred starts no thread: the caller's get() waits for the task in its own thread, and
  // wait_for reports deferred instead of waiting. An http_exception from the transport is turned
  // into LocalException here; other exceptions pass unchanged.
  return std::async(std::launch::deferred, [checked, operation] {
    try {
      return checked.get();
    } catch (const web::http::http_exception& failure) {
      throw LocalException(operation, failure.what(), {});
    }
  });
}

// Base and path are judged as one text, so a NUL in either is found. The address is escaped before
// it is quoted, which keeps control characters out of the message.
std::optional<std::wstring> RequestRefusal(const RequestAddress& address) {
  const std::wstring text = Platform::FromUtf8(address.base + address.path);
  return Platform::NulRefusal(L"address \"" + Platform::EscapeControlCharacters(text) + L"\" of the request", text,
                              true, L"it was not sent.");
}

std::future<ResponseData> InvokeCheckedRequest(const RequestAddress& address, const AuthMechanism& auth,
                                               const ClientFactory& factory, const std::wstring& method,
                                               const web::json::value& body, const std::string& operation) {
  // Judged before web::uri parses either part. The refusal is put into the future, so the caller
  // meets it at get() and nothing is sent.
  if (const std::optional<std::wstring> refusal = RequestRefusal(address)) {
    const LocalException refused(operation, Platform::ToUtf8(*refusal), {});
    return std::async(std::launch::deferred, [refused]() -> ResponseData { throw refused; });
  }
  return InvokeCheckedRequest(web::uri(address.base), auth, factory, method, web::uri(address.path), body, operation);
}

}  // namespace Kelvarin::HttpClient
