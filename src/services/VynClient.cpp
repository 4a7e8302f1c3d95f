/*
 * Connects the metadata code to the adapter service over HTTP. MakeClient turns a connection's
 * properties into ClientSettings, the state that the path builders and request functions here take
 * as their first argument. The path builders nest, each adding segments to a shorter one, and the
 * request functions hand the finished path to Send, which returns a future without waiting.
 * RestAdapterService waits on those futures and converts the UTF-8 answers into the wide texts its
 * callers use.
 */
#include "services/VynClient.h"

#include <cwchar>

#include "metacom/HadoopConnectionAttributes.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"

// After the project's text helpers: the REST library defines a macro named U.
#include <cpprest/json.h>
#include <cpprest/uri_builder.h>

namespace Kelvarin::VYN {
namespace {

std::string BaseUriText(const ClientSettings& settings) {
  return "http://" + settings.host + ":" + std::to_string(settings.port);
}

// The Answer type decides how the response is read: DDLResponse and Response are both constructed
// from the operation name and the response data. The GET requests pass {} as the body, which is a
// JSON null.
template <typename Answer>
std::future<Answer> Send(const ClientSettings& settings, const std::wstring& method, const web::uri_builder& path,
                         const web::json::value& body, const std::string& operation) {
  return HttpClient::InvokeRequest<Answer>(MakeAddress(settings, path), settings.authMechanism, settings.clientFactory,
                                           method, body, operation);
}

// Only the run id, the status and the messages go on; the sequence, task, action and object
// numbers of the answer are dropped. The three texts of a message are matched by position, and as
// all are wide strings the compiler would not notice a swap.
JobState ToJobState(const Response& response) {
  JobState state;
  state.runId = response.runId;
  state.taskStatus = Platform::FromUtf8(response.taskStatus);
  for (const Message& message : response.messages) {
    state.messages.push_back({Platform::FromUtf8(message.messageTimestamp), Platform::FromUtf8(message.messageText),
                              Platform::FromUtf8(message.messageStatus)});
  }
  return state;
}

std::vector<std::wstring> ToWide(const DDLResponse& response) {
  std::vector<std::wstring> statements;
  for (const std::string& statement : response.statements) statements.push_back(Platform::FromUtf8(statement));
  return statements;
}

// Owns a copy of its settings and needs no CKvlMetaCom after construction. Its requests block in
// get(), which also rethrows whatever exception the future holds.
class RestAdapterService final : public AdapterService {
 public:
  explicit RestAdapterService(ClientSettings settings) : settings_(std::move(settings)) {}

  // The tokens and columnsOnly flags reach the service for Create only; the other kinds ignore
  // them.
  std::vector<std::wstring> GetDdl(DdlKind kind, std::int32_t objectId, bool tokens, bool columnsOnly) override {
    switch (kind) {
      case DdlKind::Comment:
        return ToWide(GetCommentDdl(settings_, objectId).get());
      case DdlKind::Create:
        return ToWide(GetCreateDdl(settings_, objectId, tokens, columnsOnly).get());
      case DdlKind::Drop:
        return ToWide(GetDropDdl(settings_, objectId).get());
      case DdlKind::Truncate:
        // Leaves the switch for the return below it, which also gives the function a result for a
        // value outside the enumerators.
        break;
    }
    return ToWide(GetTruncateDdl(settings_, objectId).get());
  }

  JobState InvokeJob(std::int32_t objectId, std::int32_t action, std::int32_t sequenceId,
                     std::int32_t taskId) override {
    // The VYN:: prefix is needed: inside the class the member InvokeJob hides the namespace
    // function of the same name. GetJobStatus and InvokeJobRefusal are qualified for the same
    // reason.
    return ToJobState(VYN::InvokeJob(settings_, objectId, action, sequenceId, taskId).get());
  }

  JobState GetJobStatus(std::int64_t runId) override { return ToJobState(VYN::GetJobStatus(settings_, runId).get()); }

  std::optional<std::wstring> InvokeJobRefusal() const override { return VYN::InvokeJobRefusal(settings_); }

 private:
  ClientSettings settings_;
};

}  // namespace

void ClientSettings::SetSharedSecret(const SharedSecret& secret) {
  authMechanism = HttpClient::SharedSecretAuthMechanism(secret);
}

// Host, port, context and secret are settled in this order, and the first one that fails throws,
// so a caller never gets half-filled settings.
ClientSettings MakeClient(CKvlMetaCom& metaCom, std::int32_t connectionKey, bool addSharedSecret) {
  AdapterServiceSettings read;
  read.basePath = L"vyn";
  if (!metaCom.GetAdapterServiceSettings(connectionKey, read)) throw LastErrorException(GetHadoopSettingsText());
  if (read.host.empty()) throw LastErrorException(L"VYN not configured");
  // The port is read as a number, which would end at a NUL: "80", NUL, " 81" would be the port 80.
  // The host and the context are judged where the request's address is (HttpClient::RequestRefusal).
  if (auto refusal = Platform::NulRefusal(L"port \"" + Platform::EscapeControlCharacters(read.port) +
                                              L"\" of the adapter service",
                                          read.port, true, L"the service is not called.")) {
    throw LastErrorException(*refusal);
  }
  ClientSettings settings;
  settings.host = Platform::ToUtf8(read.host);
  // An empty port means 8080. Base 10 is given explicitly, so leading zeros do not make the number
  // octal: "0090" is 90.
  settings.port = read.port.empty() ? 8080 : static_cast<std::int32_t>(std::wcstol(read.port.c_str(), nullptr, 10));
  settings.basePath = read.basePath.empty() ? "vyn" : Platform::ToUtf8(read.basePath);
  // Without the secret the authentication mechanism stays as default-constructed, and the
  // repository is not asked for one.
  if (addSharedSecret) {
    std::int32_t secretId = 0;
    std::wstring secret;
    if (!metaCom.GetLatestSharedSecret(secretId, secret)) throw LastErrorException(metaCom.LastError);
    settings.SetSharedSecret(SharedSecret(secretId, std::wstring_view(secret)));
  }
  return settings;
}

// Parses the text, so a malformed host throws web::uri_exception here. MakeAddress keeps the plain
// text instead, which leaves the judgement to HttpClient::RequestRefusal.
web::uri MakeBaseUri(const ClientSettings& settings) { return web::uri(BaseUriText(settings)); }

HttpClient::RequestAddress MakeAddress(const ClientSettings& settings, const web::uri_builder& path) {
  return {BaseUriText(settings), path.to_string()};
}

// append_path puts the slashes between the pieces: with basePath "vyn" and path "task" the result
// is /vyn/rest/v1/task.
web::uri_builder MakeRestPath(const ClientSettings& settings, const std::string& path) {
  web::uri_builder builder("/");
  builder.append_path(settings.basePath).append_path("rest/v1").append_path(path);
  return builder;
}

web::uri_builder MakeObjectPath(const ClientSettings& settings, std::int32_t objectId) {
  return MakeRestPath(settings, "object").append_path(std::to_string(objectId));
}

// For object 42 and kind "DROP": /vyn/rest/v1/object/42/ddl/DROP.
web::uri_builder MakeDdlPath(const ClientSettings& settings, std::int32_t objectId, const std::string& kind) {
  return MakeObjectPath(settings, objectId).append_path("ddl").append_path(kind);
}

// Adds both flags even when they are false, for example ?tokens=true&columnsOnly=false.
web::uri_builder MakeCreateDdlPath(const ClientSettings& settings, std::int32_t objectId, bool tokens,
                                   bool columnsOnly) {
  return MakeDdlPath(settings, objectId, "CREATE")
      .append_query("tokens", tokens ? "true" : "false")
      .append_query("columnsOnly", columnsOnly ? "true" : "false");
}

// Extends the path jobs are posted to, so run 7 is asked for at /vyn/rest/v1/task/7.
web::uri_builder MakeTaskPath(const ClientSettings& settings, std::int64_t runId) {
  return MakeJobPath(settings).append_path(std::to_string(runId));
}

web::uri_builder MakeJobPath(const ClientSettings& settings) { return MakeRestPath(settings, "task"); }

std::future<DDLResponse> GetCommentDdl(const ClientSettings& settings, std::int32_t objectId) {
  return Send<DDLResponse>(settings, L"GET", MakeDdlPath(settings, objectId, "COMMENT"), {}, "get comment DDL");
}

std::future<DDLResponse> GetCreateDdl(const ClientSettings& settings, std::int32_t objectId, bool tokens,
                                      bool columnsOnly) {
  return Send<DDLResponse>(settings, L"GET", MakeCreateDdlPath(settings, objectId, tokens, columnsOnly), {},
                           "get create DDL");
}

std::future<DDLResponse> GetDropDdl(const ClientSettings& settings, std::int32_t objectId) {
  return Send<DDLResponse>(settings, L"GET", MakeDdlPath(settings, objectId, "DROP"), {}, "get drop DDL");
}

std::future<DDLResponse> GetTruncateDdl(const ClientSettings& settings, std::int32_t objectId) {
  return Send<DDLResponse>(settings, L"GET", MakeDdlPath(settings, objectId, "TRUNCATE"), {}, "get truncate DDL");
}

// Asks once and gives the state at that moment; waiting for a job to end means calling again with
// the same run id.
std::future<Response> GetJobStatus(const ClientSettings& settings, std::int64_t runId) {
  return Send<Response>(settings, L"GET", MakeTaskPath(settings, runId), {}, "get job status");
}

std::future<Response> InvokeJob(const ClientSettings& settings, std::int32_t objectId, std::int32_t action,
                                std::int32_t sequenceId, std::int32_t taskId) {
  // Members kept in name order: the compact text reads actionType, objectId, sequenceId, taskId.
  web::json::value body = web::json::value::object();
  // For object 42, action 1, sequence 3 and task 9 the body is
  // {"actionType":1,"objectId":42,"sequenceId":3,"taskId":9}.
  body["objectId"] = web::json::value::number(objectId);
  body["actionType"] = web::json::value::number(action);
  body["sequenceId"] = web::json::value::number(sequenceId);
  body["taskId"] = web::json::value::number(taskId);
  return Send<Response>(settings, L"POST", MakeJobPath(settings), body, "invoke job");
}

// Uses the same address as InvokeJob; the two must keep sharing MakeJobPath, or the refusal would
// speak of another request.
std::optional<std::wstring> InvokeJobRefusal(const ClientSettings& settings) {
  return HttpClient::RequestRefusal(MakeAddress(settings, MakeJobPath(settings)));
}

// Settings and secret are read once, here. A missing host or secret therefore throws before a
// service object exists, and a property or secret changed later is seen only by a newly made one.
std::unique_ptr<AdapterService> MakeAdapterService(CKvlMetaCom& metaCom, std::int32_t connectionKey) {
  return std::make_unique<RestAdapterService>(MakeClient(metaCom, connectionKey, true));
}

}  // namespace Kelvarin::VYN
