#pragma once
// Services that run in a child of the service-operator program: the child is started on the
// first request and again whenever it has ended. Its first standard-output line is a JSON
// handshake with the service's base URI and a bearer token; its standard error goes to a
// callback while it runs; closing its standard input asks it to stop. Repository credentials
// reach it only through its environment; its arguments carry "KVENV~" references instead.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "odbc_client/DsnArchitecture.h"
#include "services/HttpClient.h"

namespace Kelvarin {

// The repository connection data handed to the service operator.
struct MetadataParameters {
  std::wstring dsn;
  std::wstring user;
  std::wstring password;
  std::wstring schema;
  std::wstring database;
  std::int32_t dbType = 0;
  std::wstring kvUser;
  DsnArchitecture dsnArchitecture = DsnArchitecture::Bits32;
};

// Receives a child's standard-error bytes, on the pump thread.
using OutputCallback = std::function<void(const char* bytes, std::size_t count)>;

struct ServiceHandshake {
  bool success = false;
  std::wstring message;
  std::wstring token;
};

// The command line as text (for the log and its readers), the same as an argument list (what
// the child is started with; no shell), and the environment entries the child gets.
struct ServiceLaunch {
  std::wstring commandLine;
  std::vector<std::wstring> arguments;
  std::map<std::wstring, std::wstring> entries;
};

// The operator's metadata options as text and as arguments, and the seven environment entries
// they refer to (all seven, also when empty).
struct ServiceOperatorArguments {
  std::wstring options;
  std::vector<std::wstring> arguments;
  std::map<std::wstring, std::wstring> entries;
};

// A child's environment: the process's own as children inherit it (overlay applied), with
// entries on top. Names compare case-sensitively, as on Linux; an empty value stays a variable.
class ChildEnvironment {
 public:
  ChildEnvironment();
  void Apply(const std::map<std::wstring, std::wstring>& entries);
  // "NAME=value" entries in name order.
  std::vector<std::string> Block() const;

 private:
  std::map<std::string, std::string> variables_;
};

// A started child; destroying it stops the child (Stop).
class ServiceProcessHandle {
 public:
  class ChildProcess;

  ServiceProcessHandle();
  ServiceProcessHandle(std::unique_ptr<ChildProcess> child, std::wstring baseUri, std::wstring token);
  ~ServiceProcessHandle();
  ServiceProcessHandle(ServiceProcessHandle&&) noexcept;
  ServiceProcessHandle& operator=(ServiceProcessHandle&&) noexcept;
  ServiceProcessHandle(const ServiceProcessHandle&) = delete;
  ServiceProcessHandle& operator=(const ServiceProcessHandle&) = delete;

  bool HasChild() const { return child_ != nullptr; }
  // True while the child runs; throws std::runtime_error when that cannot be told.
  bool IsRunning() const;
  std::int32_t ProcessId() const;
  const std::wstring& BaseUri() const { return baseUri_; }
  const std::wstring& Token() const { return token_; }

 private:
  std::unique_ptr<ChildProcess> child_;
  std::wstring baseUri_;
  std::wstring token_;
};

class ServiceConnection {
 public:
  ServiceConnection(MetadataParameters parameters, std::wstring serviceName, std::int32_t logLevel,
                    OutputCallback outputCallback);
  ServiceConnection(const ServiceConnection&) = delete;
  ServiceConnection& operator=(const ServiceConnection&) = delete;

  // Starts "KvlServiceOperator" from the program's folder unless a child runs; an ended child
  // is stopped only after its successor has started. Failures are thrown.
  void EnsureStarted();
  const ServiceProcessHandle& Handle() const { return handle_; }

  // Sends one request to the service (started first when needed) under its bearer token; the
  // answer of status below 400 read as a Result, one of 400 or above thrown as RemoteException
  // by the future's get(). Failures before the request leaves are thrown here. Each client
  // defines it for its own Result.
  template <typename Result>
  std::future<Result> InvokeRequest(const HttpClient::ClientFactory& factory, const std::wstring& method,
                                    const web::uri& relativeUri, const web::json::value& body,
                                    const std::string& operation);

 private:
  MetadataParameters parameters_;
  std::wstring serviceName_;
  std::int32_t logLevel_;
  OutputCallback outputCallback_;
  ServiceProcessHandle handle_;
};

// How long a child may take to write its handshake line: the seconds in the environment
// variable KVL_SERVICE_HANDSHAKE_SECONDS (a positive number), else 120.
std::uint32_t ServiceHandshakeTimeoutMilliseconds();

// The child's handshake line from `descriptor` (its standard output): what comes before the first
// CR LF, or all there is once its writers have closed it. Throws std::runtime_error when no line
// end comes within the time-out, when more comes without one than a line holds, and when the
// output cannot be read ("read failed with error 21: Is a directory").
std::string ReadHandshakeLine(int descriptor, std::uint32_t timeoutMilliseconds);

// Starts the child and reads its handshake; a child that fails it (no line within the
// handshake time-out, an unreadable line, success false) is stopped and the failure thrown.
ServiceProcessHandle StartServiceProcess(const ServiceLaunch& launch, std::uint32_t stopTimeoutMilliseconds,
                                         OutputCallback outputCallback);

// "<executable> <metadata options> <service arguments joined by blanks>".
ServiceLaunch BuildServiceLaunch(const std::wstring& executable, const MetadataParameters& parameters,
                                 std::int32_t logLevel, const std::vector<std::wstring>& serviceArguments);
ServiceOperatorArguments BuildServiceOperatorArguments(const MetadataParameters& parameters, std::int32_t logLevel);

// "success" (boolean), "message" and "token" (texts) of a UTF-8 JSON line; throws the REST
// library's JSON exception when one is missing or of another type.
ServiceHandshake ParseServiceHandshake(const std::string& line);

// "<call> failed with error <errno>: <system text>", for the errno at the time of the call.
std::string FormatWin32Error(const std::string& call);

// Copies the bytes to this program's standard error; throws std::runtime_error when a write fails.
void WriteToStandardError(const char* bytes, std::size_t count);

// Hands every chunk read from the descriptor to the callback until the writers have closed it, or a
// read fails: the callback is then handed a line that says so ("The rest of the output could not
// be read: read failed with error 5: Input/output error"). A callback that throws is not called
// again; the pipe is still read to its end.
void PumpChildOutput(int descriptor, OutputCallback callback);

}  // namespace Kelvarin
