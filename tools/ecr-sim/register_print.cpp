// What the simulated register prints besides receipts: the X and Z reports,
// free text, invoices and table slips, and the tail lines it keeps for the
// receipts to come.
#include <cstdio>

#include "ecr-sim/payload_fields.h"
#include "ecr-sim/register_state.h"

namespace danvore::sim {

// The Z heading shows FZCount + 1, the number this report will take, because Report raises FZCount
// only after the text is built. Refunds and discounts print negated, and NET TOTAL is sales minus
// refunds minus discounts.
std::string TRegisterState::ReportText(bool zReport) const {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", FZCount + 1);
  std::string text = zReport ? PaperLine("Z REPORT", number) : PaperLine("X REPORT");
  text += PaperLine("RECEIPTS", std::to_string(FDaily.Receipts));
  text += PaperLine("VOIDED RECEIPTS", std::to_string(FDaily.Voided));
  text += PaperLine("SALES", FormatAmount(FDaily.Sales));
  text += PaperLine("REFUNDS", FormatAmount(-FDaily.Refunds));
  text += PaperLine("DISCOUNTS", FormatAmount(-FDaily.Discounts));
  // FDaily.Payments is a std::map, so the payment lines come out in rising mode order.
  for (const auto& [mode, amount] : FDaily.Payments) {
    text += PaperLine("PAYMENT " + std::to_string(mode), FormatAmount(amount));
  }
  return text + PaperLine("NET TOTAL", FormatAmount(FDaily.Net())) + PaperSeparator();
}

TRegisterReply TRegisterState::Report(const TBytes& p) {
  // The whole payload is the key. An empty payload gives an empty key, which falls through to
  // reBadReportKey. "101" prints an X report and changes nothing; "501" prints a Z report and is
  // refused while a receipt is open.
  const std::string key = p.empty() ? std::string() : FieldText(p, 0, p.size());
  if (key == "101") return Block(pkXReport, ReportText(false));
  if (key != "501") return ErrorReply(reBadReportKey);
  if (ReceiptOpen()) return ErrorReply(reReceiptOpen);
  // The record takes the same number as the heading. Only then does the counter advance and the
  // daily totals reset, so the next report starts from zero.
  TRegisterReply reply = Block(pkZReport, ReportText(true), FZCount + 1);
  ++FZCount;
  FDaily = TDailyTotals{};
  return reply;
}

TRegisterReply TRegisterState::TailMessage(const TBytes& p) {
  // Three 32-byte fields sit at offsets 0, 32 and 64. A field that is not present clears its line.
  // CloseReceipt prints the non-empty lines under every receipt until they are set again.
  if (p.size() != 96) return ErrorReply(reBadData);
  for (std::size_t k = 0; k < 3; ++k) {
    FTailLines[k] = FieldPresent(p, 32 * k) ? FieldText(p, 32 * k, 32) : std::string();
  }
  return TRegisterReply{};
}

// Free text and an invoice inside an open receipt are part of it.
TRegisterReply TRegisterState::FreeText(const TBytes& p, bool customTail) {
  // Three 48-byte fields sit at 0, 48 and 96, and absent ones are skipped. With customTail
  // (10019), the lines wait in FCustomTail for the next receipt that closes, and nothing prints
  // now.
  if (p.size() != 144) return ErrorReply(reBadData);
  std::string lines;
  for (std::size_t k = 0; k < 3; ++k) {
    if (FieldPresent(p, 48 * k)) lines += PaperLine(FieldText(p, 48 * k, 48));
  }
  if (customTail) {
    FCustomTail = lines;
    return TRegisterReply{};
  }
  return ReceiptOpen() ? OnReceipt(lines) : Block(pkFreeText, lines);
}

TRegisterReply TRegisterState::Invoice(const TBytes& p) {
  if (p.size() != 245) return ErrorReply(reBadData);
  // Each entry is {offset, length}. The last field ends at 235 + 10 = 245, the required size.
  // Bytes 0 to 5 are not read.
  static constexpr std::size_t kFields[][2] = {{6, 9},    {15, 40},  {55, 40},  {95, 40},
                                               {135, 40}, {175, 30}, {205, 30}, {235, 10}};
  std::string printed = PaperLine("INVOICE");
  for (const auto& field : kFields) {
    if (FieldPresent(p, field[0])) printed += PaperLine(FieldText(p, field[0], field[1]));
  }
  return ReceiptOpen() ? OnReceipt(printed) : Block(pkInvoice, printed);
}

TRegisterReply TRegisterState::Table(std::int32_t id, const TBytes& p) {
  // Only 10015 carries a second table number, hence its 4 bytes. Opening a table that is already
  // open still prints; 10016 and 10018 need the table open.
  if (p.size() != (id == 10015 ? 4u : 2u)) return ErrorReply(reBadData);
  const int table = static_cast<int>(ReadSigned(p, 0, 2));
  const std::string name = "TABLE " + std::to_string(table);
  if (id == 10017) {
    FOpenTables.insert(table);
    return Block(pkTable, PaperLine(name + " OPEN"));
  }
  if (FOpenTables.count(table) == 0) return ErrorReply(reTableNotOpen);
  if (id == 10016) {
    FOpenTables.erase(table);
    return Block(pkTable, PaperLine(name + " CLOSED"));
  }
  if (id == 10018) return Block(pkTable, PaperLine(name + " TEMPORARILY CLOSED"));
  // What is left is 10015, which moves the table. When the target equals the table, erasing and
  // then inserting leaves it open.
  const int target = static_cast<int>(ReadSigned(p, 2, 2));
  FOpenTables.erase(table);
  FOpenTables.insert(target);
  return Block(pkTable, PaperLine(name + " MOVED TO TABLE " + std::to_string(target)));
}

}  // namespace danvore::sim
