#pragma once
/// \file
/// Page controls and their tab sheets, track bars, up-down buttons and rich edits.
#include <cstdint>
#include <memory>

#include "tenax/platform/controls/StdCtrls.h"
#include "tenax/tenaxplatform_export.h"

class TPageControl;

/// One page of a page control. It is visible exactly when it is the active page.
class TENAX_PLATFORM_EXPORT TTabSheet : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TTabSheet(TComponent* AOwner);
  ///@{
  /// The page control that shows this page, or null.
  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* Value);
  ///@}
  /// The place among its page control's pages; -1 without one.
  int PageIndex() const;
  bool Visible() const override;
  /// Showing a page makes it the active page; hiding one does nothing, since a page control
  /// always shows one of its pages.
  void SetVisible(bool Value) override;

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
};

/// Pages with tabs; its child tab sheets are its pages.
class TENAX_PLATFORM_EXPORT TPageControl : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TPageControl(TComponent* AOwner);
  /// The number of pages.
  int PageCount() const;
  /// The page at Index.
  TTabSheet* Pages(int Index) const;
  ///@{
  /// The page shown.
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Page);
  ///@}
  ///@{
  /// The index of the page shown; -1 for none.
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  ///@}
  /// Runs when the user chooses another page.
  TNotifyEvent OnChange;

 protected:
  void InsertChildWidget(TControl* Child) override;
  void RemoveChildWidget(TControl* Child) override;
};

/// Which way a track bar lies.
enum class TTrackBarOrientation : std::uint8_t { trHorizontal, trVertical };
using enum TTrackBarOrientation;
/// Where a track bar's ticks are drawn.
enum class TTickMark : std::uint8_t { tmBottomRight, tmTopLeft, tmBoth };
using enum TTickMark;
/// Whether a track bar draws ticks.
enum class TTickStyle : std::uint8_t { tsNone, tsAuto, tsManual };
using enum TTickStyle;

/// A track bar: a slider that sets a position.
class TENAX_PLATFORM_EXPORT TTrackBar : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TTrackBar(TComponent* AOwner);
  ///@{
  /// The lowest position.
  int Min() const;
  void SetMin(int Value);
  ///@}
  ///@{
  /// The highest position.
  int Max() const;
  void SetMax(int Value);
  ///@}
  /// The position, within Min..Max.
  int Position() const;
  void SetPosition(int Value);  ///< kept within Min..Max
  ///@{
  /// The distance between ticks, in positions.
  int Frequency() const;
  void SetFrequency(int Value);
  ///@}
  ///@{
  /// Horizontal or vertical.
  TTrackBarOrientation Orientation() const;
  void SetOrientation(TTrackBarOrientation Value);
  ///@}
  ///@{
  /// Where the ticks are drawn.
  TTickMark TickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark Value);
  ///@}
  ///@{
  /// Whether ticks are drawn.
  TTickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle Value);
  ///@}
  /// Runs after every change of the position, by the user or by code.
  TNotifyEvent OnChange;

 private:
  void ApplyTicks();
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
};

/// Up and down arrows that step a position; with an associated control, the position is the
/// number in that control's text, and the arrows write it there.
class TENAX_PLATFORM_EXPORT TUpDown : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;
  ///@{
  /// The lowest position.
  int Min() const { return FMin; }
  void SetMin(int Value);
  ///@}
  ///@{
  /// The highest position.
  int Max() const { return FMax; }
  void SetMax(int Value);
  ///@}
  /// The position, within Min..Max.
  std::int16_t Position() const;
  void SetPosition(int Value);  ///< kept within Min..Max
  ///@{
  /// The step of one click of an arrow.
  int Increment() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }
  ///@}
  ///@{
  /// Whether stepping past one end goes on from the other.
  bool Wrap() const { return FWrap; }
  void SetWrap(bool Value) { FWrap = Value; }
  ///@}
  ///@{
  /// The associated control, or null (also once that control has been destroyed).
  TWinControl* Associate() const;
  void SetAssociate(TWinControl* Value);
  ///@}

 private:
  struct TENAX_PLATFORM_NO_EXPORT TAssociateRef;
  void Step(int Direction);
  void UpdateAssociate();
  int FMin = 0;
  int FMax = 100;
  mutable int FPosition = 0;
  int FIncrement = 1;
  bool FWrap = false;
  std::unique_ptr<TAssociateRef> FAssociate;
};

/// The attributes of a rich edit's selected text; assigning a font applies it to the selection.
class TENAX_PLATFORM_EXPORT TTextAttributes : public TPersistent {
 public:
  /// The attributes of Owner's selection.
  explicit TTextAttributes(class TCustomRichEdit& Owner) : FOwner(Owner) {}
  void Assign(const TPersistent& Source) override;
  /// The attributes at the cursor, as a font.
  void AssignTo(TFont& Font) const;

 private:
  TCustomRichEdit& FOwner;
};

/// A multi-line editor of formatted text. Its Lines save to and load from Rich Text Format
/// files, or plain text files when PlainText is set.
class TENAX_PLATFORM_EXPORT TCustomRichEdit : public TCustomMemo {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;
  ///@{
  /// Whether Lines load and save plain text instead of Rich Text Format.
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool Value) { FPlainText = Value; }
  ///@}
  /// The attributes of the selected text.
  TTextAttributes& SelAttributes() { return FSelAttributes; }
  ///@{
  /// Where the selection starts, in characters from 0.
  int SelStart() const;
  void SetSelStart(int Value);
  ///@}
  ///@{
  /// The length of the selection, in characters.
  int SelLength() const;
  void SetSelLength(int Value);
  ///@}
  /// Selects the whole text.
  void SelectAll();

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  void ApplyFont() override;

 private:
  bool FPlainText = false;
  TTextAttributes FSelAttributes;
};

/// The TCustomRichEdit as forms declare it.
class TENAX_PLATFORM_EXPORT TRichEdit : public TCustomRichEdit {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
};
