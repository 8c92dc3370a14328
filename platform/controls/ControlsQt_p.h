#pragma once
// Back-end helpers shared by the controls' implementation files.
#include <QObject>
#include <QString>
#include <string>

#include "controls/Controls.h"

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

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
