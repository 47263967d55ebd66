// TfrmMain: the settings window of the bridge with the manual operations,
// the log pane and the tray icon. Creating it starts the logger and the
// worker; destroying it stops them in that order. Manual operations run off
// the user-interface thread, one at a time, with a status line; Apply and
// Exit let the file in hand finish before the restart or the end.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace danvore {
class TManager;
}

namespace danvore::ui {

class TBackgroundJob;
class TLogPane;
class TQtOperatorPrompt;
struct TSettingsForm;

// A pick-only list that tells before it drops down.
class TDropDownList : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> BeforeDropDown;
  void showPopup() override;
};

// Where the transport is chosen: FConnType and ConnKind use these values.
enum TConnType : int { ctSerial = 0, ctEthernet = 1, ctUsb = 2 };

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the controls and runs the creation step (configuration, logger,
  // worker). The window is not shown: see StartShown.
  explicit TfrmMain(QWidget* Parent = nullptr);
  ~TfrmMain() override;

  // Whether the entry shows the window at start: with no watched folder, or
  // when the desktop has no system tray to bring it back from.
  bool StartShown() const { return FStartShown; }
  bool TrayAvailable() const { return FTrayAvailable; }
  int ConnType() const { return FConnType; }
  bool Active() const { return FActive; }
  TManager* Manager() const { return FManager.get(); }
  TQtOperatorPrompt* Prompt() const { return FPrompt.get(); }
  // A manual operation runs.
  bool OperationRunning() const;
  // Apply or Exit waits for the file in hand, or has ended the bridge.
  bool Closing() const { return FClosing; }

  // How long Apply and Exit wait for the file in hand before they stop it
  // (it is then taken again at the next start).
  int ShutdownWaitMs = 60000;

  void SetConnType(int AType);
  void FillPortNames();
  // Stops the worker, then the logger, and hides the tray icon. Runs once;
  // the destructor runs it when the entry has not.
  void FormDestroy();
  // The settings form as the controls show it.
  TSettingsForm SettingsForm() const;

  // --- Handlers of the controls.
  void rbEthernetClick();
  void bedtPathPropertiesButtonClick();
  void btnApplyClick();
  void btnCheckConnClick();
  void btnCloseReceiptClick();
  void btnAllVoidClick();
  void btnXReportClick();
  void btnZReportClick();
  void btnAboutClick();
  void btnCloseClick();
  void miCloseClick();
  void miSettingClick();
  void TrayIconDblClick();
  void TimerLogTimer();

  // --- Controls, named as their object names.
  QToolButton* btnCheckConn;
  QToolButton* btnCloseReceipt;
  QToolButton* btnAllVoid;
  QToolButton* btnXReport;
  QToolButton* btnZReport;
  QToolButton* btnAbout;
  QToolButton* btnApply;
  QToolButton* btnClose;
  QRadioButton* rbUSB;
  QRadioButton* rbSerialPort;
  QRadioButton* rbEthernet;
  TDropDownList* cbbPortNames;
  QComboBox* cbbBaudRate;
  QLineEdit* meIPAddress;
  QLineEdit* cePort;
  QComboBox* cbbInEncoding;
  QComboBox* cbbOutEncoding;
  QLineEdit* bedtPath;
  QToolButton* bedtPathButton;
  QComboBox* cbbDecimalSymbol;
  QCheckBox* cbAllVoidBeforeExecute;
  QCheckBox* chkStartWithWindows;
  QCheckBox* chkClearFiles;
  TLogPane* txtLog;
  // The status line: the operation that runs and for how long, or how the
  // last one ended.
  QLabel* lbStatus;
  QSystemTrayIcon* TrayIcon;
  QMenu* pmTray;
  QAction* miSetting;
  QAction* miClose;
  QTimer* TimerLog;
  QTimer* TimerStatus;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  QWidget* CreateRibbon();
  QWidget* CreateSettingsPane();
  QGroupBox* CreateCommunicationGroup();
  QWidget* CreateEncodingGroup();
  QWidget* CreateOptionsGroup();
  QWidget* CreateLogPane();
  void CreateTray();
  QToolButton* RibbonButton(const char* Name, const char* Caption, int Icon);

  void FormCreate();
  void ShowStoredTransport();
  void ShowStoredOptions();
  void StartWorker();
  void NoteMissingTray();
  void SetOperationsEnabled(bool Enabled);
  // Checks a copy of the settings; the configuration changes only when every
  // check passed. False when refused (the refusal is shown); throws when the
  // start with the session or Config.Ini cannot be written.
  bool ApplySettings();
  void RefuseSettings(const char* Message, QWidget* Focus);
  QWidget* FieldControl(int Field) const;
  void RunManual(QToolButton* Button, const std::function<TResult(TManager&)>& Operation);
  // Asks the worker to pause and waits, off the user-interface thread and at
  // most ShutdownWaitMs, until no file is in hand. True when none was (Then
  // does not run); otherwise Then runs once the wait is over.
  bool WaitForFileInHand(const char* What, std::function<void()> Then);
  void FinishApply();
  // Ends the questions, the background work, the worker and the logger.
  void StopBridge();
  // After a failed restart: the bridge runs on with the saved settings.
  void ResumeBridge();
  void BeginStatus(const QString& What);
  void EndStatus(const QString& Outcome);
  void UpdateStatus();
  void ShowFromTray();
  void UpdateLogTimer();

  int FConnType = ctSerial;
  bool FActive = false;
  bool FStartShown = false;
  bool FTrayAvailable = false;
  bool FDestroyed = false;
  bool FClosing = false;
  // Exit has waited for the file in hand: the close may go through.
  bool FMayClose = false;
  QString FStatusWhat;
  QElapsedTimer FStatusClock;
  TBackgroundJob* FManualJob;
  TBackgroundJob* FWaitJob;
  std::unique_ptr<TQtOperatorPrompt> FPrompt;
  std::unique_ptr<TManager> FManager;
};

}  // namespace danvore::ui
