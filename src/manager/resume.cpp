// Where a retried command file resumes: the progress journal of the files
// that end receipts, read against the register's status.
#include <algorithm>

#include "core/format.h"
#include "core/logger.h"
#include "core/program_dir.h"
#include "manager/manager.h"
#include "manager/worker_shared.h"
#include "platform/fs.h"
#include "platform/syserror.h"

namespace danvore {

using namespace worker;

namespace {

// Parses lines for their kind only, reusing one record and one scratch list.
class TKindReader {
 public:
  explicit TKindReader(const std::string& Delimiter) : FDelimiter(Delimiter) {}
  TCommandKind operator()(const std::string& Line) {
    ParseCommandLine(Line, FDelimiter, FData, FPieces);
    return FData.Kind;
  }

 private:
  const std::string& FDelimiter;
  TCommandData FData;
  std::vector<std::string> FPieces;
};

}  // namespace

TProgressJournal& TManager::Progress() {
  if (!FProgress) FProgress = std::make_unique<TProgressJournal>(ProgressDir());
  return *FProgress;
}

std::size_t TManager::ResumePoint(const std::string& Name, const std::string& Key,
                                  const std::vector<std::string>& Lines, std::int32_t Status) {
  TKindReader kindOf(FLineDelimiter);
  const auto endsReceipt = [&](const std::string& Line) { return EndsReceipt(kindOf(Line)); };
  if (std::none_of(Lines.begin(), Lines.end(), endsReceipt)) return 0;
  TProgressJournal& progress = Progress();
  const TFileProgress recorded = progress.Open(Name, Key);
  int boundary = recorded.Boundary;
  const int inFlight = recorded.InFlight;
  // Decided before this attempt's void, and every attempt settles its line
  // in flight before it voids: a register with neither an open receipt nor a
  // payment begun has voided nothing since that line was sent, so the
  // payment or close line in flight is what closed the receipt.
  const auto closes = [&](int Line) {
    const TCommandKind kind = kindOf(Lines[Line - 1]);
    return kind == ckPayment || kind == ckCloseReceipt;
  };
  if (inFlight > boundary && inFlight <= static_cast<int>(Lines.size()) &&
      (Status & (kStatusReceiptOpen | kStatusReceiptClosing)) == 0 && closes(inFlight)) {
    progress.Boundary(inFlight);
    boundary = inFlight;
    AddLog(llWarning,
           Format("Handle File[%s] Line%d was sent before the failure and the register has no "
                  "open receipt: it closed its receipt",
                  Name, inFlight),
           true);
  } else if (inFlight != 0) {
    // Settled for good: after the void that may follow, the register would
    // show no open receipt either.
    progress.Rerun(inFlight);
  }
  if (boundary == 0) return 0;
  if (boundary < static_cast<int>(Lines.size()))
    AddLog(llWarning,
           Format("Handle File[%s] Resume at Line%d: the receipts up to Line%d are closed and are "
                  "not sent again",
                  Name, boundary + 1, boundary),
           true);
  else
    AddLog(llWarning,
           Format("Handle File[%s] Nothing to resume: the receipts up to Line%d (the last line) "
                  "are closed and are not sent again",
                  Name, boundary),
           true);
  return static_cast<std::size_t>(boundary);
}

void TManager::RecordLineDone(int Line) {
  if ((FLastStatus & kStatusReceiptOpen) == 0)
    FProgress->Boundary(Line);
  else
    FProgress->Done(Line);
}

void TManager::FinishProgress(const std::string& FilePath) {
  // A file that could not be deleted is taken again after a restart; its
  // progress keeps that run from printing its receipts a second time.
  if (platform::FileExists(FilePath)) return;
  const std::string name = FileNameOf(FilePath);
  if (!Progress().Finish(name))
    WriteLog(Format("Cannot delete file \"%s\". %s", Progress().EntryPath(name),
                    platform::LastSystemErrorText()),
             llError);
}

}  // namespace danvore
