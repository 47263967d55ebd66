// The system's UTF-8 texts as Qt strings, and the text a pick-only list
// shows.
#pragma once

#include <QComboBox>
#include <QString>
#include <string>

namespace danvore::ui {

inline QString Text(const char* Utf8) {
  return QString::fromUtf8(Utf8);
}

inline QString Text(const std::string& Utf8) {
  return QString::fromStdString(Utf8);
}

// Empty while nothing is selected.
inline QString Selected(const QComboBox* List) {
  return List->currentIndex() < 0 ? QString() : List->currentText();
}

}  // namespace danvore::ui
