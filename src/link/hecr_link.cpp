#include "link/hecr_link.h"

#include <algorithm>
#include <utility>

#include "core/config.h"
#include "core/errors.h"
#include "core/logger.h"
#include "encoding/codec.h"
#include "link/econnect.h"
#include "link/transport_factory.h"
#include "link/transport_guard.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace danvore {

namespace {

// Bytes gathered in one attempt are dropped beyond this, so that a peer that
// never stops sending cannot use up the memory.
constexpr std::size_t kMaxGathered = 1024 * 1024;
// What waits on the line before a write is read away in a few reads, at most
// this much; anything beyond is left to the frame check.
constexpr int kDiscardReads = 4;
constexpr std::size_t kMaxDiscarded = 64 * 1024;
// The pause after a transport error doubles from the first, up to the last.
constexpr int kFirstPauseMs = 100;
constexpr int kMaxPauseMs = 2000;
// A pause looks at the application's state at least this often.
constexpr int kPauseSliceMs = 50;
constexpr const char* kOutcomeUnknown = " (the command was sent; its outcome is unknown)";

// "Send Data Error, <text>, Retry:n" for an attempt that is followed by
// another, "..., Wait:n" for a wait that ran out on a frame not written
// again.
std::string AttemptLine(const std::string& text, const char* label, int n) {
  return Format("%s %s, %s, %s:%d", "Send Data", "Error", text, label, n);
}

}  // namespace

THecrLink::THecrLink()
    : FProtocal(&FCommands),
      FFactory(MakeTransport),
      FClock(platform::MonotonicMs),
      FPause([this](int Ms) { return WaitBeforeRetry(Ms); }) {
  BuildCommandTable(FCommands);
  // The exchange logs the gathered bytes itself, within its budget.
  FProtocal.DumpOnCheck = false;
  std::string error;
  FSocketLayer = platform::StartSocketLayer(error);
  if (!FSocketLayer) WriteLog("WSAStartup:" + error, llError);
}

THecrLink::~THecrLink() {
  Close();
  if (FSocketLayer) platform::StopSocketLayer();
}

void THecrLink::SetTransportFactory(TTransportFactory factory) {
  FFactory = factory ? std::move(factory) : TTransportFactory(MakeTransport);
}

void THecrLink::SetClock(TClock clock) {
  FClock = clock ? std::move(clock) : TClock(platform::MonotonicMs);
}

void THecrLink::SetPause(TPause pause) {
  FPause = pause ? std::move(pause) : TPause([this](int Ms) { return WaitBeforeRetry(Ms); });
}

void THecrLink::Open() {
  if (FActive) return;
  CheckAppRunning();
  FTerminated = false;
  try {
    FTransport = FFactory(ConnParams);
    if (!FTransport) throw EConnect(SysErrorMessage(ERROR_BAD_UNIT_CODE));
    FTransport->SetReplyCheck([this](const TBytes& Read) { return HoldsWholeReply(Read); });
    FTransport->Open();
  } catch (const EConnect&) {
    FTransport.reset();
    throw;
  } catch (const std::exception& error) {
    FTransport.reset();
    throw EConnect(error.what());
  }
  FActive = true;
}

void THecrLink::Close() noexcept {
  CloseLink(true);
}

void THecrLink::CloseLink(bool StopScan) noexcept {
  if (!FActive) return;
  try {
    WriteLog("Close...", llInfor);
    // Only the scan's flag: a pause of the exchange that closes goes on.
    if (StopScan) DoAbort();
    FTransport->Close();
    WriteLog("Close OK", llInfor);
  } catch (const std::exception& error) {
    try {
      WriteLog("Close Error," + std::string(error.what()), llError);
    } catch (...) {
      // Nothing is left to tell it to: the link is closed all the same.
    }
  }
  FTransport.reset();
  FActive = false;
}

void THecrLink::Abort() {
  DoAbort();
  ++FAborts;
  FWaitEvent.Set();
}

void THecrLink::DoAbort() {
  FTerminated = true;
}

void THecrLink::ResetPackNum(std::uint32_t PackNo) {
  FProtocal.PackNum = PackNo;
}

TResult THecrLink::SendBuffer(std::int32_t CommandID, TBytes& wBuf, std::uint32_t PackNum,
                              int BufLen, int WaitTimeOut, int RetryCount,
                              const std::string& EcrID) {
  FLastFrameSent = false;
  const TEcrCommand* row = FCommands.FindByID(CommandID);
  if (row == nullptr) {
    FProtocal.PackNum = 0;
    return TResult{rcInvalidCommand, SysErrorMessage(ERROR_BAD_COMMAND_CODE), 0};
  }
  return DoSendBuffer(*row, wBuf, PackNum, BufLen, WaitTimeOut, RetryCount, EcrID);
}

TResult THecrLink::SendBuffer(std::int32_t CommandID, TBytes& wBuf, std::uint32_t PackNum,
                              int BufLen, const std::string& EcrID) {
  return SendBuffer(CommandID, wBuf, PackNum, BufLen, TimeOut, Retrycnt, EcrID);
}

// A read-only request keeps its attempts: the same frame is written again
// after each time-out or transport failure. Any other request is written
// again only when the register cannot have received it (the link could not
// open, or the transport refused before a byte left); once its frame left,
// the exchange waits as long as all its attempts would have waited and ends
// with its outcome unknown when no reply comes.
TResult THecrLink::DoSendBuffer(const TEcrCommand& Cmd, TBytes& wBuf, std::uint32_t PackNum,
                                int BufLen, int WaitTimeOut, int RetryCount,
                                const std::string& EcrID) {
  // Whatever happens, the next exchange starts from packet number 0 and the
  // gathered bytes are not kept.
  struct TEndOfExchange {
    THecrLink& Link;
    ~TEndOfExchange() {
      Link.FProtocal.PackNum = 0;
      TBytes().swap(Link.FStream);
    }
  } endOfExchange{*this};

  FExchangeLog.Start();
  FAbortsAtStart = FAborts;
  FProtocal.EcrID = EcrID;
  FProtocal.bCommand = Cmd.Command;
  FProtocal.hCmd.Assign(Cmd);
  FProtocal.PackNum = PackNum;
  // Never frame more than the caller's buffer holds.
  const int length = std::max(0, std::min(BufLen, static_cast<int>(wBuf.size())));
  TExchange exchange;
  try {
    exchange.Args.Count = FProtocal.PackBuffer(wBuf, length, exchange.Args.Buffer);
  } catch (const std::exception& error) {
    // A payload no frame can carry: nothing is sent, and the caller learns
    // why from the result like from any other failure.
    return TResult{rcError, error.what(), 0};
  }
  if (RetryCount < 0) return TResult{rcTimeOut, SysErrorMessage(ERROR_TIMEOUT_CODE), 0};
  exchange.Args.TimeOut = WaitTimeOut;
  exchange.SendLine = FProtocal.Logstring;
  exchange.RetryCount = RetryCount;
  exchange.ReadOnly = IsReadOnlyRequest(Cmd.ID, wBuf.data(), static_cast<std::size_t>(length));
  return RunAttempts(exchange, wBuf);
}

TResult THecrLink::RunAttempts(const TExchange& X, TBytes& wBuf) {
  TResult result;
  int pauseMs = 0;
  bool pauseDue = false;
  for (int attempt = 0; attempt <= X.RetryCount; ++attempt) {
    if (pauseDue) {
      pauseMs = pauseMs == 0 ? kFirstPauseMs : std::min(2 * pauseMs, kMaxPauseMs);
      // Cut short: the result holds the last failure.
      if (!FPause(pauseMs)) return result;
    }
    const TAttemptEnd end = Attempt(X, attempt, wBuf, result);
    if (end == TAttemptEnd::aeDone) return result;
    pauseDue = end == TAttemptEnd::aeNextAfterPause;
  }
  GiveUpWaiting(X.Args.TimeOut);
  SetResult(rcTimeOut, SysErrorMessage(ERROR_TIMEOUT_CODE), 0, result);
  return result;
}

THecrLink::TAttemptEnd THecrLink::Attempt(const TExchange& X, int N, TBytes& wBuf,
                                          TResult& Result) {
  bool sent = false;
  try {
    if (!FActive) Open();
    AwaitLateReply();
    DiscardWaitingInput();
    WriteLog(X.SendLine, llInfor);
    sent = true;
    FTransport->WriteFrame(X.Args);
    FLastFrameSent = true;
    if (X.Args.TimeOut == 0) {
      Result = TResult();
      return TAttemptEnd::aeDone;
    }
    if (AwaitReply(wBuf, X, Result)) return TAttemptEnd::aeDone;
    const std::string timeOut = SysErrorMessage(ERROR_TIMEOUT_CODE);
    if (!X.ReadOnly) return Failed(rcTimeOut, timeOut, true, X, N, Result);
    WriteLog(AttemptLine(timeOut, "Retry", N), llInfor);
    return TAttemptEnd::aeNext;
  } catch (const ENotSent& error) {
    Close();
    return Failed(rcEConnect, error.what(), false, X, N, Result);
  } catch (const EConnect& error) {
    Close();
    return Failed(rcEConnect, error.what(), sent, X, N, Result);
  } catch (const std::exception& error) {
    return Failed(rcError, error.what(), sent, X, N, Result);
  }
}

THecrLink::TAttemptEnd THecrLink::Failed(TRetCode Code, const std::string& Text, bool Sent,
                                         const TExchange& X, int N, TResult& Result) {
  FLastFrameSent = FLastFrameSent || Sent;
  if (Sent && !X.ReadOnly) {
    GiveUpWaiting(X.Args.TimeOut);
    SetResult(Code, Text + kOutcomeUnknown, 0, Result);
    return TAttemptEnd::aeDone;
  }
  SetResult(Code, Text, 0, Result);
  if (N == X.RetryCount) return TAttemptEnd::aeDone;
  WriteLog(AttemptLine(Text, "Retry", N), llInfor);
  return Code == rcEConnect ? TAttemptEnd::aeNextAfterPause : TAttemptEnd::aeNext;
}

void THecrLink::DiscardWaitingInput() {
  TBytes stale;
  for (int read = 0; read < kDiscardReads && stale.size() < kMaxDiscarded; ++read) {
    const TBytes got = FTransport->TakeWaiting(kMaxDiscarded - stale.size());
    if (got.empty()) break;
    stale.insert(stale.end(), got.begin(), got.end());
  }
  FExchangeLog.Discarded(stale);
}

void THecrLink::GiveUpWaiting(int WaitTimeOut) noexcept {
  // A new TCP connection cannot carry the old connection's reply.
  FLateReplyWaitMs = ConnParams.Mode == cmTCPClient ? 0 : std::max(WaitTimeOut, 0);
  CloseLink(false);
}

void THecrLink::AwaitLateReply() {
  const int waitMs = std::exchange(FLateReplyWaitMs, 0);
  if (waitMs == 0) return;
  TBytes late;
  const std::int64_t start = FClock();
  while (FClock() - start <= waitMs && late.size() < kMaxDiscarded &&
         !WholeFrame(late.data(), late.size())) {
    const TBytes got = FTransport->ReadAvailable();
    late.insert(late.end(), got.begin(), got.end());
  }
  FExchangeLog.Discarded(late);
}

bool THecrLink::WaitBeforeRetry(int Ms) {
  const std::int64_t end = platform::MonotonicMs() + Ms;
  for (;;) {
    if (!GetConfig().AppRunning || FAborts != FAbortsAtStart) return false;
    const std::int64_t left = end - platform::MonotonicMs();
    if (left <= 0) return true;
    FWaitEvent.WaitFor(static_cast<int>(std::min<std::int64_t>(left, kPauseSliceMs)));
  }
}

bool THecrLink::AwaitReply(TBytes& wBuf, const TExchange& X, TResult& Result) {
  // The attempt's summary line also when a read fails.
  struct TEndOfAttempt {
    THecrLink& Link;
    ~TEndOfAttempt() {
      try {
        Link.FExchangeLog.EndAttempt(Link.FStream);
      } catch (...) {
        // A log that fails cannot be told so.
      }
    }
  } endOfAttempt{*this};
  FStream.clear();
  // A frame that is written again waits once per attempt; one that is not
  // waits as long as all attempts would have, and logs each wait that ends.
  const int waits = X.ReadOnly ? 1 : X.RetryCount + 1;
  for (int wait = 0; wait < waits; ++wait) {
    if (AwaitOneWait(wBuf, X.Args.TimeOut, Result)) return true;
    if (!X.ReadOnly)
      WriteLog(AttemptLine(SysErrorMessage(ERROR_TIMEOUT_CODE), "Wait", wait), llInfor);
  }
  return false;
}

bool THecrLink::AwaitOneWait(TBytes& wBuf, int WaitTimeOut, TResult& Result) {
  std::int64_t start = FClock();
  while (FClock() - start <= WaitTimeOut) {
    const TBytes got = FTransport->ReadAvailable();
    if (got.empty()) continue;
    if (FStream.size() + got.size() > kMaxGathered) FStream.clear();
    FStream.insert(FStream.end(), got.begin(), got.end());
    switch (CheckGathered(wBuf)) {
      case ccOK:
        SetResult(rcSuccess, std::string(), 0, Result);
        return true;
      case ccEEcr:
        DecodeErrorReply(wBuf, Result);
        return true;
      case ccEDataLen:
      case ccEProtocol:
        start = FClock();
        break;
    }
  }
  return false;
}

TCheckCode THecrLink::CheckGathered(TBytes& wBuf) {
  std::size_t from = 0;
  TCheckCode code = ccEDataLen;
  while (from < FStream.size()) {
    const std::uint8_t* data = FStream.data() + from;
    const std::size_t size = FStream.size() - from;
    code = FProtocal.CheckData(data, size, wBuf);
    if (code == ccOK || code == ccEEcr) {
      FExchangeLog.Accepted(data, size);
      FStream.clear();
      return code;
    }
    if (code == ccEDataLen) FExchangeLog.Incomplete();
    if (code != ccEProtocol) break;
    // A rejected frame (a late reply to an earlier request, a damaged one)
    // goes; a reply that came in the same read behind it is kept.
    const std::size_t dropped = RejectedFrameEnd(data, size);
    FExchangeLog.Rejected(data, size, dropped);
    from += dropped;
  }
  FStream.erase(FStream.begin(), FStream.begin() + static_cast<std::ptrdiff_t>(from));
  return code;
}

bool THecrLink::HoldsWholeReply(const TBytes& Read) const {
  TBytes gathered = FStream;
  gathered.insert(gathered.end(), Read.begin(), Read.end());
  // The check itself runs on a protocol of its own: what it records of the
  // reply belongs to the exchange, which checks the bytes again.
  TProtocol probe(&FCommands);
  probe.DumpOnCheck = false;
  probe.PackNum = FProtocal.PackNum;
  probe.bCommand = FProtocal.bCommand;
  TBytes payload;
  while (WholeFrame(gathered.data(), gathered.size())) {
    const TCheckCode code = probe.CheckData(gathered, payload);
    if (code == ccOK || code == ccEEcr) return true;
    gathered.erase(gathered.begin(),
                   gathered.begin() + static_cast<std::ptrdiff_t>(RejectedFrameEnd(gathered)));
  }
  return false;
}

void THecrLink::DecodeErrorReply(const TBytes& payload, TResult& Result) const {
  const int length = static_cast<int>(payload.size());
  if (length > 0 && payload[0] == 0xFE) {
    SetResult(rcEVastel, GccEncode().GreekText(payload, 1, length - 1), 254, Result);
    return;
  }
  const std::string text = GccEncode().GreekText(payload, 0, length);
  const int number = ParseErrorNumber(text);
  SetResult(rcEVastel, text, number == -1 ? ERROR_INVALID_DATA_CODE : number, Result);
}

}  // namespace danvore
