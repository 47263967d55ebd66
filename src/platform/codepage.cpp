#include "platform/codepage.h"

#include "platform/utf.h"

namespace danvore::platform {

namespace {

// US-ASCII is done here on every platform: Windows reads bytes above 0x7F of
// code page 20127 as their low seven bits, which would invent characters.
std::string AsciiToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string Utf8ToAscii(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(std::string(text));
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                      units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (pair) ++i;
    out += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return out;
}

// UTF-8 is done here on every platform too, so that both read a malformed
// byte the same way: as one U+FFFD.
bool IsUtf8(int codePage) {
  return codePage == kUtf8CodePage ||
         (codePage == kDefaultCodePage && detail::DefaultCodePageIsUtf8());
}

std::string CleanUtf8(std::string_view text) {
  return Utf32ToUtf8(Utf8ToUtf32(std::string(text)));
}

}  // namespace

std::string CodePageToUtf8(int codePage, std::string_view bytes) {
  if (IsUtf8(codePage)) return CleanUtf8(bytes);
  if (codePage != kAsciiCodePage) {
    if (auto text = detail::NativeCodePageToUtf8(codePage, bytes)) return *std::move(text);
  }
  return AsciiToUtf8(bytes);
}

std::string Utf8ToCodePage(int codePage, std::string_view text) {
  if (IsUtf8(codePage)) return CleanUtf8(text);
  if (codePage != kAsciiCodePage) {
    if (auto bytes = detail::NativeUtf8ToCodePage(codePage, text)) return *std::move(bytes);
  }
  return Utf8ToAscii(text);
}

}  // namespace danvore::platform
