// The operator's questions must be seen even behind a full-screen
// point-of-sale program: they stay above other windows and bring
// themselves to the front when they appear.
#pragma once

class QWidget;

namespace danvore::ui {

// Marks Window to stay above other windows; call before it is shown.
void StayOnTop(QWidget* Window);
// Raises and activates Window, and asks the desktop to draw attention to it
// where it may not take the focus.
void BringToFront(QWidget* Window);

}  // namespace danvore::ui
