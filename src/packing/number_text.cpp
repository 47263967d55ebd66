/*
 * Parses decimal and whole-number field text by checking the grammar by hand and rewriting it into
 * the plain form std::from_chars reads, so the result does not depend on the locale. Blanks are
 * trimmed first, the file's decimal mark becomes ".", a plus sign is dropped, and any character
 * left unread makes the text invalid.
 */
#include "packing/number_text.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace danvore {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Copies a run of digits from text[pos] into `out`; returns how many.
std::size_t TakeDigits(std::string_view text, std::size_t& pos, std::string& out) {
  const std::size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos]))
    out += text[pos++];
  return pos - start;
}

// An optional sign; a minus is kept, a plus dropped (from_chars refuses it).
void TakeSign(std::string_view text, std::size_t& pos, std::string& out) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') out += '-';
    ++pos;
  }
}

// The text in the "C" form that from_chars reads ("." as the mark), or
// false when it does not follow the decimal grammar.
bool NormaliseDecimal(std::string_view text, char mark, std::string& out) {
  // With dtComma, "-1,5e3" becomes "-1.5e3" and ",5" becomes ".5", while "1.500" stops at the dot
  // and is refused; that is how a grouping mark is turned away.
  std::size_t pos = 0;
  TakeSign(text, pos, out);
  std::size_t digits = TakeDigits(text, pos, out);
  if (pos < text.size() && text[pos] == mark) {
    out += '.';
    ++pos;
    digits += TakeDigits(text, pos, out);
  }
  // A lone sign or mark such as "-" or "," has no digits and is refused.
  if (digits == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    out += 'e';
    ++pos;
    TakeSign(text, pos, out);
    if (TakeDigits(text, pos, out) == 0) return false;
  }
  return pos == text.size();
}

}  // namespace

std::optional<double> ReadDecimalText(std::string_view text, TDecimalType type) {
  text = TrimBlanks(text);
  std::string normal;
  normal.reserve(text.size());
  if (!NormaliseDecimal(text, type == dtDot ? '.' : ',', normal)) return std::nullopt;
  double value = 0;
  const char* end = normal.data() + normal.size();
  const auto [ptr, ec] = std::from_chars(normal.data(), end, value, std::chars_format::general);
  // A value out of the range of a double also sets ec, so it gives nothing.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ReadIntegerText(std::string_view text) {
  text = TrimBlanks(text);
  std::string normal;
  normal.reserve(text.size());
  std::size_t pos = 0;
  TakeSign(text, pos, normal);
  if (TakeDigits(text, pos, normal) == 0 || pos != text.size()) return std::nullopt;
  std::int64_t value = 0;
  const char* end = normal.data() + normal.size();
  const auto [ptr, ec] = std::from_chars(normal.data(), end, value);
  // At least one digit was taken, so normal.front() is "-" or a digit: "-99999999999999999999"
  // gives the int64 minimum.
  if (ec == std::errc::result_out_of_range) {
    return normal.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                 : std::numeric_limits<std::int64_t>::max();
  }
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace danvore
