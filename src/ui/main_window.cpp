/*
 * Builds the main window, starts the bridge behind it and governs its visibility, tray and
 * closing. The constructor builds the ribbon, settings pane, log pane, tray icon and two timers,
 * then runs FormCreate, which starts the logger, reads the configuration, shows the stored values
 * in the controls and only then starts the worker from what those controls show. FActive gates the
 * log timer and FTrayAvailable decides whether minimizing hides into the tray. FMayClose and
 * FClosing make closeEvent wait for the file in hand before the application quits. FormDestroy
 * runs once, from the entry or the destructor.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include "core/config.h"
#include "core/logger.h"
#include "encoding/text_encoding.h"
#include "manager/bridge.h"
#include "manager/manager.h"
#include "manager/question_policy.h"
#include "platform/serial.h"
#include "ui/about.h"
#include "ui/app_title.h"
#include "ui/artwork.h"
#include "ui/background_job.h"
#include "ui/log_pane.h"
#include "ui/qt_operator_prompt.h"
#include "ui/qt_text.h"
#include "ui/settings_check.h"
#include "ui/texts.h"
#include "ui/ui_hooks.h"

namespace danvore::ui {

namespace {

// After each refresh TimerLogTimer stops and restarts this timer, so the second is counted from
// the end of one refresh to the start of the next.
constexpr int kLogTickMs = 1000;
// A quarter second keeps the seconds count on the status line close to the real elapsed time.
constexpr int kStatusTickMs = 250;
const QColor kMaroon(0x80, 0x00, 0x00);

// The palette is copied from the parent on every call, so making a field editable again also
// undoes an earlier read-only look.
void SetFieldLook(QLineEdit* field, bool editable) {
  field->setReadOnly(!editable);
  QPalette palette = field->parentWidget()->palette();
  if (!editable) {
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, kMaroon);
  }
  field->setPalette(palette);
}

}  // namespace

// cbbPortNames uses this hook to relist the ports each time it opens; FillPortNames then clears
// the pick, so the operator chooses again from the fresh list.
void TDropDownList::showPopup() {
  if (BeforeDropDown) BeforeDropDown();
  QComboBox::showPopup();
}

// The controls, timers and FPrompt must all exist before FormCreate runs, because it fills and
// reads them and hands the prompt to the worker.
TfrmMain::TfrmMain(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName(QStringLiteral("frmMain"));
  setMenuWidget(CreateRibbon());
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  QWidget* settings = CreateSettingsPane();
  // The settings never squeeze: the window grows to hold them instead.
  settings->setMinimumHeight(settings->sizeHint().height());
  splitter->addWidget(settings);
  splitter->addWidget(CreateLogPane());
  // Extra width goes to the log pane; the settings pane is also capped at 600 pixels wide.
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);
  setStatusBar(new QStatusBar(this));
  lbStatus = new QLabel(statusBar());
  lbStatus->setObjectName(QStringLiteral("lbStatus"));
  statusBar()->addWidget(lbStatus, 1);
  CreateTray();
  TimerLog = new QTimer(this);
  TimerLog->setObjectName(QStringLiteral("TimerLog"));
  TimerLog->setInterval(kLogTickMs);
  connect(TimerLog, &QTimer::timeout, this, &TfrmMain::TimerLogTimer);
  TimerStatus = new QTimer(this);
  TimerStatus->setObjectName(QStringLiteral("TimerStatus"));
  TimerStatus->setInterval(kStatusTickMs);
  connect(TimerStatus, &QTimer::timeout, this, &TfrmMain::UpdateStatus);
  FManualJob = new TBackgroundJob(this);
  FWaitJob = new TBackgroundJob(this);
  // Each dimension takes the larger value: with a layout hint of 900x600, least is 900x600 and the
  // window opens at 1056x600.
  const QSize least = minimumSizeHint().expandedTo(QSize(856, 521));
  setMinimumSize(least);
  resize(QSize(1056, 521).expandedTo(least));
  // Centres the window on the primary screen's free area; with no primary screen it stays where it
  // was placed.
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FPrompt = std::make_unique<TQtOperatorPrompt>(this);
  FormCreate();
}

TfrmMain::~TfrmMain() {
  FormDestroy();
}

// --- Creation and destruction.

void TfrmMain::FormCreate() {
  // Set before anything can fail, so the log timer runs even when the logger does not start.
  FActive = true;
  TIniConfig& config = GetConfig();
  config.AppRunning = true;
  try {
    GLogger = std::make_unique<TLogger>(std::string());
  } catch (const std::exception& e) {
    // Nothing else can start without the log: the window stays reachable
    // with only About and Exit.
    Hooks().ShowMessage(this, Text(e.what()));
    SetOperationsEnabled(false);
    // With the logger missing the window must be shown, or the message and Exit could not be
    // reached.
    FStartShown = true;
    return;
  }
  setWindowTitle(Text(ApplicationTitle()));
  setWindowIcon(ApplicationIcon());
  TrayIcon->setIcon(ApplicationIcon());
  TrayIcon->setToolTip(windowTitle());
  // Asked once. The answer decides whether minimizing hides the window and whether it is shown at
  // start.
  FTrayAvailable = Hooks().TrayAvailable();
  if (FTrayAvailable) TrayIcon->show();
  // The ports are listed before the stored transport is shown, so findText can match the stored
  // port name.
  FillPortNames();
  config.ReadConfig();
  FPrompt->SetPolicy(QuestionPolicyFromConfig(config));
  SetConnType(config.ConnKind);
  ShowStoredTransport();
  ShowStoredOptions();
  StartWorker();
  // An empty watched folder, for example, shows the window so the operator can set one.
  FStartShown = config.SourceDataPath.empty() || !FTrayAvailable;
  if (!FTrayAvailable) NoteMissingTray();
  LogStarted(config);
}

void TfrmMain::ShowStoredTransport() {
  const TIniConfig& config = GetConfig();
  if (config.ConnKind == ctSerial) {
    rbSerialPort->setChecked(true);
    // findText gives -1 when the stored port is not listed now, which leaves no port selected.
    // MatchFixedString ignores case.
    cbbPortNames->setCurrentIndex(cbbPortNames->findText(Text(config.Host), Qt::MatchFixedString));
    cbbBaudRate->setCurrentIndex(
        cbbBaudRate->findText(QString::number(config.Port), Qt::MatchFixedString));
  } else if (config.ConnKind == ctUsb) {
    rbUSB->setChecked(true);
  } else {
    rbEthernet->setChecked(true);
    meIPAddress->setText(Text(config.Host));
    cePort->setText(QString::number(config.Port));
  }
  rbEthernetClick();
}

void TfrmMain::ShowStoredOptions() {
  const TIniConfig& config = GetConfig();
  // The positions the worker reads the same names to.
  cbbInEncoding->setCurrentIndex(EncodingPosition(config.InEncodingName));
  cbbOutEncoding->setCurrentIndex(EncodingPosition(config.OutEncodingName));
  bedtPath->setText(Text(config.SourceDataPath));
  chkStartWithWindows->setChecked(config.BootWithWindow);
  const bool known = config.DecimalType == dtComma || config.DecimalType == dtDot;
  // A decimal type that is neither comma nor dot leaves the list with no selection.
  cbbDecimalSymbol->setCurrentIndex(known ? config.DecimalType : -1);
  cbAllVoidBeforeExecute->setChecked(config.AllVoidBeforeProcessFile);
}

void TfrmMain::StartWorker() {
  // The worker takes the settings as the controls show them.
  FManager = MakeWorker(Selected(cbbDecimalSymbol) == Text(kDot) ? dtDot : dtComma,
                        cbbInEncoding->currentIndex(), cbbOutEncoding->currentIndex(), GetConfig(),
                        FPrompt.get());
  FManager->Start();
}

void TfrmMain::NoteMissingTray() {
  AddLog(llWarning, "No system tray on this desktop: the window stays on screen", true);
}

// About and Close are not in this list, so they stay usable when the operations are disabled.
void TfrmMain::SetOperationsEnabled(bool Enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{btnCheckConn, btnCloseReceipt, btnAllVoid,
                                                          btnXReport, btnZReport, btnApply})
    control->setEnabled(Enabled);
}

void TfrmMain::FormDestroy() {
  // Guards against a second run when the entry called FormDestroy and the destructor follows.
  if (FDestroyed) return;
  FDestroyed = true;
  StopBridge();
  TrayIcon->hide();
}

void TfrmMain::StopBridge() {
  // A question the worker or an operation waits for would keep it from
  // ending; an operation ends at once once the application stops running.
  FPrompt->Abort();
  // Both jobs hold a raw pointer to the worker, so they are joined before StopWorkerAndLogger ends
  // it.
  FManualJob->Join();
  FWaitJob->Join();
  TimerStatus->stop();
  StopWorkerAndLogger(FManager);
}

// --- Transport choice.

void TfrmMain::SetConnType(int AType) {
  FConnType = AType;
  // An out-of-range kind is still stored, but the controls keep their current state.
  if (AType < ctSerial || AType > ctUsb) return;
  const bool serial = AType == ctSerial;
  const bool ethernet = AType == ctEthernet;
  cbbPortNames->setEnabled(serial);
  cbbBaudRate->setEnabled(serial);
  // The serial lists are enabled only for serial, and the address fields are editable only for
  // Ethernet; USB gets neither.
  SetFieldLook(meIPAddress, ethernet);
  SetFieldLook(cePort, ethernet);
}

// Shared by all three radio buttons; it reads which one is checked and falls back to serial when
// neither Ethernet nor USB is.
void TfrmMain::rbEthernetClick() {
  if (rbEthernet->isChecked()) {
    SetConnType(ctEthernet);
  } else if (rbUSB->isChecked()) {
    SetConnType(ctUsb);
  } else {
    SetConnType(ctSerial);
  }
}

void TfrmMain::FillPortNames() {
  std::vector<std::string> names = Hooks().ListPorts();
  platform::SortPortNames(names);
  cbbPortNames->clear();
  for (const std::string& name : names)
    cbbPortNames->addItem(Text(name));
  cbbPortNames->setCurrentIndex(-1);
}

TSettingsForm TfrmMain::SettingsForm() const {
  TSettingsForm form;
  form.ConnType = FConnType;
  form.Address = meIPAddress->text().toStdString();
  form.AddressWhole = meIPAddress->hasAcceptableInput();
  form.PortText = cePort->text().toStdString();
  form.PortName = Selected(cbbPortNames).toStdString();
  form.BaudRate = Selected(cbbBaudRate).toStdString();
  form.InEncoding = Selected(cbbInEncoding).toStdString();
  form.OutEncoding = Selected(cbbOutEncoding).toStdString();
  form.Path = bedtPath->text().trimmed().toStdString();
  form.Decimal = cbbDecimalSymbol->currentIndex();
  form.AllVoid = cbAllVoidBeforeExecute->isChecked();
  form.ClearFiles = chkClearFiles->isChecked();
  form.Boot = chkStartWithWindows->isChecked();
  return form;
}

// Maps a refused field to its control so RefuseSettings can focus it; unknown fields give nullptr
// and nothing takes focus.
QWidget* TfrmMain::FieldControl(int Field) const {
  switch (Field) {
    case sfAddress:
      return meIPAddress;
    case sfPort:
      return cePort;
    case sfPortName:
      return cbbPortNames;
    case sfBaudRate:
      return cbbBaudRate;
    case sfInEncoding:
      return cbbInEncoding;
    case sfOutEncoding:
      return cbbOutEncoding;
    case sfPath:
      return bedtPath;
    case sfDecimal:
      return cbbDecimalSymbol;
    default:
      return nullptr;
  }
}

void TfrmMain::bedtPathPropertiesButtonClick() {
  const QString folder = Hooks().PickFolder(this, Text(kFolderPickerTitle), bedtPath->text());
  // A cancelled picker returns an empty string, which keeps the current path.
  if (!folder.isEmpty()) bedtPath->setText(folder);
}

void TfrmMain::btnAboutClick() {
  ShowAbout();
}

// --- Visibility, tray and closing.

void TfrmMain::btnCloseClick() {
  close();
}

void TfrmMain::miCloseClick() {
  close();
}

void TfrmMain::miSettingClick() {
  ShowFromTray();
}

void TfrmMain::TrayIconDblClick() {
  ShowFromTray();
}

void TfrmMain::ShowFromTray() {
  showNormal();
  raise();
  activateWindow();
  // After a close has begun, FActive is false and the log stays still.
  if (FActive) TimerLog->start();
}

void TfrmMain::TimerLogTimer() {
  // Stopping first keeps the timer from firing again while Refresh runs. Restarting only while
  // active lets a close stop the timer for good.
  TimerLog->stop();
  txtLog->Refresh(GMainFormLog);
  if (FActive) TimerLog->start();
}

void TfrmMain::UpdateLogTimer() {
  // Hidden or minimized, the pane copies nothing. The next Refresh copies everything added since
  // the last one and notes lines that left the log meanwhile.
  if (FActive && isVisible() && !isMinimized()) {
    if (!TimerLog->isActive()) TimerLog->start();
  } else {
    TimerLog->stop();
  }
}

void TfrmMain::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  UpdateLogTimer();
}

void TfrmMain::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  // Only minimizing or restoring matters. The hide is queued with a zero timer so it runs after
  // this state change has been handled.
  if (Event->type() != QEvent::WindowStateChange) return;
  UpdateLogTimer();
  // Into the tray; without one the window stays reachable on the task bar.
  if (isMinimized() && FTrayAvailable) QTimer::singleShot(0, this, &QWidget::hide);
}

void TfrmMain::closeEvent(QCloseEvent* Event) {
  // The first close is refused. When no file is in hand, the wait returns true and the close goes
  // on at once. Otherwise the callback sets FMayClose and closes again, and that second close
  // passes.
  if (!FMayClose) {
    Event->ignore();
    // A close request during any wait, Apply's restart wait included, is ignored.
    if (FClosing) return;
    if (!WaitForFileInHand(kWaitExit, [this] {
          FMayClose = true;
          close();
        }))
      return;
    FMayClose = true;
  }
  // Cleared before quitting so the log and show handlers no longer restart the log timer.
  FActive = false;
  GetConfig().AppRunning = false;
  TimerLog->stop();
  Event->accept();
  QApplication::quit();
}

}  // namespace danvore::ui
