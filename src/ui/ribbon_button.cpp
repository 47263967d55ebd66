/*
 * Breaks ribbon button captions into two lines. RibbonCaption tries each blank and hyphen as a
 * break and keeps the one whose widest line is narrowest. TRibbonButton measures and paints with
 * that broken caption, while text() keeps the caption as given.
 */
#include "ui/ribbon_button.h"

#include <QFontMetrics>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace danvore::ui {

namespace {

int WidestLine(const QString& Text, const QFontMetrics& Metrics) {
  int widest = 0;
  for (const QString& line : Text.split(QLatin1Char('\n')))
    widest = std::max(widest, Metrics.horizontalAdvance(line));
  return widest;
}

}  // namespace

QString RibbonCaption(const QString& Caption, const QFontMetrics& Metrics) {
  QString best = Caption;
  int bestWidth = Metrics.horizontalAdvance(Caption);
  // Breaks are tried only inside the caption, never at its first or last character, so neither
  // line can be empty.
  for (qsizetype i = 1; i + 1 < Caption.size(); ++i) {
    QString candidate;
    if (Caption[i] == QLatin1Char(' ')) {
      candidate = Caption.left(i) + QLatin1Char('\n') + Caption.mid(i + 1);
    } else if (Caption[i] == QLatin1Char('-')) {
      // A hyphen stays at the end of the first line, while a blank is dropped.
      candidate = Caption.left(i + 1) + QLatin1Char('\n') + Caption.mid(i + 1);
    } else {
      continue;
    }
    const int width = WidestLine(candidate, Metrics);
    // Only a strictly narrower result replaces the best. If the whole caption is 100 px and
    // breaking at the blank gives lines of 40 and 55 px, 55 wins; on a tie the earlier choice
    // stays.
    if (width < bestWidth) {
      best = candidate;
      bestWidth = width;
    }
  }
  return best;
}

// As QToolButton measures a caption under its icon, for the broken caption.
QSize TRibbonButton::sizeHint() const {
  ensurePolished();
  QStyleOptionToolButton option;
  initStyleOption(&option);
  const QFontMetrics metrics = fontMetrics();
  QSize caption = metrics.size(Qt::TextShowMnemonic, RibbonCaption(text(), metrics));
  // One blank's width on each side pads the caption.
  caption.setWidth(caption.width() + metrics.horizontalAdvance(QLatin1Char(' ')) * 2);
  const int width = std::max(option.iconSize.width(), caption.width());
  // Four pixels separate the icon from the caption.
  const int height = option.iconSize.height() + 4 + caption.height();
  option.rect.setSize(QSize(width, height));
  return style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(width, height), this);
}

void TRibbonButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Only the painted text is broken; text() is left unchanged.
  option.text = RibbonCaption(text(), fontMetrics());
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace danvore::ui
