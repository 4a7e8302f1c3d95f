#include "testing/services/LocalPort.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace Kelvarin::Testing {
namespace {

// The first port of the system's range for the source ports of outgoing connections.
int LowestEphemeralPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int lowest = 0;
  return range >> lowest && lowest > 0 ? lowest : 32768;
}

}  // namespace

ReservedLocalPort::ReservedLocalPort() {
  // Below the range the system takes the source ports of outgoing connections from: a port of
  // that range can become the source port of any process's next connection, and tests side by
  // side connect all the time.
  const int lowest = 10000;
  const int highest = LowestEphemeralPort() - 1;
  if (highest - lowest >= 1000) {
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(lowest, highest);
    for (int tried = 0; tried < 1000; ++tried) {
      if (Reserve(pick(random))) return;
    }
  }
  if (!Reserve(0)) throw std::runtime_error("no free local port");
}

bool ReservedLocalPort::Reserve(int port) {
  Platform::FileDescriptor held(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!held.IsOpen()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof address;
  // Bound without SO_REUSEADDR, so that the bind fails on a port that any socket holds; the option
  // is set only once the port is held, for this process's listener.
  const int on = 1;
  if (::bind(held.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(held.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::setsockopt(held.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return false;
  }
  number_ = ntohs(address.sin_port);
  socket_ = std::move(held);
  return true;
}

int FreeLocalPort() { return ReservedLocalPort().Number(); }

}  // namespace Kelvarin::Testing
