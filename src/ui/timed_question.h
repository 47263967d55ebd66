// A Yes / No question that takes a given answer when the operator has not
// answered in time, counting the seconds down on screen. It stays on top.
#pragma once

#include <QString>

class QWidget;

namespace danvore::ui {

// Shows Text with Yes and No; true for Yes. Without an answer within
// TimeOutMs (0: at once) the result is Default.
bool AskYesNoTimed(QWidget* Parent, const QString& Text, const QString& Caption, int TimeOutMs,
                   bool Default);

// "<Answer> in N s without an answer", the seconds of LeftMs rounded up: how
// the questions count down.
QString AnsweredIn(const char* Answer, qint64 LeftMs);

}  // namespace danvore::ui
