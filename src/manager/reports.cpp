// X and Z reports, with the questions of the end-of-day transfer.
#include "core/format.h"
#include "core/logger.h"
#include "encoding/codec.h"
#include "manager/manager.h"
#include "manager/operator_prompt.h"
#include "manager/transfer_confirm.h"
#include "manager/worker_shared.h"

namespace danvore {

using namespace worker;

namespace {

constexpr const char* kPrintReport = "Print Report";
constexpr const char* kUserCancel = "User Cancel";
constexpr std::int32_t kCmdPrintReport = 30009;
constexpr int kEndDailyWaiting = 1;
constexpr int kMaxTransferAttempts = 10;

}  // namespace

// A manual call takes the lock first, and TManualLock holds it until return. Modes other than X
// and Z return the default result.
TResult TManager::PrintReport(TUploadReportMode Mode, bool bManual) {
  TResult result;
  const std::string failed = Format("%s %s", kPrintReport, kError);
  if (bManual && !Lock()) {
    SetResult(rcError, failed, 0, result);
    return result;
  }
  TManualLock release(*this, bManual);
  AddLog(llInfor, Format("%s...", kPrintReport), true);
  // bManual passes on and decides whether the journal records the Z request.
  if (Mode == umZDailyReport) return PrintZReport(bManual);
  if (Mode != umXDailyReport) return result;
  SendReportCommand("101", result);
  if (result.Code != rcSuccess) {
    AddLog(llError, Format("%s,%s", failed, result.Msg), true);
    return result;
  }
  AddLog(llInfor, Format("%s %s", kPrintReport, kOK), true);
  WaitTerminate(ReportPauseMs);
  return result;
}

// A refused question ends the report for good: asking again on every pass
// would hold up the folder, and after the closing printed, asking for it
// again would print a second Z report.
TResult TManager::PrintZReport(bool bManual) {
  const std::string failed = Format("%s %s", kPrintReport, kError);
  TResult result;
  TEcrProperties props;
  GetEcrProperties(*FLink, props, result);
  if (result.Code != rcSuccess) return result;
  // A register status of 0 needs the operator's Print Now answer; with no prompt, the report is
  // cancelled.
  if (props.Status == 0 && !(FPrompt != nullptr && FPrompt->AskPrintNow())) {
    AddLog(llError, Format("%s,%s", failed, kUserCancel), true);
    return TResult{rcEVastel, kUserCancel, 0};
  }
  std::int32_t status = 0;
  std::int32_t attempts = 0;
  bool done = false;
  QueryEndDailyStatus(*FLink, 500, status, result, done, attempts);
  if (result.Code != rcSuccess) {
    AddLog(llError, Format("%s,%s", failed, result.Msg), true);
    return result;
  }
  // The transfer is asked about before sending only while it is still waiting and the status query
  // took ten attempts or fewer.
  const bool waiting = !done && status == kEndDailyWaiting && attempts <= kMaxTransferAttempts;
  if (waiting && !AskTransferConfirm()) {
    AddLog(llError, failed, true);
    SetResult(rcEVastel, failed, 0, result);
    return result;
  }
  // Asked for at most once per command file, whatever happens next.
  if (!bManual && FProgress && FProgress->Active()) FProgress->ZReportSent(FCurrentLine);
  SendReportCommand("501", result);
  if (result.Code != rcSuccess) {
    AddLog(llError, Format("%s,%s", failed, result.Msg), true);
    return result;
  }
  // If the transfer was already done, only a pause follows; otherwise the transfer question is
  // asked after the report was sent.
  if (done) {
    WaitTerminate(ReportPauseMs);
  } else if (!AskTransferConfirm()) {
    AddLog(llError, failed, true);
    SetResult(rcEVastel, failed, 0, result);
    return result;
  }
  AddLog(llInfor, Format("%s %s", kPrintReport, kOK), true);
  SetResult(rcSuccess, std::string(), 0, result);
  return result;
}

bool TManager::AskTransferConfirm() {
  return FPrompt != nullptr && FPrompt->ShowTransferConfirm(*FLink);
}

void TManager::SendReportCommand(const std::string& Key, TResult& Result) {
  // The key is encoded to bytes and sent whole under the report command. "101" asks for an X
  // report and "501" for a Z report.
  TBytes buf = GccEncode().GreekBytes(Key);
  const int len = static_cast<int>(buf.size());
  Result = FLink->SendBuffer(kCmdPrintReport, buf, 0, len, ReportReplyWaitMs, 6, kEcrId);
}

}  // namespace danvore
