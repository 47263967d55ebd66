// Running one command line on the register, the status check around it,
// and the simple operations the window also calls by hand.
#include <exception>

#include "core/config.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/logger.h"
#include "encoding/codec.h"
#include "link/econnect.h"
#include "manager/command_file.h"
#include "manager/manager.h"
#include "manager/worker_shared.h"
#include "packing/pack_error.h"

namespace danvore {

using namespace worker;

namespace {

// The command ids sent for the status word, the pending reports and the pending receipt;
// kErrorNeedsConnect is the register error after which SendItemRepeating checks the status and may
// resend.
constexpr std::int32_t kCmdReadStatus = 20000;
constexpr std::int32_t kCmdReadReports = 20002;
constexpr std::int32_t kCmdReadReceipt = 10009;
constexpr std::int32_t kErrorNeedsConnect = 14;

// The texts of one simple operation.
struct TOperationTexts {
  const char* Name;
  bool Reports;           // start, failure and success reports
  bool NoticeFromWorker;  // the success of an automatic run is a notice
};

// All Void is the only operation whose success in an automatic run is logged as a notice;
// disconnect logs nothing at all.
constexpr TOperationTexts kAllVoidTexts{"All Void", true, true};
constexpr TOperationTexts kConnectTexts{"connection ecr...", true, false};
constexpr TOperationTexts kCloseReceiptTexts{"Close Receipt", true, false};
constexpr TOperationTexts kDisConnectTexts{"disconnection ecr...", false, false};

// Void, connect, close receipt and disconnect: one command without fields
// between the operation's reports.
TResult RunSimple(TManager& Owner, TCommandKind Kind, const TOperationTexts& Texts, bool bManual) {
  TResult result;
  // A manual run must take the manager's lock first; TManualLock is given bManual so it only
  // releases a lock that was taken.
  if (bManual && !Owner.Lock()) {
    SetResult(rcError, Format("%s %s", Texts.Name, kError), 0, result);
    return result;
  }
  TManualLock release(Owner, bManual);
  TCommandData data(Kind);
  if (Texts.Reports) AddLog(llInfor, Format("%s...", Texts.Name), true);
  Owner.ExecuteCommand(data, result);
  // Without reports the result goes back unlogged, failures included.
  if (!Texts.Reports) return result;
  if (result.Code != rcSuccess)
    AddLog(llError, Format("%s %s,%s", Texts.Name, kError, result.Msg), true);
  else if (Texts.NoticeFromWorker && !bManual)
    AddLog(llWarning, Format("%s %s, !!!NOTICE!!!", Texts.Name, kOK), true);
  else
    AddLog(llInfor, Format("%s %s", Texts.Name, kOK), true);
  return result;
}

}  // namespace

// Runs every line from the first, with nothing skipped.
void TManager::ExecuteLines(const std::vector<std::string>& Lines, TResult& Result) {
  ExecuteLines(Lines, Result, TResumePlan());
}

void TManager::ExecuteLines(const std::vector<std::string>& Lines, TResult& Result,
                            const TResumePlan& Plan) {
  std::string tag;
  try {
    // Plan.First is a zero-based index while Skip holds one-based line numbers. Example: First 2
    // starts at the third line, whose number is 3.
    for (std::size_t i = Plan.First; i < Lines.size(); ++i) {
      const std::string& line = Lines[i];
      if (IsBlankLine(line)) continue;
      const int number = static_cast<int>(i + 1);
      tag = Format("Line%d(%s)", number, line);
      if (Plan.Skip.count(number) != 0) {
        AddLog(llWarning, Format("%s was done before the failure and is not sent again", tag),
               true);
        continue;
      }
      WriteLog(Format("ExecLine:%s...", tag), llInfor);
      // ParseLine fills FCommandData; an exception from parsing or sending is caught below and
      // tagged with the line being run.
      ParseLine(line);
      const TCommandKind kind = FCommandData.Kind;
      RecordLineStart(number, kind);
      // Until a status word comes back, the receipt counts as open.
      FLastStatus = kStatusReceiptOpen;
      ExecuteCommand(FCommandData, Result);
      // The end is recorded before the result is looked at, so a failing line is recorded too.
      RecordLineEnd(number, kind, Result);
      if (Result.Code != rcSuccess) {
        // The first failing line stops the run; later lines are not sent, and the message is
        // prefixed like "<Line3(...)>".
        Result.Msg = Format("<%s>%s", tag, Result.Msg);
        return;
      }
    }
  } catch (const std::exception& e) {
    Result.Code = rcError;
    Result.Msg = Format("<%s>%s", tag, e.what());
  }
}

// Parses each line and hands it to the packer's Check without sending anything; the first refused
// line stops with rcInvalidCommand, while pack warnings are only logged.
bool TManager::ValidateLines(const std::vector<std::string>& Lines, TResult& Result) {
  TCommandData data;
  std::vector<std::string> pieces;
  std::vector<TPackWarning> warnings;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    const std::string& line = Lines[i];
    if (IsBlankLine(line)) continue;
    const std::string tag = Format("Line%d(%s)", static_cast<int>(i + 1), line);
    ParseCommandLine(line, FLineDelimiter, data, pieces);
    std::string refused;
    try {
      if (data.Kind == ckUnSupport)
        refused = SysErrorMessage(ERROR_BAD_COMMAND_CODE);
      else
        FPacker->Check(data, &warnings);
    } catch (const EPackError& e) {
      refused = e.what();
    }
    if (!refused.empty()) {
      SetResult(rcInvalidCommand, Format("<%s>%s", tag, refused), 0, Result);
      return false;
    }
    // What the register will get differs from the line: said, not refused.
    for (const TPackWarning& warning : warnings)
      AddLog(llWarning, Format("<%s>%s", tag, warning.Text()), true);
    // Cleared so each line logs only its own warnings.
    warnings.clear();
  }
  return true;
}

void TManager::ParseLine(const std::string& Line) {
  ParseCommandLine(Line, FLineDelimiter, FCommandData, FTextStrs);
}

void TManager::ExecuteCommand(TCommandData& Data, TResult& Result) {
  if (Data.Kind == ckUnSupport) {
    SetResult(rcInvalidCommand, SysErrorMessage(ERROR_BAD_COMMAND_CODE), 0, Result);
    return;
  }
  // PackData runs outside the try, so a packing exception goes to the caller, where ExecuteLines
  // tags it with the line.
  const TPackedList items = FPacker->PackData(Data);
  try {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TPackedData& item = items[i];
      // The item's index in the packed list is its pack number.
      const auto packNum = static_cast<std::uint32_t>(i);
      switch (Data.Kind) {
        case ckClerk:
          LoginItem(item, Result);
          break;
        case ckPayment:
        // These kinds end a receipt, so the status is checked after a successful send.
        case ckCloseReceipt:
        case ckAllVoid:
          Result = SendItemRepeating(item, packNum);
          if (Result.Code == rcSuccess) CheckAfterReceiptEnd(Result);
          break;
        // Reports do not send the packed item; PrintReport runs once per item.
        case ckZReport:
          Result = PrintReport(umZDailyReport, false);
          break;
        case ckXReport:
          Result = PrintReport(umXDailyReport, false);
          break;
        case ckConnect:
        case ckDisConnect:
          Result = SendItem(item, packNum);
          break;
        default:
          Result = SendItemRepeating(item, packNum);
          break;
      }
      if (Result.Code != rcSuccess) return;
    }
    // An empty item list also ends here as success.
    Result.Code = rcSuccess;
  } catch (const EConnect& e) {
    SetResult(rcEConnect, e.what(), 0, Result);
  } catch (const std::exception& e) {
    SetResult(rcError, e.what(), 0, Result);
  }
}

TResult TManager::SendItem(const TPackedData& Item, std::uint32_t PackNum) {
  TBytes buf = Item.Data;
  const int len = static_cast<int>(buf.size());
  return FLink->SendBuffer(static_cast<std::int32_t>(Item.Command), buf, PackNum, len, kEcrId);
}

// Only rcEVastel with ExParams equal to kErrorNeedsConnect leads to one status check; the item is
// resent once, and only when the check succeeded and reconnected. Otherwise the first result
// stands.
TResult TManager::SendItemRepeating(const TPackedData& Item, std::uint32_t PackNum) {
  TResult result = SendItem(Item, PackNum);
  if (result.Code != rcEVastel || result.ExParams != kErrorNeedsConnect) return result;
  TResult check;
  std::int32_t status = 0;
  int reconnect = 0;
  CheckEcrStatus(status, reconnect, check);
  if (check.Code == rcSuccess && reconnect == 1) result = SendItem(Item, PackNum);
  return result;
}

// CheckEcrStatus writes its outcome into Result; when the status word carries the error bit, the
// result is turned back into success with a warning, so the line counts as done.
void TManager::CheckAfterReceiptEnd(TResult& Result) {
  std::int32_t status = 0;
  int reconnect = 0;
  CheckEcrStatus(status, reconnect, Result);
  if (!FStatusCondition) return;
  // The receipt is done; the condition stops the next file at its status
  // check, before anything of it is sent.
  AddLog(llWarning,
         Format("Status condition after the line (%s): %s", Format("StatusCode:%d", status),
                FLastStatusText),
         true);
  SetResult(rcSuccess, std::string(), 0, Result);
}

void TManager::LoginItem(const TPackedData& Item, TResult& Result) {
  // The packed clerk item holds the clerk id in its first 2 bytes and the password in the next 4,
  // as DecodeBin reads them.
  const auto clerk = static_cast<std::int32_t>(DecodeBin(Item.Data, 0, 2));
  const auto password = static_cast<std::int32_t>(DecodeBin(Item.Data, 2, 4));
  Result = Login(clerk, password, false);
  if (Result.Code != rcSuccess) return;
  std::int32_t status = 0;
  int reconnect = 0;
  CheckEcrStatus(status, reconnect, Result);
}

// ------------------------------------------------------------- status check

void TManager::ReadEcrStatus(std::int32_t& Status, TResult& Result) {
  // Status stays 0 unless a reply of at least 2 bytes arrives; its first 2 bytes are the status
  // word and any rest is decoded by GccEncode().GreekText into Result.Msg and FLastStatusText.
  Status = 0;
  TBytes buf;
  Result = FLink->SendBuffer(kCmdReadStatus, buf, 0, 0, 2000, 5, kEcrId);
  if (Result.Code != rcSuccess) return;
  if (buf.size() < 2) {
    SetResult(rcError, SysErrorMessage(ERROR_INVALID_DATA_CODE), 0, Result);
    return;
  }
  Status = static_cast<std::int32_t>(DecodeBin(buf, 0, 2));
  FLastStatus = Status;
  FStats.StatusRead(Status);
  Result.Msg.clear();
  if (buf.size() > 2) Result.Msg = GccEncode().GreekText(buf, 2, static_cast<int>(buf.size()) - 2);
  FLastStatusText = Result.Msg;
}

// Order: connect when asked and read the status again, drain pending reports, then the pending
// receipt, and last flag the error bit. Each step stops at the first failure; Reconnect is 1 only
// once Connect has succeeded.
void TManager::CheckEcrStatus(std::int32_t& Status, int& Reconnect, TResult& Result) {
  Reconnect = 0;
  FStatusCondition = false;
  ReadEcrStatus(Status, Result);
  if (Result.Code != rcSuccess) return;
  WriteLog(Format("StatusCode:%d", Status), llDebug);
  if ((Status & kStatusWantsConnect) != 0) {
    Result = Connect(false);
    if (Result.Code != rcSuccess) return;
    Reconnect = 1;
    ReadEcrStatus(Status, Result);
    if (Result.Code != rcSuccess) return;
  }
  if ((Status & kStatusPendingReports) != 0) {
    DrainPendingData(0, Result);
    if (Result.Code != rcSuccess) return;
  }
  if ((Status & kStatusPendingReceipt) != 0) {
    DrainPendingData(1, Result);
    if (Result.Code != rcSuccess) return;
  }
  // The error bit turns a successful check into rcEVastel with ExParams 0 and sets
  // FStatusCondition for the caller.
  if ((Status & kStatusError) != 0) {
    Result.Code = rcEVastel;
    Result.ExParams = 0;
    FStatusCondition = true;
  }
}

// Kind 0 drains reports and 1 the receipt; any other Kind leaves a plain success.
void TManager::DrainPendingData(int Kind, TResult& Result) {
  try {
    SetResult(rcSuccess, std::string(), 0, Result);
    if (Kind == 0) ReadUntilEmpty(kCmdReadReports, Result);
    if (Kind == 1) ReadUntilEmpty(kCmdReadReceipt, Result);
  } catch (const std::exception& e) {
    SetResult(rcError, Format("%s %s: %s", "Check ECR Status", kError, e.what()), 0, Result);
  }
}

void TManager::ReadUntilEmpty(std::int32_t CommandID, TResult& Result) {
  try {
    SetResult(rcSuccess, std::string(), 0, Result);
    // Pack numbers restart at 0 and the counter sends 0, 1, 2 and so on until an empty reply, a
    // failure or termination.
    FLink->ResetPackNum(0);
    // Ending through FTerminated leaves the last successful result in Result.
    for (std::uint32_t counter = 0; !FTerminated; ++counter) {
      TBytes buf;
      Result = FLink->SendBuffer(CommandID, buf, counter, 0, 15000, 3, kReadEcrId);
      if (Result.Code != rcSuccess || buf.empty()) return;
    }
  } catch (const std::exception& e) {
    SetResult(rcError, std::string("Read Receipt ") + e.what(), 0, Result);
  }
}

// --------------------------------------------------------- manual operations

TResult TManager::AllVoid(bool bManual) {
  return RunSimple(*this, ckAllVoid, kAllVoidTexts, bManual);
}

TResult TManager::Connect(bool bManual) {
  return RunSimple(*this, ckConnect, kConnectTexts, bManual);
}

TResult TManager::DisConnnect(bool bManual) {
  return RunSimple(*this, ckDisConnect, kDisConnectTexts, bManual);
}

TResult TManager::CloseReceipt() {
  return RunSimple(*this, ckCloseReceipt, kCloseReceiptTexts, true);
}

void TManager::StoreLastClerk(TIniConfig& Config) {
  // The last clerk is only a convenience: a Config.Ini that cannot be
  // written must not fail the login the register has accepted.
  try {
    Config.WriteConfig();
    // FConfigWriteFailed makes the failure and the recovery each logged once, not on every login.
    if (FConfigWriteFailed) AddLog(llInfor, "Config.Ini is written again", true);
    FConfigWriteFailed = false;
  } catch (const std::exception& e) {
    if (!FConfigWriteFailed)
      AddLog(llError, Format("%s; the last clerk is kept in memory only", e.what()), true);
    FConfigWriteFailed = true;
  }
}

TResult TManager::Login(std::int32_t AClerkID, std::int32_t APassWord, bool bManual) {
  TResult result;
  if (bManual && !Lock()) {
    SetResult(rcError, Format("%s %s", "Login", kError), 0, result);
    return result;
  }
  TManualLock release(*this, bManual);
  TIniConfig& config = GetConfig();
  // A zero password is replaced by the one stored for the clerk, while the zero itself is what is
  // saved as LastClerkPassWord.
  std::int32_t password = APassWord;
  {
    // The window may be applying new settings: WriteConfig stores them all.
    const auto hold = config.Hold();
    config.LastClerkID = AClerkID;
    config.LastClerkPassWord = APassWord;
    StoreLastClerk(config);
    if (password == 0) password = config.GetPassWord(AClerkID);
  }
  const TPackedData item =
      FPacker->PackClerkData({std::to_string(AClerkID), std::to_string(password)});
  // Sent with pack number 0; the status check after a login is done by LoginItem, not here.
  return SendItem(item, 0);
}

}  // namespace danvore
