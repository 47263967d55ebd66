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

constexpr int kUsbProductId = 22352;
constexpr int kUsbVendorId = 1155;
constexpr int kDefaultBaudRate = 9600;

// A numeric field's value with any fraction cut off, kept within 32 bits;
// either decimal mark is taken.
std::int32_t TruncatedValue(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || std::isnan(value)) return 0;
  const double limit = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(std::clamp(value, -limit - 1, limit)));
}

std::int32_t BaudRateValue(const std::string& text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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
    Settings.Port = TruncatedValue(Form.PortText);
  } else if (Form.ConnType == 0) {
    if (Form.PortName.empty()) return Refuse(kPortNameEmpty, sfPortName);
    if (Form.BaudRate.empty()) return Refuse(kBaudRateEmpty, sfBaudRate);
    Settings.Host = Form.PortName;
    Settings.Port = BaudRateValue(Form.BaudRate);
  }
  return {};
}

}  // namespace

TSettingsRefusal CheckSettings(const TSettingsForm& Form, TSettings& Settings) {
  if (const TSettingsRefusal refusal = CheckTransport(Form, Settings); refusal.Message != nullptr)
    return refusal;
  if (Form.InEncoding.empty()) return Refuse(kInEncodingEmpty, sfInEncoding);
  Settings.InEncodingName = Form.InEncoding;
  if (Form.OutEncoding.empty()) return Refuse(kOutEncodingEmpty, sfOutEncoding);
  Settings.OutEncodingName = Form.OutEncoding;
  Settings.SourceDataPath = std::string(TrimControls(Form.Path));
  if (Settings.SourceDataPath.empty()) return Refuse(kPathEmpty, sfPath);
  if (!platform::ForceDirectories(Settings.SourceDataPath)) return Refuse(kPathInvalid, sfPath);
  if (Form.Decimal < 0) return Refuse(kDecimalEmpty, sfDecimal);
  Settings.DecimalType = Form.Decimal;
  Settings.AllVoidBeforeProcessFile = Form.AllVoid;
  Settings.ClearFiles = Form.ClearFiles;
  Settings.BootWithWindow = Form.Boot;
  return {};
}

TSettings CurrentSettings(const TIniConfig& Config) {
  TSettings settings;
  settings.ConnKind = Config.ConnKind;
  settings.Host = Config.Host;
  settings.Port = Config.Port;
  settings.InEncodingName = Config.InEncodingName;
  settings.OutEncodingName = Config.OutEncodingName;
  settings.SourceDataPath = Config.SourceDataPath;
  settings.DecimalType = Config.DecimalType;
  settings.AllVoidBeforeProcessFile = Config.AllVoidBeforeProcessFile;
  settings.ClearFiles = Config.ClearFiles;
  settings.BootWithWindow = Config.BootWithWindow;
  return settings;
}

namespace {

void PutSettings(TIniConfig& Config, const TSettings& Settings) {
  Config.ConnKind = Settings.ConnKind;
  Config.Host = Settings.Host;
  Config.Port = Settings.Port;
  Config.InEncodingName = Settings.InEncodingName;
  Config.OutEncodingName = Settings.OutEncodingName;
  Config.SourceDataPath = Settings.SourceDataPath;
  Config.DecimalType = Settings.DecimalType;
  Config.AllVoidBeforeProcessFile = Settings.AllVoidBeforeProcessFile;
  Config.ClearFiles = Settings.ClearFiles;
  Config.BootWithWindow = Settings.BootWithWindow;
}

}  // namespace

void CommitSettings(TIniConfig& Config, const TSettings& Settings) {
  const auto hold = Config.Hold();
  const TSettings previous = CurrentSettings(Config);
  PutSettings(Config, Settings);
  try {
    Config.WriteConfig();
  } catch (...) {
    PutSettings(Config, previous);
    throw;
  }
}

}  // namespace danvore::ui
