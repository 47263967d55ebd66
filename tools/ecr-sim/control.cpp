/*
 * Runs the simulator's control commands, one text line at a time. RunControl splits a line with
 * SplitWords, ignores blank lines and lines whose first word starts with '#', and looks the first
 * word up in the table that Handlers builds once. Each handler checks its arguments, changes the
 * target's Faults or State, and leaves a reply text; false means the command was rejected and the
 * reply says why. Numeric and Answer build the two common handler shapes, while refuse, late,
 * receipt-data and status parse their own words.
 */
#include "ecr-sim/control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "core/format.h"

namespace danvore::sim {

namespace {

// The text both the help command and ControlHelp return. Its entries describe the commands in the
// Handlers table.
constexpr char kHelp[] =
    "Commands (standard input, one per line; numbers in decimal or 0x hex):\n"
    "  help                          this list\n"
    "  quit                          stop the simulator\n"
    "  state                         status word, receipt, totals, transfer, clerk\n"
    "  faults                        the faults that are armed\n"
    "  clear-faults                  disarm every fault\n"
    "  delay MS                      delay every reply by MS ms (0: no delay)\n"
    "  drop N                        lose the Nth request from now: no execution, no reply\n"
    "  stale [COUNT [GAP_MS]]        precede the next COUNT replies (1) by a reply with\n"
    "                                another packet number, GAP_MS (200) before the real one\n"
    "  garbage [COUNT]               precede the next COUNT replies (1) by noise bytes\n"
    "  split MS [COUNT]              send the next COUNT replies (1) in two bursts MS ms apart\n"
    "  close-after N                 close the connection after the reply to the Nth request\n"
    "  refuse ID ERROR [fe]          answer the next command ID with error ERROR, without\n"
    "                                executing it; 'fe': the 0xFE form of the error reply\n"
    "  exec-drop ID [NTH]            execute the NTH (1) next command ID, send no reply\n"
    "  exec-close ID [NTH]           execute the NTH (1) next command ID, then close the\n"
    "                                connection\n"
    "  exit-after ID [NTH]           execute the NTH (1) next command ID, then kill the process\n"
    "                                set with kill-pid (without one: the simulator exits at once)\n"
    "  kill-pid PID                  the process that exit-after kills\n"
    "  late ID [NTH] MS              execute the NTH (1) next command ID at once, send its reply\n"
    "                                MS ms later; requests that come meanwhile wait for it\n"
    "  exec-lose ID [NTH]            execute the NTH (1) next command ID, then lose the open\n"
    "                                receipt as by a power cut; no reply\n"
    "  lose-receipt                  lose the open receipt now as by a power cut\n"
    "  receipt-data on|off           a closed receipt leaves its data for 10009 (on)\n"
    "  status BITS [TEXT]            set the status word: 0x01/0x02 pending data, 0x04 connect\n"
    "                                required, 0x08 error condition; TEXT: the status text\n"
    "  pending FIRST SECOND          non-empty answers to 20002 and to 10009 before empty ones\n"
    "  transfer STATUS ATTEMPTS [DONE [LENGTH]]\n"
    "                                end-of-day transfer state; LENGTH 1..3 bytes of answer\n"
    "  clerk ID PASSWORD             add or change a clerk\n"
    "  props-status N                Status byte of the properties answer\n"
    "  props-length N                length of the properties answer (26 or 28)\n"
    "  baud N                        speed at which the probe is answered (0: any)\n";

// Base 0 lets strtoll read a "0x" prefix, so "0x1F" gives 31. Trailing characters ("12ms"),
// overflow (errno set) and values outside [low, high] are rejected, and out is left untouched. The
// empty check is needed because strtoll on "" stops at the terminator and would pass the check as
// 0.
bool ParseNumber(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

// Reads the numeric arguments from position 1 on; the bounds give their
// count and ranges, and `optional` how many of them may be left out.
struct TArgs {
  // Both members are references to the caller's words and reply, so a TArgs must not outlive them.
  // Words[0] is the command name and is assumed present.
  const std::vector<std::string>& Words;
  std::string& Reply;

  // A count is accepted when ranges.size() - optional <= given <= ranges.size(). For example,
  // stale has two ranges and optional 2, so it takes 0 to 2 numbers. Only the given positions are
  // written, so left-out trailing ones keep the caller's initial value, and values needs at least
  // ranges.size() entries.
  bool Numbers(std::vector<long long>& values,
               const std::vector<std::pair<long long, long long>>& ranges,
               std::size_t optional) const {
    const std::size_t given = Words.size() - 1;
    if (given > ranges.size() || given + optional < ranges.size()) {
      Reply = "wrong number of arguments for " + Words[0];
      return false;
    }
    for (std::size_t i = 0; i < given; ++i) {
      long long value = 0;
      if (!ParseNumber(Words[i + 1], ranges[i].first, ranges[i].second, value)) {
        Reply = "bad number '" + Words[i + 1] + "' for " + Words[0];
        return false;
      }
      values[i] = value;
    }
    return true;
  }
};

// The largest 32-bit int, so every bounded value survives the casts to int below.
constexpr long long kMaxInt = 0x7FFFFFFF;
using TRange = std::pair<long long, long long>;
// kCount starts at 1 (there is no 0th request), kMs caps delays at 600000 ms, and kByte keeps
// values that fit a uint8_t.
const TRange kCount{1, kMaxInt};
const TRange kMs{0, 600000};
const TRange kId{0, kMaxInt};
const TRange kByte{0, 255};

// An omitted NTH is the next one.
int Nth(long long value) {
  // A left-out NTH arrives as -1 and means 1. Any given value is already at least 1 through
  // kCount.
  return value < 0 ? 1 : static_cast<int>(value);
}

std::string StateSummary(const TRegisterState& s) {
  const TReceiptState& r = s.Receipt();
  const TDailyTotals& d = s.Daily();
  const TTransferState& t = s.Transfer();
  // A status text is shown in quotes after the word, and nothing is shown when it is empty.
  const std::string text = s.StatusText().empty() ? "" : " \"" + s.StatusText() + "\"";
  // Gives five lines: the status word as two or more hex digits, the receipt, the day's totals,
  // the transfer state, then clerk, baud, pending counts and the receipt-data switch.
  return Format("status 0x%02X%s\n", s.StatusWord(), text) +
         Format("receipt %s #%d items %d total %s paid %s\n", s.ReceiptOpen() ? "open" : "closed",
                r.Number, r.Items, FormatAmount(r.Total), FormatAmount(r.Paid)) +
         Format("daily receipts %d voided %d net %s z %d\n", d.Receipts, d.Voided,
                FormatAmount(d.Net()), s.ZCount()) +
         Format("transfer %d %d %d length %d\n", t.Status, t.Attempts, t.Done, t.ReplyLength) +
         Format("clerk %d baud %d pending %d %d receipt-data %s\n", s.LastClerk(), s.Baud(),
                s.PendingFirst(), s.PendingSecond(), s.ReceiptDataOn() ? "on" : "off");
}

using THandler =
    std::function<bool(const std::vector<std::string>&, TControlTarget&, std::string&)>;

// A handler for a command whose arguments are all numbers.
THandler Numeric(std::vector<TRange> ranges, std::size_t optional,
                 std::function<void(const std::vector<long long>&, TControlTarget&)> apply) {
  // The lambda captures ranges, optional and apply by value, so the handler owns them. values is
  // filled with -1 first, which is how apply tells a left-out optional number. apply runs only
  // after every number has parsed, so a bad argument changes nothing.
  return [ranges, optional, apply](const std::vector<std::string>& words, TControlTarget& target,
                                   std::string& reply) {
    std::vector<long long> values(ranges.size(), -1);
    if (!TArgs{words, reply}.Numbers(values, ranges, optional)) return false;
    apply(values, target);
    reply = "ok";
    return true;
  };
}

// A handler for a command without arguments that answers with text.
THandler Answer(std::function<std::string(TControlTarget&)> answer) {
  // Any argument at all rejects the command. Otherwise the reply is the text the answer function
  // returns.
  return
      [answer](const std::vector<std::string>& words, TControlTarget& target, std::string& reply) {
        if (words.size() != 1) {
          reply = "wrong number of arguments for " + words[0];
          return false;
        }
        reply = answer(target);
        return true;
      };
}

bool Refuse(const std::vector<std::string>& words, TControlTarget& target, std::string& reply) {
  // "fe" counts only as the fourth word. It is stripped before the numbers are read, so exactly ID
  // and ERROR must remain. "refuse 10009 5 fe" gives 10009 and 5 with the 0xFE form, while "refuse
  // 10009 fe" fails on "fe" as a bad number.
  const bool fe = words.size() == 4 && words[3] == "fe";
  std::vector<std::string> numbers(words.begin(), words.end() - (fe ? 1 : 0));
  std::vector<long long> values(2, 0);
  if (!TArgs{numbers, reply}.Numbers(values, {kId, {0, kMaxInt}}, 0)) return false;
  target.Faults.Refuse(static_cast<int>(values[0]), static_cast<int>(values[1]), fe);
  reply = "ok";
  return true;
}

// "late ID MS" or "late ID NTH MS".
bool Late(const std::vector<std::string>& words, TControlTarget& target, std::string& reply) {
  // The word count picks the form. Four words mean ID NTH MS, so "late 50 2 3000" gives NTH 2 and
  // 3000 ms. Any other count is read as ID MS, so "late 50 3000" gives NTH 1, and wrong counts
  // fail in Numbers since optional is 0.
  const bool withNth = words.size() == 4;
  std::vector<long long> values(3, -1);
  if (!TArgs{words, reply}.Numbers(
          values, withNth ? std::vector{kId, kCount, kMs} : std::vector{kId, kMs}, 0)) {
    return false;
  }
  const long long ms = withNth ? values[2] : values[1];
  target.Faults.Late(static_cast<int>(values[0]), withNth ? Nth(values[1]) : 1,
                     static_cast<int>(ms));
  reply = "ok";
  return true;
}

bool ReceiptData(const std::vector<std::string>& words, TControlTarget& target,
                 std::string& reply) {
  // Exactly one argument is allowed, spelled "on" or "off".
  if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
    reply = "receipt-data needs on or off";
    return false;
  }
  target.State.SetReceiptData(words[1] == "on");
  reply = "ok";
  return true;
}

bool Status(const std::vector<std::string>& words, TControlTarget& target, std::string& reply) {
  long long bits = 0;
  if (words.size() < 2 || !ParseNumber(words[1], 0, 0xFFFF, bits)) {
    reply = "status needs BITS (0..0xFFFF)";
    return false;
  }
  std::string text;
  // The words after BITS are joined with single spaces: "status 8 Paper out" gives the text "Paper
  // out". A quoted word keeps its own inner spacing, and no further words give an empty text.
  for (std::size_t i = 2; i < words.size(); ++i) {
    text += (i > 2 ? " " : "") + words[i];
  }
  target.State.SetStatus(static_cast<std::uint16_t>(bits), text);
  reply = "ok";
  return true;
}

// A function-local static, built on the first call; C++ makes that initialisation run once even
// with several threads. Lookup is by the exact, case-sensitive command word.
const std::map<std::string, THandler>& Handlers() {
  static const std::map<std::string, THandler> handlers = {
      {"help", Answer([](TControlTarget&) { return std::string(kHelp); })},
      {"quit", Answer([](TControlTarget& t) {
         t.Quit = true;
         return std::string("bye");
       })},
      {"state", Answer([](TControlTarget& t) { return StateSummary(t.State); })},
      {"faults", Answer([](TControlTarget& t) { return t.Faults.Describe(); })},
      {"clear-faults", Numeric({}, 0, [](auto&, TControlTarget& t) { t.Faults.Clear(); })},
      {"delay",
       Numeric({kMs}, 0,
               [](auto& v, TControlTarget& t) { t.Faults.SetDelay(static_cast<int>(v[0])); })},
      {"drop",
       Numeric({kCount}, 0,
               [](auto& v, TControlTarget& t) { t.Faults.DropRequest(static_cast<int>(v[0])); })},
      {"stale", Numeric({kCount, kMs}, 2,
                        [](auto& v, TControlTarget& t) {
                          // Left-out arguments arrive as -1 and take the defaults the help text
                          // gives: one reply, 200 ms.
                          t.Faults.AddStale(v[0] < 0 ? 1 : static_cast<int>(v[0]),
                                            v[1] < 0 ? 200 : static_cast<int>(v[1]));
                        })},
      {"garbage", Numeric({kCount}, 1,
                          [](auto& v, TControlTarget& t) {
                            t.Faults.AddGarbage(v[0] < 0 ? 1 : static_cast<int>(v[0]));
                          })},
      {"split", Numeric({kMs, kCount}, 1,
                        [](auto& v, TControlTarget& t) {
                          // MS is required and COUNT optional; a left-out COUNT means one reply.
                          t.Faults.AddSplit(static_cast<int>(v[0]),
                                            v[1] < 0 ? 1 : static_cast<int>(v[1]));
                        })},
      {"close-after",
       Numeric({kCount}, 0,
               [](auto& v, TControlTarget& t) { t.Faults.CloseAfter(static_cast<int>(v[0])); })},
      {"refuse", Refuse},
      {"exec-drop", Numeric({kId, kCount}, 1,
                            [](auto& v, TControlTarget& t) {
                              t.Faults.ExecuteThenDrop(static_cast<int>(v[0]), Nth(v[1]));
                            })},
      {"exec-close", Numeric({kId, kCount}, 1,
                             [](auto& v, TControlTarget& t) {
                               t.Faults.ExecuteThenClose(static_cast<int>(v[0]), Nth(v[1]));
                             })},
      {"exit-after", Numeric({kId, kCount}, 1,
                             [](auto& v, TControlTarget& t) {
                               t.Faults.ExitAfter(static_cast<int>(v[0]), Nth(v[1]));
                             })},
      {"kill-pid",
       Numeric({kCount}, 0,
               [](auto& v, TControlTarget& t) { t.Faults.SetKillPid(static_cast<int>(v[0])); })},
      {"late", Late},
      {"exec-lose", Numeric({kId, kCount}, 1,
                            [](auto& v, TControlTarget& t) {
                              t.Faults.ExecuteThenLose(static_cast<int>(v[0]), Nth(v[1]));
                            })},
      {"lose-receipt", Answer([](TControlTarget& t) {
         return std::string(t.State.LoseReceipt() ? "ok" : "no receipt is open");
       })},
      {"receipt-data", ReceiptData},
      {"status", Status},
      {"pending", Numeric({{0, kMaxInt}, {0, kMaxInt}}, 0,
                          [](auto& v, TControlTarget& t) {
                            t.State.SetPending(static_cast<int>(v[0]), static_cast<int>(v[1]));
                          })},
      {"transfer", Numeric({kByte, kByte, kByte, {1, 3}}, 2,
                           [](auto& v, TControlTarget& t) {
                             // Starts from the current transfer state, so a left-out DONE or
                             // LENGTH keeps its present value, while STATUS and ATTEMPTS are
                             // always set.
                             TTransferState state = t.State.Transfer();
                             state.Status = static_cast<std::uint8_t>(v[0]);
                             state.Attempts = static_cast<std::uint8_t>(v[1]);
                             if (v[2] >= 0) state.Done = static_cast<std::uint8_t>(v[2]);
                             if (v[3] >= 0) state.ReplyLength = static_cast<int>(v[3]);
                             t.State.SetTransfer(state);
                           })},
      {"clerk", Numeric({{0, 0xFFFF}, {0, 0xFFFFFFFFLL}}, 0,
                        [](auto& v, TControlTarget& t) {
                          // The password range reaches 0xFFFFFFFF, above kMaxInt, which is why the
                          // parsing works in long long.
                          t.State.SetClerk(static_cast<int>(v[0]),
                                           static_cast<std::uint32_t>(v[1]));
                        })},
      {"props-status", Numeric({kByte}, 0,
                               [](auto& v, TControlTarget& t) {
                                 // Properties() is assigned through, so the byte lands in the
                                 // register state itself.
                                 t.State.Properties().Status = static_cast<std::uint8_t>(v[0]);
                               })},
      {"props-length", Numeric({{0, 28}}, 0,
                               [](auto& v, TControlTarget& t) {
                                 t.State.Properties().Length = static_cast<int>(v[0]);
                               })},
      {"baud",
       Numeric({{0, 4000000}}, 0,
               [](auto& v, TControlTarget& t) { t.State.SetBaud(static_cast<int>(v[0])); })},
  };
  return handlers;
}

}  // namespace

// Words are separated by spaces, tabs and carriage returns. A word that starts with a double quote
// runs to the next quote, without the quotes, and may hold blanks or be empty. With no closing
// quote, it takes the rest of the line. A quote inside a plain word is kept as a character. After
// a closing quote the next character starts a new word, so "a"b gives "a" and "b".
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
      ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string::npos ? line.size() : close;
      word = line.substr(i + 1, end - i - 1);
      // When the quote is unclosed, end is line.size() and i goes one past it, which ends the
      // outer loop.
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

bool RunControl(const std::string& line, TControlTarget& target, std::string& reply) {
  const std::vector<std::string> words = SplitWords(line);
  reply.clear();
  // An empty line or a first word starting with '#' is accepted with an empty reply. A first word
  // of "" reads its terminating '\0' here, then fails the lookup as an unknown command.
  if (words.empty() || words[0][0] == '#') return true;
  const auto handler = Handlers().find(words[0]);
  if (handler == Handlers().end()) {
    reply = "unknown command '" + words[0] + "' (try help)";
    return false;
  }
  return handler->second(words, target, reply);
}

// The same text the help command answers with.
const char* ControlHelp() {
  return kHelp;
}

}  // namespace danvore::sim
