// The link on real transports when the register misbehaves: a stop ends an
// exchange in progress at once whatever the register does, stale bytes on
// the line never answer a request, and a baud-rate scan that finds nothing
// does not leave the port at a rate it probed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "link/hid_transport.h"
#include "link/sim_link_support.h"
#include "support/pty_pair.h"
#include "support/unaccepting_listener_posix.h"
#include "support/wait_until.h"

namespace danvore {
namespace {

constexpr std::int32_t kSaleId = 10004;

// A USB-HID register that never answers: every read waits its whole time.
platform::THidLibrary SilentHidLibrary() {
  platform::THidLibrary table;
  table.OpenHid = [](std::uint16_t, std::uint16_t) { return 1; };
  table.CloseHid = [] {};
  table.IsHidActive = [] { return 1; };
  table.IsHidDevDetect = [](std::uint16_t, std::uint16_t) { return 1; };
  table.ReadHidDataAsync = [](std::uint8_t*, int timeoutMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return 0;
  };
  table.WriteHidDataAsync = [](const std::uint8_t*, int, int, int) { return 1; };
  table.GetDeviceName = [](char*) { return 0; };
  table.GetLastUserError = [](char16_t*) { return 0; };
  return table;
}

class LinkStopTest : public ::testing::Test {
 protected:
  test::TAppRunning running;
  test::TLogCapture log;
};

TEST_F(LinkStopTest, StopEndsAnExchangeInProgressAtOnce) {
  test::TUnacceptingListener listener;
  test::TPtyPair pty;
  sim::TSimulator silent(test::SimOptions({"delay 60000"}));
  const std::uint16_t silentPort = silent.StartTcp("127.0.0.1", 0);
  struct Case {
    const char* Name;
    TConnParams Params;
  };
  const Case cases[] = {
      {"listener that never accepts", {cmTCPClient, "127.0.0.1", listener.Port()}},
      {"silent serial line", {cmCOM, pty.SlavePath(), 9600}},
      {"silent TCP register", {cmTCPClient, "127.0.0.1", silentPort}},
      {"silent USB-HID register", {cmHID, "22352", 1155}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GetConfig().AppRunning = true;
    log.Clear();
    THecrLink link;
    link.ConnParams = c.Params;
    if (c.Params.Mode == cmHID) {
      link.SetTransportFactory([](const TConnParams& params) {
        return std::make_unique<THidTransport>(params, SilentHidLibrary());
      });
    }
    TResult result;
    // Left alone, it would wait 20 s or more. Under way: the frame is out,
    // or the first connect gave up.
    const test::TCutRun run = test::RunAndCut(
        [&] {
          TBytes sale{1, 'S'};
          result = link.SendBuffer(kSaleId, sale, 0, 2, 5000, 3, "123456");
        },
        [&] { return log.HasPart("Send:") || log.HasPart("Retry:0"); },
        [] { GetConfig().AppRunning = false; });
    ASSERT_TRUE(run.Reached);
    ASSERT_TRUE(run.Ended);
    EXPECT_LT(run.Took, std::chrono::milliseconds(2000));
    EXPECT_EQ(result.Code, rcEConnect) << result.Msg;
  }
  silent.Stop();
}

TEST_F(LinkStopTest, StaleBytesOnTheSerialLineNeverAnswerTheRequest) {
  test::TPtyPair pty;
  THecrLink link;
  link.ConnParams = TConnParams{cmCOM, pty.SlavePath(), 9600};
  link.Open();
  // A late status reply from before, with the packet number of the next one.
  const TBytes late = test::Frame(0xE000, 0, {0xBA, 0xD0});
  pty.Write(late);
  ASSERT_TRUE(test::WaitUntil([&] { return pty.Waiting() == static_cast<int>(late.size()); }));
  TResult result;
  TBytes buffer;
  std::thread sender(
      [&] { result = link.SendBuffer(test::kStatusId, buffer, 0, 0, 5000, 0, "123456"); });
  const TBytes request = pty.Read(16);
  pty.Write(test::Frame(0xE000, 0, {0x00, 0x40}));
  sender.join();
  EXPECT_EQ(test::FrameCode(request), 0xE000);
  EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
  EXPECT_EQ(buffer, (TBytes{0x00, 0x40}));
  EXPECT_EQ(log.Starting("Discarded"),
            std::vector<std::string>{"Discarded 20 bytes waiting before the request: " +
                                     test::Hex(late)});
}

TEST_F(LinkStopTest, FailedScanLeavesThePortClosedNotAtAProbedRate) {
  // The register runs at a rate the scan never tries.
  sim::TSimulator sim(test::SimOptions({"baud 4800"}));
  const std::string slave = sim.StartPty("");
  THecrLink link;
  link.ConnParams = TConnParams{cmCOM, slave, 9600};
  EXPECT_FALSE(link.Connect(100, "1"));
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.ConnParams.Port, 9600);
  EXPECT_EQ(sim.Requests().size(), 12u);  // six rates, two attempts each
  // The next exchange opens the port at the configured rate.
  TBytes buffer;
  EXPECT_EQ(link.SendBuffer(test::kStatusId, buffer, 0, 0, 2000, 0, "123456").Code, rcSuccess);
  const std::vector<std::string> opens = log.Starting("Connected with Serial:");
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back(), "Connected with Serial:" + slave + ":9600");
  link.Close();
  sim.Stop();
}

}  // namespace
}  // namespace danvore
