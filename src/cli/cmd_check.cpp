// danvore-cli check: a dry run for point-of-sale integrators. Packs every line
// of a command file the way the bridge would and prints the frames it would
// put on the wire, without any register attached.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/errors.h"
#include "core/format.h"
#include "encoding/text_encoding.h"
#include "link/ecr_command.h"
#include "link/protocol.h"
#include "manager/command_file.h"
#include "packing/command_data.h"
#include "packing/pack_error.h"
#include "packing/packer.h"
#include "platform/fs.h"

namespace danvore::cli {

namespace {

// Printed under the subcommand's help. The three output line formats it describes are the ones
// CheckLine and Fail print, and the exit statuses are the ones RunCheck returns, so a change to
// any of those must be matched here.
constexpr const char* kCheckFooter =
    "Dry run of a command file: every line is parsed and packed as the bridge\n"
    "would do it, and the frames it would send to the register are printed.\n"
    "Nothing is sent and no register is needed.\n"
    "\n"
    "Lines end at CR LF, a lone CR or a lone LF and are numbered from 1. Blank\n"
    "lines are skipped but counted. For each frame one line is printed:\n"
    "\n"
    "  Line<N>(<line as read>) TAB <command id> TAB <frame bytes in hex>\n"
    "\n"
    "The frame is complete (header, payload, CRC) with packet number = the\n"
    "position of the command within its line, from 0, and ECR id 123456.\n"
    "Sale numbers start at 1 for each run. An XX or ZZ line shows the frame\n"
    "that starts the X or Z report (command 30009 with 101 or 501); a clerk\n"
    "line (11) shows the login frame packed from its own fields (the bridge\n"
    "sends the stored password of the clerk when the line gives 0).\n"
    "\n"
    "Only the frames the lines themselves pack are shown: the status queries\n"
    "the bridge sends after a payment, a void or a login, and the probes\n"
    "before a Z report, depend on the register's answers and are not.\n"
    "\n"
    "Before the frames of a line, each field that is sent otherwise than the\n"
    "line wrote it (text cut to its width, characters the register cannot show\n"
    "and that are sent as \"?\", an item code that ends at a blank, a number\n"
    "rounded to the decimals of its field) is printed as\n"
    "\n"
    "  Line<N>(<line as read>) TAB WARNING TAB <message>\n"
    "\n"
    "The first line that fails (an unknown code, a required field missing, a\n"
    "number that does not parse or does not fit its field, an item code that\n"
    "cannot be written) is printed as\n"
    "\n"
    "  Line<N>(<line as read>) TAB ERROR TAB <message>\n"
    "\n"
    "with the message the bridge's error answer shows, and checking stops\n"
    "there.\n"
    "\n"
    "Exit status: 0 every line packs (warnings included), 1 a line failed,\n"
    "2 wrong arguments or FILE cannot be read.\n"
    "\n"
    "Example: examples/check-example.txt (Windows Greek, --input-encoding 1253).";

// The field separator ParseCommandLine splits each line on, the same one the worker uses for
// command files.
constexpr const char* kLineDelimiter = "/";
// Packed into every frame, so the printed hex matches the ECR id the footer promises.
constexpr const char* kEcrId = "123456";
// Passed to PackPrintReportData for an XX line; an XX line's own fields are never packed.
constexpr const char* kXReportKey = "101";
constexpr const char* kZReportKey = "501";

// Filled in by CLI11 when the arguments are parsed. The defaults are the ones the option help and
// the footer state; File has no default because the FILE argument is required.
struct TCheckOptions {
  std::string Decimal = "comma";
  std::string Encoding = "Default";
  std::string File;
};

// Strips a single trailing blank from BytesToHex's output so that the tab-separated line ends at
// the last byte. An empty frame gives an empty string.
std::string HexWithoutTrailingBlank(const TBytes& frame) {
  std::string hex = BytesToHex(frame);
  if (!hex.empty() && hex.back() == ' ') hex.pop_back();
  return hex;
}

// Frames packed commands as the bridge's link does before sending them.
class TFramePrinter {
 public:
  // FProtocol keeps a pointer to FCommands, which is declared first and so already exists. The
  // table is filled in the body, before any Frame call reads it.
  TFramePrinter() : FProtocol(&FCommands) {
    BuildCommandTable(FCommands);
    FProtocol.EcrID = kEcrId;
  }

  // False (and `error` set) when the command is not in the register's table.
  bool Frame(const TPackedData& item, std::uint32_t packNum, std::string& hex, std::string& error) {
    // A command id missing from the table is reported with the same message CheckLine uses for an
    // unknown code.
    const TEcrCommand* row = FCommands.FindByID(static_cast<std::int32_t>(item.Command));
    if (!row) {
      error = SysErrorMessage(ERROR_BAD_COMMAND_CODE);
      return false;
    }
    // The one TProtocol is reused for every frame, so the header, command and packet number are
    // all set again on each call; none of them may be skipped.
    FProtocol.hCmd.Assign(*row);
    FProtocol.bCommand = row->Command;
    FProtocol.PackNum = packNum;
    TBytes frame;
    FProtocol.PackBuffer(item.Data, static_cast<int>(item.Data.size()), frame);
    hex = HexWithoutTrailingBlank(frame);
    return true;
  }

 private:
  TEcrCommands FCommands;
  TProtocol FProtocol;
};

class TChecker {
 public:
  // The decimal mark decides how numeric fields parse: dtComma for the default, dtDot for
  // --decimal dot.
  explicit TChecker(TDecimalType decimal) { FPacker.DecimalType = decimal; }

  // Prints the frames of one line; false after printing its error.
  bool CheckLine(int number, const std::string& line) {
    // For example, number 3 with the line "CR/1/5,00" gives the tag "Line3(CR/1/5,00)", printed
    // before every output line of that line.
    const std::string tag = Format("Line%d(%s)", number, line);
    try {
      // FData and FPieces are reused from line to line as buffers rather than being rebuilt for
      // each line.
      ParseCommandLine(line, kLineDelimiter, FData, FPieces);
      if (FData.Kind == ckUnSupport) return Fail(tag, SysErrorMessage(ERROR_BAD_COMMAND_CODE));
      std::vector<TPackWarning> warnings;
      // All warnings are printed before the first frame, so a warning for a field appears even
      // when a later frame of the line fails.
      const TPackedList items = PackLine(warnings);
      for (const TPackWarning& warning : warnings)
        std::printf("%s\tWARNING\t%s\n", tag.c_str(), warning.Text().c_str());
      for (std::size_t i = 0; i < items.size(); ++i) {
        std::string hex;
        std::string error;
        // The packet number is the command's position within its line, starting again at 0 on each
        // line.
        if (!FPrinter.Frame(items[i], static_cast<std::uint32_t>(i), hex, error)) {
          return Fail(tag, error);
        }
        std::printf("%s\t%u\t%s\n", tag.c_str(), static_cast<unsigned>(items[i].Command),
                    hex.c_str());
      }
      return true;
    } catch (const std::exception& e) {
      return Fail(tag, e.what());
    }
  }

 private:
  // The report lines run a report procedure in the bridge, which starts with
  // the print-report command; every other line sends what the packer makes.
  TPackedList PackLine(std::vector<TPackWarning>& warnings) {
    // A report line gives one frame from the report key, with no warnings, whatever fields it
    // holds.
    if (FData.Kind == ckXReport) return {FPacker.PackPrintReportData(kXReportKey)};
    if (FData.Kind == ckZReport) return {FPacker.PackPrintReportData(kZReportKey)};
    return FPacker.PackData(FData, &warnings);
  }

  static bool Fail(const std::string& tag, const std::string& message) {
    std::printf("%s\tERROR\t%s\n", tag.c_str(), message.c_str());
    return false;
  }

  TPacker FPacker;
  TFramePrinter FPrinter;
  TCommandData FData;
  std::vector<std::string> FPieces;
};

// Returns the process exit status: 2 when the file cannot be read, 1 at the first failing line,
// otherwise 0.
int RunCheck(const TCheckOptions& options) {
  std::string bytes;
  if (!platform::ReadWholeFile(options.File, bytes)) {
    std::fprintf(stderr, "danvore-cli check: cannot read the file '%s'\n", options.File.c_str());
    return 2;
  }
  // Cut and skipped exactly as the bridge's worker does it.
  std::vector<std::string> lines;
  // The --input-encoding validator has already rejected any name that gives a negative position.
  SplitTextLines(MakeTextEncoding(EncodingPosition(options.Encoding))->Decode(bytes), lines);
  TChecker checker(options.Decimal == "dot" ? dtDot : dtComma);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A skipped blank line still advances i, so the numbers printed are positions in the file,
    // counted from 1.
    if (IsBlankLine(lines[i])) continue;
    if (!checker.CheckLine(static_cast<int>(i + 1), lines[i])) return 1;
  }
  return 0;
}

}  // namespace

TCommand AddCheckCommand(CLI::App& App) {
  // Shared so that the options CLI11 writes while parsing stay alive in the returned callback
  // after this function returns.
  auto options = std::make_shared<TCheckOptions>();
  CLI::App* check =
      App.add_subcommand("check", "Dry run: show the frames a command file would send");
  check->footer(kCheckFooter);
  check
      ->add_option("--decimal", options->Decimal,
                   "Decimal mark of the numeric fields (default comma; the other character is a "
                   "grouping mark, which a number may not hold)")
      ->type_name("comma|dot")
      ->check(CLI::IsMember({"comma", "dot"}, CLI::ignore_case).description(""));
  check
      ->add_option("--input-encoding", options->Encoding,
                   "Encoding of FILE: Default (the system's code page; UTF-8 under the C and "
                   "POSIX locales), ASCII, 437, 737, 1253 or UTF-8. A file that starts with the "
                   "UTF-8 byte-order mark is UTF-8")
      ->type_name("NAME")
      ->check(CLI::Validator(
          [](const std::string& name) {
            // CLI11 treats an empty string as "accepted"; any other string is the error it shows.
            return EncodingPosition(name) < 0 ? "unknown input encoding '" + name + "'"
                                              : std::string();
          },
          "", "encoding"));
  check->add_option("FILE", options->File, "The command file")->required();
  return {check, [options] { return RunCheck(*options); }};
}

}  // namespace danvore::cli
