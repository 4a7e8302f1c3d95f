#pragma once
// The header record of one template, as the metadata access object reads it, and the templates
// an object links, by purpose.

#include <cstdint>
#include <map>
#include <string>

#include "metacom/TemplateEngineClientSupport.h"
#include "metacom/TemplateScriptType.h"

namespace Kelvarin {

struct TemplateInfo {
  std::int32_t key = 0;
  std::wstring name;
  // A template has a script kind or a one-letter type, not both.
  TemplateScriptType scriptType;
  char16_t typeLetter = 0;          // 'B', 'F', 'P', 'U', 'V' or 'W'; 0 for none
  std::int32_t databaseType = -1;   // -1 none, else a database-type code 0 to 13
  bool readOnly = false;
  std::wstring purpose;
  std::wstring author;
  std::wstring created;             // as the driver renders the time
  std::wstring updated;
  std::int32_t userKey = -1;        // who holds the template for editing; -1 nobody
  std::wstring status;
};

// The template key linked for each purpose (only the code is stored; the group follows from the
// linking object's type).
using TemplateLinks = std::map<TemplateEngine::OperationType, std::int32_t>;

}  // namespace Kelvarin
