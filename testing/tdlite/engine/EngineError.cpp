/*
 * Pairs each kind of failure with its fixed SQLSTATE, Teradata code and message text. The
 * functions return the error instead of throwing it, so a caller writes throw SyntaxError(detail),
 * with detail lacking the closing full stop.
 */
#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

EngineError SyntaxError(const std::string& detail) {
  return EngineError("42000", ErrorCode::SyntaxError, "Syntax error: " + detail + ".");
}

EngineError ObjectDoesNotExist(const std::string& name) {
  return EngineError("42S02", ErrorCode::ObjectDoesNotExist, "Object '" + name + "' does not exist.");
}

EngineError InvalidDate(const std::string& value) {
  return EngineError("22007", ErrorCode::InvalidDate, "Invalid date supplied for '" + value + "'.");
}

EngineError InvalidLogon() {
  return EngineError("28000", ErrorCode::InvalidLogon, "The UserId, Password or Account is invalid.");
}

}  // namespace Kelvarin::Testing::TdLite
