#pragma once
// The FastLoad control script of a file load, the pieces the loader scripts share (which columns
// are fields, field lengths, the options' clauses, date formats), and the shell line that pipes
// the logon and a script into a loader utility (the logon itself in UtilityLogon.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loads/FileLoadSettings.h"
#include "loads/LoaderScript.h"
#include "loads/UtilityScriptNames.h"

namespace Kelvarin {

struct FastLoadScriptInput {
  std::wstring options;  // the "OPTIONS=" text of the load options
  std::wstring workDatabase;
  std::wstring shortName;
  std::wstring database;
  std::wstring tableName;
  std::wstring fileDelimiter;
  std::wstring fileHeaderLine;
  std::wstring fileParsed;
  std::wstring loadedFile;  // folder and name
  std::vector<LoadColumn> columns;
};

// The names and texts of the repository that the FastLoad or MultiLoad script writes (the
// MultiLoad one also the columns' null-if values), for the check for line breaks.
std::vector<ScriptName> LoaderScriptNames(const FastLoadScriptInput& input, bool multiLoad);
// The data file's delimiter between the double quotes (FastLoad) or single quotes (MultiLoad) of
// the script, each of those quotes in it doubled.
std::wstring QuotedDelimiter(const std::wstring& delimiter, wchar_t quote);

// A column is a field of the data file when it has a source or no transform of its own.
bool IsFileField(const LoadColumn& column);
// The clause of `keyword` ("SESSIONS 8", up to the next ";" or the end) taken out of `options`
// with the character before it; nullopt when the options do not hold it.
std::optional<std::wstring> TakeOptionClause(std::wstring& options, const std::wstring& keyword);
// The width after "_width_" in a fixed-width column's source column; 0 without one.
std::int32_t FixedFieldWidth(const LoadColumn& column);
// The length of a delimited field: a CHAR or VARCHAR column's declared length plus 3, else 50.
std::int32_t DelimitedFieldLength(const std::wstring& dataType);
// A transform code made only of date and time picture letters and separators, on one line.
bool IsDateTimeFormat(const std::wstring& code);

// Lines end with a line feed. Column names are quoted (QuoteTeradataName), tables with each part
// quoted (QuoteTeradataTableName); the loaded file is the script's found name.
LoaderScript BuildFastLoadControlScript(const FastLoadScriptInput& input);

// The sessions line, the error-limit line (and an empty line) and one line per further option
// (each with an empty line after it); nothing for empty options.
std::wstring FastLoadOptionLines(const std::wstring& options);

// The shell line of a loader's run: the logon (the user and password read from KVL_USER and
// KVL_PWD when the line runs) and the control script piped into the utility (its name and
// options, "fastload" or "mload -b") with "-c" and the character set, its output and errors into
// the two files. Every value is single-quoted.
std::wstring LoaderShellLine(const std::wstring& utility, const std::wstring& tdpid, const std::wstring& controlScript,
                            const std::wstring& characterSet, const std::wstring& outputFile,
                            const std::wstring& errorFile);

}  // namespace Kelvarin
