/*
 * Checks the settings form and stores the accepted settings. CheckSettings fills a TSettings copy
 * field by field in a fixed order and stops at the first refusal, naming the message and the
 * control to focus; the transport checks depend on the connection type. CommitSettings then copies
 * the result into TIniConfig under its hold and writes the file, restoring the previous values
 * when the write throws.
 */
#include "ui/settings_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/config.h"
#include "core/trim.h"
#include "platform/fs.h"
#include "ui/texts.h"

namespace danvore::ui {

namespace {

// A USB connection stores these two fixed numbers, the first as Host text and the second as Port.
constexpr int kUsbProductId = 22352;
constexpr int kUsbVendorId = 1155;
// Used when the baud rate text is not entirely an integer.
constexpr int kDefaultBaudRate = 9600;

// A numeric field's value with any fraction cut off, kept within 32 bits;
// either decimal mark is taken.
std::int32_t TruncatedValue(std::string text) {
  // A comma becomes a point, so "12,7" gives 12 and "-3.9" gives -3 after truncation.
  std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text that is not entirely a number, or is NaN, gives 0. Out-of-range values clamp, so "1e12"
  // gives 2147483647.
  if (error != std::errc() || end != text.data() + text.size() || std::isnan(value)) return 0;
  const double limit = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(std::clamp(value, -limit - 1, limit)));
}

std::int32_t BaudRateValue(const std::string& text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Partial text such as "9600x", or a value outside 32 bits, falls back to 9600.
  return error == std::errc() && end == text.data() + text.size() ? value : kDefaultBaudRate;
}

TSettingsRefusal Refuse(const char* Message, TSettingsField Field) {
  return {Message, Field};
}

TSettingsRefusal CheckTransport(const TSettingsForm& Form, TSettings& Settings) {
  Settings.ConnKind = Form.ConnType;
  if (Form.ConnType == 2) {
    Settings.Host = std::to_string(kUsbProductId);
    Settings.Port = kUsbVendorId;
  } else if (Form.ConnType == 1) {
    // The field holds half-typed text too ("192.168."): only a whole
    // address may be saved.
    if (Form.Address.empty() || !Form.AddressWhole) return Refuse(kIpEmpty, sfAddress);
    if (Form.PortText.empty()) return Refuse(kPortEmpty, sfPort);
    Settings.Host = Form.Address;
    // The port is not range-checked; "80.5" stores 80.
    Settings.Port = TruncatedValue(Form.PortText);
  } else if (Form.ConnType == 0) {
    if (Form.PortName.empty()) return Refuse(kPortNameEmpty, sfPortName);
    if (Form.BaudRate.empty()) return Refuse(kBaudRateEmpty, sfBaudRate);
    Settings.Host = Form.PortName;
    Settings.Port = BaudRateValue(Form.BaudRate);
  }
  // A connection type other than 0, 1 or 2 sets only ConnKind and refuses nothing.
  return {};
}

}  // namespace

TSettingsRefusal CheckSettings(const TSettingsForm& Form, TSettings& Settings) {
  // The transport is checked first, so its refusal comes before any later field's. On any refusal,
  // Settings may already be partly filled.
  if (const TSettingsRefusal refusal = CheckTransport(Form, Settings); refusal.Message != nullptr)
    return refusal;
  if (Form.InEncoding.empty()) return Refuse(kInEncodingEmpty, sfInEncoding);
  Settings.InEncodingName = Form.InEncoding;
  if (Form.OutEncoding.empty()) return Refuse(kOutEncodingEmpty, sfOutEncoding);
  Settings.OutEncodingName = Form.OutEncoding;
  // The trimmed path is both what is checked and what is stored.
  Settings.SourceDataPath = std::string(TrimControls(Form.Path));
  if (Settings.SourceDataPath.empty()) return Refuse(kPathEmpty, sfPath);
  // The folder is created before the decimal check, so a later refusal leaves the created folder
  // in place.
  if (!platform::ForceDirectories(Settings.SourceDataPath)) return Refuse(kPathInvalid, sfPath);
  if (Form.Decimal < 0) return Refuse(kDecimalEmpty, sfDecimal);
  Settings.DecimalType = Form.Decimal;
  Settings.AllVoidBeforeProcessFile = Form.AllVoid;
  Settings.ClearFiles = Form.ClearFiles;
  Settings.BootWithWindow = Form.Boot;
  return {};
}

namespace {

// The stored settings from one holder to the other: TIniConfig and TSettings
// name them alike.
template <typename From, typename To>
void CopySettings(const From& Source, To& Target) {
  Target.ConnKind = Source.ConnKind;
  Target.Host = Source.Host;
  Target.Port = Source.Port;
  Target.InEncodingName = Source.InEncodingName;
  Target.OutEncodingName = Source.OutEncodingName;
  Target.SourceDataPath = Source.SourceDataPath;
  Target.DecimalType = Source.DecimalType;
  Target.AllVoidBeforeProcessFile = Source.AllVoidBeforeProcessFile;
  Target.ClearFiles = Source.ClearFiles;
  Target.BootWithWindow = Source.BootWithWindow;
}

}  // namespace

TSettings CurrentSettings(const TIniConfig& Config) {
  TSettings settings;
  CopySettings(Config, settings);
  return settings;
}

void CommitSettings(TIniConfig& Config, const TSettings& Settings) {
  // The hold is kept until return, covering the copy, the write and any restore.
  const auto hold = Config.Hold();
  const TSettings previous = CurrentSettings(Config);
  CopySettings(Settings, Config);
  try {
    Config.WriteConfig();
  } catch (...) {
    // Config gets its earlier values back before the exception is rethrown.
    CopySettings(previous, Config);
    throw;
  }
}

}  // namespace danvore::ui
