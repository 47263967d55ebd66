/*
 * Checks how ParseCommandLine turns the simulator's argument list into a TSimCommandLine.
 * Transport choices and addresses land in their own fields, register settings go into Options and
 * Options.Setup, and fault options are rewritten as text control lines appended to
 * Options.Commands in argument order. Failures are compared by the exact text returned through the
 * error out-parameter, while help, version and usage text are checked separately. Each case builds
 * a fresh TSimCommandLine and error string, so nothing carries between cases.
 */
#include "ecr-sim/options.h"

#include <gtest/gtest.h>

namespace danvore::sim {
namespace {

// Both --tcp and --pty are given here and both are recorded. Port 0 passes the port range. --baud
// fills both SerialBaud and Setup.Baud. None of these options adds a control line.
TEST(CommandLine, ReadsTransportsAndRegisterSettings) {
  TSimCommandLine line;
  std::string error;
  ASSERT_TRUE(
      ParseCommandLine({"--tcp", "127.0.0.1:0", "--pty", "/tmp/ecr", "--baud", "115200", "--ecr-id",
                        "77", "--journal", "j.txt", "--frames", "f.jsonl", "--status", "0x0C",
                        "--status-text", "PAPER OUT", "--records", "r.jsonl", "--no-receipt-data"},
                       line, error))
      << error;
  EXPECT_TRUE(line.Tcp);
  EXPECT_EQ(line.TcpHost, "127.0.0.1");
  EXPECT_EQ(line.TcpPort, 0);
  EXPECT_EQ(line.PtyLink, "/tmp/ecr");
  EXPECT_EQ(line.SerialBaud, 115200);
  EXPECT_EQ(line.Options.Setup.Baud, 115200);
  EXPECT_EQ(line.Options.EcrId, 77u);
  EXPECT_EQ(line.Options.JournalPath, "j.txt");
  EXPECT_EQ(line.Options.FramesPath, "f.jsonl");
  EXPECT_EQ(line.Options.RecordsPath, "r.jsonl");
  EXPECT_FALSE(line.Options.Setup.ReceiptData);
  // --status accepts hexadecimal, so "0x0C" gives 12.
  EXPECT_EQ(line.Options.Setup.StatusBits, 0x0C);
  EXPECT_EQ(line.Options.Setup.StatusText, "PAPER OUT");
  // Register settings never reach Commands, which hold only fault and --command lines.
  EXPECT_TRUE(line.Options.Commands.empty());
}

// Fault values joined by commas or colons come out space separated ("1,150" becomes "stale 1 150",
// "10004:14:fe" becomes "refuse 10004 14 fe"). --kill-after-id becomes the control command
// "exit-after", and --command text is passed through unchanged.
TEST(CommandLine, FaultOptionsBecomeControlLines) {
  TSimCommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--serial",       "/dev/ttyS0", "--delay",         "30",
                                "--drop",         "2",          "--stale",         "1,150",
                                "--garbage",      "1",          "--split",         "40,2",
                                "--close-after",  "5",          "--refuse",        "10004:14:fe",
                                "--exec-drop",    "30009",      "--exec-close",    "10012",
                                "--kill-pid",     "1234",       "--kill-after-id", "10004",
                                "--pending",      "2,1",        "--transfer",      "1,0,0,3",
                                "--clerk",        "3:1234",     "--props-status",  "0",
                                "--props-length", "26",         "--command",       "status 8 JAM"},
                               line, error))
      << error;
  const std::vector<std::string> expected = {
      "delay 30",         "drop 2",        "stale 1 150",        "garbage 1",
      "split 40 2",       "close-after 5", "refuse 10004 14 fe", "exec-drop 30009",
      "exec-close 10012", "kill-pid 1234", "exit-after 10004",   "pending 2 1",
      "transfer 1 0 0 3", "clerk 3 1234",  "props-status 0",     "props-length 26",
      "status 8 JAM"};
  EXPECT_EQ(line.Options.Commands, expected);
  EXPECT_EQ(line.SerialDevice, "/dev/ttyS0");
  EXPECT_TRUE(line.Options.Setup.ReceiptData) << "on unless turned off";
  // Without --baud the serial speed defaults to 9600.
  EXPECT_EQ(line.SerialBaud, 9600);
}

// Option-level errors quote the option, while fault values are checked by the control-line parser,
// whose messages name the control command ("delay", "refuse"). A port of 70000 fails the 16-bit
// range and gets the same message as a missing colon. An unknown option is reported together with
// its value ("arguments"), and a stray word alone ("argument"). A non-number baud gets the range
// message. --exec-lose rejects 0 as its second field.
TEST(CommandLine, ReportsMistakes) {
  const struct {
    std::vector<std::string> Args;
    const char* Error;
  } cases[] = {
      {{}, "choose a transport: --tcp, --pty or --serial"},
      {{"--tcp", "nohost"}, "--tcp needs HOST:PORT, not nohost"},
      {{"--tcp", "127.0.0.1:70000"}, "--tcp needs HOST:PORT, not 127.0.0.1:70000"},
      {{"--tcp"}, "--tcp: 1 required HOST:PORT missing"},
      {{"--pty", "x", "--bogus", "1"}, "unexpected arguments: --bogus 1"},
      {{"--pty", "x", "stray"}, "unexpected argument: stray"},
      {{"--pty", "x", "--baud", "fast"}, "--baud: Value fast not in range 1 to 4000000"},
      {{"--pty", "x", "--baud", "0"}, "--baud: Value 0 not in range 1 to 4000000"},
      {{"--pty", "x", "--status", "0x10000"}, "Could not convert: --status = 0x10000"},
      {{"--pty", "x", "--ecr-id", "-1"}, "--ecr-id: Value -1 not in range 0 to 2147483647"},
      {{"--pty", "x", "--delay", "soon"}, "bad number 'soon' for delay"},
      {{"--pty", "x", "--refuse", "10004"}, "wrong number of arguments for refuse"},
      {{"--pty", "x", "--command", "dance"}, "unknown command 'dance' (try help)"},
      {{"--pty", "x", "--late", "10004"}, "wrong number of arguments for late"},
      {{"--pty", "x", "--exec-lose", "10004,0"}, "bad number '0' for exec-lose"},
  };
  for (const auto& c : cases) {
    // The expected message labels the failing case.
    SCOPED_TRACE(c.Error);
    TSimCommandLine line;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.Args, line, error));
    EXPECT_EQ(error, c.Error);
  }
}

// --help, -h and --version succeed with no transport at all and set only their own flag.
TEST(CommandLine, VersionAndHelpNeedNoTransport) {
  const struct {
    const char* Option;
    bool Help;
    bool Version;
  } cases[] = {{"--version", false, true}, {"--help", true, false}, {"-h", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Option);
    TSimCommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({c.Option}, line, error)) << error;
    EXPECT_EQ(line.Help, c.Help);
    EXPECT_EQ(line.Version, c.Version);
  }
  // The version text is the program name followed by the DANVORE_VERSION build macro.
  EXPECT_EQ(VersionText(), std::string("danvore-ecr-sim ") + DANVORE_VERSION);
}

// Fault options and --command lines interleave in the order given, and --exec-drop takes an
// optional second field. A repeated --tcp keeps its last value, so the port is 2.
TEST(CommandLine, RepeatedFaultOptionsKeepTheirOrder) {
  TSimCommandLine line;
  std::string error;
  ASSERT_TRUE(
      ParseCommandLine({"--pty", "x", "--exec-drop", "10004", "--command", "delay 5", "--exec-drop",
                        "10004,2", "--tcp", "127.0.0.1:1", "--tcp", "127.0.0.1:2"},
                       line, error))
      << error;
  const std::vector<std::string> expected = {"exec-drop 10004", "delay 5", "exec-drop 10004 2"};
  EXPECT_EQ(line.Options.Commands, expected);
  EXPECT_EQ(line.TcpPort, 2);
}

// Control commands are listed indented by two spaces, hence "  quit" and "  exit-after".
TEST(CommandLine, HelpDocumentsEveryOption) {
  TSimCommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--help"}, line, error));
  EXPECT_TRUE(line.Help);
  const std::string usage = UsageText();
  for (const char* option :
       {"--tcp",         "--allow-remote",  "--pty",          "--serial",
        "--baud",        "--ecr-id",        "--journal",      "--frames",
        "--status",      "--status-text",   "--pending",      "--transfer",
        "--clerk",       "--props-status",  "--props-length", "--delay",
        "--drop",        "--stale",         "--garbage",      "--split",
        "--close-after", "--refuse",        "--exec-drop",    "--exec-close",
        "--kill-pid",    "--kill-after-id", "--command",      "--help",
        "  quit",        "  exit-after",    "--records",      "--no-receipt-data",
        "--late",        "--exec-lose"}) {
    // Appending a space means "--status" must appear as a word of its own and cannot be satisfied
    // by "--status-text" alone.
    EXPECT_NE(usage.find(std::string(option) + " "), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace danvore::sim
