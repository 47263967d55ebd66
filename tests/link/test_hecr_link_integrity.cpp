// Exchange integrity against a scripted transport: a frame that changes the
// register leaves at most once, a refusal before the write is retried after
// a growing pause, stale input is read away, and the log stays small
// whatever arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/errors.h"
#include "encoding/codec.h"
#include "link/hecr_link.h"
#include "link/link_test_support.h"

namespace danvore {
namespace {

using test::Concat;
using test::Frame;
using test::FrameCode;
using test::FramePackNum;
using test::TReadStep;

// Checks SendBuffer on a TCP client link against a TFakeWire, which plays scripted reads and
// records writes, opens and pauses, and a TLogCapture holding the log lines. A frame that changes
// the register is written once, and its retries only lengthen the wait for a reply, while
// read-only requests are written again on each attempt. A refusal before any byte leaves is
// retried after pauses that double from 100 ms to at most 2000 ms. Input waiting before a request
// is read away and logged, and each test bounds what the log may hold.
constexpr std::int32_t kSaleId = 10004;
constexpr std::uint16_t kSaleCode = 0xE082;
constexpr std::int32_t kStatusId = 20000;
constexpr std::uint16_t kStatusCode = 0xE000;
// Part of the result message when a frame may have reached the register but no reply settled its
// outcome.
constexpr const char* kUnknown = "outcome is unknown";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class LinkIntegrityTest : public ::testing::Test {
 protected:
  LinkIntegrityTest() {
    test::UseFakeWire(link, wire);
    link.ConnParams = TConnParams{cmTCPClient, "127.0.0.1", 9100};
  }

  // Clears every record and the log and closes the link, so each case opens its own connection and
  // counts only its own lines.
  void Reset() {
    link.Close();
    wire.Written.clear();
    wire.Opened.clear();
    wire.Reads.clear();
    wire.Pauses.clear();
    wire.Responder = nullptr;
    log.Clear();
  }
  // Sends the whole payload; any reply lands in the by-value copy and is dropped.
  TResult Send(std::int32_t id, TBytes payload, int retryCount, int waitTimeOut = 500) {
    return link.SendBuffer(id, payload, 0, static_cast<int>(payload.size()), waitTimeOut,
                           retryCount, "123456");
  }
  std::size_t LogBytes() const {
    std::size_t total = 0;
    for (const test::TLogLine& line : log.Lines())
      total += line.Text.size();
    return total;
  }

  test::TAppRunning running;
  test::TFakeWire wire;
  THecrLink link;
  test::TLogCapture log;
};

TEST_F(LinkIntegrityTest, StateChangingFrameLeavesOnceWhateverFollowsIt) {
  const TBytes good = Frame(kSaleCode, 0, {0x01});
  const TBytes refusal = Frame(0x800D, 0, GccEncode().GreekBytes("ΛAΘOΣ 20"));
  const TReadStep quiet{TBytes{}, 600};  // one wait of 500 ms runs out
  struct Case {
    const char* Name;
    std::vector<TReadStep> Reads;
    std::string WriteFailure;
    TRetCode Code;
    std::string MsgStart;
    bool Unknown;
    std::size_t WaitLines;
  };
  // With RetryCount 3, one write is followed by up to four waits: three quiet steps then a reply
  // still succeed, four do not. Failures after the write log no wait lines and leave the outcome
  // unknown; a refusal reply settles it, so the link stays open.
  const Case cases[] = {
      {"no reply", {}, "", rcTimeOut, SysErrorMessage(ERROR_TIMEOUT_CODE), true, 4},
      {"reply after one wait", {quiet, {good}}, "", rcSuccess, "", false, 1},
      {"reply in the last wait", {quiet, quiet, quiet, {good}}, "", rcSuccess, "", false, 3},
      {"reply after all waits",
       {quiet, quiet, quiet, quiet, {good}},
       "",
       rcTimeOut,
       SysErrorMessage(ERROR_TIMEOUT_CODE),
       true,
       4},
      {"error reply after one wait", {quiet, {refusal}}, "", rcEVastel, "ΛAΘOΣ 20", false, 1},
      {"connection lost after the write",
       {TReadStep::ConnectFailure("gone")},
       "",
       rcEConnect,
       "gone",
       true,
       0},
      {"other failure after the write",
       {TReadStep::Failure("bad state")},
       "",
       rcError,
       "bad state",
       true,
       0},
      {"write failed once under way", {}, "line down", rcEConnect, "line down", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    wire.Reads.assign(c.Reads.begin(), c.Reads.end());
    wire.WriteFailure = c.WriteFailure;
    const TResult result = Send(kSaleId, {1, 'S'}, 3);
    EXPECT_EQ(result.Code, c.Code);
    // rfind at 0 checks the message starts with MsgStart; an empty MsgStart matches any message.
    EXPECT_EQ(result.Msg.rfind(c.MsgStart, 0), 0u) << result.Msg;
    EXPECT_EQ(Contains(result.Msg, kUnknown), c.Unknown) << result.Msg;
    // LastFrameSent holds even when the write failed and no write was recorded.
    EXPECT_TRUE(link.LastFrameSent());
    EXPECT_EQ(wire.Written.size(), c.WriteFailure.empty() ? 1u : 0u);
    EXPECT_EQ(wire.Opened.size(), 1u);
    EXPECT_TRUE(log.Starting("Send Data Error").size() == c.WaitLines);
    for (const std::string& line : log.Starting("Send Data Error"))
      EXPECT_TRUE(Contains(line, ", Wait:")) << line;
    // An exchange whose outcome is unknown leaves the link closed, so that a
    // late reply cannot reach the next request.
    EXPECT_EQ(link.Active(), !c.Unknown);
  }
}

TEST_F(LinkIntegrityTest, EveryWaitThatRunsOutIsLogged) {
  const std::string timeOut = SysErrorMessage(ERROR_TIMEOUT_CODE);
  // Each wait that runs out logs its own line, numbered 0 to retryCount, yet the frame is written
  // once.
  for (const int retryCount : {0, 2}) {
    SCOPED_TRACE(retryCount);
    Reset();
    EXPECT_EQ(Send(kSaleId, {1, 'S'}, retryCount).Code, rcTimeOut);
    std::vector<std::string> expected;
    for (int wait = 0; wait <= retryCount; ++wait)
      expected.push_back("Send Data Error, " + timeOut + ", Wait:" + std::to_string(wait));
    EXPECT_EQ(log.Starting("Send Data Error"), expected);
    EXPECT_EQ(wire.Written.size(), 1u);
  }
}

TEST_F(LinkIntegrityTest, ReadOnlyRequestsKeepTheirAttempts) {
  struct Case {
    const char* Name;
    std::int32_t Id;
    TBytes Payload;
    std::size_t Writes;  // of a silent register with RetryCount 2
  };
  // With RetryCount 2 a read-only request is written three times, any other once. Id 10012 is
  // read-only only for the single byte 'e'; 's', 'c', 'd' and two bytes are written once.
  const Case cases[] = {
      {"status", 20000, {}, 3},
      {"transfer query e", 10012, {'e'}, 3},
      {"properties", 30008, {}, 3},
      {"baud probe", 100, {2}, 3},
      {"pending data", 20002, {}, 3},
      {"report upload", 30001, {}, 3},
      {"transfer confirm s", 10012, {'s'}, 1},
      {"transfer cancel c", 10012, {'c'}, 1},
      {"drawer d", 10012, {'d'}, 1},
      {"general, two bytes", 10012, {'e', 'e'}, 1},
      {"report print", 30009, {'1', '0', '1'}, 1},
      {"key set, captioned an upload", 130, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    const TResult result = Send(c.Id, c.Payload, 2);
    EXPECT_EQ(result.Code, rcTimeOut);
    EXPECT_EQ(wire.Written.size(), c.Writes);
    EXPECT_EQ(log.Starting("Send:").size(), c.Writes);
    const bool readOnly = c.Writes > 1;
    // Only read-only requests time out with the bare time-out message; the others add to it.
    EXPECT_EQ(result.Msg == SysErrorMessage(ERROR_TIMEOUT_CODE), readOnly) << result.Msg;
    // Either way three waits ran out, and the link ends closed.
    EXPECT_EQ(log.Starting("Send Data Error").size(), 3u);
    EXPECT_FALSE(link.Active());
  }
}

TEST_F(LinkIntegrityTest, RefusalBeforeAnyByteLeftIsRetried) {
  struct Case {
    const char* Name;
    std::string OpenFailure;
    std::string WriteRefusal;
  };
  const Case cases[] = {
      {"register down", "Connection refused", ""},
      {"device not there", "", SysErrorMessage(ERROR_DEVICE_NOT_CONNECTED_CODE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    wire.OpenFailure = c.OpenFailure;
    wire.WriteRefusal = c.WriteRefusal;
    // The register comes back during the pause after the first refusal.
    wire.OnPause = [this] {
      wire.OpenFailure.clear();
      wire.WriteRefusal.clear();
    };
    wire.AnswerWith({0x01});
    const TResult result = Send(kSaleId, {1, 'S'}, 3);
    EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
    EXPECT_EQ(wire.Written.size(), 1u);
    EXPECT_TRUE(link.LastFrameSent());
    EXPECT_EQ(wire.Pauses, std::vector<int>{100});
    // Each case sets only one of the two refusals, so joining them gives that case's text.
    const std::string refusal = c.OpenFailure + c.WriteRefusal;
    EXPECT_EQ(log.Starting("Send Data Error"),
              std::vector<std::string>{"Send Data Error, " + refusal + ", Retry:0"});
  }
  // Refused to the end: the frame never left, and the result says why.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " to the end");
    Reset();
    wire.OnPause = nullptr;
    wire.OpenFailure = c.OpenFailure;
    wire.WriteRefusal = c.WriteRefusal;
    const TResult result = Send(kSaleId, {1, 'S'}, 3);
    EXPECT_EQ(result.Code, rcEConnect);
    EXPECT_EQ(result.Msg, c.OpenFailure + c.WriteRefusal);
    EXPECT_FALSE(link.LastFrameSent());
    EXPECT_TRUE(wire.Written.empty());
    // RetryCount 3 allows four attempts and three pauses, doubling from 100 ms, with none after
    // the last; the message is the refusal itself.
    EXPECT_EQ(wire.Pauses, (std::vector<int>{100, 200, 400}));
  }
}

TEST_F(LinkIntegrityTest, LastFrameSentTellsWhetherTheFrameLeft) {
  struct Case {
    const char* Name;
    std::int32_t Id;
    int RetryCount;
    std::string OpenFailure;
    TBytes Payload;
    bool Sent;
  };
  const Case cases[] = {
      {"answered", kStatusId, 0, "", {}, true},
      {"unknown id", 99, 3, "", {}, false},
      {"no attempt", kSaleId, -1, "", {}, false},
      {"link never opens", kSaleId, 1, "no port", {}, false},
      {"payload too long", kSaleId, 1, "", TBytes(70000, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    wire.AnswerWith({});
    // A sent frame first, so that a stale answer would show.
    Send(kStatusId, {}, 0);
    ASSERT_TRUE(link.LastFrameSent());
    link.Close();
    wire.OpenFailure = c.OpenFailure;
    Send(c.Id, c.Payload, c.RetryCount);
    // Each failed send clears the LastFrameSent left true by the status send: unknown id,
    // RetryCount -1, an open that fails, or a 70000-byte payload.
    EXPECT_EQ(link.LastFrameSent(), c.Sent);
    wire.OpenFailure.clear();
  }
}

TEST_F(LinkIntegrityTest, PausesAfterTransportErrorsGrowAndAreBounded) {
  wire.OpenFailure = "Connection refused";
  for (int exchange = 0; exchange < 2; ++exchange) {
    SCOPED_TRACE(exchange);
    wire.Pauses.clear();
    EXPECT_EQ(Send(kSaleId, {1, 'S'}, 9).Code, rcEConnect);
    // RetryCount 9 allows ten attempts and nine pauses, doubling from 100 ms until capped at 2000
    // ms. The second exchange starts again at 100, so growth does not carry across exchanges.
    EXPECT_EQ(wire.Pauses, (std::vector<int>{100, 200, 400, 800, 1600, 2000, 2000, 2000, 2000}));
  }
  // A time-out is no transport error: the next attempt follows at once.
  Reset();
  wire.OpenFailure.clear();
  EXPECT_EQ(Send(kStatusId, {}, 3).Code, rcTimeOut);
  // A time-out brings no pause at all.
  EXPECT_TRUE(wire.Pauses.empty());
}

TEST_F(LinkIntegrityTest, PauseEndsAtOnceOnStopOrAbort) {
  struct Case {
    const char* Name;
    bool Stop;  // the application stops; else Abort from another thread
  };
  for (const Case c : {Case{"abort", false}, Case{"stop", true}}) {
    SCOPED_TRACE(c.Name);
    // Set again each case, since the stop case clears it.
    GetConfig().AppRunning = true;
    Reset();
    link.SetPause(nullptr);  // the link's own pause, on the wall clock
    wire.OpenFailure = "Connection refused";
    TResult result;
    // Uncut, its pauses would last more than 30 s; after three refusals it
    // is in its fourth pause (800 ms).
    const test::TCutRun run = test::RunAndCut(
        [&] {
          result = Send(kSaleId, {1, 'S'}, 20);
        },
        [&] { return log.HasPart("Retry:3"); },
        [&] {
          if (c.Stop) {
            GetConfig().AppRunning = false;
          } else {
            link.Abort();
          }
        });
    ASSERT_TRUE(run.Reached);
    ASSERT_TRUE(run.Ended);
    // The send must end under 2000 ms, though its uncut pauses would run far longer, and no
    // Retry:5 line may appear.
    EXPECT_LT(run.Took, std::chrono::milliseconds(2000));
    EXPECT_EQ(result.Code, rcEConnect);
    EXPECT_EQ(result.Msg, "Connection refused");
    EXPECT_FALSE(log.HasPart("Retry:5"));
  }
}

TEST_F(LinkIntegrityTest, OpenRefusesOnceTheApplicationStops) {
  int made = 0;
  // Counts transports made; with the application stopped, none may be.
  link.SetTransportFactory([&](const TConnParams& params) {
    ++made;
    return std::make_unique<test::TFakeTransport>(wire, params);
  });
  GetConfig().AppRunning = false;
  try {
    link.Open();
    ADD_FAILURE() << "Open succeeded";
  } catch (const EConnect& error) {
    EXPECT_EQ(std::string(error.what()), "User Canceled");
  }
  const TResult result = Send(kSaleId, {1, 'S'}, 3);
  EXPECT_EQ(result.Code, rcEConnect);
  EXPECT_EQ(result.Msg, "User Canceled");
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(link.LastFrameSent());
}

TEST_F(LinkIntegrityTest, StaleInputIsReadAwayBeforeTheWriteAndLoggedOnce) {
  // A late reply to an earlier request with the same code and packet number.
  const TBytes late = Frame(kStatusCode, 0, {0xBA, 0xD0});
  const TBytes noise(40, 0x55);
  struct Case {
    const char* Name;
    std::vector<TBytes> Waiting;
    int RetryCount;
    bool Answered;
    std::string Line;
  };
  // Each Discarded line gives the total read away and the hex of at most the first 32 bytes, with
  // "..." when more came: 80 noise bytes show 32. In the last case Waiting ends empty, so input
  // was read away before both attempts, yet one line reports only the first 20 bytes.
  const Case cases[] = {
      {"late reply",
       {late},
       0,
       true,
       "Discarded 20 bytes waiting before the request: " + test::Hex(late)},
      {"noise in two reads",
       {noise, noise},
       0,
       true,
       "Discarded 80 bytes waiting before the request: " +
           test::Hex(TBytes(noise.begin(), noise.begin() + 32)) + "..."},
      {"before each attempt",
       {late, {}, late},
       1,
       false,
       "Discarded 20 bytes waiting before the request: " + test::Hex(late)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    wire.Waiting.assign(c.Waiting.begin(), c.Waiting.end());
    if (c.Answered) wire.AnswerWith({0x60, 0x0D});
    TBytes buffer;
    // A status request with no payload; on success the reply's payload replaces buffer.
    const TResult result = link.SendBuffer(kStatusId, buffer, 0, 0, 500, c.RetryCount, "123456");
    EXPECT_EQ(result.Code, c.Answered ? rcSuccess : rcTimeOut);
    if (c.Answered) {
      EXPECT_EQ(buffer, (TBytes{0x60, 0x0D}));
    }
    EXPECT_EQ(log.Starting("Discarded"), std::vector<std::string>{c.Line});
    EXPECT_TRUE(wire.Waiting.empty());
  }
}

TEST_F(LinkIntegrityTest, StaleInputIsReadAwayInAFewBoundedReads) {
  // 100 chunks of 20 KiB wait before the request, far more than one exchange reads away.
  for (int i = 0; i < 100; ++i)
    wire.Waiting.push_back(TBytes(20 * 1024, 0x55));
  wire.AnswerWith({});
  EXPECT_EQ(Send(kStatusId, {}, 0).Code, rcSuccess);
  // 64 KiB at most: three whole reads and part of a fourth.
  EXPECT_EQ(wire.Waiting.size(), 96u);
  const std::vector<std::string> lines = log.Starting("Discarded");
  ASSERT_EQ(lines.size(), 1u);
  // The total stops at 65536, and the line stays under 200 characters.
  EXPECT_EQ(lines[0].rfind("Discarded 65536 bytes", 0), 0u) << lines[0];
  EXPECT_LT(lines[0].size(), 200u);
}

TEST_F(LinkIntegrityTest, LogStaysSmallWhateverArrives) {
  TBytes startPairs;
  // 32768 pairs of 0xAA 0x03 make 64 KiB, later cut into 16 reads of 4096.
  for (int i = 0; i < 32 * 1024; ++i) {
    startPairs.push_back(0xAA);
    startPairs.push_back(0x03);
  }
  std::vector<TReadStep> inSlices;
  for (std::size_t at = 0; at < startPairs.size(); at += 4096)
    inSlices.push_back({TBytes(startPairs.begin() + static_cast<std::ptrdiff_t>(at),
                               startPairs.begin() + static_cast<std::ptrdiff_t>(at + 4096))});
  const TBytes good = Frame(kStatusCode, 0, {0x77});
  // Packet number 9 differs from the request's, so each of these is rejected.
  std::vector<TReadStep> staleThenGood(1000, TReadStep{Frame(kStatusCode, 9, {0x11})});
  staleThenGood.push_back({good});
  struct Case {
    const char* Name;
    std::vector<TReadStep> Reads;
    TRetCode Code;
  };
  const Case cases[] = {
      {"64 KiB of start pairs in one read", {{startPairs}}, rcTimeOut},
      {"64 KiB of start pairs in 4 KiB reads", inSlices, rcTimeOut},
      {"a thousand stale replies, then the reply", staleThenGood, rcSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    wire.Reads.assign(c.Reads.begin(), c.Reads.end());
    EXPECT_EQ(Send(kStatusId, {}, 0).Code, c.Code);
    // Each case's log stays under 6 KiB and has exactly one summary line.
    EXPECT_LT(LogBytes(), 6u * 1024);
    EXPECT_EQ(log.Starting("Receive summary").size(), 1u);
  }
  // Reset clears the log per case, so these two checks see only the last case.
  EXPECT_TRUE(log.HasPart("Receive summary: 1000 frames rejected"));
  EXPECT_EQ(log.Starting("Receive:").size(), 2u);  // the first rejected and the reply
}

TEST_F(LinkIntegrityTest, ReplyInManyReadsIsLoggedOnce) {
  const TBytes good = Frame(kStatusCode, 0, {0x10, 0x20, 0x30});
  // Each byte of the reply arrives in its own read.
  for (const std::uint8_t byte : good)
    wire.Reads.push_back({TBytes{byte}});
  EXPECT_EQ(Send(kStatusId, {}, 0).Code, rcSuccess);
  EXPECT_EQ(log.Starting("Receive"), std::vector<std::string>{"Receive:" + test::Hex(good)});
}

TEST_F(LinkIntegrityTest, NoiseBeforeTheReplyIsDumpedWithinTheBudget) {
  const TBytes good = Frame(kStatusCode, 0, {0x42});
  struct Case {
    const char* Name;
    TBytes Noise;
    bool NoiseShown;
  };
  const Case cases[] = {
      {"a little", TBytes(8, 0x00), true},
      {"a lot", TBytes(64 * 1024, 0x00), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    wire.Reads.push_back({Concat(c.Noise, good)});
    EXPECT_EQ(Send(kStatusId, {}, 0).Code, rcSuccess);
    // Eight noise bytes are dumped with the frame. 64 KiB is left out, so the line shows only the
    // frame, and a note counts the bytes not dumped.
    const TBytes shown = c.NoiseShown ? Concat(c.Noise, good) : good;
    EXPECT_EQ(log.Starting("Receive:"), std::vector<std::string>{"Receive:" + test::Hex(shown)});
    EXPECT_EQ(log.HasPart("65536 bytes not dumped"), !c.NoiseShown);
  }
}

}  // namespace
}  // namespace danvore
