// The service manager's side of the bridge's service: registering, the
// state, the errors a shop's IT person meets, and removing. The service of
// the test is never started (the end-to-end check under Wine starts the
// real one); its command line would only run no test of this program.
#include "platform/service.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace danvore::platform {
namespace {

std::string UniqueName() {
  return "DanvoreTest" + std::to_string(::GetCurrentProcessId());
}

bool MayCreateServices() {
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
  if (manager == nullptr) return false;
  ::CloseServiceHandle(manager);
  return true;
}

// The failure an operation throws; sfOther with "no failure" when none.
template <typename TOperation>
std::pair<TServiceFailure, std::string> FailureOf(TOperation Operation) {
  try {
    Operation();
  } catch (const EService& e) {
    return {e.Failure(), e.what()};
  }
  return {TServiceFailure::sfOther, "no failure"};
}

class WindowsServiceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (QueryServiceState(name_) != TServiceState::ssNotInstalled) UninstallService(name_, 30000);
  }
  TServiceSettings Settings() const {
    return {name_,
            "DANVORE test service",
            "Registered by a test; removed at its end.",
            {"--gtest_filter=NoTestHasThisName"}};
  }

  std::string name_ = UniqueName();
};

TEST_F(WindowsServiceTest, AServiceThatIsNotInstalledIsNamedInEveryError) {
  EXPECT_EQ(QueryServiceState(name_), TServiceState::ssNotInstalled);
  const struct {
    const char* What;
    std::pair<TServiceFailure, std::string> Failure;
  } cases[] = {
      {"start", FailureOf([&] { StartInstalledService(name_, 1000); })},
      {"stop", FailureOf([&] { StopInstalledService(name_, 1000); })},
      {"uninstall", FailureOf([&] { UninstallService(name_, 1000); })},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Failure.first, TServiceFailure::sfNotInstalled)
        << c.What << ": " << c.Failure.second;
    EXPECT_EQ(c.Failure.second, "the service " + name_ + " is not installed") << c.What;
  }
}

TEST_F(WindowsServiceTest, InstallRegistersOnceAndUninstallRemoves) {
  if (!MayCreateServices()) GTEST_SKIP() << "no administrator rights";
  InstallService(Settings());
  EXPECT_EQ(QueryServiceState(name_), TServiceState::ssStopped);
  const auto again = FailureOf([&] { InstallService(Settings()); });
  EXPECT_EQ(again.first, TServiceFailure::sfAlreadyInstalled) << again.second;
  EXPECT_EQ(again.second, "the service " + name_ + " is already installed");
  // Not running: stopping it is no error, and says so.
  EXPECT_FALSE(StopInstalledService(name_, 1000));
  UninstallService(name_, 30000);
  EXPECT_EQ(QueryServiceState(name_), TServiceState::ssNotInstalled);
}

TEST_F(WindowsServiceTest, WithoutAdministratorRightsInstallSaysSo) {
  if (MayCreateServices()) GTEST_SKIP() << "running with administrator rights";
  const auto failure = FailureOf([&] { InstallService(Settings()); });
  EXPECT_EQ(failure.first, TServiceFailure::sfNotAdministrator) << failure.second;
  EXPECT_NE(failure.second.find("administrator rights are needed"), std::string::npos);
}

TEST_F(WindowsServiceTest, TheEntryRefusesAProgramTheManagerDidNotStart) {
  const auto failure = FailureOf([&] { RunAsService(name_, {"run"}, "unused.log"); });
  EXPECT_EQ(failure.first, TServiceFailure::sfNotFromManager) << failure.second;
}

}  // namespace
}  // namespace danvore::platform
