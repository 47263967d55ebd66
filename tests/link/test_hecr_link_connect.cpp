// The serial baud-rate scan and the register's properties request, against a
// scripted transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/codec.h"
#include "link/hecr_link.h"
#include "link/link_test_support.h"

namespace danvore {
namespace {

using test::Frame;
using test::FrameCode;
using test::FramePackNum;
using test::FramePayload;
using test::TReadStep;

// Checks THecrLink::Connect and GetEcrProperties. On a serial link, Connect probes rates in
// BaudRateCodes order until a probe is echoed, then reopens at the configured rate; TCP and HID
// links connect with no probe. Each test wires a link to a TFakeWire that records every frame
// written and the parameters of every open, and whose Responder picks the reply to each frame. On
// serial links the Port field of TConnParams holds the rate, which is how responders tell which
// rate a probe was sent at.
constexpr std::uint16_t kProbeCode = 0xA001;
constexpr std::uint16_t kPropertiesCode = 0xE0FF;

class LinkConnectTest : public ::testing::Test {
 protected:
  LinkConnectTest() { test::UseFakeWire(link, wire); }

  // A serial register that answers probes only at `rate`.
  void AnswerProbesAt(std::int32_t rate) {
    // Echoes a probe with its own packet number only when the link is open at rate. Any other
    // frame or rate gets an empty reply, which the link sees as silence, so 0 leaves every rate
    // silent.
    wire.Responder = [rate](const TBytes& frame, const TConnParams& params) {
      std::vector<TReadStep> reply;
      if (FrameCode(frame) == kProbeCode && params.Port == rate) {
        reply.push_back({Frame(kProbeCode, FramePackNum(frame))});
      }
      return reply;
    };
  }

  // Lists the Port of each open in order, which on a serial link is the rate tried.
  std::vector<std::int32_t> OpenedRates() const {
    std::vector<std::int32_t> rates;
    for (const TConnParams& params : wire.Opened)
      rates.push_back(params.Port);
    return rates;
  }

  test::TAppRunning running;
  test::TFakeWire wire;
  THecrLink link;
};

// Codes do not follow table order (115200 is 4). Any rate outside the table, here 4800 or 0, falls
// back to 1, the code of 19200. The order check pins the sequence the scan walks: 9600, then
// 115200.
TEST(BaudRateCodeTest, TableAndFallBack) {
  struct Case {
    std::int32_t Rate;
    std::uint8_t Code;
  };
  for (const Case c : {Case{9600, 0}, Case{115200, 4}, Case{19200, 1}, Case{38400, 2},
                       Case{57600, 3}, Case{230400, 5}, Case{4800, 1}, Case{0, 1}}) {
    EXPECT_EQ(BaudRateCode(c.Rate), c.Code) << c.Rate;
  }
  const std::int32_t order[] = {9600, 115200, 19200, 38400, 57600, 230400};
  for (std::size_t i = 0; i < std::size(order); ++i)
    EXPECT_EQ(BaudRateCodes[i].Rate, order[i]);
}

TEST_F(LinkConnectTest, ScanFindsTheRateAndLeavesThePortOpenAtTheConfiguredOne) {
  struct Case {
    std::int32_t Configured;
    std::uint8_t Code;
  };
  // 4800 is outside the table, so its probes carry the fallback code 1, yet the port is still
  // reopened at 4800 once the scan succeeds.
  for (const Case c : {Case{38400, 2}, Case{4800, 1}, Case{230400, 5}}) {
    SCOPED_TRACE(c.Configured);
    THecrLink fresh;
    test::UseFakeWire(fresh, wire);
    wire.Written.clear();
    wire.Opened.clear();
    AnswerProbesAt(115200);
    fresh.ConnParams = TConnParams{cmCOM, "/dev/ttyFAKE", c.Configured};

    EXPECT_TRUE(fresh.Connect(100, "1"));
    // 9600: two silent attempts; 115200: answered at once.
    ASSERT_EQ(wire.Written.size(), 3u);
    // Every probe carries the code of the configured rate, not of the rate it is sent at.
    for (const TBytes& frame : wire.Written) {
      EXPECT_EQ(FrameCode(frame), kProbeCode);
      EXPECT_EQ(FramePayload(frame), TBytes{c.Code});
    }
    // Having found 115200, the link reopens at the configured rate and stays active there.
    EXPECT_EQ(OpenedRates(), (std::vector<std::int32_t>{9600, 115200, c.Configured}));
    EXPECT_TRUE(fresh.Active());
    EXPECT_EQ(fresh.ConnParams.Port, c.Configured);

    // Once negotiated, a second Connect neither writes nor opens.
    EXPECT_TRUE(fresh.Connect(100, "1"));
    EXPECT_EQ(wire.Written.size(), 3u);
    EXPECT_EQ(wire.Opened.size(), 3u);
  }
}

TEST_F(LinkConnectTest, NoRateAnswersAndTheSettingIsRestored) {
  struct Case {
    const char* Name;
    bool ErrorReplies;  // else silence
    std::size_t Writes;
  };
  // Silence costs two probes at each of the six rates, 12 writes; an error reply ends a rate after
  // one probe, 6 writes.
  for (const Case c : {Case{"silent", false, 12}, Case{"error replies", true, 6}}) {
    SCOPED_TRACE(c.Name);
    THecrLink scanning;
    test::UseFakeWire(scanning, wire);
    wire.Written.clear();
    AnswerProbesAt(0);
    if (c.ErrorReplies) {
      wire.Responder = [](const TBytes& frame, const TConnParams&) {
        return std::vector<TReadStep>{{Frame(0x800D, FramePackNum(frame))}};
      };
    }
    scanning.ConnParams = TConnParams{cmCOM, "/dev/ttyFAKE", 19200};
    EXPECT_FALSE(scanning.Connect(100, "1"));
    EXPECT_EQ(wire.Written.size(), c.Writes);
    // The scan changes Port while probing; on failure it is put back to the configured 19200.
    EXPECT_EQ(scanning.ConnParams.Port, 19200);
    // Never left open at the last rate probed (230400).
    EXPECT_FALSE(scanning.Active());
  }
}

TEST_F(LinkConnectTest, AnErrorReplyToAProbeIsNoAnswer) {
  link.ConnParams = TConnParams{cmCOM, "/dev/ttyFAKE", 9600};
  wire.Responder = [](const TBytes& frame, const TConnParams& params) {
    // At 9600 the register answers with 0x800D, which the scan treats as no answer; it finds
    // 115200, then reopens at 9600.
    const std::uint16_t code = params.Port == 9600 ? 0x800D : kProbeCode;
    return std::vector<TReadStep>{{Frame(code, FramePackNum(frame))}};
  };
  EXPECT_TRUE(link.Connect(100, "1"));
  EXPECT_EQ(OpenedRates(), (std::vector<std::int32_t>{9600, 115200, 9600}));
}

TEST_F(LinkConnectTest, OpenFailureDuringTheScanReachesTheCaller) {
  link.ConnParams = TConnParams{cmCOM, "/dev/ttyFAKE", 9600};
  wire.OpenFailure = "no such port";
  // An open failure leaves Connect as an EConnect exception rather than false, and Port is still
  // restored.
  EXPECT_THROW(link.Connect(100, "1"), EConnect);
  EXPECT_EQ(link.ConnParams.Port, 9600);
}

TEST_F(LinkConnectTest, NonSerialLinksNeedNoScan) {
  for (const TConnMode mode : {cmTCPClient, cmHID}) {
    link.ConnParams = TConnParams{mode, "1", 1};
    EXPECT_TRUE(link.Connect(100, "1"));
  }
  EXPECT_TRUE(wire.Written.empty());
  EXPECT_TRUE(wire.Opened.empty());
}

TEST_F(LinkConnectTest, SerialLinkClosedBeforeNegotiatingRefusesUntilReopened) {
  link.ConnParams = TConnParams{cmCOM, "/dev/ttyFAKE", 9600};
  AnswerProbesAt(9600);
  link.Open();
  link.Close();
  // Closed before any rate was found, Connect returns false without probing; after a new Open the
  // first probe at 9600 is answered, so one write.
  EXPECT_FALSE(link.Connect(100, "1"));
  EXPECT_TRUE(wire.Written.empty());
  link.Open();
  EXPECT_TRUE(link.Connect(100, "1"));
  EXPECT_EQ(wire.Written.size(), 1u);
}

TEST_F(LinkConnectTest, AbortStopsTheScanBeforeTheNextProbe) {
  link.ConnParams = TConnParams{cmCOM, "/dev/ttyFAKE", 9600};
  wire.Responder = [this](const TBytes&, const TConnParams&) {
    link.Abort();
    return std::vector<TReadStep>{};
  };
  EXPECT_FALSE(link.Connect(100, "1"));
  // After the abort no further rate is tried and the port is not reopened at the configured rate.
  EXPECT_EQ(OpenedRates(), std::vector<std::int32_t>{9600});
}

// The properties reply: FisCode, machine, clerk, password, address, status,
// port, machine type, then dining mode and line width.
TBytes PropertiesPayload(std::size_t size) {
  // Offsets: FisCode 0–10, MachineId 11–12, ClerkID 13, PassWord 14–17, host 18–21, Status 22,
  // port 23–24, machine type 25, dining mode 26, line width 27, 28 bytes in all. Numbers are
  // big-endian: 0x01 0x02 is 258.
  TBytes payload = GccEncode().GreekBytes("AB123456789");
  const TBytes rest = {0x01, 0x02,              // MachineId 258
                       0x07,                    // ClerkID
                       0x00, 0x00, 0x30, 0x39,  // PassWord 12345
                       192,  168,  1,    10,    // host
                       0x03,                    // Status
                       0x23, 0x8C,              // port 9100
                       0x03,                    // machine type
                       0x01,                    // dining mode
                       0x30};                   // line width 48
  payload.insert(payload.end(), rest.begin(), rest.end());
  // Cuts trailing fields or pads with zeros, so each case picks how much of the reply exists.
  payload.resize(size, 0);
  return payload;
}

TEST_F(LinkConnectTest, PropertiesFollowTheLengthOfTheReply) {
  struct Case {
    std::size_t Size;
    TRetCode Code;
    bool DiningMode;
    std::int32_t LineBit;
  };
  // 26 bytes end after machine type, so LineBit keeps its preset 99. 28 add dining mode and line
  // width, and 30 add two ignored zeros. 25 lack the machine type and fail.
  for (const Case c : {Case{26, rcSuccess, false, 99}, Case{28, rcSuccess, true, 48},
                       Case{30, rcSuccess, true, 48}, Case{25, rcError, false, 99}}) {
    SCOPED_TRACE(c.Size);
    link.ConnParams = TConnParams{cmTCPClient, "127.0.0.1", 9100};
    const TBytes payload = PropertiesPayload(c.Size);
    wire.Written.clear();
    wire.Responder = [payload](const TBytes& frame, const TConnParams&) {
      return std::vector<TReadStep>{{Frame(kPropertiesCode, FramePackNum(frame), payload)}};
    };
    TEcrProperties props;
    props.LineBit = 99;
    props.FisidNo = "old";
    props.iType = 4;
    TResult result;
    GetEcrProperties(link, props, result);
    ASSERT_EQ(wire.Written.size(), 1u);
    EXPECT_EQ(FrameCode(wire.Written[0]), kPropertiesCode);
    EXPECT_TRUE(FramePayload(wire.Written[0]).empty());
    EXPECT_EQ(result.Code, c.Code);
    // FisidNo is emptied in every case, even on error, while iType keeps its preset 4.
    EXPECT_EQ(props.FisidNo, "");
    EXPECT_EQ(props.iType, 4);
    EXPECT_EQ(props.DiningMode, c.DiningMode);
    EXPECT_EQ(props.LineBit, c.LineBit);
    if (c.Code == rcError) {
      EXPECT_EQ(result.Msg, "Error");
      EXPECT_EQ(props.MachineId, 0);
      EXPECT_EQ(props.host, "");
      continue;
    }
    EXPECT_EQ(props.FisCode, "AB123456789");
    EXPECT_EQ(props.MachineId, 258);
    EXPECT_EQ(props.ClerkID, 7);
    EXPECT_EQ(props.PassWord, 12345);
    EXPECT_EQ(props.host, "192.168.1.10");
    EXPECT_EQ(props.Status, 3);
    EXPECT_EQ(props.port, 9100);
    EXPECT_EQ(props.MachineType, mtFCR3);
  }
}

TEST_F(LinkConnectTest, PropertiesMachineTypeAndNegativePort) {
  struct Case {
    std::uint8_t Code;
    TMachineType Type;
  };
  link.ConnParams = TConnParams{cmTCPClient, "127.0.0.1", 9100};
  // Codes 2, 3 and 5 map to their own types; 1, 4 and 0xFF all land on mtFCR1.
  for (const Case c : {Case{2, mtFCR2}, Case{3, mtFCR3}, Case{5, mtFCR5}, Case{1, mtFCR1},
                       Case{4, mtFCR1}, Case{0xFF, mtFCR1}}) {
    TBytes payload = PropertiesPayload(26);
    payload[25] = c.Code;
    payload[23] = 0x80;  // a negative port counts by its size
    payload[24] = 0x05;
    wire.Responder = [payload](const TBytes& frame, const TConnParams&) {
      return std::vector<TReadStep>{{Frame(kPropertiesCode, FramePackNum(frame), payload)}};
    };
    TEcrProperties props;
    TResult result;
    GetEcrProperties(link, props, result);
    EXPECT_EQ(result.Code, rcSuccess);
    EXPECT_EQ(props.MachineType, c.Type) << int{c.Code};
    // With the high bit of byte 23 set, the port is not the big-endian value of 0x80 0x05; the
    // expected port is 6.
    EXPECT_EQ(props.port, 6);
  }
}

TEST_F(LinkConnectTest, PropertiesFailWhenTheScanFindsNothingOrTheRegisterRefuses) {
  link.ConnParams = TConnParams{cmCOM, "/dev/ttyFAKE", 9600};
  AnswerProbesAt(0);
  TEcrProperties props;
  TResult result;
  GetEcrProperties(link, props, result);
  EXPECT_EQ(result.Code, rcError);
  EXPECT_EQ(result.Msg, "Error");

  // Switched to a TCP client, the next request needs no scan.
  link.Close();
  link.ConnParams = TConnParams{cmTCPClient, "127.0.0.1", 9100};
  wire.Responder = [](const TBytes& frame, const TConnParams&) {
    return std::vector<TReadStep>{
        {Frame(0x800D, FramePackNum(frame), GccEncode().GreekBytes("ΛAΘOΣ 12"))}};
  };
  props.MachineId = 5;
  GetEcrProperties(link, props, result);
  // A 0x800D reply becomes rcEVastel, with the number ending its message, 12, in ExParams; props
  // are left untouched, MachineId still 5.
  EXPECT_EQ(result.Code, rcEVastel);
  EXPECT_EQ(result.ExParams, 12);
  EXPECT_EQ(props.MachineId, 5);
}

}  // namespace
}  // namespace danvore
