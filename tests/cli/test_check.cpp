// danvore-cli check, run as the integrator runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "core/errors.h"
#include "packing/command_data.h"
#include "packing/pack_error.h"
#include "packing/packer.h"
#include "platform/fs.h"
#include "support/temp_dir.h"

namespace danvore {
namespace {

using test::RunDanvoreCli;
using test::TCliRun;

// Joins the source root given by the DANVORE_SOURCE_DIR macro with a forward slash, so examples
// and expected outputs are read from the source tree.
std::string SourcePath(const std::string& relative) {
  return std::string(DANVORE_SOURCE_DIR) + "/" + relative;
}

std::string ReadSource(const std::string& relative) {
  std::string bytes;
  // This uses EXPECT, not ASSERT: an unreadable file fails the test yet still returns empty bytes,
  // so the comparison that follows fails too.
  EXPECT_TRUE(platform::ReadWholeFile(SourcePath(relative), bytes)) << relative;
  return bytes;
}

// A command file with `content` in a fresh folder.
class TCommandFile {
 public:
  // FDir is declared before FPath, so it is built first and FPath can be made from it; swapping
  // the two members would use FDir before it is built.
  explicit TCommandFile(const std::string& content) : FPath(FDir / "receipt.txt") {
    EXPECT_TRUE(platform::WriteFileAtomic(FPath, content));
  }
  const std::string& Path() const { return FPath; }

 private:
  test::TTempDir FDir;
  std::string FPath;
};

TEST(CheckCommand, PrintsTheFramesOfTheExampleReceipt) {
  const TCliRun run = RunDanvoreCli(
      {"check", "--input-encoding", "1253", SourcePath("examples/check-example.txt")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, ReadSource("tests/cli/data/check-example.expected"));
  EXPECT_EQ(run.Err, "");
}

// Each case is one file run: the options go before the path, and exitCode and out are what the
// whole run must give.
struct TFileCase {
  const char* name;
  std::vector<std::string> options;
  std::string content;
  int exitCode;
  std::string out;
};

TEST(CheckCommand, PrintsOneLinePerFrameAndStopsAtTheFirstFailure) {
  // The text an unknown command code prints is taken from SysErrorMessage rather than written out,
  // so the cases follow that text.
  const std::string badCommand = SysErrorMessage(ERROR_BAD_COMMAND_CODE);
  // This is the frame a lone CL packs to, reused by several cases.
  const std::string clFrame = "AA 03 E0 82 00 00 00 00 00 01 E2 40 00 02 00 34 01 43 4B 96";
  // Each packed line prints its tag, command number and frame bytes; the first bad line prints
  // ERROR and its reason, nothing follows, and the exit is 1. Blank lines count: "QQ\rCN\n
  // \t\r\nDN" holds four lines with the third blank, so the tags are Line1, Line2 and Line4.
  const TFileCase cases[] = {
      {"lone CR, lone LF, CR LF; blank lines counted",
       {},
       "QQ\rCN\n \t\r\nDN",
       0,
       "Line1(QQ)\t10012\tAA 03 E0 C6 00 00 00 00 00 01 E2 40 00 01 00 77 64 2C 22\n"
       "Line2(CN)\t10000\tAA 03 E0 03 00 00 00 00 00 01 E2 40 00 00 00 B3\n"
       "Line4(DN)\t10001\tAA 03 E0 04 00 00 00 00 00 01 E2 40 00 00 00 B4\n"},
      {"unknown code after a good line; later lines unchecked",
       {},
       "CL\r\nXY/1/2\r\nCL\r\n",
       1,
       "Line1(CL)\t10004\t" + clFrame + "\nLine2(XY/1/2)\tERROR\t" + badCommand + "\n"},
      {"blank before the code", {}, " CL", 1, "Line1( CL)\tERROR\t" + badCommand + "\n"},
      {"payment without a mode",
       {},
       "CR//10\n",
       1,
       "Line1(CR//10)\tERROR\tField 1 (payment mode) is required\n"},
      {"table line without a number",
       {},
       "\n\nTBL\n",
       1,
       "Line3(TBL)\tERROR\tField 1 (table number) is required\n"},
      {"price with the other mark after a good line",
       {},
       "CL\nSL/Espresso/1001/1/2.50\nCL\n",
       1,
       "Line1(CL)\t10004\t" + clFrame +
           "\nLine2(SL/Espresso/1001/1/2.50)\tERROR\tField 4 (unit price) \"2.50\" is not a "
           "number with the decimal comma\n"},
      {"item byte out of range",
       {"--decimal", "dot"},
       "SL/A//1/2.50/300",
       1,
       "Line1(SL/A//1/2.50/300)\tERROR\tField 5 (item byte) \"300\" does not fit its field (0 "
       "to 255)\n"},
      {"UTF-8 with a byte-order mark read as 1253",
       {"--input-encoding", "1253"},
       "\xEF\xBB\xBF"
       "CL\n",
       0,
       "Line1(CL)\t10004\t" + clFrame + "\n"},
      {"decimal comma by default: the dot is refused",
       {},
       "DE/1.5",
       1,
       "Line1(DE/1.5)\tERROR\tField 1 (discount amount) \"1.5\" is not a number with the decimal "
       "comma\n"},
      {"decimal comma",
       {},
       "DE/1,5",
       0,
       "Line1(DE/1,5)\t10004\tAA 03 E0 82 00 00 00 00 00 01 E2 40 00 07 00 39 01 44 00 00 00 00 "
       "96 37 AF\n"},
      {"decimal dot",
       {"--decimal", "dot"},
       "DE/1.5",
       0,
       "Line1(DE/1.5)\t10004\tAA 03 E0 82 00 00 00 00 00 01 E2 40 00 07 00 39 01 44 00 00 00 00 "
       "96 37 AF\n"},
      {"Greek text in UTF-8",
       {"--input-encoding", "utf8"},
       "CR/1/0/\xCE\x9A\xCE\x91\xCE\xA6\xCE\x95\xCE\xA3",
       0,
       "Line1(CR/1/0/ΚΑΦΕΣ)\t10004\tAA 03 E0 82 00 00 00 00 00 01 E2 40 00 18 00 4A 01 46 01 "
       "00 00 00 00 00 CA C1 D6 C5 D3 00 00 00 00 00 00 00 00 00 00 00 8B 8B\n"},
      {"Greek text read in code page 737",
       {"--input-encoding", "737"},
       "CR/1/0/\x89\x80\x94\x84\x91",
       0,
       "Line1(CR/1/0/ΚΑΦΕΣ)\t10004\tAA 03 E0 82 00 00 00 00 00 01 E2 40 00 18 00 4A 01 46 01 "
       "00 00 00 00 00 CA C1 D6 C5 D3 00 00 00 00 00 00 00 00 00 00 00 8B 8B\n"},
      {"only blank lines", {}, "\r\n  \r\n", 0, ""},
  };
  // Each case writes its own file in a fresh folder, which is removed when the iteration ends.
  for (const TFileCase& c : cases) {
    const TCommandFile file(c.content);
    std::vector<std::string> args{"check"};
    // The options sit between the subcommand and the path, which comes last.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file.Path());
    const TCliRun run = RunDanvoreCli(args);
    EXPECT_EQ(run.ExitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.Out, c.out) << c.name;
    // Standard error stays empty even for a failing file, because the reasons go to standard
    // output with the lines.
    EXPECT_EQ(run.Err, "") << c.name;
  }
}

// A line that packs with changes: its warnings, then the frames it would have
// packed had it been written as it is sent.
TEST(CheckCommand, WarningsComeBeforeTheFramesAndDoNotFailTheFile) {
  const std::string line = "CR/1/0/caf\u00E9 card payment 1";
  const std::string tag = "Line1(" + line + ")";
  const TCommandFile file(line + "\n");
  // This is the line as the register gets it: cut to 16 characters, with é sent as "?" and in
  // capitals. Its frame is the one the original line must yield.
  const TCommandFile asSent("CR/1/0/CAF? CARD PAYMEN\n");
  const TCliRun run = RunDanvoreCli({"check", "--input-encoding", "UTF-8", file.Path()});
  const TCliRun sent = RunDanvoreCli({"check", "--input-encoding", "UTF-8", asSent.Path()});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  ASSERT_EQ(sent.ExitCode, 0) << sent.Err;
  // Taking the output from the first tab on keeps the command number and frame without the tag, so
  // they can follow the original line's tag.
  const std::string frame = sent.Out.substr(sent.Out.find('\t'));
  EXPECT_EQ(run.Out, tag +
                         "\tWARNING\tField 3 (payment text) \"caf\u00E9 card payment 1\" is cut to "
                         "16 characters\n" +
                         tag +
                         "\tWARNING\tField 3 (payment text) \"caf\u00E9 card payment 1\" has "
                         "characters the register cannot show (\u00E9); they are sent as "
                         "\"?\"\n" +
                         tag + frame);
}

// The check prints exactly the packer's texts, the ones the bridge's error
// answer and log show.
TEST(CheckCommand, ErrorsAndWarningsAreThePackersTexts) {
  // Each line is picked to give an error or a warning. The expected text is built from the packer
  // itself, so the tool must print the packer's texts unchanged.
  const char* const lines[] = {"SL/A//x",     "SL/A//1/1/256",  "CR",       "CR/x",
                               "TTR/1/99999", "SL/A/1X",        "D%/1.5",   "SL/A/1 X/1,0001",
                               "HL/\u00E9",   "INV/0123456789", "11/1/1,5", "TMP"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    TPacker packer;
    TCommandData data;
    std::vector<std::string> pieces;
    ParseCommandLine(line, "/", data, pieces);
    std::vector<TPackWarning> warnings;
    std::string expected;
    const std::string tag = std::string("Line1(") + line + ")";
    // PackData throws on the first error, and the expected ERROR line then comes before any
    // warnings already gathered.
    try {
      packer.PackData(data, &warnings);
    } catch (const EPackError& e) {
      expected = tag + "\tERROR\t" + e.what() + "\n";
    }
    for (const TPackWarning& warning : warnings)
      expected += tag + "\tWARNING\t" + warning.Text() + "\n";
    // A line that gave neither an error nor a warning would test nothing.
    ASSERT_FALSE(expected.empty());
    const TCommandFile file(std::string(line) + "\n");
    const TCliRun run = RunDanvoreCli({"check", "--input-encoding", "utf-8", file.Path()});
    // A line with warnings is expected to pack and exit 0; one without warnings must have thrown,
    // so it exits 1.
    EXPECT_EQ(run.ExitCode, warnings.empty() ? 1 : 0);
    // Only the start of the output is compared, because a line that packs also prints its frame
    // after the warnings.
    EXPECT_EQ(run.Out.substr(0, expected.size()), expected);
  }
}

// Both runs must print the same bytes, so nothing the first run counted reaches the second.
TEST(CheckCommand, SaleNumbersStartAt1InEveryRun) {
  const TCommandFile file("CL\n");
  for (int i = 0; i < 2; ++i) {
    const TCliRun run = RunDanvoreCli({"check", file.Path()});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out,
              "Line1(CL)\t10004\tAA 03 E0 82 00 00 00 00 00 01 E2 40 00 02 00 34 01 43 4B 96\n");
  }
}

TEST(CheckCommand, UnreadableFileIsNamedOnStandardError) {
  const test::TTempDir dir;
  const std::string missing = dir / "no-such-receipt.txt";
  // A missing file and a folder given as the file both exit 2, print nothing on standard output
  // and name the path on standard error.
  const std::vector<std::vector<std::string>> runs = {{"check", missing}, {"check", dir.Dir()}};
  for (const auto& args : runs) {
    const TCliRun run = RunDanvoreCli(args);
    EXPECT_EQ(run.ExitCode, 2) << args[1];
    EXPECT_EQ(run.Out, "") << args[1];
    EXPECT_NE(run.Err.find(args[1]), std::string::npos) << run.Err;
  }
}

TEST(CheckCommand, RefusesWrongArguments) {
  const TCommandFile file("CL\n");
  // The cases are a missing path, unknown values for --decimal and --input-encoding, an unknown
  // option, two paths, and an option without its value; each one is a usage error.
  const std::vector<std::vector<std::string>> cases = {
      {"check"},
      {"check", "--decimal", "semicolon", file.Path()},
      {"check", "--input-encoding", "850", file.Path()},
      {"check", "--input-encoding", "UTF-16", file.Path()},
      {"check", "--frobnicate", file.Path()},
      {"check", file.Path(), file.Path()},
      {"check", file.Path(), "--decimal"},
  };
  for (const auto& args : cases) {
    const TCliRun run = RunDanvoreCli(args);
    EXPECT_EQ(run.ExitCode, 2) << args.size();
    EXPECT_EQ(run.Out, "");
    // Usage errors name the subcommand, not only the program.
    EXPECT_NE(run.Err.find("danvore-cli check"), std::string::npos) << run.Err;
  }
}

TEST(CheckCommand, HelpDescribesTheOutput) {
  const TCliRun run = RunDanvoreCli({"check", "--help"});
  EXPECT_EQ(run.ExitCode, 0);
  // The help must name the options, the encodings, the two line kinds and the exit status; each
  // word is searched for on its own.
  for (const char* word :
       {"Usage: danvore-cli check", "--decimal", "--input-encoding", "UTF-8", "byte-order mark",
        "ERROR", "WARNING", "30009", "123456", "Exit status"}) {
    EXPECT_NE(run.Out.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace danvore
