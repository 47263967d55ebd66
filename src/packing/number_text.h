// Numbers in the fields of command files, read the same on every computer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "packing/packer.h"

namespace danvore {

// Grammar of a decimal field, after "," and "." are mapped by `type` (the one
// it names is the decimal mark, the other a grouping mark, which is refused):
//   [blanks] [+|-] digits [mark [digits]] [e|E [+|-] digits] [blanks]
// where the digits before or after the mark may be left out, not both. Blanks
// are spaces and tabs; infinities, NaN and hexadecimal forms are refused.
// Nothing for anything else, and for a value out of the range of a double.
std::optional<double> ReadDecimalText(std::string_view text, TDecimalType type);

// [blanks] [+|-] digits [blanks]; nothing for anything else (a decimal or
// grouping mark, an exponent). A number beyond 64 bits reads as the nearest
// 64-bit limit, which no field holds.
std::optional<std::int64_t> ReadIntegerText(std::string_view text);

}  // namespace danvore
