// The TCP client's connect when the peer never answers it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/socket.h"
#include "support/unaccepting_listener_posix.h"

namespace danvore::platform {
namespace {

TEST(TcpClientTest, ConnectGivesUpOnceCancelled) {
  test::TUnacceptingListener listener;
  TTcpClient client;
  int asked = 0;
  try {
    // Far longer than the test may take: only the cancel can end it.
    client.Connect("127.0.0.1", listener.Port(), 60000, [&] { return ++asked >= 3; });
    FAIL() << "connected";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(std::strerror(ECANCELED)), std::string::npos)
        << error.what();
  }
  EXPECT_GE(asked, 3);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClientTest, ConnectWithoutCancelTimesOut) {
  test::TUnacceptingListener listener;
  TTcpClient client;
  try {
    client.Connect("127.0.0.1", listener.Port(), 200);
    FAIL() << "connected";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(std::strerror(ETIMEDOUT)), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace danvore::platform
