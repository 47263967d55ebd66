/*
 * Converts text between UTF-8, UTF-16 and UTF-32. All UTF-8 input goes through DecodeOne, which
 * turns each byte that does not fit into U+FFFD and steps past it; all UTF-8 output goes through
 * AppendUtf8, after the callers have replaced surrogates and values above U+10FFFF. Surrogate
 * pairs are built and joined here for UTF-16. IsValidUtf8 reuses the decoder and tells a real
 * encoded U+FFFD apart from a replacement.
 */
#include "platform/utf.h"

namespace danvore::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; malformed input yields U+FFFD and
// consumes one byte so that no byte is ever lost or read twice.
char32_t DecodeOne(const std::string& text, std::size_t& i) {
  // The cast makes bytes from 0x80 up compare as 128–255 instead of negative.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  // 110xxxxx leads two bytes, 1110xxxx three, 11110xxx four; a continuation byte or 0xF8 and above
  // falls to the else.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // The last continuation byte sits at i + extra: with size 3, i 1 and extra 2 the sequence is cut
  // short.
  if (i + extra >= text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // E2 82 AC: cp 0x2, then 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest code point for each length; anything below is overlong, so C0 80 gives 0 < 0x80
  // and is replaced.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  // Never more UTF-16 units than UTF-8 bytes: four bytes make two units, shorter sequences one.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = DecodeOne(text, i);
    if (cp >= 0x10000) {
      // U+1F600: minus 0x10000 gives 0xF600; 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF =
      // 0x200 gives DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::u32string Utf8ToUtf32(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size())
    out += DecodeOne(text, i);
  return out;
}

std::string Utf32ToUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t cp : text) {
    // Only encodable values reach AppendUtf8; others become U+FFFD.
    const bool valid = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    AppendUtf8(out, valid ? cp : kReplacement);
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  static constexpr char kEncodedReplacement[] = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    // A U+FFFD from the decoder is fine only when the text itself holds EF BF BD at that position.
    if (DecodeOne(text, i) == kReplacement && text.compare(at, 3, kEncodedReplacement) != 0)
      return false;
  }
  return true;
}

}  // namespace danvore::platform
