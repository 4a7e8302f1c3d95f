// The readers of what a service sends: error answers, the VYN service's answers and the service
// operator's handshake line. They stand apart from the clients that receive them, so that their
// fuzz target builds without the clients.

#include "platform/Text.h"
#include "services/HttpClient.h"
#include "services/ServiceConnection.h"
#include "services/VynClient.h"

// After the project's text helpers: the REST library defines a macro named U.
#include <cpprest/json.h>

namespace Kelvarin {

namespace HttpClient {

std::string UnableToParseJson(const char* reason) {
  return std::string("Unable to parse JSON response (") + reason + ")";
}

Exception::Exception(const std::string& operation, const std::string& message)
    : std::runtime_error(operation + ": " + message) {}

LocalException::LocalException(const std::string& operation, const std::string& message, std::string details)
    : Exception(operation, message), details(std::move(details)) {}

RemoteException::RemoteException(const std::string& operation, ErrorDetail detail)
    : Exception(operation, detail.message), detail(std::move(detail)) {}

ErrorDetail BuildErrorDetail(const ResponseData& response) {
  if (response.contentType != L"application/json") {
    return {response.statusCode, Platform::ToUtf8(response.reasonPhrase), Platform::ToUtf8(response.body)};
  }
  try {
    const web::json::value json = web::json::value::parse(Platform::ToUtf8(response.body));
    ErrorDetail detail;
    detail.message = json.at("message").as_string();
    detail.developerMessage = json.at("developerMessage").as_string();
    detail.status = json.at("status").as_integer();
    return detail;
  } catch (const web::json::json_exception& failure) {
    return {500, UnableToParseJson(failure.what()), {}};
  }
}

}  // namespace HttpClient

namespace VYN {
namespace {

using HttpClient::LocalException;
using HttpClient::ResponseData;

// A JSON body, or a failure that carries the raw body.
template <typename Read>
void ReadJsonAnswer(const std::string& operation, const ResponseData& response, Read read) {
  const std::string body = Platform::ToUtf8(response.body);
  try {
    read(web::json::value::parse(body), body);
  } catch (const web::json::json_exception& failure) {
    throw LocalException(operation, HttpClient::UnableToParseJson(failure.what()), body);
  }
}

}  // namespace

DDLResponse::DDLResponse(const std::string& operation, const ResponseData& response) {
  ReadJsonAnswer(operation, response, [&](const web::json::value& json, const std::string& body) {
    if (!json.is_array()) throw LocalException(operation, "Unexpected JSON response -- object is not an array", body);
    for (const web::json::value& element : json.as_array()) statements.push_back(element.as_string());
  });
}

Response::Response(const std::string& operation, const ResponseData& response) {
  ReadJsonAnswer(operation, response, [&](const web::json::value& json, const std::string&) {
    taskStatus = json.at("taskStatus").as_string();
    runId = json.at("runId").as_number().to_int64();
    sequenceId = json.at("sequenceId").as_integer();
    taskId = json.at("taskId").as_integer();
    actionType = json.at("actionType").as_integer();
    objectId = json.at("objectId").as_integer();
    // No messages, or null, is none; messages of another kind are an answer that cannot be read.
    if (json.has_field("messages") && !json.at("messages").is_null()) {
      for (const web::json::value& element : json.at("messages").as_array()) {
        messages.push_back({element.at("messageTimestamp").as_string(), element.at("messageText").as_string(),
                            element.at("messageStatus").as_string()});
      }
    }
  });
}

}  // namespace VYN

ServiceHandshake ParseServiceHandshake(const std::string& line) {
  const web::json::value json = web::json::value::parse(line);
  ServiceHandshake handshake;
  handshake.success = json.at("success").as_bool();
  handshake.message = Platform::FromUtf8(json.at("message").as_string());
  handshake.token = Platform::FromUtf8(json.at("token").as_string());
  return handshake;
}

}  // namespace Kelvarin
