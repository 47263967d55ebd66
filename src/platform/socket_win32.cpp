// Winsock must come before windows.h, and mstcpip.h after both.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <mstcpip.h>

#include <stdexcept>

#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/syserror.h"

namespace danvore::platform {

namespace {

// Reads the calling thread's last Winsock error, so it must run right after the failing call and
// before any other socket call replaces that error.
std::string SocketErrorText() {
  return SystemErrorText(WSAGetLastError());
}

void SetBlocking(SOCKET s, bool blocking) {
  // FIONBIO takes the opposite sense: 1 makes the socket non-blocking, 0 makes it blocking.
  u_long nonBlocking = blocking ? 0 : 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
}

// Waits up to `timeoutMs` for `s` to become writable (connected) or failed,
// in slices so that `cancelled` is heard; the connect's error code, 0 once
// connected.
int WaitConnected(SOCKET s, int timeoutMs, const std::function<bool()>& cancelled) {
  // The deadline is fixed once, so however many slices pass, the total wait stays within
  // timeoutMs.
  const std::int64_t deadline = MonotonicMs() + timeoutMs;
  for (;;) {
    if (cancelled && cancelled()) return WSAECANCELLED;
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return WSAETIMEDOUT;
    // The last slice shrinks to what is left, so the final select never runs past the deadline.
    const int slice = static_cast<int>(left < kConnectSliceMs ? left : kConnectSliceMs);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // tv_sec stays 0 and the whole slice goes into microseconds.
    timeval wait{0, slice * 1000};
    // Winsock ignores the first argument; a non-blocking connect shows up in the writable set on
    // success and in the failed set on refusal or error.
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) return WSAGetLastError();
    // The slice ran out with no change: loop back to hear cancellation and check the deadline.
    if (ready == 0) continue;
    int code = 0;
    int length = sizeof(code);
    // SO_ERROR holds the connect's outcome: 0 once connected, otherwise the failure code that put
    // the socket in the failed set.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length) != 0) {
      return WSAGetLastError();
    }
    return code;
  }
}

// Tries one resolved address: returns a connected blocking socket, or INVALID_SOCKET with `error`
// set and the socket closed.
SOCKET ConnectOne(const addrinfo& address, int timeoutMs, const std::function<bool()>& cancelled,
                  std::string& error) {
  SOCKET s = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (s == INVALID_SOCKET) {
    error = SocketErrorText();
    return INVALID_SOCKET;
  }
  // Non-blocking, so connect returns at once with WSAEWOULDBLOCK and the wait can be bounded and
  // cancelled.
  SetBlocking(s, false);
  int code = 0;
  if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK) code = WaitConnected(s, timeoutMs, cancelled);
  }
  if (code != 0) {
    error = SystemErrorText(code);
    closesocket(s);
    return INVALID_SOCKET;
  }
  // Back to blocking, so the recv and send calls of the other methods wait normally.
  SetBlocking(s, true);
  return s;
}

}  // namespace

bool StartSocketLayer(std::string& error) {
  WSADATA data{};
  // WSAStartup returns its error code directly instead of through WSAGetLastError.
  const int code = WSAStartup(MAKEWORD(2, 2), &data);
  if (code == 0) return true;
  error = SystemErrorText(code);
  return false;
}

void StopSocketLayer() {
  WSACleanup();
}

struct TTcpClient::Impl {
  SOCKET s = INVALID_SOCKET;
};

// Starts with no socket: every method checks for INVALID_SOCKET before touching it.
TTcpClient::TTcpClient() : impl_(std::make_unique<Impl>()) {}

TTcpClient::~TTcpClient() {
  Disconnect(false);
}

void TTcpClient::Connect(const std::string& host, std::uint16_t port, int timeoutMs,
                         const std::function<bool()>& cancelled) {
  // Any earlier connection is dropped first, so a failed Connect leaves the client disconnected.
  Disconnect(false);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    throw std::runtime_error("Host " + host + " not found: " + SocketErrorText());
  }
  // This text stays only if no address was tried; each failed attempt overwrites it.
  std::string error = "no address";
  // One deadline covers all addresses: with timeoutMs 5000 and the first address refused after 300
  // ms, the second gets about 4700 ms.
  const std::int64_t deadline = MonotonicMs() + timeoutMs;
  // The loop stops at the first address that connects, because impl_->s is then set.
  for (const addrinfo* entry = found; entry != nullptr && impl_->s == INVALID_SOCKET;
       entry = entry->ai_next) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0 || (cancelled && cancelled())) {
      error = SystemErrorText(left <= 0 ? WSAETIMEDOUT : WSAECANCELLED);
      break;
    }
    impl_->s = ConnectOne(*entry, static_cast<int>(left), cancelled, error);
  }
  // Freed before the throw below, so the list is released on every path.
  freeaddrinfo(found);
  if (impl_->s == INVALID_SOCKET) {
    throw std::runtime_error("Connect to " + host + ":" + std::to_string(port) +
                             " failed: " + error);
  }
}

void TTcpClient::Disconnect(bool notifyPeer) noexcept {
  if (impl_->s == INVALID_SOCKET) return;
  // shutdown tells the peer no more data flows before the socket closes; errors of both calls are
  // ignored, as the method is noexcept and runs from the destructor.
  if (notifyPeer) shutdown(impl_->s, SD_BOTH);
  closesocket(impl_->s);
  impl_->s = INVALID_SOCKET;
}

bool TTcpClient::Connected() const {
  if (impl_->s == INVALID_SOCKET) return false;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(impl_->s, &readable);
  timeval now{0, 0};
  // A zero timeout makes this a poll: not readable means no news, so the connection counts as
  // alive.
  const int ready = select(0, &readable, nullptr, nullptr, &now);
  if (ready == SOCKET_ERROR) return false;
  if (ready == 0) return true;
  char probe = 0;
  // MSG_PEEK leaves the byte for ReadAvailable; 0 means the peer closed, negative an error.
  const int got = recv(impl_->s, &probe, 1, MSG_PEEK);
  return got > 0;
}

bool TTcpClient::EnableKeepAlive(std::string& error) {
  const BOOL on = TRUE;
  if (setsockopt(impl_->s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on),
                 sizeof(on)) == 0) {
    return true;
  }
  error = SocketErrorText();
  return false;
}

bool TTcpClient::SetKeepAliveTimes(int idleMs, int intervalMs, std::string& error) {
  tcp_keepalive values{};
  values.onoff = 1;
  values.keepalivetime = static_cast<ULONG>(idleMs);
  values.keepaliveinterval = static_cast<ULONG>(intervalMs);
  DWORD returned = 0;
  // Sets on, idle time and interval, all in milliseconds, for this socket alone.
  if (WSAIoctl(impl_->s, SIO_KEEPALIVE_VALS, &values, sizeof(values), nullptr, 0, &returned,
               nullptr, nullptr) == 0) {
    return true;
  }
  error = SocketErrorText();
  return false;
}

bool TTcpClient::WaitReadable(int timeoutMs) {
  if (impl_->s == INVALID_SOCKET) return false;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(impl_->s, &readable);
  // A negative timeout polls; 2500 ms becomes {2, 500000}.
  const int wait = timeoutMs < 0 ? 0 : timeoutMs;
  timeval limit{wait / 1000, (wait % 1000) * 1000};
  return select(0, &readable, nullptr, nullptr, &limit) > 0;
}

std::size_t TTcpClient::ReadAvailable(std::uint8_t* dest, std::size_t capacity) {
  if (impl_->s == INVALID_SOCKET) throw std::runtime_error("Not Connected");
  u_long waiting = 0;
  if (ioctlsocket(impl_->s, FIONREAD, &waiting) != 0) throw std::runtime_error(SocketErrorText());
  // Nothing buffered and not readable: return 0 without blocking.
  if (waiting == 0 && !WaitReadable(0)) return 0;
  // Readable with nothing waiting: the peer closed, or the socket failed.
  const std::size_t wanted = waiting == 0 ? 1 : (waiting < capacity ? waiting : capacity);
  const int got = recv(impl_->s, reinterpret_cast<char*>(dest), static_cast<int>(wanted), 0);
  if (got == 0) throw std::runtime_error("Connection Closed Gracefully.");
  if (got < 0) throw std::runtime_error(SocketErrorText());
  return static_cast<std::size_t>(got);
}

void TTcpClient::Write(const std::uint8_t* data, std::size_t count) {
  if (impl_->s == INVALID_SOCKET) throw std::runtime_error("Not Connected");
  std::size_t done = 0;
  // A send may take fewer bytes than asked, so the rest is sent again until all count bytes are
  // out.
  while (done < count) {
    const int put = send(impl_->s, reinterpret_cast<const char*>(data + done),
                         static_cast<int>(count - done), 0);
    if (put == SOCKET_ERROR) throw std::runtime_error(SocketErrorText());
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace danvore::platform
