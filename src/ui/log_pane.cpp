#include "ui/log_pane.h"

#include <QScrollBar>
#include <QStringList>

#include "core/format.h"
#include "core/logger.h"
#include "ui/texts.h"

namespace danvore::ui {

TLogPane::TLogPane(QWidget* Parent) : QPlainTextEdit(Parent) {
  setReadOnly(true);
  // Wrapped rather than elided: a line's end holds its outcome and its
  // middle the file or register text, and the operator needs all of it, to
  // read and to copy, without hovering.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setMaximumBlockCount(kDefaultMaximumLines);
}

bool TLogPane::AtEnd() const {
  const QScrollBar* bar = verticalScrollBar();
  return bar->value() >= bar->maximum();
}

bool TLogPane::Refresh(TMainFormLog& Log) {
  if (!Log.TryLock()) return false;
  std::vector<std::string> lines;
  bool changed = false;
  std::uint64_t added = 0;
  try {
    changed = Log.Flush(&lines);
    added = Log.Added();
  } catch (const std::exception&) {
    // The next refresh copies again; the flag must go back in any case.
    changed = false;
  }
  Log.UnLock();
  if (!changed) return false;
  const std::uint64_t before = FSeen;
  AppendCopy(lines, added);
  return FSeen != before;
}

void TLogPane::AppendCopy(const std::vector<std::string>& Lines, std::uint64_t Added) {
  const TFreshLines fresh = FreshLines(Lines.size(), Added, FSeen);
  if (Added > FSeen) FSeen = Added;
  QStringList text;
  if (fresh.Missed > 0)
    text << QString::fromStdString(
        Format(kLinesNotShown, static_cast<unsigned long long>(fresh.Missed)));
  for (std::size_t i = fresh.First; i < Lines.size(); ++i)
    text << QString::fromStdString(Lines[i]);
  const bool follow = AtEnd();
  // One line at a time: the edit keeps the lines in view in place as each
  // old line goes.
  for (const QString& line : text)
    appendPlainText(line);
  // At the end the view follows the new lines; elsewhere it stays on the
  // lines the operator reads.
  if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace danvore::ui
