/*
 * Connects to the register over TCP, with a one-second connect and keep-alive probes, and reads
 * replies in steps of at most 200 ms so the link can watch its own wait and the application's stop
 * between steps. Each read first checks the network and the connection and raises EConnect when
 * either is gone.
 */
#include "link/tcp_transport.h"

#include <algorithm>

#include "core/config.h"
#include "core/errors.h"
#include "core/logger.h"
#include "link/transport_guard.h"
#include "platform/network.h"

namespace danvore {

namespace {

constexpr int kConnectTimeOutMs = 1000;
constexpr int kKeepAliveIdleMs = 3000;
constexpr int kKeepAliveIntervalMs = 500;
constexpr int kReadableWaitMs = 200;

}  // namespace

TTcpTransport::TTcpTransport(const TConnParams& Params) : FParams(Params) {}

void TTcpTransport::Open() {
  if (!platform::NetworkAvailable(FParams.Host)) {
    throw EConnect(SysErrorMessage(ERROR_NO_NETWORK_CODE));
  }
  // A connection left from an earlier Open is dropped before a new one is made.
  FClient.Disconnect(FClient.Connected());
  const auto port = static_cast<std::uint16_t>(FParams.Port & 0xFFFF);
  try {
    // The predicate lets the connect attempt end early once the application stops running.
    FClient.Connect(FParams.Host, port, kConnectTimeOutMs, [] { return !GetConfig().AppRunning; });
  } catch (const std::exception& error) {
    // A connect given up because the application stops says so.
    CheckAppRunning();
    // Otherwise the failure reaches the caller as EConnect carrying the socket's own text.
    throw EConnect(error.what());
  }
  std::string error;
  // Keep-alive failures are only logged: the connection stays open without them.
  if (!FClient.EnableKeepAlive(error)) {
    WriteLog("setsockopt:SO_KEEPALIVE Fail" + error, llError);
  }
  if (!FClient.SetKeepAliveTimes(kKeepAliveIdleMs, kKeepAliveIntervalMs, error)) {
    WriteLog("WSAIoctl:KeepAliveTime Fail" + error, llError);
  }
  WriteLog(Format("Connected with TCPClient:%s:%d", FParams.Host, FParams.Port), llInfor);
}

void TTcpTransport::Close() noexcept {
  FClient.Disconnect(FClient.Connected());
}

void TTcpTransport::WriteFrame(const TWriteArgs& Args) {
  CheckBeforeWrite(FClient.Connected());
  const std::size_t count = Args.Count < 0 ? 0 : static_cast<std::size_t>(Args.Count);
  AsEConnect([&] { FClient.Write(Args.Buffer.data(), std::min(count, Args.Buffer.size())); });
}

TBytes TTcpTransport::ReadAvailable() {
  if (!platform::NetworkAvailable(FParams.Host)) {
    throw EConnect(SysErrorMessage(ERROR_NO_NETWORK_CODE));
  }
  if (!FClient.Connected()) throw EConnect(SysErrorMessage(ERROR_DEVICE_NOT_CONNECTED_CODE));
  CheckAppRunning();
  // Nothing readable within 200 ms gives empty bytes rather than an error, leaving the caller to
  // decide whether to wait again.
  if (!FClient.WaitReadable(kReadableWaitMs)) return TBytes();
  // The scratch buffer is reused between reads; only the bytes actually taken are copied into the
  // result.
  FScratch.resize(kMaxReadBytes);
  const std::size_t got =
      AsEConnect([&] { return FClient.ReadAvailable(FScratch.data(), FScratch.size()); });
  return TBytes(FScratch.begin(), FScratch.begin() + static_cast<std::ptrdiff_t>(got));
}

TBytes TTcpTransport::TakeWaiting(std::size_t MaxBytes) {
  // Readable with nothing to take is the peer's close: the read raises it.
  if (!FClient.WaitReadable(0)) return TBytes();
  FScratch.resize(std::min(MaxBytes, kMaxReadBytes));
  const std::size_t got =
      AsEConnect([&] { return FClient.ReadAvailable(FScratch.data(), FScratch.size()); });
  return TBytes(FScratch.begin(), FScratch.begin() + static_cast<std::ptrdiff_t>(got));
}

}  // namespace danvore
