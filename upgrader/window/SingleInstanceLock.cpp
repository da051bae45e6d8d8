/*
 * Claims a name in the Linux abstract socket namespace by binding a stream socket to it. Holding
 * the bound socket is holding the lock, and closing it in the destructor gives the name back.
 */
#include "upgrader/window/SingleInstanceLock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace upgrader {

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract namespace: a leading zero byte, then the name (cut to fit).
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  // sun_path[0] stays zero from the value-initialisation, which makes the address abstract; at
  // most sizeof sun_path - 1 name bytes fit after it.
  std::memcpy(address.sun_path + 1, name.data(), length);
  // The length has no terminator, so the name is exactly its bytes: a 10-byte name gives
  // offsetof(sun_path) + 11.
  const auto addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);

  socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return;
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), addressLength) == 0) {
    state_ = State::Acquired;
    return;
  }
  // Only EADDRINUSE means another process holds the name; any other bind failure leaves the state
  // Unavailable.
  state_ = errno == EADDRINUSE ? State::AlreadyRunning : State::Unavailable;
  ::close(socket_);
  // Resetting to -1 makes the destructor skip the closed descriptor.
  socket_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (socket_ >= 0) ::close(socket_);
}

}  // namespace upgrader
