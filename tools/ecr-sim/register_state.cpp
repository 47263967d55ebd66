/*
 * Carries out one register command per call: Execute turns the request code into a command id,
 * Dispatch hands it to the handler for that id, and each handler changes the state and builds the
 * reply. A handler that leaves the reply code at 0 gets the request's code back, while error
 * replies carry kErrorReplyCode. The status word is rebuilt on every status request from the
 * forced bits, the pending counts, the connect and error flags and the receipt state. Records of
 * finished printing pile up in FFinished until TakePrinted hands them over.
 */
#include "ecr-sim/register_state.h"

#include <algorithm>
#include <cstdio>

#include "ecr-sim/frame_codec.h"
#include "ecr-sim/payload_fields.h"
#include "encoding/codec.h"

namespace danvore::sim {

namespace {

// "ΛAΘOΣ" in the register's character set.
constexpr std::uint8_t kErrorMarker[] = {0xCB, 0x41, 0xC8, 0x4F, 0xD3};
constexpr std::uint8_t kFeMarker = 0xFE;

// Speeds named by the code byte of the baud-rate probe.
constexpr int kProbeRates[] = {9600, 19200, 38400, 57600, 115200, 230400};

// Exactly four unsigned numbers are required. Any trailing character makes sscanf return 5, which
// is refused. On failure, out is left untouched.
bool ParseDotted(const std::string& text, std::uint8_t out[4]) {
  unsigned parts[4] = {};
  char tail = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                  &tail) != 4) {
    return false;
  }
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(parts[i]);
  return true;
}

}  // namespace

TRegisterState::TRegisterState(const TRegisterSetup& setup)
    : FTransfer(setup.Transfer),
      FProperties(setup.Properties),
      FClerks(setup.Clerks),
      FBaud(setup.Baud),
      FReceiptDataOn(setup.ReceiptData) {
  // SetStatus runs first because it resets the pending counts. Counts given in the setup then
  // override the single record each status bit gives.
  SetStatus(setup.StatusBits, setup.StatusText);
  if (setup.PendingFirst > 0) FPendingFirst = setup.PendingFirst;
  if (setup.PendingSecond > 0) FPendingSecond = setup.PendingSecond;
}

// The payload is the optional 0xFE, the marker, a space and the decimal number. For example, 22
// gives 8 bytes, or 9 in the 0xFE form.
TRegisterReply TRegisterState::ErrorReply(int number, bool feForm) {
  TRegisterReply reply;
  reply.Code = kErrorReplyCode;
  const std::string digits = " " + std::to_string(number);
  TBytes& p = reply.Payload;
  p.resize((feForm ? 1 : 0) + std::size(kErrorMarker) + digits.size());
  auto out = p.begin();
  if (feForm) *out++ = kFeMarker;
  out = std::copy(std::begin(kErrorMarker), std::end(kErrorMarker), out);
  std::copy(digits.begin(), digits.end(), out);
  return reply;
}

void TRegisterState::SetStatus(std::uint16_t bits, const std::string& text) {
  // A set pending bit keeps an existing count but makes it at least 1; a clear bit zeroes it. Any
  // unread receipt data is dropped. The low four bits come from state, so only the higher ones are
  // kept as forced bits.
  FPendingFirst = (bits & kStatusPendingFirst) != 0 ? std::max(FPendingFirst, 1) : 0;
  FPendingSecond = (bits & kStatusPendingSecond) != 0 ? std::max(FPendingSecond, 1) : 0;
  FReceiptData.clear();
  FConnectRequired = (bits & kStatusConnectRequired) != 0;
  FErrorCondition = (bits & kStatusError) != 0;
  FForcedBits = bits & static_cast<std::uint16_t>(~0x0Fu);
  FStatusText = text;
}

void TRegisterState::SetPending(int first, int second) {
  FPendingFirst = std::max(first, 0);
  FPendingSecond = std::max(second, 0);
  FReceiptData.clear();
}

std::vector<TPrintRecord> TRegisterState::TakePrinted() {
  std::vector<TPrintRecord> finished;
  // The swap leaves FFinished empty, so each record is handed over exactly once.
  finished.swap(FFinished);
  return finished;
}

std::uint16_t TRegisterState::StatusWord() const {
  // The forced bits may include 0x10 or 0x20 even with no receipt open. The state can only add
  // bits to them.
  std::uint16_t word = FForcedBits;
  if (FPendingFirst > 0) word |= kStatusPendingFirst;
  if (PendingSecond() > 0) word |= kStatusPendingSecond;
  if (FConnectRequired) word |= kStatusConnectRequired;
  if (FErrorCondition) word |= kStatusError;
  if (ReceiptOpen()) word |= kStatusReceiptOpen;
  if (PaymentStarted()) word |= kStatusPaymentStarted;
  return word;
}

TRegisterReply TRegisterState::Execute(const TRegisterRequest& request) {
  TRegisterReply reply = Dispatch(CommandIdOf(request.Code), request);
  if (reply.Code == 0) reply.Code = request.Code;
  return reply;
}

TRegisterReply TRegisterState::Dispatch(std::int32_t id, const TRegisterRequest& request) {
  const TBytes& p = request.Payload;
  switch (id) {
    case 20000:
      return StatusReply();
    case 20002:
      return Pending(FPendingFirst);
    case 10009:
      return PendingSecondKind();
    case 10000:
      // Connecting clears the connect requirement. Disconnecting only clears FConnected and does
      // not bring the requirement back.
      FConnectRequired = false;
      FConnected = true;
      return TRegisterReply{};
    case 10001:
      FConnected = false;
      return TRegisterReply{};
    case 10003:
      return TRegisterReply{};
    case 10002:
      return Login(p);
    case 10004:
      return Sale(p);
    case 30009:
      return Report(p);
    case 10011:
      return FreeText(p, false);
    case 10019:
      return FreeText(p, true);
    case 10012:
      return General(p);
    case 10013:
      return TailMessage(p);
    case 10014:
      return Invoice(p);
    case 10015:
    case 10016:
    case 10017:
    case 10018:
      return Table(id, p);
    case 100:
      return Probe(request);
    case 30008:
      return PropertiesReply();
    default:
      return ErrorReply(reUnknownCommand);
  }
}

TRegisterReply TRegisterState::StatusReply() const {
  TRegisterReply reply;
  const std::uint16_t word = StatusWord();
  // The word goes out high byte first, followed by the status text in the register's Greek
  // encoding when there is any.
  reply.Payload = {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  if (!FStatusText.empty()) {
    const TBytes text = GccEncode().GreekBytes(FStatusText);
    reply.Payload.insert(reply.Payload.end(), text.begin(), text.end());
  }
  return reply;
}

TRegisterReply TRegisterState::Pending(int& count) {
  TRegisterReply reply;
  // Each answer carries the count left after this one. A count of 2 answers with 1, then with 0,
  // then with an empty payload.
  if (count > 0) {
    --count;
    reply.Payload = {'R', 'E', 'C', static_cast<std::uint8_t>(count)};
  }
  return reply;
}

// The closed receipt's data comes before the records set by hand.
TRegisterReply TRegisterState::PendingSecondKind() {
  if (FReceiptData.empty()) return Pending(FPendingSecond);
  TRegisterReply reply;
  // The swap empties FReceiptData, so the receipt's data is given once and then the hand-set
  // records follow.
  reply.Payload.swap(FReceiptData);
  return reply;
}

TRegisterReply TRegisterState::Probe(const TRegisterRequest& request) {
  TRegisterReply reply;
  // The probe goes unanswered only when both speeds are known and they differ.
  if (FBaud != 0 && request.PortBaud != 0 && request.PortBaud != FBaud) {
    reply.Silent = true;  // at another speed the register hears only noise
    return reply;
  }
  // The probe names the speed the bridge will use from now on.
  if (FBaud != 0 && !request.Payload.empty() && request.Payload[0] < std::size(kProbeRates)) {
    const int rate = kProbeRates[request.Payload[0]];
    if (rate != FBaud) reply.NewBaud = FBaud = rate;
  }
  return reply;
}

TRegisterReply TRegisterState::PropertiesReply() const {
  TRegisterReply reply;
  TBytes& p = reply.Payload;
  // The layout is: code at 0 to 10 (zero-padded), machine id at 11, clerk at 13, that clerk's
  // password at 14 (0 if unknown), address at 18, status at 22, port at 23, type at 25, dining at
  // 26 and line bit at 27. The final resize to Length cuts the last two bytes at 26 and zero-pads
  // above 28.
  p.assign(28, 0);
  const TBytes code = GccEncode().GreekBytes(FProperties.FisCode);
  std::copy_n(code.begin(), std::min<std::size_t>(code.size(), 11), p.begin());
  WriteUnsigned(p, 11, 2, FProperties.MachineId);
  p[13] = static_cast<std::uint8_t>(FLastClerk);
  const auto clerk = FClerks.find(FLastClerk);
  WriteUnsigned(p, 14, 4, clerk != FClerks.end() ? clerk->second : 0);
  std::uint8_t address[4] = {};
  if (ParseDotted(FProperties.Host, address)) std::copy_n(address, 4, p.begin() + 18);
  p[22] = FProperties.Status;
  WriteUnsigned(p, 23, 2, FProperties.Port);
  p[25] = FProperties.MachineType;
  p[26] = FProperties.DiningMode ? 1 : 0;
  p[27] = FProperties.LineBit;
  p.resize(static_cast<std::size_t>(std::max(FProperties.Length, 0)));
  return reply;
}

TRegisterReply TRegisterState::Login(const TBytes& p) {
  // The clerk number is 2 bytes and the password 4. The chosen clerk appears in receipt headers
  // and in the properties reply.
  if (p.size() != 6) return ErrorReply(reBadData);
  if (ReceiptOpen()) return ErrorReply(reReceiptOpen);
  const int clerk = static_cast<int>(ReadUnsigned(p, 0, 2));
  const auto found = FClerks.find(clerk);
  if (found == FClerks.end()) return ErrorReply(reUnknownClerk);
  if (found->second != static_cast<std::uint32_t>(ReadUnsigned(p, 2, 4))) {
    return ErrorReply(reWrongPassword);
  }
  FLastClerk = clerk;
  return TRegisterReply{};
}

TRegisterReply TRegisterState::General(const TBytes& p) {
  if (p.size() != 1) return ErrorReply(reBadData);
  TRegisterReply reply;
  // 'd' records a drawer opening. 'e' returns the first ReplyLength transfer bytes, clamped to 1
  // to 3. 's' marks the transfer done with status 2. 'c' counts an attempt, stopping at 255.
  switch (p[0]) {
    case 'd':
      ++FDrawerOpenings;
      FFinished.push_back(TPrintRecord{.Kind = pkDrawer});
      return reply;
    case 'e': {
      const TBytes state = {FTransfer.Status, FTransfer.Attempts, FTransfer.Done};
      const std::size_t length = static_cast<std::size_t>(std::clamp(FTransfer.ReplyLength, 1, 3));
      reply.Payload.assign(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(length));
      return reply;
    }
    case 's':
      FTransfer.Status = 2;
      FTransfer.Done = 1;
      return reply;
    case 'c':
      if (FTransfer.Attempts < 255) ++FTransfer.Attempts;
      return reply;
    default:
      return ErrorReply(reBadData);
  }
}

TRegisterReply TRegisterState::Block(TPrintKind kind, std::string printed, int number) {
  // The record is finished at once. Its number is 0 except for Z reports.
  FFinished.push_back(TPrintRecord{.Kind = kind, .Lines = PrintedLines(printed), .Number = number});
  TRegisterReply reply;
  reply.Printed = std::move(printed);
  reply.EndOfBlock = true;
  return reply;
}

}  // namespace danvore::sim
