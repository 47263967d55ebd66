// Executing lines against the register simulator: the status check and its
// follow-ups, the repeat after error 14, the clerk login, the lines of a
// file and the simple manual operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "worker_support.h"

namespace danvore {
namespace {

using test::RegisterError;

// Combines the gtest fixture with the worker fixture, whose Manager(), Sim() and Control() drive a
// worker against the register simulator; log captures from the start of each test.
class ExecutionTest : public testing::Test, public test::TWorkerFixture {
 protected:
  test::TLogCapture log;

  // ExecuteLines updates the result it gets, so start comes back changed, or as given when no line
  // runs.
  TResult Run(const std::vector<std::string>& lines, TResult start = {}) {
    Manager().ExecuteLines(lines, start);
    return start;
  }
  // Packet numbers of every request with this command id, in the order the simulator received
  // them.
  std::vector<std::uint32_t> PackNumsOf(std::int32_t id) {
    std::vector<std::uint32_t> numbers;
    for (const sim::TSimFrame& frame : Sim().Requests())
      if (frame.Id == id) numbers.push_back(frame.PackNum);
    return numbers;
  }
};

// Each case sets the simulator's status and checks the command ids the status check sends, the
// reconnect flag and the result: bit 0x04 adds a connect (10000) and a second status read, and
// status text with 0x08 becomes the error message.
TEST_F(ExecutionTest, StatusCheckFollowsTheStatusBits) {
  struct TCase {
    const char* Control;
    TRetCode Code;
    std::string Msg;
    int Reconnect;
    std::vector<std::int32_t> Ids;
    int FirstWord;
  };
  const TCase cases[] = {
      {"status 0", rcSuccess, "", 0, {20000}, 0},
      {"status 0x04", rcSuccess, "", 1, {20000, 10000, 20000}, 4},
      {"pending 2 3",
       rcSuccess,
       "",
       0,
       {20000, 20002, 20002, 20002, 10009, 10009, 10009, 10009},
       3},
      {"status 0x08 \"PAPER OUT\"", rcEVastel, "PAPER OUT", 0, {20000}, 8},
      {"status 0x09 \"PAPER OUT\"", rcEVastel, "", 0, {20000, 20002, 20002}, 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Control);
    // A fresh simulator for each case, so RequestIds holds only this case's requests.
    StartSimulator(Port());
    TManager& manager = MakeManager();
    Control(c.Control);
    // This capture starts after the control command, so the StatusCode line found belongs to this
    // case, for example StatusCode:9 for 0x09.
    test::TLogCapture lines;
    std::int32_t status = -1;
    int reconnect = -1;
    TResult result;
    manager.CheckEcrStatus(status, reconnect, result);
    EXPECT_EQ(result.Code, c.Code);
    EXPECT_EQ(result.Msg, c.Msg);
    EXPECT_EQ(result.ExParams, 0);
    EXPECT_EQ(reconnect, c.Reconnect);
    EXPECT_EQ(test::RequestIds(Sim()), c.Ids);
    EXPECT_TRUE(lines.Has(llDebug, Format("StatusCode:%d", c.FirstWord)));
  }
}

// Packet numbers start at 0 for each command id and rise by one, for example 20002 gets 0, 1, 2
// and 10009 gets 0 to 3.
TEST_F(ExecutionTest, PendingDataIsReadWithRisingPacketNumbers) {
  TManager& manager = MakeManager();
  Control("pending 2 3");
  std::int32_t status = 0;
  int reconnect = 0;
  TResult result;
  manager.CheckEcrStatus(status, reconnect, result);
  EXPECT_EQ(status, 0x03);
  EXPECT_EQ(PackNumsOf(20002), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(PackNumsOf(10009), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// After the reconnect the status word reads 0 and the connect is logged as a manual connect would
// be.
TEST_F(ExecutionTest, ReconnectIsReportedAsAConnect) {
  TManager& manager = MakeManager();
  Control("status 0x04");
  std::int32_t status = 0;
  int reconnect = 0;
  TResult result;
  manager.CheckEcrStatus(status, reconnect, result);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(log.Has(llInfor, "connection ecr......"));
  EXPECT_TRUE(log.Has(llInfor, "connection ecr... OK"));
}

// The 0xE000 reply is canned: its first two bytes are the status, high byte first ({0x01, 0x02}
// gives 0x0102), the rest is status text; a single byte is invalid data.
TEST_F(ExecutionTest, StatusAnswersOfTheWrongShape) {
  struct TCase {
    const char* Name;
    TBytes Payload;
    TRetCode Code;
    std::string Msg;
    std::int32_t Status;
  };
  const TCase cases[] = {
      {"one byte", {0x00}, rcError, SysErrorMessage(ERROR_INVALID_DATA_CODE), 0},
      {"no status text", {0x00, 0x12}, rcSuccess, "", 0x12},
      {"status text", {0x01, 0x02, 'O', 'K'}, rcSuccess, "OK", 0x0102},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TManager& manager = MakeManager();
    test::InstallCannedReplies(manager, {{0xE000, c.Payload}});
    std::int32_t status = -1;
    TResult result;
    manager.ReadEcrStatus(status, result);
    EXPECT_EQ(result.Code, c.Code);
    EXPECT_EQ(result.Msg, c.Msg);
    EXPECT_EQ(status, c.Status);
  }
}

// After error 14 the sale is repeated only if the status asks for the connect command; otherwise
// it fails with 14 as ExParams and the tagged register error.
TEST_F(ExecutionTest, ErrorFourteenIsRepeatedOnlyAfterAReconnect) {
  struct TCase {
    const char* Name;
    const char* Control;
    TRetCode Code;
    std::vector<std::int32_t> Ids;
  };
  const TCase cases[] = {
      {"register wants the connect command",
       "status 0x04",
       rcSuccess,
       {10004, 20000, 10000, 20000, 10004}},
      {"register refuses without the bit", "refuse 10004 14", rcEVastel, {10004, 20000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartSimulator(Port());
    MakeManager();
    Control(c.Control);
    const TResult result = Run({"SL/Item/1/1/1,00"});
    EXPECT_EQ(result.Code, c.Code);
    EXPECT_EQ(test::RequestIds(Sim()), c.Ids);
    if (c.Code != rcSuccess) {
      EXPECT_EQ(result.ExParams, 14);
      EXPECT_EQ(result.Msg, "<Line1(SL/Item/1/1/1,00)>" + RegisterError(14));
    }
  }
}

// The register leaves a closed receipt's data pending: the status check
// after the line that closed it reads the data away.
TEST_F(ExecutionTest, StatusCheckAfterAReceiptEndsReadsTheReceiptData) {
  // Only a payment that closes the receipt, or ER, while receipt data is on, is followed by two
  // 10009 reads; a void, a partial payment or receipt-data off leave just the status read.
  struct TCase {
    const char* Name;
    const char* Control;
    std::vector<std::string> Lines;
    std::vector<std::int32_t> Ids;
  };
  const TCase cases[] = {
      {"payment closes the receipt",
       "receipt-data on",
       {"SL/A/1/1/1,00", "CR/1/1,00"},
       {10004, 10004, 20000, 10009, 10009}},
      {"close line",
       "receipt-data on",
       {"SL/A/1/1/1,00", "ER"},
       {10004, 10004, 20000, 10009, 10009}},
      {"void leaves no data", "receipt-data on", {"SL/A/1/1/1,00", "CL"}, {10004, 10004, 20000}},
      {"partial payment", "receipt-data on", {"SL/A/1/1/2,00", "CR/1/1,00"}, {10004, 10004, 20000}},
      {"register without receipt data",
       "receipt-data off",
       {"SL/A/1/1/1,00", "CR/1/1,00"},
       {10004, 10004, 20000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartSimulator(Port());
    MakeManager();
    Control(c.Control);
    const TResult result = Run(c.Lines);
    EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
    EXPECT_EQ(test::RequestIds(Sim()), c.Ids);
    // Bit 0x02 of the status word is the pending flag the check reads data away for.
    EXPECT_EQ(Sim().StatusWord() & 0x02, 0) << "nothing is left pending";
  }
}

// The login "11/3/0" carries no password, so the stored ClerkID3=333 is sent; the clerk and
// password 0 are written to Config.Ini without losing the [Clerk] section.
TEST_F(ExecutionTest, ClerkWithoutPasswordUsesTheStoredOneAndIsRemembered) {
  MakeManager();
  Control("clerk 3 333");
  const TResult result = Run({"11/3/0"});
  ASSERT_EQ(result.Code, rcSuccess) << result.Msg;
  EXPECT_EQ(Sim().LastClerk(), 3);
  EXPECT_EQ(GetConfig().LastClerkID, 3);
  EXPECT_EQ(GetConfig().LastClerkPassWord, 0);
  const std::string ini = test::ReadText(ConfigFilePath());
  EXPECT_NE(ini.find("LastClerkID=3"), std::string::npos) << ini;
  EXPECT_NE(ini.find("LastClerkPassWord=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ClerkID3=333"), std::string::npos) << "the clerk section stays";
  const std::vector<std::int32_t> ids = test::RequestIds(Sim());
  EXPECT_EQ(ids, (std::vector<std::int32_t>{10002, 20000})) << "login, then the status check";

  // The given password 334 is refused by the register and still becomes LastClerkPassWord.
  const TResult wrong = Run({"11/3/334"});
  EXPECT_EQ(wrong.Code, rcEVastel) << "a given password is sent as it is";
  EXPECT_EQ(GetConfig().LastClerkPassWord, 334);
}

// The register accepted the login; the last clerk is only remembered, so a
// Config.Ini that cannot be written must not make the file run for ever.
TEST_F(ExecutionTest, LoginThatCannotStoreTheSettingsSucceedsAndSaysSoOnce) {
  MakeManager();
  test::TLogCapture log;
  // The program folder lies below a file: Config.Ini cannot be written.
  platform::WriteFileAtomic(Home() + "file", "");
  SetProgramDir(Home() + "file/deeper");
  FreeConfig();
  GetConfig().AppRunning = true;
  // Three logins in a row all succeed, and the write failure is logged only at the first.
  for (int i = 0; i < 3; ++i) {
    const TResult result = Run({"11/1/0"});
    EXPECT_EQ(result.Code, rcSuccess) << result.Msg;
  }
  EXPECT_EQ(Sim().LastClerk(), 1);
  EXPECT_EQ(GetConfig().LastClerkID, 1);
  EXPECT_EQ(log.CountPart("Unable to write to "), 1) << "said once, not at every login";
  EXPECT_TRUE(log.HasPart("the last clerk is kept in memory only"));
}

// Blank and whitespace lines are skipped but still counted, so XY is Line5; lowercase sl runs as a
// sale, and CR after the failure is never sent.
TEST_F(ExecutionTest, LinesRunInOrderAndStopAtTheFirstFailure) {
  MakeManager();
  const TResult result = Run({"SL/A/1/1/1,00", "", "sl/B/2/1/2,00", "  ", "XY/1/2", "CR/1/0"});
  EXPECT_EQ(result.Code, rcInvalidCommand);
  EXPECT_EQ(result.Msg, "<Line5(XY/1/2)>" + SysErrorMessage(ERROR_BAD_COMMAND_CODE));
  EXPECT_EQ(test::RequestIds(Sim()), (std::vector<std::int32_t>{10004, 10004}));
  EXPECT_TRUE(log.Has(llInfor, "ExecLine:Line3(sl/B/2/1/2,00)..."));
  EXPECT_FALSE(log.HasPart("ExecLine:Line2"));
  EXPECT_FALSE(log.HasPart("ExecLine:Line6"));
}

// A leading space makes the code unknown; a missing field fails before anything is sent (rcError),
// while TCL/5 reaches the register and comes back with error 40.
TEST_F(ExecutionTest, LineFailuresCarryTheTagOfTheLine) {
  MakeManager();
  struct TCase {
    std::vector<std::string> Lines;
    TRetCode Code;
    std::string Msg;
  };
  const TCase cases[] = {
      {{" SL/1"}, rcInvalidCommand, "<Line1( SL/1)>" + SysErrorMessage(ERROR_BAD_COMMAND_CODE)},
      {{"UNSUPPORT/1"},
       rcInvalidCommand,
       "<Line1(UNSUPPORT/1)>" + SysErrorMessage(ERROR_BAD_COMMAND_CODE)},
      {{"TBL"}, rcError, "<Line1(TBL)>Field 1 (table number) is required"},
      {{"TCL/5"}, rcEVastel, "<Line1(TCL/5)>" + RegisterError(40)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lines[0]);
    const TResult result = Run(c.Lines);
    EXPECT_EQ(result.Code, c.Code);
    EXPECT_EQ(result.Msg, c.Msg);
  }
}

// Lines holding only whitespace or a control byte send nothing, so the caller's code and message
// come back unchanged.
TEST_F(ExecutionTest, BlankFileKeepsTheCallersResult) {
  MakeManager();
  const TResult result = Run({"", " \t", "\x01"}, TResult{rcSuccess, "status text", 0});
  EXPECT_EQ(result.Code, rcSuccess);
  EXPECT_EQ(result.Msg, "status text");
  EXPECT_TRUE(Sim().Requests().empty());
}

// A trailing slash keeps an empty last field; ER and cl have no fields, lowercase codes are
// accepted, and an unknown code keeps no fields.
TEST_F(ExecutionTest, ParseLineKeepsEmptyFields) {
  TManager& manager = MakeManager();
  struct TCase {
    const char* Line;
    TCommandKind Kind;
    std::vector<std::string> Datas;
  };
  const TCase cases[] = {
      {"SL/1/2", ckSalePLU, {"1", "2"}}, {"SL/1/", ckSalePLU, {"1", ""}},
      {"ER", ckCloseReceipt, {}},        {"cl", ckAllVoid, {}},
      {"XY/1/2", ckUnSupport, {}},
  };
  for (const TCase& c : cases) {
    manager.ParseLine(c.Line);
    EXPECT_EQ(manager.CommandData().Kind, c.Kind) << c.Line;
    EXPECT_EQ(manager.CommandData().Datas, c.Datas) << c.Line;
  }
}

// Prepare opens a receipt with one sale where the operation needs one; only log lines starting
// with the four report prefixes are compared, so disconnect is expected to log none of them.
TEST_F(ExecutionTest, ManualOperationsReportTheirOutcome) {
  struct TCase {
    const char* Name;
    std::function<TResult(TManager&)> Call;
    const char* Prepare;  // a command file line run first, or nullptr
    TRetCode Code;
    std::vector<test::TLogLine> Reports;
  };
  const TCase cases[] = {
      {"void",
       [](TManager& m) { return m.AllVoid(true); },
       "SL/A/1/1/1,00",
       rcSuccess,
       {{llInfor, "All Void..."}, {llInfor, "All Void OK"}}},
      {"void from the worker",
       [](TManager& m) { return m.AllVoid(false); },
       "SL/A/1/1/1,00",
       rcSuccess,
       {{llInfor, "All Void..."}, {llWarning, "All Void OK, !!!NOTICE!!!"}}},
      {"connect",
       [](TManager& m) { return m.Connect(true); },
       nullptr,
       rcSuccess,
       {{llInfor, "connection ecr......"}, {llInfor, "connection ecr... OK"}}},
      {"close without receipt",
       [](TManager& m) { return m.CloseReceipt(); },
       nullptr,
       rcEVastel,
       {{llInfor, "Close Receipt..."}, {llError, "Close Receipt Error," + RegisterError(20)}}},
      {"close",
       [](TManager& m) { return m.CloseReceipt(); },
       "SL/A/1/1/1,00",
       rcSuccess,
       {{llInfor, "Close Receipt..."}, {llInfor, "Close Receipt OK"}}},
      {"disconnect", [](TManager& m) { return m.DisConnnect(true); }, nullptr, rcSuccess, {}},
  };
  // AllVoid(false) reports success as a warning with NOTICE, while AllVoid(true) reports it as
  // information.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartSimulator(Port());
    TManager& manager = MakeManager();
    if (c.Prepare != nullptr) {
      ASSERT_EQ(Run({c.Prepare}).Code, rcSuccess);
    }
    test::TLogCapture lines;
    const TResult result = c.Call(manager);
    EXPECT_EQ(result.Code, c.Code) << result.Msg;
    std::vector<std::string> texts;
    for (const test::TLogLine& line : lines.Lines()) {
      for (const char* name : {"All Void", "connection ecr", "Close Receipt", "disconnection"})
        if (line.Text.rfind(name, 0) == 0)
          texts.push_back(Format("%d %s", static_cast<int>(line.Level), line.Text));
    }
    std::vector<std::string> expected;
    for (const test::TLogLine& line : c.Reports)
      expected.push_back(Format("%d %s", static_cast<int>(line.Level), line.Text));
    EXPECT_EQ(texts, expected);
    EXPECT_FALSE(Sim().ReceiptOpen());
    EXPECT_FALSE(manager.SuspendWork());
    // Lock() succeeds only if the operation gave the lock back; UnLock releases it for the next
    // case.
    EXPECT_TRUE(manager.Lock()) << "the lock was given back";
    manager.UnLock();
  }
}

}  // namespace
}  // namespace danvore
