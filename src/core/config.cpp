/*
 * Reads and writes the bridge's settings through a TIniDocument, and keeps one process-wide
 * TIniConfig. ReadConfig and GetPassWord each load the file again into a local document and parse
 * integers with ParseIniInteger. A key that is missing or not a number falls back to a default.
 * WriteConfig loads the file, overwrites the twelve System keys and saves the whole document. All
 * three hold the instance's recursive guard for their whole run, and GetConfig creates the
 * instance lazily under its own mutex.
 */
#include "core/config.h"

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/format.h"
#include "core/ini_file.h"
#include "core/program_dir.h"

namespace danvore {

namespace {

// Section names: System holds the settings, Clerk the per-clerk passwords that GetPassWord looks
// up.
constexpr const char* kSystem = "System";
constexpr const char* kClerk = "Clerk";

// Hex letters of either case count only in base 16, so "1a" is rejected as a decimal number.
bool IsDigit(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Called only after IsDigit accepted c, so anything that is neither a decimal digit nor a
// lowercase hex letter is an uppercase hex letter.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(const std::string& text) {
  std::size_t pos = 0;
  int base = 10;
  bool negative = false;
  // The prefix needs at least one character after it, so "0x" alone fails at 'x' as a decimal
  // digit. Hex takes no sign: "-0x1" fails at its 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    pos = 2;
  } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    pos = 1;
  }
  // An empty text or a lone sign has no digits and is rejected.
  if (pos >= text.size()) return std::nullopt;
  // Hex may use all 32 bits. A negative decimal may reach 2147483648 so that -2147483648 parses,
  // while a positive one stops at 2147483647.
  const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
  std::int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    if (!IsDigit(text[pos], base)) return std::nullopt;
    value = value * base + DigitValue(text[pos]);
    // Checked after every digit, so value never grows past limit*16+15 and the int64 cannot
    // overflow.
    if (value > limit) return std::nullopt;
  }
  if (negative) value = -value;
  // The uint32 step maps hex above 0x7FFFFFFF to negatives, so 0x80000000 becomes -2147483648. A
  // negative decimal keeps its value.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

namespace {

// A missing key and a text that ParseIniInteger rejects both give fallback, so "Port=abc" reads as
// the caller's default.
std::int32_t ReadInteger(const TIniDocument& ini, const char* section, const std::string& key,
                         std::int32_t fallback) {
  const auto text = ini.Read(section, key);
  if (!text) return fallback;
  return ParseIniInteger(*text).value_or(fallback);
}

std::string ReadString(const TIniDocument& ini, const char* key, const char* fallback) {
  return ini.Read(kSystem, key).value_or(fallback);
}

// Any nonzero integer is true. A non-numeric value such as "yes" falls back to the default rather
// than counting as true.
bool ReadBool(const TIniDocument& ini, const char* key, bool fallback) {
  return ReadInteger(ini, kSystem, key, fallback ? 1 : 0) != 0;
}

std::string IntText(std::int32_t value) {
  return std::to_string(value);
}

std::string BoolText(bool value) {
  return value ? "1" : "0";
}

// Function-local statics are built on first call, so both exist before any caller reaches them.
std::mutex& InstanceLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TIniConfig>& Instance() {
  static std::unique_ptr<TIniConfig> instance;
  return instance;
}

}  // namespace

TIniConfig::TIniConfig(std::string iniPath) : FIniPath(std::move(iniPath)) {}

void TIniConfig::ReadConfig() {
  // Held across the whole load, so another thread holding the guard never sees some fields updated
  // and others not.
  const auto hold = Hold();
  TIniDocument ini;
  // The result is ignored: an unreadable file parses as an empty document, so every field takes
  // its default.
  ini.LoadFromFile(FIniPath);
  ConnKind = ReadInteger(ini, kSystem, "ConnKind", 0);
  Host = ReadString(ini, "Host", "COM1");
  Port = ReadInteger(ini, kSystem, "Port", 9600);
  InEncodingName = ReadString(ini, "InEncodingName", "Default");
  OutEncodingName = ReadString(ini, "OutEncodingName", "Default");
  SourceDataPath = ReadString(ini, "SourceDataPath", "");
  AnswerPath = ReadString(ini, "AnswerPath", "");
  AllVoidBeforeProcessFile = ReadBool(ini, "AllVoidBeforeProcessFile", true);
  BootWithWindow = ReadBool(ini, "BootWithWindow", false);
  LastClerkID = ReadInteger(ini, kSystem, "LastClerkID", 1);
  LastClerkPassWord = ReadInteger(ini, kSystem, "LastClerkPassWord", 0);
  DecimalType = ReadInteger(ini, kSystem, "DecimalType", 0);
  ZPrintNow = ReadBool(ini, "ZPrintNow", true);
  ZTransfer = ReadString(ini, "ZTransfer", kZTransferConfirm);
  QuestionTimeOut = ReadInteger(ini, kSystem, "QuestionTimeOut", 60);
  LogKeepDays = ReadInteger(ini, kSystem, "LogKeepDays", kDefaultLogKeepDays);
  // Held in memory only; the next WriteConfig stores it.
  if (AnswerPath.empty()) AnswerPath = DefaultAnswerPath();
}

void TIniConfig::WriteConfig() {
  // One error object serves every failing step below, so each throws the same message.
  const std::runtime_error failure(Format("Unable to write to %s", FIniPath));
  const auto hold = Hold();
  TIniDocument ini;
  // A file that exists but cannot be read must not be replaced by a copy
  // that lost its other sections.
  if (!ini.LoadFromFile(FIniPath)) throw failure;
  // ZPrintNow, ZTransfer, QuestionTimeOut, LogKeepDays and ClearFiles are not listed, so the file
  // keeps whatever it holds for them.
  const std::pair<const char*, std::string> keys[] = {
      {"ConnKind", IntText(ConnKind)},
      {"Host", Host},
      {"Port", IntText(Port)},
      {"InEncodingName", InEncodingName},
      {"OutEncodingName", OutEncodingName},
      {"SourceDataPath", SourceDataPath},
      {"AnswerPath", AnswerPath},
      {"BootWithWindow", BoolText(BootWithWindow)},
      {"AllVoidBeforeProcessFile", BoolText(AllVoidBeforeProcessFile)},
      {"LastClerkID", IntText(LastClerkID)},
      {"LastClerkPassWord", IntText(LastClerkPassWord)},
      {"DecimalType", IntText(DecimalType)},
  };
  // A value with a line break is refused before anything reaches the disk,
  // so the file keeps its previous content.
  for (const auto& [key, value] : keys)
    if (!ini.Write(kSystem, key, value)) throw failure;
  if (!ini.SaveToFile(FIniPath)) throw failure;
}

std::int32_t TIniConfig::GetPassWord(std::int32_t ClerkID) const {
  const auto hold = Hold();
  TIniDocument ini;
  // The file is read on every call, so a password changed in the file is seen without ReadConfig.
  // A missing file gives 0.
  ini.LoadFromFile(FIniPath);
  // For example, ClerkID 3 looks up key "ClerkID3" in section Clerk.
  return ReadInteger(ini, kClerk, Format("ClerkID%d", ClerkID), 0);
}

TIniConfig& GetConfig() {
  std::lock_guard<std::mutex> lock(InstanceLock());
  // The new instance is only bound to its path; nothing is read until a caller runs ReadConfig.
  if (!Instance()) Instance() = std::make_unique<TIniConfig>(ConfigFilePath());
  return *Instance();
}

void FreeConfig() {
  std::lock_guard<std::mutex> lock(InstanceLock());
  // Destroys the object that references returned by earlier GetConfig calls point to.
  Instance().reset();
}

}  // namespace danvore
