#pragma once
/// \file
/// The standard controls: labels, edits, memos, buttons, check boxes, radio buttons,
/// combo boxes, list boxes and group boxes.
#include <memory>
#include <string>

#include "tenax/platform/controls/Controls.h"
#include "tenax/platform/controls/Forms.h"
#include "tenax/tenaxplatform_export.h"

/// A label: a caption that cannot take the focus.
class TENAX_PLATFORM_EXPORT TCustomLabel : public TGraphicControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomLabel(TComponent* AOwner);
  ///@{
  /// Whether the label's size follows its caption.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  ///@}
  ///@{
  /// Whether the parent shows through the label.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  ///@}

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  void ApplyColor() override;
  void ApplyFont() override;
  bool WidgetEvent(QEvent* Event) override;

 private:
  void AdjustSize();
  bool FAutoSize = true;
  bool FTransparent = false;
};

/// The TCustomLabel as forms declare it.
class TENAX_PLATFORM_EXPORT TLabel : public TCustomLabel {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

/// A single-line edit.
class TENAX_PLATFORM_EXPORT TCustomEdit : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomEdit(TComponent* AOwner);
  ///@{
  /// The most characters the user may type; 0: no limit.
  int MaxLength() const;
  void SetMaxLength(int Value);
  ///@}
  ///@{
  /// Whether the user cannot change the text.
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  ///@}
  /// Selects the whole text.
  void SelectAll();
  /// Where the selection starts, in characters from 0.
  int SelStart() const;
  /// The length of the selection, in characters.
  int SelLength() const;
  /// Runs after every change of the text, by the user or by code.
  TNotifyEvent OnChange;

 protected:
  /// For descendants that front another kind of editor.
  struct NoWidget {};
  /// For descendants that make their own editor.
  TCustomEdit(TComponent* AOwner, NoWidget) : TWinControl(AOwner) {}
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  TColor DefaultColor() const override { return clWindow; }
  /// Runs OnChange.
  virtual void Change();
};

/// The TCustomEdit as forms declare it.
class TENAX_PLATFORM_EXPORT TEdit : public TCustomEdit {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

/// A multi-line editor; its Lines are the lines of its text.
class TENAX_PLATFORM_EXPORT TCustomMemo : public TCustomEdit {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  ///@{
  /// The lines of the text.
  TStrings& Lines() { return *FLines; }
  /// The lines of the text.
  const TStrings& Lines() const { return *FLines; }
  /// Copies Value into the lines.
  void SetLines(const TStrings& Value) { FLines->Assign(Value); }
  ///@}
  ///@{
  /// Whether long lines wrap at the edge.
  bool WordWrap() const;
  void SetWordWrap(bool Value);
  ///@}

 protected:
  struct RichWidget {};
  TCustomMemo(TComponent* AOwner, RichWidget);  ///< for rich edits, which bring their own editor
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  /// For descendants whose editor keeps its lines itself.
  void SetLinesObject(std::unique_ptr<TStrings> Lines) { FLines = std::move(Lines); }

 private:
  std::unique_ptr<TStrings> FLines;
};

/// The TCustomMemo as forms declare it.
class TENAX_PLATFORM_EXPORT TMemo : public TCustomMemo {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

/// The base of buttons, check boxes and radio buttons: a caption that can be clicked.
class TENAX_PLATFORM_EXPORT TButtonControl : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
};

/// A push button.
class TENAX_PLATFORM_EXPORT TButton : public TButtonControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TButton(TComponent* AOwner);
  ///@{
  /// Pressed by Enter anywhere on the form.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  ///@}
  ///@{
  /// Pressed by Esc anywhere on the form.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  ///@}
  ///@{
  /// Given to the form's ModalResult when the button is clicked.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  ///@}
  void Click() override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};

/// The state of a check box; grayed is the third state.
enum class TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
using enum TCheckBoxState;

/// A check box; a change of its state, by the user or by code, is reported as a click.
class TENAX_PLATFORM_EXPORT TCustomCheckBox : public TButtonControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomCheckBox(TComponent* AOwner);
  ///@{
  /// The check state.
  TCheckBoxState State() const;
  void SetState(TCheckBoxState Value);
  ///@}
  ///@{
  /// Whether the state is cbChecked.
  bool Checked() const { return State() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  ///@}
  ///@{
  /// Whether the user's clicks may set the grayed state.
  bool AllowGrayed() const;
  void SetAllowGrayed(bool Value);
  ///@}
};

/// The TCustomCheckBox as forms declare it.
class TENAX_PLATFORM_EXPORT TCheckBox : public TCustomCheckBox {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

/// A radio button; the buttons with one parent exclude each other. Becoming checked, by the user
/// or by code, is reported as a click.
class TENAX_PLATFORM_EXPORT TRadioButton : public TButtonControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TRadioButton(TComponent* AOwner);
  ///@{
  /// Whether the button is checked.
  bool Checked() const;
  void SetChecked(bool Value);
  ///@}
};

/// How a combo box lets its text be chosen and typed.
enum class TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList };
using enum TComboBoxStyle;

/// A combo box: a choice from Items, with a text field for csDropDown and csSimple.
class TENAX_PLATFORM_EXPORT TCustomComboBox : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  ///@{
  /// The items offered.
  TStrings& Items() { return *FItems; }
  /// The items offered.
  const TStrings& Items() const { return *FItems; }
  /// Copies Value into the items.
  void SetItems(const TStrings& Value) { FItems->Assign(Value); }
  ///@}
  ///@{
  /// The chosen item; -1 for none.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  ///@}
  ///@{
  /// Whether the text may be typed and how the list shows.
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  ///@}
  /// Runs when the user changes the text or the choice.
  TNotifyEvent OnChange;

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  TColor DefaultColor() const override { return clWindow; }

 private:
  void ConnectEditor();
  std::unique_ptr<TStrings> FItems;
  TComboBoxStyle FStyle = csDropDown;
};

/// The TCustomComboBox as forms declare it.
class TENAX_PLATFORM_EXPORT TComboBox : public TCustomComboBox {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

/// A list box: a list of items, one or several selected.
class TENAX_PLATFORM_EXPORT TCustomListBox : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  ///@{
  /// The items shown.
  TStrings& Items() { return *FItems; }
  /// The items shown.
  const TStrings& Items() const { return *FItems; }
  /// Copies Value into the items.
  void SetItems(const TStrings& Value) { FItems->Assign(Value); }
  ///@}
  ///@{
  /// The focused item; -1 when there is none.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  ///@}
  ///@{
  /// Whether several items may be selected.
  bool MultiSelect() const;
  void SetMultiSelect(bool Value);
  ///@}
  /// Whether the item at Index is selected.
  bool Selected(int Index) const;
  /// Selects or deselects the item at Index.
  void SetSelected(int Index, bool Value);
  /// The number of selected items; -1 without MultiSelect.
  int SelCount() const;

 protected:
  TColor DefaultColor() const override { return clWindow; }
  /// Raises EStringListError for an index outside the items.
  void CheckIndex(int Index) const;
  /// For descendants whose items live in another list object.
  void ReplaceItems(std::unique_ptr<TStrings> Items) { FItems = std::move(Items); }

 private:
  std::unique_ptr<TStrings> FItems;
};

/// The TCustomListBox as forms declare it.
class TENAX_PLATFORM_EXPORT TListBox : public TCustomListBox {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

/// A group box: a container with a frame and a caption.
class TENAX_PLATFORM_EXPORT TCustomGroupBox : public TCustomControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomGroupBox(TComponent* AOwner);

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
};

/// The TCustomGroupBox as forms declare it.
class TENAX_PLATFORM_EXPORT TGroupBox : public TCustomGroupBox {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};
