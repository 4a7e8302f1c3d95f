#pragma once
// The TPT job of a file load: the job script (schema, DDL operator, load operator of the routine's
// kind, file reader, the steps that drop the work tables and load the file), and the counts the
// log viewer's report of the job log gives.

#include <cstdint>
#include <string>
#include <vector>

#include "loads/FileLoadSettings.h"
#include "loads/LoaderScript.h"
#include "loads/UtilityScriptNames.h"
#include "platform/Lookup.h"

namespace Kelvarin {

struct TptJobInput {
  FileLoadOptions options;  // the routine names the mode
  std::wstring tableName;
  std::wstring shortName;
  std::wstring database;
  std::wstring workDatabase;
  std::wstring tdpid;
  std::wstring fileDelimiter;
  std::wstring fileHeaderLine;
  std::wstring fileParsed;
  std::wstring fileFormat;  // the "FILEFMT=" value
  std::wstring loadedFile;  // folder and name
  std::vector<LoadColumn> columns;
};

// "LOAD", "UPDATE" or "STREAM": the routine upper-cased up to " TPT" ("LOAD" without it).
std::wstring TptModeWord(const std::wstring& routine);

// The options text cut at every comma outside square brackets.
std::vector<std::wstring> SplitTptOptions(const std::wstring& options);

// A name as the start of one of TPT's own identifiers (a job, schema or operator name), which a
// job script cannot quote: ASCII letters, digits and "_" stay, any other character (also a letter
// or digit of another script, as the runner's UTF-8 locale calls them) becomes "_", so that the
// identifier stays one word whatever the name holds.
std::wstring TptIdentifier(const std::wstring& name);
// A table named inside a literal of a job script (an attribute's value, a statement the job
// runs): "database"."table" as Teradata reads names, then every single quote doubled.
std::wstring TptTableName(const std::wstring& database, const std::wstring& table);

// Lines end with a line feed. The user and password are the job variables @KVL_USER and
// @KVL_PWD. Column names stand in the schema and the select list quoted (QuoteTeradataName); in
// the insert statement's literal the table, the columns and the fields (":" and the name) stand
// quoted too, with every single quote doubled. Tables in attributes and in the work tables' drops
// are written by TptTableName, other values in literals with their single quotes doubled, and the
// job's and the schema's identifiers are built by TptIdentifier. The loaded file's FileName, its
// single quotes doubled, is the script's found name.
LoaderScript BuildTptJobScript(const TptJobInput& input);
// The names of the repository that the job script writes, for the check for line breaks.
std::vector<ScriptName> TptScriptNames(const TptJobInput& input);

struct TptJobCounts {
  std::int32_t rowsSent = 0;
  std::int32_t rowsInserted = 0;
  std::int32_t rowsUpdated = 0;
  std::int32_t rowsDeleted = 0;
  bool oldExecutor = false;  // version 12.00 or 13.00, which counts one row more as sent
};
// The line start after which tbuild names its job log.
inline constexpr wchar_t kTptJobLogMarker[] = L"Job log: ";
// The path after the last "Job log: " at the start of a line of the output file, read a line at a
// time: absent when the file is not there or names none; failed ("The file ... could not be
// read (...).") when it could not be read whole.
Platform::Lookup<std::wstring> FindTptJobLog(const std::wstring& outputFile);
// Extra options of a utility as single-quoted words, each followed by a blank, so that a value
// can add options but no shell syntax.
std::wstring QuotedShellWords(const std::wstring& options);

// Reads one line of the job log's report into the counts.
void ReadTptReportLine(const std::wstring& line, TptJobCounts& counts);

}  // namespace Kelvarin
