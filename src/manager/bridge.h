// Start-up and shut-down of the bridge without its window, shared by the
// headless program and the desktop application: logger, settings, worker.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "manager/config_check.h"
#include "manager/manager.h"
#include "platform/watch_lock.h"

namespace danvore {

class IOperatorPrompt;
class TIniConfig;

// A worker set up as both programs run it: the given decimal symbol and
// encodings (positions in the encoding list), "/" between fields, the
// folders of the configuration, paused without a command folder. Its thread
// is not started.
std::unique_ptr<TManager> MakeWorker(TDecimalType Decimal, int InEncodingPos, int OutEncodingPos,
                                     const TIniConfig& Config, IOperatorPrompt* Prompt);
// The start-up line of the log: "APP Started, Connect Text(host:port)",
// after the findings of the check of Config.Ini (Checked when the caller
// has just made it; otherwise it is made here); the log keeps its day files
// for LogKeepDays of the configuration from then on.
void LogStarted(const TIniConfig& Config, const TConfigReport* Checked = nullptr);

// What a bridge writes into the lock of its watched folder: its program
// folder and this computer's name.
std::string WatchLockOwner(const std::string& ProgramFolder);
// "program folder <folder> on <host>" from that text.
std::string DescribeWatchOwner(const std::string& OwnerText);
// Takes the lock of the watched folder for the bridge of ProgramFolder into
// Lock. Empty when it is held now (or Folder is empty: nothing is watched);
// otherwise why this bridge must not start, naming the other bridge.
std::string ClaimWatchedFolder(const std::string& Folder, const std::string& ProgramFolder,
                               std::optional<platform::TWatchLock>& Lock);

// Ends the worker, when there is one (it sends the disconnect command),
// then the file logger; both are gone afterwards.
void StopWorkerAndLogger(std::unique_ptr<TManager>& Manager);

class TBridge {
 public:
  TBridge() = default;
  // Stops whatever still runs.
  ~TBridge();
  TBridge(const TBridge&) = delete;
  TBridge& operator=(const TBridge&) = delete;

  // Marks the application running, starts the file logger, reads
  // Config.Ini and creates the worker with the configured folders,
  // encodings, decimal symbol and the "/" delimiter; the worker pauses when
  // no command folder is set. StartWorker false leaves its thread unstarted
  // (the manual operations of the command line). Throws when the logger
  // cannot start. Checked: the check of Config.Ini the caller has just made.
  void Start(IOperatorPrompt* Prompt, bool StartWorker = true,
             const TConfigReport* Checked = nullptr);
  // The application stops: the register link gives up at once, the worker
  // ends (sending the disconnect command), then the logger.
  void Stop();

  // Null before Start and after Stop.
  TManager* Manager() { return FManager.get(); }

 private:
  bool FStarted = false;
  IOperatorPrompt* FPrompt = nullptr;
  std::unique_ptr<TManager> FManager;
};

}  // namespace danvore
