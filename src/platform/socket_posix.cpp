/*
 * Implements the TCP client of socket.h with POSIX sockets. Connect resolves the host and tries
 * each address with a non-blocking connect, all bounded by one shared deadline, and then returns
 * the socket to blocking mode. Reads never block (MSG_DONTWAIT) and pair with WaitReadable's poll,
 * while Write loops until every byte is sent. Impl holds only the descriptor, -1 when closed, and
 * every method checks it first. The socket layer needs no start or stop here.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/socket.h"

namespace danvore::platform {

namespace {

#ifdef MSG_NOSIGNAL
// SIGPIPE is suppressed on each send where MSG_NOSIGNAL exists, so a peer's close shows as an
// error instead of a signal.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
// Without the flag, ConnectOne sets SO_NOSIGPIPE on the socket where that option exists.
constexpr int kSendFlags = 0;
#endif

std::string ErrnoText(int code) {
  return std::strerror(code);
}

void SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Waits up to `timeoutMs` for a connect in progress, in slices so that
// `cancelled` is heard; the connect's error code, 0 once connected.
int WaitConnected(int fd, int timeoutMs, const std::function<bool()>& cancelled) {
  const std::int64_t deadline = MonotonicMs() + timeoutMs;
  for (;;) {
    // Cancellation is checked before each slice, so it is noticed within about kConnectSliceMs.
    if (cancelled && cancelled()) return ECANCELED;
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return ETIMEDOUT;
    struct pollfd waiter {
      fd, POLLOUT, 0
    };
    const int ready =
        ::poll(&waiter, 1, static_cast<int>(std::min<std::int64_t>(left, kConnectSliceMs)));
    if (ready < 0 && errno != EINTR) return errno;
    // An interrupted poll or a quiet slice just loops; the deadline check above ends the wait.
    if (ready <= 0) continue;
    int code = 0;
    socklen_t length = sizeof(code);
    // Writable means the connect has finished, well or badly; SO_ERROR tells which, with 0 meaning
    // connected.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) return errno;
    return code;
  }
}

// One address: non-blocking connect bounded by `timeoutMs`. Returns the
// socket, or -1 with the reason in `error`.
int ConnectOne(const struct addrinfo& address, int timeoutMs,
               const std::function<bool()>& cancelled, std::string& error) {
  const int fd =
      ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    error = ErrnoText(errno);
    return -1;
  }
#ifdef SO_NOSIGPIPE
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof(one));
#endif
  // Non-blocking, so connect returns EINPROGRESS at once instead of waiting for the system's own
  // time-out.
  SetBlocking(fd, false);
  int code = 0;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    code = errno;
    if (code == EINPROGRESS) code = WaitConnected(fd, timeoutMs, cancelled);
  }
  if (code != 0) {
    error = ErrnoText(code);
    ::close(fd);
    return -1;
  }
  // Blocking is restored for Write; ReadAvailable asks for no wait on each call.
  SetBlocking(fd, true);
  return fd;
}

}  // namespace

bool StartSocketLayer(std::string&) {
  return true;
}

void StopSocketLayer() {}

struct TTcpClient::Impl {
  int fd = -1;
};

TTcpClient::TTcpClient() : impl_(std::make_unique<Impl>()) {}

TTcpClient::~TTcpClient() {
  Disconnect(false);
}

void TTcpClient::Connect(const std::string& host, std::uint16_t port, int timeoutMs,
                         const std::function<bool()>& cancelled) {
  Disconnect(false);
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (status != 0) {
    throw std::runtime_error("Host " + host + " not found: " + ::gai_strerror(status));
  }
  // Overwritten by each failed address, so the message gives the last address's reason; "no
  // address" remains only when none was tried.
  std::string error = "no address";
  const std::int64_t deadline = MonotonicMs() + timeoutMs;
  // The loop ends at the first address that connects, since fd is then no longer negative.
  for (const struct addrinfo* entry = found; entry != nullptr && impl_->fd < 0;
       entry = entry->ai_next) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0 || (cancelled && cancelled())) {
      error = ErrnoText(left <= 0 ? ETIMEDOUT : ECANCELED);
      break;
    }
    // Each address gets only what is left of the one deadline: with 5000 ms in total and a first
    // address that took 3000, the next gets 2000.
    impl_->fd = ConnectOne(*entry, static_cast<int>(left), cancelled, error);
  }
  ::freeaddrinfo(found);
  if (impl_->fd < 0) {
    throw std::runtime_error("Connect to " + host + ":" + std::to_string(port) +
                             " failed: " + error);
  }
}

void TTcpClient::Disconnect(bool notifyPeer) noexcept {
  if (impl_->fd < 0) return;
  if (notifyPeer) ::shutdown(impl_->fd, SHUT_RDWR);
  ::close(impl_->fd);
  impl_->fd = -1;
}

bool TTcpClient::Connected() const {
  if (impl_->fd < 0) return false;
  struct pollfd waiter {
    impl_->fd, POLLIN, 0
  };
  // Nothing readable and no error reported means the socket is taken as still connected.
  if (::poll(&waiter, 1, 0) <= 0) return true;
  if ((waiter.revents & (POLLERR | POLLNVAL)) != 0) return false;
  std::uint8_t probe = 0;
  // Peeks without taking data: a byte waiting means the link is alive, while 0 means the peer
  // closed its side.
  const ssize_t got = ::recv(impl_->fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  if (got > 0) return true;
  // A would-block or interrupted peek is not a close, so it counts as connected.
  return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

bool TTcpClient::EnableKeepAlive(std::string& error) {
  const int on = 1;
  if (::setsockopt(impl_->fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) == 0) return true;
  error = ErrnoText(errno);
  return false;
}

bool TTcpClient::SetKeepAliveTimes(int idleMs, int intervalMs, std::string& error) {
  // The system counts in whole seconds: the nearest one, at least 1.
  const auto seconds = [](int ms) { return ms < 1500 ? 1 : (ms + 500) / 1000; };
  const int idle = seconds(idleMs);
  const int interval = seconds(intervalMs);
#if defined(TCP_KEEPIDLE)
  const int idleOption = TCP_KEEPIDLE;
#else
  // TCP_KEEPALIVE is used where the system has no TCP_KEEPIDLE.
  const int idleOption = TCP_KEEPALIVE;
#endif
  if (::setsockopt(impl_->fd, IPPROTO_TCP, idleOption, &idle, sizeof(idle)) != 0 ||
      ::setsockopt(impl_->fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval)) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  return true;
}

bool TTcpClient::WaitReadable(int timeoutMs) {
  if (impl_->fd < 0) return false;
  struct pollfd waiter {
    impl_->fd, POLLIN, 0
  };
  // A negative timeout becomes 0, a single check, instead of poll's endless wait.
  return ::poll(&waiter, 1, timeoutMs < 0 ? 0 : timeoutMs) > 0;
}

std::size_t TTcpClient::ReadAvailable(std::uint8_t* dest, std::size_t capacity) {
  if (impl_->fd < 0) throw std::runtime_error("Not Connected");
  std::size_t total = 0;
  while (total < capacity) {
    // Drains everything that is waiting, up to capacity, without blocking.
    const ssize_t got = ::recv(impl_->fd, dest + total, capacity - total, MSG_DONTWAIT);
    if (got > 0) {
      total += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // No more data right now: the bytes gathered so far are returned, possibly 0.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Bytes already taken go to the caller; the close shows on the next read.
    if (total > 0) break;
    // recv returning 0 means the peer closed its side.
    if (got == 0) throw std::runtime_error("Connection Closed Gracefully.");
    throw std::runtime_error(ErrnoText(errno));
  }
  return total;
}

void TTcpClient::Write(const std::uint8_t* data, std::size_t count) {
  if (impl_->fd < 0) throw std::runtime_error("Not Connected");
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::send(impl_->fd, data + done, count - done, kSendFlags);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(ErrnoText(errno));
    }
    // send may take only part of the buffer; the rest is sent on the next pass.
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace danvore::platform
