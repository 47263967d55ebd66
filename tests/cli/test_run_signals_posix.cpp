// danvore-cli run under a POSIX service manager: systemd's readiness and
// watchdog notifications, and SIGHUP from log rotation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_home.h"
#include "cli/test_run_child.h"
#include "platform/fs.h"
#include "support/wait_until.h"

namespace danvore {
namespace {

using test::FilesUnder;
using test::WaitUntil;

// The socket systemd gives a Type=notify service in NOTIFY_SOCKET.
class TNotifySocket {
 public:
  // Opens a datagram Unix socket and binds it to path. The copy stops one byte short of sun_path,
  // and the zero-initialised address keeps that last byte zero, so the name stays terminated.
  // Bound reports whether bind succeeded.
  explicit TNotifySocket(const std::string& path) : FPath(path) {
    FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    FBound = ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // Closes the socket and removes its file, so a later test can bind the same name again.
  ~TNotifySocket() {
    ::close(FFd);
    ::unlink(FPath.c_str());
  }
  TNotifySocket(const TNotifySocket&) = delete;
  TNotifySocket& operator=(const TNotifySocket&) = delete;

  bool Bound() const { return FBound; }
  // Every message that has arrived so far, one after the other.
  const std::string& Received() {
    // recv with MSG_DONTWAIT drains every queued datagram without blocking. Each one is followed
    // by "\n--\n", so separate messages stay apart and "READY=1\n" matches even when it is a
    // datagram's last line.
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      FReceived.append(buffer, static_cast<std::size_t>(n)).append("\n--\n");
    return FReceived;
  }

 private:
  std::string FPath;
  int FFd = -1;
  bool FBound = false;
  std::string FReceived;
};

class RunSignalsTest : public test::TCliHomeTest {
 protected:
  // Every test starts from a home made with no extra [System] lines.
  void SetUp() override { MakeHome(""); }
  std::vector<std::string> Args() const { return {"--home", home.string(), "run"}; }
};

TEST_F(RunSignalsTest, TellsSystemdItIsReadyAliveAndStopping) {
  TNotifySocket socket((home / "notify").string());
  ASSERT_TRUE(socket.Bound());
  ::setenv("NOTIFY_SOCKET", (home / "notify").c_str(), 1);
  test::TCliChild bridge(Args());
  ::unsetenv("NOTIFY_SOCKET");
  ASSERT_TRUE(bridge.Started());
  EXPECT_TRUE(WaitUntil([&] { return socket.Received().find("READY=1\n") != std::string::npos; }))
      << socket.Received() << bridge.Err();
  EXPECT_NE(socket.Received().find("STATUS=watching " + In().string()), std::string::npos);
  // WATCHDOG=1 shows the bridge sends watchdog notifications while it runs, not only at start.
  EXPECT_TRUE(WaitUntil([&] { return socket.Received().find("WATCHDOG=1") != std::string::npos; }))
      << socket.Received();
  bridge.Stop();
  EXPECT_EQ(bridge.Wait(20000), 0) << bridge.Err();
  EXPECT_NE(socket.Received().find("STOPPING=1"), std::string::npos) << socket.Received();
}

TEST_F(RunSignalsTest, SighupReopensTheDayFileAndTheBridgeGoesOn) {
  test::TCliChild bridge(Args());
  ASSERT_TRUE(WaitUntil([&] { return bridge.Out().find("Ctrl+C stops") != std::string::npos; }))
      << bridge.Err();
  ASSERT_TRUE(WaitUntil([&] { return FilesUnder(home / "log", ".log").size() == 1; }));
  // What logrotate does: the file is moved away, then the program is told.
  const std::filesystem::path dayFile = FilesUnder(home / "log", ".log")[0];
  // The day file is moved first and SIGHUP sent after it, as log rotation does. The bridge must
  // then write to a new file at the old path.
  std::filesystem::rename(dayFile, home / "log" / "rotated.old");
  ASSERT_EQ(::kill(bridge.Pid(), SIGHUP), 0);
  EXPECT_TRUE(WaitUntil([&] {
    return test::ReadText(dayFile.string()).find("SIGHUP: the log's day file is opened anew") !=
           std::string::npos;
  })) << bridge.Err();
  // A file processed after the signal shows the bridge still works once the log is reopened.
  platform::WriteFileAtomic((In() / "r.txt").string(), "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n");
  EXPECT_TRUE(WaitUntil([&] { return FilesUnder(Answers(), ".Ans").size() == 1; }))
      << bridge.Out() << bridge.Err();
  bridge.Stop();
  EXPECT_EQ(bridge.Wait(20000), 0) << bridge.Err();
  // The final line lands in the reopened file at the old path, so logging after SIGHUP kept using
  // it.
  EXPECT_NE(test::ReadText(dayFile.string()).find("APP Terminated"), std::string::npos);
}

}  // namespace
}  // namespace danvore
