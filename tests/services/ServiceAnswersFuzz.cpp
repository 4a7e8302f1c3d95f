// Outside input of the service clients: VYN answers, error answers and the service operator's
// handshake line. Each reader either gives a value or throws its documented exception.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Text.h"
#include "services/HttpClient.h"
#include "services/ServiceConnection.h"
#include "services/VynClient.h"

#include <cpprest/json.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Kelvarin;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::wstring body = Platform::FromUtf8(text);
  for (const wchar_t* contentType : {L"application/json", L"text/html"}) {
    const HttpClient::ResponseData response{500, L"Internal Server Error", contentType, body};
    HttpClient::BuildErrorDetail(response);
    try {
      VYN::DDLResponse("get drop DDL", response);
    } catch (const HttpClient::LocalException&) {
    }
    try {
      VYN::Response("get job status", response);
    } catch (const HttpClient::LocalException&) {
    }
  }
  try {
    ParseServiceHandshake(text);
  } catch (const web::json::json_exception&) {
  }
  return 0;
}
