// A large ribbon button: the icon over its caption, the caption broken into
// two balanced lines as a ribbon shows it, so that a narrow window still
// shows every caption whole. text() stays the caption as given.
#pragma once

#include <QToolButton>

namespace danvore::ui {

// The caption broken at the blank or after the hyphen that gives the
// narrowest widest line in Metrics; unchanged when no break makes it
// narrower.
QString RibbonCaption(const QString& Caption, const QFontMetrics& Metrics);

class TRibbonButton : public QToolButton {
  Q_OBJECT

 public:
  using QToolButton::QToolButton;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

}  // namespace danvore::ui
