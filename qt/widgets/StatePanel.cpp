#include "tenax/StatePanel.h"

#include <QEvent>

namespace Tenax {

StatePanel::StatePanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
}

StatePanel::~StatePanel() = default;

bool StatePanel::event(QEvent* e) {
  // The properties are known only once the form is built: the first show restores.
  if (e->type() == QEvent::Show && !m_restored && !m_designMode && m_autoSave) {
    m_restored = true;
    restore();
  }
  return QFrame::event(e);
}

void StatePanel::save() {}

void StatePanel::restore() {}

}  // namespace Tenax
