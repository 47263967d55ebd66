// One piece of work off the user-interface thread (a manual register
// operation, the wait for the file in hand), so that the window keeps
// painting while it runs. What follows the work runs on the user-interface
// thread.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace danvore::ui {

class TBackgroundJob : public QObject {
  Q_OBJECT

 public:
  explicit TBackgroundJob(QObject* Parent = nullptr);
  // Waits for the work still running.
  ~TBackgroundJob() override;
  TBackgroundJob(const TBackgroundJob&) = delete;
  TBackgroundJob& operator=(const TBackgroundJob&) = delete;

  // Runs Work, which must not throw, on a thread of its own; Then runs on this object's thread once
  // Work has returned (unless Join came first). False, and nothing runs,
  // while an earlier job is still running.
  bool Start(std::function<void()> Work, std::function<void()> Then);
  // From Start until Then has run (or Join returned).
  bool Running() const { return FRunning; }
  // Waits until the work has returned; its Then no longer runs.
  void Join();

 private slots:
  // Posted by the work's thread once the work has returned.
  void WorkReturned();

 private:
  void Finish(std::uint64_t Generation);

  std::thread FThread;
  // Tells a late Finish of a joined job from the one of the job that runs.
  std::uint64_t FGeneration = 0;
  // The generation whose work has returned. The hand-over goes through this
  // atomic, not through data carried by the posted event: Qt's event queue
  // locks are invisible to ThreadSanitizer.
  std::atomic<std::uint64_t> FReturned{0};
  std::function<void()> FThen;
  std::atomic<bool> FRunning{false};
};

}  // namespace danvore::ui
