#pragma once
/// \file
/// Tenax::TypedLineEdit: a line edit restricted to one value type, the Qt widget of the typed
/// edit field. Nothing is checked while the user types; when the focus leaves the field for
/// another control, a text that is no valid value of the type is replaced by the text the field
/// held when the focus entered it. The checks are the typed edit field's own. The replacement
/// is silent unless invalidTextFeedback is set.
#include <QLineEdit>
#include <QPalette>
#include <QString>

#include "tenax/tenaxqt_export.h"

class QDateTime;
class QTimer;

namespace Tenax {

/// A line edit restricted to one value type: the Qt widget of the typed edit field.
class TENAX_QT_EXPORT TypedLineEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(ValueType valueType READ valueType WRITE setValueType)
  Q_PROPERTY(QString displayValues READ displayValues WRITE setDisplayValues)
  Q_PROPERTY(bool emptyTextOK READ emptyTextOK WRITE setEmptyTextOK)
  Q_PROPERTY(bool invalidTextFeedback READ invalidTextFeedback WRITE setInvalidTextFeedback)

 public:
  /// The value types, in the typed edit field's order.
  enum ValueType {
    None,
    String,
    Smallint,
    Integer,
    Boolean,
    Float,
    Currency,
    Date,
    Time,
    DateTime,
  };
  Q_ENUM(ValueType)

  /// A field of type None, which accepts any text.
  explicit TypedLineEdit(QWidget* parent = nullptr);
  ~TypedLineEdit() override;

  /// The value type the text is checked against.
  ValueType valueType() const { return m_valueType; }
  /// Changes the type only: the text stays as it is.
  void setValueType(ValueType type) { m_valueType = type; }
  ///@{
  /// For Boolean: the accepted words (any letter case), separated by any characters that are no
  /// letters or digits ("Yes;No", "Yes, No"). Empty: t, true, f, false, y, yes, n, no, 0 and 1.
  QString displayValues() const { return m_displayValues; }
  void setDisplayValues(const QString& words) { m_displayValues = words; }
  ///@}
  ///@{
  /// Whether an empty text may stay, whatever the type. On by default.
  bool emptyTextOK() const { return m_emptyTextOK; }
  void setEmptyTextOK(bool ok) { m_emptyTextOK = ok; }
  ///@}
  ///@{
  /// When set, a replaced text is shown: the field is highlighted briefly and a tool tip names
  /// the kind of value expected. Off by default.
  bool invalidTextFeedback() const { return m_feedback; }
  void setInvalidTextFeedback(bool on) { m_feedback = on; }
  ///@}
  /// The text put back when the text at exit is refused: the text at the last focus entry,
  /// empty until the first.
  QString entryText() const { return m_entryText; }

  /// The text as a whole number, truncated toward zero, whatever the type; 0, with *ok false,
  /// when it is no number or lies outside the 32-bit range.
  int asInteger(bool* ok = nullptr) const;
  /// Write the text as the typed edit field writes these values (digits and a leading "-"; the
  /// locale's date and time). Like setText, they check nothing: the text is checked when the
  /// user next leaves the field. An invalid date-time empties the field.
  void setAsInteger(int value);
  /// Writes the date and time as the locale writes them.
  void setAsDateTime(const QDateTime& value);

  /// Whether text() passes the checks of the type now.
  bool hasValidText() const;
  /// What the type expects, in words, as the feedback names it.
  QString expectedValueText() const;

 Q_SIGNALS:
  /// The text refused on leaving the field, after the entry text was put back.
  void textReverted(const QString& refused);

 protected:
  /// Keeps the text to put back.
  void focusInEvent(QFocusEvent* event) override;
  /// Checks the text; puts the entry text back when it is refused.
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void showFeedback();

  QString m_displayValues;
  QString m_entryText;
  ValueType m_valueType = None;
  bool m_emptyTextOK = true;
  bool m_feedback = false;
  bool m_entered = false;
  QTimer* m_highlightTimer = nullptr;
  QPalette m_paletteBeforeFeedback;
  bool m_ownPaletteBeforeFeedback = false;
};

}  // namespace Tenax
