#include "tenax/TypedLineEdit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QTimer>
#include <QToolTip>

#include "Strings.h"
#include "editfields/TextRules.h"
#include "sysutils/SysUtils.h"

using Tenax::detail::fromStd;
using Tenax::detail::toStd;

namespace {

// The Qt enumeration is the typed edit field's, member for member.
static_assert(Tenax::TypedLineEdit::None == static_cast<int>(rtNone));
static_assert(Tenax::TypedLineEdit::String == static_cast<int>(rtString));
static_assert(Tenax::TypedLineEdit::Smallint == static_cast<int>(rtSmallint));
static_assert(Tenax::TypedLineEdit::Integer == static_cast<int>(rtInteger));
static_assert(Tenax::TypedLineEdit::Boolean == static_cast<int>(rtBoolean));
static_assert(Tenax::TypedLineEdit::Float == static_cast<int>(rtFloat));
static_assert(Tenax::TypedLineEdit::Currency == static_cast<int>(rtCurrency));
static_assert(Tenax::TypedLineEdit::Date == static_cast<int>(rtDate));
static_assert(Tenax::TypedLineEdit::Time == static_cast<int>(rtTime));
static_assert(Tenax::TypedLineEdit::DateTime == static_cast<int>(rtDateTime));

// The checks follow the user's locale, read when the application starts. Code loaded into a
// running application (a Designer plugin) reads it from the event loop: while a library is
// being loaded, the settings themselves may not be constructed yet.
void readFormatSettings() {
  if (QCoreApplication::startingUp())
    GetFormatSettings();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), &GetFormatSettings,
                              Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(readFormatSettings)

constexpr int HighlightMilliseconds = 1500;

}  // namespace

namespace Tenax {

TypedLineEdit::TypedLineEdit(QWidget* parent) : QLineEdit(parent) {}

TypedLineEdit::~TypedLineEdit() = default;

bool TypedLineEdit::hasValidText() const {
  return IsValidTypedText(static_cast<TRestrictType>(m_valueType), toStd(text()),
                          toStd(m_displayValues), m_emptyTextOK);
}

int TypedLineEdit::asInteger(bool* ok) const {
  try {
    const int value = TextAsInteger(toStd(text()));
    if (ok) *ok = true;
    return value;
  } catch (const Exception&) {
    if (ok) *ok = false;
    return 0;
  }
}

void TypedLineEdit::setAsInteger(int value) {
  setText(fromStd(IntegerText(value)));
}

void TypedLineEdit::setAsDateTime(const QDateTime& value) {
  if (!value.isValid()) {
    clear();
    return;
  }
  const QDate d = value.date();
  const QTime t = value.time();
  setText(fromStd(DateTimeToStr(EncodeDate(d.year(), d.month(), d.day()) +
                                EncodeTime(t.hour(), t.minute(), t.second(), t.msec()))));
}

void TypedLineEdit::focusInEvent(QFocusEvent* event) {
  // Entering is a change of the window's focused control: the focus a window gives this field
  // when it is shown counts; coming back from another window or a popup does not.
  if (!m_entered) {
    m_entered = true;
    m_entryText = text();
  }
  QLineEdit::focusInEvent(event);
}

void TypedLineEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Switching windows or opening a popup (the context menu) is no exit from the field.
  const Qt::FocusReason reason = event->reason();
  if (!m_entered || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  m_entered = false;
  if (hasValidText()) return;
  const QString refused = text();
  setText(m_entryText);
  if (m_feedback) showFeedback();
  Q_EMIT textReverted(refused);
}

QString TypedLineEdit::expectedValueText() const {
  const TFormatSettings& fs = FormatSettings;
  QString kind;
  switch (m_valueType) {
    case None:
    case String:
      kind = tr("any text");
      break;
    case Smallint:
      kind = tr("a whole number from -32768 to 32767");
      break;
    case Integer:
      kind = tr("a whole number from -2147483648 to 2147483647");
      break;
    case Boolean:
      // The words as the form's designer wrote them; the built-in ones as a list.
      kind =
          tr("one of the words %1")
              .arg(m_displayValues.isEmpty() ? QString::fromLatin1(DefaultBooleanWords)
                                                   .replace(QLatin1Char(';'), QLatin1String(", "))
                                             : m_displayValues);
      break;
    case Float:
      kind = tr("a number such as %1 or %2")
                 .arg(fromStd("-12" + fs.DecimalSeparator + "5"),
                      fromStd("1" + fs.DecimalSeparator + "5e3"));
      break;
    case Currency:
      kind =
          tr("an amount such as %1")
              .arg(fromStd(FloatToStrF(1234.5, ffCurrency, 15, std::max(0, fs.CurrencyDecimals))));
      break;
    case Date:
      kind = tr("a date such as %1").arg(fromStd(DateTimeToStr(EncodeDate(2026, 12, 31))));
      break;
    case Time:
      kind = tr("a time such as %1").arg(fromStd("13" + fs.TimeSeparator + "30"));
      break;
    case DateTime:
      kind = tr("a date and time such as %1")
                 .arg(fromStd(DateTimeToStr(EncodeDate(2026, 12, 31) + EncodeTime(13, 30, 0, 0))));
      break;
  }
  return m_emptyTextOK ? tr("Expected %1, or nothing.").arg(kind) : tr("Expected %1.").arg(kind);
}

void TypedLineEdit::showFeedback() {
  // A light red behind the text for a moment; the palette the field had comes back after.
  if (!m_highlightTimer) {
    m_highlightTimer = new QTimer(this);
    m_highlightTimer->setObjectName(QStringLiteral("feedbackTimer"));
    m_highlightTimer->setSingleShot(true);
    m_highlightTimer->setInterval(HighlightMilliseconds);
    connect(m_highlightTimer, &QTimer::timeout, this, [this] {
      // A field that followed its parent's palette goes on following it.
      setPalette(m_ownPaletteBeforeFeedback ? m_paletteBeforeFeedback : QPalette());
    });
  }
  if (!m_highlightTimer->isActive()) {
    m_paletteBeforeFeedback = palette();
    m_ownPaletteBeforeFeedback = testAttribute(Qt::WA_SetPalette);
  }
  QPalette highlighted = m_paletteBeforeFeedback;
  highlighted.setColor(QPalette::Base, QColor(255, 205, 205));
  setPalette(highlighted);
  m_highlightTimer->start();
  // Once the focus has arrived where it goes: a tool tip hides on any focus change.
  QMetaObject::invokeMethod(
      this,
      [this] { QToolTip::showText(mapToGlobal(QPoint(0, height())), expectedValueText(), this); },
      Qt::QueuedConnection);
}

}  // namespace Tenax
