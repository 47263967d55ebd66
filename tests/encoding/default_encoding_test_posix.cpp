// Default under locales that name no charset, or UTF-8.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "encoding/text_encoding.h"

namespace danvore {
namespace {

constexpr int kDefault = 0;

// Sets LC_ALL and the death-test style for one test, and puts both back.
class TLocaleScope {
 public:
  explicit TLocaleScope(const char* locale) : FStyle(GTEST_FLAG_GET(death_test_style)) {
    if (const char* saved = std::getenv("LC_ALL")) FSaved = saved;
    ::setenv("LC_ALL", locale, 1);
    // A fresh process: the locale's charset is read once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  ~TLocaleScope() {
    if (FSaved) {
      ::setenv("LC_ALL", FSaved->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
    GTEST_FLAG_SET(death_test_style, FStyle);
  }
  TLocaleScope(const TLocaleScope&) = delete;
  TLocaleScope& operator=(const TLocaleScope&) = delete;

 private:
  std::string FStyle;
  std::optional<std::string> FSaved;
};

bool DefaultIsUtf8() {
  const auto encoding = MakeTextEncoding(kDefault);
  return encoding->Decode("SL/\xCE\x91\xCE\xAC\xFF") == "SL/\u0391\u03AC\uFFFD" &&
         encoding->Encode("\u0391\u20AC") == "\xCE\x91\xE2\x82\xAC";
}

// The C and POSIX locales report "ANSI_X3.4-1968", no charset chosen: Default
// then means UTF-8 rather than turning every Greek letter into U+FFFD.
TEST(DefaultEncodingDeathTest, IsUtf8UnderTheCAndPosixLocales) {
  for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const TLocaleScope scope(locale);
    EXPECT_EXIT(std::exit(DefaultIsUtf8() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace danvore
