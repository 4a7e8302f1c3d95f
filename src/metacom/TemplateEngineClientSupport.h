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

  // Ordered by group, then code.
  friend constexpr bool operator==(OperationType a, OperationType b) { return a.Value() == b.Value(); }
  friend constexpr bool operator<(OperationType a, OperationType b) { return a.Value() < b.Value(); }

  static const OperationType None;
  // Group 1: tables, views and other table-like objects (and source mappings).
  static const OperationType UpdateProcedure;
  static const OperationType CustomProcedure;
  static const OperationType CreateDdl;
  static const OperationType LoadScript;
  static const OperationType ExportScript;
  static const OperationType TableAlterDdl;
  static const OperationType IndexCreateDdl;
  static const OperationType IndexDropDdl;
  // Group 2: the defaults a connection names.
  static const OperationType DefaultTableCreateDdl;
  static const OperationType DefaultLoadScript;
  static const OperationType DefaultViewCreateDdl;
  static const OperationType DefaultTableAlterDdl;
  static const OperationType DefaultIndexCreateDdl;
  static const OperationType DefaultIndexDropDdl;

 private:
  char16_t code_;
  std::uint16_t group_;
};

inline constexpr OperationType OperationType::None{u'0', 0};
inline constexpr OperationType OperationType::UpdateProcedure{u'1', 1};
inline constexpr OperationType OperationType::CustomProcedure{u'2', 1};
inline constexpr OperationType OperationType::CreateDdl{u'3', 1};
inline constexpr OperationType OperationType::LoadScript{u'4', 1};
inline constexpr OperationType OperationType::ExportScript{u'5', 1};
inline constexpr OperationType OperationType::TableAlterDdl{u'9', 1};
inline constexpr OperationType OperationType::IndexCreateDdl{u'7', 1};
inline constexpr OperationType OperationType::IndexDropDdl{u'8', 1};
inline constexpr OperationType OperationType::DefaultTableCreateDdl{u'3', 2};
inline constexpr OperationType OperationType::DefaultLoadScript{u'4', 2};
inline constexpr OperationType OperationType::DefaultViewCreateDdl{u'6', 2};
inline constexpr OperationType OperationType::DefaultTableAlterDdl{u'9', 2};
inline constexpr OperationType OperationType::DefaultIndexCreateDdl{u'7', 2};
inline constexpr OperationType OperationType::DefaultIndexDropDdl{u'8', 2};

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
