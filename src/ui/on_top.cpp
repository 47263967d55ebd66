/*
 * Keeps a window above other windows and raises, activates and flags it so the operator notices
 * it.
 */
#include "ui/on_top.h"

#include <QApplication>
#include <QWidget>

namespace danvore::ui {

void StayOnTop(QWidget* Window) {
  Window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void BringToFront(QWidget* Window) {
  Window->raise();
  Window->activateWindow();
  QApplication::alert(Window);
}

}  // namespace danvore::ui
