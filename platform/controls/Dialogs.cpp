/*
 * Shows message boxes and the colour and font choosers through Qt, unless a responder is installed
 * to answer in their place. MessageDlg and TCommonDialog::Execute consult the same file-wide
 * pointer before they open anything, so calling code runs unchanged with or without a user. The
 * scripted responder puts itself into that pointer while it lives, records messages and modal
 * forms, and lets optional handlers decide the answers.
 */
#include "controls/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QMessageBox>

#include "controls/ControlsQt_p.h"
#include "graphics/GraphicsQt_p.h"

namespace {
// Not owned: whoever installs a responder keeps it alive until it is replaced. Null means that
// real dialogs open.
TModalResponder* gResponder = nullptr;

TModalResult ResultOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    default: return mrCancel;
  }
}
}  // namespace

TModalResponder* ModalResponder() { return gResponder; }
void SetModalResponder(TModalResponder* Responder) { gResponder = Responder; }

TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, const TMsgDlgButtons& Buttons,
                        int /*HelpCtx*/) {
  if (gResponder) return gResponder->MessageDlg(Msg, DlgType, Buttons);
  // Both arrays are indexed by the value of DlgType, so their order must follow that enumeration.
  static const char* const titles[] = {"Warning", "Error", "Information", "Confirm", ""};
  static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                            QMessageBox::Information, QMessageBox::Question,
                                            QMessageBox::NoIcon};
  const auto type = static_cast<size_t>(DlgType);
  QMessageBox box(icons[type], QString::fromLatin1(titles[type]), Q(Msg));
  QMessageBox::StandardButtons buttons;
  for (TMsgDlgBtn b : Buttons) {
    // Indexed by the button's value: a button of value 2 becomes Ok.
    static const QMessageBox::StandardButton map[] = {
        QMessageBox::Yes,   QMessageBox::No,    QMessageBox::Ok,    QMessageBox::Cancel,
        QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    buttons |= map[static_cast<size_t>(b)];
  }
  // An empty set of buttons still gets an Ok button.
  box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
  return ResultOf(static_cast<QMessageBox::StandardButton>(box.exec()));
}

void ShowMessage(const std::string& Msg) { MessageDlg(Msg, mtInformation, {mbOK}); }

bool TCommonDialog::Execute() {
  if (gResponder) return gResponder->Execute(*this);
  return ExecuteDialog();
}

bool TColorDialog::ExecuteDialog() {
  const QColor chosen = QColorDialog::getColor(ToQColor(FColor), QApplication::activeWindow());
  // Qt returns an invalid colour on cancel; FColor then stays as it was.
  if (!chosen.isValid()) return false;
  FColor = FromQColor(chosen);
  return true;
}

bool TFontDialog::ExecuteDialog() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, ToQFont(FFont), QApplication::activeWindow());
  if (!ok) return false;
  // The chosen face is kept as Qt names it; colour and pitch stay as they were.
  TFont font;
  font.Assign(FFont);
  FromQFont(chosen, font);
  // A limit of 0 or less is off. The maximum is applied last and so wins: with limits 12 and 10, a
  // chosen 8 becomes 12, then 10.
  if (FMinFontSize > 0 && font.Size() < FMinFontSize) font.SetSize(FMinFontSize);
  if (FMaxFontSize > 0 && font.Size() > FMaxFontSize) font.SetSize(FMaxFontSize);
  FFont.Assign(font);
  return true;
}

// --- TScriptedResponder ---

TScriptedResponder::TScriptedResponder() : FPrevious(gResponder) { gResponder = this; }

// Nested responders must be destroyed in reverse order of creation, or the pointer is left at one
// already gone.
TScriptedResponder::~TScriptedResponder() { gResponder = FPrevious; }

std::vector<std::string> TScriptedResponder::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& m : Messages) texts.push_back(m.Text);
  return texts;
}

TModalResult TScriptedResponder::MessageDlg(const std::string& Msg, TMsgDlgType DlgType,
                                            const TMsgDlgButtons& /*Buttons*/) {
  Messages.push_back({Msg, DlgType});
  // Without a handler the answer is mrOk, whichever buttons were asked for.
  return OnMessage ? OnMessage(Messages.back()) : mrOk;
}

TModalResult TScriptedResponder::ShowModal(TCustomForm& Form) {
  ModalForms.push_back(Form.Name());
  return OnShowModal ? OnShowModal(Form) : mrCancel;
}

bool TScriptedResponder::Execute(TCommonDialog& Dialog) {
  // Without a handler the dialog counts as cancelled.
  return OnExecute ? OnExecute(Dialog) : false;
}
