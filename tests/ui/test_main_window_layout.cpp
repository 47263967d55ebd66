/*
 * Checks the main window at its minimum size, where each button, label and group box must be wide
 * enough for its whole text, and checks how RibbonCaption breaks ribbon captions into two lines.
 */
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "main_window_fixture.h"
#include "ui/ribbon_button.h"

namespace danvore::ui {
namespace {

// Every caption, label and choice of the window at its minimum size: each
// widget that shows a text is at least as wide as the text needs.
TEST_F(MainWindowTest, MinimumSizeShowsEveryCaptionWhole) {
  TfrmMain& w = Create();
  w.show();
  w.resize(w.minimumSize());
  // The window is measured only once PollUntil sees that it has reached its minimum size.
  ASSERT_TRUE(uitest::PollUntil([&] { return w.size() == w.minimumSize(); }));
  QApplication::processEvents();
  for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
    // Hidden buttons and buttons without text are skipped, and so is lbStatus below.
    if (!button->isVisibleTo(&w) || button->text().isEmpty()) continue;
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
  }
  for (QLabel* label : w.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&w) || label->text().isEmpty() || label == w.lbStatus) continue;
    // Labels are measured by the pixel width of their text, not by their size hint.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString();
  }
  for (QGroupBox* box : w.findChildren<QGroupBox*>()) {
    if (box->title().isEmpty()) continue;
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()))
        << box->title().toStdString();
  }
  // Lower bounds for the window's minimum width and height, in pixels.
  EXPECT_GE(w.minimumWidth(), 856);
  EXPECT_GE(w.minimumHeight(), 521);
}

TEST(RibbonCaptionTest, BreaksTheCaptionIntoTwoLinesWhereItNarrows) {
  uitest::App();
  const QFontMetrics metrics(QApplication::font());
  // Two-word captions break at the space, a hyphenated one right after its hyphen, which it keeps;
  // "About" and "Έξοδος" stay on one line.
  const std::pair<const char*, const char*> cases[] = {
      {"Έλεγχος επικοινωνίας", "Έλεγχος\nεπικοινωνίας"},
      {"Κλείσιμο Απόδειξης", "Κλείσιμο\nΑπόδειξης"},
      {"Αποδοχή-Απόκρυψη", "Αποδοχή-\nΑπόκρυψη"},
      {"Αναφορά Χ", "Αναφορά\nΧ"},
      {"About", "About"},
      {"Έξοδος", "Έξοδος"},
  };
  for (const auto& [caption, shown] : cases)
    EXPECT_EQ(RibbonCaption(QString::fromUtf8(caption), metrics), QString::fromUtf8(shown))
        << caption;
}

}  // namespace
}  // namespace danvore::ui
