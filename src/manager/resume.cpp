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

namespace {

// The answer of a line that nobody can tell the fate of, after its tag.
constexpr const char* kLostAnswer =
    "The register's answer to this line was lost after it was sent, so whether the register "
    "did it is unknown; it is not sent again. Check the register before sending the file again.";
constexpr const char* kLostReceipt =
    "The register's answer to this line was lost after it was sent, and the register shows "
    "neither an open receipt nor the data a closed receipt leaves: whether the receipt was "
    "printed is unknown. Check the register before sending the file again.";
constexpr const char* kPaymentBegun =
    "The work stopped after a payment of this receipt had begun: the register cannot void it "
    "and its state is unknown. Check the register before sending the file again.";
constexpr const char* kSharedReceipt =
    "The work stopped while this file added to a receipt begun before it: that receipt cannot "
    "be voided by this file and its content is unknown. Check the register before sending the "
    "file again.";

void Unknown(TManager::TResumePlan& Plan, const std::vector<std::string>& Lines, int Line,
             const char* Why) {
  Plan.UnknownLine = Line;
  Plan.UnknownMessage =
      Format("<Line%d(%s)>%s", Line, Lines[static_cast<std::size_t>(Line) - 1], Why);
}

bool Tracked(TCommandKind Kind) {
  return ClassOf(Kind) != lcPlain;
}

}  // namespace

TManager::TResumePlan TManager::ResumePoint(const std::string& Name, const std::string& Key,
                                            const std::vector<std::string>& Lines,
                                            std::int32_t Status) {
  TResumePlan plan;
  TKindReader kindOf(FLineDelimiter);
  if (std::none_of(Lines.begin(), Lines.end(),
                   [&](const std::string& Line) { return Tracked(kindOf(Line)); }))
    return plan;
  const TFileProgress recorded = Progress().Open(Name, Key);
  const bool open = (Status & kStatusReceiptOpen) != 0;
  const bool paying = (Status & kStatusReceiptClosing) != 0;
  if (!SettleInFlight(Name, Lines, recorded, Status, plan)) {
    // The answer is final: a receipt of the file's own is not left for the
    // next file to add to.
    plan.VoidOwnReceipt =
        open && !paying && recorded.ReceiptBegun > recorded.Boundary && !recorded.ReceiptShared;
    return plan;
  }
  if (plan.InsideReceipt) return plan;
  TFileProgress settled = recorded;
  settled.Boundary = std::max(recorded.Boundary, static_cast<int>(plan.First));
  const bool ownReceipt = recorded.ReceiptBegun > settled.Boundary;
  if (open && ownReceipt && recorded.ReceiptShared) {
    Unknown(plan, Lines, recorded.ReceiptBegun, kSharedReceipt);
    return plan;
  }
  if (open && ownReceipt && paying) {
    Unknown(plan, Lines, recorded.ReceiptBegun, kPaymentBegun);
    return plan;
  }
  plan.VoidOwnReceipt = open && ownReceipt;
  plan.First = static_cast<std::size_t>(settled.Boundary);
  for (const int line : recorded.DoneLines)
    if (line > settled.Boundary && ClassOf(kindOf(Lines[line - 1])) == lcOnce)
      plan.Skip.insert(line);
  if (settled.Boundary == 0) return plan;
  if (settled.Boundary < static_cast<int>(Lines.size()))
    AddLog(llWarning,
           Format("Handle File[%s] Resume at Line%d: the receipts up to Line%d are closed and are "
                  "not sent again",
                  Name, settled.Boundary + 1, settled.Boundary),
           true);
  else
    AddLog(llWarning,
           Format("Handle File[%s] Nothing to resume: the receipts up to Line%d (the last line) "
                  "are closed and are not sent again",
                  Name, settled.Boundary),
           true);
  return plan;
}

// Decided before this attempt's void, and every attempt settles its line in
// flight before it voids: what the register shows now is what that line
// left, as long as nobody else worked the register in between.
bool TManager::SettleInFlight(const std::string& Name, const std::vector<std::string>& Lines,
                              const TFileProgress& Recorded, std::int32_t Status,
                              TResumePlan& Plan) {
  const int line = Recorded.InFlight;
  if (line <= Recorded.Boundary || line > static_cast<int>(Lines.size())) return true;
  TProgressJournal& progress = Progress();
  TKindReader kindOf(FLineDelimiter);
  const TCommandKind kind = kindOf(Lines[line - 1]);
  const bool open = (Status & kStatusReceiptOpen) != 0;
  const bool paying = (Status & kStatusReceiptClosing) != 0;
  const bool receiptData = (Status & kStatusPendingReceipt) != 0;
  const bool ownReceipt = Recorded.ReceiptBegun > Recorded.Boundary;
  // Without a receipt of its own the file may go on inside the open one only
  // at the very line that did not reach it.
  const auto goOnAt = [&](int First) {
    Plan.InsideReceipt = true;
    Plan.FileAddedToReceipt = ownReceipt;
    Plan.ReceiptShared = !ownReceipt || Recorded.ReceiptShared;
    Plan.First = static_cast<std::size_t>(First - 1);
  };
  switch (ClassOf(kind)) {
    case lcEndsReceipt: {
      const bool pays = kind == ckPayment || kind == ckCloseReceipt;
      if (!open && (!pays || receiptData)) {
        // A payment leaves the closed receipt's data behind; a void leaves
        // no receipt open.
        progress.Boundary(line);
        Plan.First = static_cast<std::size_t>(line);
        AddLog(llWarning,
               Format("Handle File[%s] Line%d was sent before the failure and the register has "
                      "no open receipt%s: it %s its receipt",
                      Name, line, pays ? " and holds the closed receipt's data" : "",
                      pays ? "closed" : "voided"),
               true);
        return true;
      }
      if (!open) {
        Unknown(Plan, Lines, line, kLostReceipt);
        return false;
      }
      const bool paidBefore =
          std::any_of(Recorded.DoneLines.begin(), Recorded.DoneLines.end(),
                      [&](int Done) { return ClassOf(kindOf(Lines[Done - 1])) == lcEndsReceipt; });
      if (pays && paying && !paidBefore) {
        // The first payment of the receipt began it: this line did it.
        progress.Done(line);
        goOnAt(line + 1);
        AddLog(llWarning,
               Format("Handle File[%s] Line%d was sent before the failure and the register shows "
                      "its payment begun: the file goes on after it",
                      Name, line),
               true);
        return true;
      }
      if (paying) {
        Unknown(Plan, Lines, line, kPaymentBegun);
        return false;
      }
      progress.Rerun(line);
      if (!ownReceipt || Recorded.ReceiptShared) goOnAt(line);
      return true;
    }
    case lcOnce:
      if (kind != ckZReport || Recorded.ZReportSent == line) {
        Unknown(Plan, Lines, line, kLostAnswer);
        return false;
      }
      progress.Rerun(line);
      return true;
    default:
      progress.Rerun(line);
      return true;
  }
}

TLineClass TManager::ClassHere(TCommandKind Kind) const {
  // Free text and invoice data printed inside a receipt are part of it.
  if ((Kind == ckFreeText || Kind == ckInvoice) && (FReceiptOfFile || FForeignReceiptOpen))
    return lcReceipt;
  return ClassOf(Kind);
}

void TManager::RecordLineStart(int Line, TCommandKind Kind) {
  FCurrentLine = Line;
  if (!FProgress || !FProgress->Active()) return;
  switch (ClassHere(Kind)) {
    case lcReceipt:
      if (FReceiptOfFile) return;
      FProgress->ReceiptBegun(Line, FForeignReceiptOpen);
      FReceiptOfFile = true;
      return;
    case lcEndsReceipt:
    case lcOnce:
      FProgress->InFlight(Line);
      return;
    default:
      return;
  }
}

void TManager::RecordLineEnd(int Line, TCommandKind Kind, const TResult& Result) {
  if (!FProgress || !FProgress->Active()) return;
  const TLineClass lineClass = ClassHere(Kind);
  if (lineClass != lcEndsReceipt && lineClass != lcOnce) return;
  if (Result.Code != rcSuccess) {
    // Nothing left for the register: the line may be sent again.
    if (!FLink->LastFrameSent()) FProgress->Rerun(Line);
    return;
  }
  if (lineClass == lcOnce || (FLastStatus & kStatusReceiptOpen) != 0) {
    FProgress->Done(Line);
    return;
  }
  FProgress->Boundary(Line);
  FReceiptOfFile = false;
  FForeignReceiptOpen = false;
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
