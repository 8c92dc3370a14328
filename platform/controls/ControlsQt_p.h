#pragma once
// Back-end helpers shared by the controls' implementation files.
#include <QObject>
#include <QString>
#include <string>

#include "controls/Controls.h"

inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
// Most texts read from widgets are ASCII: narrowed in one pass, without the intermediate byte
// array of a UTF-8 conversion (a grid's save reads every cell).
inline std::string S(const QString& s) {
  const qsizetype n = s.size();
  const auto* p = reinterpret_cast<const char16_t*>(s.constData());
  std::string out(static_cast<std::size_t>(n), '\0');
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] >= 0x80) return s.toStdString();
    out[static_cast<std::size_t>(i)] = static_cast<char>(p[i]);
  }
  return out;
}

// The widget of a control, as the Qt class its back-end made it.
template <class W>
W* As(const TControl* Control) {
  return static_cast<W*>(Control->Handle());
}

// Delivers a widget's events to its control.
class TControlEventFilter : public QObject {
 public:
  TControlEventFilter(TControl* Control, QObject* Parent) : QObject(Parent), FControl(Control) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TControl* FControl;
};

// Runs Action with exceptions kept from unwinding through Qt: they go to the
// application's exception display.
void GuardedCall(const std::function<void()>& Action);
