#pragma once
// The SQL functions that rewritten requests call (tdlite_session(), tdlite_interval(), ...),
// registered on each session's SQLite connection.

#include <sqlite3.h>

#include <random>
#include <string>
#include <string_view>

#include "testing/tdlite/engine/DateTime.h"

namespace Kelvarin::Testing::TdLite {

// What the functions read of their session; the session owns it and keeps it alive.
struct FunctionState {
  long long sessionNumber = 0;
  int ampCount = 1;  // HASHAMP() answers the highest AMP number, one below it
  std::string userName;
  std::string defaultDatabase;
  Timestamp requestTime;  // CURRENT_TIMESTAMP is the same throughout one request
  std::mt19937_64 random{std::random_device{}()};
};

void RegisterSqlFunctions(sqlite3* db, FunctionState* state);

// Text compares as in a Teradata session, where the shorter text counts as padded with blanks:
// trailing blanks never matter. The session's NOCASE collation (text that is NOT CASESPECIFIC)
// is replaced by one that also ignores case, of every character as the job runner upper-cases
// it (SQLite's own knows ASCII alone), and so is UPPER; CASESPECIFIC text uses SQLite's RTRIM.
void RegisterTextComparison(sqlite3* db);

// An error raised inside a function reaches SQLite as a message of this form, so that the
// session can report it with its own SQLSTATE and code.
std::string EncodeFunctionError(const std::string& sqlState, int code, const std::string& text);
// True when `message` was made by EncodeFunctionError; fills the three parts.
bool DecodeFunctionError(std::string_view message, std::string& sqlState, int& code, std::string& text);

}  // namespace Kelvarin::Testing::TdLite
