// Text encodings of command and answer files: the six choices of the
// settings window, by list position.
#pragma once

#include <memory>
#include <string>

namespace danvore {

class TTextEncoding {
 public:
  virtual ~TTextEncoding() = default;
  // Bytes of a command file to UTF-8 text. Never fails: bytes the code page
  // does not define become U+FFFD. A file that starts with the UTF-8
  // byte-order mark is UTF-8 whatever the choice (no code page offered here
  // starts a command line with those three bytes); the mark, and any
  // repetition of it, is not part of the text.
  virtual std::string Decode(const std::string& bytes) const = 0;
  // UTF-8 text to bytes; characters the code page cannot represent become its
  // replacement character. No byte-order mark, for UTF-8 too: the programs
  // that read answer files take the first line as it stands.
  virtual std::string Encode(const std::string& text) const = 0;
  // The code page number (0 for the system's default code page).
  virtual int CodePage() const = 0;
};

// Position 0 "Default" (the system's ANSI code page / the locale's charset,
// UTF-8 under the C and POSIX locales), 1 "ASCII" (20127), 2 "437", 3 "737",
// 4 "1253", 5 "UTF-8" (65001); any other position gives the default code
// page.
std::unique_ptr<TTextEncoding> MakeTextEncoding(int position);

constexpr int kEncodingChoiceCount = 6;
constexpr int kUtf8EncodingPosition = 5;
// The list of choices, in order, as the settings window shows them.
const char* const* EncodingChoices();  // kEncodingChoiceCount entries
// Position of a choice by its text, compared without regard to case; "UTF8"
// is taken for "UTF-8". -1 when none.
int EncodingPosition(const std::string& name);

}  // namespace danvore
