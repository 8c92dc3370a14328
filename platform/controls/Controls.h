#pragma once
/// \file
/// Controls: components that show on screen. Each control is a typed facade over one Qt widget,
/// which holds the control's state; the facade caches only what Qt cannot hold (the colour as
/// given, system colours included, and the font description).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tenax/platform/core/Classes.h"
#include "tenax/platform/graphics/Graphics.h"
#include "tenax/tenaxplatform_export.h"

class QWidget;
class QEvent;
class TWinControl;
class TCustomForm;

/// Modifier keys held during a key event.
enum class TShiftStateFlag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using enum TShiftStateFlag;
using TShiftState = unsigned;  ///< bits of TShiftStateFlag

/// A key handler; Key is the key code (Qt's key numbers for letters and digits equal ASCII).
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

/// A component that shows on screen, with a parent, a text, bounds, a colour and a font.
class TENAX_PLATFORM_EXPORT TControl : public TComponent {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  ///@{
  /// The windowed control that holds this one, or null.
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  ///@}

  ///@{
  /// The text of the control: what an edit holds, or the caption of a label, button or panel.
  std::string Text() const { return GetText(); }
  void SetText(const std::string& Value);
  ///@}
  ///@{
  /// The same as Text.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  ///@}

  ///@{
  /// The control's own visibility, whatever its parent's.
  virtual bool Visible() const;
  virtual void SetVisible(bool Value);
  ///@}
  /// Shows the control.
  void Show() { SetVisible(true); }
  /// Hides the control.
  void Hide() { SetVisible(false); }
  /// Visible on screen: the control and all its parents are visible.
  bool Showing() const;
  ///@{
  /// Whether the control takes input.
  bool Enabled() const;
  void SetEnabled(bool Value);
  ///@}
  ///@{
  /// The background colour (clBtnFace, clWindow, ... until one is set).
  TColor Color() const { return FColorSet ? FColor : DefaultColor(); }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The font; changes to it show at once.
  TFont& Font() { return FFont; }
  /// The font.
  const TFont& Font() const { return FFont; }
  /// Copies Value into the font.
  void SetFont(const TFont& Value) { FFont.Assign(Value); }
  ///@}

  ///@{
  /// Position and size in pixels, relative to the parent's client area.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
  ///@}
  /// Moves and resizes in one step.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  /// Runs on a click (see Click).
  TNotifyEvent OnClick;
  /// Runs on a double click.
  TNotifyEvent OnDblClick;
  /// Runs OnClick; user clicks and the value changes that the control reports as clicks call it.
  virtual void Click();

  /// The Qt widget behind the control (for the layer's back-ends and tests).
  QWidget* Handle() const { return FHandle; }
  /// The control whose widget is Widget, or null.
  static TControl* FromHandle(const QWidget* Widget);

  /// A windowed control can take the focus and hold other controls.
  virtual bool IsWindowed() const { return false; }

 protected:
  /// Sets the widget that the control fronts; called once by each constructor.
  void SetHandle(QWidget* Widget);
  /// Cuts the widget's signals off from a control that is being destroyed.
  void DetachHandle();
  /// The text as the widget holds it (Text reads it).
  virtual std::string GetText() const;
  /// Puts Value into the widget (SetText calls it).
  virtual void SetTextCore(const std::string& Value);
  /// Colour the control has unless one is set; its palette is left alone while it has it.
  virtual TColor DefaultColor() const { return clBtnFace; }
  /// Shows the colour set on the widget.
  virtual void ApplyColor();
  /// Shows the font on the widget.
  virtual void ApplyFont();
  /// Events of the widget, delivered through the layer's event filter; true consumes the event.
  virtual bool WidgetEvent(QEvent* Event);
  /// Runs Action with exceptions routed to the application's exception display.
  static void Guard(const std::function<void()>& Action);
  /// Change notifications stay quiet while a stored description is being applied.
  bool Loading() const { return ComponentState().Contains(csLoading); }

 private:
  friend class TWinControl;
  friend class TControlEventFilter;
  TWinControl* FParent = nullptr;
  QWidget* FHandle = nullptr;
  TColor FColor = 0;
  bool FColorSet = false;  // until set, the control has its class's colour
  TFont FFont;
};

/// A control without a window of its own: it cannot take the focus (labels, speed buttons).
class TENAX_PLATFORM_EXPORT TGraphicControl : public TControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
};

/// A control with a window of its own: it can take the focus and hold child controls.
class TENAX_PLATFORM_EXPORT TWinControl : public TControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  bool IsWindowed() const override { return true; }

  /// The child controls: non-windowed ones first, then windowed ones, each in insertion order.
  int ControlCount() const;
  /// The child control at Index (see ControlCount).
  TControl* Controls(int Index) const;

  ///@{
  /// The place in the tab order among the siblings.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value);
  ///@}
  ///@{
  /// Whether Tab stops at this control.
  bool TabStop() const;
  void SetTabStop(bool Value);
  ///@}

  /// Whether the control has the focus.
  bool Focused() const;
  /// Whether it can take the focus now (showing and enabled).
  bool CanFocus() const;
  /// Gives it the focus.
  void SetFocus();

  /// Runs when the control receives the focus.
  TNotifyEvent OnEnter;
  /// Runs when it loses the focus.
  TNotifyEvent OnExit;
  /// Runs when a key goes down while it has the focus.
  TKeyEvent OnKeyDown;
  /// Runs when a key goes up while it has the focus.
  TKeyEvent OnKeyUp;

 protected:
  /// Fires OnEnter; called when the widget receives the focus.
  virtual void DoEnter();
  /// Fires OnExit; called when the widget loses the focus.
  virtual void DoExit();
  bool WidgetEvent(QEvent* Event) override;
  /// Where the widgets of child controls go.
  virtual QWidget* ClientWidget() const;
  /// Places a child's widget; a page control, for one, makes pages of its tab sheets.
  virtual void InsertChildWidget(TControl* Child);
  /// Takes a child's widget away again.
  virtual void RemoveChildWidget(TControl* Child);

 private:
  friend class TControl;
  void InsertControl(TControl* Child);
  void RemoveControl(TControl* Child);
  void UpdateTabOrder();

  std::vector<TControl*> FControls;     // non-windowed children
  std::vector<TControl*> FWinControls;  // windowed children
  int FTabOrder = -1;
  // The windowed children's tab orders rise with their place in FWinControls.
  bool FTabsInOrder = true;
  bool FEntered = false;  // DoEnter has run and DoExit has not since
};

/// A windowed control that draws itself (panels, group boxes, grids).
class TENAX_PLATFORM_EXPORT TCustomControl : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
};

/// The form that holds Control, or null.
TENAX_PLATFORM_EXPORT TCustomForm* GetParentForm(const TControl* Control);
