/*
 * Tests the Apply button of the main window with the fixture's hooks, which record messages,
 * restarts, exits and folder-picker calls. A refused setting must give exactly one message, move
 * the focus to its field, and change neither the configuration in memory nor the file. An accepted
 * set writes the file, creates the watched folder, sets or leaves out the autostart entry, and
 * asks for one restart and one exit with code 0. Further tests cover a failing autostart entry, an
 * unwritable configuration file, a failing restart and the folder picker.
 */
#include <QCheckBox>
#include <functional>

#include "main_window_fixture.h"
#include "manager/manager.h"
#include "platform/fs.h"
#include "ui/texts.h"

namespace danvore::ui {
namespace {

// The expected messages are UTF-8 literals, many of them Greek, so they are turned into QString
// with fromUtf8.
QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Types into a field character by character; each one passes the field's
// validator, as a key press would.
void Type(QLineEdit* field, const QString& text) {
  // insert runs the field's validator for each character, so a refused character is dropped:
  // "192.168.x" leaves "192.168.", as the half-typed case checks.
  for (const QChar c : text)
    field->insert(QString(c));
}

// One refused setting: Name labels failures, Change breaks exactly one field after FillValid,
// Message is the one text expected, and Focus returns the widget that must hold the focus
// afterwards.
struct TRefusal {
  const char* Name;
  std::function<void(TfrmMain&, const uitest::TProgramFolder&)> Change;
  const char* Message;
  std::function<QWidget*(TfrmMain&)> Focus;
};

TEST_F(MainWindowTest, ApplyRefusesEachMissingSettingAndMovesTheFocus) {
  // An empty, a half-typed, a three-part and an over-255 address all give the same message as an
  // empty field.
  const TRefusal cases[] = {
      {"no address", [](TfrmMain& w, auto&) { w.meIPAddress->clear(); }, "Διεύθυνση (IP) Αδειάζω!",
       [](TfrmMain& w) { return w.meIPAddress; }},
      {"half-typed address",
       [](TfrmMain& w, auto&) {
         w.meIPAddress->clear();
         Type(w.meIPAddress, QStringLiteral("192.168.x"));
         EXPECT_EQ(w.meIPAddress->text(), QStringLiteral("192.168."));
       },
       "Διεύθυνση (IP) Αδειάζω!", [](TfrmMain& w) { return w.meIPAddress; }},
      {"address with three parts", [](TfrmMain& w, auto&) { w.meIPAddress->setText("10.0.0"); },
       "Διεύθυνση (IP) Αδειάζω!", [](TfrmMain& w) { return w.meIPAddress; }},
      {"address with a part over 255",
       [](TfrmMain& w, auto&) { w.meIPAddress->setText("10.0.0.256"); }, "Διεύθυνση (IP) Αδειάζω!",
       [](TfrmMain& w) { return w.meIPAddress; }},
      {"no TCP port", [](TfrmMain& w, auto&) { w.cePort->clear(); }, "Θύρα (port) Αδειάζω!",
       [](TfrmMain& w) { return w.cePort; }},
      {"no serial port",
       [](TfrmMain& w, auto&) {
         w.rbSerialPort->click();
         w.cbbPortNames->setCurrentIndex(-1);
       },
       "Θύρα επικοινωνίας Αδειάζω!", [](TfrmMain& w) { return w.cbbPortNames; }},
      {"no speed",
       [](TfrmMain& w, auto&) {
         w.rbSerialPort->click();
         w.cbbPortNames->setCurrentIndex(1);
         w.cbbBaudRate->setCurrentIndex(-1);
       },
       "Ταχύτητα επικοινωνίας Αδειάζω!", [](TfrmMain& w) { return w.cbbBaudRate; }},
      {"no input encoding", [](TfrmMain& w, auto&) { w.cbbInEncoding->setCurrentIndex(-1); },
       "Input Encoding Empty!", [](TfrmMain& w) { return w.cbbInEncoding; }},
      {"no output encoding", [](TfrmMain& w, auto&) { w.cbbOutEncoding->setCurrentIndex(-1); },
       "Output Encoding Empty!", [](TfrmMain& w) { return w.cbbOutEncoding; }},
      {"blank folder", [](TfrmMain& w, auto&) { w.bedtPath->setText(QStringLiteral("   ")); },
       "Διαδρομή ανίχνευσης Empty!", [](TfrmMain& w) { return w.bedtPath; }},
      {"folder under a file",
       [](TfrmMain& w, const uitest::TProgramFolder& f) {
         // A plain file named "plain" means "plain/in" cannot become a folder, which gives the
         // input-error message rather than the empty one.
         uitest::WriteText(f.Path("plain"), "x");
         w.bedtPath->setText(QString::fromStdString(f.Path("plain/in")));
       },
       "Διαδρομή ανίχνευσης Σφάλμα εισόδου!", [](TfrmMain& w) { return w.bedtPath; }},
      {"no decimal symbol", [](TfrmMain& w, auto&) { w.cbbDecimalSymbol->setCurrentIndex(-1); },
       "Decimal Symbol Empty!", [](TfrmMain& w) { return w.cbbDecimalSymbol; }},
  };
  FFolder.WriteConfig("ConnKind=1\nHost=10.1.1.1\nPort=7000\nInEncodingName=737\n");
  TfrmMain& w = Create();
  w.show();
  const std::string before = Snapshot(GetConfig());
  const std::string file = uitest::ReadText(FFolder.ConfigPath());
  for (const TRefusal& c : cases) {
    // Messages are cleared per case so the size check counts only this case's messages.
    FHooks.Messages.clear();
    // Every case starts from valid settings, so only the one change from Change can cause the
    // refusal.
    FillValid(w);
    c.Change(w, FFolder);
    // The focus is put somewhere neutral first, so the focus check proves that Apply moved it.
    w.txtLog->setFocus();
    w.btnApplyClick();
    // Checked on a copy: no setting changes in memory either.
    EXPECT_EQ(Snapshot(GetConfig()), before) << c.Name;
    ASSERT_EQ(FHooks.Messages.size(), 1u) << c.Name;
    EXPECT_EQ(FHooks.Messages[0], Q(c.Message)) << c.Name;
    EXPECT_EQ(w.focusWidget(), c.Focus(w)) << c.Name;
    EXPECT_EQ(uitest::ReadText(FFolder.ConfigPath()), file) << c.Name;
    EXPECT_EQ(FHooks.Restarts, 0) << c.Name;
    EXPECT_TRUE(FHooks.Exits.empty()) << c.Name;
    EXPECT_TRUE(GetConfig().AppRunning) << c.Name;
  }
}

// The worker stores the configuration at every clerk login: a refused
// setting must not be there for it to save.
TEST_F(MainWindowTest, RefusedSettingIsNotSavedByTheWorkersNextWrite) {
  const std::function<void(TfrmMain&)> refused[] = {
      [](TfrmMain& w) {
        w.rbSerialPort->click();
        w.cbbPortNames->setCurrentIndex(-1);
      },
      [](TfrmMain& w) { w.bedtPath->setText(QStringLiteral("   ")); },
      [](TfrmMain& w) { w.cbbOutEncoding->setCurrentIndex(-1); },
  };
  for (const auto& change : refused) {
    // Each round drops the window, calls FreeConfig and writes a fresh file before Create, so
    // every change is tried against the same stored settings.
    FWindow.reset();
    FreeConfig();
    FFolder.WriteConfig(
        "ConnKind=1\nHost=10.1.1.1\nPort=7000\nSourceDataPath=" + FFolder.Path("in") + "\n");
    TfrmMain& w = Create();
    FillValid(w);
    w.meIPAddress->setText(QStringLiteral("10.2.2.2"));
    change(w);
    w.btnApplyClick();
    ASSERT_EQ(FHooks.Messages.size(), 1u);
    FHooks.Messages.clear();
    GetConfig().WriteConfig();
    const std::unique_ptr<TIniConfig> saved = Saved();
    EXPECT_EQ(saved->ConnKind, ctEthernet);
    EXPECT_EQ(saved->Host, "10.1.1.1");
    EXPECT_EQ(saved->Port, 7000);
    EXPECT_EQ(saved->SourceDataPath, FFolder.Path("in"));
  }
}

// The values Apply must save for one accepted case; Host and Port hold whatever the chosen
// transport stores.
struct TAccepted {
  const char* Name;
  std::function<void(TfrmMain&)> Change;
  int ConnKind;
  const char* Host;
  int Port;
  const char* InEncoding;
  const char* OutEncoding;
  int DecimalType;
  bool AllVoid;
  bool Boot;
};

TEST_F(MainWindowTest, ApplySavesTheSettingsAndRestarts) {
  // "6000.9" is saved as 6000; the USB case saves Host 22352 and Port 1155 rather than the typed
  // address and port; the serial case saves the port name COM2 (index 1 of COM1, COM2) and 19200
  // from speed index 1.
  const TAccepted cases[] = {
      {"ethernet, fraction cut off, autostart",
       [](TfrmMain& w) {
         w.cePort->setText(QStringLiteral("6000.9"));
         w.cbbInEncoding->setCurrentIndex(3);
         w.cbbOutEncoding->setCurrentIndex(4);
         w.cbbDecimalSymbol->setCurrentIndex(1);
         w.cbAllVoidBeforeExecute->setChecked(false);
         w.chkStartWithWindows->setChecked(true);
       },
       ctEthernet, "127.0.0.1", 6000, "737", "1253", 1, false, true},
      {"usb ids",
       [](TfrmMain& w) {
         w.rbUSB->click();
         w.cbAllVoidBeforeExecute->setChecked(true);
         w.chkStartWithWindows->setChecked(false);
       },
       ctUsb, "22352", 1155, "Default", "Default", 0, true, false},
      {"serial port and speed",
       [](TfrmMain& w) {
         w.rbSerialPort->click();
         w.cbbPortNames->setCurrentIndex(1);
         w.cbbBaudRate->setCurrentIndex(1);
         w.cbbInEncoding->setCurrentIndex(1);
         w.cbbOutEncoding->setCurrentIndex(2);
       },
       ctSerial, "COM2", 19200, "ASCII", "437", 0, true, false},
  };
  for (const TAccepted& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh recorder per case keeps the message, restart and exit counts at zero; it starts with
    // no ports, so the list is set again before Install.
    FHooks = uitest::THookRecorder();
    FHooks.Ports = {"COM1", "COM2"};
    FHooks.Install();
    FWindow.reset();
    FreeConfig();
    // The file and the folder are removed so the checks below show that Apply writes the one and
    // creates the other.
    std::filesystem::remove(FFolder.ConfigPath());
    std::filesystem::remove_all(FFolder.Path("in"));
    TfrmMain& w = Create();
    FillValid(w);
    c.Change(w);
    w.btnApplyClick();

    ASSERT_EQ(FHooks.Messages.size(), 1u);
    EXPECT_EQ(FHooks.Messages[0], Q("Αποδοχή-Απόκρυψη OK, App will be Restart"));
    EXPECT_EQ(FHooks.Restarts, 1);
    // Exactly one exit, with code 0.
    EXPECT_EQ(FHooks.Exits, std::vector<int>{0});
    EXPECT_FALSE(GetConfig().AppRunning);
    EXPECT_TRUE(platform::DirectoryExists(FFolder.Path("in")));
    const std::unique_ptr<TIniConfig> saved = Saved();
    EXPECT_EQ(saved->ConnKind, c.ConnKind);
    EXPECT_EQ(saved->Host, c.Host);
    EXPECT_EQ(saved->Port, c.Port);
    EXPECT_EQ(saved->InEncodingName, c.InEncoding);
    EXPECT_EQ(saved->OutEncodingName, c.OutEncoding);
    EXPECT_EQ(saved->SourceDataPath, FFolder.Path("in"));
    EXPECT_EQ(saved->DecimalType, c.DecimalType);
    EXPECT_EQ(saved->AllVoidBeforeProcessFile, c.AllVoid);
    EXPECT_EQ(saved->BootWithWindow, c.Boot);
    // The autostart entry lives under xdg/autostart in the program folder; it must exist only when
    // Boot is set, and then its Exec line quotes the executable path.
    const std::string entry = FFolder.Path("xdg/autostart/DanvoreDriver.desktop");
    EXPECT_EQ(platform::FileExists(entry), c.Boot);
    if (c.Boot) {
      EXPECT_NE(uitest::ReadText(entry).find("Exec=\"" + platform::ExecutablePath() + "\""),
                std::string::npos);
    }
  }
}

// The spaces around the path are trimmed before it is saved, and the missing folders a, b and c
// are all created.
TEST_F(MainWindowTest, ApplyTrimsTheFolderAndCreatesItWithParents) {
  TfrmMain& w = Create();
  FillValid(w);
  w.bedtPath->setText(QString::fromStdString("  " + FFolder.Path("a/b/c") + " "));
  w.btnApplyClick();
  EXPECT_TRUE(platform::DirectoryExists(FFolder.Path("a/b/c")));
  EXPECT_EQ(Saved()->SourceDataPath, FFolder.Path("a/b/c"));
}

// A file named autostart stands where the entry's folder must go, so the entry cannot be written;
// then the configuration file is not written at all and nothing restarts.
TEST_F(MainWindowTest, AutostartFailureShowsTheErrorAndSavesNothing) {
  std::filesystem::create_directories(FFolder.Path("xdg"));
  uitest::WriteText(FFolder.Path("xdg/autostart"), "a file where the folder belongs");
  TfrmMain& w = Create();
  FillValid(w);
  w.chkStartWithWindows->setChecked(true);
  w.btnApplyClick();
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  EXPECT_EQ(FHooks.Messages[0],
            Q("Αποδοχή-Απόκρυψη Error, Failed to set data for 'DanvoreDriver'"));
  EXPECT_FALSE(platform::FileExists(FFolder.ConfigPath()));
  EXPECT_EQ(FHooks.Restarts, 0);
  EXPECT_TRUE(FHooks.Exits.empty());
  EXPECT_TRUE(GetConfig().AppRunning);
}

// A folder at the configuration file's path makes the write fail; the message ends with that path.
TEST_F(MainWindowTest, UnwritableConfigurationIsReportedAndNothingRestarts) {
  std::filesystem::create_directories(FFolder.ConfigPath());
  TfrmMain& w = Create();
  const std::string before = Snapshot(GetConfig());
  FillValid(w);
  w.btnApplyClick();
  EXPECT_EQ(Snapshot(GetConfig()), before) << "nothing saved, nothing changed";
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  EXPECT_EQ(FHooks.Messages[0], Q("Αποδοχή-Απόκρυψη Error, Unable to write to ") +
                                    QString::fromStdString(FFolder.ConfigPath()));
  EXPECT_EQ(FHooks.Restarts, 0);
  EXPECT_TRUE(FHooks.Exits.empty());
  EXPECT_TRUE(GetConfig().AppRunning);
}

// The restart hook throws, so the second message carries the exception's text; the program keeps
// running with the saved folder, a logger, an enabled Apply and no close in progress.
TEST_F(MainWindowTest, FailedRestartIsReportedAndTheProgramKeepsRunning) {
  TfrmMain& w = Create();
  Hooks().Restart = [] { throw std::runtime_error("Cannot start danvore: denied"); };
  FillValid(w);
  w.btnApplyClick();
  ASSERT_EQ(FHooks.Messages.size(), 2u);
  EXPECT_EQ(FHooks.Messages[1], Q("Αποδοχή-Απόκρυψη Error, Cannot start danvore: denied"));
  EXPECT_TRUE(FHooks.Exits.empty());
  EXPECT_TRUE(GetConfig().AppRunning);
  // The bridge runs on, with the saved settings, and takes operations again.
  ASSERT_NE(w.Manager(), nullptr);
  EXPECT_EQ(w.Manager()->ReceiptsDir(), FFolder.Path("in"));
  EXPECT_NE(GLogger, nullptr);
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_FALSE(w.Closing());
}

// An empty picker answer leaves the field as it was; a non-empty one replaces it. The first picker
// call must start in the field's text and carry the field's caption as its title.
TEST_F(MainWindowTest, FolderPickerStartsInTheFieldAndReplacesItsText) {
  TfrmMain& w = Create();
  w.bedtPath->setText(QStringLiteral("/srv/receipts"));
  FHooks.PickerAnswer = QString();
  w.bedtPathButton->click();
  EXPECT_EQ(w.bedtPath->text(), QStringLiteral("/srv/receipts"));
  FHooks.PickerAnswer = QStringLiteral("/srv/other");
  w.bedtPathButton->click();
  EXPECT_EQ(w.bedtPath->text(), QStringLiteral("/srv/other"));
  ASSERT_EQ(FHooks.PickerTitles.size(), 2u);
  EXPECT_EQ(FHooks.PickerTitles[0], Q("Διαδρομή ανίχνευσης"));
  EXPECT_EQ(FHooks.PickerStarts[0], QStringLiteral("/srv/receipts"));
}

}  // namespace
}  // namespace danvore::ui
