/*
 * Builds the text of a manual operation's result box. Cause maps a failed result's code to an
 * explanation, looking up register error numbers in the hint table, and OutcomeText puts that
 * cause after the result's own message.
 */
#include "ui/outcome_text.h"

#include "core/format.h"
#include "ui/texts.h"

namespace danvore::ui {

namespace {

struct THint {
  int Number;
  const char* Text;
};

// The register's error numbers that an operator meets at the manual
// operations.
constexpr THint kHints[] = {
    {14, "the register wants the connect command first (Check connection)"},
    {20, "no receipt is open"},
    {21, "a receipt is open"},
    {22, "a payment has started on the open receipt"},
};

// Only register errors with a known number, time-outs and connection failures get a cause; any
// other code gives none.
std::string Cause(const TResult& Result) {
  switch (Result.Code) {
    case rcEVastel: {
      const std::string hint = RegisterErrorHint(Result.ExParams);
      return hint.empty() ? std::string() : Format(kRegisterErrorPattern, Result.ExParams, hint);
    }
    case rcTimeOut:
      return kNoAnswerCause;
    case rcEConnect:
      return kNoLinkCause;
    default:
      return std::string();
  }
}

}  // namespace

std::string RegisterErrorHint(int Number) {
  for (const THint& hint : kHints)
    if (hint.Number == Number) return hint.Text;
  return std::string();
}

std::string OutcomeText(const TResult& Result) {
  if (Result.Code == rcSuccess) return kOk;
  const std::string cause = Cause(Result);
  // With no message the cause stands alone, and with neither the generic error text is used.
  if (Result.Msg.empty()) return cause.empty() ? std::string(kError) : cause;
  // A message and a cause give two lines: the message, then the cause.
  return cause.empty() ? Result.Msg : Result.Msg + "\n" + cause;
}

}  // namespace danvore::ui
