/*
 * Runs a simulated fiscal register. Each Start* call opens an endpoint and hands it to a
 * background thread. That thread loops over ServeConnection, which frames the incoming bytes and
 * passes each complete request to Handle. Handle runs the request on the register state under
 * FMutex, then writes the reply outside the lock, adding whatever fault the plan decides for that
 * request id. The one mutex guards the register, fault plan, journal, logs, counters and flags,
 * and FChanged is signalled after each change so that Pause and the Wait* queries wake up.
 */
#include "ecr-sim/simulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "ecr-sim/control.h"
#include "ecr-sim/serial_channel.h"
#include "platform/byte_channel.h"
#include "platform/listener.h"
#include "platform/process_kill.h"
#include "platform/pty.h"

namespace danvore::sim {

namespace {

using Clock = std::chrono::steady_clock;

// How long each Accept or Read waits before its loop checks Stopping again, so Stop is noticed
// within about this time.
constexpr int kPollMs = 50;
// A frame left incomplete this long is noise: the next one starts afresh.
constexpr auto kPartialFrameLifetime = std::chrono::milliseconds(1000);
// Gap between attempts to reopen a pty or serial port after its connection ends; Stop cuts each
// wait short.
constexpr int kReopenPauseMs = 200;
// Line noise before a reply; holds no start pair.
const TBytes kGarbage = {0x00, 0x55, 0xFF, 0x13, 0x37, 0x0D, 0x0A, 0x7E};

}  // namespace

// FState is built from FOptions.Setup, which works only because FOptions is declared, and so
// initialized, first.
TSimulator::TSimulator(TSimOptions options)
    : FOptions(std::move(options)),
      FState(FOptions.Setup),
      FJournal(FOptions.JournalPath),
      FFrameLog(FOptions.FramesPath),
      FRecords(FOptions.RecordsPath) {
  // Commands run through Control, the same path as runtime commands. The first one not understood
  // throws with its reply text, so the destructor never runs.
  for (const std::string& command : FOptions.Commands) {
    std::string reply;
    if (!Control(command, &reply)) throw std::invalid_argument(command + ": " + reply);
  }
}

TSimulator::~TSimulator() {
  // Joins the serving threads before the members they use are destroyed.
  Stop();
}

bool TSimulator::Stopping() const {
  std::lock_guard lock(FMutex);
  return FStopping;
}

bool TSimulator::Pause(int ms) const {
  std::unique_lock lock(FMutex);
  if (ms > 0) {
    // Wakes early once Stop sets FStopping. A ms of zero or less does not wait but still reports
    // the flag.
    FChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStopping; });
  }
  // False tells callers to abandon the pending reply or reopen loop.
  return !FStopping;
}

std::uint16_t TSimulator::StartTcp(const std::string& host, std::uint16_t port) {
  // Without --allow-remote, only loopback hosts may be bound; the check runs before any socket is
  // opened.
  if (!FOptions.AllowRemote && !platform::IsLoopbackHost(host)) {
    throw std::runtime_error("refusing to listen on " + host +
                             ": not a loopback address (--allow-remote permits it)");
  }
  auto listener = std::make_unique<platform::TTcpListener>();
  const std::uint16_t bound = listener->Listen(host, port);
  // The thread owns the listener and serves accepted connections one after another, so a second
  // client is not taken up until the first connection ends.
  FThreads.emplace_back([this, listener = std::move(listener)] {
    while (!Stopping()) {
      std::unique_ptr<platform::TByteChannel> channel = listener->Accept(kPollMs);
      // A null channel means the poll timed out with no client.
      if (!channel) continue;
      ServeConnection(*channel);
      channel->Close();
    }
  });
  return bound;
}

std::string TSimulator::StartPty(const std::string& linkPath) {
  std::unique_ptr<platform::TPseudoTerminal> pty = platform::TPseudoTerminal::Open(linkPath);
  const std::string slave = pty->SlavePath();
  {
    std::lock_guard lock(FMutex);
    // Published under the lock because the serving thread rewrites it on reopen.
    FPtyPath = slave;
  }
  FThreads.emplace_back([this, linkPath, pty = std::move(pty)]() mutable {
    while (true) {
      ServeConnection(pty->Master());
      pty.reset();  // the bridge's side of the line hangs up
      // Retries a fresh pair every kReopenPauseMs until one opens or Stop comes; a failed open
      // just waits and tries again.
      while (!pty && Pause(kReopenPauseMs)) {
        try {
          pty = platform::TPseudoTerminal::Open(linkPath);
        } catch (const std::exception&) {
          continue;
        }
        std::lock_guard lock(FMutex);
        // The new slave path is published so PtyPath follows the pair now served.
        FPtyPath = pty->SlavePath();
      }
      // No pty here means Pause saw Stop.
      if (!pty) return;
    }
  });
  return slave;
}

void TSimulator::StartSerial(const std::string& device, int baud) {
  std::unique_ptr<platform::TByteChannel> port = std::make_unique<TSerialChannel>(device, baud);
  FThreads.emplace_back([this, device, baud, port = std::move(port)]() mutable {
    while (true) {
      ServeConnection(*port);
      port.reset();
      while (!port && Pause(kReopenPauseMs)) {
        try {
          // The probe may have moved the register to another speed.
          const int current = State().Baud();
          // State() takes the lock itself, so it must be called outside FMutex. If the probe moved
          // the register to 115200, the reopen uses that speed; a Baud of 0 falls back to the
          // starting baud.
          port = std::make_unique<TSerialChannel>(device, current != 0 ? current : baud);
        } catch (const std::exception&) {
          continue;
        }
      }
      if (!port) return;
    }
  });
}

void TSimulator::Stop() {
  {
    std::lock_guard lock(FMutex);
    // The flag is set under the lock before notifying, so a waiter in Pause cannot miss it. A
    // second call finds FThreads empty and only flushes.
    FStopping = true;
  }
  FChanged.notify_all();
  for (std::thread& thread : FThreads) {
    if (thread.joinable()) thread.join();
  }
  FThreads.clear();
  std::lock_guard lock(FMutex);
  // Taken under the lock because a ServeConnection run in a caller's thread may still be using the
  // journal.
  FJournal.Flush();
}

void TSimulator::ServeConnection(platform::TByteChannel& channel) {
  {
    std::lock_guard lock(FMutex);
    ++FConnections;
  }
  // Wakes WaitForConnections.
  FChanged.notify_all();
  TRequestReader reader;
  std::size_t dropped = 0;
  auto lastInput = Clock::now();
  bool open = true;
  while (open && !Stopping()) {
    TBytes chunk;
    const platform::TReadStatus status = channel.Read(chunk, kPollMs);
    if (status == platform::TReadStatus::rsClosed) break;
    if (status == platform::TReadStatus::rsTimeOut) {
      // Example: half a frame arrives, then more than 1000 ms of silence; the reader discards it,
      // so the next byte starts a new frame.
      if (reader.HasPartial() && Clock::now() - lastInput > kPartialFrameLifetime) reader.Reset();
      continue;
    }
    lastInput = Clock::now();
    reader.Append(chunk);
    TSimFrame frame;
    // Several frames in one chunk are handled in order; a false from Handle skips the rest and
    // ends the connection.
    while (open && reader.Next(frame))
      open = Handle(channel, frame);
    std::lock_guard lock(FMutex);
    // reader.Dropped() counts for the whole connection, so only the rise since the last chunk is
    // added: readings of 3 then 5 add 2.
    FDropped += reader.Dropped() - dropped;
    dropped = reader.Dropped();
  }
}

// Executes one request under the lock, then answers it, with the faults
// that are due, outside the lock. False when the connection must close.
bool TSimulator::Handle(platform::TByteChannel& channel, const TSimFrame& frame) {
  const int portBaud = channel.PeerBaud();
  TFaultDecision fault;
  TRegisterReply reply;
  {
    std::lock_guard lock(FMutex);
    FRequests.push_back(frame);
    FFrameLog.Write(frame);
    fault = FFaults.Decide(frame.Id);
    // A refusal answers with an error reply and never touches the register; Ignore runs nothing
    // and answers nothing.
    if (fault.Refuse) {
      reply = TRegisterState::ErrorReply(fault.RefuseError, fault.RefuseFeForm);
    } else if (!fault.Ignore) {
      reply = FState.Execute(TRegisterRequest{frame.Code, frame.Payload, portBaud});
      FJournal.Print(reply.Printed);
      if (reply.EndOfBlock) FJournal.Flush();
      if (fault.LoseReceipt) FState.LoseReceipt();
      // Must run under the lock, as its own declaration requires.
      CollectPrinted();
    }
  }
  FChanged.notify_all();
  // A KillPid kills another process. Otherwise the simulator exits at once with code 70 after
  // flushing stdio, skipping destructors and Stop.
  if (fault.Kill) {
    if (fault.KillPid > 0) {
      platform::KillProcess(fault.KillPid);
    } else {
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(70);
    }
  }
  if (fault.CloseWithoutReply) return false;
  // In these cases the request was executed or ignored, but no bytes go back.
  if (fault.Ignore || fault.DropReply || fault.Kill || fault.LoseReceipt || reply.Silent)
    return !fault.CloseAfterReply;
  // A late reply holds the connection: what arrives meanwhile waits to be
  // read, as on a register that serves one request at a time.
  if (!Pause(fault.DelayMs + fault.LateMs)) return false;
  if (fault.Stale) {
    // An extra frame with the previous PackNum goes out first, so the client must reject a reply
    // that does not match its request.
    const TBytes stale = BuildFrame(reply.Code, frame.PackNum - 1, FOptions.EcrId, reply.Payload);
    if (!channel.Write(stale.data(), stale.size()) || !Pause(fault.StaleGapMs)) return false;
  }
  // The optional noise goes in front of the real frame, in the same write.
  TBytes bytes = fault.Garbage ? kGarbage : TBytes();
  const TBytes answer = BuildFrame(reply.Code, frame.PackNum, FOptions.EcrId, reply.Payload);
  bytes.insert(bytes.end(), answer.begin(), answer.end());
  if (!Send(channel, bytes, fault.SplitGapMs)) return false;
  // The probe's answer still goes at the old speed.
  if (reply.NewBaud != 0) channel.SetBaud(reply.NewBaud);
  return !fault.CloseAfterReply;
}

bool TSimulator::Send(platform::TByteChannel& channel, const TBytes& bytes, int splitGapMs) {
  // A negative gap sends everything in one write. Zero or more splits at the midpoint, e.g. 11
  // bytes go as 5, a pause, then 6.
  if (splitGapMs < 0) return channel.Write(bytes.data(), bytes.size());
  const std::size_t half = bytes.size() / 2;
  return channel.Write(bytes.data(), half) && Pause(splitGapMs) &&
         channel.Write(bytes.data() + half, bytes.size() - half);
}

bool TSimulator::Control(const std::string& command, std::string* reply) {
  std::string text;
  bool understood = false;
  {
    std::lock_guard lock(FMutex);
    // Commands may change the register, the fault plan and the quit flag.
    TControlTarget target{FState, FFaults, FQuit};
    understood = RunControl(command, target, text);
    // A command may finish a print record, so the records are collected as they are in Handle.
    CollectPrinted();
  }
  FChanged.notify_all();
  if (reply != nullptr) *reply = text;
  return understood;
}

bool TSimulator::QuitRequested() const {
  std::lock_guard lock(FMutex);
  return FQuit;
}

std::vector<TSimFrame> TSimulator::Requests() const {
  std::lock_guard lock(FMutex);
  return FRequests;
}

bool TSimulator::WaitForRequests(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(FMutex);
  return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return FRequests.size() >= count; });
}

bool TSimulator::WaitForConnections(int count, int timeoutMs) const {
  std::unique_lock lock(FMutex);
  return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return FConnections >= count; });
}

std::string TSimulator::Journal() const {
  std::lock_guard lock(FMutex);
  return FJournal.Text();
}

void TSimulator::CollectPrinted() {
  // Takes the records the register has finished since the last call, so none is logged twice.
  std::vector<TPrintRecord> finished = FState.TakePrinted();
  // The lines of a lost receipt are on paper: the text file shows them now.
  for (const TPrintRecord& record : finished) {
    // Flushes the journal when a receipt was lost.
    if (record.Outcome == roLost) FJournal.Flush();
  }
  FRecords.Add(std::move(finished));
}

std::vector<TPrintRecord> TSimulator::Printed() const {
  std::lock_guard lock(FMutex);
  return FRecords.Records();
}

std::vector<TPrintRecord> TSimulator::Printed(TPrintKind kind) const {
  // Filters a copy taken under the lock; the lock is not held while filtering.
  std::vector<TPrintRecord> records = Printed();
  std::erase_if(records, [kind](const TPrintRecord& r) { return r.Kind != kind; });
  return records;
}

int TSimulator::PrintedCount(TPrintKind kind) const {
  return static_cast<int>(Printed(kind).size());
}

std::vector<TPrintRecord> TSimulator::Receipts(TReceiptOutcome outcome) const {
  std::vector<TPrintRecord> receipts = Printed(pkReceipt);
  std::erase_if(receipts, [outcome](const TPrintRecord& r) { return r.Outcome != outcome; });
  return receipts;
}

std::vector<std::vector<std::string>> TSimulator::ClosedReceiptItems() const {
  std::vector<std::vector<std::string>> items;
  for (const TPrintRecord& receipt : Receipts(roClosed))
    items.push_back(receipt.ItemTexts());
  return items;
}

TRegisterState TSimulator::State() const {
  std::lock_guard lock(FMutex);
  // A full copy, so callers read a snapshot while the serving thread goes on changing FState.
  return FState;
}

std::uint16_t TSimulator::StatusWord() const {
  // Each of these accessors copies the whole register state to read one value.
  return State().StatusWord();
}
bool TSimulator::ReceiptOpen() const {
  return State().ReceiptOpen();
}
std::int64_t TSimulator::ReceiptTotal() const {
  return State().Receipt().Total;
}
TDailyTotals TSimulator::DailyTotals() const {
  return State().Daily();
}
TTransferState TSimulator::Transfer() const {
  return State().Transfer();
}
int TSimulator::LastClerk() const {
  return State().LastClerk();
}

std::size_t TSimulator::DroppedFrames() const {
  std::lock_guard lock(FMutex);
  return FDropped;
}

int TSimulator::Connections() const {
  std::lock_guard lock(FMutex);
  return FConnections;
}

std::string TSimulator::PtyPath() const {
  std::lock_guard lock(FMutex);
  return FPtyPath;
}

}  // namespace danvore::sim
