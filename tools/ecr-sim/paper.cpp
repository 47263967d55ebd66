/*
 * Lays out text on 40-column paper and formats scaled integers as decimal text. PaperLine pads by
 * counting UTF-8 code points, not bytes, and both number formats share one fixed-point formatter.
 */
#include "ecr-sim/paper.h"

#include <algorithm>
#include <cstdio>

namespace danvore::sim {

namespace {

constexpr std::size_t kPaperWidth = 40;

// Columns of UTF-8 text: continuation bytes take none.
std::size_t Columns(const std::string& text) {
  // A multi-byte character counts once, because only its lead byte is not of the form 10xxxxxx.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// `value` with `digits` implied decimals.
std::string Fixed(std::int64_t value, int digits) {
  long long scale = 1;
  for (int i = 0; i < digits; ++i)
    scale *= 10;
  // Sign and magnitude are printed apart: -5 with two digits gives 0 and 05 with a leading minus,
  // "-0.05", and %0*lld pads the fraction to digits places.
  const long long magnitude = value < 0 ? -value : value;
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%0*lld", value < 0 ? "-" : "", magnitude / scale, digits,
                magnitude % scale);
  return text;
}

}  // namespace

std::string PaperLine(const std::string& left, const std::string& right) {
  const std::size_t used = Columns(left) + Columns(right);
  // Example: "Bread" and "12.50" use 10 columns, so 30 spaces bring the line to 40. When the two
  // reach 40 or more, a single space separates them, and an empty right gets no padding.
  const std::size_t gap = right.empty() ? 0 : (used < kPaperWidth ? kPaperWidth - used : 1);
  return left + std::string(gap, ' ') + right + "\n";
}

std::string PaperSeparator() {
  return std::string(kPaperWidth, '=') + "\n";
}

std::string FormatAmount(std::int64_t cents) {
  return Fixed(cents, 2);
}

std::string FormatQuantity(std::int64_t thousandths) {
  return Fixed(thousandths, 3);
}

}  // namespace danvore::sim
