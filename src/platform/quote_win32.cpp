/*
 * Quotes arguments and joins them into a Windows command line that splits back into the same
 * arguments.
 */
#include "platform/quote_win32.h"

#include "platform/utf_win32.h"

namespace danvore::platform {

std::wstring QuoteArgument(const std::wstring& Arg) {
  if (!Arg.empty() && Arg.find_first_of(L" \t\"") == std::wstring::npos) return Arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : Arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // An empty argument becomes "" so it is not lost; before a quote n backslashes become 2n+1,
    // e.g. a\"b gives "a\\\"b".
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring JoinCommandLine(const std::string& Program, const std::vector<std::string>& Args) {
  std::wstring line = QuoteArgument(Utf8ToWide(Program));
  for (const std::string& arg : Args)
    line += L" " + QuoteArgument(Utf8ToWide(arg));
  return line;
}

}  // namespace danvore::platform
