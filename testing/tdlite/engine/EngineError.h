#pragma once
// A failed request of the test data source: the SQLSTATE, Teradata's error code and its text,
// as the database would report them. The ODBC driver reports the code as a negative native
// error, as Teradata's own driver does; a negative code (only a test's user procedure raises
// one) comes out as that positive native error.

#include <stdexcept>
#include <string>

namespace Kelvarin::Testing::TdLite {

struct EngineError : std::runtime_error {
  EngineError(std::string sqlState, int code, const std::string& text)
      : std::runtime_error(text), sqlState(std::move(sqlState)), code(code) {}
  std::string sqlState;
  int code;
};

// The Teradata error codes this data source raises.
namespace ErrorCode {
constexpr int DuplicateUniquePrimeKey = 2801;
constexpr int DuplicateRow = 2802;
constexpr int SecondaryIndexUniqueness = 2803;
constexpr int BadCharacter = 2620;
constexpr int InvalidDate = 2666;
constexpr int Deadlock = 2631;
constexpr int NullInNotNullField = 3604;
constexpr int NonAggregateNotGrouped = 3504;
constexpr int IndexDoesNotExist = 3526;
constexpr int SubqueryReturnedMoreThanOneValue = 3669;
constexpr int SyntaxError = 3706;
constexpr int StringNotTerminated = 3760;
constexpr int DatabaseDoesNotExist = 3802;
constexpr int TableAlreadyExists = 3803;
constexpr int ObjectDoesNotExist = 3807;
constexpr int ColumnDoesNotExist = 3810;
constexpr int IntervalFieldOverflow = 7453;
constexpr int InvalidLogon = 8017;
}  // namespace ErrorCode

EngineError SyntaxError(const std::string& detail);
EngineError ObjectDoesNotExist(const std::string& name);
EngineError InvalidDate(const std::string& value);
EngineError InvalidLogon();

}  // namespace Kelvarin::Testing::TdLite
