#include "ui/background_job.h"

#include <utility>

namespace danvore::ui {

TBackgroundJob::TBackgroundJob(QObject* Parent) : QObject(Parent) {}

TBackgroundJob::~TBackgroundJob() {
  Join();
}

bool TBackgroundJob::Start(std::function<void()> Work, std::function<void()> Then) {
  if (FRunning) return false;
  // A job that ended without its Then (joined) leaves its thread behind.
  if (FThread.joinable()) FThread.join();
  FRunning = true;
  FThen = std::move(Then);
  const std::uint64_t generation = ++FGeneration;
  FThread = std::thread([this, generation, work = std::move(Work)] {
    work();
    FReturned.store(generation, std::memory_order_release);
    // Queued: run on this object's thread. The destructor joins this thread
    // first, so the object is still there.
    QMetaObject::invokeMethod(this, "WorkReturned", Qt::QueuedConnection);
  });
  return true;
}

void TBackgroundJob::WorkReturned() {
  Finish(FReturned.load(std::memory_order_acquire));
}

void TBackgroundJob::Finish(std::uint64_t Generation) {
  if (!FRunning || Generation != FGeneration) return;
  if (FThread.joinable()) FThread.join();
  FRunning = false;
  const std::function<void()> then = std::move(FThen);
  FThen = nullptr;
  if (then) then();
}

void TBackgroundJob::Join() {
  if (FThread.joinable()) FThread.join();
  FRunning = false;
  FThen = nullptr;
}

}  // namespace danvore::ui
