// The end-of-day transfer confirmation without a screen: the register
// calls, the dialog's state under a fake clock, and the headless answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/errors.h"
#include "link/hecr_link.h"
#include "manager/headless_prompt.h"
#include "manager/question_policy.h"
#include "manager/transfer_confirm.h"

namespace danvore {
namespace {

// One answer of the register to the state query "e".
struct TQueryAnswer {
  TBytes Payload;
  TRetCode Code = rcSuccess;
};

TQueryAnswer State(std::uint8_t status, std::uint8_t attempts, std::uint8_t done = 0) {
  return {{status, attempts, done}, rcSuccess};
}
TQueryAnswer Failure() {
  return {{}, rcTimeOut};
}

struct TSent {
  std::int32_t Command;
  std::string Payload;
  int WaitTimeOut;
  int RetryCount;
  std::string EcrID;
};

// A register that answers the transfer commands from a script; the last
// query answer repeats.
class TFakeTransferLink : public THecrLink {
 public:
  std::deque<TQueryAnswer> Answers;
  TRetCode ChoiceCode = rcSuccess;
  std::vector<TSent> Sent;
  std::function<void()> DuringQuery;

  std::vector<std::string> Letters() const {
    std::vector<std::string> letters;
    for (const TSent& sent : Sent)
      letters.push_back(sent.Payload);
    return letters;
  }

 protected:
  TResult DoSendBuffer(const TEcrCommand& Cmd, TBytes& wBuf, std::uint32_t, int BufLen,
                       int WaitTimeOut, int RetryCount, const std::string& EcrID) override {
    const std::string payload(wBuf.begin(), wBuf.begin() + BufLen);
    Sent.push_back({Cmd.ID, payload, WaitTimeOut, RetryCount, EcrID});
    TResult result;
    if (payload != "e") {
      if (ChoiceCode != rcSuccess) SetResult(ChoiceCode, "choice failed", 0, result);
      wBuf.clear();
      return result;
    }
    if (DuringQuery) DuringQuery();
    const TQueryAnswer answer = Answers.empty() ? State(0, 0) : Answers.front();
    if (Answers.size() > 1) Answers.pop_front();
    if (answer.Code != rcSuccess) {
      SetResult(answer.Code, "no answer", 0, result);
      return result;
    }
    wBuf = answer.Payload;
    return result;
  }
};

// Answers shorter than two bytes decode as finished with zero status and attempts, two bytes give
// status and attempts with done false, and a non-zero third byte sets done; for example {1,3,1}
// gives status 1, attempts 3, done true, while {1} gives 0, 0, true.
TEST(QueryEndDailyStatus, DecodesEveryAnswerLength) {
  struct TCase {
    TBytes Payload;
    int Status;
    int Attempts;
    bool Done;
  };
  const TCase cases[] = {
      {{}, 0, 0, true},           {{1}, 0, 0, true},        {{1, 3}, 1, 3, false},
      {{1, 3, 1}, 1, 3, true},    {{1, 3, 0}, 1, 3, false}, {{2, 0, 7}, 2, 0, false},
      {{0, 11, 0}, 0, 11, false},
  };
  for (const TCase& c : cases) {
    TFakeTransferLink link;
    link.Answers = {{c.Payload, rcSuccess}};
    int status = -1;
    int attempts = -1;
    // Starts opposite to the expected value, so the check proves the call wrote `done` rather than
    // leaving it alone.
    bool done = !c.Done;
    TResult result;
    QueryEndDailyStatus(link, 500, status, result, done, attempts);
    SCOPED_TRACE(testing::Message() << "payload size " << c.Payload.size());
    EXPECT_EQ(result.Code, rcSuccess);
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(attempts, c.Attempts);
    EXPECT_EQ(done, c.Done);
  }
}

// The query's wait comes from the caller (500 here), not from the link; the test expects retries
// fixed at 9 and the ECR id "123456".
TEST(QueryEndDailyStatus, SendsTheQueryWithItsOwnWaitAndNineRetries) {
  TFakeTransferLink link;
  link.Answers = {State(1, 2)};
  int status = 0;
  int attempts = 0;
  bool done = false;
  TResult result;
  QueryEndDailyStatus(link, 500, status, result, done, attempts);
  ASSERT_EQ(link.Sent.size(), 1u);
  EXPECT_EQ(link.Sent[0].Command, 10012);
  EXPECT_EQ(link.Sent[0].Payload, "e");
  EXPECT_EQ(link.Sent[0].WaitTimeOut, 500);
  EXPECT_EQ(link.Sent[0].RetryCount, 9);
  EXPECT_EQ(link.Sent[0].EcrID, "123456");
}

// Outputs start at 5, 5 and true, so zero and false afterwards show that a failed query clears
// them as well as passing rcTimeOut on in the result.
TEST(QueryEndDailyStatus, FailureLeavesZeroOutputs) {
  TFakeTransferLink link;
  link.Answers = {Failure()};
  int status = 5;
  int attempts = 5;
  bool done = true;
  TResult result;
  QueryEndDailyStatus(link, 10000, status, result, done, attempts);
  EXPECT_EQ(result.Code, rcTimeOut);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(attempts, 0);
  EXPECT_FALSE(done);
}

// A choice letter takes its wait and retries from the link's TimeOut and Retrycnt, unlike the
// query's explicit wait.
TEST(SendEndDailyChoice, SendsTheLetterWithTheLinkDefaults) {
  TFakeTransferLink link;
  link.TimeOut = 1234;
  link.Retrycnt = 2;
  TResult result;
  SendEndDailyChoice(link, "c", result);
  ASSERT_EQ(link.Sent.size(), 1u);
  EXPECT_EQ(link.Sent[0].Command, 10012);
  EXPECT_EQ(link.Sent[0].Payload, "c");
  EXPECT_EQ(link.Sent[0].WaitTimeOut, 1234);
  EXPECT_EQ(link.Sent[0].RetryCount, 2);
  EXPECT_EQ(link.Sent[0].EcrID, "123456");
}

// The dialog under a clock the test moves.
class TransferConfirmTest : public testing::Test {
 protected:
  // Declared before `dialog`, with `now`, so both exist when the dialog's initializer binds the
  // link and the clock lambda.
  TFakeTransferLink link;
  std::int64_t now = 1000000;
  std::vector<std::string> messages;
  // The dialog reads time only through this lambda, so tests move it by assigning `now`.
  TTransferConfirm dialog{link, [this] { return now; }};

  void SetUp() override {
    // Collects whatever the dialog would show the operator, so tests can assert that nothing or
    // one exact text appeared.
    dialog.OnMessage = [this](const std::string& text) { messages.push_back(text); };
  }
};

TEST_F(TransferConfirmTest, TextsAreTheDialogsOwn) {
  EXPECT_STREQ(kTransferCaption, "Confirm");
  EXPECT_STREQ(kTransferYesText, "Select");
  EXPECT_STREQ(kTransferCancelText, "Cancel");
  // Greek capitals where the register has them, Latin ones elsewhere.
  EXPECT_STREQ(kTransferMessage,
               "\xCE\x95\xCE\xA0\xCE\x99\xCE\x92\xCE\x95\xCE\x92\xCE\x91\xCE\x99\xCE\xA9\xCE\xA3"
               "\xCE\x97 \xCE\x9C\xCE\x95\xCE\xA4\xCE\x91\xCE\xA6\xCE\x9F\xCE\xA1\xCE\x91\xCE\xA3 "
               "\xCE\x94\xCE\x95\xCE\x94\xCE\x9F\xCE\x9C\xCE\x95\xCE\x9D\xCE\xA9\xCE\x9D ?");
}

// Show sends one query with kTransferQueryWaitMs; status 1 enables the buttons and the timer, and
// the attempts byte 3 becomes the count text's "3/10".
TEST_F(TransferConfirmTest, ShowWaitsWithButtonsForTheOperator) {
  link.Answers = {State(1, 3)};
  dialog.Show();
  EXPECT_FALSE(dialog.Closed());
  EXPECT_TRUE(dialog.TimerEnabled());
  EXPECT_TRUE(dialog.ButtonsEnabled());
  EXPECT_EQ(dialog.EndDailyStatus(), 1);
  EXPECT_EQ(dialog.CurCancelCount(), 3);
  EXPECT_EQ(dialog.CancelCountText(),
            "\xCE\xA0PO\xCE\xA3\xCE\xA0"
            "A\xCE\x98"
            "EIA META\xCE\xA6.3/10");
  ASSERT_EQ(link.Sent.size(), 1u);
  EXPECT_EQ(link.Sent[0].WaitTimeOut, kTransferQueryWaitMs);
}

// Each tick refreshes once, so Show plus three ticks give four "e"; the click after them adds
// nothing while the status keeps the buttons off.
TEST_F(TransferConfirmTest, ButtonsStayDisabledWhileTheStatusIsZero) {
  link.Answers = {State(0, 2)};
  dialog.Show();
  for (int tick = 0; tick < 3; ++tick) {
    dialog.TimerTimer();
    EXPECT_FALSE(dialog.ButtonsEnabled());
    EXPECT_FALSE(dialog.Closed());
  }
  dialog.btnYesClick();
  EXPECT_EQ(link.Letters(), std::vector<std::string>(4, "e")) << "a disabled button sends nothing";
}

TEST_F(TransferConfirmTest, TickClosesAsConfirmedWhenTheTransferIsFinished) {
  // Status 2, a set done byte and a one-byte answer each count as finished; Show's State(1, 0)
  // keeps the dialog open until the tick that reads them.
  const TQueryAnswer finished[] = {State(2, 0), State(1, 4, 1), {{1}, rcSuccess}};
  for (const TQueryAnswer& answer : finished) {
    TFakeTransferLink fake;
    TTransferConfirm confirm(fake, [this] { return now; });
    fake.Answers = {State(1, 0), answer};
    confirm.Show();
    ASSERT_FALSE(confirm.Closed());
    confirm.TimerTimer();
    EXPECT_EQ(confirm.ModalResult(), mrOk) << "answer of " << answer.Payload.size() << " bytes";
  }
}

// Even a finished answer at Show leaves the result mrNone; only a tick closes the dialog.
TEST_F(TransferConfirmTest, AFinishedTransferClosesAtTheFirstTickNotBefore) {
  link.Answers = {State(2, 0)};
  dialog.Show();
  EXPECT_EQ(dialog.ModalResult(), mrNone);
  EXPECT_TRUE(dialog.TimerEnabled());
  dialog.TimerTimer();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
}

// The limit is measured from Show's clock read: at kTransferLimitMs - 1 the answer decides
// (State(2, 0) gives mrOk), and from kTransferLimitMs on every tick cancels whatever the answer
// says.
TEST_F(TransferConfirmTest, FiveMinutesCancelEvenWhenTheLastRefreshSaidOk) {
  struct TCase {
    std::int64_t Elapsed;
    TQueryAnswer Answer;
    TModalResult Expected;
  };
  const TCase cases[] = {
      {kTransferLimitMs - 1, State(1, 0), mrNone},
      {kTransferLimitMs - 1, State(2, 0), mrOk},
      {kTransferLimitMs, State(1, 0), mrCancel},
      {kTransferLimitMs, State(2, 0), mrCancel},
      {kTransferLimitMs + 90000, State(1, 0, 1), mrCancel},
  };
  for (const TCase& c : cases) {
    TFakeTransferLink fake;
    std::int64_t clock = 0;
    TTransferConfirm confirm(fake, [&clock] { return clock; });
    fake.Answers = {State(1, 0), c.Answer};
    confirm.Show();
    clock += c.Elapsed;
    confirm.TimerTimer();
    EXPECT_EQ(confirm.ModalResult(), c.Expected) << "after " << c.Elapsed << " ms";
  }
}

// A failed refresh keeps the state of the last good one: buttons on, timer on, count 4, and no
// message.
TEST_F(TransferConfirmTest, FailedTickRefreshChangesNothing) {
  link.Answers = {State(1, 4), Failure()};
  dialog.Show();
  dialog.TimerTimer();
  EXPECT_FALSE(dialog.Closed());
  EXPECT_TRUE(dialog.ButtonsEnabled());
  EXPECT_TRUE(dialog.TimerEnabled());
  EXPECT_EQ(dialog.CurCancelCount(), 4);
  EXPECT_TRUE(messages.empty()) << "a failed tick is not shown";
}

// A click is a refresh, the letter, then a refresh, so after Show's "e" the link sees e, letter,
// e.
TEST_F(TransferConfirmTest, ButtonsSendTheirLetterBetweenTwoRefreshes) {
  struct TCase {
    void (TTransferConfirm::*Click)();
    const char* Letter;
  };
  const TCase cases[] = {{&TTransferConfirm::btnYesClick, "s"},
                         {&TTransferConfirm::btnCancelClick, "c"}};
  for (const TCase& c : cases) {
    TFakeTransferLink fake;
    TTransferConfirm confirm(fake, [this] { return now; });
    fake.Answers = {State(1, 0)};
    confirm.Show();
    (confirm.*c.Click)();
    EXPECT_EQ(fake.Letters(), (std::vector<std::string>{"e", "e", c.Letter, "e"}));
    EXPECT_FALSE(confirm.ButtonsEnabled()) << "refreshes under the hourglass disable them";
    EXPECT_TRUE(confirm.TimerEnabled());
    confirm.TimerTimer();
    EXPECT_TRUE(confirm.ButtonsEnabled()) << "the next tick enables them again";
  }
}

// The refresh after the letter answers State(2, 0), so the click itself closes with mrOk and
// leaves the timer off.
TEST_F(TransferConfirmTest, ConfirmedClickLeavesTheTimerOffAndCloses) {
  link.Answers = {State(1, 0), State(1, 0), State(2, 0)};
  dialog.Show();
  dialog.btnYesClick();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
  EXPECT_FALSE(dialog.TimerEnabled());
}

// Each case fails at a different step: the first refresh stops before the letter, the letter stops
// before the last refresh, and the last refresh fails after both; every case shows exactly the
// link's error text once and keeps the dialog open with its timer.
TEST_F(TransferConfirmTest, ClickFailuresAreShownAndTheDialogStays) {
  struct TCase {
    const char* Name;
    std::deque<TQueryAnswer> Answers;
    TRetCode ChoiceCode;
    std::vector<std::string> Letters;
    std::string Message;
  };
  const TCase cases[] = {
      {"first refresh", {State(1, 0), Failure()}, rcSuccess, {"e", "e"}, "no answer"},
      {"answer", {State(1, 0)}, rcEConnect, {"e", "e", "s"}, "choice failed"},
      {"last refresh",
       {State(1, 0), State(1, 0), Failure()},
       rcSuccess,
       {"e", "e", "s", "e"},
       "no answer"},
  };
  for (const TCase& c : cases) {
    TFakeTransferLink fake;
    TTransferConfirm confirm(fake, [this] { return now; });
    std::vector<std::string> shown;
    confirm.OnMessage = [&shown](const std::string& text) { shown.push_back(text); };
    fake.Answers = c.Answers;
    fake.ChoiceCode = c.ChoiceCode;
    confirm.Show();
    confirm.btnYesClick();
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(fake.Letters(), c.Letters);
    EXPECT_EQ(shown, std::vector<std::string>{c.Message});
    EXPECT_FALSE(confirm.Closed());
    EXPECT_TRUE(confirm.TimerEnabled());
  }
}

// The hook runs inside the outer tick's query; Busy is true there, and the nested tick must return
// without querying, leaving two sends: Show's and the outer tick's.
TEST_F(TransferConfirmTest, TickDuringARefreshIsIgnored) {
  link.Answers = {State(1, 0)};
  dialog.Show();
  int nested = 0;
  // Clears itself first so the nested tick, if it did query, could not recurse again.
  link.DuringQuery = [&] {
    link.DuringQuery = nullptr;
    EXPECT_TRUE(dialog.Busy());
    ++nested;
    dialog.TimerTimer();
  };
  dialog.TimerTimer();
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(link.Sent.size(), 2u) << "the nested tick started no second refresh";
  EXPECT_FALSE(dialog.Busy());
  EXPECT_TRUE(dialog.TimerEnabled());
}

TEST_F(TransferConfirmTest, CloseBoxCancels) {
  link.Answers = {State(1, 0)};
  dialog.Show();
  dialog.CloseBox();
  EXPECT_EQ(dialog.ModalResult(), mrCancel);
}

// One scripted auto-answer: the letter, its delay after Show, and the link letters expected.
struct TAutoCase {
  const char* Name;
  const char* Letter;
  std::int64_t AfterMs;
  std::uint8_t Status;  // what the register answers to every query
  std::vector<std::string> Letters;
};

// Shown at 0, then ticks just before the time-out, at it, and a second later.
TEST_F(TransferConfirmTest, AutoAnswerIsGivenOnceWhenDueWhileTheRegisterWaits) {
  const std::string e = "e";
  // With 60000 ms the tick at 60000 refreshes and then answers like a click (e, s, e); with 0 the
  // answer follows Show's own query, so all three ticks come after it.
  const TAutoCase cases[] = {
      {"confirm after the time-out", "s", 60000, 1, {e, e, e, e, "s", e, e}},
      // The cancel ends the question: no tick after it.
      {"cancel after the time-out", "c", 60000, 1, {e, e, e, e, "c", e}},
      {"at once", "s", 0, 1, {e, e, "s", e, e, e, e}},
      {"left to the register", "register", 0, 1, {e, e, e, e}},
      {"register not waiting", "s", 0, 0, {e, e, e, e}},
      {"limit reached first", "c", kTransferLimitMs, 1, {e, e, e}},
  };
  for (const TAutoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeTransferLink fake;
    fake.Answers = {State(c.Status, 0)};
    std::int64_t clock = 0;
    TTransferConfirm confirm(fake, [&clock] { return clock; });
    std::vector<std::string> told;
    confirm.OnAutoAnswer = [&told](const std::string& letter) { told.push_back(letter); };
    confirm.SetAutoAnswer(c.Letter, c.AfterMs);
    confirm.Show();
    for (const std::int64_t at : {c.AfterMs > 0 ? c.AfterMs - 1 : 0, c.AfterMs, c.AfterMs + 1000}) {
      clock = at;
      if (!confirm.Closed()) confirm.TimerTimer();
    }
    EXPECT_EQ(fake.Letters(), c.Letters);
    // Four letters are Show's query and three ticks without an answer, so more than four means the
    // auto-answer went out.
    const bool answered = c.Letters.size() > 4;
    EXPECT_EQ(told, answered ? std::vector<std::string>{c.Letter} : std::vector<std::string>{});
    // The pending letter is expected to clear once answered, when left to the register, or when
    // the dialog closed; the status-0 case keeps "s" pending.
    EXPECT_EQ(confirm.PendingAutoAnswer(),
              answered || std::string(c.Letter) == "register" || confirm.Closed() ? "" : c.Letter);
  }
}

// The operator's cancel sends e, c, e and clears the pending answer, so the tick at 60000 only
// refreshes.
TEST_F(TransferConfirmTest, OperatorsAnswerCancelsTheAutoAnswer) {
  link.Answers = {State(1, 0)};
  dialog.SetAutoAnswer(kTransferConfirmLetter, 60000);
  dialog.Show();
  EXPECT_EQ(dialog.PendingAutoAnswer(), kTransferConfirmLetter);
  dialog.btnCancelClick();
  EXPECT_EQ(dialog.PendingAutoAnswer(), "");
  now += 60000;
  dialog.TimerTimer();
  EXPECT_EQ(link.Letters(), (std::vector<std::string>{"e", "e", "c", "e", "e"}));
}

TEST_F(TransferConfirmTest, AutoAnswerCountsDownFromTheShowing) {
  link.Answers = {State(1, 0)};
  dialog.SetAutoAnswer(kTransferCancelLetter, 60000);
  // Taken before Show because the countdown starts at Show, not at SetAutoAnswer; 45000 ms after
  // it leaves 15000, and it stays at 0 past the delay.
  const std::int64_t shown = now;
  dialog.Show();
  const struct {
    std::int64_t At;
    std::int64_t Left;
  } cases[] = {{0, 60000}, {45000, 15000}, {60000, 0}, {70000, 0}};
  for (const auto& c : cases) {
    now = shown + c.At;
    EXPECT_EQ(dialog.AutoAnswerInMs(), c.Left) << "at " << c.At;
  }
}

// The headless answers need the application to be running.
class HeadlessPromptTest : public testing::Test {
 protected:
  // THeadlessPrompt answers only while the application runs; TearDown resets the flag for the next
  // test.
  void SetUp() override { GetConfig().AppRunning = true; }
  void TearDown() override { GetConfig().AppRunning = false; }
};

// Builds a policy with just the print answer and the transfer answer set.
TQuestionPolicy Policy(bool printNow, const char* transfer) {
  TQuestionPolicy policy;
  policy.PrintNow = printNow;
  policy.Transfer = transfer;
  return policy;
}

// After Abort the print question is refused even though the policy says yes.
TEST_F(HeadlessPromptTest, PrintNowIsTheConfiguredAnswerUntilAborted) {
  THeadlessPrompt yes(Policy(true, kZTransferConfirm));
  THeadlessPrompt no(Policy(false, kZTransferConfirm));
  EXPECT_TRUE(yes.AskPrintNow());
  EXPECT_FALSE(no.AskPrintNow());
  yes.Abort();
  EXPECT_FALSE(yes.AskPrintNow());
}

// With the register left to decide, only queries go out; the count includes Show's query plus one
// per tick until finished or the limit.
TEST_F(HeadlessPromptTest, TransferLeftToTheRegisterIsOnlyWatched) {
  struct TCase {
    const char* Name;
    std::deque<TQueryAnswer> Answers;
    bool Confirmed;
    std::size_t Queries;
  };
  const TCase cases[] = {
      {"finished at the third query", {State(1, 0), State(1, 0), State(2, 0)}, true, 3},
      {"done byte", {State(1, 0), State(1, 1, 1)}, true, 2},
      // One minute per tick: the sixth tick is at the limit.
      {"never finished", {State(1, 0)}, false, 6},
  };
  for (const TCase& c : cases) {
    TFakeTransferLink link;
    link.Answers = c.Answers;
    std::int64_t clock = 0;
    int reads = 0;
    // Show reads the clock once; each tick reads it once after its refresh.
    THeadlessPrompt prompt(
        Policy(false, kZTransferRegister), [&] { return clock + 60000LL * reads++; }, 0);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(prompt.ShowTransferConfirm(link), c.Confirmed);
    EXPECT_EQ(link.Sent.size(), c.Queries);
    for (const TSent& sent : link.Sent)
      EXPECT_EQ(sent.Payload, "e") << "the register is answered on the register";
  }
}

// The first four requests must be Show's query, a refresh, the policy letter and a refresh; the
// letter must appear once; the total also covers any ticks after it.
TEST_F(HeadlessPromptTest, TransferIsAnsweredAtOnceByThePolicy) {
  struct TCase {
    const char* Transfer;
    std::deque<TQueryAnswer> Answers;
    bool Confirmed;
    std::size_t Queries;  // requests in all
  };
  const TCase cases[] = {
      // The register finishes once confirmed.
      {kZTransferConfirm, {State(1, 0), State(1, 0), State(2, 0)}, true, 4},
      // Cancelled: the question ends with the answer, although the register
      // still waits, instead of holding the folder up to the five-minute
      // limit.
      {kZTransferCancel, {State(1, 0)}, false, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Transfer);
    TFakeTransferLink link;
    link.Answers = c.Answers;
    int reads = 0;
    THeadlessPrompt prompt(
        Policy(true, c.Transfer), [&] { return 60000LL * reads++; }, 0);
    EXPECT_EQ(prompt.ShowTransferConfirm(link), c.Confirmed);
    const std::vector<std::string> letters = link.Letters();
    ASSERT_GE(letters.size(), 4u);
    // The first refresh finds the register waiting; the answer follows
    // between two refreshes, once.
    EXPECT_EQ(std::vector<std::string>(letters.begin(), letters.begin() + 4),
              (std::vector<std::string>{"e", "e", c.Transfer, "e"}));
    EXPECT_EQ(std::count(letters.begin(), letters.end(), c.Transfer), 1);
    EXPECT_EQ(letters.size(), c.Queries);
  }
}

// Abort from another thread after 50 ms must end the waiting call with false; the thread is joined
// before the link goes out of scope.
TEST_F(HeadlessPromptTest, AbortCancelsTheTransferConfirmAtOnce) {
  TFakeTransferLink link;
  link.Answers = {State(1, 0)};
  THeadlessPrompt prompt(Policy(true, kZTransferConfirm), nullptr, 60000);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    prompt.Abort();
  });
  EXPECT_FALSE(prompt.ShowTransferConfirm(link));
  stopper.join();
}

// With the application marked as closing, only Show's query is sent before the confirmation
// returns false.
TEST_F(HeadlessPromptTest, ClosingApplicationCancelsTheTransferConfirm) {
  TFakeTransferLink link;
  link.Answers = {State(1, 0)};
  GetConfig().AppRunning = false;
  THeadlessPrompt prompt(Policy(true, kZTransferConfirm), nullptr, 60000);
  EXPECT_FALSE(prompt.ShowTransferConfirm(link));
  EXPECT_EQ(link.Sent.size(), 1u);
}

}  // namespace
}  // namespace danvore
