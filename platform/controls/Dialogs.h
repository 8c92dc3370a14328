#pragma once
/// \file
/// Message boxes, the common colour and font dialogs, and the modal responder that lets
/// tests answer every modal window unattended.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tenax/platform/controls/Forms.h"
#include "tenax/tenaxplatform_export.h"

/// The kind of a message box, shown by its icon.
enum class TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;

/// A button of a message box.
enum class TMsgDlgBtn : std::uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using enum TMsgDlgBtn;
/// The buttons of a message box, in order.
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;

/// Shows a message box with the given buttons and returns the result of the one pressed.
TENAX_PLATFORM_EXPORT TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType,
                                              const TMsgDlgButtons& Buttons, int HelpCtx = 0);
/// An information message with an OK button.
TENAX_PLATFORM_EXPORT void ShowMessage(const std::string& Msg);

/// A dialog run by Execute: the colour and the font dialogs.
class TENAX_PLATFORM_EXPORT TCommonDialog : public TComponent {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  /// Runs the dialog (or hands it to the installed modal responder); true when confirmed.
  bool Execute();

 protected:
  /// Runs the real dialog.
  virtual bool ExecuteDialog() = 0;
};

/// The colour dialog.
class TENAX_PLATFORM_EXPORT TColorDialog : public TCommonDialog {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  ///@{
  /// The colour shown at start and chosen at the end.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  ///@}
  ///@{
  /// Kept for stored descriptions; it has no effect.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value) { FCtl3D = Value; }
  ///@}

 protected:
  bool ExecuteDialog() override;

 private:
  TColor FColor = clBlack;
  bool FCtl3D = true;
};

/// Which fonts the font dialog lists; every choice lists the screen's.
enum class TFontDialogDevice : std::uint8_t { fdScreen, fdPrinter, fdBoth };
using enum TFontDialogDevice;

/// The font dialog.
class TENAX_PLATFORM_EXPORT TFontDialog : public TCommonDialog {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  ///@{
  /// The font shown at start and chosen at the end.
  TFont& Font() { return FFont; }
  /// The font shown at start and chosen at the end.
  const TFont& Font() const { return FFont; }
  /// Copies Value into the font.
  void SetFont(const TFont& Value) { FFont.Assign(Value); }
  ///@}
  ///@{
  /// Which fonts are offered.
  TFontDialogDevice Device() const { return FDevice; }
  void SetDevice(TFontDialogDevice Value) { FDevice = Value; }
  ///@}
  ///@{
  /// Limits of the sizes offered, in points; 0 means no limit.
  int MinFontSize() const { return FMinFontSize; }
  void SetMinFontSize(int Value) { FMinFontSize = Value; }
  ///@}
  ///@{
  /// The largest size offered; 0: no limit.
  int MaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(int Value) { FMaxFontSize = Value; }
  ///@}

 protected:
  bool ExecuteDialog() override;

 private:
  TFont FFont;
  TFontDialogDevice FDevice = fdScreen;
  int FMinFontSize = 0;
  int FMaxFontSize = 0;
};

/// Answers modal windows in place of a person. While one is installed, message boxes, ShowModal
/// and dialog Execute calls go to it instead of opening real modal windows.
class TENAX_PLATFORM_EXPORT TModalResponder {
 public:
  virtual ~TModalResponder() = default;
  /// Answers a message box: the result of the button pressed.
  virtual TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType,
                                  const TMsgDlgButtons& Buttons) = 0;
  /// Called while Form is shown modally; may work its controls. The form's ModalResult, when
  /// set by then, is the result; otherwise the value returned.
  virtual TModalResult ShowModal(TCustomForm& Form) = 0;
  /// Answers a dialog's Execute: true for confirmed.
  virtual bool Execute(TCommonDialog& Dialog) = 0;
};

/// The installed responder, or null when modal windows are real.
TENAX_PLATFORM_EXPORT TModalResponder* ModalResponder();
/// Installs Responder; null goes back to real modal windows.
TENAX_PLATFORM_EXPORT void SetModalResponder(TModalResponder* Responder);

/// A responder that records every message and runs the given scripts. It installs itself for
/// its lifetime and puts back the responder it found.
class TENAX_PLATFORM_EXPORT TScriptedResponder : public TModalResponder {
 public:
  /// A message box as the responder saw it.
  struct TShownMessage {
    /// The message.
    std::string Text;
    /// Its kind.
    TMsgDlgType DlgType;
  };

  TScriptedResponder();
  ~TScriptedResponder() override;

  std::vector<TShownMessage> Messages;  ///< every message box, in order
  std::vector<std::string> ModalForms;  ///< the name of every form shown modally, in order
  std::function<TModalResult(const TShownMessage&)> OnMessage;  ///< default: mrOk
  std::function<TModalResult(TCustomForm&)> OnShowModal;        ///< default: mrCancel
  std::function<bool(TCommonDialog&)> OnExecute;                ///< default: false

  /// The texts of Messages, in order.
  std::vector<std::string> MessageTexts() const;

  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType,
                          const TMsgDlgButtons& Buttons) override;
  TModalResult ShowModal(TCustomForm& Form) override;
  bool Execute(TCommonDialog& Dialog) override;

 private:
  TModalResponder* FPrevious;
};
