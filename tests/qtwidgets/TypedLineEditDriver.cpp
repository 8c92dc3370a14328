// The shared exit-validation table run against Tenax::TypedLineEdit, its focus entry and exit
// delivered as Qt delivers them when the user tabs between controls.
#include <QApplication>
#include <QFocusEvent>

#include "TypedFieldDriver.h"
#include "tenax/TypedLineEdit.h"

namespace {

class TTypedLineEditDriver : public TTypedFieldDriver {
 public:
  void SetRestrictToType(TRestrictType Type) override {
    FEdit.setValueType(static_cast<Tenax::TypedLineEdit::ValueType>(Type));
  }
  void SetDisplayValues(const std::string& Words) override {
    FEdit.setDisplayValues(QString::fromStdString(Words));
  }
  void SetEmptyTextOK(bool Value) override { FEdit.setEmptyTextOK(Value); }
  void SetText(const std::string& Text) override { FEdit.setText(QString::fromStdString(Text)); }
  std::string Text() const override { return FEdit.text().toStdString(); }
  void Enter() override { Send(QEvent::FocusIn); }
  void Leave() override { Send(QEvent::FocusOut); }

 private:
  void Send(QEvent::Type Type) {
    QFocusEvent Event(Type, Qt::TabFocusReason);
    QApplication::sendEvent(&FEdit, &Event);
  }
  Tenax::TypedLineEdit FEdit;
};

}  // namespace

std::unique_ptr<TTypedFieldDriver> MakeTypedField() {
  return std::make_unique<TTypedLineEditDriver>();
}
