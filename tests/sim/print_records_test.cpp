// The register's print records and the data a closed receipt leaves for
// 10009: what a test of fiscal integrity compares with the command files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ecr-sim/print_record.h"
#include "ecr-sim/register_state.h"
#include "sim_test_support.h"

namespace danvore::sim {
namespace {

using namespace test;

// Zero is a free value for the sentinel because no command id used here is zero.
constexpr int kLose = 0;  // a step that loses the open receipt

// One scripted action for RunSteps: a command id with its payload, or the lose sentinel.
struct TRequestStep {
  int Id;  // kLose: TRegisterState::LoseReceipt()
  TBytes Payload;
};

// Replies are discarded, so the tests see results only through TakePrinted and the state's
// accessors. Each request carries port baud 0.
void RunSteps(TRegisterState& state, const std::vector<TRequestStep>& steps) {
  for (const TRequestStep& step : steps) {
    if (step.Id == kLose) {
      state.LoseReceipt();
    } else {
      state.Execute(TRegisterRequest{CommandCodeOf(step.Id), step.Payload, 0});
    }
  }
}

// Matches whole printed lines only, not substrings.
bool HasLine(const TPrintRecord& record, const std::string& line) {
  return std::find(record.Lines.begin(), record.Lines.end(), line) != record.Lines.end();
}

// The 40-character rule that ends closed receipts and reports in these cases, as wide as the
// padded TOTAL lines.
const std::string kSeparator(40, '=');

// Runs a script on a fresh state, then compares every record from one TakePrinted call field by
// field: kind, outcome, number, total, item texts, required lines and total line count.
TEST(PrintRecords, EveryPrintedBlockBecomesOneRecord) {
  struct TExpected {
    TPrintKind Kind;
    TReceiptOutcome Outcome;
    int Number;
    std::int64_t Total;
    std::vector<std::string> Items;
    std::vector<std::string> Lines;  // each appears in the record
    std::size_t LineCount;
  };
  struct TCase {
    const char* Name;
    std::vector<TRequestStep> Steps;
    std::vector<TExpected> Records;
  };
  // A payment of 0 in mode 1 which, as these cases show, settles the rest and closes the receipt.
  const TBytes er = PaymentPayload(1, 0);
  // A lost receipt keeps its two printed lines, and its number 1 is reused by the next receipt.
  // Free text and an invoice printed inside a receipt join its record (7 lines). The refund and
  // discount total is 1000 - 100 - 200 = 700. The X report has number 0, while Z reports count 1
  // and 2. Refused commands, tails, the 'e' query and a loss with no receipt print nothing.
  const TCase cases[] = {
      {"closed receipt with its items and total",
       {{10004, SalePayload(250, "COFFEE")}, {10004, SalePayload(180, "TEA")}, {10004, er}},
       {{pkReceipt,
         roClosed,
         1,
         430,
         {"COFFEE", "TEA"},
         {"RECEIPT 0001", "TOTAL                               4.30", kSeparator},
         6}}},
      {"voided receipt",
       {{10004, SalePayload(500, "CAKE")}, {10004, LetterPayload('C')}},
       {{pkReceipt, roVoided, 1, 500, {"CAKE"}, {"RECEIPT VOIDED", kSeparator}, 4}}},
      {"lost receipt keeps what was printed; its number is given again",
       {{10004, SalePayload(300, "SOUP")},
        {kLose, {}},
        {10004, SalePayload(100, "BREAD")},
        {10004, er}},
       {{pkReceipt,
         roLost,
         1,
         300,
         {"SOUP"},
         {"RECEIPT 0001", "SOUP                                3.00"},
         2},
        {pkReceipt, roClosed, 1, 100, {"BREAD"}, {"RECEIPT 0001"}, 5}}},
      {"free text and an invoice inside a receipt belong to it",
       {{10004, SalePayload(100, "ITEM")},
        {10011, LinesPayload(48, {"NOTE"})},
        {10014, TBytes(245, 0)},
        {10004, er}},
       {{pkReceipt, roClosed, 1, 100, {"ITEM"}, {"NOTE", "INVOICE"}, 7}}},
      {"refund and discounts count in the total",
       {{10004, SalePayload(1000, "A")},
        {10004, DiscountPayload(100)},
        {10004, ItemPayload('R', 1000, 200, "B")},
        {10004, er}},
       {{pkReceipt,
         roClosed,
         1,
         700,
         {"A", "B"},
         {"DISCOUNT                           -1.00"},
         7}}},
      {"X report, then two Z reports with their numbers",
       {{30009, Text("101")}, {30009, Text("501")}, {30009, Text("501")}},
       {{pkXReport, roNone, 0, 0, {}, {"X REPORT", kSeparator}, 8},
        {pkZReport, roNone, 1, 0, {}, {"Z REPORT                            0001"}, 8},
        {pkZReport, roNone, 2, 0, {}, {"Z REPORT                            0002"}, 8}}},
      {"free text, invoice, table and drawer on their own",
       {{10011, LinesPayload(48, {"HELLO", "WORLD"})},
        {10014, TBytes(245, 0)},
        {10017, TablePayload(12)},
        {10012, Text("d")}},
       {{pkFreeText, roNone, 0, 0, {}, {"HELLO", "WORLD"}, 2},
        {pkInvoice, roNone, 0, 0, {}, {"INVOICE"}, 1},
        {pkTable, roNone, 0, 0, {}, {"TABLE 12 OPEN"}, 1},
        {pkDrawer, roNone, 0, 0, {}, {}, 0}}},
      {"refused and silent commands print nothing",
       {{30009, Text("999")},
        {10016, TablePayload(3)},
        {10013, LinesPayload(32, {"TAIL"})},
        {10019, LinesPayload(48, {"CUSTOM"})},
        {10012, Text("e")},
        {kLose, {}}},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRegisterState state;
    RunSteps(state, c.Steps);
    // TakePrinted hands over the queued records and empties the queue, as the check after the loop
    // shows.
    const std::vector<TPrintRecord> records = state.TakePrinted();
    ASSERT_EQ(records.size(), c.Records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const TPrintRecord& record = records[i];
      const TExpected& expected = c.Records[i];
      EXPECT_EQ(record.Kind, expected.Kind);
      EXPECT_EQ(record.Outcome, expected.Outcome);
      EXPECT_EQ(record.Number, expected.Number);
      EXPECT_EQ(record.Total, expected.Total);
      // ItemTexts lists the items' texts in printing order.
      EXPECT_EQ(record.ItemTexts(), expected.Items);
      for (const std::string& line : expected.Lines)
        EXPECT_TRUE(HasLine(record, line)) << line;
      EXPECT_EQ(record.Lines.size(), expected.LineCount);
    }
    EXPECT_TRUE(state.TakePrinted().empty()) << "taken once";
  }
}

// Quantity is kept in thousandths (2500 is 2.5) and price in cents. Refund is true only for the
// 'R' item, and Greek text is stored unchanged.
TEST(PrintRecords, ItemsCarryQuantityPriceAndRefund) {
  TRegisterState state;
  RunSteps(state, {{10004, ItemPayload('S', 2500, 120, "ΚΑΦΕΣ")},
                   {10004, ItemPayload('R', 1000, 50, "CUP")},
                   {10004, PaymentPayload(1, 0)}});
  const std::vector<TPrintRecord> records = state.TakePrinted();
  ASSERT_EQ(records.size(), 1u);
  const std::vector<TPrintedItem> expected = {{"ΚΑΦΕΣ", 2500, 120, false}, {"CUP", 1000, 50, true}};
  EXPECT_EQ(records[0].Items, expected);
}

// After a 10.00 sale and a partial 4.00 payment in mode 4, losing the receipt leaves every daily
// counter untouched, the payment included. Its printed lines still form one record.
TEST(PrintRecords, LosingAReceiptCountsNothing) {
  TRegisterState state;
  RunSteps(state, {{10004, SalePayload(1000)}, {10004, PaymentPayload(4, 400)}});
  ASSERT_TRUE(state.LoseReceipt());
  EXPECT_FALSE(state.ReceiptOpen());
  EXPECT_EQ(state.StatusWord(), 0);  // no receipt, no payment, no pending data
  EXPECT_EQ(state.Daily().Receipts, 0);
  EXPECT_EQ(state.Daily().Voided, 0);
  EXPECT_TRUE(state.Daily().Payments.empty());
  EXPECT_EQ(state.Daily().Net(), 0);
  EXPECT_FALSE(state.LoseReceipt()) << "nothing left to lose";
  EXPECT_EQ(state.TakePrinted().size(), 1u);
}

// The answers to 10009 until the first empty one, and the status after.
std::vector<TBytes> DrainSecond(TRegisterState& state) {
  std::vector<TBytes> answers;
  // The cap of ten reads keeps a state that never answers empty from looping forever.
  for (int guard = 0; guard < 10; ++guard) {
    // Each read is an empty-payload 10009 request. The drain stops at the first empty answer.
    TBytes payload = state.Execute(TRegisterRequest{CommandCodeOf(10009), {}, 0}).Payload;
    if (payload.empty()) break;
    answers.push_back(payload);
  }
  return answers;
}

// "RCP", the receipt number in 4 bytes and the total in cents in 5.
TBytes ReceiptData(std::uint32_t number, std::uint64_t total) {
  TBytes data = {'R', 'C', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Fills bytes 3 to 6 with the number and bytes 7 to 11 with the total, after the three letters.
  PutBig(data, 3, 4, number);
  PutBig(data, 7, 5, total);
  return data;
}

// Status 0x02 marks waiting data. Voided, lost or turned-off receipts leave none. A second unread
// receipt replaces the first's data instead of queueing it. Records set by hand come after the
// receipt's data, as the last case shows.
TEST(PendingReceiptData, AClosedReceiptLeavesOneRecordForTheSecondRead) {
  struct TCase {
    const char* Name;
    bool ReceiptData;
    int PendingSecond;  // records set up by hand
    std::vector<TRequestStep> Steps;
    std::uint16_t StatusBefore;
    std::vector<TBytes> Answers;
  };
  const TBytes er = PaymentPayload(1, 0);
  const TCase cases[] = {
      {"closed receipt",
       true,
       0,
       {{10004, SalePayload(430)}, {10004, er}},
       0x02,
       {ReceiptData(1, 430)}},
      {"closed by payments in two modes",
       true,
       0,
       {{10004, SalePayload(1000)},
        {10004, PaymentPayload(4, 600)},
        {10004, PaymentPayload(1, 400)}},
       0x02,
       {ReceiptData(1, 1000)}},
      {"voided receipt leaves nothing",
       true,
       0,
       {{10004, SalePayload(430)}, {10004, LetterPayload('C')}},
       0x00,
       {}},
      {"lost receipt leaves nothing", true, 0, {{10004, SalePayload(430)}, {kLose, {}}}, 0x00, {}},
      {"turned off", false, 0, {{10004, SalePayload(430)}, {10004, er}}, 0x00, {}},
      {"two receipts unread: the last one's data",
       true,
       0,
       {{10004, SalePayload(100)}, {10004, er}, {10004, SalePayload(200)}, {10004, er}},
       0x02,
       {ReceiptData(2, 200)}},
      {"before records set by hand",
       true,
       1,
       {{10004, SalePayload(50)}, {10004, er}},
       0x02,
       {ReceiptData(1, 50), {'R', 'E', 'C', 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRegisterSetup setup;
    setup.ReceiptData = c.ReceiptData;
    setup.PendingSecond = c.PendingSecond;
    TRegisterState state(setup);
    RunSteps(state, c.Steps);
    EXPECT_EQ(state.StatusWord(), c.StatusBefore);
    // The pending count must match the number of non-empty answers drained.
    EXPECT_EQ(state.PendingSecond(), static_cast<int>(c.Answers.size()));
    EXPECT_EQ(DrainSecond(state), c.Answers);
    EXPECT_EQ(state.StatusWord(), 0) << "the empty answer cleared the bit";
  }
}

// Each change is made after a receipt has closed. SetPending and SetStatus with zero discard the
// receipt's data, and SetPending(0, 1) puts one hand record in its place. Turning receipt data off
// afterwards keeps data already pending.
TEST(PendingReceiptData, SettingThePendingRecordsReplacesIt) {
  const struct {
    const char* Command;
    std::function<void(TRegisterState&)> Set;
    std::vector<TBytes> Answers;
  } cases[] = {
      {"pending 0 0", [](TRegisterState& s) { s.SetPending(0, 0); }, {}},
      {"pending 0 1", [](TRegisterState& s) { s.SetPending(0, 1); }, {{'R', 'E', 'C', 0}}},
      {"status 0", [](TRegisterState& s) { s.SetStatus(0, ""); }, {}},
      {"turned off afterwards",
       [](TRegisterState& s) { s.SetReceiptData(false); },
       {ReceiptData(1, 80)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    TRegisterState state;
    RunSteps(state, {{10004, SalePayload(80)}, {10004, PaymentPayload(1, 0)}});
    c.Set(state);
    EXPECT_EQ(DrainSecond(state), c.Answers);
  }
}

TEST(PrintRecordLine, OneJsonObjectPerRecord) {
  const struct {
    TPrintRecord Record;
    const char* Line;
  } cases[] = {
      {TPrintRecord{.Kind = pkDrawer}, "{\"kind\":\"drawer\",\"lines\":[]}\n"},
      {TPrintRecord{.Kind = pkFreeText, .Lines = {"SAY \"HI\"", "C:\\", "\t"}},
       "{\"kind\":\"free-text\",\"lines\":[\"SAY \\\"HI\\\"\",\"C:\\\\\",\"\\u0009\"]}\n"},
      {TPrintRecord{.Kind = pkZReport, .Lines = {"Z"}, .Number = 4},
       "{\"kind\":\"z-report\",\"number\":4,\"lines\":[\"Z\"]}\n"},
      {TPrintRecord{.Kind = pkReceipt,
                    .Lines = {"ΤΣΑΪ"},
                    .Outcome = roLost,
                    .Number = 2,
                    .Total = -50,
                    .Items = {{"ΤΣΑΪ", 1000, 50, true}}},
       "{\"kind\":\"receipt\",\"number\":2,\"outcome\":\"lost\",\"total\":-50,\"items\":[{\"text\":"
       "\"ΤΣΑΪ\",\"quantity\":1000,\"price\":50,\"refund\":true}],\"lines\":[\"ΤΣΑΪ\"]}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(PrintRecordLine(c.Record), c.Line);
  }
}

// A final newline adds no trailing empty entry, an inner empty line is kept, and empty input gives
// no lines.
TEST(PrintRecordLine, PrintedLinesSplitAtLineEnds) {
  EXPECT_EQ(PrintedLines("A\n\nB\n"), (std::vector<std::string>{"A", "", "B"}));
  EXPECT_EQ(PrintedLines("A\nB"), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(PrintedLines("").empty());
}

}  // namespace
}  // namespace danvore::sim
