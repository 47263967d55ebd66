// Command lines built for other programs (the restart copy, the service's
// command and its bridge) split back into exactly the arguments given.
#include "platform/quote_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf_win32.h"

namespace danvore::platform {
namespace {

// The words Windows reads from a command line, as UTF-8.
std::vector<std::string> Split(const std::wstring& line) {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i)
    result.push_back(WideToUtf8(words[i]));
  ::LocalFree(words);
  return result;
}

TEST(WindowsQuoteTest, EveryArgumentSplitsBackUnchanged) {
  const std::vector<std::string> cases[] = {
      {"C:\\Danvore\\danvore-cli.exe", "run"},
      {"C:\\Program Files\\DANVORE\\bin\\danvore-cli.exe", "--home", "C:\\ProgramData\\DANVORE",
       "service", "run"},
      {"C:\\Program Files\\x.exe", "--home", "C:\\Shop Data\\", "run"},
      {"C:\\x.exe", "C:\\", "D:\\a b\\\\", "tail\\"},
      {"C:\\x.exe", "say \"hi\"", "a\\\"b", "\\\\server\\share\\orders"},
      {"C:\\x.exe", "", "\t", "Z:\\tmp\\Ταμείο 2"},
  };
  for (const auto& words : cases) {
    const std::vector<std::string> args(words.begin() + 1, words.end());
    EXPECT_EQ(Split(JoinCommandLine(words[0], args)), words)
        << WideToUtf8(JoinCommandLine(words[0], args));
  }
}

TEST(WindowsQuoteTest, PlainArgumentsStayUnquoted) {
  const struct {
    std::wstring Arg;
    std::wstring Quoted;
  } cases[] = {
      {L"run", L"run"},
      {L"C:\\Danvore\\danvore.exe", L"C:\\Danvore\\danvore.exe"},
      {L"", L"\"\""},
      {L"C:\\Shop Data\\", L"\"C:\\Shop Data\\\\\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QuoteArgument(c.Arg), c.Quoted) << WideToUtf8(c.Arg);
}

}  // namespace
}  // namespace danvore::platform
