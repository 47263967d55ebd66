// THecrLink: one request/reply exchange with the register over a transport,
// with waits and retries; the serial baud-rate scan; the properties request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/bytes.h"
#include "core/result.h"
#include "link/econnect.h"
#include "link/ecr_command.h"
#include "link/exchange_log.h"
#include "link/protocol.h"
#include "link/transport.h"
#include "platform/event.h"

namespace danvore {

enum TFisMode : std::uint8_t { fmNone = 0, fmTax };
enum TMachineType : std::uint8_t { mtFCR1 = 0, mtFCR2, mtFCR3, mtFCR5 };

struct TEcrProperties {
  std::string FisCode;
  std::string FisidNo;
  std::int32_t MachineId = 0;
  std::int32_t ClerkID = 0;
  std::int32_t PassWord = 0;
  std::int32_t port = 0;
  std::string host;
  std::int32_t Status = 0;
  double EcrDate = 0;
  std::string ExtParams;
  std::int32_t iType = 0;
  TFisMode FisMode = fmNone;
  std::int32_t LineBit = 0;
  TMachineType MachineType = mtFCR1;
  bool DiningMode = false;
};

struct TBaudRateCode {
  std::int32_t Rate;
  std::uint8_t Code;
};
extern const TBaudRateCode BaudRateCodes[6];
std::uint8_t BaudRateCode(std::int32_t rate);

// The error number in a register error text: the first line holding the
// marker "ΛAΘOΣ" whose rest reads as a decimal number; -1 when none.
int ParseErrorNumber(const std::string& text);

class THecrLink {
 public:
  // Makes the transport of the current ConnParams.Mode; tests replace it.
  using TTransportFactory = std::function<std::unique_ptr<ITransport>(const TConnParams&)>;
  // Milliseconds of the clock that bounds the waits; tests replace it.
  using TClock = std::function<std::int64_t()>;
  // The pause before the attempt that follows a transport error: waits Ms
  // milliseconds, false when cut short because the application stops or
  // Abort came. Tests replace it.
  using TPause = std::function<bool(int Ms)>;

  THecrLink();
  virtual ~THecrLink();
  THecrLink(const THecrLink&) = delete;
  THecrLink& operator=(const THecrLink&) = delete;

  // Raises EConnect; "User Canceled" at once, before touching the device,
  // once the application is shutting down.
  void Open();
  void Close() noexcept;  // logs, never raises
  // Stops the baud-rate scan before its next probe and cuts short a pause
  // between two attempts; may come from any thread.
  void Abort();
  void ResetPackNum(std::uint32_t PackNo = 0);

  TResult SendBuffer(std::int32_t CommandID, TBytes& wBuf, std::uint32_t PackNum, int BufLen,
                     int WaitTimeOut, int RetryCount, const std::string& EcrID);
  TResult SendBuffer(std::int32_t CommandID, TBytes& wBuf, std::uint32_t PackNum, int BufLen,
                     const std::string& EcrID);
  bool Connect(std::int32_t CmdID, const std::string& EcrID);

  bool Active() const { return FActive; }
  // Whether the frame of the last exchange was written (or its write began):
  // a failed exchange whose frame never left can be repeated as it is; one
  // whose frame left may have taken effect on the register.
  bool LastFrameSent() const { return FLastFrameSent; }
  const TEcrCommands& Commands() const { return FCommands; }
  const TProtocol& Protocol() const { return FProtocal; }
  void SetTransportFactory(TTransportFactory factory);
  void SetClock(TClock clock);
  void SetPause(TPause pause);

  int TimeOut = 5000;
  int Retrycnt = 3;
  TConnParams ConnParams;

 protected:
  virtual TResult DoSendBuffer(const TEcrCommand& Cmd, TBytes& wBuf, std::uint32_t PackNum,
                               int BufLen, int WaitTimeOut, int RetryCount,
                               const std::string& EcrID);
  virtual bool DoConnect(std::int32_t CmdID, const std::string& EcrID);
  virtual void DoAbort();

 private:
  // Closes the transport; with StopScan, as Close does, the baud-rate scan
  // stops too. An exchange that gave up waiting closes without it: the next
  // exchange opens afresh, so that a late reply never reaches it.
  void CloseLink(bool StopScan) noexcept;
  bool SendBaudProbe(std::int32_t CommandID, std::uint8_t code, const std::string& EcrID);
  void DecodeErrorReply(const TBytes& payload, TResult& Result) const;
  // One exchange as its attempts see it.
  struct TExchange {
    TWriteArgs Args;
    std::string SendLine;  // the "Send:" dump of the frame; Args.TimeOut: one wait
    int RetryCount = 0;
    bool ReadOnly = false;
  };
  enum class TAttemptEnd : std::uint8_t { aeDone, aeNext, aeNextAfterPause };
  TResult RunAttempts(const TExchange& X, TBytes& wBuf);
  TAttemptEnd Attempt(const TExchange& X, int N, TBytes& wBuf, TResult& Result);
  // A failed attempt N: Sent tells whether its frame may have left. Ends
  // the exchange (result set) when the outcome is unknown or no attempt is
  // left; else logs the retry line.
  TAttemptEnd Failed(TRetCode Code, const std::string& Text, bool Sent, const TExchange& X, int N,
                     TResult& Result);
  // Reads away, before a frame is written, what is waiting on the line.
  void DiscardWaitingInput();
  // The exchange gave up waiting for its reply: the link closes, and on a
  // line that outlives the connection (serial, USB-HID) the next exchange
  // first listens for the late reply, at most WaitTimeOut.
  void GiveUpWaiting(int WaitTimeOut) noexcept;
  // That listening: ends with a whole frame read away, or after the wait.
  void AwaitLateReply();
  // Waits for the reply (each wait starting again when partial data comes);
  // false when none came.
  bool AwaitReply(TBytes& wBuf, const TExchange& X, TResult& Result);
  bool AwaitOneWait(TBytes& wBuf, int WaitTimeOut, TResult& Result);
  // Runs the frame check over the gathered bytes; after a rejected frame
  // the bytes behind it are checked again at once.
  TCheckCode CheckGathered(TBytes& wBuf);
  bool WaitBeforeRetry(int Ms);
  // The check a transport may end its read on (TReplyCheck): whether the
  // gathered bytes and `Read` behind them hold what CheckGathered accepts.
  bool HoldsWholeReply(const TBytes& Read) const;

  bool FSocketLayer = false;
  bool FConnected = false;
  bool FActive = false;
  bool FLastFrameSent = false;
  // How long the next exchange listens for a late reply before it writes.
  int FLateReplyWaitMs = 0;
  std::atomic<bool> FTerminated{false};
  // Counts the calls of Abort; a pause ends when it moves.
  std::atomic<std::uint32_t> FAborts{0};
  std::uint32_t FAbortsAtStart = 0;
  platform::TEvent FWaitEvent;
  TEcrCommands FCommands;
  TProtocol FProtocal;
  TBytes FStream;
  TExchangeLog FExchangeLog;
  std::unique_ptr<ITransport> FTransport;
  TTransportFactory FFactory;
  TClock FClock;
  TPause FPause;
};

void GetEcrProperties(THecrLink& Link, TEcrProperties& Props, TResult& Result);

}  // namespace danvore
