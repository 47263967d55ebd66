/*
 * Turns finished print records into one-line JSON objects and keeps them in a log. PrintRecordLine
 * builds the object from the record's kind, number, outcome, items and printed lines, escaping
 * texts with JsonString. TPrintRecordLog::Add writes each line to its file when a path is set and
 * stores the record. PrintedLines splits printed text into the lines a record carries.
 */
#include "ecr-sim/print_record.h"

#include <cstdio>

#include "ecr-sim/file_append.h"

namespace danvore::sim {

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;  // UTF-8 passes as it is
        }
    }
  }
  return out + "\"";
}

std::string JsonItem(const TPrintedItem& item) {
  return "{\"text\":" + JsonString(item.Text) + ",\"quantity\":" + std::to_string(item.Quantity) +
         ",\"price\":" + std::to_string(item.Price) +
         ",\"refund\":" + (item.Refund ? "true" : "false") + "}";
}

// element turns one value into its JSON text; commas go between elements, never after the last.
template <typename T, typename F>
std::string JsonArray(const std::vector<T>& values, F element) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i)
    out += (i > 0 ? "," : "") + element(values[i]);
  return out + "]";
}

}  // namespace

std::vector<std::string> TPrintRecord::ItemTexts() const {
  std::vector<std::string> texts;
  for (const TPrintedItem& item : Items)
    texts.push_back(item.Text);
  return texts;
}

const char* PrintKindName(TPrintKind kind) {
  switch (kind) {
    case pkReceipt:
      return "receipt";
    case pkXReport:
      return "x-report";
    case pkZReport:
      return "z-report";
    case pkFreeText:
      return "free-text";
    case pkInvoice:
      return "invoice";
    case pkTable:
      return "table";
    case pkDrawer:
      return "drawer";
  }
  // Reached only for a value outside the enum.
  return "unknown";
}

const char* ReceiptOutcomeName(TReceiptOutcome outcome) {
  switch (outcome) {
    case roClosed:
      return "closed";
    case roVoided:
      return "voided";
    case roLost:
      return "lost";
    case roNone:
      break;
  }
  // roNone and any value outside the enum both give "none".
  return "none";
}

std::vector<std::string> PrintedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Text without a final newline keeps its last part, and a final newline adds no empty line.
    // "a\n\nb" gives "a", "", "b", and empty text gives no lines.
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string PrintRecordLine(const TPrintRecord& record) {
  std::string line = "{\"kind\":\"" + std::string(PrintKindName(record.Kind)) + "\"";
  // Only receipts and Z reports carry a number; only receipts carry outcome, total and items.
  if (record.Kind == pkReceipt || record.Kind == pkZReport)
    line += ",\"number\":" + std::to_string(record.Number);
  if (record.Kind == pkReceipt) {
    line += ",\"outcome\":\"" + std::string(ReceiptOutcomeName(record.Outcome)) +
            "\",\"total\":" + std::to_string(record.Total) +
            ",\"items\":" + JsonArray(record.Items, JsonItem);
  }
  // The closing newline makes each record one line of a JSON Lines file.
  return line + ",\"lines\":" + JsonArray(record.Lines, JsonString) + "}\n";
}

void TPrintRecordLog::Add(std::vector<TPrintRecord> records) {
  for (TPrintRecord& record : records) {
    // The line is written before the record is moved into FRecords, and only when a path is set;
    // the record is kept either way.
    if (!FPath.empty()) AppendToTextFile(FPath, PrintRecordLine(record));
    FRecords.push_back(std::move(record));
  }
}

}  // namespace danvore::sim
