/*
 * Keeps an INI file as its list of lines and edits it in place. LoadFromFile decodes the bytes to
 * UTF-8: UTF-16 when a byte-order mark says so, valid UTF-8 as it is, and anything else through
 * the default code page. Parse then splits the text into FLines and records whether the lines
 * ended with CR LF; Text and SaveToFile join them back with that ending. Read and Write find lines
 * through FindSection, which ends a section at the next header, and FindKey, which scans that
 * range for the first uncommented name=value line. Lines gives a parsed view of every meaningful
 * line.
 */
#include "core/ini_file.h"

#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/utf.h"

namespace danvore {

namespace {

// Only space and tab count as blanks; Parse has already removed the CR at each line end.
bool IsBlankChar(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankChar(text[begin]))
    ++begin;
  while (end > begin && IsBlankChar(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

// Letters outside ASCII are left as they are, so names that differ only in the case of non-ASCII
// letters do not match.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The name of a "[name]" header line, or nothing for any other line.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  // Text after the first ']' is ignored, so "[System] ; note" names System and "[a]b]" names "a".
  const std::size_t close = text.find(']');
  if (close == std::string::npos) return std::nullopt;
  // Blanks inside the brackets are trimmed, so "[ System ]" names System; "[]" gives an empty
  // name.
  return Trim(text.substr(1, close - 1));
}

// Callers pass trimmed text, so an indented ';' or '#' line is also a comment.
bool IsComment(const std::string& text) {
  return !text.empty() && (text.front() == ';' || text.front() == '#');
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

std::string Utf16Text(const std::string& bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Starts at byte 2 to skip the byte-order mark, and a trailing odd byte is ignored. For example,
  // the pair 0x41 0x00 read little-endian gives unit 0x0041.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(
        static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return platform::Utf16ToUtf8(units);
}

// The file as UTF-8, which this program writes. A file saved as "Unicode"
// by an editor (UTF-16 with its byte-order mark) or left by an older program
// in the system's code page is read as such, so that its folder names keep
// their letters; the next write stores it as UTF-8.
std::string FileText(const std::string& bytes) {
  if (bytes.starts_with("\xFF\xFE")) return Utf16Text(bytes, false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16Text(bytes, true);
  // Valid UTF-8, plain ASCII included, is kept as it is; only other bytes are taken as the default
  // code page.
  if (platform::IsValidUtf8(bytes)) return bytes;
  return platform::CodePageToUtf8(platform::kDefaultCodePage, bytes);
}

}  // namespace

void TIniDocument::Parse(const std::string& text) {
  FLines.clear();
  std::size_t pos = 0;
  // Every leading mark is skipped, not just the first.
  while (text.compare(pos, 3, kUtf8Bom) == 0)
    pos += 3;
  bool sawLineFeed = false;
  bool sawCrLf = false;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!last) sawLineFeed = true;
    // A CR before the break, or closing the last line, ends the line.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      sawCrLf = true;
    }
    FLines.push_back(std::move(line));
    // end + 1 steps past the LF; after the last line it passes size() and the loop ends. A text
    // ending in LF therefore yields no empty last line: "a\n" gives the single line "a".
    pos = end + 1;
  }
  // A text with no LF at all (one line or empty) takes CR LF, as a new document does. In
  // "a\nb\r\n" one CR LF line is enough to choose CR LF.
  FCrLf = sawCrLf || !sawLineFeed;
}

std::string TIniDocument::Text() const {
  std::string text;
  // Every line gets a break, the last included, so a file whose last line had none gains one on
  // save.
  const char* lineBreak = FCrLf ? "\r\n" : "\n";
  for (const std::string& line : FLines) {
    text += line;
    text += lineBreak;
  }
  return text;
}

bool TIniDocument::LoadFromFile(const std::string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) {
    Parse(std::string());
    // Either way the document is empty. The result is true only when nothing exists at the path,
    // so a missing file loads as empty, while an unreadable file or a directory reports failure.
    return !platform::FileExists(path) && !platform::DirectoryExists(path);
  }
  Parse(FileText(bytes));
  return true;
}

bool TIniDocument::SaveToFile(const std::string& path) const {
  return platform::WriteFileAtomic(path, Text());
}

std::optional<TIniDocument::TSectionRange> TIniDocument::FindSection(
    const std::string& section) const {
  // Only the first matching header counts; a later section with the same name is never read or
  // written.
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const auto name = SectionName(FLines[i]);
    if (!name || !SameName(*name, section)) continue;
    std::size_t end = i + 1;
    // The range runs to the next header of any name, so blank and comment lines at the section's
    // end belong to it.
    while (end < FLines.size() && !SectionName(FLines[end]))
      ++end;
    return TSectionRange{i + 1, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> TIniDocument::FindKey(const TSectionRange& range,
                                                 const std::string& key) const {
  for (std::size_t i = range.Begin; i < range.End; ++i) {
    const std::string text = Trim(FLines[i]);
    if (IsComment(text)) continue;
    const std::size_t equals = text.find('=');
    // A line without '=' is skipped. The name is trimmed, so "  Port = 1" matches key Port.
    if (equals != std::string::npos && SameName(Trim(text.substr(0, equals)), key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniDocument::Read(const std::string& section,
                                              const std::string& key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const auto line = FindKey(*range, key);
  if (!line) return std::nullopt;
  const std::string& text = FLines[*line];
  // Only the first '=' splits the line, so "Path = a=b" reads as "a=b".
  return Trim(text.substr(text.find('=') + 1));
}

bool TIniDocument::Write(const std::string& section, const std::string& key,
                         const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  const auto range = FindSection(section);
  if (!range) {
    // Non-blank text before the new section gets a blank line between them; none is added to an
    // empty document or after a blank last line.
    if (!FLines.empty() && !Trim(FLines.back()).empty()) FLines.emplace_back();
    FLines.push_back("[" + section + "]");
    FLines.push_back(key + "=" + value);
    return true;
  }
  if (const auto line = FindKey(*range, key)) {
    // The key keeps the spelling the file gave it.
    const std::string& text = FLines[*line];
    // Everything after '=' is replaced. The name is trimmed, so any indentation of the line is
    // lost.
    FLines[*line] = Trim(text.substr(0, text.find('='))) + "=" + value;
    return true;
  }
  // After the section's last non-blank line, so that a blank line before
  // the next section stays where it is.
  std::size_t insertAt = range->End;
  // For example, with lines "Port=1", a blank line and then the next header, End points at the
  // header; insertAt steps back over the blank so the key lands right after "Port=1".
  while (insertAt > range->Begin && Trim(FLines[insertAt - 1]).empty())
    --insertAt;
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), key + "=" + value);
  return true;
}

std::vector<TIniLine> TIniDocument::Lines() const {
  std::vector<TIniLine> lines;
  std::string section;
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const std::string text = Trim(FLines[i]);
    if (text.empty() || IsComment(text)) continue;
    TIniLine line;
    // The count includes blank and comment lines, so Number matches the line's position in the
    // file text.
    line.Number = static_cast<int>(i + 1);
    if (const auto name = SectionName(text)) {
      // A header sets Section for the lines after it; lines before any header have an empty
      // Section.
      section = *name;
      line.Kind = TIniLine::ikSection;
    } else if (const std::size_t equals = text.find('='); equals != std::string::npos) {
      line.Kind = TIniLine::ikKey;
      line.Key = Trim(text.substr(0, equals));
      line.Value = Trim(text.substr(equals + 1));
    } else {
      // A line that is neither a header nor name=value keeps Kind ikOther, with its whole trimmed
      // text in Value.
      line.Value = text;
    }
    line.Section = section;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace danvore
