/*
 * Checks that TPacker turns each kind of slash-separated command line into the expected list of
 * command codes and byte payloads, and that sale numbers are handed out and wrap as the tests
 * require. Expected payloads are built as zero-filled buffers with byte runs written at fixed
 * offsets, so each case lists only the bytes that matter. PackLine parses a line with
 * ParseCommandLine and hands the result to PackData, so the table tests go through the same path
 * as real input. Tests that share one packer depend on the order of their calls, because each sale
 * command takes the next number.
 */
#include "packing/packer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "packing/command_data.h"

namespace danvore {
namespace {

// Bytes given as hex pairs separated by blanks ("01 53 00").
std::string Hex(const char* pairs) {
  // Each pass skips leading blanks and reads at most two hex digits; %n records how far the scan
  // got, so the pointer moves past the pair just read. The loop ends when sscanf finds no more hex
  // digits, so an empty string gives an empty result.
  std::string bytes;
  unsigned value = 0;
  int consumed = 0;
  while (std::sscanf(pairs, " %2x%n", &value, &consumed) == 1) {
    bytes += static_cast<char>(value);
    pairs += consumed;
  }
  return bytes;
}

// Used for the lines of blanks that empty text lines turn into.
std::string Fill(char byte, std::size_t count) {
  return std::string(count, byte);
}

// A run of payload bytes at a fixed offset; every byte outside the runs is 0.
struct TRun {
  // Byte position inside the payload where the run starts.
  int offset;
  std::string bytes;
};

TBytes Payload(int size, const std::vector<TRun>& runs) {
  // Starts all zero, so only the listed runs differ from zero.
  TBytes data(static_cast<std::size_t>(size), 0);
  for (const TRun& run : runs) {
    for (std::size_t i = 0; i < run.bytes.size(); ++i) {
      // at() throws std::out_of_range when a run goes past the payload size, so a mistyped case
      // fails instead of writing out of bounds.
      data.at(static_cast<std::size_t>(run.offset) + i) = static_cast<std::uint8_t>(run.bytes[i]);
    }
  }
  return data;
}

struct TItem {
  std::uint32_t command;
  TBytes data;
};

// Sale records are 70 bytes by default; the discount, subtotal and void cases pass their own
// shorter sizes of 7, 6 or 2.
TItem Sale(const std::vector<TRun>& runs, int size = 70) {
  return {10004, Payload(size, runs)};
}
// Payments share the sale command code but use a 24-byte payload.
TItem Payment(const std::vector<TRun>& runs) {
  return {10004, Payload(24, runs)};
}

struct TPackCase {
  std::string line;
  TDecimalType decimal;
  // Empty for lines that produce nothing to send; two items for the subtotal-plus-discount lines.
  std::vector<TItem> items;
};

TPackedList PackLine(TPacker& packer, const std::string& line) {
  TCommandData data;
  std::vector<std::string> pieces;
  // The separated pieces are not needed here; only the filled TCommandData is packed.
  ParseCommandLine(line, "/", data, pieces);
  return packer.PackData(data);
}

// Exactly 50 characters, longer than every text field in the table, so it shows where each field
// cuts.
const std::string k50 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
// Exactly 38 characters, the length at which item text is cut.
const std::string k38 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XY";

// Every case starts with a fresh packer, so its first sale number is 1.
const std::vector<TPackCase>& PackCases() {
  // Built once on the first call and reused afterwards.
  static const std::vector<TPackCase> cases = {
      // Item sales and refunds.
      {"SL/COFFEE/5201234567890/2/1,50/1",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01 00 00 00 07 D0 00 00 00 00 96")},
              {17, "COFFEE"},
              {55, Hex("05 20 12 34 56 78 90 00 00 00 00 96 01")}})}},
      {"RF/COFFEE/5201234567890/2/1,50/1",
       dtComma,
       {Sale({{0, Hex("01 52 00 00 00 00 01 00 00 00 07 D0 00 00 00 00 96")},
              {17, "COFFEE"},
              {55, Hex("05 20 12 34 56 78 90 00 00 00 00 96 01")}})}},
      {"sl/A/1/1/2",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01 00 00 00 03 E8 00 00 00 00 C8")},
              {17, "A"},
              {61, Hex("01 00 00 00 00 C8")}})}},
      {"SL/TEA", dtComma, {Sale({{0, Hex("01 53 00 00 00 00 01")}, {17, "TEA"}})}},
      // Greek text in the register's character set; leading zeros of the code kept.
      {"SL/ΚΑΦΕΣ/0012345678901/1,5",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01 00 00 00 05 DC")},
              {17, Hex("CA C1 D6 C5 D3")},
              {55, Hex("0F F1 23 45 67 89 01")}})}},
      // The decimal mark of the setting (the other one is refused, see the
      // field error tests).
      {"SL/A//1.5", dtDot, {Sale({{0, Hex("01 53 00 00 00 00 01 00 00 00 05 DC")}, {17, "A"}})}},
      {"SL/A//1/1234.50",
       dtDot,
       {Sale({{0, Hex("01 53 00 00 00 00 01 00 00 00 03 E8 00 00 01 E2 3A")},
              {17, "A"},
              {62, Hex("00 00 01 E2 3A")}})}},
      // Numbers at the limits of their fields: the top bit is the sign.
      {"SL/A//549755813,887/-5497558138,87",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01 7F FF FF FF FF FF FF FF FF FF")},
              {17, "A"},
              {62, Hex("FF FF FF FF FF")}})}},
      {"SL/A//-0,5", dtComma, {Sale({{0, Hex("01 53 00 00 00 00 01 80 00 00 01 F4")}, {17, "A"}})}},
      // Text cut at 38 characters; the code follows right after it.
      {"SL/" + k38 + "ZZ/7",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01")}, {17, k38}, {61, Hex("07")}})}},
      // A blank ends the item code; blanks in front of it are skipped.
      {"SL/A/123 ABC",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01")}, {17, "A"}, {60, Hex("01 23")}})}},
      {"SL/A/ 12 ",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01")}, {17, "A"}, {61, Hex("12")}})}},
      {"SL/A/12345678901234",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01")}, {17, "A"}, {55, Hex("12 34 56 78 90 12 34")}})}},
      // Characters the register cannot show go out as "?", one per character.
      {"SL/caf\u00E9 \U0001F600\u2013\uFFFD",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01")}, {17, "caf? ???"}})}},
      {"SL/A//1/1/255",
       dtComma,
       {Sale({{0, Hex("01 53 00 00 00 00 01 00 00 00 03 E8 00 00 00 00 64")},
              {17, "A"},
              {62, Hex("00 00 00 00 64 FF")}})}},
      // Discounts.
      {"DE/1,5", dtComma, {Sale({{0, Hex("01 44 00 00 00 00 96")}}, 7)}},
      {"DE/12,5", dtComma, {Sale({{0, Hex("01 44 00 00 00 04 E2")}}, 7)}},
      {"DE", dtComma, {Sale({{0, Hex("01 44")}}, 7)}},
      {"D%/10", dtComma, {Sale({{0, Hex("01 4D 00 00 03 E8")}}, 6)}},
      {"D%/12,5/9", dtComma, {Sale({{0, Hex("01 4D 00 00 04 E2")}}, 6)}},
      {"D%/21474836,47", dtComma, {Sale({{0, Hex("01 4D 7F FF FF FF")}}, 6)}},
      {"DE/", dtComma, {Sale({{0, Hex("01 44")}}, 7)}},
      {"TE/2",
       dtComma,
       {Sale({{0, Hex("01 42")}}, 2), Sale({{0, Hex("02 44 00 00 00 00 C8")}}, 7)}},
      {"TE/2,00",
       dtComma,
       {Sale({{0, Hex("01 42")}}, 2), Sale({{0, Hex("02 44 00 00 00 00 C8")}}, 7)}},
      {"T%/10", dtComma, {Sale({{0, Hex("01 42")}}, 2), Sale({{0, Hex("02 4D 00 00 03 E8")}}, 6)}},
      // Payments: mode 2 is sent as 4, above 5 as 5, the rest as it is.
      {"CR/2/20", dtComma, {Payment({{0, Hex("01 46 04 00 00 00 07 D0")}})}},
      {"CR/7/20", dtComma, {Payment({{0, Hex("01 46 05 00 00 00 07 D0")}})}},
      {"CR/9/10", dtComma, {Payment({{0, Hex("01 46 05 00 00 00 03 E8")}})}},
      {"CR/6", dtComma, {Payment({{0, Hex("01 46 05")}})}},
      {"CR/5/10", dtComma, {Payment({{0, Hex("01 46 05 00 00 00 03 E8")}})}},
      {"CR/3", dtComma, {Payment({{0, Hex("01 46 03")}})}},
      {"CR/127/10", dtComma, {Payment({{0, Hex("01 46 05 00 00 00 03 E8")}})}},
      {"CR/-127", dtComma, {Payment({{0, Hex("01 46 FF")}})}},
      {"CR/1/", dtComma, {Payment({{0, Hex("01 46 01")}})}},
      {"CR/0/10", dtComma, {Payment({{0, Hex("01 46 00 00 00 00 03 E8")}})}},
      {"CR/-1/10", dtComma, {Payment({{0, Hex("01 46 81 00 00 00 03 E8")}})}},
      {"CR/1/5/card", dtComma, {Payment({{0, Hex("01 46 01 00 00 00 01 F4")}, {8, "CARD"}})}},
      {"CR/1/5/κάρτα",
       dtComma,
       {Payment({{0, Hex("01 46 01 00 00 00 01 F4")}, {8, Hex("EA DC F1 F4 E1")}})}},
      {"CR/1/0/12345678901234567890",
       dtComma,
       {Payment({{0, Hex("01 46 01")}, {8, "1234567890123456"}})}},
      {"ER", dtComma, {Payment({{0, Hex("01 46 01")}})}},
      {"ER/5/99", dtComma, {Payment({{0, Hex("01 46 01")}})}},
      // Void.
      {"CL", dtComma, {Sale({{0, Hex("01 43")}}, 2)}},
      {"CL/5", dtComma, {Sale({{0, Hex("01 43")}}, 2)}},
      // Tail message: 3 lines of 32, an empty field stays zero.
      {"HL/A/B/C/D", dtComma, {{10013, Payload(96, {{0, "A"}, {32, "B"}, {64, "C"}})}}},
      {"HL/A", dtComma, {{10013, Payload(96, {{0, "A"}})}}},
      {"HL//B", dtComma, {{10013, Payload(96, {{32, "B"}})}}},
      {"HL/" + k50, dtComma, {{10013, Payload(96, {{0, k50.substr(0, 32)}})}}},
      // Free text and custom tail: 3 lines of 48, empty ones as blanks.
      {"CMI/A//B", dtComma, {{10011, Payload(144, {{0, "A"}, {48, Fill(' ', 48)}, {96, "B"}})}}},
      {"CMI/A", dtComma, {{10011, Payload(144, {{0, "A"}})}}},
      {"CMI//", dtComma, {{10011, Payload(144, {{0, Fill(' ', 96)}})}}},
      {"CMI/A/B/C/D", dtComma, {{10011, Payload(144, {{0, "A"}, {48, "B"}, {96, "C"}})}}},
      {"CMI/" + k50, dtComma, {{10011, Payload(144, {{0, k50.substr(0, 48)}})}}},
      {"CMO/A//B", dtComma, {{10019, Payload(144, {{0, "A"}, {48, Fill(' ', 48)}, {96, "B"}})}}},
      {"CMO", dtComma, {{10019, Payload(144, {})}}},
      // Invoice: six zero bytes, then fields of 9, 40, 40, 40, 40, 30, 30, 10.
      {"INV/abc", dtComma, {{10014, Payload(245, {{6, "abc"}})}}},
      {"INV/1/" + k50 + "/3/4/5/6/7/8/9",
       dtComma,
       {{10014, Payload(245, {{6, "1"},
                              {15, k50.substr(0, 40)},
                              {55, "3"},
                              {95, "4"},
                              {135, "5"},
                              {175, "6"},
                              {205, "7"},
                              {235, "8"}})}}},
      {"INV/ABCDEFGHIJK/b/c/d/e/f/g/HIJKLMNOPQRS",
       dtComma,
       {{10014, Payload(245, {{6, "ABCDEFGHI"},
                              {15, "b"},
                              {55, "c"},
                              {95, "d"},
                              {135, "e"},
                              {175, "f"},
                              {205, "g"},
                              {235, "HIJKLMNOPQ"}})}}},
      // Tables.
      {"TBL/12", dtComma, {{10017, Payload(2, {{0, Hex("00 0C")}})}}},
      {"TBL/300/9", dtComma, {{10017, Payload(2, {{0, Hex("01 2C")}})}}},
      {"TBL/", dtComma, {{10017, Payload(2, {})}}},
      {"TBL/32767", dtComma, {{10017, Payload(2, {{0, Hex("7F FF")}})}}},
      {"TCL/-3", dtComma, {{10016, Payload(2, {{0, Hex("80 03")}})}}},
      {"TCL/7", dtComma, {{10016, Payload(2, {{0, Hex("00 07")}})}}},
      {"TMP/3", dtComma, {{10018, Payload(2, {{0, Hex("00 03")}})}}},
      {"TTR/3/7", dtComma, {{10015, Payload(4, {{0, Hex("00 03 00 07")}})}}},
      {"TTR/3", dtComma, {{10015, Payload(4, {{0, Hex("00 03")}})}}},
      {"TTR//7", dtComma, {{10015, Payload(4, {{2, Hex("00 07")}})}}},
      {"TTR", dtComma, {{10015, Payload(4, {})}}},
      // Drawer, connect, disconnect, reports.
      {"QQ", dtComma, {{10012, Payload(1, {{0, "d"}})}}},
      {"CN", dtComma, {{10000, {}}}},
      {"DN", dtComma, {{10001, {}}}},
      {"ZZ", dtComma, {{0, {}}}},
      {"XX", dtComma, {{0, {}}}},
      // Clerk login: number in 2 bytes, password in 4.
      {"11/3/1234", dtComma, {{10002, Payload(6, {{0, Hex("00 03 00 00 04 D2")}})}}},
      {"11/7", dtComma, {{10002, Payload(6, {{0, Hex("00 07")}})}}},
      {"11//5", dtComma, {{10002, Payload(6, {{5, "\x05"}})}}},
      {"11/32767/2147483647", dtComma, {{10002, Payload(6, {{0, Hex("7F FF 7F FF FF FF")}})}}},
      // Not a command: nothing to send.
      {"UNSUPPORT/1", dtComma, {}},
      {"XY/1", dtComma, {}},
  };
  return cases;
}

TEST(PackData, PacksEveryLineKind) {
  for (const TPackCase& c : PackCases()) {
    // A new packer for each case keeps the sale numbers in the expected bytes equal to 1.
    TPacker packer;
    packer.DecimalType = c.decimal;
    const TPackedList list = PackLine(packer, c.line);
    // ASSERT_EQ returns from the whole test, so the first case with a wrong item count stops the
    // remaining cases.
    ASSERT_EQ(list.size(), c.items.size()) << c.line;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].Command, c.items[i].command) << c.line << " item " << i;
      EXPECT_EQ(list[i].Data, c.items[i].data) << c.line << " item " << i;
    }
  }
}

// PackData can change the record it is given: close-receipt fields are replaced by {"1", "0"}
// before packing, so the payload matches the "ER" case whatever the input fields were.
TEST(PackData, CloseReceiptReplacesTheFieldsOfItsRecord) {
  TPacker packer;
  TCommandData data(ckCloseReceipt);
  data.Datas = {"5", "99", "text"};
  const TPackedList list = packer.PackData(data);
  EXPECT_EQ(data.Datas, (std::vector<std::string>{"1", "0"}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Data, Payload(24, {{0, Hex("01 46 01")}}));
}

TEST(PackData, RefundDiffersFromSaleOnlyInTypeAndSaleNumber) {
  // One packer for both lines, so the refund takes sale number 2 against the sale's 1.
  TPacker packer;
  const TPackedList sale = PackLine(packer, "SL/COFFEE/5201234567890/2/1,50/1");
  const TPackedList refund = PackLine(packer, "RF/COFFEE/5201234567890/2/1,50/1");
  ASSERT_EQ(sale.size(), 1u);
  ASSERT_EQ(refund.size(), 1u);
  ASSERT_EQ(sale[0].Data.size(), refund[0].Data.size());
  for (std::size_t i = 0; i < sale[0].Data.size(); ++i) {
    // Bytes 0 and 6 both hold the sale number, which is one higher in the refund; byte 1 holds the
    // type letter.
    if (i == 0 || i == 6) {
      EXPECT_EQ(sale[0].Data[i] + 1, refund[0].Data[i]) << "byte " << i;
    } else if (i == 1) {
      EXPECT_EQ(sale[0].Data[i], 'S');
      EXPECT_EQ(refund[0].Data[i], 'R');
    } else {
      EXPECT_EQ(sale[0].Data[i], refund[0].Data[i]) << "byte " << i;
    }
  }
}

struct TNumberingStep {
  const char* line;
  // An empty list means the line yields no items at all.
  std::vector<int> saleNumbers;  // byte 0 of each item; -1 for items without one
};

// One packer runs through every step in order. Subtotal-plus-discount lines take two numbers each,
// and the lines marked -1 take none, so the numbers run 1 to 11 without a gap.
TEST(NextSaleNum, OnlySaleCommandsTakeNumbers) {
  const TNumberingStep steps[] = {
      {"SL/A", {1}},   {"TE/1", {2, 3}}, {"T%/1", {4, 5}}, {"ZZ", {-1}},   {"QQ", {-1}},
      {"TBL/1", {-1}}, {"CN", {-1}},     {"11/1/1", {-1}}, {"HL/A", {-1}}, {"CMI/A", {-1}},
      {"INV/A", {-1}}, {"XY", {}},       {"DE/1", {6}},    {"D%/1", {7}},  {"CR/1/1", {8}},
      {"ER", {9}},     {"CL", {10}},     {"RF/A", {11}},
  };
  TPacker packer;
  for (const TNumberingStep& step : steps) {
    const TPackedList list = PackLine(packer, step.line);
    ASSERT_EQ(list.size(), step.saleNumbers.size()) << step.line;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Items without a sale number have nothing to check at byte 0.
      if (step.saleNumbers[i] < 0) continue;
      ASSERT_FALSE(list[i].Data.empty()) << step.line;
      EXPECT_EQ(list[i].Data[0], step.saleNumbers[i]) << step.line << " item " << i;
    }
  }
}

// 768 sales run the counter through more than three full cycles of 255.
TEST(NextSaleNum, RunsFrom1To255AndNeverHandsOut0) {
  TPacker packer;
  for (int i = 1; i <= 3 * 256; ++i) {
    const TPackedList list = PackLine(packer, "SL/A");
    ASSERT_EQ(list.size(), 1u);
    // For example, sale 255 expects 255, and sale 256 expects (255 % 255) + 1 = 1, so 0 is skipped
    // when the counter wraps.
    const int expected = (i - 1) % 255 + 1;
    const TBytes& data = list[0].Data;
    ASSERT_EQ(data[0], expected) << "sale " << i;
    // Bytes 3 to 6 repeat the number after three zero bytes.
    ASSERT_EQ(TBytes(data.begin() + 3, data.begin() + 7),
              TBytes({0, 0, 0, static_cast<std::uint8_t>(expected)}))
        << "sale " << i;
  }
}

TEST(NextSaleNum, The255thAnd256thSaleCommands) {
  TPacker packer;
  // Voids take numbers 1 to 254, so the sale that follows gets 255.
  for (int i = 1; i < 255; ++i)
    PackLine(packer, "CL");
  const TPackedList sale255 = PackLine(packer, "SL/A");
  EXPECT_EQ(sale255[0].Data[0], 0xFF);
  EXPECT_EQ(TBytes(sale255[0].Data.begin() + 3, sale255[0].Data.begin() + 7),
            TBytes({0, 0, 0, 0xFF}));
  // The counter wraps here: the subtotal gets 1 and its discount 2.
  const TPackedList sale256 = PackLine(packer, "TE/1");
  EXPECT_EQ(sale256[0].Data, TBytes({0x01, 0x42}));
  EXPECT_EQ(sale256[1].Data[0], 0x02);
}

TEST(PackDisCountData, RefusesOtherSaleTypesWithoutTakingANumber) {
  const TSaleType refused[] = {stVoid, stSubtotal, stPayment, stPLUSale, stSelEndDaily};
  TPacker packer;
  // Each refused type must throw before any number is taken.
  for (const TSaleType type : refused) {
    try {
      packer.PackDisCountData(type, {"1"});
      // Reached only if no exception was thrown.
      ADD_FAILURE() << "sale type " << int(type) << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), SysErrorMessage(87));
    }
  }
  // The first number handed out after all the refusals is still 1, which proves the refusals took
  // none.
  EXPECT_EQ(packer.PackSubTotalData(stSubtotal).Data, TBytes({0x01, 0x42}));
}

TEST(PackPrintReportData, WritesTheReportKeyAsText) {
  const struct {
    const char* key;
    TBytes data;
  } cases[] = {{"101", {0x31, 0x30, 0x31}}, {"501", {0x35, 0x30, 0x31}}, {"", {}}};
  TPacker packer;
  for (const auto& c : cases) {
    const TPackedData packed = packer.PackPrintReportData(c.key);
    EXPECT_EQ(packed.Command, 30009u) << c.key;
    EXPECT_EQ(packed.Data, c.data) << c.key;
  }
}

TEST(PackClerkData, TakesTheTwoNumbersItIsGiven) {
  TPacker packer;
  // 12 becomes 00 0C in the first two bytes; a password of 0 leaves the remaining four bytes zero.
  const TPackedData packed = packer.PackClerkData({"12", "0"});
  EXPECT_EQ(packed.Command, 10002u);
  EXPECT_EQ(packed.Data, Payload(6, {{0, Hex("00 0C")}}));
  // With no fields, the payload is six zero bytes.
  EXPECT_EQ(packer.PackClerkData({}).Data, Payload(6, {}));
}

TEST(SaleTypeLetters, OneLetterPerSaleType) {
  // Indexed by the numeric value of the sale type; indexes 7 and 10 both map to "S", and 8 and 11
  // both map to "R".
  const char* const expected[] = {"C", "E", "B", "T", "M", "D", "F", "S",
                                  "R", "V", "S", "R", "V", "s", "c"};
  for (int i = 0; i < 15; ++i)
    EXPECT_STREQ(SaleTypeLetters[i], expected[i]) << i;
}

TEST(PackedData, CreateZeroFillsAndClearEmpties) {
  // The constructor taking a command and a size gives a payload of that many zero bytes.
  TPackedData packed(10004, 5);
  EXPECT_EQ(packed.Data, TBytes(5, 0));
  packed.Clear();
  EXPECT_EQ(packed.Command, 0u);
  EXPECT_TRUE(packed.Data.empty());
}

}  // namespace
}  // namespace danvore
