// UTF-8 <-> UTF-16 conversions for the places that speak of code units, and
// UTF-8 <-> code points for those that speak of characters.
#pragma once

#include <string>

namespace danvore::platform {

// Malformed UTF-8 becomes U+FFFD, one per byte that does not fit.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
std::u32string Utf8ToUtf32(const std::string& text);
std::string Utf32ToUtf8(const std::u32string& text);
// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);

}  // namespace danvore::platform
