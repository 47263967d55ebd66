// The check of Config.Ini that danvore-cli config-check prints and run
// writes to its log at start: keys and sections the bridge does not know,
// values it cannot use, and folders it cannot work in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace danvore {

enum class TFindingLevel : std::uint8_t { Error, Warning };

struct TConfigFinding {
  TFindingLevel Level = TFindingLevel::Error;
  int Line = 0;  // of the file, from 1; 0 when the key is not in the file
  std::string Section;
  std::string Key;    // empty for a finding about a whole line or section
  std::string Value;  // as the file holds it (or the default in force)
  std::string Cause;
};

struct TConfigReport {
  std::string Path;
  std::vector<TConfigFinding> Findings;

  bool HasErrors() const;
  // No error about SourceDataPath: the bridge can watch the folder.
  bool WatchedFolderUsable() const;
};

// Checks the file at IniPath as the bridge would read it; LogDir is the log
// folder the bridge writes to.
TConfigReport CheckConfigFile(const std::string& IniPath, const std::string& LogDir);

// "<path>:<line>: error: [System] Port=-1: <cause>" (no line for a key that
// is not in the file).
std::string FindingText(const std::string& Path, const TConfigFinding& Finding);

// "no problems", "2 errors, 1 warning".
std::string ReportSummary(const TConfigReport& Report);

}  // namespace danvore
