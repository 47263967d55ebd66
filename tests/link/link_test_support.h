// Shared pieces of the link tests: reply frames built independently of the
// production encoder, a scripted transport with a fake clock, log capture,
// the check that a transport gives up once the application shuts down.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/config.h"
#include "core/result.h"
#include "link/econnect.h"
#include "link/hecr_link.h"
#include "link/transport.h"
#include "support/log_capture.h"
#include "support/register_frame.h"
#include "support/wait_until.h"

namespace danvore::test {

// "AA 03 E0 " form of a log dump, built here independently of the link.
inline std::string Hex(const TBytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
    text += ' ';
  }
  return text;
}

// One scripted read: bytes, or a failure of the given kind.
struct TReadStep {
  TReadStep(TBytes bytes = {}, int costMs = 0) : Bytes(std::move(bytes)), CostMs(costMs) {}
  static TReadStep ConnectFailure(std::string text) {
    TReadStep step;
    step.EConnectText = std::move(text);
    return step;
  }
  static TReadStep Failure(std::string text) {
    TReadStep step;
    step.ErrorText = std::move(text);
    return step;
  }

  TBytes Bytes;
  int CostMs = 0;  // fake time the read takes
  std::string EConnectText;
  std::string ErrorText;  // any other exception
};

// The wire behind the fake transport; lives in the test, outlives the link.
struct TFakeWire {
  std::int64_t Now = 0;
  int IdleReadCostMs = 100;  // fake time of a read that brings nothing
  std::vector<TBytes> Written;
  std::vector<TConnParams> Opened;
  int Closes = 0;
  std::deque<TReadStep> Reads;
  std::string OpenFailure;   // EConnect text of Open
  std::string WriteFailure;  // EConnect text of WriteFrame (after it began)
  std::string WriteRefusal;  // ENotSent text of WriteFrame (before any byte)
  // What waits on the line before a write: one element per TakeWaiting, an
  // empty one ends that drain.
  std::deque<TBytes> Waiting;
  int TakeCalls = 0;
  // The pauses the link asked for between attempts, in order.
  std::vector<int> Pauses;
  // Runs at each pause (the register may come up meanwhile).
  std::function<void()> OnPause;
  // Called after each write: what the register sends back (added to Reads).
  std::function<std::vector<TReadStep>(const TBytes& frame, const TConnParams& params)> Responder;

  // The register answers every request with `payload` in a single read.
  void AnswerWith(const TBytes& payload) {
    Responder = [payload](const TBytes& frame, const TConnParams&) {
      return std::vector<TReadStep>{{Frame(FrameCode(frame), FramePackNum(frame), payload)}};
    };
  }

  std::int64_t Clock() const { return Now; }
};

class TFakeTransport : public ITransport {
 public:
  TFakeTransport(TFakeWire& wire, TConnParams params) : FWire(wire), FParams(std::move(params)) {}

  void Open() override {
    if (!FWire.OpenFailure.empty()) throw EConnect(FWire.OpenFailure);
    FWire.Opened.push_back(FParams);
  }
  void Close() noexcept override { ++FWire.Closes; }
  void WriteFrame(const TWriteArgs& Args) override {
    if (!FWire.WriteRefusal.empty()) throw ENotSent(FWire.WriteRefusal);
    if (!FWire.WriteFailure.empty()) throw EConnect(FWire.WriteFailure);
    const TBytes frame(Args.Buffer.begin(), Args.Buffer.begin() + Args.Count);
    FWire.Written.push_back(frame);
    if (FWire.Responder) {
      for (TReadStep& step : FWire.Responder(frame, FParams))
        FWire.Reads.push_back(step);
    }
  }
  TBytes ReadAvailable() override {
    if (FWire.Reads.empty()) {
      FWire.Now += FWire.IdleReadCostMs;
      return TBytes();
    }
    TReadStep step = FWire.Reads.front();
    FWire.Reads.pop_front();
    FWire.Now += step.CostMs;
    if (!step.EConnectText.empty()) throw EConnect(step.EConnectText);
    if (!step.ErrorText.empty()) throw std::runtime_error(step.ErrorText);
    return step.Bytes;
  }
  TBytes TakeWaiting(std::size_t MaxBytes) override {
    ++FWire.TakeCalls;
    if (FWire.Waiting.empty()) return TBytes();
    TBytes got = FWire.Waiting.front();
    FWire.Waiting.pop_front();
    if (got.size() > MaxBytes) got.resize(MaxBytes);
    return got;
  }

 private:
  TFakeWire& FWire;
  TConnParams FParams;
};

// The link talks to `wire`: its transport, its clock, and pauses that pass
// at once on the fake clock and are recorded.
inline void UseFakeWire(THecrLink& link, TFakeWire& wire) {
  link.SetTransportFactory([&wire](const TConnParams& params) {
    return std::make_unique<TFakeTransport>(wire, params);
  });
  link.SetClock([&wire] { return wire.Clock(); });
  link.SetPause([&wire](int ms) {
    wire.Pauses.push_back(ms);
    wire.Now += ms;
    if (wire.OnPause) wire.OnPause();
    return true;
  });
}

// How an exchange run in a thread of its own went when it was cut into.
struct TCutRun {
  bool Reached = false;                        // the condition held before the cut
  bool Ended = false;                          // the exchange ended after the cut
  std::chrono::steady_clock::duration Took{};  // from the cut to its end
};

// Runs `exchange` in a thread of its own; once `reached` holds, runs `cut`
// and waits, generously, for the exchange to end.
inline TCutRun RunAndCut(const std::function<void()>& exchange,
                         const std::function<bool()>& reached, const std::function<void()>& cut) {
  std::atomic<bool> done{false};
  std::thread runner([&] {
    exchange();
    done = true;
  });
  TCutRun run;
  run.Reached = WaitUntil(reached);
  const auto start = std::chrono::steady_clock::now();
  cut();
  run.Ended = WaitUntil([&] { return done.load(); });
  run.Took = std::chrono::steady_clock::now() - start;
  runner.join();
  return run;
}

// Once the application shuts down, a write and a read each fail with
// "User Canceled".
inline void ExpectWriteAndReadCanceled(ITransport& transport) {
  for (int step = 0; step < 2; ++step) {
    try {
      if (step == 0) {
        transport.WriteFrame(TWriteArgs{TBytes{9}, 1, 500});
      } else {
        transport.ReadAvailable();
      }
      ADD_FAILURE() << "step " << step << " succeeded";
    } catch (const EConnect& error) {
      EXPECT_EQ(std::string(error.what()), "User Canceled");
    }
  }
}

// Marks the application as running for the test's duration.
class TAppRunning {
 public:
  explicit TAppRunning(bool running = true) { GetConfig().AppRunning = running; }
  ~TAppRunning() { GetConfig().AppRunning = false; }
  TAppRunning(const TAppRunning&) = delete;
  TAppRunning& operator=(const TAppRunning&) = delete;
};

}  // namespace danvore::test
