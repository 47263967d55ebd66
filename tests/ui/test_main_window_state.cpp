/*
 * Tests the main window's state from creation onward. Each window is built by Create from a
 * configuration file the test writes first, with the hooks giving the port list and whether a tray
 * exists. The tests check the transport controls for each connection kind, how stored settings
 * select the radio buttons, lists and the worker's options, the port and encoding lists and the
 * address validator. They also cover the log pane fed by timer ticks, even while the log is held
 * or a thread writes, the tray and minimise behaviour, closing, destruction, and a logger that
 * fails to start.
 */
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <string>
#include <thread>

#include "encoding/text_encoding.h"
#include "main_window_fixture.h"
#include "manager/manager.h"
#include "ui/app_title.h"
#include "ui/texts.h"

namespace danvore::ui {
namespace {

QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The text colour expected in the address and port fields while they are read-only.
const QColor kMaroon(0x80, 0x00, 0x00);

struct TConnTypeCase {
  int Type;
  bool ListsEnabled;
  bool FieldsEditable;
};

// Serial enables the port and speed lists and makes the fields read-only; ethernet does the
// reverse; USB does neither. Read-only fields show maroon text on the window's Button colour,
// editable ones the window's Base colour.
TEST_F(MainWindowTest, SetConnTypeEnablesTheControlsOfTheTransport) {
  const TConnTypeCase cases[] = {
      {ctSerial, true, false},
      {ctEthernet, false, true},
      {ctUsb, false, false},
  };
  TfrmMain& w = Create();
  for (const TConnTypeCase& c : cases) {
    SCOPED_TRACE(c.Type);
    w.SetConnType(c.Type);
    EXPECT_EQ(w.ConnType(), c.Type);
    EXPECT_EQ(w.cbbPortNames->isEnabled(), c.ListsEnabled);
    EXPECT_EQ(w.cbbBaudRate->isEnabled(), c.ListsEnabled);
    for (QLineEdit* field : {w.meIPAddress, w.cePort}) {
      EXPECT_EQ(field->isReadOnly(), !c.FieldsEditable);
      const QPalette& look = field->palette();
      if (c.FieldsEditable) {
        EXPECT_NE(look.color(QPalette::Text), kMaroon);
        EXPECT_EQ(look.color(QPalette::Base), w.palette().color(QPalette::Base));
      } else {
        EXPECT_EQ(look.color(QPalette::Text), kMaroon);
        EXPECT_EQ(look.color(QPalette::Base), w.palette().color(QPalette::Button));
      }
    }
  }
}

// An unknown kind is stored as it is, while the controls keep the state that ethernet gave them.
TEST_F(MainWindowTest, SetConnTypeOfAnUnknownKindChangesNoControl) {
  TfrmMain& w = Create();
  w.SetConnType(ctEthernet);
  w.SetConnType(7);
  EXPECT_EQ(w.ConnType(), 7);
  EXPECT_FALSE(w.cbbPortNames->isEnabled());
  EXPECT_FALSE(w.meIPAddress->isReadOnly());
}

TEST_F(MainWindowTest, ChoosingATransportRunsSetConnType) {
  TfrmMain& w = Create();
  w.rbUSB->click();
  EXPECT_EQ(w.ConnType(), ctUsb);
  w.rbEthernet->click();
  EXPECT_EQ(w.ConnType(), ctEthernet);
  w.rbSerialPort->click();
  EXPECT_EQ(w.ConnType(), ctSerial);
  EXPECT_TRUE(w.cbbPortNames->isEnabled());
}

// Choice is a pointer to a member, so each case names the radio button that must be checked; empty
// strings mean no text or no selection.
struct TStoredTransport {
  const char* Keys;
  QRadioButton* TfrmMain::*Choice;
  int ConnType;
  const char* Address;
  const char* PortText;
  const char* PortName;
  const char* Speed;
};

TEST_F(MainWindowTest, CreationShowsTheStoredTransport) {
  // "com2" finds COM2 without regard to case; COM9 is not among the hook's ports and 1234 is not a
  // listed speed, so nothing is selected; kind 3 shows as ethernet; the USB and ethernet cases
  // show speed 9600.
  const TStoredTransport cases[] = {
      {"ConnKind=0\nHost=com2\nPort=19200\n", &TfrmMain::rbSerialPort, ctSerial, "", "", "COM2",
       "19200"},
      {"ConnKind=0\nHost=COM9\nPort=1234\n", &TfrmMain::rbSerialPort, ctSerial, "", "", "", ""},
      {"ConnKind=2\nHost=22352\nPort=1155\n", &TfrmMain::rbUSB, ctUsb, "", "", "", "9600"},
      {"ConnKind=1\nHost=10.0.0.7\nPort=6000\n", &TfrmMain::rbEthernet, ctEthernet, "10.0.0.7",
       "6000", "", "9600"},
      {"ConnKind=3\nHost=192.168.1.20\nPort=6001\n", &TfrmMain::rbEthernet, ctEthernet,
       "192.168.1.20", "6001", "", "9600"},
  };
  for (const TStoredTransport& c : cases) {
    SCOPED_TRACE(c.Keys);
    FWindow.reset();
    FreeConfig();
    FFolder.WriteConfig(c.Keys);
    TfrmMain& w = Create();
    EXPECT_TRUE((w.*c.Choice)->isChecked());
    EXPECT_EQ(w.ConnType(), c.ConnType);
    EXPECT_EQ(w.meIPAddress->text(), Q(c.Address));
    EXPECT_EQ(w.cePort->text(), Q(c.PortText));
    // A list with no selection reads as an empty string, so it compares equal to an empty expected
    // value.
    EXPECT_EQ(w.cbbPortNames->currentIndex() < 0 ? QString() : w.cbbPortNames->currentText(),
              Q(c.PortName));
    EXPECT_EQ(w.cbbBaudRate->currentIndex() < 0 ? QString() : w.cbbBaudRate->currentText(),
              Q(c.Speed));
  }
}

struct TStoredOptions {
  const char* Keys;
  int InIndex;
  int OutIndex;
  int DecimalIndex;
  TDecimalType WorkerDecimal;
  int WorkerInCodePage;
};

TEST_F(MainWindowTest, CreationSelectsEncodingsAndDecimalSymbolWithoutRegardToCase) {
  // "ascii" and "DEFAULT" match without regard to case; UTF-16 and an empty name select nothing
  // (-1), and so does DecimalType 7, though the worker then gets dtComma.
  const TStoredOptions cases[] = {
      {"InEncodingName=ascii\nOutEncodingName=1253\nDecimalType=1\n", 1, 4, 1, dtDot, 20127},
      {"InEncodingName=DEFAULT\nOutEncodingName=437\nDecimalType=0\n", 0, 2, 0, dtComma, 0},
      {"InEncodingName=UTF-16\nOutEncodingName=\nDecimalType=7\n", -1, -1, -1, dtComma, 0},
  };
  for (const TStoredOptions& c : cases) {
    SCOPED_TRACE(c.Keys);
    FWindow.reset();
    FreeConfig();
    FFolder.WriteConfig(c.Keys);
    TfrmMain& w = Create();
    EXPECT_EQ(w.cbbInEncoding->currentIndex(), c.InIndex);
    EXPECT_EQ(w.cbbOutEncoding->currentIndex(), c.OutIndex);
    EXPECT_EQ(w.cbbDecimalSymbol->currentIndex(), c.DecimalIndex);
    ASSERT_NE(w.Manager(), nullptr);
    EXPECT_EQ(w.Manager()->DecimalType(), c.WorkerDecimal);
    EXPECT_EQ(w.Manager()->InEncoding()->CodePage(), c.WorkerInCodePage);
  }
}

// Choosing the stored unknown name again must still be refused as an empty input encoding, with
// the focus on its list.
TEST_F(MainWindowTest, UnknownInputEncodingStopsTheNextApply) {
  FFolder.WriteConfig("InEncodingName=UTF-16\n");
  TfrmMain& w = Create();
  FillValid(w);
  w.cbbInEncoding->setCurrentIndex(EncodingPosition("UTF-16"));
  w.btnApplyClick();
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  EXPECT_EQ(FHooks.Messages[0], QStringLiteral("Input Encoding Empty!"));
  EXPECT_EQ(w.focusWidget(), w.cbbInEncoding);
}

// The answer folder reaches the worker with a "/" appended, the watched folder without one; the
// clear-files box is hidden.
TEST_F(MainWindowTest, CreationFillsTheOptionsAndHandsTheWorkerItsSettings) {
  FFolder.WriteConfig("SourceDataPath=" + FFolder.Path("in") + "\nAnswerPath=" +
                      FFolder.Path("ans") + "\nBootWithWindow=1\nAllVoidBeforeProcessFile=0\n");
  TfrmMain& w = Create();
  EXPECT_EQ(w.windowTitle(), QString::fromStdString(ApplicationTitle()));
  EXPECT_EQ(w.bedtPath->text(), QString::fromStdString(FFolder.Path("in")));
  EXPECT_TRUE(w.chkStartWithWindows->isChecked());
  EXPECT_FALSE(w.cbAllVoidBeforeExecute->isChecked());
  EXPECT_FALSE(w.chkClearFiles->isVisibleTo(&w));
  ASSERT_NE(w.Manager(), nullptr);
  EXPECT_EQ(w.Manager()->ReceiptsDir(), FFolder.Path("in"));
  EXPECT_EQ(w.Manager()->AnswerDir(), FFolder.Path("ans") + "/");
  EXPECT_EQ(w.Manager()->LineDelimiter(), "/");
  EXPECT_FALSE(w.Manager()->SuspendWork());
  EXPECT_TRUE(GetConfig().AppRunning);
  EXPECT_TRUE(w.Active());
  // No tray on the offscreen platform: the window must show at start.
  EXPECT_EQ(w.StartShown(), !w.TrayAvailable());
}

// No SourceDataPath is stored, so the worker starts suspended and the window shows at start.
TEST_F(MainWindowTest, WithoutAWatchedFolderTheWorkerPausesAndTheWindowShows) {
  TfrmMain& w = Create();
  ASSERT_NE(w.Manager(), nullptr);
  EXPECT_TRUE(w.Manager()->SuspendWork());
  EXPECT_TRUE(w.StartShown());
}

TEST_F(MainWindowTest, PortListIsSortedWithoutRegardToCaseAndRefilledOnDropDown) {
  // The duplicate COM2 is listed once, and the sort ignores case: "/" comes before letters, and
  // com1 < com10 < com2.
  FHooks.Ports = {"COM2", "com10", "COM1", "COM2", "/dev/ttyUSB0"};
  TfrmMain& w = Create();
  QStringList shown;
  for (int i = 0; i < w.cbbPortNames->count(); ++i)
    shown << w.cbbPortNames->itemText(i);
  EXPECT_EQ(shown, (QStringList{"/dev/ttyUSB0", "COM1", "com10", "COM2"}));
  // After a selection, opening the drop-down reloads the list from the hook's new ports and clears
  // the selection to -1.
  w.cbbPortNames->setCurrentIndex(1);
  FHooks.Ports = {"COM7"};
  w.show();
  w.cbbPortNames->showPopup();
  w.cbbPortNames->hidePopup();
  ASSERT_EQ(w.cbbPortNames->count(), 1);
  EXPECT_EQ(w.cbbPortNames->itemText(0), QStringLiteral("COM7"));
  EXPECT_EQ(w.cbbPortNames->currentIndex(), -1);
}

TEST_F(MainWindowTest, ControlsCarryTheirTextsAndHints) {
  TfrmMain& w = Create();
  // Each ribbon button's caption is also its tooltip.
  const std::pair<QToolButton*, const char*> buttons[] = {
      {w.btnCheckConn, kCheckConn}, {w.btnCloseReceipt, kCloseReceipt},
      {w.btnAllVoid, kAllVoid},     {w.btnXReport, kXReport},
      {w.btnZReport, kZReport},     {w.btnAbout, kAbout},
      {w.btnApply, kApply},         {w.btnClose, kClose},
  };
  for (const auto& [button, caption] : buttons) {
    EXPECT_EQ(button->text(), Q(caption));
    EXPECT_EQ(button->toolTip(), Q(caption));
  }
  EXPECT_EQ(w.miSetting->text(), Q("Σύνθεση"));
  EXPECT_EQ(w.miClose->text(), Q("Έξοδος"));
  EXPECT_TRUE(w.txtLog->isReadOnly());
  EXPECT_EQ(w.txtLog->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(w.TimerLog->interval(), 1000);
  EXPECT_EQ(w.cbbOutEncoding->currentText(), QStringLiteral("Default"));
}

TEST_F(MainWindowTest, EncodingListsEndWithUtf8AfterTheWorkersChoices) {
  TfrmMain& w = Create();
  for (const QComboBox* list : {w.cbbInEncoding, w.cbbOutEncoding}) {
    // Six entries: the worker's kEncodingChoiceCount choices in their order, with UTF-8 last at
    // index 5.
    ASSERT_EQ(list->count(), 6);
    // The positions are the worker's text encodings.
    for (int i = 0; i < kEncodingChoiceCount; ++i)
      EXPECT_EQ(list->itemText(i), QString::fromUtf8(EncodingChoices()[i]));
    EXPECT_EQ(list->itemText(5), QStringLiteral("UTF-8"));
  }
}

TEST_F(MainWindowTest, StoredUtf8EncodingIsSelectedWithoutRegardToCase) {
  // "UTF8" too: the worker and danvore-cli take it for UTF-8.
  FFolder.WriteConfig("InEncodingName=utf-8\nOutEncodingName=utf8\n");
  TfrmMain& w = Create();
  EXPECT_EQ(w.cbbInEncoding->currentIndex(), 5);
  EXPECT_EQ(w.cbbOutEncoding->currentIndex(), 5);
}

TEST_F(MainWindowTest, AddressFieldAcceptsOnlyDottedAddresses) {
  struct TAddress {
    const char* Text;
    bool Acceptable;
  };
  // Four parts of 0 to 255 each, where leading zeros pass but a first part of 0 does not; only
  // Acceptable counts as a pass.
  const TAddress cases[] = {
      {"192.168.1.20", true},    {"10.0.0.0", true},   {"255.255.255.255", true},
      {"001.002.003.004", true}, {"0.1.2.3", false},   {"256.1.1.1", false},
      {"1.2.3", false},          {"1.2.3.4.5", false}, {"a.b.c.d", false},
  };
  TfrmMain& w = Create();
  for (const TAddress& c : cases) {
    QString text = Q(c.Text);
    int pos = 0;
    EXPECT_EQ(w.meIPAddress->validator()->validate(text, pos) == QValidator::Acceptable,
              c.Acceptable)
        << c.Text;
  }
}

// --- The log pane.

bool PaneHas(const TfrmMain& w, const std::string& text) {
  return w.txtLog->toPlainText().contains(QString::fromStdString(text));
}

// Lines from AddLog reach the pane only when TimerLogTimer runs; after it the last line is at the
// end, the view is scrolled to the bottom and the timer is running.
TEST_F(MainWindowTest, LogPaneShowsTheWindowLogAfterATick) {
  TfrmMain& w = Create();
  AddLog(llInfor, "pane line one", true);
  AddLog(llError, "pane line two", true);
  EXPECT_FALSE(PaneHas(w, "pane line one"));
  w.TimerLogTimer();
  EXPECT_TRUE(PaneHas(w, "pane line one"));
  EXPECT_TRUE(PaneHas(w, "pane line two"));
  EXPECT_TRUE(w.txtLog->toPlainText().endsWith(QStringLiteral("pane line two")));
  QScrollBar* bar = w.txtLog->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(w.TimerLog->isActive());
}

// Both results are read before UnLock, so they show what the tick did while the log was held: it
// added nothing and rearmed the timer without waiting. A blocking tick would hang the test here.
TEST_F(MainWindowTest, LogTickSkipsWithoutBlockingWhileTheLogIsHeld) {
  TfrmMain& w = Create();
  GMainFormLog.Lock();
  GMainFormLog.Add("held line");
  w.TimerLogTimer();
  const bool shownWhileHeld = PaneHas(w, "held line");
  const bool rearmed = w.TimerLog->isActive();
  GMainFormLog.UnLock();
  EXPECT_FALSE(shownWhileHeld);
  EXPECT_TRUE(rearmed);
  w.TimerLogTimer();
  EXPECT_TRUE(PaneHas(w, "held line"));
}

// Showing the window starts the timer, so the line from the other thread arrives through its ticks
// while PollUntil waits.
TEST_F(MainWindowTest, LogPaneFollowsTheWorkerWhileShown) {
  TfrmMain& w = Create();
  w.show();
  EXPECT_TRUE(w.TimerLog->isActive());
  std::thread worker([] { AddLog(llInfor, "from the worker thread", true); });
  worker.join();
  EXPECT_TRUE(uitest::PollUntil([&] { return PaneHas(w, "from the worker thread"); }));
}

// The worker keeps writing until the pane has shown one of its lines, so ticks
// and writes interleave and only the window log's lock orders them.
TEST_F(MainWindowTest, LogPaneTicksWhileTheWorkerWrites) {
  TfrmMain& w = Create();
  w.show();
  std::atomic<bool> seen{false};
  // The thread writes until the pane has shown a busy line, then writes one last line, which must
  // also appear.
  std::thread worker([&] {
    for (int i = 0; !seen.load(); ++i)
      AddLog(llInfor, "busy line " + std::to_string(i), true);
    AddLog(llInfor, "last busy line", true);
  });
  const bool shown = uitest::PollUntil([&] { return PaneHas(w, "busy line "); });
  seen = true;
  worker.join();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(uitest::PollUntil([&] { return PaneHas(w, "last busy line"); }));
}

// Without a tray, minimising keeps the window visible but stops the log timer; showNormal starts
// it again.
TEST_F(MainWindowTest, MinimisingWithoutATrayKeepsTheWindowReachable) {
  TfrmMain& w = Create();
  ASSERT_FALSE(w.TrayAvailable());
  w.show();
  w.showMinimized();
  EXPECT_TRUE(uitest::PollUntil([&] { return w.isMinimized(); }));
  QApplication::processEvents();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.TimerLog->isActive());
  w.showNormal();
  EXPECT_TRUE(uitest::PollUntil([&] { return w.TimerLog->isActive(); }));
}

struct TStartCase {
  const char* Name;
  bool Tray;
  bool Folder;
  bool Shown;
};

TEST_F(MainWindowTest, StartsInTheTrayOnlyWithATrayAndAWatchedFolder) {
  // The window starts hidden only when there is both a tray and a watched folder.
  const TStartCase cases[] = {
      {"tray and folder", true, true, false},
      {"tray, no folder", true, false, true},
      {"folder, no tray", false, true, true},
      {"neither", false, false, true},
  };
  for (const TStartCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FWindow.reset();
    FreeConfig();
    FFolder.WriteConfig(c.Folder ? "SourceDataPath=" + FFolder.Path("in") + "\n" : "");
    FHooks.Tray = c.Tray;
    TfrmMain& w = Create();
    EXPECT_EQ(w.TrayAvailable(), c.Tray);
    EXPECT_EQ(w.TrayIcon->isVisible(), c.Tray);
    EXPECT_EQ(w.StartShown(), c.Shown);
  }
}

// The window starts hidden with its timer stopped; a Trigger activation changes nothing, and only
// a DoubleClick shows it and starts the timer.
TEST_F(MainWindowTest, HiddenAtStartADoubleClickOnTheTrayIconShowsTheWindow) {
  FHooks.Tray = true;
  FFolder.WriteConfig("SourceDataPath=" + FFolder.Path("in") + "\n");
  TfrmMain& w = Create();
  ASSERT_FALSE(w.StartShown());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.TimerLog->isActive());
  // A single click is no double click.
  emit w.TrayIcon->activated(QSystemTrayIcon::Trigger);
  QApplication::processEvents();
  EXPECT_FALSE(w.isVisible());
  emit w.TrayIcon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.TimerLog->isActive());
}

// With a tray, minimising hides the window and stops the timer while the icon stays; a double
// click restores it unminimised.
TEST_F(MainWindowTest, MinimisingHidesIntoTheTrayAndADoubleClickBringsItBack) {
  FHooks.Tray = true;
  TfrmMain& w = Create();
  w.show();
  ASSERT_TRUE(w.TimerLog->isActive());
  w.showMinimized();
  EXPECT_TRUE(uitest::PollUntil([&] { return !w.isVisible(); }));
  EXPECT_FALSE(w.TimerLog->isActive());
  EXPECT_TRUE(w.TrayIcon->isVisible());
  emit w.TrayIcon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isMinimized());
  EXPECT_TRUE(w.TimerLog->isActive());
}

// The window was never shown; the tray's settings entry shows it and starts the log timer.
TEST_F(MainWindowTest, TrayEntryShowsTheWindowAndStartsTheLog) {
  TfrmMain& w = Create();
  EXPECT_FALSE(w.isVisible());
  w.miSetting->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.TimerLog->isActive());
}

struct TCloser {
  const char* Name;
  std::function<void(TfrmMain&)> Close;
};

TEST_F(MainWindowTest, ClosingStopsTheApplication) {
  // Each way of closing must hide the window, leave it inactive, clear AppRunning, stop the timer
  // and write no configuration file.
  const TCloser cases[] = {
      {"ribbon", [](TfrmMain& w) { w.btnClose->click(); }},
      {"tray menu", [](TfrmMain& w) { w.miClose->trigger(); }},
      {"close box", [](TfrmMain& w) { w.close(); }},
  };
  for (const TCloser& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmMain& w = Create();
    w.show();
    c.Close(w);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Active());
    EXPECT_FALSE(GetConfig().AppRunning);
    EXPECT_FALSE(w.TimerLog->isActive());
    // No settings are saved on closing.
    EXPECT_FALSE(std::filesystem::exists(FFolder.ConfigPath()));
  }
}

// FormDestroy drops the worker and the global logger and hides the tray icon.
TEST_F(MainWindowTest, DestroyStopsTheWorkerThenTheLogger) {
  TfrmMain& w = Create();
  ASSERT_NE(GLogger, nullptr);
  w.FormDestroy();
  EXPECT_EQ(w.Manager(), nullptr);
  EXPECT_EQ(GLogger, nullptr);
  EXPECT_FALSE(w.TrayIcon->isVisible());
}

// A failed logger start gives one message beginning "Log Path is Error, ", starts no worker and
// shows the window, leaving only About and Exit enabled.
TEST_F(MainWindowTest, LoggerFailureLeavesOnlyAboutAndExit) {
  // The log folder cannot be made where a file holds its name.
  uitest::WriteText(FFolder.Path("log"), "not a folder");
  TfrmMain& w = Create();
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  EXPECT_TRUE(FHooks.Messages[0].startsWith(QStringLiteral("Log Path is Error, ")));
  EXPECT_EQ(w.Manager(), nullptr);
  EXPECT_TRUE(w.StartShown());
  for (QToolButton* b :
       {w.btnCheckConn, w.btnCloseReceipt, w.btnAllVoid, w.btnXReport, w.btnZReport, w.btnApply})
    EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(w.btnAbout->isEnabled());
  EXPECT_TRUE(w.btnClose->isEnabled());
}

}  // namespace
}  // namespace danvore::ui
