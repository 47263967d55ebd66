// The faults that execute a request and then withhold its reply, for every
// command that changes the register: the command must take effect all the
// same, since that is what makes a retry dangerous.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ecr-sim/simulator.h"
#include "sim_test_support.h"

namespace danvore::sim {
namespace {

using namespace test;

// These pack numbers lie above the indices 0, 1, … given to the Before requests, so the replies
// can be told apart.
constexpr std::uint32_t kFaultedPackNum = 50;
constexpr std::uint32_t kAfterPackNum = 51;

struct TRequest {
  int Id;
  TBytes Payload;
};

// Serves one receipt on a connection of its own and returns its record.
TPrintRecord CloseOneReceipt(TSimulator& sim) {
  // A sale line and then a payment on a channel of their own, using pack numbers 0 and 1.
  TScriptedChannel channel({RequestFrame(10004, 0, SalePayload(100, "NEXT")),
                            RequestFrame(10004, 1, PaymentPayload(1, 0))});
  sim.ServeConnection(channel);
  const std::vector<TPrintRecord> closed = sim.Receipts(roClosed);
  // The last closed record is the receipt just served. If nothing closed, a default-constructed
  // record is returned.
  return closed.empty() ? TPrintRecord{} : closed.back();
}

// The case checks its effect by closing one receipt and looking for the line among that receipt's
// lines.
bool PrintsUnderTheNextReceipt(TSimulator& sim, const std::string& line) {
  const std::vector<std::string> lines = CloseOneReceipt(sim).Lines;
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct TIdCase {
  int Id;
  // Requests in Before run first so that a payment, a table change or a disconnect has something
  // to act on.
  std::vector<TRequest> Before;  // answered first, on the same connection
  TBytes Payload;                // the request the fault hits
  std::function<bool(TSimulator&)> TookEffect;
};

// Each case pairs a request with a check that its change to the register happened. Where the hit
// request shares its id with requests in Before, as the payment does with the sale before it, Aim
// counts those requests so the fault lands on the right one.
std::vector<TIdCase> StateChangingCommands() {
  return {
      {10004, {}, SalePayload(150), [](TSimulator& s) { return s.ReceiptTotal() == 150; }},
      {10004,
       {{10004, SalePayload(150)}},
       PaymentPayload(1, 0),
       [](TSimulator& s) { return s.Receipts(roClosed).size() == 1; }},
      {30009, {}, Text("101"), [](TSimulator& s) { return s.PrintedCount(pkXReport) == 1; }},
      {30009, {}, Text("501"), [](TSimulator& s) { return s.State().ZCount() == 1; }},
      {10012, {}, Text("d"), [](TSimulator& s) { return s.State().DrawerOpenings() == 1; }},
      {10012, {}, Text("s"), [](TSimulator& s) { return s.Transfer().Status == 2; }},
      {10012, {}, Text("c"), [](TSimulator& s) { return s.Transfer().Attempts == 1; }},
      {10002, {}, ClerkPayload(1, 0), [](TSimulator& s) { return s.LastClerk() == 1; }},
      {10011,
       {},
       LinesPayload(48, {"HELLO"}),
       [](TSimulator& s) { return s.PrintedCount(pkFreeText) == 1; }},
      {10013,
       {},
       LinesPayload(32, {"THANK YOU"}),
       [](TSimulator& s) { return PrintsUnderTheNextReceipt(s, "THANK YOU"); }},
      {10014, {}, TBytes(245, 0), [](TSimulator& s) { return s.PrintedCount(pkInvoice) == 1; }},
      {10015,
       {{10017, TablePayload(12)}},
       TablePayload(12, 7),
       [](TSimulator& s) { return s.State().OpenTables() == std::set<int>{7}; }},
      {10016,
       {{10017, TablePayload(12)}},
       TablePayload(12),
       [](TSimulator& s) { return s.State().OpenTables().empty(); }},
      {10017,
       {},
       TablePayload(12),
       [](TSimulator& s) { return s.State().OpenTables() == std::set<int>{12}; }},
      {10018,
       {{10017, TablePayload(12)}},
       TablePayload(12),
       [](TSimulator& s) { return s.PrintedCount(pkTable) == 2; }},
      {10019,
       {},
       LinesPayload(48, {"SEE YOU"}),
       [](TSimulator& s) { return PrintsUnderTheNextReceipt(s, "SEE YOU"); }},
      {10000, {}, {}, [](TSimulator& s) { return s.State().Connected(); }},
      {10001, {{10000, {}}}, {}, [](TSimulator& s) { return !s.State().Connected(); }},
  };
}

// "ID NTH" of the request a fault must hit, after the requests before it.
std::string Aim(const TIdCase& c) {
  // For example, the payment case has one 10004 sale before it, so same is 1 and the aim is "10004
  // 2". With no earlier request of the id, the aim is "ID 1".
  const auto same = std::count_if(c.Before.begin(), c.Before.end(),
                                  [&c](const TRequest& r) { return r.Id == c.Id; });
  return std::to_string(c.Id) + " " + std::to_string(same + 1);
}

// The packet numbers of the replies the register wrote.
std::vector<std::uint32_t> RepliedPackNums(const TScriptedChannel& channel) {
  std::vector<std::uint32_t> packNums;
  for (const TSimFrame& frame : ParseFrames(channel.Written()))
    packNums.push_back(frame.PackNum);
  return packNums;
}

TEST(FaultsOnEveryCommand, ExecutedWhetherTheReplyIsLostOrLate) {
  struct TFault {
    const char* Command;
    const char* Suffix;
    bool Answered;         // the hit request gets its reply after all
    bool ConnectionStays;  // the request after it is answered
  };
  // exec-drop loses the reply but keeps the connection, so the next request is answered.
  // exec-close ends the connection after executing. late still answers, 20 ms late, through the "
  // 20" suffix.
  const TFault faults[] = {{"exec-drop", "", false, true},
                           {"exec-close", "", false, false},
                           {"late", " 20", true, true}};
  for (const TFault& fault : faults) {
    for (const TIdCase& c : StateChangingCommands()) {
      const std::string command = std::string(fault.Command) + " " + Aim(c) + fault.Suffix;
      SCOPED_TRACE(command + " (" + std::to_string(c.Payload.size()) + " bytes)");
      TSimOptions options;
      // The fault is armed through the simulator's control commands when it is constructed.
      options.Commands = {command};
      TSimulator sim(options);
      std::vector<TBytes> inputs;
      std::vector<std::uint32_t> expected;
      for (std::uint32_t i = 0; i < c.Before.size(); ++i) {
        inputs.push_back(RequestFrame(c.Before[i].Id, i, c.Before[i].Payload));
        // Requests in Before get pack numbers 0, 1, … and are answered normally.
        expected.push_back(i);
      }
      inputs.push_back(RequestFrame(c.Id, kFaultedPackNum, c.Payload));
      // A plain 20000 request after the hit shows whether the connection survived.
      inputs.push_back(RequestFrame(20000, kAfterPackNum, {}));
      if (fault.Answered) expected.push_back(kFaultedPackNum);
      if (fault.ConnectionStays) expected.push_back(kAfterPackNum);
      TScriptedChannel channel(inputs);
      sim.ServeConnection(channel);
      EXPECT_EQ(RepliedPackNums(channel), expected);
      // After exec-close the trailing request is never read, so one input is left.
      EXPECT_EQ(channel.UnreadInputs(), fault.ConnectionStays ? 0u : 1u);
      // The change must have happened in every variant, whether the reply was lost or late.
      EXPECT_TRUE(c.TookEffect(sim));
      std::string armed;
      // Each fault is armed for one hit, so a fault still armed afterwards means it missed its
      // request.
      sim.Control("faults", &armed);
      EXPECT_EQ(armed, "no faults\n") << "spent on that request";
    }
  }
}

TEST(FaultsOnEveryCommand, LosingTheReceiptAfterTheRequest) {
  // As the third case expects, this payment closes the receipt.
  const TBytes er = PaymentPayload(1, 0);
  struct TCase {
    const char* Name;
    const char* Fault;
    std::vector<TRequest> Requests;  // the last one is hit
    TReceiptOutcome Outcome;         // of the one receipt record
    std::vector<std::string> Items;
    std::uint16_t StatusAfter;
    int DailyReceipts;
  };
  // exec-lose hits the second 10004 in each case. A receipt still open is recorded as lost with
  // its items so far and adds no daily receipt. If the hit payment already closed it, the receipt
  // stays closed and counts, and only the reply is gone.
  const TCase cases[] = {
      {"after a sale",
       "exec-lose 10004 2",
       {{10004, SalePayload(100, "A")}, {10004, SalePayload(200, "B")}},
       roLost,
       {"A", "B"},
       0x00,
       0},
      {"after a payment that leaves the receipt open",
       "exec-lose 10004 2",
       {{10004, SalePayload(1000, "A")}, {10004, PaymentPayload(4, 400)}},
       roLost,
       {"A"},
       0x00,
       0},
      {"after the payment that closed it: closed, only the reply is lost",
       "exec-lose 10004 2",
       {{10004, SalePayload(100, "A")}, {10004, er}},
       roClosed,
       {"A"},
       0x02,
       1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimOptions options;
    options.Commands = {c.Fault};
    TSimulator sim(options);
    std::vector<TBytes> inputs;
    for (std::uint32_t i = 0; i < c.Requests.size(); ++i)
      inputs.push_back(RequestFrame(c.Requests[i].Id, i, c.Requests[i].Payload));
    // The trailing request makes up for the lost reply, so the count of replies equals the count
    // of requests.
    inputs.push_back(RequestFrame(20000, kAfterPackNum, {}));
    TScriptedChannel channel(inputs);
    sim.ServeConnection(channel);
    const std::vector<TSimFrame> replies = ParseFrames(channel.Written());
    ASSERT_EQ(replies.size(), c.Requests.size());  // all but the hit one
    EXPECT_EQ(replies.back().PackNum, kAfterPackNum);
    // The trailing reply carries the status byte after the fault: 0x00 after a lost receipt, 0x02
    // after the closed one.
    EXPECT_EQ(replies.back().Payload, (TBytes{0, static_cast<std::uint8_t>(c.StatusAfter)}));
    const std::vector<TPrintRecord> receipts = sim.Printed(pkReceipt);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].Outcome, c.Outcome);
    EXPECT_EQ(receipts[0].ItemTexts(), c.Items);
    EXPECT_EQ(sim.DailyTotals().Receipts, c.DailyReceipts);
  }
}

TEST(FaultsOnEveryCommand, LosingWithoutAReceiptOnlyLosesTheReply) {
  TSimOptions options;
  // A 30009 request opens no receipt, so exec-lose only loses the reply. The X report still prints
  // and no receipt record appears.
  options.Commands = {"exec-lose 30009"};
  TSimulator sim(options);
  TScriptedChannel channel(
      {RequestFrame(30009, kFaultedPackNum, Text("101")), RequestFrame(20000, kAfterPackNum, {})});
  sim.ServeConnection(channel);
  EXPECT_EQ(RepliedPackNums(channel), (std::vector<std::uint32_t>{kAfterPackNum}));
  EXPECT_EQ(sim.PrintedCount(pkXReport), 1);
  EXPECT_TRUE(sim.Printed(pkReceipt).empty());
}

}  // namespace
}  // namespace danvore::sim
