// The named events of a console program on Windows: its stop, and the
// report that it runs.
#pragma once

#include <string>

namespace danvore::platform {

// "Local\\DanvoreStop-<process id>": setting it stops that process like
// Ctrl+C (WaitForStopSignal of signals.h).
std::wstring StopEventName(int processId);

// "Local\\DanvoreRunning-<process id>": ReportRunning (signals.h) sets it
// when the program that started this one has made it.
std::wstring RunningEventName(int processId);

}  // namespace danvore::platform
