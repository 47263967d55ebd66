/*
 * Checks Config.Ini in three passes over its parsed lines. CheckLines flags unknown sections,
 * malformed lines, keys outside a section and repeated keys; CheckValues tests each numeric,
 * encoding and answer key against its rule; CheckFolders probes the watched, answer and log
 * folders on disk. TChecker holds the lines and a TIniConfig read from the same path, and appends
 * findings to the caller's report. CheckConfigFile runs the passes in that order and sorts
 * findings by line, file-wide ones last; FindingText and ReportSummary turn the report into text.
 */
#include "manager/config_check.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "core/config.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "encoding/text_encoding.h"
#include "platform/fs.h"

namespace danvore {

namespace {

constexpr const char* kSystem = "System";
constexpr const char* kClerk = "Clerk";

// Every key of [System] that the bridge reads. A key the bridge learns must
// be added here, or the check calls it unknown.
constexpr const char* kSystemKeys[] = {
    "ConnKind",
    "Host",
    "Port",
    "InEncodingName",
    "OutEncodingName",
    "SourceDataPath",
    "AnswerPath",
    "AllVoidBeforeProcessFile",
    "BootWithWindow",
    "LastClerkID",
    "LastClerkPassWord",
    "DecimalType",
    "ZPrintNow",
    "ZTransfer",
    "QuestionTimeOut",
    "LogKeepDays",
};

constexpr std::int32_t kMaxQuestionTimeOut = 86400;

// ASCII-only lowering: bytes outside A-Z, non-ASCII ones included, compare as they are.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Case-insensitive prefix, then at least one character, all digits. Example: "clerkid12" matches;
// "ClerkID" alone and "ClerkID1a" do not.
bool IsClerkKey(const std::string& key) {
  const std::string prefix = "ClerkID";
  if (key.size() <= prefix.size() || !SameName(key.substr(0, prefix.size()), prefix)) return false;
  return std::all_of(key.begin() + static_cast<std::ptrdiff_t>(prefix.size()), key.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Joins the encoding choices with ", " for the error text; empty when there are none.
std::string EncodingList() {
  std::string list;
  for (int i = 0; i < kEncodingChoiceCount; ++i)
    list += (i == 0 ? "" : ", ") + std::string(EncodingChoices()[i]);
  return list;
}

class TChecker {
 public:
  // A file that cannot be loaded is an error; one that loads but was not found is only a warning,
  // since the defaults apply. The TIniConfig reads the same path, so the value checks see what the
  // bridge would use, defaults included.
  TChecker(const std::string& Path, TConfigReport& Report) : FReport(Report) {
    FReport.Path = Path;
    FExists = platform::FileExists(Path);
    if (!FDocument.LoadFromFile(Path)) {
      Add(TFindingLevel::Error, nullptr, "", "", "", "the file cannot be read");
    } else if (!FExists) {
      Add(TFindingLevel::Warning, nullptr, "", "", "",
          "the file does not exist: every setting has its default");
    }
    FLines = FDocument.Lines();
    FConfig = std::make_unique<TIniConfig>(Path);
    FConfig->ReadConfig();
  }

  void CheckLines() {
    bool sawSystem = false;
    for (const TIniLine& line : FLines) {
      if (line.Kind == TIniLine::ikSection) {
        // Only whether [System] appears is tracked; a section header given twice is not reported.
        sawSystem = sawSystem || SameName(line.Section, kSystem);
        if (!SameName(line.Section, kSystem) && !SameName(line.Section, kClerk))
          Add(TFindingLevel::Error, &line, line.Section, "", "",
              "unknown section: the bridge ignores it and its keys");
      } else if (line.Kind == TIniLine::ikOther) {
        Add(TFindingLevel::Error, &line, line.Section, "", line.Value,
            "neither a [section] header nor a key=value line");
      } else if (line.Section.empty()) {
        Add(TFindingLevel::Error, &line, "", line.Key, line.Value,
            "a key outside any section is ignored");
      } else {
        CheckKeyName(line);
      }
    }
    // The missing section is reported only for an existing file; a missing file already has its
    // own warning.
    if (FExists && !sawSystem)
      Add(TFindingLevel::Warning, nullptr, kSystem, "", "",
          "the section is missing: every setting has its default");
  }

  void CheckValues() {
    // The rule returns the cause to report, or nullopt when the value is fine; the fallback names
    // what applies when the value is not a number at all.
    const auto number = [this](const char* key, std::function<std::optional<std::string>(int)> rule,
                               const std::string& fallback) { CheckNumber(key, rule, fallback); };
    number(
        "ConnKind",
        [](int v) {
          return Unless(v >= 0 && v <= 2,
                        "not a connection kind (0 serial port, 1 TCP, 2 USB-HID)");
        },
        "0");
    // The range of Port depends on ConnKind as FConfig read it.
    number(
        "Port", [this](int v) { return PortRule(v); }, "9600");
    number(
        "DecimalType",
        [](int v) { return Unless(v == 0 || v == 1, "not a decimal symbol (0 comma, 1 dot)"); },
        "0");
    number(
        "QuestionTimeOut",
        [](int v) {
          return Unless(v >= 0 && v <= kMaxQuestionTimeOut,
                        Format("not a number of seconds from 0 to %d", kMaxQuestionTimeOut));
        },
        "60");
    number(
        "LogKeepDays",
        [](int v) { return Unless(v >= 0, "not a number of days (0 keeps every day file)"); },
        std::to_string(kDefaultLogKeepDays));
    // These keys only have to parse as integers; any integer passes.
    for (const char* key : {"AllVoidBeforeProcessFile", "BootWithWindow", "ZPrintNow"})
      number(
          key, [](int) { return std::nullopt; }, "its default");
    for (const char* key : {"LastClerkID", "LastClerkPassWord"})
      number(
          key, [](int) { return std::nullopt; }, "its default");
    // An encoding name is an error when EncodingPosition returns a negative position for it.
    for (const char* key : {"InEncodingName", "OutEncodingName"})
      if (const TIniLine* line = Find(kSystem, key); line && EncodingPosition(line->Value) < 0)
        Add(TFindingLevel::Error, line, kSystem, key, line->Value,
            "not an encoding (" + EncodingList() + ")");
    // The three accepted answers are compared exactly, case included.
    if (const TIniLine* line = Find(kSystem, "ZTransfer")) {
      const std::string& v = line->Value;
      if (v != kZTransferConfirm && v != kZTransferCancel && v != kZTransferRegister)
        Add(TFindingLevel::Error, line, kSystem, "ZTransfer", v,
            "not an answer to the transfer (s confirm, c cancel, register)");
    }
    CheckHost();
    // Every ClerkID line is checked, repeats included, because this loop does not go through Find.
    for (const TIniLine& line : FLines)
      if (line.Kind == TIniLine::ikKey && SameName(line.Section, kClerk) && IsClerkKey(line.Key) &&
          !ParseIniInteger(line.Value))
        Add(TFindingLevel::Error, &line, kClerk, line.Key, line.Value,
            "not a number: the clerk's password reads as 0");
  }

  // The watched folder must already exist as a folder; the answer and log folders may be missing
  // as long as they can be created.
  void CheckFolders(const std::string& LogDir) {
    const std::string watched = FConfig->SourceDataPath;
    const TIniLine* line = Find(kSystem, "SourceDataPath");
    if (watched.empty()) {
      Add(TFindingLevel::Error, line, kSystem, "SourceDataPath", watched,
          "no watched folder is set: no command file is ever processed");
    } else if (platform::FileExists(watched)) {
      Add(TFindingLevel::Error, line, kSystem, "SourceDataPath", watched, "not a folder");
    } else if (!platform::DirectoryExists(watched)) {
      Add(TFindingLevel::Error, line, kSystem, "SourceDataPath", watched,
          "the folder does not exist");
    } else if (std::string error; !platform::FolderWritable(watched, error)) {
      Add(TFindingLevel::Error, line, kSystem, "SourceDataPath", watched,
          "the folder cannot be written (the bridge deletes the files it answered): " + error);
    }
    CheckWritable(Find(kSystem, "AnswerPath"), kSystem, "AnswerPath", FConfig->AnswerPath,
                  "the answer folder");
    // The log folder has no key in the file, so its finding has no line, section or key.
    CheckWritable(nullptr, "", "", LogDir, "the log folder");
  }

 private:
  static std::optional<std::string> Unless(bool ok, const std::string& cause) {
    return ok ? std::nullopt : std::optional<std::string>(cause);
  }

  // An unknown ConnKind gets no port rule; ConnKind itself is reported by its own rule.
  std::optional<std::string> PortRule(int port) const {
    switch (FConfig->ConnKind) {
      case 0:
        return Unless(port > 0, "not a baud rate (a positive number)");
      case 1:
        return Unless(port >= 1 && port <= 65535, "not a TCP port (1 to 65535)");
      case 2:
        return Unless(port >= 1 && port <= 65535, "not a USB vendor id (1 to 65535)");
      default:
        return std::nullopt;
    }
  }

  // Only kinds 0 and 1 need Host; for kind 2 or any other an empty Host is accepted.
  void CheckHost() {
    const char* what = FConfig->ConnKind == 0   ? "no serial port is set"
                       : FConfig->ConnKind == 1 ? "no register address is set"
                                                : nullptr;
    if (what != nullptr && FConfig->Host.empty())
      Add(TFindingLevel::Error, Find(kSystem, "Host"), kSystem, "Host", "", what);
  }

  void CheckKeyName(const TIniLine& line) {
    const bool system = SameName(line.Section, kSystem);
    const bool clerk = SameName(line.Section, kClerk);
    if (!system && !clerk) return;  // the section is reported
    const bool known = system
                           ? std::any_of(std::begin(kSystemKeys), std::end(kSystemKeys),
                                         [&](const char* key) { return SameName(key, line.Key); })
                           : IsClerkKey(line.Key);
    if (!known) {
      Add(TFindingLevel::Error, &line, line.Section, line.Key, line.Value,
          system ? "unknown key: the bridge ignores it"
                 : "unknown key: clerks are ClerkID<number>");
      return;
    }
    const TIniLine* first = Find(line.Section, line.Key);
    if (first != &line)
      Add(TFindingLevel::Warning, &line, line.Section, line.Key, line.Value,
          Format("given again: line %d counts", first->Number));
  }

  void CheckNumber(const char* key, const std::function<std::optional<std::string>(int)>& rule,
                   const std::string& fallback) {
    // An absent key is not reported: its default applies.
    const TIniLine* line = Find(kSystem, key);
    if (line == nullptr) return;
    const auto value = ParseIniInteger(line->Value);
    if (!value) {
      Add(TFindingLevel::Error, line, kSystem, key, line->Value,
          "not a number: " + fallback + " applies");
    } else if (const auto cause = rule(*value)) {
      Add(TFindingLevel::Error, line, kSystem, key, line->Value, *cause);
    }
  }

  // A folder the bridge creates when missing: the nearest folder that exists
  // must take a new entry.
  void CheckWritable(const TIniLine* line, const char* section, const char* key,
                     const std::string& folder, const std::string& what) {
    // Walks up to the nearest existing directory and probes that one. Example: "C:\a\b\" with only
    // "C:\a" present strips to "C:\a\b", moves to "C:\a\", strips to "C:\a", finds it and reports
    // "cannot be created in C:\a" if it is not writable.
    const std::string target = WithoutTrailingSeparators(folder);
    std::string existing = target;
    while (!existing.empty() && !platform::DirectoryExists(existing)) {
      if (platform::FileExists(existing)) {
        Add(TFindingLevel::Error, line, section, key, folder,
            what + " cannot be created: " + existing + " is a file");
        return;
      }
      existing = WithoutTrailingSeparators(ParentOf(existing));
    }
    std::string error;
    // An empty folder setting, or a path with no existing ancestor, ends with existing empty and
    // adds no finding.
    if (existing.empty() || platform::FolderWritable(existing, error)) return;
    Add(TFindingLevel::Error, line, section, key, folder,
        existing == target ? what + " cannot be written: " + error
                           : what + " cannot be created in " + existing + ": " + error);
  }

  // At least one character is kept, so a root "/" stays "/".
  static std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && platform::IsPathSeparator(path.back()))
      path.pop_back();
    return path;
  }

  // The folder part of a path, with its separator; empty without one.
  static std::string ParentOf(const std::string& path) {
    // Example: "a/b" gives "a/"; "b" gives an empty string.
    std::size_t cut = path.size();
    while (cut > 0 && !platform::IsPathSeparator(path[cut - 1]))
      --cut;
    return path.substr(0, cut);
  }

  const TIniLine* Find(const std::string& section, const std::string& key) const {
    for (const TIniLine& line : FLines)
      if (line.Kind == TIniLine::ikKey && SameName(line.Section, section) &&
          SameName(line.Key, key))
        return &line;
    return nullptr;
  }

  void Add(TFindingLevel Level, const TIniLine* line, const std::string& section,
           const std::string& key, const std::string& value, const std::string& cause) {
    // A null line records 0, which CheckConfigFile sorts after every numbered finding.
    FReport.Findings.push_back({Level, line ? line->Number : 0, section, key, value, cause});
  }

  TConfigReport& FReport;
  TIniDocument FDocument;
  std::vector<TIniLine> FLines;
  std::unique_ptr<TIniConfig> FConfig;
  bool FExists = false;
};

}  // namespace

bool TConfigReport::HasErrors() const {
  return std::any_of(Findings.begin(), Findings.end(),
                     [](const TConfigFinding& f) { return f.Level == TFindingLevel::Error; });
}

// Matches the key spelled exactly "SourceDataPath", as every finding this checker makes about it
// is spelled.
bool TConfigReport::WatchedFolderUsable() const {
  return std::none_of(Findings.begin(), Findings.end(), [](const TConfigFinding& f) {
    return f.Level == TFindingLevel::Error && f.Key == "SourceDataPath";
  });
}

TConfigReport CheckConfigFile(const std::string& IniPath, const std::string& LogDir) {
  TConfigReport report;
  TChecker checker(IniPath, report);
  checker.CheckLines();
  checker.CheckValues();
  checker.CheckFolders(LogDir);
  std::stable_sort(report.Findings.begin(), report.Findings.end(),
                   [](const TConfigFinding& a, const TConfigFinding& b) {
                     return (a.Line == 0 ? INT32_MAX : a.Line) < (b.Line == 0 ? INT32_MAX : b.Line);
                   });
  return report;
}

std::string FindingText(const std::string& Path, const TConfigFinding& Finding) {
  std::string text = Path;
  if (Finding.Line > 0) text += ":" + std::to_string(Finding.Line);
  text += Finding.Level == TFindingLevel::Error ? ": error: " : ": warning: ";
  if (!Finding.Section.empty()) text += "[" + Finding.Section + "] ";
  if (!Finding.Key.empty()) {
    text += Finding.Key + "=" + Finding.Value + ": ";
  } else if (!Finding.Value.empty()) {
    text += "\"" + Finding.Value + "\": ";
  }
  return text + Finding.Cause;
}

std::string ReportSummary(const TConfigReport& Report) {
  const auto errors =
      std::count_if(Report.Findings.begin(), Report.Findings.end(),
                    [](const TConfigFinding& f) { return f.Level == TFindingLevel::Error; });
  // There are only two levels, so every finding that is not an error is a warning.
  const auto warnings = static_cast<std::ptrdiff_t>(Report.Findings.size()) - errors;
  if (Report.Findings.empty()) return "no problems";
  const auto count = [](std::ptrdiff_t n, const char* word) {
    // Example: 1 gives "1 error", 2 gives "2 errors".
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  if (warnings == 0) return count(errors, "error");
  if (errors == 0) return count(warnings, "warning");
  return count(errors, "error") + ", " + count(warnings, "warning");
}

}  // namespace danvore
