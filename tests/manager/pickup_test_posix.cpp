// A command file that cannot be read is passed over with one log line, and
// the files behind it go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "encoding/text_encoding.h"
#include "worker_support.h"

namespace danvore {
namespace {

using test::FilesEndingWith;
using test::WaitUntil;

// Takes away the right to read a file. Root reads whatever the rights say,
// so for root the calling thread, and the threads it starts from now on,
// give up the capabilities that pass over file rights.
class TUnreadable {
 public:
  explicit TUnreadable(std::string path) : FPath(std::move(path)) {
    ::chmod(FPath.c_str(), 0);
    if (::geteuid() != 0) return;
    FHeader.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    FDropped = ::syscall(SYS_capset, &FHeader, reduced) == 0;
  }
  ~TUnreadable() {
    if (FDropped) ::syscall(SYS_capset, &FHeader, FSaved);
    Release();
  }
  TUnreadable(const TUnreadable&) = delete;
  TUnreadable& operator=(const TUnreadable&) = delete;

  bool Held() const {
    const int fd = ::open(FPath.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
    return fd < 0;
  }
  void Release() { ::chmod(FPath.c_str(), 0644); }

 private:
  std::string FPath;
  __user_cap_header_struct FHeader{};
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
};

class PickupPosixTest : public testing::Test, public test::TWorkerFixture {
 protected:
  test::TLogCapture log;
};

TEST_F(PickupPosixTest, UnreadableFileIsPassedOverWithOneLogLine) {
  TManager& manager = MakeManager();
  manager.SetInEncoding(MakeTextEncoding(0));
  manager.SetOutEncoding(MakeTextEncoding(0));
  const std::string locked = Drop("a.txt", "SL/A/1/1/1,00\r\nCR/1/1,00\r\n");
  const std::string open = Drop("b.txt", "SL/B/1/1/2,00\r\nCR/1/2,00\r\n");
  TUnreadable unreadable(locked);
  if (!unreadable.Held()) GTEST_SKIP() << "cannot take the right to read a file away here";

  const std::string said = "Skipped file \"" + locked + "\": it cannot be read (";
  for (int pass = 0; pass < 3; ++pass)
    EXPECT_EQ(manager.FindCommandFile(InDir(), "*.txt"), open);
  EXPECT_EQ(log.Starting(said).size(), 1u) << "once for the file, not at every pass";

  // The thread goes on with the folder; once the file can be read, it runs.
  manager.Start();
  ASSERT_TRUE(WaitUntil([&] { return !platform::FileExists(open); }));
  EXPECT_TRUE(platform::FileExists(locked));
  unreadable.Release();
  ASSERT_TRUE(WaitUntil([&] { return !platform::FileExists(locked); }));
  EXPECT_EQ(FilesEndingWith(AnswerRoot(), ".Ans").size(), 2u);
  EXPECT_EQ(log.Starting(said).size(), 1u);
  EXPECT_EQ(Sim().DailyTotals().Receipts, 2);
}

}  // namespace
}  // namespace danvore
