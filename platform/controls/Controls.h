#pragma once
// Controls: components that show on screen. Each control is a typed facade over one Qt widget,
// which holds the control's state; the facade caches only what Qt cannot hold (the colour as
// given, system colours included, and the font description).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Classes.h"
#include "graphics/Graphics.h"

class QWidget;
class QEvent;
class TWinControl;
class TCustomForm;

enum class TShiftStateFlag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using enum TShiftStateFlag;
using TShiftState = unsigned;  // bits of TShiftStateFlag

// A key handler; Key is the key code (Qt's key numbers for letters and digits equal ASCII).
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  // The text of the control: what an edit holds, or the caption of a label, button or panel.
  std::string Text() const { return GetText(); }
  void SetText(const std::string& Value);
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }

  // The control's own visibility, whatever its parent's.
  virtual bool Visible() const;
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible on screen: the control and all its parents are visible.
  bool Showing() const;
  bool Enabled() const;
  void SetEnabled(bool Value);
  TColor Color() const { return FColorSet ? FColor : DefaultColor(); }
  void SetColor(TColor Value);
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value) { FFont.Assign(Value); }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  // Runs OnClick; user clicks and the value changes that the control reports as clicks call it.
  virtual void Click();

  // The Qt widget behind the control (for the layer's back-ends and tests).
  QWidget* Handle() const { return FHandle; }
  // The control whose widget is Widget, or null.
  static TControl* FromHandle(const QWidget* Widget);

  // A windowed control can take the focus and hold other controls.
  virtual bool IsWindowed() const { return false; }

 protected:
  // Sets the widget that the control fronts; called once by each constructor.
  void SetHandle(QWidget* Widget);
  // Cuts the widget's signals off from a control that is being destroyed.
  void DetachHandle();
  virtual std::string GetText() const;
  virtual void SetTextCore(const std::string& Value);
  // Colour the control has unless one is set; its palette is left alone while it has it.
  virtual TColor DefaultColor() const { return clBtnFace; }
  virtual void ApplyColor();
  virtual void ApplyFont();
  // Events of the widget, delivered through the layer's event filter; true consumes the event.
  virtual bool WidgetEvent(QEvent* Event);
  // Runs Action with exceptions routed to the application's exception display.
  static void Guard(const std::function<void()>& Action);
  // Change notifications stay quiet while a stored description is being applied.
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

// A control without a window of its own: it cannot take the focus (labels, speed buttons).
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  bool IsWindowed() const override { return true; }

  // The child controls: non-windowed ones first, then windowed ones, each in insertion order.
  int ControlCount() const;
  TControl* Controls(int Index) const;

  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value);
  bool TabStop() const;
  void SetTabStop(bool Value);

  bool Focused() const;
  bool CanFocus() const;
  void SetFocus();

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

 protected:
  // Fires OnEnter; called when the widget receives the focus.
  virtual void DoEnter();
  // Fires OnExit; called when the widget loses the focus.
  virtual void DoExit();
  bool WidgetEvent(QEvent* Event) override;
  // Where the widgets of child controls go.
  virtual QWidget* ClientWidget() const;
  // Places a child's widget; a page control, for one, makes pages of its tab sheets.
  virtual void InsertChildWidget(TControl* Child);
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

// A windowed control that draws itself (panels, group boxes, grids).
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
};

// The form that holds Control, or null.
TCustomForm* GetParentForm(const TControl* Control);
