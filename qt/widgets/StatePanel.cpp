#include "tenax/StatePanel.h"

#include <QEvent>
#include <QFileInfo>
#include <QVariant>
#include <stdexcept>

#include "Strings.h"
#include "tenax/Keeper.h"

namespace Tenax {

using detail::toStd;

StatePanel::StatePanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
}

StatePanel::~StatePanel() = default;

bool StatePanel::event(QEvent* e) {
  // The options are known only once the form is built: the keeper is made, and restores, when
  // the panel is first shown, before anything of it is painted.
  if (e->type() == QEvent::Show && !m_keeper && m_autoSave && !m_designMode) {
    keeper();
    finish(true, false);
  }
  return QFrame::event(e);
}

Keeper* StatePanel::keeper() {
  if (m_keeper || m_designMode) return m_keeper.get();
  // "Notes.ini" or "/some/folder/Notes.ini": the keeper names its state file "<name>.ini".
  QString file = m_stateFileName;
  if (file.isEmpty()) file = objectName().isEmpty() ? QStringLiteral("StatePanel") : objectName();
  const QFileInfo info(file);
  KeeperOptions options;
  if (file.contains(QLatin1Char('/'))) options.directory = info.absolutePath();
  options.masterFile = m_masterFileName;
  options.excludedNames = m_excludedNames;
  options.keepCaptions = m_keepCaptions;
  options.keepVisibility = m_keepVisibility;
  options.keepEnabled = m_keepEnabled;
  options.keepColors = m_keepColors;
  options.keepFonts = m_keepFonts;
  options.autoSave = m_autoSave;
  const QString name = info.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0
                           ? info.completeBaseName()
                           : info.fileName();
  m_keeper = std::make_unique<Keeper>(this, name, options);
  // The user-name field follows a switch at once, whoever made it.
  connect(m_keeper.get(), &Keeper::userChanged, this, [this] { showUserName(true); });
  // Saves the panel did not ask for (its window's close, quit, signals) report here.
  m_keeper->setSavedHandler([this](bool ok) {
    if (!m_explicit) finish(ok, false);
  });
  return m_keeper.get();
}

bool StatePanel::save() {
  if (!keeper()) return false;
  m_explicit = true;
  const bool ok = m_keeper->save();
  m_explicit = false;
  return finish(ok, true);
}

bool StatePanel::restore() {
  if (!keeper()) return false;
  return finish(m_keeper->restore(), true);
}

bool StatePanel::finish(bool ok, bool mayRaise) {
  // What went wrong in the last operation, not what the keeper leaves alone by design.
  QStringList details;
  for (const Diagnostic& d : m_keeper->diagnostics())
    if (d.reason == NotKept::Failed || d.reason == NotKept::KindChanged ||
        d.reason == NotKept::Unparsable)
      details << (d.path.isEmpty() ? d.detail
                                   : d.path + QLatin1String(" (") + toString(d.reason) +
                                         QLatin1String("): ") + d.detail);
  m_errorDetail = details.join(QLatin1Char('\n'));
  if (!ok && m_errorDetail.isEmpty()) m_errorDetail = tr("The state was not kept.");
  showUserName();
  if (m_errorDetail.isEmpty()) return ok;
  Q_EMIT errorOccurred(m_errorDetail);
  if (mayRaise && m_raiseErrors) throw std::runtime_error(toStd(m_errorDetail));
  return false;
}

void StatePanel::showUserName(bool switched) {
  if (m_userNameField.isEmpty()) return;
  QWidget* field = window()->findChild<QWidget*>(m_userNameField);
  // No user shows the field as the form has it, unless a switch left none.
  if (field && (switched || !m_keeper->currentUser().isEmpty()))
    field->setProperty("text", m_keeper->currentUser());
}

}  // namespace Tenax
