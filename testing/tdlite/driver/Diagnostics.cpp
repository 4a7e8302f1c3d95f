/*
 * Keeps one handle's diagnostic records in the order they were added. Errors and warnings share
 * one list, which is read by number or taken from the front.
 */
#include "testing/tdlite/driver/Diagnostics.h"

#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite::Driver {

void Diagnostics::Clear() {
  records_.clear();
  lastReturn = SQL_SUCCESS;
}

SQLRETURN Diagnostics::Error(const std::string& sqlState, const std::string& message, SQLINTEGER nativeError) {
  records_.push_back({sqlState, nativeError, kMessagePrefix + message});
  return SQL_ERROR;
}

SQLRETURN Diagnostics::Error(const EngineError& error) {
  return Error(error.sqlState, error.what(), -error.code);
}

void Diagnostics::Warning(const std::string& sqlState, const std::string& message) {
  records_.push_back({sqlState, 0, kMessagePrefix + message});
}

const DiagnosticRecord* Diagnostics::Record(SQLSMALLINT number) const {
  // Number 1 is records_[0]; 0, negative numbers and numbers past the end give null.
  if (number < 1 || static_cast<std::size_t>(number) > records_.size()) return nullptr;
  return &records_[static_cast<std::size_t>(number) - 1];
}

bool Diagnostics::TakeFirst(DiagnosticRecord& record) {
  if (records_.empty()) return false;
  record = records_.front();
  // The next record becomes number 1, so repeated calls empty the list in order.
  records_.erase(records_.begin());
  return true;
}

}  // namespace Kelvarin::Testing::TdLite::Driver
