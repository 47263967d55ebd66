/*
 * Checks the UTF-8 conversions against UTF-16 and UTF-32 in both directions, that the validity
 * check accepts exactly what the decoder accepts, and that malformed input comes out as U+FFFD
 * instead of failing. It also checks that system error codes give non-empty one-line texts.
 */
#include "platform/utf.h"

#include <gtest/gtest.h>

#include "platform/syserror.h"

namespace danvore::platform {
namespace {

TEST(UtfTest, RoundTripsValidText) {
  const std::string cases[] = {
      "",
      "ASCII / 123",
      "Παραγγελίες",
      "ΑΠΟΔΕΙΞΗ € 1,50",
      "\xF0\x9F\x98\x80 outside the basic plane",
  };
  // Going through UTF-16 and back must return the same bytes, and the empty string must stay
  // empty.
  for (const std::string& text : cases)
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text) << text;
  EXPECT_EQ(Utf8ToUtf16("Ωa"), std::u16string(u"Ωa"));
  // A character outside the basic plane needs a surrogate pair, so it takes two UTF-16 units.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);
}

TEST(UtfTest, ValidityFollowsTheDecoder) {
  const struct {
    std::string Text;
    bool Valid;
  } cases[] = {
      {"", true},
      {"Παραγγελίες", true},
      {"\xEF\xBF\xBD", true},  // a replacement character that was written as such
      {"\xF0\x9F\x98\x80", true},
      {"\xD0\xE1\xF1", false},  // Greek in code page 1253
      {"ok\xCE", false},
      {"\xC0\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidUtf8(c.Text), c.Valid) << c.Text;
}

TEST(UtfTest, MalformedInputBecomesReplacementCharacters) {
  const struct {
    std::string In;
    std::u16string Out;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xCE", u"\uFFFD"},                      // cut-off sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  // Each rejected byte gets its own U+FFFD. The overlong pair therefore gives two, the encoded
  // surrogate three, and a single cut-off lead byte one.
  for (const auto& c : cases)
    EXPECT_EQ(Utf8ToUtf16(c.In), c.Out);
  // A lone high surrogate with no partner is written as the three-byte U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(UtfTest, CodePointsOnePerCharacter) {
  const struct {
    std::string Utf8;
    std::u32string CodePoints;
  } cases[] = {
      {"", U""},
      {"\u03A9a\u20AC", U"\u03A9a\u20AC"},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!"},  // outside the basic plane: one, not two
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf32(c.Utf8), c.CodePoints) << c.Utf8;
    // Only valid input is checked on the way back, since replacement characters cannot restore the
    // bytes they replaced.
    if (IsValidUtf8(c.Utf8)) {
      EXPECT_EQ(Utf32ToUtf8(c.CodePoints), c.Utf8) << c.Utf8;
    }
  }
  // Values that are no character are written as U+FFFD.
  EXPECT_EQ(Utf32ToUtf8(std::u32string{0xD800, U'x', 0x110000}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(SystemErrorTextTest, KnownCodesHaveOneLineTexts) {
  for (const int code : {13, 20, 22, 87, 1167, 1222, 1460}) {
    const std::string text = SystemErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    // No CR or LF may remain, so each text fits on one line.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace danvore::platform
