#pragma once
// Ports of 127.0.0.1 for the test listeners, chosen outside the range the system hands out for
// outgoing connections.

#include "platform/Process.h"

namespace Kelvarin::Testing {

// A port held for a listener of this process from its choice until the listener has bound it, so
// that the listener of another process that runs tests beside this one cannot take it meanwhile.
// The holding socket lets a listener that binds with SO_REUSEADDR (the REST library's does) bind
// the port beside it, while the reservation of another process, made without that option, fails
// on it.
class ReservedLocalPort {
 public:
  ReservedLocalPort();  // throws std::runtime_error when no port is free
  int Number() const { return number_; }

 private:
  bool Reserve(int port);  // 0: any port

  Platform::FileDescriptor socket_;
  int number_ = 0;
};

// A port that nothing listens on at the moment of the call.
int FreeLocalPort();

}  // namespace Kelvarin::Testing
