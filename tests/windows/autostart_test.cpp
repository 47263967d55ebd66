// Starting with Windows: the value "DanvoreDriver" under the user's own Run
// key, and the machine-wide value of earlier versions taken away. The
// fixture puts back whatever values were there before.
#include "platform/autostart.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/utf_win32.h"

namespace danvore::platform {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValue = L"DanvoreDriver";

// The Run value under Root as the registry holds it; nothing when missing.
std::optional<std::wstring> RunValue(HKEY Root) {
  DWORD bytes = 0;
  if (::RegGetValueW(Root, kRunKey, kValue, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(Root, kRunKey, kValue, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0')
    value.pop_back();
  return value;
}

// Sets (or, without a value, removes) the Run value under Root; false when
// the key cannot be written.
bool PutRunValue(HKEY Root, const std::optional<std::wstring>& Value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(Root, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LSTATUS status = ERROR_SUCCESS;
  if (Value)
    status = ::RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value->c_str()),
                              static_cast<DWORD>((Value->size() + 1) * sizeof(wchar_t)));
  else
    ::RegDeleteValueW(key, kValue);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool MayWriteMachineRunKey() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}

class WindowsAutoStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedUser_ = RunValue(HKEY_CURRENT_USER);
    savedMachine_ = RunValue(HKEY_LOCAL_MACHINE);
  }
  void TearDown() override {
    PutRunValue(HKEY_CURRENT_USER, savedUser_);
    if (MayWriteMachineRunKey()) PutRunValue(HKEY_LOCAL_MACHINE, savedMachine_);
  }

  std::optional<std::wstring> savedUser_;
  std::optional<std::wstring> savedMachine_;
};

TEST_F(WindowsAutoStartTest, TheLocationIsTheRunValueOfTheUser) {
  EXPECT_EQ(AutoStartLocation(),
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\DanvoreDriver");
}

TEST_F(WindowsAutoStartTest, OnWritesTheProgramPathForTheUserAndOffRemovesIt) {
  const struct {
    std::string Path;
    std::wstring Value;  // as Windows must read it: quoted when it holds a blank
  } cases[] = {
      {"C:\\Danvore\\danvore.exe", L"C:\\Danvore\\danvore.exe"},
      {"C:\\Program Files\\Danvore\\danvore.exe", L"\"C:\\Program Files\\Danvore\\danvore.exe\""},
      {"Z:\\tmp\\Ταμείο 2\\danvore.exe", L"\"Z:\\tmp\\Ταμείο 2\\danvore.exe\""},
  };
  for (const auto& c : cases) {
    SetAutoStart(true, c.Path);
    EXPECT_EQ(RunValue(HKEY_CURRENT_USER), c.Value) << c.Path;
  }
  SetAutoStart(false, cases[0].Path);
  EXPECT_FALSE(RunValue(HKEY_CURRENT_USER).has_value());
  // Nothing to remove is no error.
  EXPECT_NO_THROW(SetAutoStart(false, cases[0].Path));
  EXPECT_FALSE(RunValue(HKEY_CURRENT_USER).has_value());
}

TEST_F(WindowsAutoStartTest, TheMachineValueOfAnEarlierVersionIsTakenAway) {
  if (!MayWriteMachineRunKey()) GTEST_SKIP() << "no administrator rights for the machine's Run key";
  for (const bool on : {true, false}) {
    ASSERT_TRUE(PutRunValue(HKEY_LOCAL_MACHINE, L"C:\\Danvore\\danvore.exe"));
    SetAutoStart(on, "C:\\Danvore\\danvore.exe");
    EXPECT_FALSE(RunValue(HKEY_LOCAL_MACHINE).has_value()) << on;
    EXPECT_EQ(RunValue(HKEY_CURRENT_USER).has_value(), on);
  }
}

TEST_F(WindowsAutoStartTest, WithoutAdministratorRightsTheUserValueIsStillWritten) {
  if (MayWriteMachineRunKey()) GTEST_SKIP() << "running with administrator rights";
  if (savedMachine_) GTEST_SKIP() << "an earlier version's machine value is present";
  SetAutoStart(true, "C:\\Danvore\\danvore.exe");
  EXPECT_EQ(RunValue(HKEY_CURRENT_USER), L"C:\\Danvore\\danvore.exe");
  SetAutoStart(false, "C:\\Danvore\\danvore.exe");
  EXPECT_FALSE(RunValue(HKEY_CURRENT_USER).has_value());
}

}  // namespace
}  // namespace danvore::platform
