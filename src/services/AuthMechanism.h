#pragma once
// The Authorization header of outgoing requests and its check on a receiving side: the
// shared-secret scheme (an HMAC keyed with the repository's secret) and the bearer scheme (a
// token a service child announced). The REST library's types are only named here.

#include <cstdint>
#include <string>
#include <string_view>

namespace web {
class uri;
namespace http {
class http_request;
class http_response;
}  // namespace http
}  // namespace web

namespace Kelvarin {

// The key material of the shared-secret scheme. Never logged nor written anywhere.
struct SharedSecret {
  SharedSecret() = default;
  // The text's UTF-8 bytes are the key.
  SharedSecret(std::int32_t id, std::wstring_view text);
  // The bytes are taken as they are.
  SharedSecret(std::int32_t id, std::string bytes) : secretId(id), secret(std::move(bytes)) {}

  std::int32_t secretId = 0;
  std::string secret;
};

namespace HttpClient {

class AuthMechanism {
 public:
  virtual ~AuthMechanism() = default;
  // Adds the header to an outgoing request whose relative URI is set; `body` holds the exact
  // bytes that will be sent (empty for no body).
  virtual void AddAuthorization(web::http::http_request& request, const web::uri& baseUri,
                                const std::string& body) const = 0;
  // The check of a receiving side (a peer that shares these classes): why the incoming request
  // may not proceed, empty when it may. `body` holds the request's body bytes. The peer answers a
  // refused request with its Rejection, once it has done what it does first (journal it).
  virtual std::wstring Refusal(const web::http::http_request& request, const std::string& body) const = 0;
};

class SharedSecretAuthMechanism final : public AuthMechanism {
 public:
  SharedSecretAuthMechanism() = default;  // signs nothing
  explicit SharedSecretAuthMechanism(SharedSecret secret) : secret_(std::move(secret)) {}

  void AddAuthorization(web::http::http_request& request, const web::uri& baseUri,
                        const std::string& body) const override;
  // Recomputes the MAC over the request's absolute URI and body and compares identifier and
  // MAC in constant time; a request without a matching header is refused.
  std::wstring Refusal(const web::http::http_request& request, const std::string& body) const override;

 private:
  SharedSecret secret_;
};

class BearerTokenAuthMechanism final : public AuthMechanism {
 public:
  explicit BearerTokenAuthMechanism(std::wstring token) : token_(std::move(token)) {}

  void AddAuthorization(web::http::http_request& request, const web::uri& baseUri,
                        const std::string& body) const override;
  std::wstring Refusal(const web::http::http_request& request, const std::string& body) const override;

 private:
  std::wstring token_;
};

// "KVL-SharedSecret-v1 SecretType=Metadata, SecretId=<id>, HMAC=\"<Base64 of HMAC-SHA256 over
// the URI's UTF-8 bytes, one zero byte and the body bytes>\"". Crypto failures are thrown as
// LocalException of the operation "authorization header".
std::wstring BuildSharedSecretHeader(const SharedSecret& secret, std::wstring_view absoluteUri,
                                     const std::string& body);

// The answer to a refused request: 401, "WWW-Authenticate: Bearer" and the message as plain text.
web::http::http_response Rejection(const std::wstring& message);

}  // namespace HttpClient
}  // namespace Kelvarin
