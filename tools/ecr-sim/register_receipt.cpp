// The receipt of the simulated register: items, discounts, subtotal, void,
// payments, the close with its pending data, and the loss of an open receipt.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ecr-sim/payload_fields.h"
#include "ecr-sim/register_state.h"

namespace danvore::sim {

namespace {

// What 10009 answers after a receipt closed: a marker, the receipt number
// and the total in cents (sign and magnitude).
TBytes ReceiptData(int number, std::int64_t total) {
  // The reply is 12 bytes: the three marker bytes, then the number in 4 bytes at offset 3, then
  // the total in 5 bytes at offset 7.
  TBytes data = {'R', 'C', 'P'};
  data.resize(3 + 4 + 5);
  WriteUnsigned(data, 3, 4, static_cast<std::uint32_t>(number));
  WriteSigned(data, 7, 5, total);
  return data;
}

// For example "PAYMENT 2", or "PAYMENT 2 CARD" when the payment carries a text.
std::string PaymentName(int mode, const std::string& text) {
  std::string name = "PAYMENT " + std::to_string(mode);
  return text.empty() ? name : name + " " + text;
}

}  // namespace

TRegisterReply TRegisterState::Sale(const TBytes& p) {
  // Only the second byte picks the action. A pending connect refuses every kind of action before
  // any of them checks its length.
  if (p.size() < 2) return ErrorReply(reBadData);
  if (FConnectRequired) return ErrorReply(reConnectRequired);
  switch (p[1]) {
    case 'S':
      return SaleItem(p, false);
    case 'R':
      return SaleItem(p, true);
    case 'D':
      return Discount(p, false);
    case 'M':
      return Discount(p, true);
    case 'B':
      return SubtotalLine(p);
    case 'C':
      return VoidReceipt(p);
    case 'F':
      return Payment(p);
    default:
      return ErrorReply(reBadData);
  }
}

std::string TRegisterState::ReceiptHeader() {
  // Clears the previous receipt's state and starts its record. The counter is raised first, so the
  // first receipt prints as "RECEIPT 0001". The clerk shows only after a successful login.
  FReceipt = TReceiptState{};
  FReceipt.Number = ++FReceiptCounter;
  FReceiptRecord = TPrintRecord{.Kind = pkReceipt, .Number = FReceipt.Number};
  char number[16];
  std::snprintf(number, sizeof number, "%04d", FReceipt.Number);
  return PaperLine("RECEIPT " + std::string(number),
                   FLastClerk != 0 ? "CLERK " + std::to_string(FLastClerk) : std::string());
}

TRegisterReply TRegisterState::OnReceipt(std::string printed) {
  // Adds the lines to the open receipt's record. The reply has no EndOfBlock, so the receipt stays
  // open on the other side.
  for (std::string& line : PrintedLines(printed))
    FReceiptRecord.Lines.push_back(std::move(line));
  TRegisterReply reply;
  reply.Printed = std::move(printed);
  return reply;
}

void TRegisterState::EndReceipt(TReceiptOutcome outcome, const std::string& printed) {
  // The last lines go in before the outcome and total are set. The whole receipt state is then
  // reset except its Number, so Items drops to 0 and ReceiptOpen turns false.
  OnReceipt(printed);
  FReceiptRecord.Outcome = outcome;
  FReceiptRecord.Total = FReceipt.Total;
  FFinished.push_back(std::move(FReceiptRecord));
  FReceiptRecord = TPrintRecord{};
  const int number = FReceipt.Number;
  FReceipt = TReceiptState{};
  FReceipt.Number = number;
}

TRegisterReply TRegisterState::SaleItem(const TBytes& p, bool refund) {
  // The quantity (thousandths) is at 7, the price at 12 and the 38-byte text at 17. The product is
  // taken in long double so it cannot overflow 64 bits, then rounded half away from zero. For
  // example, 1500 × 199 / 1000 = 298.5 gives 299.
  if (p.size() != 70) return ErrorReply(reBadData);
  if (PaymentStarted()) return ErrorReply(rePaymentStarted);
  const std::int64_t quantity = ReadSigned(p, 7, 5);
  const std::int64_t price = ReadSigned(p, 12, 5);
  const auto amount = static_cast<std::int64_t>(
      std::llround(static_cast<long double>(quantity) * static_cast<long double>(price) / 1000));
  // The first item opens the receipt, so the header comes before its lines. A quantity line
  // appears only when the quantity is not exactly one unit (1000).
  std::string printed = ReceiptOpen() ? std::string() : ReceiptHeader();
  if (quantity != 1000)
    printed += PaperLine("  " + FormatQuantity(quantity) + " x " + FormatAmount(price));
  const std::string text = FieldText(p, 17, 38);
  FReceiptRecord.Items.push_back(TPrintedItem{text, quantity, price, refund});
  ++FReceipt.Items;
  FReceipt.Subtotal = false;
  if (refund) {
    FReceipt.Total -= amount;
    FReceipt.Refunds += amount;
    // After a refund, LastItem is 0, so an item discount right after it is refused unless it is 0.
    FReceipt.LastItem = 0;
    printed += PaperLine("REFUND " + text, FormatAmount(-amount));
  } else {
    FReceipt.Total += amount;
    FReceipt.Sales += amount;
    FReceipt.LastItem = amount;
    printed += PaperLine(text, FormatAmount(amount));
  }
  return OnReceipt(printed);
}

TRegisterReply TRegisterState::Discount(const TBytes& p, bool percent) {
  if (p.size() != (percent ? 6u : 7u)) return ErrorReply(reBadData);
  if (!ReceiptOpen()) return ErrorReply(reNoReceipt);
  if (PaymentStarted()) return ErrorReply(rePaymentStarted);
  // After a subtotal the base is the whole total; otherwise it is what remains of the last item. A
  // percent value is in hundredths: 1000 on a base of 250 gives 25, and 10000 is 100%.
  const std::int64_t base = FReceipt.Subtotal ? FReceipt.Total : FReceipt.LastItem;
  const std::int64_t value = ReadSigned(p, 2, percent ? 4 : 5);
  if (value < 0 || (percent && value > 10000)) return ErrorReply(reBadData);
  const std::int64_t amount =
      percent ? static_cast<std::int64_t>(std::llround(static_cast<double>(base) * value / 10000.0))
              : value;
  if (amount > base) return ErrorReply(reDiscountTooLarge);
  FReceipt.Total -= amount;
  FReceipt.Discounts += amount;
  // Any discount clears the subtotal flag, so a second discount on the whole receipt needs another
  // subtotal first.
  if (!FReceipt.Subtotal) FReceipt.LastItem -= amount;
  FReceipt.Subtotal = false;
  const std::string label = percent ? "DISCOUNT " + FormatAmount(value) + "%" : "DISCOUNT";
  return OnReceipt(PaperLine(label, FormatAmount(-amount)));
}

TRegisterReply TRegisterState::SubtotalLine(const TBytes& p) {
  if (p.size() != 2) return ErrorReply(reBadData);
  if (!ReceiptOpen()) return ErrorReply(reNoReceipt);
  if (PaymentStarted()) return ErrorReply(rePaymentStarted);
  FReceipt.Subtotal = true;
  return OnReceipt(PaperLine("SUBTOTAL", FormatAmount(FReceipt.Total)));
}

TRegisterReply TRegisterState::VoidReceipt(const TBytes& p) {
  if (p.size() != 2) return ErrorReply(reBadData);
  if (!ReceiptOpen()) return ErrorReply(reNoReceipt);
  if (PaymentStarted()) return ErrorReply(rePaymentStarted);
  // Only the voided count changes. The receipt's sales, refunds and payments never reach the daily
  // totals.
  ++FDaily.Voided;
  TRegisterReply reply;
  reply.Printed = PaperLine("RECEIPT VOIDED") + PaperSeparator();
  reply.EndOfBlock = true;
  EndReceipt(roVoided, reply.Printed);
  return reply;
}

TRegisterReply TRegisterState::Payment(const TBytes& p) {
  // The mode byte is at 2, the amount at 3 and the 16-byte text at 8. Further payments are allowed
  // after the first one.
  if (p.size() != 24) return ErrorReply(reBadData);
  if (!ReceiptOpen()) return ErrorReply(reNoReceipt);
  const int mode = p[2];
  const std::int64_t amount = ReadSigned(p, 3, 5);
  if (amount < 0) return ErrorReply(reBadData);
  const std::int64_t remaining = std::max<std::int64_t>(FReceipt.Total - FReceipt.Paid, 0);
  // An amount of 0 pays whatever is still due.
  const std::int64_t paid = amount == 0 ? remaining : amount;
  FReceipt.Paid += paid;
  // Only what was still due counts toward the mode's total. For example, paying 500 on a total of
  // 250 counts 250, and CHANGE shows 250.
  FReceipt.Payments[mode] += std::min(paid, remaining);
  std::string printed = PaperLine(PaymentName(mode, FieldText(p, 8, 16)), FormatAmount(paid));
  // The receipt closes once Paid reaches Total. When refunds bring the total to 0 or below, any
  // payment, even 0, closes it.
  if (FReceipt.Paid < FReceipt.Total) return OnReceipt(printed);
  return CloseReceipt(printed);
}

TRegisterReply TRegisterState::CloseReceipt(std::string printed) {
  printed += PaperLine("TOTAL", FormatAmount(FReceipt.Total));
  // The custom tail prints once and is cleared. The daily totals are only ever fed here, so voided
  // and lost receipts never count.
  if (FReceipt.Paid > FReceipt.Total && FReceipt.Paid > 0) {
    printed += PaperLine("CHANGE", FormatAmount(FReceipt.Paid - FReceipt.Total));
  }
  for (const std::string& tail : FTailLines) {
    if (!tail.empty()) printed += PaperLine(tail);
  }
  printed += FCustomTail + PaperSeparator();
  FCustomTail.clear();
  ++FDaily.Receipts;
  FDaily.Sales += FReceipt.Sales;
  FDaily.Refunds += FReceipt.Refunds;
  FDaily.Discounts += FReceipt.Discounts;
  for (const auto& [mode, amount] : FReceipt.Payments)
    FDaily.Payments[mode] += amount;
  // This has to come before EndReceipt, which resets the total. It also replaces any earlier data
  // that was not yet read.
  if (FReceiptDataOn) FReceiptData = ReceiptData(FReceipt.Number, FReceipt.Total);
  EndReceipt(roClosed, printed);
  TRegisterReply reply;
  reply.Printed = std::move(printed);
  reply.EndOfBlock = true;
  return reply;
}

bool TRegisterState::LoseReceipt() {
  // EndReceipt keeps the lost receipt's number, and the decrement lets ReceiptHeader's
  // pre-increment give that same number again.
  if (!ReceiptOpen()) return false;
  EndReceipt(roLost, std::string());
  // The register never committed the number: the next receipt takes it.
  FReceipt.Number = --FReceiptCounter;
  return true;
}

}  // namespace danvore::sim
