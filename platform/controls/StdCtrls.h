#pragma once
// The standard controls: labels, edits, memos, buttons, check boxes, radio buttons,
// combo boxes, list boxes and group boxes.
#include <memory>
#include <string>

#include "controls/Controls.h"
#include "controls/Forms.h"

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);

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

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  int MaxLength() const;
  void SetMaxLength(int Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  void SelectAll();
  int SelStart() const;
  int SelLength() const;
  // Runs after every change of the text, by the user or by code.
  TNotifyEvent OnChange;

 protected:
  // For descendants that front another kind of editor.
  struct NoWidget {};
  TCustomEdit(TComponent* AOwner, NoWidget) : TWinControl(AOwner) {}
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  TColor DefaultColor() const override { return clWindow; }
  virtual void Change();
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// A multi-line editor; its Lines are the lines of its text.
class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  TStrings& Lines() { return *FLines; }
  const TStrings& Lines() const { return *FLines; }
  void SetLines(const TStrings& Value) { FLines->Assign(Value); }
  bool WordWrap() const;
  void SetWordWrap(bool Value);

 protected:
  struct RichWidget {};
  TCustomMemo(TComponent* AOwner, RichWidget);  // for rich edits, which bring their own editor
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  void SetLinesObject(std::unique_ptr<TStrings> Lines) { FLines = std::move(Lines); }

 private:
  std::unique_ptr<TStrings> FLines;
};

class TMemo : public TCustomMemo {
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  // Pressed by Enter anywhere on the form.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  // Pressed by Esc anywhere on the form.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  // Given to the form's ModalResult when the button is clicked.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  void Click() override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};

enum class TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
using enum TCheckBoxState;

// A check box; a change of its state, by the user or by code, is reported as a click.
class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  TCheckBoxState State() const;
  void SetState(TCheckBoxState Value);
  bool Checked() const { return State() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const;
  void SetAllowGrayed(bool Value);
};

class TCheckBox : public TCustomCheckBox {
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// A radio button; the buttons with one parent exclude each other. Becoming checked, by the user
// or by code, is reported as a click.
class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const;
  void SetChecked(bool Value);
};

enum class TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList };
using enum TComboBoxStyle;

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings& Items() { return *FItems; }
  const TStrings& Items() const { return *FItems; }
  void SetItems(const TStrings& Value) { FItems->Assign(Value); }
  int ItemIndex() const;
  void SetItemIndex(int Value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  // Runs when the user changes the text or the choice.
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

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings& Items() { return *FItems; }
  const TStrings& Items() const { return *FItems; }
  void SetItems(const TStrings& Value) { FItems->Assign(Value); }
  // The focused item; -1 when there is none.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  bool MultiSelect() const;
  void SetMultiSelect(bool Value);
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  // The number of selected items; -1 without MultiSelect.
  int SelCount() const;

 protected:
  TColor DefaultColor() const override { return clWindow; }
  void CheckIndex(int Index) const;
  void ReplaceItems(std::unique_ptr<TStrings> Items) { FItems = std::move(Items); }

 private:
  std::unique_ptr<TStrings> FItems;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};
