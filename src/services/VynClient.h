#pragma once
// The VYN adapter-service client: the service's REST paths, request bodies and answers. Where
// the service runs is a property of a connection; every request is signed with the repository's
// shared secret. The REST library's types are only named here.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "metacom/VynAdapterService.h"
#include "services/AuthMechanism.h"
#include "services/HttpClient.h"

namespace web {
class uri_builder;
}

namespace Kelvarin {

class CKvlMetaCom;

namespace VYN {

struct ClientSettings {
  std::string host;  // UTF-8
  std::int32_t port = 8080;
  std::string basePath = "vyn";  // UTF-8
  HttpClient::ClientFactory clientFactory = HttpClient::MakeRealHttpClient;
  HttpClient::SharedSecretAuthMechanism authMechanism;

  void SetSharedSecret(const SharedSecret& secret);
};

// The DDL statements of an answer, in answer order (UTF-8).
struct DDLResponse {
  // Throws LocalException when the body is not a JSON array of texts.
  DDLResponse(const std::string& operation, const HttpClient::ResponseData& response);
  std::vector<std::string> statements;
};

struct Message {
  std::string messageTimestamp;
  std::string messageText;
  std::string messageStatus;
};

// The state of a job.
struct Response {
  // Throws LocalException when a required member is missing or of the wrong type.
  Response(const std::string& operation, const HttpClient::ResponseData& response);
  std::int64_t runId = 0;
  std::int32_t sequenceId = 0;
  std::int32_t taskId = 0;
  std::int32_t actionType = 0;
  std::int32_t objectId = 0;
  std::string taskStatus;
  std::vector<Message> messages;
};

// The client for the service the connection's properties name ("CP_VYN_Host", "CP_VYN_Port",
// "CP_VYN_Context"), signed with the newest shared secret when asked. Throws LastErrorException.
ClientSettings MakeClient(CKvlMetaCom& metaCom, std::int32_t connectionKey, bool addSharedSecret);

// http://<host>:<port>
web::uri MakeBaseUri(const ClientSettings& settings);
// The same with `path` as the texts of a request's address.
HttpClient::RequestAddress MakeAddress(const ClientSettings& settings, const web::uri_builder& path);
// /<basePath>/rest/v1/<path>, segments not percent-encoded.
web::uri_builder MakeRestPath(const ClientSettings& settings, const std::string& path);
web::uri_builder MakeObjectPath(const ClientSettings& settings, std::int32_t objectId);
web::uri_builder MakeDdlPath(const ClientSettings& settings, std::int32_t objectId, const std::string& kind);
web::uri_builder MakeCreateDdlPath(const ClientSettings& settings, std::int32_t objectId, bool tokens,
                                   bool columnsOnly);
web::uri_builder MakeTaskPath(const ClientSettings& settings, std::int64_t runId);
// /<basePath>/rest/v1/task, where a job is started.
web::uri_builder MakeJobPath(const ClientSettings& settings);

std::future<DDLResponse> GetCommentDdl(const ClientSettings& settings, std::int32_t objectId);
std::future<DDLResponse> GetCreateDdl(const ClientSettings& settings, std::int32_t objectId, bool tokens,
                                      bool columnsOnly);
std::future<DDLResponse> GetDropDdl(const ClientSettings& settings, std::int32_t objectId);
std::future<DDLResponse> GetTruncateDdl(const ClientSettings& settings, std::int32_t objectId);
std::future<Response> GetJobStatus(const ClientSettings& settings, std::int64_t runId);
std::future<Response> InvokeJob(const ClientSettings& settings, std::int32_t objectId, std::int32_t action,
                                std::int32_t sequenceId, std::int32_t taskId);

// Why the request InvokeJob sends would not be sent (HttpClient::RequestRefusal); nothing when it
// would be.
std::optional<std::wstring> InvokeJobRefusal(const ClientSettings& settings);

// The metadata access object's way to the service (registered by the frame): MakeClient with
// the shared secret, and requests that wait for their answers.
std::unique_ptr<AdapterService> MakeAdapterService(CKvlMetaCom& metaCom, std::int32_t connectionKey);

}  // namespace VYN
}  // namespace Kelvarin
