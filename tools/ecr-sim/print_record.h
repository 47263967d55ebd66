// What the register printed, block by block: every receipt, report, free
// text, invoice, table slip and drawer opening becomes one record once it is
// finished, so that a test can say which receipts were closed, voided or
// lost and with which items, and the records file can say it to a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace danvore::sim {

enum TPrintKind {
  pkReceipt,
  pkXReport,
  pkZReport,
  pkFreeText,
  pkInvoice,
  pkTable,
  pkDrawer,  // prints nothing: the drawer opened
};

// How a receipt ended; roNone for every other kind of record.
enum TReceiptOutcome {
  roNone,
  roClosed,
  roVoided,
  roLost,  // the register lost it, as by a power cut: not fiscal, not counted
};

// One sale or refund line of a receipt.
struct TPrintedItem {
  std::string Text;
  std::int64_t Quantity = 0;  // thousandths
  std::int64_t Price = 0;     // cents
  bool Refund = false;

  bool operator==(const TPrintedItem&) const = default;
};

struct TPrintRecord {
  TPrintKind Kind = pkReceipt;
  std::vector<std::string> Lines{};  // as printed, without line ends
  TReceiptOutcome Outcome = roNone;
  int Number = 0;          // of the receipt, or of the Z report; 0 otherwise
  std::int64_t Total = 0;  // receipts: cents due when the receipt ended
  std::vector<TPrintedItem> Items{};

  // The texts of the items, in order.
  std::vector<std::string> ItemTexts() const;
  bool operator==(const TPrintRecord&) const = default;
};

const char* PrintKindName(TPrintKind kind);
const char* ReceiptOutcomeName(TReceiptOutcome outcome);

// Printed text ("line\nline\n") as lines.
std::vector<std::string> PrintedLines(const std::string& text);

// One JSON object and a line end, for example
// {"kind":"receipt","number":3,"outcome":"closed","total":250,
//  "items":[{"text":"Coffee","quantity":1000,"price":250,"refund":false}],
//  "lines":["RECEIPT 0003",...]}
// Only receipts carry outcome, total and items; only receipts and Z reports
// carry a number.
std::string PrintRecordLine(const TPrintRecord& record);

// The finished records, kept in memory and appended to a file (when it has
// a path) one JSON line each as they finish.
class TPrintRecordLog {
 public:
  explicit TPrintRecordLog(std::string path = std::string()) : FPath(std::move(path)) {}

  void Add(std::vector<TPrintRecord> records);
  const std::vector<TPrintRecord>& Records() const { return FRecords; }

 private:
  std::string FPath;
  std::vector<TPrintRecord> FRecords;
};

}  // namespace danvore::sim
