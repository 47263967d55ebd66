// The USB-HID wrapper and transport over a fake device library.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "core/errors.h"
#include "link/hecr_link.h"
#include "link/hid.h"
#include "link/hid_transport.h"
#include "link/link_test_support.h"

namespace danvore {
namespace {

// A device library with one device; every call is recorded.
struct TFakeHidLibrary {
  // The device counts as present only while this is set, and only for product 22352 with vendor
  // 1155, the ids in kHidParams.
  bool Attached = true;
  // Makes OpenHid report failure and leave the device closed, which lets the test exercise the
  // refused case.
  bool Refuse = false;
  bool IsOpen = false;
  std::uint16_t OpenedProduct = 0;
  std::uint16_t OpenedVendor = 0;
  // Surrounded by blanks and a line break, so tests can see the wrapper trim the text it reports.
  std::u16string Error = u" \tAccess is denied.\r\n";
  // Each read that serves no reply pops one count and fills the buffer with 1, 2, 3 and so on; an
  // empty queue reads 0 bytes, a negative count reports failure.
  std::deque<int> ReadCounts;  // one per read; negative: failure
  // The register's answers: the next one is read once a request was written.
  std::deque<TBytes> Replies;
  // A reply is served only while fewer replies than writes have gone out, so every reply follows a
  // request, and reads made before the first write fall back to ReadCounts.
  std::size_t Answered = 0;
  int Reads = 0;
  // Returned by every write; a test sets it to 0 to make writes fail.
  int WriteResult = 1;
  std::vector<std::vector<std::uint8_t>> Writes;
  std::vector<int> WriteTimeOuts;
  std::string Name = "ECR HID";

  // Every entry captures this, so the fake must outlive each table and transport built from it; in
  // the fixtures the library is declared before its users, so it is built first and destroyed
  // last.
  platform::THidLibrary Table() {
    platform::THidLibrary table;
    table.OpenHid = [this](std::uint16_t product, std::uint16_t vendor) {
      OpenedProduct = product;
      OpenedVendor = vendor;
      IsOpen = !Refuse;
      return IsOpen ? 1 : 0;
    };
    table.CloseHid = [this] { IsOpen = false; };
    table.IsHidActive = [this] { return IsOpen ? 1 : 0; };
    table.IsHidDevDetect = [this](std::uint16_t product, std::uint16_t vendor) {
      return Attached && product == 22352 && vendor == 1155 ? 1 : 0;
    };
    table.ReadHidDataAsync = [this](std::uint8_t* dest, int) {
      ++Reads;
      if (!Replies.empty() && Answered < Writes.size()) {
        const TBytes reply = Replies.front();
        Replies.pop_front();
        ++Answered;
        std::copy(reply.begin(), reply.end(), dest);
        return static_cast<int>(reply.size());
      }
      if (ReadCounts.empty()) return 0;
      const int count = ReadCounts.front();
      ReadCounts.pop_front();
      // The fill is capped at kHidReadCapacity while the count is returned unchanged, so 4096
      // gives a 4096-byte read and a negative count skips the loop.
      for (int i = 0; i < count && i < platform::kHidReadCapacity; ++i) {
        dest[i] = static_cast<std::uint8_t>(i + 1);
      }
      return count;
    };
    table.WriteHidDataAsync = [this](const std::uint8_t* source, int offset, int count,
                                     int timeOut) {
      // Records only the count bytes starting at offset, which is how a test sees which part of
      // the buffer went out.
      Writes.emplace_back(source + offset, source + offset + count);
      WriteTimeOuts.push_back(timeOut);
      return WriteResult;
    };
    table.GetDeviceName = [this](char* dest) {
      // Copies the name without a terminator and returns its length, which the wrapper uses to
      // know where the name ends.
      Name.copy(dest, Name.size());
      return static_cast<int>(Name.size());
    };
    table.GetLastUserError = [this](char16_t* dest) {
      Error.copy(dest, Error.size());
      return static_cast<int>(Error.size());
    };
    return table;
  }
};

// Host carries the product id as text and Port the vendor id, matching what IsHidDevDetect
// accepts.
const TConnParams kHidParams{cmHID, "22352", 1155};

class HidTransportTest : public ::testing::Test {
 protected:
  test::TAppRunning running;
  TFakeHidLibrary library;
  THidTransport transport{kHidParams, library.Table()};
};

TEST_F(HidTransportTest, OpenPassesTheIdsAndLogsNothing) {
  test::TLogCapture log;
  transport.Open();
  EXPECT_TRUE(library.IsOpen);
  EXPECT_EQ(library.OpenedProduct, 22352);
  EXPECT_EQ(library.OpenedVendor, 1155);
  EXPECT_TRUE(transport.Hid().Active());
  EXPECT_EQ(transport.Hid().ProductName(), "ECR HID");
  // A successful open writes no log lines at all.
  EXPECT_TRUE(log.Lines().empty());
  transport.Close();
  EXPECT_FALSE(library.IsOpen);
  EXPECT_EQ(transport.Hid().ProductName(), "");
}

TEST_F(HidTransportTest, OpenFailures) {
  struct Case {
    const char* Name;
    std::string Host;
    bool Attached;
    bool Refuse;
    std::string Message;
  };
  // Product ids come from parsing Host, so non-numeric or empty text fails with a message quoting
  // it; a device that is not detected fails with the bad-unit system message.
  const Case cases[] = {
      {"refused", "22352", true, true, "Access is denied."},
      {"not attached", "22352", false, false, SysErrorMessage(ERROR_BAD_UNIT_CODE)},
      {"product not a number", "22x52", true, false, "'22x52' is not a valid integer value"},
      {"product empty", "", true, false, "'' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    library.Attached = c.Attached;
    library.Refuse = c.Refuse;
    THidTransport hid({cmHID, c.Host, 1155}, library.Table());
    try {
      hid.Open();
      ADD_FAILURE() << "Open succeeded";
    } catch (const EConnect& error) {
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
    // However the open fails, the library is left with no device open.
    EXPECT_FALSE(library.IsOpen);
  }
}

TEST_F(HidTransportTest, ReadGivesExactlyTheBytesTheLibraryReports) {
  transport.Open();
  // Three reads: nothing, five bytes numbered 1 to 5, then 4096 bytes.
  library.ReadCounts = {0, 5, 4096};
  EXPECT_TRUE(transport.ReadAvailable().empty());
  EXPECT_EQ(transport.ReadAvailable(), (TBytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(transport.ReadAvailable().size(), 4096u);
}

TEST_F(HidTransportTest, ReadAndWriteFailuresBecomeConnectionErrors) {
  transport.Open();
  library.ReadCounts = {-1};
  try {
    transport.ReadAvailable();
    ADD_FAILURE() << "read succeeded";
  } catch (const EConnect& error) {
    // A failed read reports the library's last error, trimmed of its surrounding blanks.
    EXPECT_EQ(std::string(error.what()), "Access is denied.");
  }
  library.WriteResult = 0;
  TWriteArgs args{TBytes{1, 2, 3}, 3, 500};
  EXPECT_THROW(transport.WriteFrame(args), EConnect);
}

TEST_F(HidTransportTest, WriteSendsTheFrameWithTheWriteTimeOut) {
  transport.Open();
  TWriteArgs args{TBytes{9, 8, 7, 6}, 3, 500};
  transport.WriteFrame(args);
  ASSERT_EQ(library.Writes.size(), 1u);
  // Only the first count bytes of the buffer are written, so the 6 is left out.
  EXPECT_EQ(library.Writes[0], (std::vector<std::uint8_t>{9, 8, 7}));
  // The library gets 3000, the wrapper's default write time-out, not the 500 carried in the
  // arguments.
  EXPECT_EQ(library.WriteTimeOuts[0], 3000);
}

TEST_F(HidTransportTest, DetachedDeviceAndShutDownFailBeforeTouchingTheDevice) {
  transport.Open();
  TWriteArgs args{TBytes{1}, 1, 500};
  // Overridden in each case below; both cases then run on the same open transport.
  library.Attached = false;
  struct Case {
    const char* Name;
    bool Attached;
    bool Running;
    std::string ReadMessage;
    std::string WriteMessage;
  };
  // A detached device gives different messages for reads and writes; with AppRunning false both
  // fail as "User Canceled" even though the device is still attached.
  const Case cases[] = {
      {"detached", false, true, SysErrorMessage(ERROR_BAD_UNIT_CODE),
       SysErrorMessage(ERROR_DEVICE_NOT_CONNECTED_CODE)},
      {"shutting down", true, false, "User Canceled", "User Canceled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    library.Attached = c.Attached;
    GetConfig().AppRunning = c.Running;
    try {
      transport.ReadAvailable();
      ADD_FAILURE() << "read succeeded";
    } catch (const EConnect& error) {
      EXPECT_EQ(std::string(error.what()), c.ReadMessage);
    }
    try {
      transport.WriteFrame(args);
      ADD_FAILURE() << "write succeeded";
    } catch (const EConnect& error) {
      EXPECT_EQ(std::string(error.what()), c.WriteMessage);
    }
  }
  // Neither case reached the library's read or write, so both checks run before the device is
  // touched.
  EXPECT_EQ(library.Reads, 0);
  EXPECT_TRUE(library.Writes.empty());
}

TEST(HidWrapperTest, ErrorTextIsTrimmedAndBounded) {
  TFakeHidLibrary library;
  struct Case {
    std::u16string Text;
    std::string Expected;
  };
  const Case cases[] = {
      {u" \tAccess is denied.\r\n", "Access is denied."},
      {u"\u0391\u03a0\u039f", "ΑΠΟ"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    library.Error = c.Text;
    EXPECT_EQ(THid(library.Table()).GetLastHidError(), c.Expected);
  }
  // A library that claims a longer text than the buffer holds is cut at it.
  platform::THidLibrary table = library.Table();
  // The library claims 100000 characters after filling only kHidErrorCapacity of them; the wrapper
  // must cut the text at its buffer's size.
  table.GetLastUserError = [](char16_t* dest) {
    std::fill(dest, dest + platform::kHidErrorCapacity, u'x');
    return 100000;
  };
  EXPECT_EQ(THid(table).GetLastHidError(), std::string(platform::kHidErrorCapacity, 'x'));
}

TEST(HidWrapperTest, DefaultsOpenOnceAndClearInputBuffer) {
  TFakeHidLibrary library;
  THid hid(library.Table());
  EXPECT_EQ(hid.WriteTimeOut, 3000u);
  hid.ProductID = 22352;
  hid.VendorID = 1155;
  hid.Open();
  // Cleared so that a second call to OpenHid would show up here.
  library.OpenedProduct = 0;
  hid.Open();  // already open: the library is not asked again
  EXPECT_EQ(library.OpenedProduct, 0);
  // Clearing reads until a read returns nothing: 10, 3, then 0 makes three reads, and the 7 stays
  // queued.
  library.ReadCounts = {10, 3, 0, 7};
  hid.ClearInputBuffer();
  EXPECT_EQ(library.Reads, 3);
}

// The link over the HID transport and the fake device library.
class HidLinkTest : public ::testing::Test {
 protected:
  HidLinkTest() {
    link.ConnParams = kHidParams;
    link.SetTransportFactory([this](const TConnParams& params) {
      return std::make_unique<THidTransport>(params, library.Table());
    });
  }
  test::TAppRunning running;
  TFakeHidLibrary library;
  THecrLink link;
};

TEST_F(HidLinkTest, ReplyComesBackOverTheHidTransport) {
  // Served on the first read after the request is written; the reply carries the status code
  // 0xE000 that id 20000 is sent with.
  library.Replies = {test::Frame(0xE000, 0, {0x11, 0x22, 0x33})};
  TBytes buffer{1};
  // The one-byte buffer goes out as the payload, and on success the reply's three payload bytes
  // replace it.
  const TResult result = link.SendBuffer(20000, buffer, 0, 1, 5000, 0, "123456");
  EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
  EXPECT_EQ(buffer, (TBytes{0x11, 0x22, 0x33}));
  ASSERT_EQ(library.Writes.size(), 1u);
  EXPECT_EQ(test::FrameCode(TBytes(library.Writes[0].begin(), library.Writes[0].end())), 0xE000);
}

TEST_F(HidLinkTest, ExchangeOverTheHidTransport) {
  TBytes buffer{1};
  // Nothing waits before the write; the read after it fails.
  library.ReadCounts = {0, -1};
  const TResult result = link.SendBuffer(20000, buffer, 0, 1, 500, 0, "123456");
  EXPECT_EQ(result.Code, rcEConnect);
  EXPECT_EQ(result.Msg, "Access is denied.");
  // After the failed read the link is no longer active, and its message is the library's trimmed
  // error text.
  EXPECT_FALSE(link.Active());
  ASSERT_EQ(library.Writes.size(), 1u);
  // One request frame with one payload byte was written before the read failed; the frame was not
  // written again.
  EXPECT_EQ(library.Writes[0].size(), 19u);
}

}  // namespace
}  // namespace danvore
