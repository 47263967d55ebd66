// The serial baud-rate scan of the link: probes the register at every rate
// of the table until it answers, then settles on the configured rate.
#include "link/hecr_link.h"

namespace danvore {

const TBaudRateCode BaudRateCodes[6] = {{9600, 0},  {115200, 4}, {19200, 1},
                                        {38400, 2}, {57600, 3},  {230400, 5}};

std::uint8_t BaudRateCode(std::int32_t rate) {
  for (const TBaudRateCode& pair : BaudRateCodes) {
    if (pair.Rate == rate) return pair.Code;
  }
  return 1;
}

bool THecrLink::Connect(std::int32_t CmdID, const std::string& EcrID) {
  return DoConnect(CmdID, EcrID);
}

bool THecrLink::DoConnect(std::int32_t CmdID, const std::string& EcrID) {
  if (FConnected || ConnParams.Mode != cmCOM) return true;
  const std::int32_t saved = ConnParams.Port;
  const std::uint8_t code = BaudRateCode(saved);
  // The configured rate is back in the settings however the scan ends, and
  // a scan that found nothing leaves the port closed, never open at the last
  // rate it probed.
  struct TEndOfScan {
    THecrLink& Link;
    std::int32_t Port;
    ~TEndOfScan() {
      Link.ConnParams.Port = Port;
      if (!Link.FConnected) Link.Close();
    }
  } endOfScan{*this, saved};
  for (const TBaudRateCode& pair : BaudRateCodes) {
    if (FTerminated) return false;
    Close();
    ConnParams.Port = pair.Rate;
    Open();
    if (SendBaudProbe(CmdID, code, EcrID)) {
      Close();
      ConnParams.Port = saved;
      Open();
      FConnected = true;
      return true;
    }
  }
  return false;
}

bool THecrLink::SendBaudProbe(std::int32_t CommandID, std::uint8_t code, const std::string& EcrID) {
  try {
    TBytes payload{code, 0};
    return SendBuffer(CommandID, payload, 0, 1, 500, 1, EcrID).Code == rcSuccess;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace danvore
