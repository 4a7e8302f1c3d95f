#pragma once
// The texts of a TPT file export: the job script (an optional header step writing one row of
// column titles, then an EXPORT operator feeding a DATACONNECTOR CONSUMER that writes the data
// file) and the BTEQ script of its trigger file. Every value inside a TPT literal has its quotes
// doubled; the header query's texts are SQL literals inside that literal, so doubled twice.

#include <string>
#include <vector>

#include "exports/FastExportScript.h"
#include "loads/UtilityScriptNames.h"

namespace Kelvarin {

struct TptExportColumn {
  std::wstring name;
  std::wstring dataType;
  std::wstring sourceColumn;
  std::wstring displayName;
  std::wstring transformCode;
};

struct TptExportInput {
  std::wstring characterSet;
  std::wstring sourceName;       // the source table's name
  std::wstring sourceShortName;  // its short name
  std::wstring sourceTable;      // "database"."table" (QuoteTeradataTableName)
  std::wstring exportName;       // et_table_name
  std::wstring exportShortName;  // et_short_name
  std::wstring options;          // et_export_options, also the export operator's attribute list
  std::wstring format;           // et_export_format
  std::wstring headerIndicator;  // "B" titles from the display names, else the column names
  std::wstring delimiter;        // trimmed
  std::wstring enclosure;        // trimmed
  std::wstring condition;        // the where clause, trimmed
  std::wstring dataFile;
  std::wstring tdpid;
  std::wstring metaPrefix;
  std::wstring minSessions;
  std::wstring maxSessions;
  std::vector<TptExportColumn> columns;
};

// The header step runs for a header indicator other than empty and "N" and a format starting
// with "D".
bool TptExportWritesHeader(const TptExportInput& input);

// Lines end with CR LF. The user and password are the job variables @TDUser and @TDPwd. Column
// names stand in the schemas quoted (QuoteTeradataName); the select names its source table quoted
// and gives it its name, quoted, as alias; the job's and the schemas' identifiers start with
// TptIdentifier of the source table's name.
std::wstring BuildTptExportScript(const TptExportInput& input);
// The names of the repository that the job script writes outside its literals, for the check for
// line breaks.
std::vector<ScriptName> TptExportScriptNames(const TptExportInput& input);

// The BTEQ script writing the trigger values into the trigger file; the source table is named
// `sourceName` (quoted) in the query, the condition's lines are indented.
std::wstring BuildTptTriggerScript(const TriggerScriptInput& input, const std::wstring& sourceName);

}  // namespace Kelvarin
