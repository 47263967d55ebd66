// The folder loop of the worker: which command file comes next, running it,
// and its answer or error file.
#include <exception>
#include <stdexcept>

#include "core/config.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/logger.h"
#include "manager/command_file.h"
#include "manager/manager.h"
#include "manager/pickup_order.h"
#include "manager/worker_shared.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/syserror.h"

namespace danvore {

using namespace worker;

namespace {

// While paused the loop only watches its flags; this keeps it off the CPU.
constexpr int kSuspendedPollMs = 50;

// Leaves the progress of the file in hand on every way out of HandleFile.
class TProgressClose {
 public:
  explicit TProgressClose(TProgressJournal& Journal) : FJournal(Journal) {}
  ~TProgressClose() { FJournal.Close(); }
  TProgressClose(const TProgressClose&) = delete;
  TProgressClose& operator=(const TProgressClose&) = delete;

 private:
  TProgressJournal& FJournal;
};

void NoteNewFileUnderOldName(const std::string& Path) {
  AddLog(llInfor,
         Format("Handle File[%s] is a new file under the name of one that ran before",
                FileNameOf(Path)),
         true);
}

// The window may be applying new settings meanwhile.
bool VoidBeforeFile() {
  const TIniConfig& config = GetConfig();
  const auto hold = config.Hold();
  return config.AllVoidBeforeProcessFile;
}

// The answer of a line whose code is not in the table.
bool UnknownCode(const TResult& Result) {
  if (Result.Code != rcInvalidCommand) return false;
  const std::string text = SysErrorMessage(ERROR_BAD_COMMAND_CODE);
  return Result.Msg.size() >= text.size() &&
         Result.Msg.compare(Result.Msg.size() - text.size(), text.size(), text) == 0;
}

// An answer never replaces another: a stem taken by an earlier answer, of
// any kind, gets "_2", "_3", ... after its time.
std::string FreeStem(const std::string& Stem) {
  const auto taken = [](const std::string& Candidate) {
    return platform::FileExists(Candidate + ".Ans") || platform::FileExists(Candidate + ".ERR1") ||
           platform::FileExists(Candidate + ".ERR2");
  };
  if (!taken(Stem)) return Stem;
  for (int n = 2;; ++n) {
    const std::string candidate = Stem + "_" + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace

void TManager::Execute() {
  FStats.ThreadStarted();
  try {
    const std::string answerFolder = DatedAnswerFolder(FAnswerDir, platform::LocalNow());
    if (!platform::ForceDirectories(answerFolder)) {
      AddLog(llError, "The Save Folder not exits", true);
    } else {
      std::vector<std::string> lines;
      while (!FTerminated) {
        if (FSuspendWork) {
          if (WaitTerminate(kSuspendedPollMs)) break;
          continue;
        }
        if (WaitForFolder(PassWaitMs)) break;
        int expected = 0;
        if (!FLocker.compare_exchange_strong(expected, 1)) continue;
        RunPass(answerFolder, lines);
        expected = 1;
        FLocker.compare_exchange_strong(expected, 0);
      }
      lines.clear();
      FWatch->Stop();
      DisConnnect(false);
    }
  } catch (const std::exception& e) {
    WriteLog(std::string("TManager.Execute2 Error,") + e.what(), llError);
  } catch (...) {
    WriteLog("TManager.Execute2 Error,", llError);
  }
  FStats.ThreadEnded();
  WriteLog("APP Terminated", llDebug);
}

void TManager::RunPass(const std::string& AnswerFolder, std::vector<std::string>& Lines) {
  try {
    // Progress of a file that is gone must not carry over to a new file
    // that comes under its name with the same content.
    Progress().RemoveOrphans(FReceiptsDir);
    do {
      const std::string path = FindCommandFile(FReceiptsDir, kCommandPattern);
      if (path.empty()) break;
      if (!HandleFile(AnswerFolder, path, Lines)) break;
      if (WaitTerminate(NextFileWaitMs)) break;
    } while (!FSuspendWork && !FTerminated);
  } catch (const std::exception& e) {
    WriteLog(std::string("TManager.Execute Error,") + e.what(), llError);
  } catch (...) {
    WriteLog("TManager.Execute Error,", llError);
  }
}

std::string TManager::FindCommandFile(const std::string& Folder, const std::string& Pattern) {
  // No folder configured: an empty path would name the current folder (or
  // the drive's root), whose files must never be run and deleted.
  if (IsBlankLine(Folder)) return std::string();
  RetryDeletions();
  platform::TFolderWatch* watch = WatchOf(Folder);
  // Changes up to this moment: a file begun since the last wait is known to
  // be in writing, whatever its age.
  if (watch != nullptr) watch->Refresh();
  std::erase_if(FUnreadable, [](const auto& file) { return !platform::FileExists(file.first); });
  TPickupQueue names(platform::ListMatchingNames(Folder, Pattern));
  while (!names.Empty()) {
    std::string path = PickableFile(Folder, names.Next(), watch);
    if (!path.empty()) return path;
  }
  return std::string();
}

bool TManager::HandleFile(const std::string& AnswerFolder, const std::string& FilePath,
                          std::vector<std::string>& Lines) {
  const std::string name = FileNameOf(FilePath);
  TProgressClose progressClose(Progress());
  try {
    const std::string stem = AnswerStem(AnswerFolder, name, platform::LocalNow());
    const auto ran = FRanFiles.find(FilePath);
    if (ran != FRanFiles.end()) {
      // Its lines ran already and only their outcome is left to write.
      if (LoadCommandFile(FilePath, Lines) == ran->second.Key)
        return WriteOutcome(AnswerFolder, stem, FilePath, Lines, ran->second.Result);
      NoteNewFileUnderOldName(FilePath);
      FRanFiles.erase(ran);
    }
    const std::string key = LoadCommandFile(FilePath, Lines);
    TResult result;
    // A file that can never succeed is answered before anything is sent.
    if (!ValidateLines(Lines, result))
      return Finish(AnswerFolder, stem, FilePath, Lines, key, result);
    if (!FLink->Active()) {
      FLink->Open();
      FStats.LinkOpened();
    }
    std::int32_t status = 0;
    int reconnect = 0;
    CheckEcrStatus(status, reconnect, result);
    if (result.Code != rcSuccess) {
      AddLog(llError, Format("Handle File[%s] Error1:%s", name, result.Msg), true);
      FStats.FileFailed(name, result);
      return false;
    }
    // Settled before the void: once a void has run, a register without an
    // open receipt no longer tells whether the payment in flight closed it.
    const TResumePlan plan = ResumePoint(name, key, Lines, status);
    if (plan.UnknownLine != 0)
      return AnswerUnknown(AnswerFolder, stem, FilePath, Lines, key, plan, status);
    if (!PrepareReceipt(plan, status)) return false;
    AddLog(llInfor, Format("Handle File[%s]...", name), true);
    ExecuteLines(Lines, result, plan);
    switch (result.Code) {
      case rcSuccess:
      case rcInvalidCommand:
      case rcEVastel:
        return Finish(AnswerFolder, stem, FilePath, Lines, key, result);
      case rcEConnect:
      case rcError:
      case rcTimeOut:
        AddLog(llError, Format("Handle File[%s] Error2:%s", name, result.Msg), true);
        FStats.FileFailed(name, result);
        return false;
    }
    return false;
  } catch (const std::exception& e) {
    WriteLog(Format("Handle File[%s] Error3:%s", FilePath, e.what()), llError);
    AddLog(llError, Format("Handle File[%s] Error3:%s", name, e.what()), true);
    FStats.FileFailed(name, TResult{rcError, e.what(), 0});
    return false;
  }
}

bool TManager::Finish(const std::string& AnswerFolder, const std::string& Stem,
                      const std::string& FilePath, const std::vector<std::string>& Lines,
                      const std::string& Key, const TResult& Result) {
  // Kept until the file is gone: whatever fails from here on, its lines do
  // not run again.
  FRanFiles[FilePath].Key = Key;
  FRanFiles[FilePath].Result = Result;
  return WriteOutcome(AnswerFolder, Stem, FilePath, Lines, Result);
}

bool TManager::PrepareReceipt(const TResumePlan& Plan, std::int32_t Status) {
  FReceiptOfFile = Plan.InsideReceipt && Plan.FileAddedToReceipt;
  FForeignReceiptOpen = Plan.InsideReceipt && Plan.ReceiptShared;
  if (Plan.InsideReceipt) return true;
  const bool open = (Status & kStatusReceiptOpen) != 0;
  if (!open) return true;
  if ((Status & kStatusReceiptClosing) == 0 && (VoidBeforeFile() || Plan.VoidOwnReceipt)) {
    const TResult voided = AllVoid(false);
    if (voided.Code != rcSuccess && voided.Code != rcEVastel) return false;
    if (voided.Code == rcSuccess) return true;
  }
  // The file's lines will add to a receipt that someone else began.
  FForeignReceiptOpen = true;
  return true;
}

bool TManager::AnswerUnknown(const std::string& AnswerFolder, const std::string& Stem,
                             const std::string& FilePath, const std::vector<std::string>& Lines,
                             const std::string& Key, const TResumePlan& Plan, std::int32_t Status) {
  if (Plan.VoidOwnReceipt && (Status & kStatusReceiptClosing) == 0) {
    const TResult voided = AllVoid(false);
    if (voided.Code != rcSuccess && voided.Code != rcEVastel) return false;
  }
  return Finish(AnswerFolder, Stem, FilePath, Lines, Key,
                TResult{rcEVastel, Plan.UnknownMessage, 0});
}

bool TManager::WriteOutcome(const std::string& AnswerFolder, const std::string& Stem,
                            const std::string& FilePath, const std::vector<std::string>& Lines,
                            const TResult& Result) {
  // By value: the record it comes from goes with the file.
  const TResult result = Result;
  const bool answered = result.Code == rcSuccess;
  // The folder of the day may have been removed since the thread made it.
  platform::ForceDirectories(AnswerFolder);
  const std::string output = FreeStem(Stem) + (answered                          ? ".Ans"
                                               : result.Code == rcInvalidCommand ? ".ERR1"
                                                                                 : ".ERR2");
  if (answered)
    WriteTextFile(output, AnswerText(Lines));
  else
    WriteErrorFile(output, Lines, result.Msg);
  FRanFiles[FilePath].Written = true;
  FStats.AnswerWritten(FileNameOf(FilePath), result.Code);
  RemoveCommandFile(FilePath);
  FinishProgress(FilePath);
  const std::string name = FileNameOf(FilePath);
  if (answered) {
    AddLog(llInfor, Format("Handle File[%s(Ans:%s)] %s", name, output, kOK), true);
  } else {
    const std::string shown = UnknownCode(result) ? std::string("UnSupport Command!") : result.Msg;
    AddLog(llError, Format("Handle File[%s(Ans:%s)] Error:%s", name, output, shown), true);
  }
  return answered;
}

std::string TManager::LoadCommandFile(const std::string& FilePath,
                                      std::vector<std::string>& Lines) {
  const std::string bytes = ReadCommandBytes(FilePath);
  SplitTextLines(FInEncoding->Decode(bytes), Lines);
  return ContentKey(bytes);
}

std::string TManager::ReadCommandBytes(const std::string& FilePath) {
  std::string bytes;
  if (!platform::ReadWholeFile(FilePath, bytes))
    throw std::runtime_error(
        Format("Cannot open file \"%s\". %s", FilePath, platform::LastSystemErrorText()));
  return bytes;
}

void TManager::WriteTextFile(const std::string& FileName, const std::string& Text) {
  if (!platform::WriteFileAtomic(FileName, FOutEncoding->Encode(Text)))
    throw std::runtime_error(
        Format("Cannot create file \"%s\". %s", FileName, platform::LastSystemErrorText()));
}

void TManager::WriteErrorFile(const std::string& FileName, const std::vector<std::string>& Lines,
                              const std::string& Message) {
  WriteTextFile(FileName, ErrorText(Lines, Message));
}

void TManager::RemoveCommandFile(const std::string& FilePath) {
  if (platform::RemoveFile(FilePath)) {
    FRanFiles.erase(FilePath);
    return;
  }
  // Its outcome is written: running it again would repeat a receipt. Every
  // search of the folder tries again to delete it.
  const std::string error = platform::LastSystemErrorText();
  FRanFiles[FilePath].Error = error;
  AddLog(llError, Format("Cannot delete file \"%s\". %s", FilePath, error), true);
}

void TManager::RetryDeletions() {
  for (auto it = FRanFiles.begin(); it != FRanFiles.end();) {
    const std::string& path = it->first;
    TRanFile& file = it->second;
    std::string bytes;
    if (!platform::FileExists(path)) {
      it = FRanFiles.erase(it);
      continue;
    }
    // One whose answer is still to write is read by HandleFile anyway.
    if (!file.Written) {
      ++it;
      continue;
    }
    // A file that cannot be read may be the one that ran: it stays put.
    if (!platform::ReadWholeFile(path, bytes)) {
      file.Error = platform::LastSystemErrorText();
      ++it;
      continue;
    }
    if (ContentKey(bytes) != file.Key) {
      NoteNewFileUnderOldName(path);
      it = FRanFiles.erase(it);
      continue;
    }
    if (!platform::RemoveFile(path)) {
      file.Error = platform::LastSystemErrorText();
      ++it;
      continue;
    }
    AddLog(llInfor, Format("Deleted file \"%s\", answered before", path), true);
    FinishProgress(path);
    it = FRanFiles.erase(it);
  }
}

}  // namespace danvore
