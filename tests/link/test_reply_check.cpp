// The check that the link gives its transport: a read may end early only on
// a whole reply that passes the frame checks and answers the request in
// flight.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/hecr_link.h"
#include "link/link_test_support.h"

namespace danvore {
namespace {

using test::Concat;
using test::Frame;
using test::TReadStep;

constexpr std::int32_t kStatusId = 20000;  // code 0xE000
constexpr std::uint16_t kStatusCode = 0xE000;
// The request's packet number; the "another packet number" case answers with kPackNum + 1, so a
// reply differing only in this field must be turned down.
constexpr std::uint32_t kPackNum = 42;

// The scripted transport, noting what the link's check says of each read.
class TCheckedTransport : public test::TFakeTransport {
 public:
  // Verdicts are held by reference, so the vector must outlive the transport; each case keeps both
  // inside one loop pass, next to the link that owns the transport.
  TCheckedTransport(test::TFakeWire& wire, TConnParams params, std::vector<bool>& verdicts)
      : TFakeTransport(wire, std::move(params)), FVerdicts(verdicts) {}
  void SetReplyCheck(TReplyCheck Check) override { FCheck = std::move(Check); }
  TBytes ReadAvailable() override {
    TBytes bytes = TFakeTransport::ReadAvailable();
    // Only reads that brought bytes get a verdict, in read order; a read made before the link has
    // set a check counts as false.
    if (!bytes.empty()) FVerdicts.push_back(FCheck && FCheck(bytes));
    return bytes;
  }

 private:
  std::vector<bool>& FVerdicts;
  TReplyCheck FCheck;
};

TEST(ReplyCheckTest, OnlyAWholeCheckedAnswerToTheRequestCounts) {
  const TBytes good = Frame(kStatusCode, kPackNum, {0x10, 0x20});
  TBytes damaged = good;
  // Flipping the last byte leaves the header intact and spoils only the payload's CRC.
  damaged[good.size() - 1] ^= 0xFF;
  TBytes badHeader = good;
  // Byte 15 lies inside the header, so only the header checksum goes wrong.
  badHeader[15] ^= 0xFF;
  // Split at 10 bytes so the first read holds an unfinished frame; the expected verdicts are false
  // for it, then true once the tail arrives.
  const TBytes head(good.begin(), good.begin() + 10);
  const TBytes tail(good.begin() + 10, good.end());
  const struct {
    const char* Name;
    std::vector<TReadStep> Reads;
    std::vector<bool> Verdicts;
  } cases[] = {
      {"whole reply", {{good}}, {true}},
      {"reply in two reads", {{head}, {tail}}, {false, true}},
      {"error reply of the register", {{Frame(0x800D, kPackNum, {0x31})}}, {true}},
      {"another packet number", {{Frame(kStatusCode, kPackNum + 1, {0x10})}}, {false}},
      {"another command", {{Frame(0xE001, kPackNum, {0x10})}}, {false}},
      {"payload CRC wrong", {{damaged}}, {false}},
      {"header checksum wrong", {{badHeader}}, {false}},
      {"stale reply, then the reply", {{Concat(Frame(kStatusCode, 7), good)}}, {true}},
      {"noise, then the reply", {{Concat(TBytes{1, 0xAA, 5}, good)}}, {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TAppRunning running;
    test::TFakeWire wire;
    std::vector<bool> verdicts;
    THecrLink link;
    link.SetTransportFactory([&](const TConnParams& params) {
      return std::make_unique<TCheckedTransport>(wire, params, verdicts);
    });
    // Time is taken from the fake wire, so the 500 ms wait runs against the scripted reads and not
    // the real clock.
    link.SetClock([&wire] { return wire.Clock(); });
    link.ConnParams = TConnParams{cmCOM, "COM1", 9600};
    wire.Reads.assign(c.Reads.begin(), c.Reads.end());
    TBytes buffer;
    // The exchange's result is not checked; the case passes or fails on the verdicts alone.
    link.SendBuffer(kStatusId, buffer, kPackNum, 0, 500, 0, "123456");
    EXPECT_EQ(verdicts, c.Verdicts);
  }
}

}  // namespace
}  // namespace danvore
