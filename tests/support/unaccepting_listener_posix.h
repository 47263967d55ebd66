// A TCP listener on loopback that never accepts, its queue already full, so
// that a further connect is left unanswered.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace danvore::test {

// Binds to port 0 so the system picks a free loopback port, reads it back with getsockname,
// listens with a backlog of 0, and opens two non-blocking connects that take up the pending queue.
class TUnacceptingListener {
 public:
  TUnacceptingListener() {
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // getsockname writes the chosen port back into address, which the fillers then reuse to
    // connect.
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(FListener, 0) != 0 ||
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("listener");
    }
    FPort = ntohs(address.sin_port);
    // The connect results are not checked: on a non-blocking socket, connect may return while
    // still in progress.
    for (int& filler : FFillers) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
    }
  }
  ~TUnacceptingListener() {
    for (const int filler : FFillers)
      ::close(filler);
    ::close(FListener);
  }
  // Copies are deleted, since two objects would close the same descriptors.
  TUnacceptingListener(const TUnacceptingListener&) = delete;
  TUnacceptingListener& operator=(const TUnacceptingListener&) = delete;
  std::uint16_t Port() const { return FPort; }

 private:
  int FListener = -1;
  int FFillers[2] = {-1, -1};
  // Held in host byte order, converted with ntohs.
  std::uint16_t FPort = 0;
};

}  // namespace danvore::test
