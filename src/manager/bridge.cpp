/*
 * Brings the bridge up and down outside its window. Start raises the global AppRunning flag,
 * creates the global logger, reads the settings, builds a TManager through MakeWorker, optionally
 * starts its thread and logs the configuration check. Stop lowers the flag, aborts the operator
 * prompt and tears down worker then logger. The watched-folder helpers write an owner text into
 * the folder's lock and read it back to name a rival bridge.
 */
#include "manager/bridge.h"

#include "core/config.h"
#include "core/format.h"
#include "core/logger.h"
#include "core/program_dir.h"
#include "encoding/text_encoding.h"
#include "manager/config_check.h"
#include "manager/operator_prompt.h"

namespace danvore {

// Each object gets Terminate then WaitFor before reset, so it is destroyed only after its thread
// has returned; the worker goes first while the logger still exists.
void StopWorkerAndLogger(std::unique_ptr<TManager>& Manager) {
  if (Manager) {
    Manager->Terminate();
    Manager->WaitFor();
    Manager.reset();
  }
  if (GLogger) {
    GLogger->Terminate();
    GLogger->WaitFor();
    GLogger.reset();
  }
}

std::unique_ptr<TManager> MakeWorker(TDecimalType Decimal, int InEncodingPos, int OutEncodingPos,
                                     const TIniConfig& Config, IOperatorPrompt* Prompt) {
  auto worker = std::make_unique<TManager>();
  worker->SetDecimalType(Decimal);
  worker->SetInEncoding(MakeTextEncoding(InEncodingPos));
  worker->SetOutEncoding(MakeTextEncoding(OutEncodingPos));
  worker->SetLineDelimiter("/");
  worker->SetReceiptsDir(Config.SourceDataPath);
  worker->SetAnswerDir(Config.AnswerPath);
  // An empty SourceDataPath starts the worker paused instead of watching no folder.
  worker->SetSuspendWork(Config.SourceDataPath.empty());
  worker->SetOperatorPrompt(Prompt);
  return worker;
}

namespace {

constexpr const char* kOwnerFolder = "ProgramFolder=";
constexpr const char* kOwnerHost = "Host=";

// The value of "<name>..." on a line of the owner's text.
std::string OwnerField(const std::string& Text, const std::string& Name) {
  // The first occurrence of Name anywhere in the text counts, not only at a line start. Example:
  // "Host=pc1\r\n" with Name "Host=" gives "pc1"; with no line break after the value, the rest of
  // the text is taken.
  std::size_t start = Text.find(Name);
  if (start == std::string::npos) return std::string();
  start += Name.size();
  const std::size_t end = Text.find_first_of("\r\n", start);
  return Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string WatchLockOwner(const std::string& ProgramFolder) {
  return "DANVORE bridge\r\n" + std::string(kOwnerFolder) + ProgramFolder + "\r\n" + kOwnerHost +
         platform::HostName() + "\r\n";
}

std::string DescribeWatchOwner(const std::string& OwnerText) {
  const std::string folder = OwnerField(OwnerText, kOwnerFolder);
  const std::string host = OwnerField(OwnerText, kOwnerHost);
  // Without a folder field the host alone is not reported.
  if (folder.empty()) return "another program";
  return "program folder " + folder + (host.empty() ? std::string() : " on " + host);
}

std::string ClaimWatchedFolder(const std::string& Folder, const std::string& ProgramFolder,
                               std::optional<platform::TWatchLock>& Lock) {
  // A lock from an earlier claim is released first, so a refused claim leaves Lock empty.
  Lock.reset();
  if (Folder.empty()) return std::string();
  platform::TWatchLock taken = platform::TWatchLock::Take(Folder, WatchLockOwner(ProgramFolder));
  switch (taken.State()) {
    case platform::TLockState::Acquired:
      Lock.emplace(std::move(taken));
      return std::string();
    case platform::TLockState::Busy:
      return Format("The watched folder %s is worked by the bridge of %s: one bridge per folder",
                    Folder, DescribeWatchOwner(taken.Text()));
    case platform::TLockState::Failed:
      break;
  }
  // Failed reaches here, with the lock's own text as the reason.
  return Format("The watched folder %s cannot be locked: %s", Folder, taken.Text());
}

void LogStarted(const TIniConfig& Config, const TConfigReport* Checked) {
  if (GLogger) GLogger->SetKeepDays(Config.LogKeepDays);
  // The check writes probe files into the folders: once per start.
  const TConfigReport report =
      Checked != nullptr ? *Checked : CheckConfigFile(ConfigFilePath(), DefaultLogDir());
  for (const TConfigFinding& finding : report.Findings)
    WriteLog("Config check: " + FindingText(report.Path, finding),
             finding.Level == TFindingLevel::Error ? llError : llWarning);
  WriteLog(Format("APP Started, Connect Text(%s:%d)", Config.Host, Config.Port), llInfor);
}

TBridge::~TBridge() {
  Stop();
}

void TBridge::Start(IOperatorPrompt* Prompt, bool StartWorker, const TConfigReport* Checked) {
  // FStarted is set first so that a later Stop, or the destructor, tears down whatever was built
  // if Start throws partway, for instance when the logger cannot start.
  FStarted = true;
  TIniConfig& config = GetConfig();
  config.AppRunning = true;
  GLogger = std::make_unique<TLogger>(std::string());
  config.ReadConfig();
  FPrompt = Prompt;
  // Any DecimalType other than dtDot means comma.
  FManager = MakeWorker(config.DecimalType == dtDot ? dtDot : dtComma,
                        EncodingPosition(config.InEncodingName),
                        EncodingPosition(config.OutEncodingName), config, Prompt);
  if (StartWorker) FManager->Start();
  LogStarted(config, Checked);
}

void TBridge::Stop() {
  // A second Stop, or the destructor after Stop, does nothing.
  if (!FStarted) return;
  FStarted = false;
  GetConfig().AppRunning = false;
  // AppRunning goes false and the prompt is aborted before StopWorkerAndLogger waits on the
  // worker.
  if (FPrompt != nullptr) FPrompt->Abort();
  StopWorkerAndLogger(FManager);
  FPrompt = nullptr;
}

}  // namespace danvore
