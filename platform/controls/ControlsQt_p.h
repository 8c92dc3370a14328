#pragma once
// Back-end helpers shared by the controls' implementation files.
#include <QObject>
#include <QString>
#include <string>

#include "controls/Controls.h"
#include "controls/TextQt_p.h"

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
