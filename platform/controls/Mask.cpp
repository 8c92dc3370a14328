#include "controls/Mask.h"

#include <QLineEdit>

#include "controls/ControlsQt_p.h"

void TCustomMaskEdit::SetEditMask(const std::string& Value) {
  FEditMask = Value;
  // The characters of the mask itself mean the same to Qt; the fields after ";" (whether
  // literals are kept, the blank character) map to Qt's blank character only.
  const QStringList fields = Q(Value).split(QLatin1Char(';'));
  QString mask = fields.value(0);
  if (!mask.isEmpty() && fields.size() >= 3 && !fields[2].isEmpty())
    mask += QLatin1Char(';') + fields[2].left(1);
  static_cast<QLineEdit*>(Handle())->setInputMask(mask);
}
