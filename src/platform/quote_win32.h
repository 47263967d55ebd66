// Command lines of Windows programs, built so that the C runtime and
// CommandLineToArgvW split them back into the same arguments.
#pragma once

#include <string>
#include <vector>

namespace danvore::platform {

// One argument: unchanged when it has no blank, tab or quote; otherwise
// quoted, with the backslashes before a quote (and before the closing
// quote) doubled.
std::wstring QuoteArgument(const std::wstring& Arg);

// The quoted program followed by its quoted arguments (UTF-8), blank
// separated.
std::wstring JoinCommandLine(const std::string& Program, const std::vector<std::string>& Args);

}  // namespace danvore::platform
