/*
 * Wraps Qt's tab widget, slider, tool buttons and rich text editor as page controls, track bars,
 * up-down arrows and rich edits. Most state lives in the Qt widget and is read back on demand;
 * tick settings and the up-down's range and position are kept in fields and pushed out after each
 * change. Tab sheets and their page control work as a pair, with the sheet finding the control
 * through its parent. Widget signals come back through Guard to the component's events.
 */
#include "controls/ComCtrls.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>

#include "controls/ControlsQt_p.h"
#include "controls/StringsQt_p.h"
#include "graphics/GraphicsQt_p.h"
#include "richtext/RichText_p.h"

// --- TTabSheet ---

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QWidget;
  w->setAutoFillBackground(false);
  SetHandle(w);
}

TPageControl* TTabSheet::PageControl() const {
  return dynamic_cast<TPageControl*>(Parent());
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  SetParent(Value);
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  return pc ? As<QTabWidget>(pc)->indexOf(Handle()) : -1;
}

// Inside a page control, being visible means being the active page. SetVisible(true) therefore
// activates the sheet, while SetVisible(false) does nothing there, since no other page is named to
// take its place.
bool TTabSheet::Visible() const {
  if (TPageControl* pc = PageControl()) return pc->ActivePage() == this;
  return TWinControl::Visible();
}

void TTabSheet::SetVisible(bool Value) {
  if (TPageControl* pc = PageControl()) {
    if (Value) pc->SetActivePage(this);
    return;
  }
  TWinControl::SetVisible(Value);
}

std::string TTabSheet::GetText() const {
  return S(Handle()->windowTitle());
}

// The window title stores the caption, so it can be set before the sheet has a page control;
// InsertChildWidget reads it from there when it makes the tab.
void TTabSheet::SetTextCore(const std::string& Value) {
  Handle()->setWindowTitle(Q(Value));
  if (TPageControl* pc = PageControl()) As<QTabWidget>(pc)->setTabText(PageIndex(), Q(Value));
}

// --- TPageControl ---

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QTabWidget;
  w->resize(289, 193);
  SetHandle(w);
  // Code changes block the widget's signals, so this is the user's choice of a page.
  QObject::connect(w, &QTabWidget::currentChanged, w, [this] {
    Guard([this] {
      if (!Loading() && OnChange) OnChange(this);
    });
  });
}

void TPageControl::InsertChildWidget(TControl* Child) {
  if (dynamic_cast<TTabSheet*>(Child)) {
    // Adding the first tab makes it current and would emit currentChanged, which OnChange must not
    // take for the user's choice.
    QSignalBlocker block(Handle());
    As<QTabWidget>(this)->addTab(Child->Handle(), Child->Handle()->windowTitle());
    return;
  }
  TWinControl::InsertChildWidget(Child);
}

void TPageControl::RemoveChildWidget(TControl* Child) {
  if (dynamic_cast<TTabSheet*>(Child)) {
    QSignalBlocker block(Handle());
    auto* w = As<QTabWidget>(this);
    // removeTab neither deletes the page nor clears its parent, so the next line detaches the
    // widget; otherwise it would still be destroyed along with the tab widget.
    w->removeTab(w->indexOf(Child->Handle()));
    Child->Handle()->setParent(nullptr);
    return;
  }
  TWinControl::RemoveChildWidget(Child);
}

int TPageControl::PageCount() const {
  return As<QTabWidget>(this)->count();
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount())
    throw EInvalidOperation("Page index out of bounds (" + std::to_string(Index) + ")");
  return dynamic_cast<TTabSheet*>(FromHandle(As<QTabWidget>(this)->widget(Index)));
}

TTabSheet* TPageControl::ActivePage() const {
  return dynamic_cast<TTabSheet*>(FromHandle(As<QTabWidget>(this)->currentWidget()));
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  // A sheet belonging to another page control, or to none, is ignored.
  if (Page && Page->PageControl() != this) return;
  QSignalBlocker block(Handle());
  As<QTabWidget>(this)->setCurrentWidget(Page ? Page->Handle() : nullptr);
}

int TPageControl::ActivePageIndex() const {
  return As<QTabWidget>(this)->currentIndex();
}

// An index out of range is ignored here, whereas Pages throws for it.
void TPageControl::SetActivePageIndex(int Value) {
  if (Value >= 0 && Value < PageCount()) SetActivePage(Pages(Value));
}

// --- TTrackBar ---

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QSlider(Qt::Horizontal);
  w->setRange(0, 10);
  w->setTickInterval(1);
  w->setPageStep(2);
  w->resize(150, 45);
  SetHandle(w);
  ApplyTicks();
  // Connected after the range is set up, so construction raises no event. Unlike the page control,
  // the setters do not block signals: SetPosition runs OnChange when the value really changes, and
  // so does SetMin if it pushes the value up, as from 3 to a new minimum of 5.
  QObject::connect(w, &QSlider::valueChanged, w, [this] {
    Guard([this] {
      if (!Loading() && OnChange) OnChange(this);
    });
  });
}

int TTrackBar::Min() const {
  return As<QSlider>(this)->minimum();
}
void TTrackBar::SetMin(int Value) {
  As<QSlider>(this)->setMinimum(Value);
}
int TTrackBar::Max() const {
  return As<QSlider>(this)->maximum();
}
void TTrackBar::SetMax(int Value) {
  As<QSlider>(this)->setMaximum(Value);
}
int TTrackBar::Position() const {
  return As<QSlider>(this)->value();
}
void TTrackBar::SetPosition(int Value) {
  As<QSlider>(this)->setValue(Value);
}
int TTrackBar::Frequency() const {
  return As<QSlider>(this)->tickInterval();
}
void TTrackBar::SetFrequency(int Value) {
  As<QSlider>(this)->setTickInterval(Value);
}

TTrackBarOrientation TTrackBar::Orientation() const {
  return As<QSlider>(this)->orientation() == Qt::Horizontal ? trHorizontal : trVertical;
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  As<QSlider>(this)->setOrientation(Value == trHorizontal ? Qt::Horizontal : Qt::Vertical);
}

void TTrackBar::SetTickMarks(TTickMark Value) {
  FTickMarks = Value;
  ApplyTicks();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
  FTickStyle = Value;
  ApplyTicks();
}

// Style and marks are stored apart, so marks chosen while the style is tsNone appear once ticks
// are turned on. Qt's below and above also stand for right and left on a vertical slider.
void TTrackBar::ApplyTicks() {
  QSlider::TickPosition p = QSlider::NoTicks;
  if (FTickStyle != tsNone)
    p = FTickMarks == tmBottomRight ? QSlider::TicksBelow
        : FTickMarks == tmTopLeft   ? QSlider::TicksAbove
                                    : QSlider::TicksBothSides;
  As<QSlider>(this)->setTickPosition(p);
}

// --- TUpDown ---

struct TUpDown::TAssociateRef {
  // Becomes null when the associated widget is destroyed, so Associate never follows a dangling
  // pointer.
  QPointer<QWidget> Widget;
};

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner), FAssociate(new TAssociateRef) {
  auto* w = new QWidget;
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(w);
  auto* down = new QToolButton(w);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    // Holding an arrow down repeats clicked, and with it Step.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  w->setFocusPolicy(Qt::NoFocus);
  w->resize(15, 21);
  SetHandle(w);
  QObject::connect(up, &QToolButton::clicked, w, [this] { Guard([this] { Step(1); }); });
  QObject::connect(down, &QToolButton::clicked, w, [this] { Guard([this] { Step(-1); }); });
}

TUpDown::~TUpDown() = default;

TWinControl* TUpDown::Associate() const {
  return dynamic_cast<TWinControl*>(FromHandle(FAssociate->Widget.data()));
}

void TUpDown::SetAssociate(TWinControl* Value) {
  FAssociate->Widget = Value ? Value->Handle() : nullptr;
  UpdateAssociate();
}

void TUpDown::SetMin(int Value) {
  FMin = Value;
  if (FPosition < FMin) SetPosition(FMin);
}

void TUpDown::SetMax(int Value) {
  FMax = Value;
  if (FPosition > FMax) SetPosition(FMax);
}

std::int16_t TUpDown::Position() const {
  // The associated control's text is the position while it holds a number in range.
  if (TWinControl* a = Associate()) {
    const std::string text = a->Text();
    int value = 0;
    // The whole text must parse: "12a", "+5", " 7" and an empty text are refused, as is 150 when
    // FMax is 100. The last accepted position then stands.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && value >= FMin && value <= FMax)
      FPosition = value;
  }
  return static_cast<std::int16_t>(FPosition);
}

void TUpDown::SetPosition(int Value) {
  // std::clamp needs its lower bound first, and the range may be inverted for a while, as when Min
  // is set to 200 while Max is still 100.
  FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  UpdateAssociate();
}

void TUpDown::Step(int Direction) {
  // Position() picks up a number typed since the last step. With FMax 100 and an increment of 5,
  // 98 becomes 103 and ends at 100, or at FMin when FWrap is set; the excess is not carried over.
  int p = Position() + Direction * FIncrement;
  if (p > FMax) p = FWrap ? FMin : FMax;
  if (p < FMin) p = FWrap ? FMax : FMin;
  SetPosition(p);
  Click();
}

void TUpDown::UpdateAssociate() {
  if (TWinControl* a = Associate()) a->SetText(std::to_string(FPosition));
}

// --- TCustomRichEdit ---

namespace {
// A rich edit's lines; files hold Rich Text Format unless the control is set to plain text.
class TRichEditLines : public TTextLines {
 public:
  TRichEditLines(QTextDocument* Document, const TCustomRichEdit& Owner)
      : TTextLines(Document, false), FOwner(Owner) {}

  void LoadFromFile(const std::string& FileName) override {
    const std::string bytes = richtext::ReadSideFile(FileName);
    // Plain text is also accepted by a rich control, but saving goes by PlainText() alone, so such
    // a file is written back as RTF.
    if (FOwner.PlainText() || !richtext::LooksLikeRtf(bytes))
      SetText(bytes);
    else
      richtext::ReadRtf(bytes, *Document());
  }

  void SaveToFile(const std::string& FileName) const override {
    richtext::WriteSideFile(FileName,
                            FOwner.PlainText() ? Text() : richtext::WriteRtf(*Document()));
  }

 private:
  const TCustomRichEdit& FOwner;
};
}  // namespace

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomMemo(AOwner, RichWidget{}), FSelAttributes(*this) {
  auto* w = new QTextEdit;
  w->setAcceptRichText(true);
  w->resize(185, 89);
  SetHandle(w);
  SetLinesObject(std::make_unique<TRichEditLines>(w->document(), *this));
  QObject::connect(w, &QTextEdit::textChanged, w, [this] { Guard([this] { Change(); }); });
  richtext::WrapLongRunsAnywhere(*w);
}

TCustomRichEdit::~TCustomRichEdit() = default;

std::string TCustomRichEdit::GetText() const {
  return S(As<QTextEdit>(this)->toPlainText());
}

void TCustomRichEdit::SetTextCore(const std::string& Value) {
  As<QTextEdit>(this)->setPlainText(Q(Value));
}

void TCustomRichEdit::ApplyFont() {
  TCustomMemo::ApplyFont();
  // The control's font is the default of text without a format of its own.
  auto* w = As<QTextEdit>(this);
  // Runs with a font of their own keep it. A QFont carries no colour, so the colour is merged
  // separately into the current character format.
  w->document()->setDefaultFont(ToQFont(Font()));
  QTextCharFormat f;
  f.setForeground(ToQColor(Font().Color()));
  w->mergeCurrentCharFormat(f);
}

int TCustomRichEdit::SelStart() const {
  return As<QTextEdit>(this)->textCursor().selectionStart();
}

void TCustomRichEdit::SetSelStart(int Value) {
  auto* w = As<QTextEdit>(this);
  QTextCursor c = w->textCursor();
  // characterCount() includes the final paragraph separator: "abc" counts 4 and its last valid
  // position is 3. Moving without KeepAnchor drops the selection, so SelStart must be set before
  // SelLength.
  c.setPosition(std::clamp(Value, 0, w->document()->characterCount() - 1));
  w->setTextCursor(c);
}

int TCustomRichEdit::SelLength() const {
  const QTextCursor c = As<QTextEdit>(this)->textCursor();
  return c.selectionEnd() - c.selectionStart();
}

void TCustomRichEdit::SetSelLength(int Value) {
  auto* w = As<QTextEdit>(this);
  QTextCursor c = w->textCursor();
  const int start = c.selectionStart();
  c.setPosition(start);
  // The first call put the anchor at the start; this one moves only the cursor. In "hello", start
  // 3 with length 10 is clamped to 5 and selects two characters.
  c.setPosition(std::clamp(start + Value, 0, w->document()->characterCount() - 1),
                QTextCursor::KeepAnchor);
  w->setTextCursor(c);
}

void TCustomRichEdit::SelectAll() {
  As<QTextEdit>(this)->selectAll();
}

void TTextAttributes::Assign(const TPersistent& Source) {
  auto* font = dynamic_cast<const TFont*>(&Source);
  if (!font) return TPersistent::Assign(Source);
  QTextCharFormat f;
  // FontPropertiesAll marks each font property as set, so the text stops following the control's
  // default font. Merging leaves other formatting, such as a background, alone.
  f.setFont(ToQFont(*font), QTextCharFormat::FontPropertiesAll);
  f.setForeground(ToQColor(font->Color()));
  auto* w = static_cast<QTextEdit*>(FOwner.Handle());
  QTextCursor c = w->textCursor();
  if (c.hasSelection()) c.mergeCharFormat(f);
  w->mergeCurrentCharFormat(f);
}

void TTextAttributes::AssignTo(TFont& Font) const {
  auto* w = static_cast<QTextEdit*>(FOwner.Handle());
  const QTextCharFormat f = w->currentCharFormat();
  FromQFont(f.font(), Font);
  // Text without a foreground of its own has no brush, and its colour would be meaningless, so
  // Font's colour is not set from it.
  if (f.foreground().style() != Qt::NoBrush) Font.SetColor(FromQColor(f.foreground().color()));
}
