// The lock of a watched folder: one holder, who is named to the next, until
// it lets go.
#include "platform/watch_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/fs.h"
#include "support/temp_dir.h"

namespace danvore::platform {
namespace {

TEST(WatchLock, TheSecondIsToldWhoHoldsTheFolderUntilItLetsGo) {
  test::TTempDir folder;
  std::optional<TWatchLock> first = TWatchLock::Take(folder.Path(), "first holder\r\n");
  ASSERT_TRUE(first->Acquired()) << first->Text();
  EXPECT_TRUE(FileExists(folder / kWatchLockName));
  // Not a command file: the worker never takes it.
  EXPECT_FALSE(WildcardMatch("*.txt", kWatchLockName));

  const TWatchLock second = TWatchLock::Take(folder.Path(), "second holder\r\n");
  EXPECT_EQ(second.State(), TLockState::Busy);
  EXPECT_EQ(second.Text(), "first holder\r\n");

  first.reset();
  const TWatchLock third = TWatchLock::Take(folder.Path(), "third\r\n");
  EXPECT_TRUE(third.Acquired());
  EXPECT_EQ(test::ReadText(folder / kWatchLockName), "third\r\n");
}

TEST(WatchLock, AFolderThatDoesNotExistFailsWithItsPath) {
  test::TTempDir folder;
  const TWatchLock lock = TWatchLock::Take(folder / "missing", "x");
  EXPECT_EQ(lock.State(), TLockState::Failed);
  EXPECT_NE(lock.Text().find(folder / "missing"), std::string::npos) << lock.Text();
}

TEST(WatchLock, TheHostHasAName) {
  EXPECT_FALSE(HostName().empty());
}

}  // namespace
}  // namespace danvore::platform
