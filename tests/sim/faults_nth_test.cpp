// Faults aimed at a later request of one command id: a payment travels
// with the same command id as the sale lines before it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ecr-sim/control.h"
#include "ecr-sim/faults.h"
#include "ecr-sim/options.h"

namespace danvore::sim {
namespace {

// Each case arms a plan, feeds its requests to Decide in order and checks whether the fault fired
// on each one. The Nth count covers only requests of the fault's id, and other ids neither count
// nor fire.
TEST(FaultPlanNth, FiresOnTheNthRequestOfItsCommandOnly) {
  struct TCase {
    const char* Name;
    std::function<void(TFaultPlan&)> Arm;
    std::function<bool(const TFaultDecision&)> Fired;
    // Requests in order and whether the fault fires on each.
    std::vector<std::pair<int, bool>> Requests;
  };
  const auto drop = [](const TFaultDecision& d) { return d.DropReply; };
  const auto close = [](const TFaultDecision& d) { return d.CloseWithoutReply; };
  const auto kill = [](const TFaultDecision& d) { return d.Kill; };
  const auto lose = [](const TFaultDecision& d) { return d.LoseReceipt; };
  // A late fault is matched by its 300 ms, so another delay would not count as firing.
  const auto late = [](const TFaultDecision& d) { return d.LateMs == 300; };
  const TCase cases[] = {
      {"drop the second sale command",
       [](TFaultPlan& p) { p.ExecuteThenDrop(10004, 2); },
       drop,
       {{10004, false}, {20000, false}, {10004, true}, {10004, false}}},
      {"close after the third",
       [](TFaultPlan& p) { p.ExecuteThenClose(10004, 3); },
       close,
       {{10004, false}, {10004, false}, {10004, true}}},
      {"kill after the second",
       [](TFaultPlan& p) { p.ExitAfter(10004, 2); },
       kill,
       {{10002, false}, {10004, false}, {10004, true}, {10004, false}}},
      {"faults of one id fire in the order armed",
       [](TFaultPlan& p) {
         // The second drop starts counting only after the first has fired. Request 2 fires the
         // counted drop, and request 3 fires the bare one.
         p.ExecuteThenDrop(10004, 2);
         p.ExecuteThenDrop(10004);
       },
       drop,
       {{10004, false}, {10004, true}, {10004, true}, {10004, false}}},
      {"lose the receipt after the second",
       [](TFaultPlan& p) { p.ExecuteThenLose(10004, 2); },
       lose,
       {{20000, false}, {10004, false}, {10004, true}, {10004, false}}},
      {"late reply to the second, the others on time",
       [](TFaultPlan& p) { p.Late(10004, 2, 300); },
       late,
       {{10004, false}, {20000, false}, {10004, true}, {10004, false}}},
      {"late replies of one id queue",
       [](TFaultPlan& p) {
         // Late(10004, 1) fires on the first request. Late(10004, 2) then counts afresh from
         // there, so it fires on the third request, not the second.
         p.Late(10004, 1, 300);
         p.Late(10004, 2, 300);
       },
       late,
       {{10004, true}, {10004, false}, {10004, true}, {10004, false}}},
      {"a lost reply is not late as well",
       [](TFaultPlan& p) {
         p.Late(10004, 1, 300);
         // Both faults are spent on the first request: the reply is dropped, no late delay is
         // reported, and the plan is still empty at the end, so nothing fires on the second.
         p.ExecuteThenDrop(10004);
       },
       late,
       {{10004, false}, {10004, false}}},
      {"a close counts the requests a drop took",
       [](TFaultPlan& p) {
         p.ExecuteThenDrop(10004);
         // Unlike two drops, the close does not wait for the drop. Both count from the first
         // request, so the close fires on the second.
         p.ExecuteThenClose(10004, 2);
       },
       close,
       {{10004, false}, {10004, true}, {10004, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFaultPlan plan;
    c.Arm(plan);
    for (std::size_t i = 0; i < c.Requests.size(); ++i)
      EXPECT_EQ(c.Fired(plan.Decide(c.Requests[i].first)), c.Requests[i].second) << "request " << i;
    // Every case must end with each armed fault spent.
    EXPECT_EQ(plan.Describe(), "no faults\n");
  }
}

TEST(FaultPlanNth, ControlLinesAndOptionsTakeTheCount) {
  TRegisterState state;
  TFaultPlan faults;
  bool quit = false;
  TControlTarget target{state, faults, quit};
  std::string reply;
  for (const char* line : {"exec-drop 10004 2", "exec-close 10012", "exit-after 10004 3",
                           "exec-lose 10004 2", "late 30009 700", "late 30009 3 250"})
    EXPECT_TRUE(RunControl(line, target, reply)) << line << ": " << reply;
  // Describe writes an Nth count as the number of requests to skip, so exec-drop 10004 2 shows
  // "after 1" and exit-after 10004 3 shows "after 2". Two late lines of one id merge into x2 with
  // both delays.
  EXPECT_EQ(faults.Describe(),
            "exec-drop 10004 x1 after 1\nexec-close 10012 x1\nexit-after 10004 x1 after 2\n"
            "exec-lose 10004 x1 after 1\nlate 30009 x2 700ms 250ms\n");
  // A count of zero and an extra argument are both rejected.
  EXPECT_FALSE(RunControl("exit-after 10004 0", target, reply));
  EXPECT_FALSE(RunControl("exec-drop 10004 1 1", target, reply));
  EXPECT_FALSE(RunControl("exec-lose 10004 0", target, reply));
  EXPECT_FALSE(RunControl("late 10004 0 100", target, reply));

  TSimCommandLine line;
  std::string error;
  // Command-line options become the same control lines, with commas turned into spaces and
  // --kill-after-id written as exit-after.
  ASSERT_TRUE(ParseCommandLine(
      {"--tcp", "127.0.0.1:0", "--exec-drop", "10004,2", "--exec-close", "10004", "--kill-after-id",
       "10004,3", "--exec-lose", "10004,2", "--late", "10004,500", "--late", "10004,2,500"},
      line, error))
      << error;
  EXPECT_EQ(line.Options.Commands,
            (std::vector<std::string>{"exec-drop 10004 2", "exec-close 10004", "exit-after 10004 3",
                                      "exec-lose 10004 2", "late 10004 500", "late 10004 2 500"}));
}

}  // namespace
}  // namespace danvore::sim
