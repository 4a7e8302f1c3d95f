// The service operator: starts "its service" as a listener on 127.0.0.1 that accepts only
// requests bearing a fresh token, announces it with the handshake line
// {"success":true,"message":"<base URI>","token":"<token>"} and CR LF on standard output, and
// ends when its standard input closes. Its "KVENV~" arguments are resolved from its environment;
// the listener answers every authorised request with the service name, data source and user it
// was started for. Scenario settings:
//
//   handshake=none      ends at once without writing a line
//   handshake=fail      answers success false with the message "service failed to start"
//   handshake=silent    writes no line, but still ends when its input closes
//   close=ignore        keeps running after its input closes
//   lifetime=handshake  ends right after the handshake
//
// The scenario's stderr= lines are written to standard error after the handshake.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <thread>

#include "services/AuthMechanism.h"
#include "testing/services/VynPeer.h"
#include "testing/standins/Personality.h"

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

// Blocks until standard input has closed.
void WaitForInputEnd() {
  char buffer[256];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
}

class ServiceOperatorPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    std::map<std::string, std::string> options;
    const auto& args = invocation.arguments;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) options[args[i]] = ResolveEnvironmentReference(args[i + 1]);
    const std::string handshake = Setting(invocation, "handshake");
    if (handshake == "none") return 0;
    if (handshake == "silent") {
      WaitForInputEnd();
      return 0;
    }
    if (handshake == "fail") {
      invocation.out << R"({"success":false,"message":"service failed to start","token":""})" << "\r\n";
      invocation.out.flush();
      return 1;
    }
    const std::string token = FreshToken();
    const std::string base = "http://127.0.0.1:" + std::to_string(FreeLocalPort());
    const HttpClient::BearerTokenAuthMechanism auth(std::wstring(token.begin(), token.end()));
    web::http::experimental::listener::http_listener listener(base);
    listener.support([&](web::http::http_request request) {
      const std::string body = request.extract_utf8string(true).get();
      if (!auth.CheckAuthorization(request, body)) return;
      web::json::value answer = web::json::value::object();
      answer["service"] = web::json::value::string(options["--service"]);
      answer["dsn"] = web::json::value::string(options["--meta-dsn"]);
      answer["user"] = web::json::value::string(options["--meta-user"]);
      request.reply(web::http::status_codes::OK, answer);
    });
    listener.open().wait();
    invocation.out << R"({"success":true,"message":")" << base << R"(","token":")" << token << "\"}\r\n";
    invocation.out.flush();
    if (invocation.scenario) {
      for (const auto& line : invocation.scenario->standardError) invocation.err << line << "\n";
    }
    invocation.err.flush();
    if (Setting(invocation, "lifetime") != "handshake") {
      WaitForInputEnd();
      while (Setting(invocation, "close") == "ignore") std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    listener.close().wait();
    return 0;
  }

 private:
  static std::string Setting(const Invocation& invocation, const std::string& key) {
    if (!invocation.scenario) return {};
    const auto values = invocation.scenario->Values(key);
    return values.empty() ? std::string() : values.back();
  }
};

}  // namespace

std::unique_ptr<Personality> MakeServiceOperatorPersonality() { return std::make_unique<ServiceOperatorPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
