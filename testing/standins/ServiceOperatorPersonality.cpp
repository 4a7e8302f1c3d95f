// The service operator: starts "its service" as a listener on 127.0.0.1 that accepts only
// requests bearing a fresh token, announces it with the handshake line
// {"success":true,"message":"<base URI>","token":"<token>"} and CR LF on standard output, and
// ends when its standard input closes. Its "KVENV~" arguments are resolved from its environment;
// the listener answers every authorised request with the service name, data source and user it
// was started for, except "POST evaluate" (the template engine): that request's body must hold a
// "template_name" and an "initial_data" with "env" null and an "options" reference; the service
// logs on to the repository with the credentials of its environment and answers with the named
// template's stored lines, and writes "evaluate <name>" and "initial_data <JSON>" lines to
// standard error. Scenario settings:
//
//   handshake=none      ends at once without writing a line
//   handshake=fail      answers success false with the message "service failed to start"
//   handshake=silent    writes no line, but still ends when its input closes
//   handshake=endless   writes 64 MB of "x" without a line end, then ends when its input closes
//   close=ignore        keeps running after its input closes
//   lifetime=handshake  ends right after the handshake
//   lifetime=request    ends right after answering its first request
//   evaluate=error      answers "evaluate" with status 500 and the JSON error "template failed"
//
// The scenario's stderr= lines are written to standard error after the handshake.

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "services/AuthMechanism.h"
#include "testing/repository/RepositoryProcedures.h"
#include "testing/services/ListenerHandlers.h"
#include "testing/services/LocalPort.h"
#include "testing/standins/Personality.h"
#include "testing/tdlite/engine/DataSourceSettings.h"
#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/Session.h"

// After the project's headers: the REST library defines a macro named U.
#include <cpprest/http_listener.h>
#include <cpprest/json.h>

namespace Kelvarin::Testing::StandIns {
namespace {

std::string FreshToken() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token.push_back(digits[b >> 4]);
    token.push_back(digits[b & 15]);
  }
  return token;
}

// Blocks until standard input has closed or `stop` is set.
void WaitForInputEnd(const std::atomic<bool>& stop) {
  char buffer[256];
  while (!stop) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 50) == 0) continue;
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return;
  }
}

// Blocks until the reader of standard error has taken every byte written to it (a pipe then holds
// none), for at most a minute: a reader that never reads does not hold this program for ever.
void WaitUntilStandardErrorRead() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int pending = 0;
  while (::ioctl(STDERR_FILENO, FIONREAD, &pending) == 0 && pending > 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ReplyError(web::http::http_request& request, web::http::status_code status, const std::string& message) {
  web::json::value error = web::json::value::object();
  error["message"] = web::json::value::string(message);
  error["developerMessage"] = web::json::value::string("the template engine stand-in");
  error["status"] = web::json::value::number(status);
  web::http::http_response response(status);
  response.set_body(error);
  ReplyAndWait(request, response);
}

// A body of the shape the template engine accepts, else none.
std::optional<web::json::value> ReadEvaluateBody(const std::string& text) {
  try {
    web::json::value body = web::json::value::parse(text);
    const web::json::value& data = body.at("initial_data");
    if (!body.at("template_name").is_string() || !data.at("env").is_null() || !data.at("options").is_object()) {
      return std::nullopt;
    }
    return body;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string QuoteLiteral(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// The named template's lines as stored, read over a session of the repository's data source.
std::optional<std::string> ReadTemplateText(const std::map<std::string, std::string>& options,
                                            const std::string& templateName) {
  const auto setting = [&options](const char* name) {
    const auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
  };
  auto settings = TdLite::DataSourceSettings::Read(setting("--meta-dsn"));
  if (!settings) throw TdLite::InvalidLogon();
  settings->CheckLogon(setting("--meta-user"), setting("--meta-password"));
  TdLite::SessionOptions sessionOptions = settings->ToSessionOptions(setting("--meta-user"));
  sessionOptions.procedures = Repository::RepositoryProcedures();
  TdLite::Session session(sessionOptions);
  const std::string schema = setting("--meta-schema");
  const auto results = session.Execute("SELECT th_obj_key, tl_line FROM " + schema + "kv_tem_header LEFT JOIN " +
                                       schema + "kv_tem_line ON tl_obj_key = th_obj_key WHERE th_name = " +
                                       QuoteLiteral(templateName) + " ORDER BY tl_line_no");
  if (results.empty() || !results.back().resultSet || results.back().resultSet->rows.empty()) return std::nullopt;
  std::string text;
  for (const auto& row : results.back().resultSet->rows) text += row[1].AsText().value_or("");
  return text;
}

class ServiceOperatorPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    std::map<std::string, std::string> options;
    const auto& args = invocation.arguments;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) options[args[i]] = ResolveEnvironmentReference(args[i + 1]);
    const std::string handshake = Setting(invocation, "handshake");
    if (handshake == "none") return 0;
    if (handshake == "silent" || handshake == "endless") {
      const std::string megabyte(1048576, 'x');
      for (int i = 0; handshake == "endless" && i < 64 && invocation.out; ++i) invocation.out << megabyte << std::flush;
      WaitForInputEnd(std::atomic<bool>{false});
      return 0;
    }
    if (handshake == "fail") {
      invocation.out << R"({"success":false,"message":"service failed to start","token":""})" << "\r\n";
      invocation.out.flush();
      return 1;
    }
    const std::string token = FreshToken();
    std::optional<ReservedLocalPort> port(std::in_place);
    const std::string base = "http://127.0.0.1:" + std::to_string(port->Number());
    const HttpClient::BearerTokenAuthMechanism auth(std::wstring(token.begin(), token.end()));
    web::http::experimental::listener::http_listener listener(base);
    std::atomic<bool> answered{false};
    std::mutex errorOutput;
    RunningHandlers running;
    listener.support([&](web::http::http_request request) {
      running.Run([&] {
        const std::string body = request.extract_utf8string(true).get();
        const std::wstring refusal = auth.Refusal(request, body);
        if (!refusal.empty()) {
          ReplyAndWait(request, HttpClient::Rejection(refusal));
          return;
        }
        if (request.method() == web::http::methods::POST && request.relative_uri().path() == "/evaluate") {
          Evaluate(invocation, options, request, body, errorOutput);
          answered = true;
          return;
        }
        web::json::value answer = web::json::value::object();
        answer["service"] = web::json::value::string(options["--service"]);
        answer["dsn"] = web::json::value::string(options["--meta-dsn"]);
        answer["user"] = web::json::value::string(options["--meta-user"]);
        web::http::http_response response(web::http::status_codes::OK);
        response.set_body(answer);
        ReplyAndWait(request, response);
        answered = true;
      });
    });
    listener.open().wait();
    port.reset();
    invocation.out << R"({"success":true,"message":")" << base << R"(","token":")" << token << "\"}\r\n";
    invocation.out.flush();
    {
      std::lock_guard<std::mutex> lock(errorOutput);
      if (invocation.scenario) {
        for (const auto& line : invocation.scenario->standardError) invocation.err << line << "\n";
      }
      invocation.err.flush();
    }
    const std::string lifetime = Setting(invocation, "lifetime");
    if (lifetime != "handshake") {
      std::atomic<bool> never{false};
      WaitForInputEnd(lifetime == "request" ? answered : never);
      while (Setting(invocation, "close") == "ignore") std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    running.WaitUntilNone();
    listener.close().wait();
    return 0;
  }

 private:
  static void Evaluate(Invocation& invocation, const std::map<std::string, std::string>& options,
                       web::http::http_request& request, const std::string& text, std::mutex& errorOutput) {
    const std::optional<web::json::value> body = ReadEvaluateBody(text);
    if (!body) {
      ReplyError(request, web::http::status_codes::BadRequest, "malformed evaluate request");
      return;
    }
    const std::string name = body->at("template_name").as_string();
    {
      std::lock_guard<std::mutex> lock(errorOutput);
      invocation.err << "evaluate " << name << "\r\n"
                     << "initial_data " << body->at("initial_data").serialize() << "\r\n";
      invocation.err.flush();
    }
    // The client collects these lines while it waits for the answer: they are read before it comes.
    WaitUntilStandardErrorRead();
    if (Setting(invocation, "evaluate") == "error") {
      ReplyError(request, web::http::status_codes::InternalError, "template failed");
      return;
    }
    try {
      const std::optional<std::string> generated = ReadTemplateText(options, name);
      if (!generated) {
        ReplyError(request, web::http::status_codes::NotFound, "no template named " + name);
        return;
      }
      web::http::http_response response(web::http::status_codes::OK);
      response.set_body(*generated, "text/plain; charset=utf-8");
      ReplyAndWait(request, response);
    } catch (const TdLite::EngineError& error) {
      ReplyError(request, web::http::status_codes::InternalError, error.what());
    }
  }

  static std::string Setting(const Invocation& invocation, const std::string& key) {
    if (!invocation.scenario) return {};
    const auto values = invocation.scenario->Values(key);
    return values.empty() ? std::string() : values.back();
  }
};

}  // namespace

std::unique_ptr<Personality> MakeServiceOperatorPersonality() { return std::make_unique<ServiceOperatorPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
