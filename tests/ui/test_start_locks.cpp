/*
 * Tests the start-lock rules: first the pure RefuseStart decision table, then TStartLocks against
 * real instance locks on temporary folders. The fixture's TLockClaims builds the named and folder
 * locks on two temp folders, and a second lock on the same folder, taken in this process, reports
 * Busy as if another copy held it. THookRecorder catches the refusal box instead of showing it.
 * Each test checks Take's result, the held flags, the box texts and which locks a fresh probe
 * still finds busy afterwards.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/program_dir.h"
#include "platform/instance_lock.h"
#include "ui/start_locks.h"

#include "manager/bridge.h"
#include "platform/fs.h"
#include "ui_test_support.h"

namespace danvore::ui {
namespace {

using platform::TInstanceLock;
using platform::TLockState;

// One row of the decision table: the named and folder lock states, the argument count passed as
// Argc, and whether the start must be refused.
struct TRefuseCase {
  TLockState Named;
  TLockState Folder;
  int Argc;
  bool Refused;
};

TEST(RefuseStartTest, APlainStartIsRefusedWhileAnotherHoldsEitherLock) {
  // With Argc 1, any Busy lock refuses and Failed counts as free; with Argc 2 or 3, even two Busy
  // locks are not refused here.
  const TRefuseCase cases[] = {
      {TLockState::Acquired, TLockState::Acquired, 1, false},
      {TLockState::Busy, TLockState::Acquired, 1, true},
      {TLockState::Acquired, TLockState::Busy, 1, true},
      {TLockState::Busy, TLockState::Busy, 1, true},
      {TLockState::Failed, TLockState::Acquired, 1, false},
      {TLockState::Acquired, TLockState::Failed, 1, false},
      {TLockState::Busy, TLockState::Acquired, 2, false},
      {TLockState::Acquired, TLockState::Busy, 2, false},
      {TLockState::Busy, TLockState::Busy, 3, false},
  };
  for (const TRefuseCase& c : cases) {
    // On a mismatch the row is printed as the two enum values and Argc.
    EXPECT_EQ(RefuseStart(c.Named, c.Folder, c.Argc), c.Refused)
        << static_cast<int>(c.Named) << " " << static_cast<int>(c.Folder) << " " << c.Argc;
  }
}

// Two folders stand for the single-copy lock and the program folder; the
// locks of "another copy" are taken in this process, which flock and named
// mutexes treat like another holder.
class StartLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::App();
    FHooks.Install();
  }
  // The recorder's hooks capture this fixture's members, so the defaults must be back before the
  // fixture is destroyed.
  void TearDown() override { Hooks() = DefaultHooks(); }

  TInstanceLock NamedLock() const { return TInstanceLock::ForFolder(FNamedDir.Path()); }
  TInstanceLock FolderLock() const { return TInstanceLock::ForFolder(FFolderDir.Path()); }

  TLockClaims Claims() const {
    TLockClaims claims;
    // Each call makes a fresh lock, which lets Take try again by calling the factory again.
    claims.Named = [this] { return NamedLock(); };
    claims.Folder = [this] { return FolderLock(); };
    // RetryMs 1 keeps retries quick; the 20000 ms folder wait lets waiting tests end by a release,
    // not a time-out.
    claims.RetryMs = 1;
    claims.FolderWaitMs = 20000;
    return claims;
  }

  void ExpectRefusalBox() const {
    ASSERT_EQ(FHooks.Infos.size(), 1u);
    EXPECT_EQ(FHooks.Infos[0].first, QStringLiteral("App is already running!"));
    EXPECT_EQ(FHooks.Infos[0].second, QStringLiteral("Info"));
  }

  uitest::TTempDir FNamedDir;
  uitest::TTempDir FFolderDir;
  uitest::THookRecorder FHooks;
};

TEST_F(StartLocksTest, APlainStartTakesBothLocksForItsLife) {
  TStartLocks locks(Claims());
  ASSERT_TRUE(locks.Take(1));
  EXPECT_TRUE(locks.NamedHeld());
  EXPECT_TRUE(locks.FolderHeld());
  EXPECT_TRUE(locks.FolderError().empty());
  EXPECT_TRUE(FHooks.Infos.empty());
  // Each probe lock lives only for its statement: Busy while locks holds the folder, Acquired once
  // it is released.
  EXPECT_EQ(NamedLock().State(), TLockState::Busy);
  EXPECT_EQ(FolderLock().State(), TLockState::Busy);
  locks.ReleaseNamed();
  EXPECT_EQ(NamedLock().State(), TLockState::Acquired);
  EXPECT_EQ(FolderLock().State(), TLockState::Busy);
  locks.ReleaseFolder();
  EXPECT_EQ(FolderLock().State(), TLockState::Acquired);
}

struct THeldCase {
  const char* Name;
  bool NamedHeld;
  bool FolderHeld;
};

TEST_F(StartLocksTest, APlainStartIsRefusedWithTheBoxWhileEitherLockIsHeld) {
  const THeldCase cases[] = {
      {"another copy", true, true},
      {"a copy of another folder", true, false},
      {"danvore-cli on the folder", false, true},
  };
  for (const THeldCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FHooks.Infos.clear();
    std::optional<TInstanceLock> named;
    std::optional<TInstanceLock> folder;
    // The optionals stand for the other holder and release at the end of each iteration, so rows
    // do not leak into each other.
    if (c.NamedHeld) named = NamedLock();
    if (c.FolderHeld) folder = FolderLock();
    {
      TStartLocks locks(Claims());
      EXPECT_FALSE(locks.Take(1));
      ExpectRefusalBox();
      EXPECT_FALSE(locks.NamedHeld());
      EXPECT_FALSE(locks.FolderHeld());
      // The refused copy keeps nothing that would block the running one.
      if (!c.NamedHeld) {
        EXPECT_EQ(NamedLock().State(), TLockState::Acquired);
      }
      if (!c.FolderHeld) {
        EXPECT_EQ(FolderLock().State(), TLockState::Acquired);
      }
    }
  }
}

TEST_F(StartLocksTest, TheDesktopAndDanvoreCliShareTheProgramFolderLock) {
  uitest::TProgramFolder program;
  // Only Named is swapped to a temp folder; the folder claim stays on the program folder that
  // TProgramFolder set.
  TLockClaims claims = ProgramLockClaims();
  claims.Named = [this] { return NamedLock(); };
  {
    // danvore-cli run holds the folder.
    const TInstanceLock cli = TInstanceLock::ForFolder(ProgramDir());
    ASSERT_TRUE(cli.Acquired());
    TStartLocks locks(claims);
    EXPECT_FALSE(locks.Take(1));
    ExpectRefusalBox();
  }
  TStartLocks locks(claims);
  ASSERT_TRUE(locks.Take(1));
  // And the running desktop keeps danvore-cli out.
  EXPECT_EQ(TInstanceLock::ForFolder(ProgramDir()).State(), TLockState::Busy);
}

TEST_F(StartLocksTest, AnotherBridgeOnTheWatchedFolderRefusesTheStartNamingIt) {
  uitest::TProgramFolder program;
  const std::string watched = program.Path("in");
  platform::ForceDirectories(watched);
  program.WriteConfig("SourceDataPath=" + watched + "\n");
  TLockClaims claims = ProgramLockClaims();
  claims.Named = [this] { return NamedLock(); };
  {
    // danvore-cli run of another program folder works the same folder.
    std::optional<platform::TWatchLock> other;
    // An empty return means the claim succeeded; other keeps the watched folder until the end of
    // this block.
    ASSERT_TRUE(ClaimWatchedFolder(watched, "/srv/other/", other).empty());
    TStartLocks locks(claims);
    // Even with an argument the start is refused, and the box names the other program folder.
    EXPECT_FALSE(locks.Take(2));
    ASSERT_EQ(FHooks.Infos.size(), 1u);
    const std::string text = FHooks.Infos[0].first.toStdString();
    EXPECT_NE(text.find("The watched folder " + watched +
                        " is worked by the bridge of program folder /srv/other/ on "),
              std::string::npos)
        << text;
    EXPECT_FALSE(locks.FolderHeld());
  }
  FHooks.Infos.clear();
  TStartLocks locks(claims);
  ASSERT_TRUE(locks.Take(1));
  EXPECT_TRUE(FHooks.Infos.empty());
  // The running desktop keeps another bridge off its folder until it ends.
  std::optional<platform::TWatchLock> other;
  // While the desktop holds its folder, the same claim returns an error; after ReleaseFolder it
  // succeeds, so the watched-folder hold ends with the folder lock.
  EXPECT_FALSE(ClaimWatchedFolder(watched, "/srv/other/", other).empty());
  locks.ReleaseFolder();
  EXPECT_TRUE(ClaimWatchedFolder(watched, "/srv/other/", other).empty());
}

TEST_F(StartLocksTest, TheRestartWaitsForTheOldCopyAndTakesItsLocks) {
  std::optional<TInstanceLock> oldNamed = NamedLock();
  std::optional<TInstanceLock> oldFolder = FolderLock();
  int attempts = 0;
  TLockClaims claims = Claims();
  // The old copy ends while the new one tries for the third time.
  claims.Folder = [&] {
    if (++attempts == 3) {
      oldNamed.reset();
      oldFolder.reset();
    }
    return FolderLock();
  };
  TStartLocks locks(claims);
  ASSERT_TRUE(locks.Take(2));
  EXPECT_EQ(attempts, 3);
  EXPECT_TRUE(locks.FolderHeld());
  EXPECT_TRUE(locks.NamedHeld());
  EXPECT_TRUE(FHooks.Infos.empty());
}

TEST_F(StartLocksTest, WithAnArgumentACopyRunsBesideTheNamedHolderAndClaimsItLater) {
  std::optional<TInstanceLock> other = NamedLock();
  TStartLocks locks(Claims());
  ASSERT_TRUE(locks.Take(2));
  EXPECT_TRUE(FHooks.Infos.empty());
  EXPECT_TRUE(locks.FolderHeld());
  EXPECT_FALSE(locks.NamedHeld());
  other.reset();
  // NamedHeld turns true only while PollUntil runs the event loop, so the named lock is claimed
  // after Take has returned.
  EXPECT_TRUE(uitest::PollUntil([&] { return locks.NamedHeld(); }));
}

TEST_F(StartLocksTest, WithAnArgumentAFolderThatStaysHeldRefusesTheStart) {
  const TInstanceLock cli = FolderLock();
  TLockClaims claims = Claims();
  // A 50 ms wait ends while cli still holds the folder, so Take(2) refuses.
  claims.FolderWaitMs = 50;
  TStartLocks locks(claims);
  EXPECT_FALSE(locks.Take(2));
  ExpectRefusalBox();
  EXPECT_FALSE(locks.FolderHeld());
  // The refused start leaves the named lock free.
  EXPECT_EQ(NamedLock().State(), TLockState::Acquired);
}

TEST_F(StartLocksTest, AFolderThatCannotBeLockedIsReportedButDoesNotStopTheStart) {
  TLockClaims claims = Claims();
  const std::string missing = FFolderDir.Path("missing");
  // ForFolder on a folder that does not exist fails, and a failed lock does not refuse the start;
  // only FolderError names the path.
  claims.Folder = [missing] { return TInstanceLock::ForFolder(missing); };
  TStartLocks locks(claims);
  ASSERT_TRUE(locks.Take(1));
  EXPECT_TRUE(FHooks.Infos.empty());
  EXPECT_FALSE(locks.FolderHeld());
  EXPECT_NE(locks.FolderError().find(missing), std::string::npos) << locks.FolderError();
}

}  // namespace
}  // namespace danvore::ui
