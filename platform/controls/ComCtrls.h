#pragma once
// Page controls and their tab sheets, track bars, up-down buttons and rich edits.
#include <cstdint>
#include <memory>

#include "controls/StdCtrls.h"

class TPageControl;

// One page of a page control. It is visible exactly when it is the active page.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* Value);
  int PageIndex() const;
  bool Visible() const override;
  // Showing a page makes it the active page; hiding one does nothing, since a page control
  // always shows one of its pages.
  void SetVisible(bool Value) override;

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  int PageCount() const;
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  TNotifyEvent OnChange;

 protected:
  void InsertChildWidget(TControl* Child) override;
  void RemoveChildWidget(TControl* Child) override;
};

enum class TTrackBarOrientation : std::uint8_t { trHorizontal, trVertical };
using enum TTrackBarOrientation;
enum class TTickMark : std::uint8_t { tmBottomRight, tmTopLeft, tmBoth };
using enum TTickMark;
enum class TTickStyle : std::uint8_t { tsNone, tsAuto, tsManual };
using enum TTickStyle;

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  int Min() const;
  void SetMin(int Value);
  int Max() const;
  void SetMax(int Value);
  int Position() const;
  void SetPosition(int Value);  // kept within Min..Max
  int Frequency() const;
  void SetFrequency(int Value);
  TTrackBarOrientation Orientation() const;
  void SetOrientation(TTrackBarOrientation Value);
  TTickMark TickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark Value);
  TTickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle Value);
  // Runs after every change of the position, by the user or by code.
  TNotifyEvent OnChange;

 private:
  void ApplyTicks();
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
};

// Up and down arrows that step a position; with an associated control, the position is the
// number in that control's text, and the arrows write it there.
class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  std::int16_t Position() const;
  void SetPosition(int Value);  // kept within Min..Max
  int Increment() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }
  bool Wrap() const { return FWrap; }
  void SetWrap(bool Value) { FWrap = Value; }
  // The associated control, or null (also once that control has been destroyed).
  TWinControl* Associate() const;
  void SetAssociate(TWinControl* Value);

 private:
  struct TAssociateRef;
  void Step(int Direction);
  void UpdateAssociate();
  int FMin = 0;
  int FMax = 100;
  mutable int FPosition = 0;
  int FIncrement = 1;
  bool FWrap = false;
  std::unique_ptr<TAssociateRef> FAssociate;
};

// The attributes of a rich edit's selected text; assigning a font applies it to the selection.
class TTextAttributes : public TPersistent {
 public:
  explicit TTextAttributes(class TCustomRichEdit& Owner) : FOwner(Owner) {}
  void Assign(const TPersistent& Source) override;
  // The attributes at the cursor, as a font.
  void AssignTo(TFont& Font) const;

 private:
  TCustomRichEdit& FOwner;
};

// A multi-line editor of formatted text. Its Lines save to and load from Rich Text Format
// files, or plain text files when PlainText is set.
class TCustomRichEdit : public TCustomMemo {
 public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool Value) { FPlainText = Value; }
  TTextAttributes& SelAttributes() { return FSelAttributes; }
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  void SelectAll();

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  void ApplyFont() override;

 private:
  bool FPlainText = false;
  TTextAttributes FSelAttributes;
};

class TRichEdit : public TCustomRichEdit {
 public:
  explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
};
