#pragma once
// A script of the repository (a kv_scr_header row with its object's target data and its kind),
// as the script runners of the loads need it.

#include <cstdint>
#include <string>

#include "metacom/ScriptType.h"

namespace Kelvarin {

// The caller sets scriptKey, or name when it has no key.
struct structKvlScript {
  bool spareFlag = false;  // the callers' own; the readers leave it alone
  std::int32_t scriptKey = 0;
  std::int32_t connectionKey = 0;
  std::int32_t targetKey = 0;
  std::wstring statementTerminator;
  std::int32_t databaseType = 0;        // of the target's connection, else the repository's
  std::int32_t storedDatabaseType = 0;  // the same, used for the default schema
  std::int32_t templateKey = 0;
  ScriptType scriptType;
  std::wstring lockIndicator;
  std::wstring name;
  std::wstring database;
  std::wstring schema;
  std::wstring purpose;
  std::wstring author;
  std::wstring status;
  std::wstring created;
  std::wstring updated;
  std::wstring compiled;
  std::wstring userName;
  std::wstring changeKind;  // "Generated" or "Modified"
  std::wstring documentation3;
  std::wstring extraText1;  // emptied by the reader, filled by the callers
  std::wstring extraText2;
};

}  // namespace Kelvarin

namespace Kelvarin {

// Appends one stored script line to a script text: a line feed that ends the line is dropped,
// then a carriage return that has become last, and the end-of-line marker "{KV_EOL}" follows.
void AppendScriptLine(std::wstring& text, std::wstring line);

}  // namespace Kelvarin
