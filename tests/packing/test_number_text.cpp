/*
 * Checks ReadDecimalText and ReadIntegerText against tables of texts. Each returns an optional,
 * which the tests map to a sentinel so one table holds both numbers and refusals. Decimal texts
 * take only the mark named by the TDecimalType, with an optional sign, an exponent and surrounding
 * spaces or tabs. Grouping, hex, inf, nan, overflow and a trailing newline are refused. Whole
 * numbers take no mark or exponent and clamp at the 64-bit limits. A last test switches LC_NUMERIC
 * to a comma locale, when one is installed, to show the results do not follow it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "packing/number_text.h"

namespace danvore {
namespace {

// No table row expects -777 as a real value, so it marks a refusal.
constexpr double kNoNumber = -777;

struct TDecimalCase {
  const char* text;
  TDecimalType type;
  double value;  // kNoNumber: the text is no number
};

double DecimalOr(const char* text, TDecimalType type) {
  return ReadDecimalText(text, type).value_or(kNoNumber);
}

TEST(ReadDecimalText, MapsTheMarksByTheDecimalType) {
  const TDecimalCase cases[] = {
      {"12,5", dtComma, 12.5},
      {"1,5", dtComma, 1.5},
      {"1.5", dtComma, kNoNumber},
      {"1.234,50", dtComma, kNoNumber},
      {"12.5", dtDot, 12.5},
      {"1.5", dtDot, 1.5},
      {"12,5", dtDot, kNoNumber},
      {"1,234.50", dtDot, kNoNumber},
      {"2", dtComma, 2},
      {"2", dtDot, 2},
      {"-2,5", dtComma, -2.5},
      {"+3,25", dtComma, 3.25},
      {",5", dtComma, 0.5},
      {"5,", dtComma, 5},
      {"007,50", dtComma, 7.5},
      {"1,5e2", dtComma, 150},
      {"1.5E-1", dtDot, 0.15},
      {"2e+1", dtDot, 20},
      {" 2,5 ", dtComma, 2.5},
      {"\t2\t", dtDot, 2},
      {"", dtComma, kNoNumber},
      {" ", dtComma, kNoNumber},
      {",", dtComma, kNoNumber},
      {"-", dtComma, kNoNumber},
      {"+-1", dtComma, kNoNumber},
      {"--1", dtComma, kNoNumber},
      {"1,2,3", dtComma, kNoNumber},
      {"1 000", dtComma, kNoNumber},
      {"abc", dtComma, kNoNumber},
      {"12abc", dtComma, kNoNumber},
      {"1e", dtDot, kNoNumber},
      {"e5", dtDot, kNoNumber},
      {"1e999", dtDot, kNoNumber},
      {"inf", dtDot, kNoNumber},
      {"nan", dtDot, kNoNumber},
      {"0x10", dtDot, kNoNumber},
      {"1\n", dtDot, kNoNumber},
  };
  // EXPECT_DOUBLE_EQ allows 4 ULPs of difference, so "1.5E-1" matches 0.15 despite rounding.
  for (const TDecimalCase& c : cases) {
    EXPECT_DOUBLE_EQ(DecimalOr(c.text, c.type), c.value)
        << '"' << c.text << "\" with " << (c.type == dtDot ? "dot" : "comma");
  }
}

struct TIntegerCase {
  const char* text;
  std::int64_t value;  // -777: the text is no whole number
};

// The grammar does not depend on the decimal mark: none is allowed.
TEST(ReadIntegerText, ReadsWholeNumbersOnly) {
  const TIntegerCase cases[] = {
      {"42", 42},
      {"-3", -3},
      {"+5", 5},
      {"007", 7},
      {" 7 ", 7},
      {"2147483647", std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", 2147483648},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
      {"1,0", -777},
      {"1.0", -777},
      {"1e2", -777},
      {"", -777},
      {"-", -777},
      {"x", -777},
      {"0x1F", -777},
      {"1 2", -777},
  };
  for (const TIntegerCase& c : cases) {
    // Same sentinel as kNoNumber: an empty optional becomes -777.
    EXPECT_EQ(ReadIntegerText(c.text).value_or(-777), c.value) << '"' << c.text << '"';
  }
}

// Puts LC_NUMERIC back as it was.
class TNumericLocaleGuard {
 public:
  // setlocale with nullptr only reads the current name. It is copied because the next setlocale
  // call may overwrite the returned string; null falls back to "C".
  TNumericLocaleGuard() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    FSaved = current ? current : "C";
  }
  ~TNumericLocaleGuard() { std::setlocale(LC_NUMERIC, FSaved.c_str()); }

 private:
  std::string FSaved;
};

// The C library's number conversions follow LC_NUMERIC; the field rules
// must not.
TEST(ReadDecimalText, IgnoresTheNumericLocale) {
  const TNumericLocaleGuard guard;
  bool commaLocale = false;
  for (const char* name : {"de_DE.UTF-8", "el_GR.UTF-8", "de-DE", "el-GR", "German"}) {
    // Tries POSIX and Windows spellings in turn and keeps the first that sets a comma as the
    // decimal point.
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
      commaLocale = true;
      break;
    }
  }
  if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_DOUBLE_EQ(DecimalOr("1.5", dtDot), 1.5);
  EXPECT_DOUBLE_EQ(DecimalOr("1,5", dtDot), kNoNumber);
  EXPECT_DOUBLE_EQ(DecimalOr("1,5", dtComma), 1.5);
  EXPECT_DOUBLE_EQ(DecimalOr("1.5", dtComma), kNoNumber);
}

}  // namespace
}  // namespace danvore
