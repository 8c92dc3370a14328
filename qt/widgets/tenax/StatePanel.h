#pragma once
/// \file
/// Tenax::StatePanel: a frame that keeps the state of the widgets placed on it, and only those,
/// across runs, per user: restored before the panel is first shown, saved when its window
/// closes or the application quits. Its options are properties, so that a form's designer sets
/// them in Qt Designer.
#include <QFrame>
#include <QString>
#include <QStringList>
#include <memory>

#include "tenax/tenaxqt_export.h"

namespace Tenax {

class Keeper;

/// A frame that keeps the state of the widgets placed on it, per user, across runs.
class TENAX_QT_EXPORT StatePanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString stateFileName READ stateFileName WRITE setStateFileName)
  Q_PROPERTY(QString masterFileName READ masterFileName WRITE setMasterFileName)
  Q_PROPERTY(bool autoSave READ autoSave WRITE setAutoSave)
  Q_PROPERTY(bool keepCaptions READ keepCaptions WRITE setKeepCaptions)
  Q_PROPERTY(bool keepVisibility READ keepVisibility WRITE setKeepVisibility)
  Q_PROPERTY(bool keepEnabled READ keepEnabled WRITE setKeepEnabled)
  Q_PROPERTY(bool keepColors READ keepColors WRITE setKeepColors)
  Q_PROPERTY(bool keepFonts READ keepFonts WRITE setKeepFonts)
  Q_PROPERTY(QStringList excludedNames READ excludedNames WRITE setExcludedNames)
  Q_PROPERTY(bool raiseErrors READ raiseErrors WRITE setRaiseErrors)
  Q_PROPERTY(QString userNameField READ userNameField WRITE setUserNameField)
  Q_PROPERTY(QString errorDetail READ errorDetail)

 public:
  /// A panel; its options are set before it is first shown.
  explicit StatePanel(QWidget* parent = nullptr);
  ~StatePanel() override;

  ///@{
  /// The state file of the current user; a name without a folder lives in the state folder.
  /// Empty: named after the panel's object name.
  QString stateFileName() const { return m_stateFileName; }
  void setStateFileName(const QString& name) { m_stateFileName = name; }
  ///@}
  ///@{
  /// The master file of the users; empty: one state file, no users.
  QString masterFileName() const { return m_masterFileName; }
  void setMasterFileName(const QString& name) { m_masterFileName = name; }
  ///@}
  ///@{
  /// Restore before the first show and save on close and quit. Off: only save() and restore().
  bool autoSave() const { return m_autoSave; }
  void setAutoSave(bool on) { m_autoSave = on; }
  ///@}
  ///@{
  /// Restore the texts of labels, buttons and group boxes. This and the four below (what is
  /// restored beyond the widgets' values) are off by default.
  bool keepCaptions() const { return m_keepCaptions; }
  void setKeepCaptions(bool on) { m_keepCaptions = on; }
  ///@}
  ///@{
  /// Restore the visibility of the widgets.
  bool keepVisibility() const { return m_keepVisibility; }
  void setKeepVisibility(bool on) { m_keepVisibility = on; }
  ///@}
  ///@{
  /// Restore the enabled state of the widgets.
  bool keepEnabled() const { return m_keepEnabled; }
  void setKeepEnabled(bool on) { m_keepEnabled = on; }
  ///@}
  ///@{
  /// Restore the palette colours of the widgets.
  bool keepColors() const { return m_keepColors; }
  void setKeepColors(bool on) { m_keepColors = on; }
  ///@}
  ///@{
  /// Restore the fonts of the widgets.
  bool keepFonts() const { return m_keepFonts; }
  void setKeepFonts(bool on) { m_keepFonts = on; }
  ///@}
  ///@{
  /// Object names of widgets left alone, with what they hold.
  QStringList excludedNames() const { return m_excludedNames; }
  void setExcludedNames(const QStringList& names) { m_excludedNames = names; }
  ///@}
  ///@{
  /// Whether save() and restore() throw on the first failure. Automatic saves and restores
  /// never throw into Qt's event loop: they report through errorOccurred and errorDetail.
  bool raiseErrors() const { return m_raiseErrors; }
  void setRaiseErrors(bool on) { m_raiseErrors = on; }
  ///@}
  ///@{
  /// Object name of a label (or any widget with a text) in the panel's window that shows the
  /// current user's name; empty: none.
  QString userNameField() const { return m_userNameField; }
  void setUserNameField(const QString& name) { m_userNameField = name; }
  ///@}
  /// What failed in the last save or restore; empty when all went well.
  QString errorDetail() const { return m_errorDetail; }

  /// Writes the state of the panel's widgets now; reads it back into them now. False when
  /// something failed (see errorDetail); with raiseErrors, a failure throws std::runtime_error
  /// with errorDetail as its message instead.
  bool save();
  /// Reads the state back into the widgets now (see save()).
  bool restore();
  /// The keeper behind the panel, for its users (selectUser, switchUser) and diagnostics; made,
  /// with the options as they are then, when the panel is first shown or first saves or
  /// restores. None in design mode.
  Keeper* keeper();

  ///@{
  /// A panel on a form being designed keeps nothing; the Designer plugin sets this.
  bool designMode() const { return m_designMode; }
  void setDesignMode(bool on) { m_designMode = on; }
  ///@}

 Q_SIGNALS:
  /// A save or restore failed; detail says what (as errorDetail).
  void errorOccurred(const QString& detail);

 protected:
  /// Restores before the first show, saves when the window closes.
  bool event(QEvent* event) override;

 private:
  // Records the outcome of an operation; an explicit one may raise.
  bool finish(bool ok, bool mayRaise);
  void showUserName(bool switched = false);

  std::unique_ptr<Keeper> m_keeper;
  QString m_stateFileName;
  QString m_masterFileName;
  QStringList m_excludedNames;
  QString m_userNameField;
  QString m_errorDetail;
  bool m_autoSave = true;
  bool m_keepCaptions = false;
  bool m_keepVisibility = false;
  bool m_keepEnabled = false;
  bool m_keepColors = false;
  bool m_keepFonts = false;
  bool m_raiseErrors = false;
  bool m_designMode = false;
  bool m_explicit = false;  // in save(), which reports itself
};

}  // namespace Tenax
