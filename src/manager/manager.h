// TManager: the worker. Its thread watches the command folder, runs every
// command file against the register and leaves an answer or error file for
// it; the same object carries the manual operations (void, close receipt,
// connection check, reports), which borrow the register link through the
// link lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "encoding/text_encoding.h"
#include "link/hecr_link.h"
#include "manager/progress_journal.h"
#include "manager/worker_shared.h"
#include "manager/worker_stats.h"
#include "packing/command_data.h"
#include "packing/packer.h"
#include "platform/event.h"
#include "platform/folder_watch.h"
#include "platform/fs.h"

namespace danvore {

class IOperatorPrompt;
class TIniConfig;

class TManager {
 public:
  // Suspended: the thread runs only after Start. The link takes its
  // connection settings from the configuration now.
  TManager();
  // Ends the thread first if it still runs.
  ~TManager();
  TManager(const TManager&) = delete;
  TManager& operator=(const TManager&) = delete;

  // --- The thread.
  void Start();
  // Marks the thread terminated and wakes every wait of it; returns at once.
  void Terminate();
  // Waits until the thread has ended (at once when it never started).
  void WaitFor();
  bool Terminated() const { return FTerminated; }

  // --- Settings; all but SuspendWork are set before Start.
  const std::string& ReceiptsDir() const { return FReceiptsDir; }
  void SetReceiptsDir(const std::string& Value) { FReceiptsDir = Value; }
  const std::string& AnswerDir() const { return FAnswerDir; }
  // Adds the trailing separator and creates the folder with its parents.
  void SetAnswerDir(const std::string& Value);
  const std::string& LineDelimiter() const { return FLineDelimiter; }
  void SetLineDelimiter(const std::string& Value) { FLineDelimiter = Value; }
  TDecimalType DecimalType() const { return FPacker->DecimalType; }
  void SetDecimalType(TDecimalType Value) { FPacker->DecimalType = Value; }
  const TTextEncoding* InEncoding() const { return FInEncoding.get(); }
  void SetInEncoding(std::unique_ptr<TTextEncoding> Value) { FInEncoding = std::move(Value); }
  const TTextEncoding* OutEncoding() const { return FOutEncoding.get(); }
  void SetOutEncoding(std::unique_ptr<TTextEncoding> Value) { FOutEncoding = std::move(Value); }
  bool SuspendWork() const { return FSuspendWork; }
  void SetSuspendWork(bool Value) { FSuspendWork = Value; }
  // Who answers "Print Now?" and the transfer confirmation; without one,
  // both questions are answered No.
  void SetOperatorPrompt(IOperatorPrompt* Prompt) { FPrompt = Prompt; }

  THecrLink& Link() { return *FLink; }
  // What the worker has done; read from any thread.
  TWorkerStats& Stats() { return FStats; }

  // --- Public operations. bManual: the caller is not the worker's thread,
  // so the operation takes the link lock itself.
  TResult AllVoid(bool bManual);
  TResult Connect(bool bManual);
  TResult DisConnnect(bool bManual);
  // Always takes the link lock.
  TResult CloseReceipt();
  TResult Login(std::int32_t AClerkID, std::int32_t APassWord, bool bManual);
  TResult PrintReport(TUploadReportMode Mode, bool bManual);
  // Asks the thread to pause and takes the link lock, trying for 4 s.
  bool Lock() { return Lock(LockWaitMs); }
  // The same, trying for WaitMs (0: once). Taken, it also tells that no
  // command file is in hand.
  bool Lock(int WaitMs);
  void UnLock();

  // --- Steps of the thread body, public so that each can be driven alone.
  // The first file of Folder matching the pattern, in pickup order
  // (pickup_order.h), that is complete and readable; empty when there is
  // none. Complete: renamed in or closed by its writer, as the folder's
  // change notifications tell; a file they say nothing about (there before
  // the watch started, changes lost, no notifications) when its last change
  // is MinFileAgeSeconds old. Passed over, each said once in the log: a file
  // that cannot be read, and one answered in this run that could not be
  // deleted (every search first tries again to delete those).
  std::string FindCommandFile(const std::string& Folder, const std::string& Pattern);
  // Runs one command file; true when the next file may follow at once.
  bool HandleFile(const std::string& AnswerFolder, const std::string& FilePath,
                  std::vector<std::string>& Lines);
  // Returns the ContentKey of the file's bytes.
  std::string LoadCommandFile(const std::string& FilePath, std::vector<std::string>& Lines);
  struct TResumePlan;
  // Plan: how the lines go on after an earlier attempt at the same file
  // (from the first line without one).
  void ExecuteLines(const std::vector<std::string>& Lines, TResult& Result,
                    const TResumePlan& Plan);
  void ExecuteLines(const std::vector<std::string>& Lines, TResult& Result);
  // Parses and packs every line without sending anything; the first line
  // that cannot be packed (an unknown code, a field that is missing, not a
  // number or too large) fails Result with its tag, as ExecuteLines would.
  // True when every line packs.
  bool ValidateLines(const std::vector<std::string>& Lines, TResult& Result);
  void ParseLine(const std::string& Line);
  const TCommandData& CommandData() const { return FCommandData; }
  void ExecuteCommand(TCommandData& Data, TResult& Result);
  void CheckEcrStatus(std::int32_t& Status, int& Reconnect, TResult& Result);
  void ReadEcrStatus(std::int32_t& Status, TResult& Result);
  void DrainPendingData(int Kind, TResult& Result);
  void ReadUntilEmpty(std::int32_t CommandID, TResult& Result);
  void SendReportCommand(const std::string& Key, TResult& Result);

  // How a command file goes on after an earlier attempt stopped in it.
  struct TResumePlan {
    std::size_t First = 0;            // index of the first line to run
    bool VoidOwnReceipt = false;      // the open receipt is the file's own: void it
    bool InsideReceipt = false;       // go on inside the receipt open now, without a void
    bool FileAddedToReceipt = false;  // ... to which the file's lines were added
    bool ReceiptShared = false;       // ... which was begun before the file
    std::set<int> Skip;               // lines done before, sent at most once
    int UnknownLine = 0;              // >0: the file ends with an error about this line
    std::string UnknownMessage;
  };

  // --- Waits of the thread in milliseconds, and the age below which a
  // command file counts as still being written. Tests shorten them.
  int PassWaitMs = 3000;
  int NextFileWaitMs = 500;
  int ReportPauseMs = 5000;
  // One wait for the reply to a report request (of seven).
  int ReportReplyWaitMs = 10000;
  int LockWaitMs = 4000;
  double MinFileAgeSeconds = 1.0;
  // Wake on the folder's change notifications (where the system gives them)
  // instead of only at the end of PassWaitMs. Tests switch it off to see
  // the fallback.
  bool WatchFolder = true;

 private:
  void Execute();
  // Waits on the wake-up event; true when it was signalled or the thread is
  // terminated.
  bool WaitTerminate(int Milliseconds);
  // Waits up to Milliseconds, or less when the command folder changes;
  // true when the thread is terminated.
  bool WaitForFolder(int Milliseconds);
  // Starts the watch of the command folder when it does not run; true when
  // it runs.
  bool WatchReady();
  // The watch when it follows Folder.
  platform::TFolderWatch* WatchOf(const std::string& Folder);
  // The entry's path when FindCommandFile may take it; empty otherwise.
  std::string PickableFile(const std::string& Folder, const std::string& Name,
                           platform::TFolderWatch* Watch);
  bool WrittenCompletely(const platform::TDirEntry& Entry, platform::TFolderWatch* Watch) const;
  // An answered file that could not be deleted: passed over.
  bool KeptAfterOutcome(const std::string& Path);
  bool ReadableNow(const std::string& Path);
  void RunPass(const std::string& AnswerFolder, std::vector<std::string>& Lines);
  void WriteTextFile(const std::string& FileName, const std::string& Text);
  void WriteErrorFile(const std::string& FileName, const std::vector<std::string>& Lines,
                      const std::string& Message);
  // Writes the answer or error file of a file whose lines ran, then deletes
  // the file; returns what HandleFile returns.
  bool WriteOutcome(const std::string& AnswerFolder, const std::string& Stem,
                    const std::string& FilePath, const std::vector<std::string>& Lines,
                    const TResult& Result);
  // Notes the file's outcome as final, then writes it (WriteOutcome).
  bool Finish(const std::string& AnswerFolder, const std::string& Stem, const std::string& FilePath,
              const std::vector<std::string>& Lines, const std::string& Key, const TResult& Result);
  void RemoveCommandFile(const std::string& FilePath);
  void RetryDeletions();
  std::string ReadCommandBytes(const std::string& FilePath);
  // --- Progress of files that end receipts, so that a retry does not print
  // a closed receipt again.
  TProgressJournal& Progress();
  // Opens the file's progress and decides from it and the register's status
  // word (as first read, before any void) where the file goes on.
  TResumePlan ResumePoint(const std::string& Name, const std::string& Key,
                          const std::vector<std::string>& Lines, std::int32_t Status);
  // Settles the line in flight of an earlier attempt; false when nobody can
  // tell what it did (Plan then says why).
  bool SettleInFlight(const std::string& Name, const std::vector<std::string>& Lines,
                      const TFileProgress& Recorded, std::int32_t Status, TResumePlan& Plan);
  // The class of a line of this kind at this point of the file.
  worker::TLineClass ClassHere(TCommandKind Kind) const;
  void RecordLineStart(int Line, TCommandKind Kind);
  void RecordLineEnd(int Line, TCommandKind Kind, const TResult& Result);
  // Voids before the file what has to go (a receipt left open, when so
  // configured, or the file's own) and notes whose receipt the lines will
  // add to; false when the void failed for a passing reason.
  bool PrepareReceipt(const TResumePlan& Plan, std::int32_t Status);
  // Answers a file that cannot go on: an error file with the lines and
  // Message, after the file's own open receipt is voided.
  bool AnswerUnknown(const std::string& AnswerFolder, const std::string& Stem,
                     const std::string& FilePath, const std::vector<std::string>& Lines,
                     const std::string& Key, const TResumePlan& Plan, std::int32_t Status);
  // The file has its outcome; its progress goes once the file is gone.
  void FinishProgress(const std::string& FilePath);
  // A file whose lines ran in this run and whose outcome is final. It is
  // kept until the file is gone or replaced, so that it never runs twice.
  struct TRanFile {
    std::string Key;        // ContentKey of the bytes that ran
    TResult Result;         // the outcome its answer or error file tells
    bool Written = false;   // its answer or error file exists: only the deletion is left
    bool Reported = false;  // the log says that it is passed over
    std::string Error;      // why the last deletion failed
  };
  TResult SendItem(const TPackedData& Item, std::uint32_t PackNum);
  TResult SendItemRepeating(const TPackedData& Item, std::uint32_t PackNum);
  void LoginItem(const TPackedData& Item, TResult& Result);
  // The status check after a payment, close or void line: a condition it
  // finds does not fail the line.
  void CheckAfterReceiptEnd(TResult& Result);
  void StoreLastClerk(TIniConfig& Config);
  TResult PrintZReport(bool bManual);
  bool AskTransferConfirm();

  platform::TEvent FhTerminate;
  std::string FReceiptsDir;
  std::unique_ptr<TTextEncoding> FInEncoding;
  std::string FLineDelimiter;
  std::string FAnswerDir;
  std::unique_ptr<TTextEncoding> FOutEncoding;
  std::unique_ptr<TPacker> FPacker;
  std::unique_ptr<THecrLink> FLink;
  std::atomic<bool> FSuspendWork{false};
  std::atomic<int> FLocker{0};
  TCommandData FCommandData;
  std::vector<std::string> FTextStrs;
  IOperatorPrompt* FPrompt = nullptr;
  // By path: files whose answer could not be written, or that could not be
  // deleted after it was.
  std::map<std::string, TRanFile> FRanFiles;
  // Change notifications of the command folder; Terminate wakes its wait.
  std::unique_ptr<platform::TFolderWatch> FWatch;
  std::string FWatchedDir;
  // Whether the log last said that the folder is watched, if it said so.
  int FWatchLogged = -1;
  // By path: command files that cannot be read, with the cause the log gave.
  std::map<std::string, std::string> FUnreadable;
  std::unique_ptr<TProgressJournal> FProgress;
  // The last status word read from the register.
  std::int32_t FLastStatus = 0;
  std::string FLastStatusText;
  // The file in hand: the line being run, whether it has begun a receipt
  // since its last closed one, and whether a receipt begun before it is open.
  int FCurrentLine = 0;
  bool FReceiptOfFile = false;
  bool FForeignReceiptOpen = false;
  // Config.Ini could not be stored after a login; said once until it can.
  bool FConfigWriteFailed = false;
  // The last status check ended on the register's error condition (0x08).
  bool FStatusCondition = false;
  TWorkerStats FStats;
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

}  // namespace danvore
