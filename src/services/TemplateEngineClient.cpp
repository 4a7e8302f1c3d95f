/*
 * Turns an operation, an object and a template name into a JSON request, posts it to the
 * "TemplateEngine" service and returns the response body as text. The support object fills the
 * connection parameters from the metadata settings; each evaluation then picks a context form by
 * operation code, builds the body and sends it over the service connection, which starts a child
 * when none runs. The child's error output arrives on another thread and gathers in a size-limited
 * buffer under a mutex. Each guarded call empties that buffer into the caller's lines. Connect
 * must come before Evaluate.
 */
#include "services/TemplateEngineClient.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metadata_model/JsonReference.h"
#include "platform/Text.h"
#include "services/AuthMechanism.h"
// The REST library after the text helpers: its macro U breaks the formatting templates.
#include <cpprest/json.h>
#include <cpprest/uri.h>

namespace Kelvarin {

// The specialisation has to stand ahead of Evaluate, whose call would otherwise instantiate the
// general template first.
template <>
std::future<TemplateEngine::EvaluateResult> ServiceConnection::InvokeRequest<TemplateEngine::EvaluateResult>(
    const HttpClient::ClientFactory& factory, const std::wstring& method, const web::uri& relativeUri,
    const web::json::value& body, const std::string& operation) {
  // Must precede the reads of address and token: a successor child brings its own pair, and values
  // read earlier would belong to the ended one.
  EnsureStarted();
  const web::uri baseUri(Platform::ToUtf8(handle_.BaseUri()));
  const HttpClient::BearerTokenAuthMechanism auth(handle_.Token());
  return HttpClient::InvokeRequest<TemplateEngine::EvaluateResult>(baseUri, auth, factory, method, relativeUri, body,
                                                                   operation);
}

namespace TemplateEngine {
namespace {

using web::json::value;

constexpr const char* kEvaluateOperation = "evaluate";
constexpr std::int32_t kIndexObjectType = 10;
constexpr std::int32_t kViewAliasObjectType = 68;

value ReferenceTo(std::initializer_list<std::wstring> segments) { return JsonReferenceToJson(JsonReference{segments}); }

// The object's place in the metadata picture.
value ObjectReference(std::int32_t objectKey, std::int32_t objectType) {
  // Types without a case of their own are looked up among the general objects.
  ObjectCollection collection = ObjectCollection::Objects;
  if (objectType == kViewAliasObjectType) collection = ObjectCollection::ViewAliases;
  if (objectType == ObjectType::SourceMapping) collection = ObjectCollection::SourceMappings;
  return JsonReferenceToJson(MakeObjectReference(objectKey, collection));
}

// The settings are keyed by one character, the low byte of the operation value: 0x31 refers to
// table, codeGenSettings, "1".
value SettingsReference(std::uint32_t operation) {
  return ReferenceTo({L"table", L"codeGenSettings", std::wstring(1, static_cast<wchar_t>(operation & 0xFF))});
}

value ContextObject(const ProcedureContext& context) {
  value json = value::object();
  json["table"] = ObjectReference(context.objectKey, context.objectType);
  json["procedureName"] = value::string(context.procedureName);
  json["settings"] = SettingsReference(context.operation);
  return json;
}

// An index is sent as a bare reference by its key, with neither "table" nor "settings"; every
// other type gets both.
value ContextObject(const ObjectContext& context) {
  value json = value::object();
  if (context.objectType == kIndexObjectType) {
    json["index"] = ReferenceTo({L"objectsById", std::to_wstring(context.objectKey)});
    return json;
  }
  json["table"] = ObjectReference(context.objectKey, context.objectType);
  json["settings"] = SettingsReference(context.operation);
  return json;
}

// Carries the changes in their given order and no "settings"; a missing actual table is sent as an
// explicit null. MakeEvaluationContext does not produce this form, so a caller has to build it and
// pass it to Evaluate.
value ContextObject(const TableChangesContext& context) {
  value json = value::object();
  json["table"] = ObjectReference(context.objectKey, context.objectType);
  json["actualTable"] = context.actualTable ? TableNodeToJson(*context.actualTable) : value::null();
  value changes = value::array(context.changes.size());
  for (std::size_t index = 0; index < context.changes.size(); ++index) {
    changes[index] = ChangeEntryToJson(context.changes[index]);
  }
  json["changes"] = changes;
  return json;
}

}  // namespace

// The operation code alone decides the form. Codes 3, 7 and 8 drop the procedure name; a code
// outside the listed ones throws std::logic_error.
EvaluationContext MakeEvaluationContext(OperationType operation, std::int32_t objectKey, std::int32_t objectType,
                                        const std::string& procedureName) {
  switch (operation.Code()) {
    case u'1': case u'2': case u'4': case u'5':
      return ProcedureContext{operation.Value(), objectKey, objectType, procedureName};
    case u'3': case u'7': case u'8':
      return ObjectContext{objectKey, objectType, operation.Value()};
    default:
      throw std::logic_error(std::string("Invalid operation type: ") + static_cast<char>(operation.Code() & 0xFF));
  }
}

value EvaluateRequestBody(const std::string& templateName, const EvaluationContext& context) {
  value base = value::object();
  base["env"] = value::null();
  base["options"] = ReferenceTo({L"options"});
  // The overload is chosen by the form the context holds, so a new form does not compile until it
  // has a ContextObject of its own.
  const value contextObject = std::visit([](const auto& form) { return ContextObject(form); }, context);
  value body = value::object();
  body["template_name"] = value::string(templateName);
  body["initial_data"] = MergeJson(base, contextObject);
  return body;
}

// The body is taken as plain text, not parsed as JSON, so no answer is refused here for its
// content.
EvaluateResult::EvaluateResult(const std::string&, const HttpClient::ResponseData& response)
    : text(Platform::ToUtf8(response.body)) {}

Client::Client() : clientFactory_(HttpClient::MakeRealHttpClient) {}

Client::~Client() = default;

// Only records the parameters; the child starts with the first request, so wrong parameters show
// up there. Connecting again drops the former connection and stops its child. For an action other
// than these two the destination stays empty, and the output is read but discarded.
void Client::Connect(const MetadataParameters& parameters, std::int32_t logLevel, LogChannelAction action) {
  OutputCallback destination;
  if (action == LogChannelAction::ToStandardError) {
    destination = WriteToStandardError;
  } else if (action == LogChannelAction::ToOutputBuffer) {
    // Runs on the pump thread and holds this client's address, so the client must stay in place
    // while the connection lives.
    destination = [this](const char* bytes, std::size_t count) { output_.Append(bytes, count); };
  }
  connection_ = std::make_unique<ServiceConnection>(parameters, L"TemplateEngine", logLevel, std::move(destination));
}

// Although it returns a future, the call can block while a new child starts and writes its
// handshake line.
std::future<EvaluateResult> Client::Evaluate(const std::string& templateName, const EvaluationContext& context) {
  if (!connection_) throw HttpClient::LocalException(kEvaluateOperation, "Not connected to service", {});
  const value body = EvaluateRequestBody(templateName, context);
  return connection_->InvokeRequest<EvaluateResult>(clientFactory_, L"POST", web::uri("evaluate"), body,
                                                    kEvaluateOperation);
}

std::string Client::TakeOutput() { return output_.Take(); }

void ServiceOutput::Append(const char* bytes, std::size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The kept text never exceeds the limit, so the subtraction cannot wrap. With 10 bytes of room,
  // a chunk of 1024 keeps 10 and counts 1014 as left out.
  const std::size_t kept = std::min(count, kMostKeptBytes - kept_.size());
  kept_.append(bytes, kept);
  leftOut_ += count - kept;
}

std::string ServiceOutput::Take() {
  std::string taken;
  std::lock_guard<std::mutex> lock(mutex_);
  // The swap leaves the buffer empty, which gives later output the full room again.
  taken.swap(kept_);
  if (leftOut_ > 0) {
    taken += "\n" + std::to_string(leftOut_) + " more bytes of the service's output were not kept.\n";
    leftOut_ = 0;
  }
  return taken;
}

// Splits at line feeds and strips trailing carriage returns: "a\r\n\nb" gives "a", "" and "b".
// Text ending in a line feed adds no empty last line.
void AppendOutputLines(const std::wstring& output, std::vector<std::wstring>& lines) {
  const auto withoutCarriageReturns = [](std::wstring piece) {
    while (!piece.empty() && piece.back() == L'\r') piece.pop_back();
    return piece;
  };
  std::size_t start = 0;
  for (std::size_t feed; (feed = output.find(L'\n', start)) != std::wstring::npos; start = feed + 1) {
    lines.push_back(withoutCarriageReturns(output.substr(start, feed - start)));
  }
  if (start < output.size()) lines.push_back(withoutCarriageReturns(output.substr(start)));
}

ClientSupportImpl::ClientSupportImpl(std::int32_t logLevel, const std::wstring& serviceUser) {
  const MetadataSettings& settings = GetMetadataSettings();
  MetadataParameters parameters;
  parameters.dsn = settings.dsn;
  parameters.user = settings.userName;
  parameters.password = settings.password;
  parameters.schema = settings.schemaPrefix;
  parameters.database = settings.database;
  parameters.dbType = settings.repositoryType;
  parameters.dsnArchitecture = settings.dsnArchitecture;
  parameters.kvUser = serviceUser;
  client_.Connect(parameters, logLevel, Client::LogChannelAction::ToOutputBuffer);
}

// Turns a std::exception from the call into an error text and false; on success the error argument
// is left untouched.
bool ClientSupportImpl::InvokeTemplateClientHelper(std::wstring& error, std::vector<std::wstring>& outputLines,
                                                   const std::function<void(Client&)>& call) {
  bool succeeded = true;
  try {
    call(client_);
  } catch (const std::exception& failure) {
    error = Platform::FromUtf8(failure.what());
    succeeded = false;
  }
  // Taken after a failure too, so the service's own messages accompany the error. Output the pump
  // delivers later comes with the next call.
  AppendOutputLines(Platform::FromUtf8(client_.TakeOutput()), outputLines);
  return succeeded;
}

bool ClientSupportImpl::EvaluateSynchronous(const std::wstring& templateName, std::int32_t objectKey,
                                            std::int32_t objectType, const std::wstring& procedureName,
                                            OperationType operation, std::wstring& result, std::wstring& error,
                                            std::vector<std::wstring>& outputLines) {
  // Built outside the guarded call: an operation no template serves is the caller's error.
  const EvaluationContext context =
      MakeEvaluationContext(operation, objectKey, objectType, Platform::ToUtf8(procedureName));
  // Waiting inside the guarded call turns a failed answer into an error text; the result is then
  // left unchanged.
  return InvokeTemplateClientHelper(error, outputLines, [&](Client& client) {
    const EvaluateResult answer = client.Evaluate(Platform::ToUtf8(templateName), context).get();
    result = Platform::FromUtf8(answer.text);
  });
}

std::unique_ptr<ClientSupport> MakeClientSupport(int logLevel, const std::wstring& serviceUser) {
  return std::make_unique<ClientSupportImpl>(logLevel, serviceUser);
}

}  // namespace TemplateEngine
}  // namespace Kelvarin
