// The window's log pane: a rolling copy of the window log. New lines are
// appended below the old ones; the oldest go once the pane holds its
// maximum. It follows the end only while the view is at the end, so an
// operator reading older lines keeps the place. Long lines wrap, so each
// line's outcome (at its end) shows without sideways scrolling.
#pragma once

#include <QPlainTextEdit>
#include <cstdint>
#include <string>
#include <vector>

namespace danvore {
class TMainFormLog;
}

namespace danvore::ui {

class TLogPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kDefaultMaximumLines = 2000;

  explicit TLogPane(QWidget* Parent = nullptr);

  // One refresh: copies the lines added to Log since the last one, without
  // ever waiting for its flag (a refresh that finds it taken does nothing).
  // True when lines were added.
  bool Refresh(TMainFormLog& Log);
  // Appends Lines, a copy of the window log taken when it had had Added
  // lines in all; the lines already shown are skipped, and lines that left
  // the window log before they could be copied are noted.
  void AppendCopy(const std::vector<std::string>& Lines, std::uint64_t Added);

  void SetMaximumLines(int Lines) { setMaximumBlockCount(Lines); }
  bool AtEnd() const;

 private:
  std::uint64_t FSeen = 0;
};

}  // namespace danvore::ui
