// Exchange integrity against the register simulator over TCP loopback: every
// kind of command that changes the register reaches it once, whether its
// reply is lost or late; read-only commands keep their attempts; a register
// that comes up between attempts gets the frame once; a late reply never
// answers the next request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/sim_link_support.h"
#include "platform/listener.h"
#include "sim/sim_test_support.h"

namespace danvore {
namespace {

namespace st = sim::test;

struct TStep {
  std::int32_t Id;
  TBytes Payload;
};

struct TKind {
  const char* Name;
  std::vector<TStep> Prelude;  // brings the register where the request fits
  TStep Request;
};

// The commands the worker sends that change the register, each with a
// payload the register accepts.
std::vector<TKind> StateChangingKinds() {
  const TBytes sale = st::SalePayload(250);
  const TStep openTable{10017, st::TablePayload(5)};
  return {
      {"sale", {}, {10004, sale}},
      {"refund", {}, {10004, st::ItemPayload('R', 1000, 100, "BACK")}},
      {"amount discount", {{10004, sale}}, {10004, st::DiscountPayload(50)}},
      {"percent discount", {{10004, sale}}, {10004, st::PercentPayload(1000)}},
      {"subtotal", {{10004, sale}}, {10004, st::LetterPayload('B')}},
      {"payment", {{10004, sale}}, {10004, st::PaymentPayload(1, 0)}},
      {"void", {{10004, sale}}, {10004, st::LetterPayload('C')}},
      {"X report", {}, {30009, st::Text("101")}},
      {"drawer", {}, {10012, st::Text("d")}},
      {"transfer confirmed", {}, {10012, st::Text("s")}},
      {"transfer cancelled", {}, {10012, st::Text("c")}},
      {"login", {}, {10002, st::ClerkPayload(1, 0)}},
      {"free text", {}, {10011, st::LinesPayload(48, {"HELLO"})}},
      {"custom tail", {}, {10019, st::LinesPayload(48, {"THANK YOU"})}},
      {"tail", {}, {10013, st::LinesPayload(32, {"BYE"})}},
      {"invoice", {}, {10014, TBytes(245, 0)}},
      {"open table", {}, openTable},
      {"close table", {openTable}, {10016, st::TablePayload(5)}},
      {"transfer table", {openTable}, {10015, st::TablePayload(5, 6)}},
      {"close temporary table", {openTable}, {10018, st::TablePayload(5)}},
      {"connect", {}, {10000, {}}},
      {"disconnect", {}, {10001, {}}},
  };
}

std::size_t CountOf(const sim::TSimulator& sim, std::int32_t id) {
  const auto requests = sim.Requests();
  return static_cast<std::size_t>(std::count_if(
      requests.begin(), requests.end(), [id](const sim::TSimFrame& f) { return f.Id == id; }));
}

TResult Send(THecrLink& link, const TStep& step, int waitTimeOut, int retryCount) {
  TBytes buffer = step.Payload;
  return link.SendBuffer(step.Id, buffer, 0, static_cast<int>(buffer.size()), waitTimeOut,
                         retryCount, "123456");
}

// One register and one link over loopback.
struct TSimLink {
  TSimLink() : sim(test::SimOptions()) {
    link.ConnParams = TConnParams{cmTCPClient, "127.0.0.1", sim.StartTcp("127.0.0.1", 0)};
  }
  ~TSimLink() {
    link.Close();
    sim.Stop();
  }
  sim::TSimulator sim;
  THecrLink link;
};

class LinkSimIntegrityTest : public ::testing::Test {
 protected:
  test::TAppRunning running;
  test::TLogCapture log;
};

// Every kind of command that changes the register, its reply lost (executed,
// never answered) or late (later than one wait, sooner than all of them):
// its frame reaches the register once.
void ExpectEveryKindReachesTheRegisterOnce(bool replyLost, const test::TLogCapture& log) {
  const std::string timeOut = SysErrorMessage(ERROR_TIMEOUT_CODE);
  for (const TKind& kind : StateChangingKinds()) {
    SCOPED_TRACE(kind.Name);
    TSimLink s;
    for (const TStep& step : kind.Prelude)
      ASSERT_EQ(Send(s.link, step, 5000, 0).Code, rcSuccess);
    const std::size_t before = CountOf(s.sim, kind.Request.Id);
    const std::size_t lines = log.Starting("Send:").size();
    if (replyLost) {
      ASSERT_TRUE(s.sim.Control("exec-drop " + std::to_string(kind.Request.Id)));
      const TResult result = Send(s.link, kind.Request, 100, 1);
      EXPECT_EQ(result.Code, rcTimeOut);
      EXPECT_EQ(result.Msg.rfind(timeOut, 0), 0u) << result.Msg;
      EXPECT_NE(result.Msg.find("outcome is unknown"), std::string::npos) << result.Msg;
      EXPECT_FALSE(s.link.Active());
    } else {
      ASSERT_TRUE(s.sim.Control("delay 500"));
      const TResult result = Send(s.link, kind.Request, 250, 3);
      EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
      EXPECT_TRUE(log.HasPart(", Wait:0"));
    }
    EXPECT_TRUE(s.link.LastFrameSent());
    EXPECT_EQ(CountOf(s.sim, kind.Request.Id), before + 1);
    EXPECT_EQ(log.Starting("Send:").size(), lines + 1);
  }
}

TEST_F(LinkSimIntegrityTest, CommandsThatChangeTheRegisterReachItOnceWhenTheReplyIsLost) {
  ExpectEveryKindReachesTheRegisterOnce(true, log);
}

TEST_F(LinkSimIntegrityTest, CommandsThatChangeTheRegisterReachItOnceWhenTheReplyIsLate) {
  ExpectEveryKindReachesTheRegisterOnce(false, log);
}

TEST_F(LinkSimIntegrityTest, ReadOnlyCommandsKeepTheirAttempts) {
  const TStep kinds[] = {
      {20000, {}},
      {10012, st::Text("e")},
      {30008, {}},
      {100, {2}},
  };
  for (const TStep& kind : kinds) {
    SCOPED_TRACE(kind.Id);
    TSimLink s;
    ASSERT_TRUE(s.sim.Control("exec-drop " + std::to_string(kind.Id)));
    const TResult result = Send(s.link, kind, 300, 1);
    EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
    EXPECT_EQ(CountOf(s.sim, kind.Id), 2u);
  }
}

TEST_F(LinkSimIntegrityTest, RegisterThatComesUpBetweenAttemptsGetsTheFrameOnce) {
  // A free port, with nobody listening on it yet.
  platform::TTcpListener probe;
  const std::uint16_t port = probe.Listen("127.0.0.1", 0);
  probe.Close();
  sim::TSimulator sim(test::SimOptions());
  THecrLink link;
  link.ConnParams = TConnParams{cmTCPClient, "127.0.0.1", port};
  TResult result;
  const test::TCutRun run = test::RunAndCut(
      [&] {
        result = Send(link, {10004, st::SalePayload(250)}, 2000, 5);
      },
      [&] { return log.HasPart("Retry:0"); }, [&] { sim.StartTcp("127.0.0.1", port); });
  ASSERT_TRUE(run.Reached);
  ASSERT_TRUE(run.Ended);
  EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
  EXPECT_EQ(CountOf(sim, 10004), 1u);
  EXPECT_TRUE(link.LastFrameSent());
  EXPECT_TRUE(sim.ReceiptOpen());
  link.Close();
  sim.Stop();
}

TEST_F(LinkSimIntegrityTest, LateReplyNeverAnswersTheNextRequest) {
  for (const std::uint32_t packNum : {0u, 7u}) {
    SCOPED_TRACE(packNum);
    TSimLink s;
    TBytes buffer;
    ASSERT_TRUE(s.sim.Control("delay 800"));
    EXPECT_EQ(s.link.SendBuffer(test::kStatusId, buffer, packNum, 0, 300, 0, "123456").Code,
              rcTimeOut);
    // The next request, same code and packet number, while the first reply
    // is still on its way; the register's status differs by now.
    ASSERT_TRUE(s.sim.Control("delay 0"));
    ASSERT_TRUE(s.sim.Control("status 0x40"));
    buffer.clear();
    const TResult result =
        s.link.SendBuffer(test::kStatusId, buffer, packNum, 0, 5000, 0, "123456");
    EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
    EXPECT_EQ(buffer, (TBytes{0x00, 0x40}));
  }
}

}  // namespace
}  // namespace danvore
