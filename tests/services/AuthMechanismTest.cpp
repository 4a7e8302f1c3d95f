// Both authorization schemes: the signing against a vector computed with another HMAC
// implementation, and the checks of a receiving side through a real listener.

#include <gtest/gtest.h>

#include <mutex>

#include "platform/Text.h"
#include "services/AuthMechanism.h"
#include "services/HttpClient.h"
#include "tests/services/TestListener.h"
#include "testing/services/ListenerHandlers.h"

#include <cpprest/http_client.h>

namespace Kelvarin::HttpClient {
namespace {

using Testing::TestListener;

// Both expected HMACs below cover this exact text, query included, so changing a single character
// means computing new vectors.
constexpr wchar_t kSignedUri[] = L"http://127.0.0.1:8080/vyn/rest/v1/object/12/ddl/CREATE?tokens=true&columnsOnly=false";

TEST(SharedSecretHeaderTest, MatchesAVectorComputedElsewhere) {
  // HMAC-SHA256 keyed with the UTF-8 bytes of the secret over the URI, a zero byte and the body,
  // computed with another implementation.
  const SharedSecret secret(-5, std::wstring_view(L"Schl\u00FCssel-\u20AC"));
  // With an empty body the signed bytes still end in the zero byte that follows the URI.
  EXPECT_EQ(BuildSharedSecretHeader(secret, kSignedUri, ""),
            L"KVL-SharedSecret-v1 SecretType=Metadata, SecretId=-5, "
            L"HMAC=\"z5a2At9qay75AoXw8laokVwKbuChe/0RnpBijVkeY4Y=\"");
  // A two-byte body changes the HMAC alone; the scheme, the secret type and the identifier before
  // it stay as they were.
  EXPECT_EQ(BuildSharedSecretHeader(secret, kSignedUri, "{}"),
            L"KVL-SharedSecret-v1 SecretType=Metadata, SecretId=-5, "
            L"HMAC=\"2ObDgWplCb5NTy3XsEq1NhOfPx6Uk9lv4xxlIgt5FDo=\"");
  // The same key from the text's bytes; another query signs differently.
  EXPECT_EQ(BuildSharedSecretHeader(SharedSecret(-5, std::string("Schl\xC3\xBCssel-\xE2\x82\xAC")), kSignedUri, ""),
            BuildSharedSecretHeader(secret, kSignedUri, ""));
  // One character appended to the query is enough to change the whole header, so the query takes
  // part in the signature.
  EXPECT_NE(BuildSharedSecretHeader(secret, std::wstring(kSignedUri) + L"x", ""),
            BuildSharedSecretHeader(secret, kSignedUri, ""));
}

// What a test compares of a response. The challenge stays empty when the response has no
// WWW-Authenticate header.
struct Answer {
  int status = 0;
  std::string body;
  std::string wwwAuthenticate;
};

// "fine" for a request that may proceed, else its rejection.
void ReplyToChecked(web::http::http_request& request, const std::wstring& refusal) {
  // The accepting response is built in either case and is simply dropped when there is a refusal
  // text to send.
  web::http::http_response fine(web::http::status_codes::OK);
  fine.set_body("fine");
  Testing::ReplyAndWait(request, refusal.empty() ? fine : Rejection(refusal));
}

// Sends a request with the given Authorization value (none when nullopt) to a listener that
// checks it with `auth`.
Answer Check(const AuthMechanism& auth, const std::optional<std::string>& authorization,
             const std::string& path = "/p", const std::string& body = "") {
  // The handler holds the mechanism by reference. That works because the request below is waited
  // for before the listener and the arguments go away.
  TestListener listener([&auth](web::http::http_request& request, const std::string& received) {
    ReplyToChecked(request, auth.Refusal(request, received));
  });
  web::http::client::http_client client(listener.BaseUri());
  web::http::http_request request(web::http::methods::POST);
  request.set_request_uri(path);
  // With nullopt the header is left out altogether, which is a different case from a header with
  // an empty value.
  if (authorization) request.headers().add("Authorization", *authorization);
  if (!body.empty()) request.set_body(body, "application/json");
  web::http::http_response response = client.request(request).get();
  // Passing true reads the body whatever content type the response declares, so a rejection's text
  // can be compared too.
  Answer answer{response.status_code(), response.extract_utf8string(true).get(), {}};
  const auto header = response.headers().find("WWW-Authenticate");
  if (header != response.headers().end()) answer.wwwAuthenticate = header->second;
  return answer;
}

// The receiving side tells a missing header, a missing token, a wrong scheme and a wrong token
// apart. The scheme is case-sensitive, and the doubled space is not trimmed: it makes the token
// wrong.
TEST(BearerTokenTest, TheReceivingSideChecksSchemeAndToken) {
  const BearerTokenAuthMechanism auth(L"t0k");
  struct Case {
    std::optional<std::string> header;
    int status;
    std::string body;
  } cases[] = {
      {"Bearer t0k", 200, "fine"},
      {std::nullopt, 401, "Missing Authorization header"},
      {"Bearer", 401, "Missing Authorization token"},
      {"bearer t0k", 401, "Incorrect Authorization scheme"},
      {"Bearer  t0k", 401, "Incorrect Authorization token"},
      {"Bearer other", 401, "Incorrect Authorization token"},
  };
  for (const auto& c : cases) {
    const Answer answer = Check(auth, c.header);
    EXPECT_EQ(answer.status, c.status) << c.header.value_or("(none)");
    EXPECT_EQ(answer.body, c.body) << c.header.value_or("(none)");
    // Each refusal must also carry the challenge that names the expected scheme.
    if (c.status == 401) {
      EXPECT_EQ(answer.wwwAuthenticate, "Bearer");
    }
  }
  // A mechanism with an empty token accepts a request that has no Authorization header.
  EXPECT_EQ(Check(BearerTokenAuthMechanism(L""), std::nullopt).status, 200);
}

TEST(BearerTokenTest, AnEmptyTokenIsSentUnchanged) {
  web::http::http_request request;
  // The old value must be replaced, not extended: adding to an existing header would join both
  // values with a comma.
  request.headers().add("Authorization", "old");
  BearerTokenAuthMechanism(L"").AddAuthorization(request, web::uri("http://h:1"), "");
  EXPECT_EQ(request.headers()["Authorization"], "Bearer ");
}

TEST(SharedSecretCheckTest, OnlyARequestSignedWithTheSameSecretPasses) {
  const SharedSecretAuthMechanism auth(SharedSecret(4, std::wstring_view(L"k\u00E9y")));
  // One signer differs from the checking side only in the secret's text, the next one only in its
  // identifier.
  const SharedSecretAuthMechanism other(SharedSecret(4, std::wstring_view(L"other")));
  const SharedSecretAuthMechanism otherId(SharedSecret(5, std::wstring_view(L"k\u00E9y")));
  struct Case {
    const char* name;
    const SharedSecretAuthMechanism* signer;
    std::string sentBody;
    int status;
  } cases[] = {
      {"same secret", &auth, "{\"x\":1}", 200},
      {"other secret", &other, "{\"x\":1}", 401},
      {"other identifier", &otherId, "{\"x\":1}", 401},
      {"other body", &auth, "{\"x\":2}", 401},
  };
  // Each signer signs the body with 1. Only the last case sends another body, so there a correct
  // signature arrives with content it does not cover.
  for (const auto& c : cases) {
    TestListener listener([&auth](web::http::http_request& request, const std::string& body) {
      ReplyToChecked(request, auth.Refusal(request, body));
    });
    web::http::client::http_client client(listener.BaseUri());
    web::http::http_request request(web::http::methods::POST);
    // The path and query are set before signing, since the signer gets them from the request and
    // only the base address separately.
    request.set_request_uri("/vyn/rest/v1/task?a=b");
    c.signer->AddAuthorization(request, web::uri(listener.BaseUri()), "{\"x\":1}");
    // The body is set after signing and passed to the signer separately, which is what lets the
    // two differ.
    request.set_body(c.sentBody, "application/json");
    EXPECT_EQ(client.request(request).get().status_code(), c.status) << c.name;
  }
  EXPECT_EQ(Check(auth, std::nullopt).status, 401);
}

// A default-constructed mechanism has no secret and leaves the request without the header instead
// of sending a signature made with an empty key.
TEST(SharedSecretCheckTest, AnEmptySecretSignsNothing) {
  web::http::http_request request;
  request.set_request_uri("/p");
  SharedSecretAuthMechanism().AddAuthorization(request, web::uri("http://h:1"), "{}");
  EXPECT_FALSE(request.headers().has("Authorization"));
}

}  // namespace
}  // namespace Kelvarin::HttpClient
