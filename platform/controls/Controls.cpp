#include "controls/Controls.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "controls/ControlsQt_p.h"
#include "controls/Forms.h"
#include "graphics/GraphicsQt_p.h"

namespace {
constexpr const char* kFacadeProperty = "tenaxControl";
}

// --- event delivery ---

bool TControlEventFilter::eventFilter(QObject* Watched, QEvent* Event) {
  // A control being destroyed hears nothing more from its widget.
  if (Watched != FControl->Handle() || FControl->ComponentState().Contains(csDestroying))
    return false;
  bool consumed = false;
  GuardedCall([&] { consumed = FControl->WidgetEvent(Event); });
  return consumed;
}

void GuardedCall(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const std::exception& e) {
    if (Application)
      Application->HandleException(e);
    else
      qWarning("Unhandled exception: %s", e.what());
  }
}

// --- TControl ---

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FFont.OnChange = [this] {
    if (FHandle) ApplyFont();
  };
}

TControl::~TControl() {
  DetachHandle();
  if (FParent) FParent->RemoveControl(this);
  delete FHandle;
}

void TControl::DetachHandle() {
  SetComponentState(csDestroying, true);
  // No signal of a widget reaches a control that is being destroyed.
  if (FHandle) QObject::disconnect(FHandle, nullptr, nullptr, nullptr);
}

void TControl::SetHandle(QWidget* Widget) {
  FHandle = Widget;
  FHandle->setProperty(kFacadeProperty, QVariant::fromValue(static_cast<void*>(this)));
  FHandle->installEventFilter(new TControlEventFilter(this, FHandle));  // dies with the widget
  ApplyFont();
}

TControl* TControl::FromHandle(const QWidget* Widget) {
  if (!Widget) return nullptr;
  return static_cast<TControl*>(Widget->property(kFacadeProperty).value<void*>());
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  for (TWinControl* p = AParent; p; p = p->Parent())
    if (p == this) throw EInvalidOperation("A control cannot be its own parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetText(const std::string& Value) {
  if (GetText() == Value) return;
  SetTextCore(Value);
}

std::string TControl::GetText() const { return S(FHandle->windowTitle()); }

void TControl::SetTextCore(const std::string& Value) { FHandle->setWindowTitle(Q(Value)); }

bool TControl::Visible() const {
  // Qt marks every new widget hidden; only an explicit hide makes the control invisible.
  return !(FHandle->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           FHandle->testAttribute(Qt::WA_WState_Hidden));
}

void TControl::SetVisible(bool Value) {
  if (Value == Visible() && FHandle->testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
  FHandle->setVisible(Value);
}

bool TControl::Showing() const { return FHandle->isVisible(); }

bool TControl::Enabled() const { return !FHandle->testAttribute(Qt::WA_ForceDisabled); }

void TControl::SetEnabled(bool Value) { FHandle->setEnabled(Value); }

void TControl::SetColor(TColor Value) {
  if (FColorSet && FColor == Value) return;
  FColor = Value;
  FColorSet = true;
  ApplyColor();
}

void TControl::ApplyColor() {
  QPalette palette = FHandle->palette();
  const QColor c = ToQColor(Color());
  palette.setColor(FHandle->backgroundRole(), c);
  if (FHandle->backgroundRole() != QPalette::Base) palette.setColor(QPalette::Window, c);
  FHandle->setPalette(palette);
  FHandle->setAutoFillBackground(Color() != DefaultColor());
}

void TControl::ApplyFont() {
  FHandle->setFont(ToQFont(FFont));
  QPalette palette = FHandle->palette();
  const QColor c = ToQColor(FFont.Color());
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Active, role, c), palette.setColor(QPalette::Inactive, role, c);
  FHandle->setPalette(palette);
}

int TControl::Left() const { return FHandle->x(); }
int TControl::Top() const { return FHandle->y(); }
int TControl::Width() const { return FHandle->width(); }
int TControl::Height() const { return FHandle->height(); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FHandle->setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

bool TControl::WidgetEvent(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::MouseButtonDblClick:
      if (OnDblClick) OnDblClick(this);
      return false;
    default:
      return false;
  }
}

void TControl::Guard(const std::function<void()>& Action) { GuardedCall(Action); }

// --- TWinControl ---

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  DetachHandle();
  // Owned components go first, last created first; then children owned elsewhere.
  DestroyComponents();
  while (!FWinControls.empty()) TComponent::Free(FWinControls.back());
  while (!FControls.empty()) TComponent::Free(FControls.back());
}

int TWinControl::ControlCount() const {
  return static_cast<int>(FControls.size() + FWinControls.size());
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw EInvalidOperation("Control index out of bounds (" + std::to_string(Index) + ")");
  const auto i = static_cast<size_t>(Index);
  return i < FControls.size() ? FControls[i] : FWinControls[i - FControls.size()];
}

void TWinControl::InsertControl(TControl* Child) {
  (Child->IsWindowed() ? FWinControls : FControls).push_back(Child);
  Child->FParent = this;
  InsertChildWidget(Child);
  if (auto* w = dynamic_cast<TWinControl*>(Child)) {
    if (w->FTabOrder < 0) w->FTabOrder = static_cast<int>(FWinControls.size()) - 1;
    // A child that comes after all its siblings in the tab order, as one added in code or by a
    // form reader does, is linked after the last of them; rebuilding the whole chain for each
    // child would make building a form quadratic in its controls.
    const size_t n = FWinControls.size();
    auto* previous = n >= 2 ? static_cast<TWinControl*>(FWinControls[n - 2]) : nullptr;
    if (FTabsInOrder && (!previous || previous->FTabOrder < w->FTabOrder)) {
      if (previous) QWidget::setTabOrder(previous->Handle(), w->Handle());
    } else {
      FTabsInOrder = false;
      UpdateTabOrder();
    }
  }
}

void TWinControl::RemoveControl(TControl* Child) {
  // Searches both lists: a child being destroyed no longer knows what it was.
  for (auto* list : {&FControls, &FWinControls})
    list->erase(std::remove(list->begin(), list->end(), Child), list->end());
  Child->FParent = nullptr;
  // A widget that is about to be deleted leaves its parent then; taking it out first would walk
  // the window's whole focus chain once per control, making a form's teardown quadratic.
  if (!ComponentState().Contains(csDestroying) && !Child->ComponentState().Contains(csDestroying))
    RemoveChildWidget(Child);
}

QWidget* TWinControl::ClientWidget() const { return Handle(); }

void TWinControl::InsertChildWidget(TControl* Child) {
  QWidget* w = Child->Handle();
  const bool hidden = !Child->Visible();
  const QRect geometry = w->geometry();
  w->setParent(ClientWidget());
  w->setGeometry(geometry);
  // A child added to a parent on screen must be shown; otherwise Qt shows it with the parent.
  if (!hidden && ClientWidget()->isVisible()) w->show();
}

void TWinControl::RemoveChildWidget(TControl* Child) {
  const bool hidden = !Child->Visible();
  Child->Handle()->setParent(nullptr);
  if (!hidden) Child->Handle()->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

void TWinControl::SetTabOrder(int Value) {
  if (Value == FTabOrder) return;
  TWinControl* parent = Parent();
  if (!parent) {
    FTabOrder = Value;
    return;
  }
  // Moving one control renumbers its siblings, as a form designer does.
  auto& list = parent->FWinControls;
  std::vector<TWinControl*> order;
  for (TControl* c : list)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w != this) order.push_back(w);
  std::stable_sort(order.begin(), order.end(),
                   [](TWinControl* a, TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
  const size_t at = std::min(static_cast<size_t>(std::max(Value, 0)), order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), this);
  for (size_t i = 0; i < order.size(); ++i) order[i]->FTabOrder = static_cast<int>(i);
  parent->FTabsInOrder = true;
  for (size_t i = 1; i < list.size(); ++i)
    if (static_cast<TWinControl*>(list[i - 1])->FTabOrder >=
        static_cast<TWinControl*>(list[i])->FTabOrder)
      parent->FTabsInOrder = false;
  parent->UpdateTabOrder();
}

void TWinControl::UpdateTabOrder() {
  std::vector<TWinControl*> order;
  for (TControl* c : FWinControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) order.push_back(w);
  std::stable_sort(order.begin(), order.end(),
                   [](TWinControl* a, TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
  for (size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1]->Handle(), order[i]->Handle());
}

bool TWinControl::TabStop() const { return Handle()->focusPolicy() & Qt::TabFocus; }

void TWinControl::SetTabStop(bool Value) {
  Handle()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::Focused() const {
  QWidget* f = QApplication::focusWidget();
  return f && (f == Handle() || f->focusProxy() == Handle() || Handle()->focusProxy() == f);
}

bool TWinControl::CanFocus() const {
  return Handle()->isVisible() && Handle()->isEnabled() && Handle()->focusPolicy() != Qt::NoFocus;
}

void TWinControl::SetFocus() {
  if (QWidget* window = Handle()->window(); window->isVisible()) window->activateWindow();
  Handle()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

namespace {
TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= static_cast<unsigned>(ssShift);
  if (m & Qt::AltModifier) s |= static_cast<unsigned>(ssAlt);
  if (m & Qt::ControlModifier) s |= static_cast<unsigned>(ssCtrl);
  return s;
}
}  // namespace

bool TWinControl::WidgetEvent(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::FocusIn: {
      // Entering is a change of the window's focused control: the focus a window gives its
      // first control when it is shown counts; coming back from another window or a popup,
      // to the control that had the focus there, does not.
      if (!FEntered) {
        FEntered = true;
        DoEnter();
      }
      return false;
    }
    case QEvent::FocusOut: {
      // Switching windows or opening a popup is no exit from the control.
      const auto reason = static_cast<QFocusEvent*>(Event)->reason();
      if (FEntered && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        FEntered = false;
        DoExit();
      }
      return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(Event);
      const TKeyEvent& handler = Event->type() == QEvent::KeyPress ? OnKeyDown : OnKeyUp;
      if (!handler) return false;
      auto key = static_cast<std::uint16_t>(k->key() & 0xFFFF);
      handler(this, key, ShiftOf(k->modifiers()));
      return key == 0;  // a handler that clears the key swallows it
    }
    default:
      return TControl::WidgetEvent(Event);
  }
}

TCustomForm* GetParentForm(const TControl* Control) {
  const TControl* c = Control;
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}
