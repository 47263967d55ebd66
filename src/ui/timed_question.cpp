/*
 * Asks a modal Yes/No question whose informative text counts down. A 250 ms timer recomputes the
 * time left from an elapsed clock and, at zero, closes the box with the default answer; AnsweredIn
 * writes the countdown line.
 */
#include "ui/timed_question.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include "core/format.h"
#include "ui/on_top.h"
#include "ui/texts.h"

namespace danvore::ui {

namespace {

constexpr int kCountdownTickMs = 250;

QString Countdown(bool Default, qint64 LeftMs) {
  return AnsweredIn(Default ? kYes : kNo, LeftMs);
}

}  // namespace

QString AnsweredIn(const char* Answer, qint64 LeftMs) {
  // The seconds are rounded up, so 1200 ms shows 2 s and 1000 ms shows 1 s.
  const long long seconds = (LeftMs + 999) / 1000;
  return QString::fromStdString(Format(kAnsweredInPattern, Answer, seconds));
}

bool AskYesNoTimed(QWidget* Parent, const QString& Text, const QString& Caption, int TimeOutMs,
                   bool Default) {
  if (TimeOutMs <= 0) return Default;
  QMessageBox box(QMessageBox::Question, Caption, Text, QMessageBox::Yes | QMessageBox::No, Parent);
  box.setDefaultButton(Default ? QMessageBox::Yes : QMessageBox::No);
  StayOnTop(&box);
  QElapsedTimer clock;
  clock.start();
  box.setInformativeText(Countdown(Default, TimeOutMs));
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &box, [&] {
    // The time left is taken from the clock, not from counted ticks, so late ticks do not stretch
    // the wait.
    const qint64 left = TimeOutMs - clock.elapsed();
    if (left > 0) {
      box.setInformativeText(Countdown(Default, left));
      return;
    }
    tick.stop();
    box.done(Default ? QMessageBox::Yes : QMessageBox::No);
  });
  tick.start(kCountdownTickMs);
  // The call is queued, so it runs only once exec has started the box's event loop.
  QTimer::singleShot(0, &box, [&box] { BringToFront(&box); });
  return box.exec() == QMessageBox::Yes;
}

}  // namespace danvore::ui
