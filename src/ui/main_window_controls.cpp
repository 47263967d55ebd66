// Building the main window's controls: the ribbon, the settings pane, the
// log pane and the tray icon.
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include "encoding/text_encoding.h"
#include "ui/log_pane.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/ribbon_button.h"
#include "ui/texts.h"

namespace danvore::ui {

namespace {

// A fixed pick list: it cannot be edited and starts with no entry selected.
QComboBox* PickList(QComboBox* list, const char* name, const QStringList& entries) {
  list->setObjectName(QString::fromLatin1(name));
  list->setEditable(false);
  list->addItems(entries);
  list->setCurrentIndex(-1);
  return list;
}

}  // namespace

// Icon is a QStyle standard pixmap passed as an int. The caption is also the tooltip, since it can
// be clipped under the 32-pixel icon.
QToolButton* TfrmMain::RibbonButton(const char* Name, const char* Caption, int Icon) {
  auto* button = new TRibbonButton;
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(Text(Caption));
  button->setToolTip(Text(Caption));
  button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(Icon)));
  button->setIconSize(QSize(32, 32));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  return button;
}

QWidget* TfrmMain::CreateRibbon() {
  // The object names match the field names, as the header states.
  btnCheckConn = RibbonButton("btnCheckConn", kCheckConn, QStyle::SP_BrowserReload);
  btnCloseReceipt = RibbonButton("btnCloseReceipt", kCloseReceipt, QStyle::SP_DialogSaveButton);
  btnAllVoid = RibbonButton("btnAllVoid", kAllVoid, QStyle::SP_DialogDiscardButton);
  btnXReport = RibbonButton("btnXReport", kXReport, QStyle::SP_FileDialogDetailedView);
  btnZReport = RibbonButton("btnZReport", kZReport, QStyle::SP_FileDialogContentsView);
  btnAbout = RibbonButton("btnAbout", kAbout, QStyle::SP_MessageBoxInformation);
  btnApply = RibbonButton("btnApply", kApply, QStyle::SP_DialogApplyButton);
  btnClose = RibbonButton("btnClose", kClose, QStyle::SP_DialogCloseButton);
  connect(btnCheckConn, &QToolButton::clicked, this, &TfrmMain::btnCheckConnClick);
  connect(btnCloseReceipt, &QToolButton::clicked, this, &TfrmMain::btnCloseReceiptClick);
  connect(btnAllVoid, &QToolButton::clicked, this, &TfrmMain::btnAllVoidClick);
  connect(btnXReport, &QToolButton::clicked, this, &TfrmMain::btnXReportClick);
  connect(btnZReport, &QToolButton::clicked, this, &TfrmMain::btnZReportClick);
  connect(btnAbout, &QToolButton::clicked, this, &TfrmMain::btnAboutClick);
  connect(btnApply, &QToolButton::clicked, this, &TfrmMain::btnApplyClick);
  connect(btnClose, &QToolButton::clicked, this, &TfrmMain::btnCloseClick);

  auto* ribbon = new QWidget(this);
  ribbon->setObjectName(QStringLiteral("dxRibbon"));
  auto* layout = new QHBoxLayout(ribbon);
  // Puts the given buttons, left to right, into a captioned group box in the ribbon row; the order
  // of the three calls is the order on screen.
  const auto group = [&](const char* caption, std::initializer_list<QToolButton*> buttons) {
    auto* box = new QGroupBox(Text(caption), ribbon);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 2, 4, 2);
    for (QToolButton* button : buttons)
      row->addWidget(button);
    layout->addWidget(box);
  };
  group(kGroupOperations, {btnCheckConn, btnCloseReceipt, btnAllVoid, btnXReport, btnZReport});
  group(kGroupAbout, {btnAbout});
  group(kGroupGeneral, {btnApply, btnClose});
  // The stretch keeps the groups packed at the left edge.
  layout->addStretch();
  return ribbon;
}

QGroupBox* TfrmMain::CreateCommunicationGroup() {
  auto* box = new QGroupBox(Text(kCommunication));
  rbUSB = new QRadioButton(Text(kUsb), box);
  rbUSB->setObjectName(QStringLiteral("rbUSB"));
  rbSerialPort = new QRadioButton(Text(kSerial), box);
  rbSerialPort->setObjectName(QStringLiteral("rbSerialPort"));
  rbEthernet = new QRadioButton(Text(kEthernet), box);
  rbEthernet->setObjectName(QStringLiteral("rbEthernet"));
  // clicked fires only on user clicks, not on setChecked, so ShowStoredTransport calls
  // rbEthernetClick itself after checking the stored choice.
  for (QRadioButton* choice : {rbUSB, rbSerialPort, rbEthernet})
    connect(choice, &QRadioButton::clicked, this, &TfrmMain::rbEthernetClick);

  cbbPortNames = new TDropDownList(box);
  // Starts empty. FormCreate fills the list, and BeforeDropDown refills it each time it opens.
  PickList(cbbPortNames, "cbbPortNames", {});
  cbbPortNames->BeforeDropDown = [this] { FillPortNames(); };
  cbbBaudRate =
      PickList(new QComboBox(box), "cbbBaudRate", {"9600", "19200", "38400", "57600", "115200"});
  // 9600 is selected until a stored serial setting picks another rate.
  cbbBaudRate->setCurrentIndex(0);
  meIPAddress = new QLineEdit(box);
  meIPAddress->setObjectName(QStringLiteral("meIPAddress"));
  // The pattern text comes from kIpAddressPattern. SettingsForm reports whether the address is
  // whole through hasAcceptableInput.
  meIPAddress->setValidator(
      new QRegularExpressionValidator(QRegularExpression(Text(kIpAddressPattern)), meIPAddress));
  cePort = new QLineEdit(box);
  cePort->setObjectName(QStringLiteral("cePort"));
  auto* number = new QDoubleValidator(cePort);
  // With the C locale, the number is checked with a dot as decimal separator whatever the system
  // locale is.
  number->setLocale(QLocale::c());
  number->setNotation(QDoubleValidator::StandardNotation);
  cePort->setValidator(number);

  auto* form = new QFormLayout(box);
  form->addRow(rbUSB);
  form->addRow(rbSerialPort);
  form->addRow(Text(kPortNamesLabel), cbbPortNames);
  form->addRow(Text(kBaudRateLabel), cbbBaudRate);
  form->addRow(rbEthernet);
  form->addRow(Text(kIpAddressLabel), meIPAddress);
  form->addRow(Text(kPortLabel), cePort);
  return box;
}

QWidget* TfrmMain::CreateEncodingGroup() {
  QStringList choices;
  // The entries keep the order of EncodingChoices, so a list index is the choice's position:
  // ShowStoredOptions sets it through EncodingPosition and StartWorker passes currentIndex on.
  for (int i = 0; i < kEncodingChoiceCount; ++i)
    choices << Text(EncodingChoices()[i]);
  auto* box = new QGroupBox;
  cbbInEncoding = PickList(new QComboBox(box), "cbbInEncoding", choices);
  cbbOutEncoding = PickList(new QComboBox(box), "cbbOutEncoding", choices);
  // The output encoding starts on the first choice; the input encoding starts unselected.
  cbbOutEncoding->setCurrentIndex(0);
  auto* form = new QFormLayout(box);
  form->addRow(Text(kInEncodingLabel), cbbInEncoding);
  form->addRow(Text(kOutEncodingLabel), cbbOutEncoding);
  return box;
}

QWidget* TfrmMain::CreateOptionsGroup() {
  auto* box = new QGroupBox;
  bedtPath = new QLineEdit(box);
  bedtPath->setObjectName(QStringLiteral("bedtPath"));
  bedtPathButton = new QToolButton(box);
  bedtPathButton->setObjectName(QStringLiteral("bedtPathButton"));
  bedtPathButton->setText(QStringLiteral("..."));
  connect(bedtPathButton, &QToolButton::clicked, this, &TfrmMain::bedtPathPropertiesButtonClick);
  auto* path = new QHBoxLayout;
  path->setContentsMargins(0, 0, 0, 0);
  // No spacing, so the "..." button sits against the path field.
  path->setSpacing(0);
  path->addWidget(bedtPath);
  path->addWidget(bedtPathButton);
  // Comma comes first, then dot. StartWorker compares the selected text with the dot's text.
  cbbDecimalSymbol = PickList(new QComboBox(box), "cbbDecimalSymbol", {Text(kComma), Text(kDot)});
  cbAllVoidBeforeExecute = new QCheckBox(Text(kAllVoidBefore), box);
  cbAllVoidBeforeExecute->setObjectName(QStringLiteral("cbAllVoidBeforeExecute"));
  chkStartWithWindows = new QCheckBox(Text(kStartWithWindows), box);
  chkStartWithWindows->setObjectName(QStringLiteral("chkStartWithWindows"));
  chkClearFiles = new QCheckBox(Text(kClearFiles), box);
  chkClearFiles->setObjectName(QStringLiteral("chkClearFiles"));
  // Hidden and never added to the form, yet SettingsForm still reads its checked state.
  chkClearFiles->setVisible(false);
  auto* form = new QFormLayout(box);
  form->addRow(Text(kPathLabel), path);
  form->addRow(Text(kDecimalLabel), cbbDecimalSymbol);
  form->addRow(cbAllVoidBeforeExecute);
  form->addRow(chkStartWithWindows);
  return box;
}

QWidget* TfrmMain::CreateSettingsPane() {
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("pnlLeft"));
  // The width cap sends extra width to the log pane beside it.
  pane->setMaximumWidth(600);
  auto* column = new QVBoxLayout(pane);
  column->addWidget(CreateCommunicationGroup());
  column->addWidget(CreateEncodingGroup());
  column->addWidget(CreateOptionsGroup());
  // The stretch keeps the three groups at the top of the column.
  column->addStretch();
  return pane;
}

QWidget* TfrmMain::CreateLogPane() {
  auto* box = new QGroupBox(Text(kLog));
  // TimerLogTimer refreshes this pane from the window log.
  txtLog = new TLogPane(box);
  txtLog->setObjectName(QStringLiteral("txtLog"));
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(txtLog);
  return box;
}

void TfrmMain::CreateTray() {
  // Created hidden. FormCreate sets its icon and tooltip and shows it only when the desktop has a
  // tray.
  TrayIcon = new QSystemTrayIcon(this);
  TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
  pmTray = new QMenu(this);
  miSetting = pmTray->addAction(Text(kTraySetting));
  miSetting->setObjectName(QStringLiteral("miSetting"));
  pmTray->addSeparator();
  // Close from the menu goes through close(), so it waits for the file in hand like Exit does.
  miClose = pmTray->addAction(Text(kClose));
  miClose->setObjectName(QStringLiteral("miClose"));
  TrayIcon->setContextMenu(pmTray);
  connect(miSetting, &QAction::triggered, this, &TfrmMain::miSettingClick);
  connect(miClose, &QAction::triggered, this, &TfrmMain::miCloseClick);
  connect(TrayIcon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) TrayIconDblClick();
          });
}

}  // namespace danvore::ui
