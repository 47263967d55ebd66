/*
 * Checks the fields of one command line, by 1-based number, against the register field each is
 * packed into, and returns their values. A missing or empty field gives 0 or empty text, a value
 * that cannot be sent throws EPackError, and a value that will be sent changed adds a warning, but
 * only when the reader was given a warnings list. Numbers are parsed by number_text using the
 * reader's decimal mark.
 */
#include "packing/field_reader.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "encoding/decimal_scaling.h"
#include "encoding/greek_charset.h"
#include "packing/number_text.h"
#include "platform/utf.h"

namespace danvore {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

char MarkOf(TDecimalType type) {
  return type == dtDot ? '.' : ',';
}

// `units` with `dec` implied decimals, written with the file's decimal mark.
std::string UnitsText(std::uint64_t units, int dec, char mark) {
  // Pads with zeros so at least one digit stands before the mark, then puts the mark `dec` digits
  // from the end: 549755813887 with dec 2 and a comma gives "5497558138,87", and 5 with dec 3
  // gives "0,005".
  std::string digits = std::to_string(units);
  if (dec <= 0) return digits;
  const auto width = static_cast<std::size_t>(dec) + 1;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  digits.insert(digits.size() - static_cast<std::size_t>(dec), 1, mark);
  return digits;
}

std::string RangeText(const std::string& min, const std::string& max) {
  return "does not fit its field (" + min + " to " + max + ")";
}

// A character as a warning lists it: itself when it can be seen, else its
// code ("U+0001", "U+FFFD").
std::string CharacterName(char32_t character) {
  // Controls (below 0x20, 0x7F, 0x80 to 0x9F) and U+FFFD are given as their code instead of
  // themselves.
  if (character >= 0x20 && character != 0x7F && (character < 0x80 || character >= 0xA0) &&
      character != 0xFFFD) {
    return platform::Utf32ToUtf8(std::u32string(1, character));
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return code;
}

}  // namespace

// Len 1 gives 127, Len 2 gives 32767 and Len 5 gives 2^39 - 1 = 549755813887; from 8 bytes on the
// int64 maximum is used, since a shift by 63 or more would not fit.
std::int64_t SignedFieldLimit(int Len) {
  return Len >= 8 ? std::numeric_limits<std::int64_t>::max()
                  : (std::int64_t{1} << (8 * Len - 1)) - 1;
}

const std::string* TFieldReader::Find(int Number) const {
  const auto index = static_cast<std::size_t>(Number - 1);
  return Number >= 1 && index < FDatas.size() ? &FDatas[index] : nullptr;
}

void TFieldReader::RequirePresent(TFieldName Field) const {
  if (!Find(Field.Number)) throw EPackError(Field, std::string(), "is required");
}

void TFieldReader::RequireValue(TFieldName Field) const {
  const std::string* text = Find(Field.Number);
  if (!text || text->empty()) throw EPackError(Field, std::string(), "is required");
}

double TFieldReader::Decimal(TFieldName Field, int Len, int Dec) const {
  const std::string* text = Find(Field.Number);
  if (!text || text->empty()) return 0;
  const char mark = MarkOf(FDecimal);
  const std::optional<double> value = ReadDecimalText(*text, FDecimal);
  if (!value) {
    throw EPackError(
        Field, *text,
        std::string("is not a number with the decimal ") + (FDecimal == dtDot ? "dot" : "comma"));
  }
  // The scaled units are compared with the limit, and the message shows that limit with Dec
  // decimals: Len 5 and Dec 2 with the comma mark read "-5497558138,87 to 5497558138,87".
  const auto limit = static_cast<std::uint64_t>(SignedFieldLimit(Len));
  const std::optional<std::uint64_t> units = ScaleDecimal(*value, Dec);
  if (!units || *units > limit) {
    const std::string max = UnitsText(limit, Dec, mark);
    throw EPackError(Field, *text, RangeText("-" + max, max));
  }
  // Checked only after the range, so a refused value gives just the error and no warning.
  if (DecimalPlaces(*value) > Dec) {
    Warn(Field, *text, "is rounded to " + std::to_string(Dec) + " decimals");
  }
  return *value;
}

std::int64_t TFieldReader::Whole(TFieldName Field, std::int64_t Min, std::int64_t Max) const {
  const std::string* text = Find(Field.Number);
  if (!text || text->empty()) return 0;
  const std::optional<std::int64_t> value = ReadIntegerText(*text);
  if (!value) throw EPackError(Field, *text, "is not a whole number");
  // ReadIntegerText clamps an overlong number to a 64-bit limit, so it fails here as out of range
  // rather than wrapping.
  if (*value < Min || *value > Max) {
    throw EPackError(Field, *text, RangeText(std::to_string(Min), std::to_string(Max)));
  }
  return *value;
}

std::string TFieldReader::Text(TFieldName Field, int Width) const {
  const std::string* text = Find(Field.Number);
  if (!text) return std::string();
  // Only the warnings need the characters.
  if (FWarnings == nullptr) return *text;
  // Counted in characters, not UTF-8 bytes: a 40-character text with Width 38 warns "is cut to 38
  // characters". Only the first Width characters are checked, since the rest are not sent.
  const std::u32string characters = platform::Utf8ToUtf32(*text);
  const std::size_t sent = std::min(characters.size(), static_cast<std::size_t>(Width));
  std::u32string hidden;
  for (std::size_t i = 0; i < sent; ++i) {
    const char32_t character = characters[i];
    if (!CanShow(character) && hidden.find(character) == std::u32string::npos) hidden += character;
  }
  if (characters.size() > sent) {
    Warn(Field, *text, "is cut to " + std::to_string(Width) + " characters");
  }
  if (!hidden.empty()) {
    std::string names;
    for (const char32_t character : hidden)
      names += (names.empty() ? "" : ", ") + CharacterName(character);
    Warn(Field, *text,
         "has characters the register cannot show (" + names + "); they are sent as \"?\"");
  }
  // The text comes back whole; the checks above only decide the warnings.
  return *text;
}

std::string TFieldReader::ItemCode(TFieldName Field, std::size_t MaxDigits) const {
  const std::string* text = Find(Field.Number);
  if (!text) return std::string();
  std::string_view rest = *text;
  // Example: " 123 45" skips the leading blank, keeps "123" and warns that "45" is not sent; "12a"
  // throws, as a non-blank follows the digits; a field of only blanks gives an empty code.
  while (!rest.empty() && IsBlank(rest.front()))
    rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
    ++end;
  const std::string digits(rest.substr(0, end));
  rest.remove_prefix(end);
  if (!rest.empty() && !IsBlank(rest.front())) {
    throw EPackError(Field, *text, "is not a string of digits");
  }
  if (digits.size() > MaxDigits) {
    throw EPackError(Field, *text, "has more than " + std::to_string(MaxDigits) + " digits");
  }
  while (!rest.empty() && IsBlank(rest.front()))
    rest.remove_prefix(1);
  if (!rest.empty()) {
    Warn(Field, *text, "ends at the blank: \"" + std::string(rest) + "\" is not sent");
  }
  return digits;
}

void TFieldReader::Warn(TFieldName Field, const std::string& Value, std::string Cause) const {
  if (FWarnings) FWarnings->push_back({Field.Number, Field.Name, Value, std::move(Cause)});
}

}  // namespace danvore
