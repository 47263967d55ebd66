/*
 * Builds text encodings from a fixed list of names whose positions index both the name table and
 * the code-page table. Each encoding converts between UTF-8 and its code page through the platform
 * functions. A position outside the list falls back to the default code page, and names are
 * matched without regard to case.
 */
#include "encoding/text_encoding.h"

#include <cctype>
#include <string_view>

#include "platform/codepage.h"

namespace danvore {

namespace {

constexpr const char* kChoices[kEncodingChoiceCount] = {"Default", "ASCII", "437",
                                                        "737",     "1253",  "UTF-8"};
constexpr int kCodePages[kEncodingChoiceCount] = {
    platform::kDefaultCodePage, platform::kAsciiCodePage, 437, 737, 1253, platform::kUtf8CodePage};
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

class TCodePageEncoding final : public TTextEncoding {
 public:
  explicit TCodePageEncoding(int codePage) : codePage_(codePage) {}

  std::string Decode(const std::string& bytes) const override {
    std::string_view rest = bytes;
    // Any leading UTF-8 byte order mark, even a repeated one, is removed and makes the text decode
    // as UTF-8 whatever code page was chosen.
    while (rest.starts_with(kUtf8Bom))
      rest.remove_prefix(kUtf8Bom.size());
    const bool marked = rest.size() != bytes.size();
    return platform::CodePageToUtf8(marked ? platform::kUtf8CodePage : codePage_, rest);
  }
  std::string Encode(const std::string& text) const override {
    return platform::Utf8ToCodePage(codePage_, text);
  }
  int CodePage() const override { return codePage_; }

 private:
  int codePage_;
};

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  // The whole name must match: "utf-8" matches "UTF-8", but "UTF" does not.
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::unique_ptr<TTextEncoding> MakeTextEncoding(int position) {
  const bool listed = position >= 0 && position < kEncodingChoiceCount;
  return std::make_unique<TCodePageEncoding>(listed ? kCodePages[position]
                                                    : platform::kDefaultCodePage);
}

const char* const* EncodingChoices() {
  return kChoices;
}

int EncodingPosition(const std::string& name) {
  for (int i = 0; i < kEncodingChoiceCount; ++i) {
    if (SameIgnoringCase(name, kChoices[i])) return i;
  }
  // "UTF8" without the hyphen is also accepted for UTF-8; any other name gives -1.
  return SameIgnoringCase(name, "UTF8") ? kUtf8EncodingPosition : -1;
}

}  // namespace danvore
