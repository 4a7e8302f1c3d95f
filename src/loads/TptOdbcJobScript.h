#pragma once
// The TPT job of a load from an ODBC source: the job script (an ODBC reader feeding the load
// operator of the mode, after a DDL operator drops the job's work tables), the cleanup script
// that runs the same job from an empty file, and the row counts read back from the tools'
// output.

#include <cstdint>
#include <string>
#include <vector>

#include "loads/TptJobScript.h"

namespace Kelvarin {

// One load column as the job names it: "SourceCol_" and its number among all load columns.
struct TptOdbcColumn {
  std::int32_t number = 0;
  std::wstring name;
  std::wstring dataType;
};

struct TptOdbcJobInput {
  std::wstring mode;  // "Load TPT", "Update TPT" or "Stream TPT"
  std::wstring characterSet;
  std::wstring tableName;
  std::wstring shortName;
  std::wstring database;
  std::wstring workDatabase;  // where the log, work and error tables go
  std::wstring tdpid;
  std::wstring userName;  // the Teradata login; its password is the job variable @TDPassword
  std::wstring loadAttributes;    // "TPTLOAATT=" value
  std::wstring readerAttributes;  // "TPTODBCATT=" value
  std::wstring minSessions;
  std::wstring maxSessions;
  std::int32_t readInstances = 1;
  std::int32_t writeInstances = 1;
  std::wstring dsnName;
  std::wstring sourceUser;
  bool sourcePasswordSet = false;  // the reader then logs on with @SRCPassword
  std::wstring selectStatement;
  std::wstring emptyFile;             // read by the cleanup script
  std::vector<TptOdbcColumn> columns;  // the columns that take part, in load order
};

// Lines end with CR LF. The insert statement's table and column names stand quoted
// (QuoteTeradataName) inside its literal, with every single quote doubled; tables in attributes
// and in the work tables' drops are written by TptTableName, other values in literals with their
// single quotes doubled, and the job's identifiers start with TptIdentifier of the short name.
std::wstring BuildTptOdbcJobScript(const TptOdbcJobInput& input);
// The names of the repository that the job script writes, for the check for line breaks.
std::vector<ScriptName> TptOdbcScriptNames(const TptOdbcJobInput& input);
std::wstring BuildTptOdbcCleanupScript(const TptOdbcJobInput& input);

// The first pass over tbuild's and tlogview's output file, a line at a time; `counted` tells
// whether it met a line of applied, inserted, updated or deleted rows. Whether the file was read
// whole (Platform::ForEachOutputLine).
Platform::Lookup<Platform::Present> ReadTptOdbcCounts(const std::wstring& outputFile, TptJobCounts& counts,
                                                      bool& counted);
// The second pass, over the totals of the job's summary lines; whether the file was read whole.
Platform::Lookup<Platform::Present> ReadTptOdbcTotals(const std::wstring& outputFile, TptJobCounts& counts);

}  // namespace Kelvarin
