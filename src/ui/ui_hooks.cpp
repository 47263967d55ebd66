/*
 * Builds the default hooks from Qt dialogs and the platform layer, and keeps one process-wide set,
 * made on first use, which tests overwrite through the reference Hooks returns.
 */
#include "ui/ui_hooks.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include "platform/process.h"
#include "platform/serial.h"
#include "ui/app_title.h"
#include "ui/texts.h"
#include "ui/timed_question.h"

namespace danvore::ui {

TUiHooks DefaultHooks() {
  TUiHooks hooks;
  hooks.ShowMessage = [](QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QString::fromStdString(ApplicationTitle()), text);
  };
  hooks.ShowInfo = [](QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox::information(parent, caption, text);
  };
  hooks.AskYesNo = &AskYesNoTimed;
  hooks.PickFolder = [](QWidget* parent, const QString& title, const QString& startDir) {
    // A start folder that is empty or does not exist is dropped, leaving the dialog its own
    // starting place.
    const QString start = QDir(startDir).exists() && !startDir.isEmpty() ? startDir : QString();
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
  };
  hooks.ListPorts = [] { return platform::ListSerialPorts(); };
  // The new copy gets kRestartArgument, so its start is not refused while this copy still holds
  // the locks.
  hooks.Restart = [] { platform::RestartSelf(kRestartArgument); };
  hooks.TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  hooks.ExitNow = [](int code) { platform::ExitProcessNow(code); };
  return hooks;
}

TUiHooks& Hooks() {
  static TUiHooks hooks = DefaultHooks();
  return hooks;
}

}  // namespace danvore::ui
