/*
 * Builds the error that carries a SQLSTATE and errno beside its message, and derives the state,
 * shortage verdict and text from an errno.
 */
#include "odbc_bridge/OdbcCallError.h"

#include <cerrno>
#include <utility>

#include "platform/SystemMessage.h"
#include "platform/Text.h"

namespace Kelvarin {

OdbcCallError::OdbcCallError(std::string state, const std::string& message, int systemError)
    : std::runtime_error(message), state_(std::move(state)), systemError_(systemError) {}

std::string StateOfSystemError(int code) { return code == ENOSPC || code == ENOMEM ? "HY001" : "HY000"; }

// Wider than the HY001 test above: EMFILE is a shortage here but has state HY000.
bool IsResourceShortage(int code) {
  switch (code) {
    case ENOSPC: case ENOMEM: case EMFILE: case ENFILE: case EAGAIN: case E2BIG: return true;
    default: return false;
  }
}

std::string SystemErrorText(int code) {
  return std::to_string(code) + " (" + Platform::Trim(Platform::FormatSystemMessage(code)) + ")";
}

}  // namespace Kelvarin
