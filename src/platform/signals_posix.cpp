#include <signal.h>
#include <time.h>

#include <cerrno>

#include "platform/signals.h"

namespace danvore::platform {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

sigset_t ReopenSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  return set;
}

// The signal taken from `set`, -1 after the time-out.
int TakeSignal(const sigset_t& set, int milliseconds) {
  struct timespec timeout {};
  timeout.tv_sec = milliseconds / 1000;
  timeout.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  for (;;) {
    const int signal = sigtimedwait(&set, nullptr, &timeout);
    if (signal >= 0 || errno != EINTR) return signal;
  }
}

}  // namespace

void CatchStopSignals() {
  // Blocked in every thread (threads inherit the mask), so the signals stay
  // pending until sigtimedwait takes them.
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool WaitForStopSignal(int milliseconds) {
  return TakeSignal(StopSignals(), milliseconds) >= 0;
}

void CatchReopenSignal() {
  const sigset_t set = ReopenSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TSignalKind WaitForSignal(int milliseconds) {
  sigset_t set = StopSignals();
  sigset_t blocked;
  // SIGHUP is waited for only when it is held back; otherwise it keeps its
  // usual effect.
  if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGHUP) == 1)
    sigaddset(&set, SIGHUP);
  const int signal = TakeSignal(set, milliseconds);
  if (signal < 0) return TSignalKind::skNone;
  return signal == SIGHUP ? TSignalKind::skReopen : TSignalKind::skStop;
}

void ReportRunning() {
  // Nobody here waits for it.
}

void StopSignalHandled() {
  // A POSIX process ends when it returns from main, not when a signal has
  // been taken: nothing waits for this.
}

}  // namespace danvore::platform
