#include "services/ServiceConnection.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "metacom/EnvironmentToken.h"
#include "metacom/MetadataSettings.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/SystemMessage.h"
#include "platform/Text.h"
#include "platform/Time.h"

// After the project's text helpers: the REST library defines a macro named U.
#include <boost/log/trivial.hpp>
#include <cpprest/json.h>

namespace Kelvarin {
namespace {

constexpr std::size_t kChunkSize = 1024;
// A handshake line is an address and a token; a child that writes more without ending its line
// is not answering.
constexpr std::size_t kLongestHandshakeLine = 65536;
constexpr std::uint32_t kServiceStopTimeout = 10000;
constexpr std::uint32_t kDefaultHandshakeSeconds = 120;
constexpr std::wstring_view kServiceOperatorProgram = L"KvlServiceOperator";

// The handshake line for the log: its token left out.
std::string LoggableHandshake(const std::string& line) {
  try {
    web::json::value json = web::json::value::parse(line);
    if (json.is_object() && json.has_field("token")) {
      json.erase("token");
      return json.serialize();
    }
  } catch (const web::json::json_exception&) {
  }
  return line;
}

}  // namespace

std::string ReadHandshakeLine(int descriptor, std::uint32_t timeoutMilliseconds) {
  std::string buffer;
  const std::uint32_t start = Platform::TickCount32();
  while (true) {
    const std::size_t end = buffer.find("\r\n");
    if (end != std::string::npos) return buffer.substr(0, end);
    if (buffer.size() > kLongestHandshakeLine) {
      throw std::runtime_error("Child wrote more than " + std::to_string(kLongestHandshakeLine) +
                               " bytes without ending its handshake line");
    }
    const std::uint32_t elapsed = Platform::TickCount32() - start;
    if (elapsed >= timeoutMilliseconds) {
      throw std::runtime_error(Platform::ToUtf8(Platform::Format(
          L"Child wrote no handshake line within %u seconds", timeoutMilliseconds / 1000)));
    }
    pollfd ready{descriptor, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeoutMilliseconds - elapsed)) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(FormatWin32Error("poll"));
    }
    if (ready.revents == 0) continue;
    char chunk[kChunkSize];
    const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    // Output that could not be read on is no line, nor the end of one.
    if (count < 0) throw std::runtime_error(FormatWin32Error("read"));
    if (count == 0) return buffer;
    buffer.append(chunk, static_cast<std::size_t>(count));
  }
}

namespace {

void AddQuotedOption(ServiceOperatorArguments& result, std::wstring_view option, std::wstring_view variable) {
  const std::wstring token = MakeEnvironmentToken(variable);
  result.options += std::wstring(option) + L" \"" + token + L"\" ";
  result.arguments.emplace_back(option);
  result.arguments.push_back(token);
}

void AddNumberOption(ServiceOperatorArguments& result, std::wstring_view option, std::int32_t value) {
  result.options += std::wstring(option) + L" " + std::to_wstring(value) + L" ";
  result.arguments.emplace_back(option);
  result.arguments.push_back(std::to_wstring(value));
}

}  // namespace

class ServiceProcessHandle::ChildProcess {
 public:
  ChildProcess(std::unique_ptr<Platform::ChildProcess> process, Platform::StandardPipes pipes,
               std::uint32_t stopTimeout, OutputCallback callback)
      : process_(std::move(process)),
        input_(std::move(pipes.input)),
        error_(std::move(pipes.error)),
        stopTimeout_(stopTimeout),
        ended_(static_cast<int>(::syscall(SYS_pidfd_open, process_->Id(), 0))),
        pump_(PumpChildOutput, error_.Get(), std::move(callback)) {}

  ~ChildProcess() { Stop(); }

  Platform::ChildProcess& Process() { return *process_; }

  // True once the child has ended; throws std::runtime_error when that cannot be told.
  bool HasEnded() {
    switch (WaitForEnd(0)) {
      case Platform::WaitResult::Exited:
        return true;
      case Platform::WaitResult::Timeout:
        return false;
      default:
        throw std::runtime_error(FormatWin32Error("poll"));
    }
  }

 private:
  // Waits up to `milliseconds` (kInfinite: no limit) for the child's end; errno tells why on
  // Failed. Its supervising process reports the end only after it has reaped the child, which
  // on a busy machine comes well after the child is gone; the child's own process descriptor
  // tells at once, so that the next request starts a successor instead of going to the ended
  // child's address, and stopping an ended child does not wait for that report.
  Platform::WaitResult WaitForEnd(std::uint32_t milliseconds) {
    if (!ended_.IsOpen()) {
      int error = 0;
      const Platform::WaitResult result = process_->Wait(milliseconds, &error);
      errno = error;
      return result;
    }
    const std::uint32_t start = Platform::TickCount32();
    while (true) {
      int timeout = -1;
      if (milliseconds != Platform::kInfinite) {
        const std::uint32_t elapsed = Platform::TickCount32() - start;
        const std::uint32_t left = elapsed >= milliseconds ? 0 : milliseconds - elapsed;
        timeout = static_cast<int>(std::min<std::uint32_t>(left, 0x7FFFFFFF));
      }
      pollfd ended{ended_.Get(), POLLIN, 0};
      const int ready = ::poll(&ended, 1, timeout);
      if (ready > 0) return Platform::WaitResult::Exited;
      if (ready == 0) return Platform::WaitResult::Timeout;
      if (errno != EINTR) return Platform::WaitResult::Failed;
    }
  }

  void Stop() {
    input_.Close();  // the service operator takes the end of its input as the request to end
    if (WaitForEnd(stopTimeout_) != Platform::WaitResult::Exited) {
      BOOST_LOG_TRIVIAL(warning) << "Child process [" << process_->Id() << "] didn't exit quickly - terminating it";
    }
    // Ends a child still running after the time-out, and whatever the child left running in its
    // group; all are gone on return, so nothing holds the error pipe open and the pump can be
    // joined.
    if (!process_->Terminate(1)) BOOST_LOG_TRIVIAL(error) << FormatWin32Error("kill");
    if (pump_.joinable()) pump_.join();
    error_.Close();
  }

  std::unique_ptr<Platform::ChildProcess> process_;
  Platform::FileDescriptor input_;
  Platform::FileDescriptor error_;
  std::uint32_t stopTimeout_;
  // The child's process descriptor, readable once it has ended (closed when it could not be had:
  // the supervising process's report alone then tells).
  Platform::FileDescriptor ended_;
  std::thread pump_;
};

ServiceProcessHandle::ServiceProcessHandle() = default;
ServiceProcessHandle::ServiceProcessHandle(std::unique_ptr<ChildProcess> child, std::wstring baseUri,
                                           std::wstring token)
    : child_(std::move(child)), baseUri_(std::move(baseUri)), token_(std::move(token)) {}
ServiceProcessHandle::~ServiceProcessHandle() = default;
ServiceProcessHandle::ServiceProcessHandle(ServiceProcessHandle&&) noexcept = default;
ServiceProcessHandle& ServiceProcessHandle::operator=(ServiceProcessHandle&&) noexcept = default;

bool ServiceProcessHandle::IsRunning() const { return child_ && !child_->HasEnded(); }

std::int32_t ServiceProcessHandle::ProcessId() const { return child_ ? child_->Process().Id() : 0; }

ChildEnvironment::ChildEnvironment() {
  for (const std::string& entry : Platform::BuildChildEnvironment()) {
    const std::size_t eq = entry.find('=', 1);
    if (eq == std::string::npos) continue;
    variables_.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
}

void ChildEnvironment::Apply(const std::map<std::wstring, std::wstring>& entries) {
  for (const auto& [name, value] : entries) variables_[Platform::ToUtf8(name)] = Platform::ToUtf8(value);
}

std::vector<std::string> ChildEnvironment::Block() const {
  std::vector<std::string> block;
  for (const auto& [name, value] : variables_) block.push_back(name + "=" + value);
  return block;
}

ServiceConnection::ServiceConnection(MetadataParameters parameters, std::wstring serviceName, std::int32_t logLevel,
                                     OutputCallback outputCallback)
    : parameters_(std::move(parameters)),
      serviceName_(std::move(serviceName)),
      logLevel_(logLevel),
      outputCallback_(std::move(outputCallback)) {}

void ServiceConnection::EnsureStarted() {
  if (handle_.IsRunning()) return;
  // The operator program is the one beside this program: never one of that name elsewhere.
  const Platform::Lookup<std::filesystem::path> folder = Platform::ProgramFolder();
  if (folder.IsFailed()) throw std::runtime_error(Platform::ToUtf8(folder.Failure()));
  const std::wstring executable = Platform::JoinPath(folder.Value().wstring(), kServiceOperatorProgram);
  const ServiceLaunch launch = BuildServiceLaunch(executable, parameters_, logLevel_, {L"--service", serviceName_});
  ServiceProcessHandle started = StartServiceProcess(launch, kServiceStopTimeout, outputCallback_);
  // The ended child is stopped and freed once its successor runs.
  std::swap(handle_, started);
}

std::uint32_t ServiceHandshakeTimeoutMilliseconds() {
  const std::optional<std::wstring> text = Platform::GetEnvironmentVariable(L"KVL_SERVICE_HANDSHAKE_SECONDS");
  const long seconds = text ? std::wcstol(text->c_str(), nullptr, 10) : 0;
  return (seconds > 0 && seconds <= 86400 ? static_cast<std::uint32_t>(seconds) : kDefaultHandshakeSeconds) * 1000u;
}

ServiceProcessHandle StartServiceProcess(const ServiceLaunch& launch, std::uint32_t stopTimeoutMilliseconds,
                                         OutputCallback outputCallback) {
  BOOST_LOG_TRIVIAL(debug) << "StartServiceProcess: '" << Platform::ToUtf8(launch.commandLine) << "'";
  ChildEnvironment environment;
  environment.Apply(launch.entries);
  Platform::SpawnOptions options;
  for (const std::wstring& argument : launch.arguments) options.arguments.push_back(Platform::ToUtf8(argument));
  options.environment = environment.Block();
  Platform::StandardPipes pipes;
  int error = 0;
  std::wstring refusal;
  std::unique_ptr<Platform::ChildProcess> process = Platform::ChildProcess::Spawn(options, error, pipes, &refusal);
  if (!process) {
    if (!refusal.empty()) throw std::runtime_error(Platform::ToUtf8(refusal));
    errno = error;
    throw std::runtime_error(FormatWin32Error("execve"));
  }
  Platform::FileDescriptor output = std::move(pipes.output);
  const pid_t processId = process->Id();
  // From here on a failure destroys the child record, which stops the child.
  auto child = std::make_unique<ServiceProcessHandle::ChildProcess>(std::move(process), std::move(pipes),
                                                                     stopTimeoutMilliseconds, std::move(outputCallback));
  std::string line;
  try {
    line = ReadHandshakeLine(output.Get(), ServiceHandshakeTimeoutMilliseconds());
  } catch (const std::exception&) {
    // A child still writing its output sees the pipe close, and ends, before it is stopped.
    output.Close();
    throw;
  }
  BOOST_LOG_TRIVIAL(debug) << "StartServiceProcess: [" << processId << "] child output: '" << LoggableHandshake(line)
                           << "'";
  output.Close();
  if (line.empty()) throw std::runtime_error("Child exited without output");
  ServiceHandshake handshake = ParseServiceHandshake(line);
  if (!handshake.success) throw std::runtime_error(Platform::ToUtf8(handshake.message));
  return ServiceProcessHandle(std::move(child), std::move(handshake.message), std::move(handshake.token));
}

ServiceOperatorArguments BuildServiceOperatorArguments(const MetadataParameters& parameters, std::int32_t logLevel) {
  ServiceOperatorArguments result;
  result.entries = {{L"ORV_META_DSN", parameters.dsn},
                    {L"ORV_META_USER", parameters.user},
                    {L"ORV_META_PWD", parameters.password},
                    {L"ORV_META_SCHEMA", parameters.schema},
                    {L"ORV_META_DB", parameters.database},
                    {L"ORV_META_KV_USER", parameters.kvUser},
                    {L"ORV_META_DSN_ARCH", DsnArchitectureToText(parameters.dsnArchitecture)}};
  AddQuotedOption(result, L"--meta-dsn", L"ORV_META_DSN");
  if (!parameters.user.empty()) AddQuotedOption(result, L"--meta-user", L"ORV_META_USER");
  if (!parameters.password.empty()) AddQuotedOption(result, L"--meta-password", L"ORV_META_PWD");
  if (!parameters.schema.empty()) AddQuotedOption(result, L"--meta-schema", L"ORV_META_SCHEMA");
  if (!parameters.database.empty()) AddQuotedOption(result, L"--meta-database", L"ORV_META_DB");
  AddNumberOption(result, L"--meta-db-type", parameters.dbType);
  if (!parameters.kvUser.empty()) AddQuotedOption(result, L"--kv-user", L"ORV_META_KV_USER");
  AddNumberOption(result, L"--log-level", logLevel);
  const std::wstring architecture = MakeEnvironmentToken(L"ORV_META_DSN_ARCH");
  result.options += L"--meta-dsn-arch " + architecture;
  result.arguments.emplace_back(L"--meta-dsn-arch");
  result.arguments.push_back(architecture);
  return result;
}

ServiceLaunch BuildServiceLaunch(const std::wstring& executable, const MetadataParameters& parameters,
                                 std::int32_t logLevel, const std::vector<std::wstring>& serviceArguments) {
  ServiceOperatorArguments operatorArguments = BuildServiceOperatorArguments(parameters, logLevel);
  ServiceLaunch launch;
  launch.commandLine = executable + L" " + operatorArguments.options;
  launch.arguments.push_back(executable);
  launch.arguments.insert(launch.arguments.end(), operatorArguments.arguments.begin(),
                          operatorArguments.arguments.end());
  for (const std::wstring& argument : serviceArguments) {
    launch.commandLine += L" " + argument;
    launch.arguments.push_back(argument);
  }
  launch.entries = std::move(operatorArguments.entries);
  return launch;
}

std::string FormatWin32Error(const std::string& call) {
  const int code = errno;
  std::string text = call + " failed with error " + std::to_string(code);
  const std::string message = Platform::Trim(Platform::FormatSystemMessage(code));
  if (!message.empty()) text += ": " + message;
  return text;
}

void WriteToStandardError(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EBADF) return;  // no standard error: the bytes are dropped
    if (written <= 0) throw std::runtime_error(FormatWin32Error("write"));
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void PumpChildOutput(int descriptor, OutputCallback callback) {
  char chunk[kChunkSize];
  while (true) {
    const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && callback) {
      // Whoever reads on sees that what follows is missing, not that the output ended there.
      const std::string notice = "\nThe rest of the output could not be read: " + FormatWin32Error("read") + "\n";
      try {
        callback(notice.data(), notice.size());
      } catch (...) {
      }
    }
    if (count <= 0) break;
    if (!callback) continue;
    try {
      callback(chunk, static_cast<std::size_t>(count));
    } catch (...) {
      // A failing receiver stops receiving; the child must still be able to write.
      callback = nullptr;
    }
  }
  callback = nullptr;
}

}  // namespace Kelvarin
