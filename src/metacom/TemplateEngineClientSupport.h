#pragma once
// The template-engine client as the job classes use it: the metadata access object creates it
// on first use, owns it and destroys it (which stops the service) when it drops its
// connections. The service clients implement it and register how to make one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kelvarin::TemplateEngine {

// What a template generates: an operation code character ('1' to '9', 'a'; '0' for none) and
// the template group of the object (1 tables and views, 2 connections, 0 none).
class OperationType {
 public:
  constexpr OperationType(char16_t code, std::uint16_t group) : code_(code), group_(group) {}
  constexpr char16_t Code() const { return code_; }
  constexpr std::uint16_t Group() const { return group_; }
  // Code in the low 16 bits, group in the high 16 bits.
  constexpr std::uint32_t Value() const { return static_cast<std::uint32_t>(group_) << 16 | code_; }

 private:
  char16_t code_;
  std::uint16_t group_;
};

class ClientSupport {
 public:
  virtual ~ClientSupport() = default;

  // Generates the text of the template `templateName` for one object and waits for it. True:
  // `result` holds the text. False: `error` says why and `result` is unchanged. The service's
  // output of the call is appended to `outputLines` in both cases.
  virtual bool EvaluateSynchronous(const std::wstring& templateName, std::int32_t objectKey,
                                   std::int32_t objectType, const std::wstring& procedureName,
                                   OperationType operation, std::wstring& result, std::wstring& error,
                                   std::vector<std::wstring>& outputLines) = 0;
};

// Makes a connected client support from the process's metadata settings with a log level and a
// service user; failures are thrown.
using ClientSupportFactory =
    std::function<std::unique_ptr<ClientSupport>(int logLevel, const std::wstring& serviceUser)>;

}  // namespace Kelvarin::TemplateEngine
