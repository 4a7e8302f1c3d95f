/*
 * Writes and checks the Authorization header in two ways: a keyed MAC over the address and the
 * body, or a token compared as text. For the MAC, the sending and the checking side both go
 * through BuildSharedSecretHeader, so a check rebuilds the whole header and compares it once; a
 * change to its layout or to the signed bytes must reach both peers together. Refusal gives a
 * reason, or an empty text to let the request pass, and Rejection turns such a reason into the
 * answer.
 */
#include "services/AuthMechanism.h"

#include <sstream>

#include "platform/Text.h"
#include "services/HttpClient.h"

// After the project's text helpers: the REST library defines a macro named U.
#include <cpprest/http_msg.h>
#include <cpprest/uri_builder.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/sha.h>

namespace Kelvarin {

SharedSecret::SharedSecret(std::int32_t id, std::wstring_view text) : secretId(id), secret(Platform::ToUtf8(text)) {}

namespace HttpClient {
namespace {

const std::string kAuthorizationOperation = "authorization header";

std::string AbsoluteUriText(const web::uri& baseUri, const web::uri& relativeUri) {
  return web::uri_builder(baseUri).append(relativeUri).to_string();
}

// The equality of two texts in a time that does not depend on where they differ.
bool EqualInConstantTime(const std::string& a, const std::string& b) {
  // VerifyBufsEqual reads the same count from both buffers, so the sizes must be found equal
  // first.
  return a.size() == b.size() &&
         CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(a.data()),
                                   reinterpret_cast<const CryptoPP::byte*>(b.data()), a.size());
}

}  // namespace

std::wstring BuildSharedSecretHeader(const SharedSecret& secret, std::wstring_view absoluteUri,
                                     const std::string& body) {
  std::string mac;
  try {
    std::string signedBytes = Platform::ToUtf8(absoluteUri);
    // The zero byte marks where the address ends. Without it, address "/a" with body "bc" and
    // address "/ab" with body "c" would be signed as the same bytes.
    signedBytes.push_back('\0');
    signedBytes += body;
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(reinterpret_cast<const CryptoPP::byte*>(secret.secret.data()),
                                          secret.secret.size());
    // Each filter owns the one handed to it with new, so nothing is deleted here. The true pumps
    // the whole input inside the constructor, so mac is complete after this statement; the false
    // keeps line breaks out of the Base64 text, which has to fit in one header line.
    CryptoPP::StringSource(signedBytes, true,
                           new CryptoPP::HashFilter(hmac, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(mac),
                                                                                      false)));
  } catch (const CryptoPP::Exception& failure) {
    throw LocalException(kAuthorizationOperation, failure.what(), {});
  }
  return Platform::Format(L"KVL-SharedSecret-v1 SecretType=Metadata, SecretId=%d, HMAC=\"%s\"", secret.secretId,
                          Platform::FromUtf8(mac));
}

void SharedSecretAuthMechanism::AddAuthorization(web::http::http_request& request, const web::uri& baseUri,
                                                 const std::string& body) const {
  // Without a secret the request goes out with no header, rather than one signed with an empty
  // key.
  if (secret_.secret.empty()) return;
  const std::wstring uri = Platform::FromUtf8(AbsoluteUriText(baseUri, request.request_uri()));
  request.headers().add(web::http::header_names::authorization,
                        Platform::ToUtf8(BuildSharedSecretHeader(secret_, uri, body)));
}

std::wstring SharedSecretAuthMechanism::Refusal(const web::http::http_request& request, const std::string& body) const {
  const auto presented = request.headers().find(web::http::header_names::authorization);
  if (presented == request.headers().end()) return L"Missing Authorization header";
  // The sender signed the URI it addressed: this service's scheme, host and port as the
  // request names them, and the request's own path and query.
  const auto host = request.headers().find(web::http::header_names::host);
  const std::string hostText = host == request.headers().end() ? std::string() : host->second;
  const std::wstring uri = Platform::FromUtf8("http://" + hostText + request.request_uri().to_string());
  const std::string expected = Platform::ToUtf8(BuildSharedSecretHeader(secret_, uri, body));
  if (!EqualInConstantTime(presented->second, expected)) return L"Incorrect Authorization signature";
  return {};
}

void BearerTokenAuthMechanism::AddAuthorization(web::http::http_request& request, const web::uri&,
                                                const std::string&) const {
  // Assigning replaces a header that is already there, where add would append to its value.
  request.headers()[web::http::header_names::authorization] = "Bearer " + Platform::ToUtf8(token_);
}

std::wstring BearerTokenAuthMechanism::Refusal(const web::http::http_request& request, const std::string&) const {
  if (token_.empty()) return {};
  const auto header = request.headers().find(web::http::header_names::authorization);
  if (header == request.headers().end()) return L"Missing Authorization header";
  // Split at the first space: "Bearer a b" gives the scheme "Bearer" and the token "a b". An empty
  // value fails at the scheme, a bare "Bearer" at the token.
  std::wistringstream value(Platform::FromUtf8(header->second));
  std::wstring scheme;
  if (!std::getline(value, scheme, L' ')) return L"Missing Authorization scheme";
  std::wstring token;
  if (!std::getline(value, token)) return L"Missing Authorization token";
  if (scheme != L"Bearer") return L"Incorrect Authorization scheme";
  if (!EqualInConstantTime(Platform::ToUtf8(token), Platform::ToUtf8(token_))) return L"Incorrect Authorization token";
  return {};
}

web::http::http_response Rejection(const std::wstring& message) {
  web::http::http_response response(web::http::status_codes::Unauthorized);
  response.headers().add(web::http::header_names::www_authenticate, "Bearer");
  response.set_body(Platform::ToUtf8(message), "text/plain; charset=utf-8");
  return response;
}

}  // namespace HttpClient
}  // namespace Kelvarin
