#pragma once
// A failure that belongs to the one ODBC call that met it, not to the program: the system could
// not give a connection or statement what it needs (room in the shared-memory folder, memory,
// descriptors, a process). The access layer answers that call with SQL_ERROR and this SQLSTATE
// and message as its diagnostic, where any other failure inside the layer ends the program.

#include <stdexcept>
#include <string>

namespace Kelvarin {

class OdbcCallError : public std::runtime_error {
 public:
  // `systemError`: the errno behind it (its native error), 0 for none.
  OdbcCallError(std::string state, const std::string& message, int systemError = 0);
  const std::string& State() const { return state_; }
  int SystemError() const { return systemError_; }

 private:
  std::string state_;
  int systemError_;
};

// The SQLSTATE of a call that failed with that errno: HY001 (memory allocation error) where room
// or memory is missing, HY000 otherwise.
std::string StateOfSystemError(int code);

// Whether the errno says that the system is short of a resource (room, memory, descriptors,
// processes, argument space), rather than that something is missing or refused.
bool IsResourceShortage(int code);

// "28 (No space left on device)".
std::string SystemErrorText(int code);

}  // namespace Kelvarin
