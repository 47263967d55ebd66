// Every line that changes the register, its reply lost or late, against the
// register simulator: the register does it once, the closed receipts are
// the file's lines, and the file gets the answer of a run without faults,
// or, where nothing the register reports can tell whether it did the line,
// an error answer that says so. With and without the void before each file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/format.h"
#include "manager/command_file.h"
#include "worker_support.h"

namespace danvore {
namespace {

using test::FilesEndingWith;
using test::ReadText;

const std::string kSale = "SL/Coffee/1/1/2,50\r\n";
const std::string kPaid = kSale + "CR/1/2,50\r\n";
constexpr const char* kLost =
    "The register's answer to this line was lost after it was sent, so whether the register "
    "did it is unknown; it is not sent again. Check the register before sending the file again.";

// What the register printed that a double would show.
struct TPrinted {
  std::vector<std::vector<std::string>> Closed;  // items of the closed receipts
  int Voided = 0;
  std::vector<int> Once;  // X, Z, free text, invoice, table slips, drawer openings

  bool operator==(const TPrinted& Other) const {
    return Closed == Other.Closed && Once == Other.Once;
  }
};

TPrinted Printed(const sim::TSimulator& Sim) {
  TPrinted printed;
  printed.Closed = Sim.ClosedReceiptItems();
  printed.Voided = static_cast<int>(Sim.Receipts(sim::roVoided).size());
  for (const sim::TPrintKind kind : {sim::pkXReport, sim::pkZReport, sim::pkFreeText,
                                     sim::pkInvoice, sim::pkTable, sim::pkDrawer})
    printed.Once.push_back(Sim.PrintedCount(kind));
  return printed;
}

std::string Describe(const TPrinted& Printed) {
  std::string text = "closed:";
  for (const auto& items : Printed.Closed) {
    text += " [";
    for (const std::string& item : items)
      text += item + " ";
    text += "]";
  }
  text += " once:";
  for (const int count : Printed.Once)
    text += " " + std::to_string(count);
  return text;
}

// The items of the receipts the file closes, read from the file itself:
// sales and refunds join the open receipt, a payment or a close ends it
// printed, a void ends it unprinted.
std::vector<std::vector<std::string>> ClosedInFile(const std::string& content) {
  std::vector<std::string> lines;
  SplitTextLines(content, lines);
  std::vector<std::vector<std::string>> closed;
  std::vector<std::string> open;
  for (const std::string& line : lines) {
    const std::string code = line.substr(0, line.find('/'));
    if (code == "SL" || code == "RF") {
      const std::size_t from = line.find('/') + 1;
      open.push_back(line.substr(from, line.find('/', from) - from));
    } else if (code == "CR" || code == "ER") {
      closed.push_back(open);
      open.clear();
    } else if (code == "CL") {
      open.clear();
    }
  }
  return closed;
}

struct TCase {
  const char* Name;
  std::string Content;
  int Id;   // command id of the request whose reply goes missing
  int Nth;  // its occurrence in the file
  // 0: answered as a run without faults; otherwise the line that is
  // answered as unknown.
  int UnknownLine = 0;
  std::vector<std::string> Setup = {};
};

// What a run left behind.
struct TRun {
  std::string Answer;  // the text of the one answer or error file
  std::string Extension;
  TPrinted Printed;
};

class ExactlyOnceTest : public testing::Test {
 protected:
  // The worker against a fresh register; the link waits 200 ms a try, and
  // a state-changing command gets two tries' worth before its outcome is
  // called unknown.
  static TRun Run(const TCase& c, bool voidBeforeFile, const std::string& fault) {
    test::TWorkerFixture f;
    for (const std::string& command : c.Setup)
      f.Control(command);
    GetConfig().AllVoidBeforeProcessFile = voidBeforeFile;
    TManager& manager = f.MakeManager();
    manager.Link().TimeOut = 200;
    manager.Link().Retrycnt = 1;
    manager.ReportReplyWaitMs = 400;
    test::TScriptedPrompt prompt;
    manager.SetOperatorPrompt(&prompt);
    if (!fault.empty()) f.Control(fault);
    const std::string path = f.Drop("R.txt", c.Content);
    const std::string folder = f.AnswerRoot() + "day" + platform::PathSeparator();
    platform::ForceDirectories(folder);
    for (int attempt = 0; attempt < 3 && platform::FileExists(path); ++attempt) {
      std::vector<std::string> lines;
      manager.HandleFile(folder, path, lines);
    }
    EXPECT_FALSE(platform::FileExists(path)) << "answered within three attempts";
    TRun run;
    const std::vector<std::string> outputs = test::FilesUnder(folder);
    EXPECT_EQ(outputs.size(), 1u);
    if (!outputs.empty()) {
      run.Answer = ReadText(outputs[0]);
      run.Extension = outputs[0].substr(outputs[0].rfind('.'));
    }
    run.Printed = Printed(f.Sim());
    EXPECT_FALSE(f.Sim().ReceiptOpen()) << "no receipt of the file left open";
    return run;
  }

  static void Check(const std::vector<TCase>& Cases) {
    for (const TCase& c : Cases) {
      for (const bool voidBeforeFile : {true, false}) {
        SCOPED_TRACE(Format("%s, AllVoidBeforeProcessFile=%d", c.Name, voidBeforeFile ? 1 : 0));
        const TRun clean = Run(c, voidBeforeFile, std::string());
        ASSERT_EQ(clean.Extension, ".Ans") << clean.Answer;
        EXPECT_EQ(clean.Printed.Closed, ClosedInFile(c.Content)) << Describe(clean.Printed);
        const TRun lost = Run(c, voidBeforeFile, Format("exec-drop %d %d", c.Id, c.Nth));
        EXPECT_TRUE(lost.Printed == clean.Printed)
            << Describe(lost.Printed) << "\nwithout faults: " << Describe(clean.Printed);
        if (c.UnknownLine == 0) {
          EXPECT_EQ(lost.Extension, ".Ans");
          EXPECT_EQ(lost.Answer, clean.Answer);
        } else {
          std::vector<std::string> lines;
          SplitTextLines(c.Content, lines);
          EXPECT_EQ(lost.Extension, ".ERR2");
          EXPECT_EQ(lost.Answer,
                    c.Content + "\r\n" +
                        Format("<Line%d(%s)>%s", c.UnknownLine, lines[c.UnknownLine - 1], kLost));
        }
        // A reply within the exchange's waits is the reply of its request.
        const TRun late = Run(c, voidBeforeFile, Format("late %d %d 300", c.Id, c.Nth));
        EXPECT_EQ(late.Extension, ".Ans");
        EXPECT_EQ(late.Answer, clean.Answer);
        EXPECT_TRUE(late.Printed == clean.Printed) << Describe(late.Printed);
        EXPECT_EQ(late.Printed.Voided, clean.Printed.Voided) << "nothing to void again";
      }
    }
  }
};

// A line of a receipt whose reply went missing: the retry voids the file's
// own receipt and builds it again, so the closed receipt is the file's.
TEST_F(ExactlyOnceTest, LinesThatBuildAReceipt) {
  Check({
      {"sale", kSale + "SL/Tea/2/1/3,00\r\nCR/1/5,50\r\n", 10004, 2},
      {"refund", kSale + "RF/Tea/2/1/1,00\r\nCR/1/1,50\r\n", 10004, 2},
      {"discount", kSale + "DE/0,50\r\nCR/1/2,00\r\n", 10004, 2},
      {"percent discount", kSale + "D%/10\r\nCR/1/2,25\r\n", 10004, 2},
      {"subtotal of a subtotal discount", kSale + "TE/0,50\r\nCR/1/2,00\r\n", 10004, 2},
      {"discount of a subtotal discount", kSale + "T%/10\r\nCR/1/2,25\r\n", 10004, 3},
      {"invoice data in the receipt", kSale + "INV/1/Shop\r\nCR/1/2,50\r\n", 10014, 1},
      {"free text in the receipt", kSale + "CMI/Hello\r\nCR/1/2,50\r\n", 10011, 1},
  });
}

// The register's status tells whether a payment, close or void did it.
TEST_F(ExactlyOnceTest, LinesThatEndAReceipt) {
  Check({
      {"payment", kPaid, 10004, 2},
      {"payment of the second receipt", kPaid + "SL/Tea/2/1/3,00\r\nCR/1/3,00\r\n", 10004, 4},
      {"close", kSale + "ER\r\n", 10004, 2},
      {"void", kSale + "CL\r\n", 10004, 2},
  });
}

// Repeating them changes nothing: they are sent again.
TEST_F(ExactlyOnceTest, LinesThatOnlySetSomething) {
  Check({
      {"clerk login", "11/1/0\r\n" + kPaid, 10002, 1},
      {"tail message", "HL/Thanks\r\n" + kPaid, 10013, 1},
      {"custom tail", "CMO/Bye\r\n" + kPaid, 10019, 1},
      {"connect", "CN\r\n" + kPaid, 10000, 1},
      {"disconnect", kPaid + "DN\r\n", 10001, 1},
  });
}

// Nothing the register reports tells whether they were done: sent once, and
// the file is told so.
TEST_F(ExactlyOnceTest, LinesThatPrintOrActOnTheirOwn) {
  const std::vector<std::string> closing = {"props-status 1", "transfer 0 0 1 1"};
  Check({
      {"X report", "XX\r\n", 30009, 1, 1},
      {"Z report", "ZZ\r\n", 30009, 1, 1, closing},
      {"drawer after a receipt", kPaid + "QQ\r\n", 10012, 1, 3},
      {"free text", "CMI/Hello\r\n", 10011, 1, 1},
      {"invoice data", "INV/1/Shop\r\n", 10014, 1, 1},
      {"table", "TBL/12\r\n", 10017, 1, 1},
      {"table closed", "TBL/5\r\nTCL/5\r\n", 10016, 1, 2},
      {"temporary table", "TBL/5\r\nTMP/5\r\n", 10018, 1, 2},
      {"table transfer", "TBL/5\r\nTTR/5/6\r\n", 10015, 1, 2},
  });
}

// The receipt a payment was sent for is gone (the register was reset), and
// nothing says it was printed: the file is told the state is unknown, not
// answered as done and not sent again.
TEST_F(ExactlyOnceTest, APaymentWhoseReceiptTheRegisterLostIsNotAnsweredAsDone) {
  test::TWorkerFixture f;
  TManager& manager = f.MakeManager();
  manager.Link().TimeOut = 200;
  manager.Link().Retrycnt = 1;
  f.Control("drop 3");  // status, sale, then the payment never arrives
  const std::string path = f.Drop("R.txt", kPaid);
  const std::string folder = f.AnswerRoot() + "day" + platform::PathSeparator();
  platform::ForceDirectories(folder);
  std::vector<std::string> lines;
  EXPECT_FALSE(manager.HandleFile(folder, path, lines));
  ASSERT_TRUE(f.Sim().ReceiptOpen());
  f.Control("lose-receipt");
  EXPECT_FALSE(manager.HandleFile(folder, path, lines));
  const std::vector<std::string> errors = FilesEndingWith(folder, ".ERR2");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(ReadText(errors[0]).find("<Line2(CR/1/2,50)>The register's answer to this line was "
                                     "lost after it was sent, and the register shows neither an "
                                     "open receipt nor the data a closed receipt leaves"),
            std::string::npos)
      << ReadText(errors[0]);
  EXPECT_TRUE(f.Sim().ClosedReceiptItems().empty());
  EXPECT_EQ(f.Sim().Receipts(sim::roLost).size(), 1u);
}

// Without the void before each file a receipt may span files. A payment of
// such a receipt goes on inside it; a line that added to it with its reply
// lost cannot be undone by this file, which is told so and leaves it open.
TEST_F(ExactlyOnceTest, AReceiptBegunByAnEarlierFile) {
  struct TShared {
    const char* Name;
    std::string Second;  // the second file
    const char* Fault;
    const char* Extension;
    std::vector<std::vector<std::string>> Closed;
  };
  const TShared cases[] = {
      {"payment lost",
       "SL/Tea/2/1/3,00\r\nCR/1/5,50\r\n",
       "exec-drop 10004 2",
       ".Ans",
       {{"Coffee", "Tea"}}},
      {"payment never arrived",
       "SL/Tea/2/1/3,00\r\nCR/1/5,50\r\n",
       "drop 3",
       ".Ans",
       {{"Coffee", "Tea"}}},
      {"sale lost", "SL/Tea/2/1/3,00\r\nCR/1/5,50\r\n", "exec-drop 10004 1", ".ERR2", {}},
  };
  for (const TShared& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TWorkerFixture f;
    GetConfig().AllVoidBeforeProcessFile = false;
    TManager& manager = f.MakeManager();
    manager.Link().TimeOut = 200;
    manager.Link().Retrycnt = 1;
    const std::string folder = f.AnswerRoot() + "day" + platform::PathSeparator();
    platform::ForceDirectories(folder);
    std::vector<std::string> lines;
    EXPECT_TRUE(manager.HandleFile(folder, f.Drop("A.txt", kSale), lines));
    f.Control(c.Fault);
    const std::string path = f.Drop("B.txt", c.Second);
    for (int attempt = 0; attempt < 3 && platform::FileExists(path); ++attempt)
      manager.HandleFile(folder, path, lines);
    EXPECT_FALSE(platform::FileExists(path));
    EXPECT_EQ(FilesEndingWith(folder, c.Extension).size(),
              c.Extension == std::string(".Ans") ? 2u : 1u);
    EXPECT_EQ(f.Sim().ClosedReceiptItems(), c.Closed);
    EXPECT_TRUE(f.Sim().Receipts(sim::roVoided).empty()) << "the earlier file's sale stays";
  }
}

}  // namespace
}  // namespace danvore
