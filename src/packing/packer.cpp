/*
 * Packs one parsed command line into register commands, each a command id with a zero-filled
 * payload of fixed size. PackData routes the line by its kind to a Pack method, which reads its
 * fields through a TFieldReader before it takes a sale number, then lays the values out with
 * TFieldWriter in the register's field order. Sale numbers come from a one-byte counter kept in
 * the packer, so a refused line or a Check run leaves it untouched. Warnings reach the readers
 * through FWarnings, which is set only while PackData runs.
 */
#include "packing/packer.h"

#include <stdexcept>

#include "core/errors.h"
#include "encoding/codec.h"
#include "packing/field_reader.h"
#include "packing/pack_error.h"
#include "platform/utf.h"

namespace danvore {

// Indexed by TSaleType, whose 15 values match these 15 entries.
const char* const SaleTypeLetters[15] = {"C", "E", "B", "T", "M", "D", "F", "S",
                                         "R", "V", "S", "R", "V", "s", "c"};

namespace {

// Command ids of the register command table.
constexpr std::uint32_t kCmdConnect = 10000;
constexpr std::uint32_t kCmdDisConnect = 10001;
constexpr std::uint32_t kCmdLogin = 10002;
constexpr std::uint32_t kCmdSale = 10004;
constexpr std::uint32_t kCmdPrintMsg = 10011;
constexpr std::uint32_t kCmdGeneral = 10012;
constexpr std::uint32_t kCmdTailMsg = 10013;
constexpr std::uint32_t kCmdInvoice = 10014;
constexpr std::uint32_t kCmdTransferTable = 10015;
constexpr std::uint32_t kCmdCloseTable = 10016;
constexpr std::uint32_t kCmdOpenTable = 10017;
constexpr std::uint32_t kCmdCloseTempTable = 10018;
constexpr std::uint32_t kCmdCustomTail = 10019;
constexpr std::uint32_t kCmdPrintReport = 30009;

// Byte widths of the register's fields; kInvoiceWidths lists the eight invoice text fields in
// payload order.
constexpr int kTailLineWidth = 32;
constexpr int kFreeTextWidth = 48;
constexpr int kItemTextWidth = 38;
constexpr int kItemCodeWidth = 7;
constexpr int kPaymentTextWidth = 16;
constexpr int kInvoiceLead = 6;
constexpr int kInvoiceWidths[] = {9, 40, 40, 40, 40, 30, 30, 10};
constexpr int kAmountLen = 5;
constexpr int kPercentLen = 4;
constexpr int kTableLen = 2;
constexpr int kClerkLen = 2;
constexpr int kPasswordLen = 4;
constexpr int kModeLen = 1;
// The item byte is passed through as it is, all eight bits of it.
constexpr std::int64_t kItemByteMax = 255;

// Numbers start at 1 after the line code; several kinds reuse 1 and 2, since each kind reads only
// its own fields.
constexpr TFieldName kItemText{1, "item text"};
constexpr TFieldName kItemCode{2, "item code"};
constexpr TFieldName kQuantity{3, "quantity"};
constexpr TFieldName kUnitPrice{4, "unit price"};
constexpr TFieldName kItemByte{5, "item byte"};
constexpr TFieldName kClerk{1, "clerk"};
constexpr TFieldName kPassword{2, "password"};
constexpr TFieldName kDiscountAmount{1, "discount amount"};
constexpr TFieldName kDiscountPercentage{1, "discount percentage"};
constexpr TFieldName kPaymentMode{1, "payment mode"};
constexpr TFieldName kPaymentAmount{2, "amount"};
constexpr TFieldName kPaymentText{3, "payment text"};

// Writes fields one after the other into a zero-filled payload.
class TFieldWriter {
 public:
  // Holds a reference to the payload and the write offset FPos; Skip moves the offset without
  // writing, leaving the zero fill in place.
  explicit TFieldWriter(TBytes& data) : FData(data) {}
  void Number(double value, int len, int dec) {
    GccEncode().DataToBuf(dtBIN, FieldValue(value), FData, FPos, len, dec);
  }
  void Number(std::int64_t value, int len) {
    GccEncode().DataToBuf(dtBIN, FieldValue(value), FData, FPos, len, 0);
  }
  void Text(const std::string& text, int len) {
    GccEncode().DataToBuf(dtGreecAsc, FieldValue(text), FData, FPos, len, 0);
  }
  void Letter(TSaleType type) { Text(SaleTypeLetters[type], 1); }
  // Written as dtBCDE, which is why the item code reader allows 2 * kItemCodeWidth = 14 digits for
  // this 7-byte field.
  void Digits(const std::string& text, int len) {
    GccEncode().DataToBuf(dtBCDE, FieldValue(text), FData, FPos, len, 0);
  }
  void Skip(int len) { FPos += len; }

 private:
  TBytes& FData;
  int FPos = 0;
};

std::string AsciiUpper(std::string text) {
  // Only a to z change; every other byte, including those of multi-byte UTF-8 characters, is kept.
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Being noreturn lets ReadDiscount end after this call without returning a value.
[[noreturn]] void ThrowInvalidParameter() {
  throw std::invalid_argument(SysErrorMessage(ERROR_INVALID_PARAMETER_CODE));
}

}  // namespace

TPackedList TPacker::PackData(TCommandData& CommandData, std::vector<TPackWarning>* Warnings) {
  // Warnings reach the caller only for a line that packs as a whole.
  std::vector<TPackWarning> found;
  // The destructor clears FWarnings both on return and when a pack method throws, so the pointer
  // to the local `found` never outlives this call.
  struct TSinkScope {
    TPacker& Owner;
    ~TSinkScope() { Owner.FWarnings = nullptr; }
  } scope{*this};
  // Without a caller for them (the worker sends lines it checked before)
  // no warnings are looked for.
  FWarnings = Warnings != nullptr ? &found : nullptr;
  TPackedList list;
  PackItems(CommandData, list);
  if (Warnings) Warnings->insert(Warnings->end(), found.begin(), found.end());
  return list;
}

void TPacker::Check(const TCommandData& CommandData, std::vector<TPackWarning>* Warnings) const {
  // Both are copied: the packer copy takes the sale numbers, and the line copy absorbs the rewrite
  // of Datas that ckCloseReceipt makes.
  TPacker dry = *this;
  TCommandData data = CommandData;
  dry.PackData(data, Warnings);
}

// Most kinds give one command; ckSubDiscount and ckSubDiscountP give two (subtotal, then
// discount), the reports one empty entry, and ckUnSupport none.
void TPacker::PackItems(TCommandData& CommandData, TPackedList& List) {
  const std::vector<std::string>& datas = CommandData.Datas;
  switch (CommandData.Kind) {
    case ckTailMsg:
      List.push_back(PackTailMsgData(datas));
      break;
    case ckClerk:
      List.push_back(PackClerkData(datas));
      break;
    case ckSalePLU:
      List.push_back(PackSalePLUData(stPLUSale, datas));
      break;
    case ckRefundPLU:
      List.push_back(PackSalePLUData(stPLUReturn, datas));
      break;
    case ckDiscount:
      List.push_back(PackDisCountData(stDiscount, datas));
      break;
    case ckDiscountP:
      List.push_back(PackDisCountData(stDiscountRE, datas));
      break;
    case ckSubDiscount:
    case ckSubDiscountP: {
      // The discount is read first: a refused value must not leave the
      // subtotal holding a sale number.
      const TSaleType type = CommandData.Kind == ckSubDiscount ? stDiscount : stDiscountRE;
      const double value = ReadDiscount(type, datas);
      List.push_back(PackSubTotalData(stSubtotal));
      List.push_back(DiscountItem(type, value));
      break;
    }
    case ckCustomTail:
      List.push_back(PackCustomTailData(datas));
      break;
    case ckPayment:
      List.push_back(PackPayMentData(datas));
      break;
    case ckCloseReceipt:
      // Rewrites the caller's line as payment mode 1 with amount 0, which is why CommandData is
      // not const here.
      CommandData.Datas = {"1", "0"};
      List.push_back(PackPayMentData(CommandData.Datas));
      break;
    case ckAllVoid:
      List.push_back(PackSubTotalData(stVoid));
      break;
    case ckZReport:
    case ckXReport:
      // An empty TPackedData: command 0 and no payload.
      List.emplace_back();
      break;
    case ckOpenDrawer:
      List.push_back(PackOpenDrawerData());
      break;
    case ckConnect:
      List.push_back(PackConnectData());
      break;
    case ckDisConnect:
      List.push_back(PackDisConnectData());
      break;
    case ckInvoice:
      List.push_back(PackInvoiceData(datas));
      break;
    case ckTable:
      List.push_back(PackTableData(datas));
      break;
    case ckTableTransfer:
      List.push_back(PackTableTransferData(datas));
      break;
    case ckCloseTable:
      List.push_back(PackCloseTableData(datas));
      break;
    case ckCloseTempTable:
      List.push_back(PackCloseTempTableData(datas));
      break;
    case ckFreeText:
      List.push_back(PackFreeTextData(datas));
      break;
    case ckUnSupport:
      break;
  }
}

TPackedData TPacker::PackTailMsgData(const std::vector<std::string>& Datas) {
  const TFieldReader fields = Fields(Datas);
  // Three lines of 32 bytes fill the 96-byte payload; a missing line stays zero.
  TPackedData packed(kCmdTailMsg, 3 * kTailLineWidth);
  TFieldWriter writer(packed.Data);
  for (int number = 1; number <= 3; ++number)
    writer.Text(fields.Text({number, "tail line"}, kTailLineWidth), kTailLineWidth);
  return packed;
}

TPackedData TPacker::PackClerkData(const std::vector<std::string>& Datas) {
  const TFieldReader fields = Fields(Datas);
  // Bounds are ±32767 for the 2-byte clerk and ±2147483647 for the 4-byte password; a missing or
  // empty field packs as 0.
  const std::int64_t clerk =
      fields.Whole(kClerk, -SignedFieldLimit(kClerkLen), SignedFieldLimit(kClerkLen));
  const std::int64_t password =
      fields.Whole(kPassword, -SignedFieldLimit(kPasswordLen), SignedFieldLimit(kPasswordLen));
  TPackedData packed(kCmdLogin, kClerkLen + kPasswordLen);
  TFieldWriter writer(packed.Data);
  writer.Number(clerk, kClerkLen);
  writer.Number(password, kPasswordLen);
  return packed;
}

TPackedData TPacker::PackSalePLUData(TSaleType SaleType, const std::vector<std::string>& Datas) {
  const TFieldReader fields = Fields(Datas);
  const std::string text = fields.Text(kItemText, kItemTextWidth);
  const std::string code = fields.ItemCode(kItemCode, 2 * kItemCodeWidth);
  const double quantity = fields.Decimal(kQuantity, kAmountLen, 3);
  const double price = fields.Decimal(kUnitPrice, kAmountLen, 2);
  const std::int64_t itemByte = fields.Whole(kItemByte, 0, kItemByteMax);
  // Taken only after every field read succeeded, so a line that throws uses no sale number.
  const std::uint8_t saleNum = NextSaleNum();
  // 70 bytes: 1 + 1 + 1 + 4 + 5 + 5 + 38 + 7 + 5 + 1 + 1 + 1, in the order of the writes below.
  TPackedData packed(kCmdSale, 70);
  TFieldWriter writer(packed.Data);
  writer.Number(std::int64_t{saleNum}, 1);
  writer.Letter(SaleType);
  writer.Number(std::int64_t{0}, 1);
  // The same sale number again, now in a 4-byte field.
  writer.Number(std::int64_t{saleNum}, 4);
  writer.Number(quantity, kAmountLen, 3);
  writer.Number(price, kAmountLen, 2);
  writer.Text(text, kItemTextWidth);
  writer.Digits(code, kItemCodeWidth);
  // The unit price a second time, in the same 5-byte, 2-decimal form.
  writer.Number(price, kAmountLen, 2);
  writer.Number(itemByte, 1);
  writer.Number(std::int64_t{0}, 1);
  writer.Number(std::int64_t{0}, 1);
  return packed;
}

TPackedData TPacker::PackDisCountData(TSaleType SaleType, const std::vector<std::string>& Datas) {
  return DiscountItem(SaleType, ReadDiscount(SaleType, Datas));
}

double TPacker::ReadDiscount(TSaleType SaleType, const std::vector<std::string>& Datas) const {
  // An amount takes 5 bytes and a percentage 4, both with 2 decimals; a percentage can reach
  // 21474836.47 in dot form.
  if (SaleType == stDiscount) return Fields(Datas).Decimal(kDiscountAmount, kAmountLen, 2);
  if (SaleType == stDiscountRE) return Fields(Datas).Decimal(kDiscountPercentage, kPercentLen, 2);
  // Reachable through the public PackDisCountData with any other type; PackItems passes only these
  // two.
  ThrowInvalidParameter();
}

TPackedData TPacker::DiscountItem(TSaleType SaleType, double Value) {
  const int valueLen = SaleType == stDiscount ? kAmountLen : kPercentLen;
  // Sale number and letter take 2 bytes, so the payload is 7 bytes for an amount and 6 for a
  // percentage.
  TPackedData packed(kCmdSale, 2 + valueLen);
  TFieldWriter writer(packed.Data);
  writer.Number(std::int64_t{NextSaleNum()}, 1);
  writer.Letter(SaleType);
  writer.Number(Value, valueLen, 2);
  return packed;
}

TPackedData TPacker::PackSubTotalData(TSaleType SaleType) {
  TPackedData packed(kCmdSale, 2);
  TFieldWriter writer(packed.Data);
  writer.Number(std::int64_t{NextSaleNum()}, 1);
  writer.Letter(SaleType);
  return packed;
}

TPackedData TPacker::PackPayMentData(const std::vector<std::string>& Datas) {
  const TFieldReader fields = Fields(Datas);
  // Read before the sale number is taken: a refused line uses none. The mode
  // must fit its byte before it is mapped.
  fields.RequireValue(kPaymentMode);
  // Read within -127..127 and mapped afterwards: 2 becomes 4, anything above 5 becomes 5 (7 sends
  // 5), and other values, negatives included, pass unchanged.
  std::int64_t mode =
      fields.Whole(kPaymentMode, -SignedFieldLimit(kModeLen), SignedFieldLimit(kModeLen));
  const double amount = fields.Decimal(kPaymentAmount, kAmountLen, 2);
  // Warnings quote the text as written; only the packed copy is uppercased.
  const std::string text = AsciiUpper(fields.Text(kPaymentText, kPaymentTextWidth));
  if (mode == 2) {
    mode = 4;
  } else if (mode > 5) {
    mode = 5;
  }
  // 24 bytes: 1 + 1 + 1 + 5 + 16.
  TPackedData packed(kCmdSale, 24);
  TFieldWriter writer(packed.Data);
  writer.Number(std::int64_t{NextSaleNum()}, 1);
  writer.Letter(stPayment);
  writer.Number(mode, kModeLen);
  writer.Number(amount, kAmountLen, 2);
  writer.Text(text, kPaymentTextWidth);
  return packed;
}

TPackedData TPacker::PackFreeTextData(const std::vector<std::string>& Datas) {
  return PackFreeTextData(kCmdPrintMsg, Datas);
}

TPackedData TPacker::PackFreeTextData(std::uint32_t CommandID,
                                      const std::vector<std::string>& Datas) {
  // 48 blanks, built once and shared by every call.
  static const std::string blankLine(kFreeTextWidth, ' ');
  const char* lineName = CommandID == kCmdCustomTail ? "custom tail line" : "free text line";
  const TFieldReader fields = Fields(Datas);
  TPackedData packed(CommandID, 3 * kFreeTextWidth);
  TFieldWriter writer(packed.Data);
  for (int number = 1; number <= 3; ++number) {
    // An empty line is printed as blanks; a missing one stays zero.
    const std::string line = fields.Text({number, lineName}, kFreeTextWidth);
    // Find is needed because Text also returns "" for a missing field, and only a present one is
    // printed as blanks.
    const bool empty = fields.Find(number) && line.empty();
    writer.Text(empty ? blankLine : line, kFreeTextWidth);
  }
  return packed;
}

TPackedData TPacker::PackCustomTailData(const std::vector<std::string>& Datas) {
  return PackFreeTextData(kCmdCustomTail, Datas);
}

TPackedData TPacker::PackOpenDrawerData() {
  TPackedData packed(kCmdGeneral, 1);
  TFieldWriter(packed.Data).Text("d", 1);
  return packed;
}

TPackedData TPacker::PackPrintReportData(const std::string& Command) {
  // The payload length is the command's count of characters, not of its UTF-8 bytes.
  const int length = static_cast<int>(platform::Utf8ToUtf32(Command).size());
  TPackedData packed(kCmdPrintReport, length);
  TFieldWriter(packed.Data).Text(Command, length);
  return packed;
}

TPackedData TPacker::PackConnectData() {
  return TPackedData(kCmdConnect, 0);
}

TPackedData TPacker::PackDisConnectData() {
  return TPackedData(kCmdDisConnect, 0);
}

TPackedData TPacker::PackInvoiceData(const std::vector<std::string>& Datas) {
  const TFieldReader fields = Fields(Datas);
  // 245 bytes: 6 leading bytes left zero, then 9 + 4 * 40 + 2 * 30 + 10 = 239 bytes of text.
  TPackedData packed(kCmdInvoice, 245);
  TFieldWriter writer(packed.Data);
  writer.Skip(kInvoiceLead);
  int number = 1;
  for (const int width : kInvoiceWidths)
    writer.Text(fields.Text({number++, "invoice text"}, width), width);
  return packed;
}

TPackedData TPacker::PackTableData(const std::vector<std::string>& Datas) {
  return PackTableNumber(kCmdOpenTable, Datas);
}

TPackedData TPacker::PackTableTransferData(const std::vector<std::string>& Datas) {
  const TFieldReader fields = Fields(Datas);
  // ±32767, the range of a 2-byte table field.
  const std::int64_t limit = SignedFieldLimit(kTableLen);
  const std::int64_t first = fields.Whole({1, "table number"}, -limit, limit);
  const std::int64_t second = fields.Whole({2, "table number"}, -limit, limit);
  // A missing or empty number stays zero, which is what 0 is written as.
  TPackedData packed(kCmdTransferTable, 2 * kTableLen);
  TFieldWriter writer(packed.Data);
  writer.Number(first, kTableLen);
  writer.Number(second, kTableLen);
  return packed;
}

TPackedData TPacker::PackCloseTableData(const std::vector<std::string>& Datas) {
  return PackTableNumber(kCmdCloseTable, Datas);
}

TPackedData TPacker::PackCloseTempTableData(const std::vector<std::string>& Datas) {
  return PackTableNumber(kCmdCloseTempTable, Datas);
}

// TBL, TCL and TMP: the table number is required.
TPackedData TPacker::PackTableNumber(std::uint32_t CommandID,
                                     const std::vector<std::string>& Datas) {
  const TFieldReader fields = Fields(Datas);
  const TFieldName table{1, "table number"};
  // Only presence is required: an empty field passes, and Whole reads it as table 0.
  fields.RequirePresent(table);
  const std::int64_t limit = SignedFieldLimit(kTableLen);
  const std::int64_t number = fields.Whole(table, -limit, limit);
  TPackedData packed(CommandID, kTableLen);
  TFieldWriter(packed.Data).Number(number, kTableLen);
  return packed;
}

TFieldReader TPacker::Fields(const std::vector<std::string>& Datas) const {
  // The reader keeps a reference to Datas, so it must not outlive that vector; every caller keeps
  // both as locals.
  return TFieldReader(Datas, DecimalType, FWarnings);
}

std::uint8_t TPacker::NextSaleNum() {
  // The counter runs from 1 to 255 and never gives 0: after 255 the byte wraps to 0, and the next
  // call turns it back into 1.
  if (FSaleNum == 0) FSaleNum = 1;
  const std::uint8_t current = FSaleNum;
  FSaleNum = static_cast<std::uint8_t>(FSaleNum + 1);
  return current;
}

}  // namespace danvore
