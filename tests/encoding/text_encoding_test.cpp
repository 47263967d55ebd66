/*
 * Tests the text encodings picked by position in the settings list: the choice names and their
 * lookup, the code page behind each position, round trips, and undefined bytes decoding to U+FFFD.
 * It also covers unrepresentable characters encoding to '?' and the leading UTF-8 byte-order mark.
 * Decode turns file bytes into UTF-8 text and Encode turns that text back into bytes. The last
 * tests follow a command file through Decode and GreekBytes to register bytes, and register bytes
 * through GreekText and Encode into an answer file.
 */
#include <gtest/gtest.h>

#include <string>

#include "encoding/codec.h"
#include "encoding/text_encoding.h"
#include "platform/utf.h"

namespace danvore {
namespace {

// Positions index EncodingChoices. Default maps to code page 0, as every out-of-range position
// does.
constexpr int kDefault = 0;
constexpr int kAscii = 1;
constexpr int k437 = 2;
constexpr int k737 = 3;
constexpr int k1253 = 4;
constexpr int kUtf8 = 5;

// U+FFFD in UTF-8, which Decode gives for each byte the code page leaves undefined.
const char* const kReplacementChar = "\xEF\xBF\xBD";

TEST(EncodingChoices, ListInSettingsOrder) {
  const char* const* choices = EncodingChoices();
  const std::string expected[] = {"Default", "ASCII", "437", "737", "1253", "UTF-8"};
  ASSERT_EQ(kEncodingChoiceCount, 6);
  EXPECT_EQ(choices[kUtf8EncodingPosition], std::string("UTF-8"));
  for (int i = 0; i < kEncodingChoiceCount; ++i)
    EXPECT_EQ(choices[i], expected[i]);
}

// Lookup ignores case and also takes "UTF8" without the hyphen, but is otherwise exact: an added
// space, a missing letter or an extra letter gives -1.
TEST(EncodingChoices, PositionIgnoresCase) {
  const struct {
    const char* name;
    int position;
  } cases[] = {{"Default", 0}, {"DEFAULT", 0}, {"default", 0},   {"ASCII", 1},   {"ascii", 1},
               {"437", 2},     {"737", 3},     {"1253", 4},      {"UTF-8", 5},   {"utf-8", 5},
               {"Utf-8", 5},   {"UTF8", 5},    {"utf8", 5},      {"", -1},       {"UTF-16", -1},
               {"utf 8", -1},  {"UTF-8 ", -1}, {"Defaults", -1}, {"Defaul", -1}, {" 437", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(EncodingPosition(c.name), c.position) << c.name;
}

TEST(MakeTextEncoding, MapsPositionsToCodePages) {
  const struct {
    int position;
    int codePage;
  } cases[] = {{0, 0},     {1, 20127}, {2, 437}, {3, 737}, {4, 1253},
               {5, 65001}, {-1, 0},    {6, 0},   {99, 0}};
  for (const auto& c : cases) {
    const auto encoding = MakeTextEncoding(c.position);
    ASSERT_NE(encoding, nullptr);
    EXPECT_EQ(encoding->CodePage(), c.codePage) << c.position;
  }
}

struct ConversionCase {
  const char* name;
  int position;
  std::string bytes;
  std::string text;
};

// Bytes and text that convert into each other both ways.
const ConversionCase kRoundTripCases[] = {
    {"Ascii", kAscii, "Hello 1/2", "Hello 1/2"},
    {"AsciiControls", kAscii, std::string("\0\r\n\x7F", 4), std::string("\0\r\n\x7F", 4)},
    {"Oem437Accents", k437, "\x82\xE1\x9B", "\u00E9\u00DF\u00A2"},
    {"Oem437Lines", k437, "\xC4\xB3", "\u2500\u2502"},
    {"Oem737Capitals", k737, "\x80\x81\x97", "\u0391\u0392\u03A9"},
    {"Oem737Small", k737, "\x98\xE0\xE1\xEA", "\u03B1\u03C9\u03AC\u0386"},
    {"Windows1253Greek", k1253, "\xC1\xE1\xA2\xFE", "\u0391\u03B1\u0386\u03CE"},
    {"Windows1253Euro", k1253, "\x80 10", "\u20AC 10"},
    {"Utf8Greek", kUtf8, "\xCE\x91\xCE\xAC \xE2\x82\xAC", "\u0391\u03AC \u20AC"},
    {"Utf8OutsideTheBasicPlane", kUtf8, "\xF0\x9F\x98\x80", "\U0001F600"},
    {"Utf8Empty", kUtf8, "", ""},
    {"Empty", k1253, "", ""},
};

// Each case must convert both ways to the same result; for example, 737 byte 0x80 decodes to
// capital alpha and alpha encodes back to 0x80.
class CodePageRoundTrip : public testing::TestWithParam<ConversionCase> {};

TEST_P(CodePageRoundTrip, DecodesAndEncodes) {
  const ConversionCase& c = GetParam();
  const auto encoding = MakeTextEncoding(c.position);
  EXPECT_EQ(encoding->Decode(c.bytes), c.text);
  EXPECT_EQ(encoding->Encode(c.text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, CodePageRoundTrip, testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each undefined byte gives one U+FFFD and the neighbouring bytes are kept. In UTF-8 each byte of
// a malformed or overlong sequence gives its own, so "\xC0\xAF" yields two.
const ConversionCase kUndefinedByteCases[] = {
    {"AsciiHighByte", kAscii,
     "A\xC1"
     "B",
     "A\uFFFD"
     "B"},
    {"Windows1253Hole", k1253,
     "A\xAA"
     "B",
     "A\uFFFD"
     "B"},
    {"Windows1253Hole81", k1253, "\x81", "\uFFFD"},
    {"Utf8Malformed", kUtf8, "a\xFF\xCE", "a\uFFFD\uFFFD"},
    {"Utf8Greek1253Bytes", kUtf8, "\xC1\xE1", "\uFFFD\uFFFD"},
    {"Utf8Overlong", kUtf8, "\xC0\xAF", "\uFFFD\uFFFD"},
};

class CodePageUndefinedByte : public testing::TestWithParam<ConversionCase> {};

TEST_P(CodePageUndefinedByte, BecomesReplacementCharacter) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(MakeTextEncoding(c.position)->Decode(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, CodePageUndefinedByte,
                         testing::ValuesIn(kUndefinedByteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Characters the code page lacks: one '?' each, the rest of the text kept.
const ConversionCase kUnrepresentableCases[] = {
    {"EuroInto437", k437, "a?b", "a\u20ACb"},
    {"GreekInto437", k437, "??? ok", "\u0391\u03B2\u03B3 ok"},
    {"GreekIntoAscii", kAscii, "x??y", "x\u0391\u03C9y"},
    {"LatinAccentIntoAscii", kAscii, "caf?", "caf\u00E9"},
    {"CyrillicInto1253", k1253, "?1", "\u04121"},
    {"EuroInto737", k737, "1?", "1\u20AC"},
    {"MalformedUtf8", k1253, "a?b",
     "a\xFF"
     "b"},
};

// UTF-8 answer files: malformed input is written as U+FFFD, never passed on.
TEST(Utf8Encoding, EncodesWellFormedTextOnly) {
  EXPECT_EQ(MakeTextEncoding(kUtf8)->Encode("a\xFF"), "a\xEF\xBF\xBD");
}

class CodePageUnrepresentable : public testing::TestWithParam<ConversionCase> {};

// Here the bytes field is the expected Encode output and text is the input. The MalformedUtf8 case
// shows that an invalid input byte also becomes one '?' under 1253.
TEST_P(CodePageUnrepresentable, EncodesAsQuestionMark) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(MakeTextEncoding(c.position)->Encode(c.text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, CodePageUnrepresentable,
                         testing::ValuesIn(kUnrepresentableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ASCII is checked only over 0 to 127. No byte may decode to nothing, and each byte that does not
// decode to U+FFFD must encode back to itself, so no two defined bytes share a character.
TEST(CodePageTables, EveryDefinedByteRoundTrips) {
  const struct {
    int position;
    int bytes;
  } cases[] = {{kAscii, 128}, {k437, 256}, {k737, 256}, {k1253, 256}};
  for (const auto& c : cases) {
    const auto encoding = MakeTextEncoding(c.position);
    for (int b = 0; b < c.bytes; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string text = encoding->Decode(byte);
      ASSERT_FALSE(text.empty()) << c.position << ' ' << b;
      if (text == kReplacementChar) continue;
      EXPECT_EQ(encoding->Encode(text), byte) << c.position << ' ' << b;
    }
  }
}

// No encoding adds or expects a byte-order mark: "A" stays one byte both ways and empty stays
// empty.
TEST(CodePageTables, NoByteOrderMark) {
  for (int position = 0; position < kEncodingChoiceCount; ++position) {
    const auto encoding = MakeTextEncoding(position);
    EXPECT_EQ(encoding->Encode("A"), "A") << position;
    EXPECT_EQ(encoding->Decode("A"), "A") << position;
    EXPECT_EQ(encoding->Encode(""), "") << position;
  }
}

// The Default code page depends on the system, so only an ASCII round trip is checked, plus that
// unrepresentable and undefined characters never cut the text short: the first and last characters
// survive.
TEST(DefaultEncoding, ConvertsAsciiTextAndNeverTruncates) {
  const auto encoding = MakeTextEncoding(kDefault);
  const std::string ascii = "Receipt 12.50 / ok";
  EXPECT_EQ(encoding->Decode(encoding->Encode(ascii)), ascii);
  const std::string mixed = encoding->Encode("a\u20AC\u0391b");
  ASSERT_GE(mixed.size(), 4u);
  EXPECT_EQ(mixed.front(), 'a');
  EXPECT_EQ(mixed.back(), 'b');
  const std::string decoded = encoding->Decode("x\xFF\xFEy");
  EXPECT_EQ(decoded.front(), 'x');
  EXPECT_EQ(decoded.back(), 'y');
}

// A leading UTF-8 byte-order mark is skipped, and makes the file UTF-8 in
// every choice; a mark elsewhere is text.
TEST(CommandFileByteOrderMark, MeansUtf8AndIsNotText) {
  // The mark is dropped under every choice and the rest is read as UTF-8, even under 1253 and
  // ASCII. Under UTF-8 two leading marks are both dropped, a mark after text decodes to U+FEFF,
  // and a cut mark is malformed and gives two U+FFFD.
  const struct {
    int position;
    std::string bytes;
    std::string text;
  } cases[] = {
      {kUtf8, "\xEF\xBB\xBFSL/\xCE\x91", "SL/\u0391"},
      {kUtf8, "SL/\xCE\x91", "SL/\u0391"},
      {kUtf8,
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "CL",
       "CL"},
      {kUtf8, "CL\xEF\xBB\xBF", "CL\uFEFF"},
      {kUtf8, "\xEF\xBB\xBF", ""},
      {kUtf8, "\xEF\xBB", "\uFFFD\uFFFD"},
      {k1253, "\xEF\xBB\xBFSL/\xCE\x91", "SL/\u0391"},
      {k737, "\xEF\xBB\xBFSL/\xCE\x91", "SL/\u0391"},
      {k437, "\xEF\xBB\xBF\xC3\xA9", "\u00E9"},
      {kAscii,
       "\xEF\xBB\xBF"
       "CL",
       "CL"},
      {kDefault, "\xEF\xBB\xBFSL/\xCE\x91", "SL/\u0391"},
      // Without the mark the choice holds: 1253 reads these bytes as Greek.
      {k1253, "\xEF\xBB", "\u03BF\u00BB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeTextEncoding(c.position)->Decode(c.bytes), c.text)
        << c.position << ' ' << c.bytes;
}

// A Greek command file reaches the register as Greek letters whether it was
// written in 1253 or in 737.
TEST(GreekCommandFile, InputCodePageToRegisterBytes) {
  // Decode turns file bytes into text and GreekBytes maps each character to its register byte.
  // That is why 1253 byte 0xC1 and 737 byte 0x80, both capital alpha, reach the register as 0xC1,
  // and the 1253 euro 0x80 becomes 0xA4.
  const struct {
    int position;
    const char* fileBytes;
    const char* registerBytes;
  } cases[] = {
      {k1253, "\xC1", "\xC1"},
      {k737, "\x80", "\xC1"},
      {k1253, "\xC1\xE1\xDC", "\xC1\xE1\xDC"},
      {k737, "\x80\x98\xE1", "\xC1\xE1\xDC"},
      {k1253, "\x80", "\xA4"},  // euro
      {kUtf8, "\xCE\x91\xE2\x82\xAC", "\xC1\xA4"},
      // Bytes the code page does not define, and characters the register
      // cannot show, reach it as '?', as the answer file shows them.
      {k1253,
       "A\xAA"
       "B",
       "A?B"},
      {k1253, "\xD2\xFF", "??"},
      {kAscii,
       "\xC1"
       "1",
       "?1"},
      {kUtf8,
       "\xC1"
       "1",
       "?1"},
      {k437, "caf\x82", "caf?"},
      {k737, "\xB0\x80", "?\xC1"},
      {kUtf8, "\xE4\xB8\xAD\xE2\x80\x93", "??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << ' ' << c.fileBytes);
    const std::string text = MakeTextEncoding(c.position)->Decode(c.fileBytes);
    const TBytes sent = GccEncode().GreekBytes(text);
    EXPECT_EQ(std::string(sent.begin(), sent.end()), c.registerBytes);
  }
}

// Register texts written to an answer file in the output code page.
TEST(GreekAnswerFile, RegisterBytesToOutputCodePage) {
  // 0xC1 and 0xE2 are capital alpha and small beta in the register. 1253 writes them back as the
  // same bytes and 737 as its own, while 437 and ASCII, which have no Greek, write '?' for each.
  const TBytes registerText{0xC1, 0xE2, 0x20, 0x31};
  const std::string text = GccEncode().GreekText(registerText, 0, 4);
  EXPECT_EQ(MakeTextEncoding(k1253)->Encode(text), "\xC1\xE2 1");
  EXPECT_EQ(MakeTextEncoding(k737)->Encode(text), "\x80\x99 1");
  EXPECT_EQ(MakeTextEncoding(k437)->Encode(text), "?? 1");
  EXPECT_EQ(MakeTextEncoding(kAscii)->Encode(text), "?? 1");
}

}  // namespace
}  // namespace danvore
