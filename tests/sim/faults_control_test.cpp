/*
 * Drives TFaultPlan directly through Decide, which is called once per request with its command id
 * and returns what to do with that request. It also drives the text control language through
 * RunControl against a register state and a fault plan. Counted faults are spent as requests pass,
 * id faults wait for their command, and Describe lists whatever is still armed, with "no faults\n"
 * for an empty plan. The control tests check the effect of each accepted line and the exact reason
 * given for each rejected one, and rejected lines must leave all state untouched.
 */
#include <gtest/gtest.h>

#include "ecr-sim/control.h"
#include "ecr-sim/faults.h"

namespace danvore::sim {
namespace {

TEST(FaultPlan, WithoutFaultsEveryRequestIsAnswered) {
  TFaultPlan plan;
  const TFaultDecision d = plan.Decide(10004);
  EXPECT_FALSE(d.Ignore || d.Refuse || d.DropReply || d.CloseWithoutReply || d.Kill ||
               d.CloseAfterReply || d.Stale || d.Garbage);
  // A split gap of -1 means no split, so a fresh plan must not report 0.
  EXPECT_EQ(d.SplitGapMs, -1);
  EXPECT_EQ(d.DelayMs, 0);
}

TEST(FaultPlan, CountedFaultsHitTheRightRequest) {
  TFaultPlan plan;
  // Counts run over all requests from 1: DropRequest(3) ignores the third request and
  // CloseAfter(2) closes after replying to the second, as the expected table shows, while the
  // delay applies to every request.
  plan.DropRequest(3);
  plan.CloseAfter(2);
  plan.SetDelay(40);
  const struct {
    bool Ignore;
    bool Close;
  } expected[] = {{false, false}, {false, true}, {true, false}, {false, false}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    // The id is the same every time, so only the request's position decides which fault fires.
    const TFaultDecision d = plan.Decide(20000);
    EXPECT_EQ(d.Ignore, expected[i].Ignore);
    EXPECT_EQ(d.CloseAfterReply, expected[i].Close);
    EXPECT_EQ(d.DelayMs, 40);
  }
}

TEST(FaultPlan, IdFaultsWaitForTheirCommand) {
  TFaultPlan plan;
  // Two refusals for one id queue in the order armed: the first 10004 gets error 14, the second
  // gets 22 with the fe form, and the third gets none.
  plan.Refuse(10004, 14, false);
  plan.Refuse(10004, 22, true);
  plan.ExecuteThenDrop(30009);
  plan.ExecuteThenClose(10012);
  plan.ExitAfter(10002);
  plan.SetKillPid(4321);

  // A request of another id neither fires the refusal nor uses it up.
  EXPECT_FALSE(plan.Decide(20000).Refuse);
  TFaultDecision d = plan.Decide(10004);
  EXPECT_TRUE(d.Refuse);
  EXPECT_EQ(d.RefuseError, 14);
  EXPECT_FALSE(d.RefuseFeForm);
  d = plan.Decide(10004);
  EXPECT_EQ(d.RefuseError, 22);
  EXPECT_TRUE(d.RefuseFeForm);
  EXPECT_FALSE(plan.Decide(10004).Refuse);

  EXPECT_TRUE(plan.Decide(30009).DropReply);
  // An id fault fires once and is then gone.
  EXPECT_FALSE(plan.Decide(30009).DropReply);
  EXPECT_TRUE(plan.Decide(10012).CloseWithoutReply);
  d = plan.Decide(10002);
  EXPECT_TRUE(d.Kill);
  // The kill carries the pid given to SetKillPid.
  EXPECT_EQ(d.KillPid, 4321);
  EXPECT_FALSE(plan.Decide(10002).Kill);
}

TEST(FaultPlan, ReplyShapingIsSpentOnlyOnSentReplies) {
  TFaultPlan plan;
  plan.AddStale(1, 150);
  plan.AddGarbage(2);
  plan.AddSplit(80, 1);
  plan.ExecuteThenDrop(10004);
  // ExecuteThenDrop sends no reply, so the stale, garbage and split counts are not spent on this
  // request.
  EXPECT_FALSE(plan.Decide(10004).Stale);  // no reply: nothing spent
  TFaultDecision d = plan.Decide(20000);
  EXPECT_TRUE(d.Stale);
  EXPECT_EQ(d.StaleGapMs, 150);
  EXPECT_TRUE(d.Garbage);
  EXPECT_EQ(d.SplitGapMs, 80);
  // After the first sent reply, stale(1) is spent, garbage(2) has one left, and split(80, 1) is
  // spent, so the gap falls back to -1.
  d = plan.Decide(20000);
  EXPECT_FALSE(d.Stale);
  EXPECT_TRUE(d.Garbage);
  EXPECT_EQ(d.SplitGapMs, -1);
  // The third sent reply finds garbage spent as well.
  EXPECT_FALSE(plan.Decide(20000).Garbage);
}

TEST(FaultPlan, ClearDisarmsEverything) {
  TFaultPlan plan;
  plan.Refuse(10004, 14, false);
  plan.SetDelay(10);
  plan.AddGarbage(1);
  // Describe shows more than the empty-plan text as long as anything is armed. After Clear, Decide
  // returns the same decision as a fresh plan.
  EXPECT_NE(plan.Describe(), "no faults\n");
  plan.Clear();
  EXPECT_EQ(plan.Describe(), "no faults\n");
  const TFaultDecision d = plan.Decide(10004);
  EXPECT_FALSE(d.Refuse || d.Garbage);
  EXPECT_EQ(d.DelayMs, 0);
}

TEST(Control, SplitWords) {
  // Spaces and the trailing CR separate words, and double quotes group "PAPER OUT" into one word
  // and are dropped.
  EXPECT_EQ(SplitWords("  status 0x08  \"PAPER OUT\" x\r"),
            (std::vector<std::string>{"status", "0x08", "PAPER OUT", "x"}));
  EXPECT_TRUE(SplitWords(" \t ").empty());
  // A quoted empty pair gives an empty word instead of being skipped.
  EXPECT_EQ(SplitWords("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
}

// Target holds State, Faults and Quit, which are declared before it, so each command's effect can
// be read straight from these members.
struct ControlCommands : ::testing::Test {
  TRegisterState State;
  TFaultPlan Faults;
  bool Quit = false;
  TControlTarget Target{State, Faults, Quit};

  bool Exec(const std::string& line, std::string* reply = nullptr) {
    std::string text;
    // RunControl returns whether the line was understood, and text receives either the reply or
    // the reason for rejecting it.
    const bool understood = RunControl(line, Target, text);
    if (reply != nullptr) *reply = text;
    return understood;
  }
};

TEST_F(ControlCommands, RejectsWhatItDoesNotUnderstand) {
  const struct {
    const char* Line;
    const char* Reason;
  } cases[] = {
      {"frobnicate", "unknown command 'frobnicate' (try help)"},
      {"delay", "wrong number of arguments for delay"},
      {"delay 5 6", "wrong number of arguments for delay"},
      {"delay x", "bad number 'x' for delay"},
      {"drop 0", "bad number '0' for drop"},
      {"transfer 1", "wrong number of arguments for transfer"},
      {"transfer 1 0 0 4", "bad number '4' for transfer"},
      {"refuse 10004", "wrong number of arguments for refuse"},
      {"refuse 10004 14 xx", "wrong number of arguments for refuse"},
      {"status", "status needs BITS (0..0xFFFF)"},
      {"status 0x10000", "status needs BITS (0..0xFFFF)"},
      {"props-length 29", "bad number '29' for props-length"},
      {"late 10004", "wrong number of arguments for late"},
      {"late 10004 1 2 3", "wrong number of arguments for late"},
      {"late 10004 0 100", "bad number '0' for late"},
      {"late 10004 soon", "bad number 'soon' for late"},
      {"exec-lose", "wrong number of arguments for exec-lose"},
      {"lose-receipt now", "wrong number of arguments for lose-receipt"},
      {"receipt-data", "receipt-data needs on or off"},
      {"receipt-data maybe", "receipt-data needs on or off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    std::string reply;
    EXPECT_FALSE(Exec(c.Line, &reply));
    EXPECT_EQ(reply, c.Reason);
  }
  // The rejected lines must have armed nothing and changed nothing, so the defaults still hold:
  // status word 0 and receipt data on.
  EXPECT_EQ(Faults.Describe(), "no faults\n");
  EXPECT_EQ(State.StatusWord(), 0);
  EXPECT_TRUE(State.ReceiptDataOn());
}

TEST_F(ControlCommands, SetsRegisterState) {
  EXPECT_TRUE(Exec("status 0x0C \"PAPER OUT\""));
  EXPECT_EQ(State.StatusWord(), 0x0C);
  EXPECT_EQ(State.StatusText(), "PAPER OUT");
  EXPECT_TRUE(Exec("status 8 LOW PAPER"));
  EXPECT_EQ(State.StatusText(), "LOW PAPER");
  EXPECT_TRUE(Exec("pending 2 1"));
  // pending 2 1 acts on the word 8 left by the previous status line and gives 0x0B.
  EXPECT_EQ(State.StatusWord(), 0x0B);
  EXPECT_TRUE(Exec("transfer 1 4"));
  // With only two arguments, transfer fills in the last two fields itself, giving {1, 4, 1, 3}.
  // The four-argument form on the next line sets them as given.
  EXPECT_EQ(State.Transfer(), (TTransferState{1, 4, 1, 3}));
  EXPECT_TRUE(Exec("transfer 1 4 0 2"));
  EXPECT_EQ(State.Transfer(), (TTransferState{1, 4, 0, 2}));
  EXPECT_TRUE(Exec("props-status 0"));
  EXPECT_TRUE(Exec("props-length 26"));
  EXPECT_EQ(State.Properties().Status, 0);
  EXPECT_EQ(State.Properties().Length, 26);
  EXPECT_TRUE(Exec("baud 115200"));
  EXPECT_EQ(State.Baud(), 115200);
  EXPECT_TRUE(Exec("clerk 5 0x10"));
  EXPECT_TRUE(Exec("receipt-data off"));
  EXPECT_FALSE(State.ReceiptDataOn());
  std::string reply;
  EXPECT_TRUE(Exec("state", &reply));
  EXPECT_NE(reply.find("receipt-data off"), std::string::npos) << reply;
  EXPECT_TRUE(Exec("receipt-data on"));
  EXPECT_TRUE(State.ReceiptDataOn());
  // reply still holds the state text taken before receipt-data was turned back on, so it shows
  // receipt-data off next to the earlier status and transfer settings.
  EXPECT_NE(reply.find("status 0x0B \"LOW PAPER\""), std::string::npos) << reply;
  EXPECT_NE(reply.find("transfer 1 4 0 length 2"), std::string::npos) << reply;
  // Comment lines and empty lines count as understood and do nothing.
  EXPECT_TRUE(Exec("# a comment"));
  EXPECT_TRUE(Exec(""));
  EXPECT_FALSE(Quit);
  EXPECT_TRUE(Exec("quit"));
  EXPECT_TRUE(Quit);
}

TEST_F(ControlCommands, ArmsFaults) {
  for (const char* line :
       {"delay 25", "drop 2", "stale", "garbage 2", "split 40", "close-after 3",
        "refuse 10004 14 fe", "exec-drop 30009", "exec-close 10012", "exit-after 10004",
        "kill-pid 99", "exec-lose 10004", "late 10004 150"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(Exec(line));
  }
  // Describe lists faults in a fixed order, not the order they were armed: kill-pid comes last
  // though it was armed before exec-lose and late. A bare stale shows its defaults 1 200, split 40
  // shows count 1, and each id fault shows x1.
  EXPECT_EQ(Faults.Describe(),
            "delay 25\ndrop 2\nstale 1 200\ngarbage 2\nsplit 40 1\nclose-after 3\n"
            "refuse 10004 14 fe\nexec-drop 30009 x1\nexec-close 10012 x1\n"
            "exit-after 10004 x1\nexec-lose 10004 x1\nlate 10004 x1 150ms\nkill-pid 99\n");
  EXPECT_TRUE(Exec("clear-faults"));
  EXPECT_EQ(Faults.Describe(), "no faults\n");
}

TEST_F(ControlCommands, HelpListsEveryCommand) {
  std::string help;
  ASSERT_TRUE(Exec("help", &help));
  for (const char* command :
       {"quit",         "state",        "faults",       "clear-faults", "delay",   "drop",
        "stale",        "garbage",      "split",        "close-after",  "refuse",  "exec-drop",
        "exec-close",   "exit-after",   "kill-pid",     "status",       "pending", "transfer",
        "clerk",        "props-status", "props-length", "baud",         "late",    "exec-lose",
        "lose-receipt", "receipt-data"}) {
    // The two leading spaces and the trailing space keep one name from matching inside another.
    // For example, "  drop " cannot match inside "exec-drop ".
    EXPECT_NE(help.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace danvore::sim
