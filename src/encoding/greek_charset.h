// The register's single-byte Greek character set: Greek letters at their
// ISO 8859-7 places, plus the euro, drachma and bullet signs.
#pragma once

#include <cstdint>

namespace danvore {

// Whether the register shows this character: its byte reads back as the same
// character. Greek letters, ASCII, the euro, drachma and bullet signs can be
// shown; Latin-1 letters such as "é" (whose byte is a Greek letter), U+FFFD,
// control characters the register reads otherwise, and everything beyond the
// set cannot.
bool CanShow(char32_t character);

// The register byte of one character; '?' for a character it cannot show, so
// that the receipt prints what the answer file shows instead of another
// letter.
std::uint8_t GreekByteOf(char32_t character);

// The character of one register byte. Byte 0x00 carries no character and
// gives u'\0'.
char16_t GreekCharOf(std::uint8_t byte);

}  // namespace danvore
