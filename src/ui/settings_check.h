// The apply step's checks, made on a copy of the settings: the shared
// configuration changes only once every check has passed, so a refused
// setting is never kept (and never saved by the worker's next write).
#pragma once

#include <cstdint>
#include <string>

namespace danvore {
class TIniConfig;
}

namespace danvore::ui {

// The settings form as the operator left it.
struct TSettingsForm {
  int ConnType = 0;  // 0 serial, 1 Ethernet, 2 USB
  std::string Address;
  bool AddressWhole = false;  // the address field holds a whole address
  std::string PortText;
  std::string PortName;    // empty: none selected
  std::string BaudRate;    // empty: none selected
  std::string InEncoding;  // empty: none selected
  std::string OutEncoding;
  std::string Path;
  int Decimal = -1;  // position in the decimal list, -1: none selected
  bool AllVoid = false;
  bool ClearFiles = false;
  bool Boot = false;
};

// The settings that the apply step stores.
struct TSettings {
  std::int32_t ConnKind = 0;
  std::string Host;
  std::int32_t Port = 0;
  std::string InEncodingName;
  std::string OutEncodingName;
  std::string SourceDataPath;
  std::int32_t DecimalType = 0;
  bool AllVoidBeforeProcessFile = false;
  bool ClearFiles = false;
  bool BootWithWindow = false;
};

// The control that a refusal sends the focus to.
enum TSettingsField : std::uint8_t {
  sfNone = 0,
  sfAddress,
  sfPort,
  sfPortName,
  sfBaudRate,
  sfInEncoding,
  sfOutEncoding,
  sfPath,
  sfDecimal
};

struct TSettingsRefusal {
  const char* Message = nullptr;  // null: every check passed
  TSettingsField Field = sfNone;
};

// The checks of the apply step, in its order, filling Settings from Form.
// The watched folder is created with its parents when missing, as the
// apply step does.
TSettingsRefusal CheckSettings(const TSettingsForm& Form, TSettings& Settings);
// Current: the stored settings of Config. Caller holds Config's guard.
TSettings CurrentSettings(const TIniConfig& Config);
// Puts Settings into Config under its guard and writes Config.Ini. When the
// file cannot be written the previous values return to Config and the
// error propagates.
void CommitSettings(TIniConfig& Config, const TSettings& Settings);

}  // namespace danvore::ui
