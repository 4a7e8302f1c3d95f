#pragma once
// The texts of a FastExport file export: column lengths from their data types, the $ tokens of
// file names and compress arguments, the column expressions, the control script with its header
// and data queries, the query of the longest record and the BTEQ script of the trigger file.
// Every name, delimiter and enclosure is written into SQL literals with its quotes doubled; a name,
// delimiter, enclosure or trigger value holding a line break is refused before anything is
// written, as it would put text of its own on a line of the script, where the utility takes a line
// starting with "." for one of its commands. A source column is padded to 30 characters, never cut.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "loads/UtilityScriptNames.h"

namespace Kelvarin {

struct ExportColumn {
  std::wstring name;
  std::wstring sourceColumn;
  std::wstring sourceTable;
  std::wstring displayName;
  std::wstring dataType;
  std::int32_t length = 0;
};

// The length a column's data type gives ("VARCHAR(40)" 40, "DECIMAL(18,2)" 19, 0 when unknown).
std::int32_t ExportColumnLength(const std::wstring& dataType);

// The $ tokens of a file name: "$SEQUENCE$" the sequence, a date token ("$YYYYMMDD$", ...) the
// time in the fixed order year, month, day, hour, minute, second; a token of none of these parts
// becomes empty. A "$" without a partner ends the expansion; the rest stays as written. An empty
// token "$$" becomes empty too, or stays as written when `keepEmptyTokens`.
std::wstring ExpandExportNameTokens(std::wstring text, std::int32_t sequence, std::time_t when,
                                    bool keepEmptyTokens = false);

// Compress arguments: each pair of "$" becomes a blank and, for a token holding "EXPFILE", the
// data file's name single-quoted for the shell; text outside the pairs stays as written.
std::wstring ExpandCompressArguments(const std::wstring& arguments, const std::wstring& dataFile);

// The FastExport format word of an export format's first letter ("text" for a letter it does
// not know).
std::wstring FastExportFormatWord(const std::wstring& format);

struct FastExportInput {
  std::wstring workDatabase;
  std::wstring sourceShortName;
  std::wstring sourceTable;  // "database"."table" (QuoteTeradataTableName)
  std::wstring options;
  std::wstring dataFile;
  std::wstring format;  // trimmed
  std::wstring headerIndicator;
  std::wstring delimiter;
  std::wstring enclosure;
  std::wstring condition;
  std::wstring metaPrefix;
  std::wstring exportName;
  std::vector<ExportColumn> columns;
};

// The expressions of the delimited format's record, one per column.
std::vector<std::wstring> DelimitedColumnExpressions(const FastExportInput& input);
// "SELECT MAX(CHAR(...))" over the delimited record: the longest record of the export.
std::wstring LongestRecordQuery(const FastExportInput& input);
// The control script; `recordLength` is the delimited format's record length. The log table
// stands quoted as the source table does.
std::wstring BuildFastExportScript(const FastExportInput& input, std::int32_t recordLength);
// The names of the repository that the control script writes (and, for the delimited format, its
// delimiter and enclosure), for the check for line breaks.
std::vector<ScriptName> FastExportScriptNames(const FastExportInput& input);

struct TriggerScriptInput {
  std::wstring triggerFile;
  std::vector<std::wstring> values;  // the three trigger values, empty ones left out
  std::wstring delimiter;
  std::wstring sourceTable;  // "database"."table" (QuoteTeradataTableName)
  std::wstring condition;
};
// The select lines of the trigger values ("SELECT " the first, the separator before each further
// one), each ended by a line feed; empty values left out, the last one titled ''.
std::wstring TriggerSelectLines(const std::vector<std::wstring>& values, const std::wstring& delimiter);
// The BTEQ script writing the trigger values into the trigger file.
std::wstring BuildTriggerScript(const TriggerScriptInput& input);
// The trigger values (SQL expressions by design), the delimiter and the source table that the
// trigger script writes, for the check for line breaks: each stands inside a line of the script.
std::vector<ScriptName> TriggerScriptNames(const TriggerScriptInput& input);

}  // namespace Kelvarin
