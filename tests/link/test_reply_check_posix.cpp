// A serial read ends soon after a whole reply, and waits out the quiet gap
// while the reply is not whole: the link over a pseudo-terminal whose master
// end the test plays as the register.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "link/hecr_link.h"
#include "link/link_test_support.h"
#include "link/transport_factory.h"
#include "support/pty_pair.h"

namespace danvore {
namespace {

using test::Frame;

constexpr std::int32_t kStatusId = 20000;  // code 0xE000
constexpr std::uint16_t kStatusCode = 0xE000;
constexpr std::uint32_t kPackNum = 7;
constexpr std::size_t kRequestSize = 16;  // a status request has no payload
// Well inside the 70 ms quiet gap, well beyond the short quiet after a reply.
constexpr int kGapMs = 30;
// A busy machine may stall a trial; a fault shows in every trial.
constexpr int kTrials = 5;

struct TTrial {
  TResult Result;
  std::size_t Reads = 0;  // reads of the transport that brought bytes
  int LeftInTheLine = 0;  // bytes the link did not read
};

// The link's own transport, counting the reads that brought bytes.
class TCountingTransport : public ITransport {
 public:
  TCountingTransport(std::unique_ptr<ITransport> inner, std::size_t& reads)
      : FInner(std::move(inner)), FReads(reads) {}
  void Open() override { FInner->Open(); }
  void Close() noexcept override { FInner->Close(); }
  void WriteFrame(const TWriteArgs& Args) override { FInner->WriteFrame(Args); }
  TBytes ReadAvailable() override {
    TBytes got = FInner->ReadAvailable();
    if (!got.empty()) ++FReads;
    return got;
  }
  TBytes TakeWaiting(std::size_t MaxBytes) override { return FInner->TakeWaiting(MaxBytes); }
  void SetReplyCheck(TReplyCheck Check) override { FInner->SetReplyCheck(std::move(Check)); }

 private:
  std::unique_ptr<ITransport> FInner;
  std::size_t& FReads;
};

// One exchange in which the register sends `first`, and `second` kGapMs later.
TTrial Exchange(test::TPtyPair& pty, const TBytes& first, const TBytes& second) {
  TTrial trial;
  THecrLink link;
  link.ConnParams = TConnParams{cmCOM, pty.SlavePath(), 115200};
  link.SetTransportFactory([&trial](const TConnParams& params) {
    return std::make_unique<TCountingTransport>(MakeTransport(params), trial.Reads);
  });
  std::thread registerSide([&] {
    if (pty.Read(kRequestSize).size() != kRequestSize) return;
    pty.Write(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(kGapMs));
    pty.Write(second);
  });
  TBytes buffer;
  trial.Result = link.SendBuffer(kStatusId, buffer, kPackNum, 0, 2000, 0, "123456");
  registerSide.join();
  trial.LeftInTheLine = pty.Waiting();
  link.Close();
  return trial;
}

TEST(SerialReplyEndTest, WholeReplyEndsTheReadBeforeTheQuietGap) {
  test::TAppRunning running;
  const TBytes reply = Frame(kStatusCode, kPackNum, {0x00, 0x00});
  const TBytes trailing{0x00, 0x00, 0x00};
  bool early = false;
  for (int trial = 0; trial < kTrials && !early; ++trial) {
    test::TPtyPair pty;
    const TTrial t = Exchange(pty, reply, trailing);
    ASSERT_EQ(t.Result.Code, rcSuccess) << t.Result.Msg;
    // Read with the reply, the trailing bytes would be gone from the line.
    early = t.LeftInTheLine == static_cast<int>(trailing.size());
  }
  EXPECT_TRUE(early) << "every read waited for the line to be quiet for 70 ms";
}

TEST(SerialReplyEndTest, ReplyInTwoBurstsIsOneRead) {
  test::TAppRunning running;
  const TBytes reply = Frame(kStatusCode, kPackNum, {0x00, 0x00});
  const TBytes head(reply.begin(), reply.begin() + 10);
  const TBytes tail(reply.begin() + 10, reply.end());
  bool oneRead = false;
  for (int trial = 0; trial < kTrials && !oneRead; ++trial) {
    test::TPtyPair pty;
    const TTrial t = Exchange(pty, head, tail);
    ASSERT_EQ(t.Result.Code, rcSuccess) << t.Result.Msg;
    oneRead = t.Reads == 1;
  }
  EXPECT_TRUE(oneRead) << "the read ended on the first burst, which is not a whole reply";
}

}  // namespace
}  // namespace danvore
