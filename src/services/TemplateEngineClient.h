#pragma once
// The client of the template-engine service: a service-operator child started on first use
// (ServiceConnection) that answers "evaluate" requests, naming a template of the repository
// and the object to generate it for, with the generated text. What the child writes to its
// standard error is collected between two takings. ClientSupportImpl offers the one blocking
// call the job classes use. The REST library's types are only named here.

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "metacom/TemplateEngineClientSupport.h"
#include "metadata_model/MetadataNodes.h"
#include "services/HttpClient.h"
#include "services/ServiceConnection.h"

namespace Kelvarin::TemplateEngine {

// What the request says about the object, by form.
struct ProcedureContext {
  std::uint32_t operation = 0;  // the whole OperationType value
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::string procedureName;  // UTF-8
};
struct ObjectContext {
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::uint32_t operation = 0;
};
struct TableChangesContext {
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::optional<TableNode> actualTable;
  std::vector<ChangeEntry> changes;
};
using EvaluationContext = std::variant<ProcedureContext, ObjectContext, TableChangesContext>;

// Codes '1', '2', '4' and '5' give the procedure form, '3', '7' and '8' the object form; any
// other code is refused (std::logic_error "Invalid operation type: <code>").
EvaluationContext MakeEvaluationContext(OperationType operation, std::int32_t objectKey, std::int32_t objectType,
                                        const std::string& procedureName);

// {"template_name": name, "initial_data": {"env": null, "options": reference, ...the context}}.
web::json::value EvaluateRequestBody(const std::string& templateName, const EvaluationContext& context);

// The generated text: the whole body of an answer below status 400, as UTF-8.
struct EvaluateResult {
  EvaluateResult(const std::string& operation, const HttpClient::ResponseData& response);
  std::string text;
};

// What the service writes to its standard error between two takings, kept up to a limit: a
// service that writes on and on does not grow the job runner's memory. Appended to by the thread
// that drains the service's output, taken by the job's.
class ServiceOutput {
 public:
  static constexpr std::size_t kMostKeptBytes = 1048576;

  void Append(const char* bytes, std::size_t count);
  // The bytes kept since the last taking, unchanged; when some were left out, a last line says
  // how many.
  std::string Take();

 private:
  std::mutex mutex_;
  std::string kept_;
  std::size_t leftOut_ = 0;
};

class Client {
 public:
  // Where the service's standard-error bytes go; any other value drops them.
  enum class LogChannelAction : int { ToStandardError = 0, ToOutputBuffer = 1 };

  Client();
  // Stops a running service.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Replaces the connection (stopping the service of the previous one); starts nothing.
  void Connect(const MetadataParameters& parameters, std::int32_t logLevel, LogChannelAction action);
  // Failures before the request leaves (no connection, the service's start, the body) are
  // thrown here, those of the exchange by the future's get(); their texts start "evaluate: ".
  std::future<EvaluateResult> Evaluate(const std::string& templateName, const EvaluationContext& context);
  // What the service wrote to its standard error since the last taking (see ServiceOutput).
  std::string TakeOutput();

 private:
  HttpClient::ClientFactory clientFactory_;
  std::unique_ptr<ServiceConnection> connection_;
  ServiceOutput output_;
};

// The job classes' template-engine client support: a client connected at construction to a
// service run with the process's repository settings.
class ClientSupportImpl final : public ClientSupport {
 public:
  ClientSupportImpl(std::int32_t logLevel, const std::wstring& serviceUser);

  bool EvaluateSynchronous(const std::wstring& templateName, std::int32_t objectKey, std::int32_t objectType,
                           const std::wstring& procedureName, OperationType operation, std::wstring& result,
                           std::wstring& error, std::vector<std::wstring>& outputLines) override;

  // Runs the call; a standard exception becomes `error` and false. Whatever the call gives, the
  // service's output collected meanwhile is appended to outputLines, line by line.
  bool InvokeTemplateClientHelper(std::wstring& error, std::vector<std::wstring>& outputLines,
                                  const std::function<void(Client&)>& call);

 private:
  Client client_;
};

// The factory the frame gives the metadata access object.
std::unique_ptr<ClientSupport> MakeClientSupport(int logLevel, const std::wstring& serviceUser);

// The service's output as lines: split at each line feed, trailing carriage returns removed;
// a last piece without a line feed is a line unless it is empty.
void AppendOutputLines(const std::wstring& output, std::vector<std::wstring>& lines);

}  // namespace Kelvarin::TemplateEngine
