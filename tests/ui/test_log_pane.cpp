/*
 * Drives a TLogPane from a TMainFormLog of its own. Each test adds lines inside the log's
 * Lock/UnLock, refreshes the pane once and then reads back its plain text, its scroll bars or its
 * text layout. The tests cover the limit on shown lines, the note for lines that left the log
 * before a copy, a refresh that finds the log held, following the end versus keeping a
 * scrolled-back place, and the wrapping of long lines.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/logger.h"
#include "ui/log_pane.h"
#include "ui/texts.h"
#include "ui_test_support.h"

namespace danvore::ui {
namespace {

std::vector<std::string> Lines(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i)
    lines.push_back("line " + std::to_string(i));
  return lines;
}

// A pane as the window shows it, fed with copies of a window log of its own.
class LogPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPane.resize(400, 200);
    FPane.show();
  }
  // Adds lines first..last to the log and refreshes the pane once.
  void AddAndRefresh(int first, int last) {
    // Refresh is called only after UnLock: while the log is held, Refresh adds nothing, as the
    // third test shows.
    FLog.Lock();
    for (const std::string& line : Lines(first, last))
      FLog.Add(line);
    FLog.UnLock();
    FPane.Refresh(FLog);
    // Lets the pane lay out the new text, so scroll bar values and TopLine are current before a
    // test reads them.
    QApplication::processEvents();
  }
  // One entry per text block, so the count of shown lines equals the size of this list.
  QStringList Shown() const { return FPane.toPlainText().split(QLatin1Char('\n')); }
  // The first line in view.
  QString TopLine() const { return FPane.cursorForPosition(QPoint(0, 0)).block().text(); }

  // Before the pane: a widget needs the application first.
  QApplication& FApp = uitest::App();
  TMainFormLog FLog;
  TLogPane FPane;
};

TEST_F(LogPaneTest, KeepsARollingWindowOfTheMostRecentLines) {
  FPane.SetMaximumLines(50);
  AddAndRefresh(1, 30);
  AddAndRefresh(31, 80);
  const QStringList shown = Shown();
  ASSERT_EQ(shown.size(), 50);
  EXPECT_EQ(shown.front(), QStringLiteral("line 31"));
  EXPECT_EQ(shown.back(), QStringLiteral("line 80"));
}

TEST_F(LogPaneTest, NotesTheLinesThatLeftTheLogBeforeACopy) {
  const int burst = static_cast<int>(TMainFormLog::kCapacity) + 43;
  AddAndRefresh(1, 2);
  AddAndRefresh(3, 2 + burst);
  const QStringList shown = Shown();
  ASSERT_EQ(shown.size(), 2 + 1 + static_cast<int>(TMainFormLog::kCapacity));
  EXPECT_EQ(shown[1], QStringLiteral("line 2"));
  EXPECT_EQ(shown[2], QString::fromStdString(Format(kLinesNotShown, 43ULL)));
  EXPECT_EQ(shown[3], QStringLiteral("line 46"));
  EXPECT_EQ(shown.back(), QString::fromStdString("line " + std::to_string(2 + burst)));
}

// Refresh returns true only when it added lines; the held case must return at once, or the test
// would hang on the lock.
TEST_F(LogPaneTest, RefreshWithoutNewLinesChangesNothingAndNeverWaitsForTheFlag) {
  AddAndRefresh(1, 3);
  const QString before = FPane.toPlainText();
  EXPECT_FALSE(FPane.Refresh(FLog));
  FLog.Lock();
  FLog.Add("held");
  EXPECT_FALSE(FPane.Refresh(FLog));
  FLog.UnLock();
  EXPECT_EQ(FPane.toPlainText(), before);
  EXPECT_TRUE(FPane.Refresh(FLog));
  EXPECT_EQ(Shown().back(), QStringLiteral("held"));
}

// 100 lines make the view scrollable; scrolling to a third of the maximum leaves the end, after
// which 40 new lines must keep both the value and the top line.
TEST_F(LogPaneTest, FollowsTheEndOnlyWhileTheViewIsAtTheEnd) {
  AddAndRefresh(1, 100);
  QScrollBar* bar = FPane.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  AddAndRefresh(101, 110);
  EXPECT_EQ(bar->value(), bar->maximum()) << "at the end it follows";

  bar->setValue(bar->maximum() / 3);
  QApplication::processEvents();
  const QString reading = TopLine();
  const int place = bar->value();
  AddAndRefresh(111, 150);
  EXPECT_EQ(bar->value(), place) << "scrolled back it stays";
  EXPECT_EQ(TopLine(), reading);
  EXPECT_LT(bar->value(), bar->maximum());
}

TEST_F(LogPaneTest, KeepsThePlaceWhileOldLinesGo) {
  FPane.SetMaximumLines(100);
  AddAndRefresh(1, 100);
  QScrollBar* bar = FPane.verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  QApplication::processEvents();
  const QString reading = TopLine();
  ASSERT_TRUE(reading.startsWith(QStringLiteral("line ")));
  AddAndRefresh(101, 110);
  EXPECT_EQ(Shown().front(), QStringLiteral("line 11"));
  EXPECT_EQ(TopLine(), reading);
}

// 300 characters are wider than the 400-pixel pane; a horizontal maximum of 0 means no sideways
// scrolling, and more than one layout line in the last block means it wrapped.
TEST_F(LogPaneTest, LongLinesWrapAndShowTheirEndWithoutSidewaysScrolling) {
  const std::string line = "[12-12 10:00:00]Handle File[" + std::string(300, 'x') +
                           ".txt] Error2:<Line1(ZZ)>the outcome at the end";
  FLog.Lock();
  FLog.Add(line);
  FLog.UnLock();
  FPane.Refresh(FLog);
  QApplication::processEvents();
  EXPECT_EQ(FPane.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(Shown().back(), QString::fromStdString(line));
  const QTextBlock block = FPane.document()->lastBlock();
  ASSERT_NE(block.layout(), nullptr);
  EXPECT_GT(block.layout()->lineCount(), 1) << "the line takes more than one row";
}

}  // namespace
}  // namespace danvore::ui
