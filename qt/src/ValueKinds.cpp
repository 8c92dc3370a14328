// Value widgets, kept through their USER property, and combo boxes.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <unordered_map>

#include "Kinds.h"

namespace Tenax::detail {

namespace {

QString variantText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
      return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
      return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
      return v.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDateTime:
      return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QKeySequence:
      return v.value<QKeySequence>().toString(QKeySequence::PortableText);
    case QMetaType::QFont:
      return v.value<QFont>().toString();
    default:
      return v.toString();
  }
}

QVariant parseVariant(QMetaType type, const std::string& key, const QString& t) {
  const auto refuse = [&](const char* what) { bad(key, toStd(t), what); };
  switch (type.id()) {
    case QMetaType::Double: {
      bool ok = false;
      const double d = t.toDouble(&ok);
      if (!ok) refuse("no number");
      return d;
    }
    case QMetaType::QDate: {
      const QDate d = QDate::fromString(t, Qt::ISODate);
      if (!d.isValid()) refuse("no date");
      return d;
    }
    case QMetaType::QTime: {
      const QTime d = QTime::fromString(t, Qt::ISODateWithMs);
      if (!d.isValid()) refuse("no time");
      return d;
    }
    case QMetaType::QDateTime: {
      const QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
      if (!d.isValid()) refuse("no date and time");
      return d;
    }
    case QMetaType::QKeySequence: {
      const QKeySequence k = QKeySequence::fromString(t, QKeySequence::PortableText);
      bool unknown = !t.isEmpty() && k.isEmpty();
      for (int i = 0; i < k.count(); ++i)
        if (k[i].key() == Qt::Key_unknown) unknown = true;
      if (unknown) refuse("no key sequence");
      return QVariant::fromValue(k);
    }
    case QMetaType::QFont: {
      QFont f;
      if (!f.fromString(t)) refuse("no font");
      return f;
    }
    default:
      return t;
  }
}

// A class's USER property, looked up once per class (the lookup walks all its properties).
QMetaProperty userProperty(const QMetaObject* m) {
  static std::unordered_map<const QMetaObject*, QMetaProperty> known;
  auto it = known.find(m);
  if (it == known.end()) it = known.emplace(m, m->userProperty()).first;
  return it->second;
}

}  // namespace

void saveUser(const Writer& w, QObject* o, const char* key) {
  const QMetaProperty p = userProperty(o->metaObject());
  const QVariant v = p.read(o);
  if (v.typeId() == QMetaType::Int)
    w.integer(key, v.toInt());
  else
    w.text(key, variantText(v));
}

namespace {

// A font combo's USER property is its editable text, whose setter lands on the first family the
// text starts ("DejaVu Sans" for "DejaVu Sans Condensed"): the family's own item is set instead.
Apply readFontFamily(const Reader& r, QFontComboBox* c, const char* key) {
  auto family = r.text(key);
  if (!family) return {};
  const int i = c->findText(*family, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i < 0) bad(key, toStd(*family), "no font family installed");
  return [c, i] {
    if (c->currentIndex() != i) c->setCurrentIndex(i);
  };
}

}  // namespace

Apply readUser(const Reader& r, QObject* o, const char* key) {
  if (auto* c = qobject_cast<QFontComboBox*>(o)) return readFontFamily(r, c, key);
  const QMetaProperty p = userProperty(o->metaObject());
  QVariant v;
  if (p.metaType().id() == QMetaType::Int) {
    auto n = r.integer(key);
    if (!n) return {};
    v = *n;
  } else {
    auto t = r.text(key);
    if (!t) return {};
    v = parseVariant(p.metaType(), key, *t);
  }
  return [o, p, v] {
    // A setter that finds the value unchanged does nothing, and costs nothing.
    if (p.read(o) != v) p.write(o, v);
  };
}

// The USER property's change signal, by kind (a connection to a functor needs its type).
void watchUser(QObject* o, QObject* ctx, const std::function<void()>& f) {
  if (auto* x = qobject_cast<QLineEdit*>(o))
    QObject::connect(x, &QLineEdit::textChanged, ctx, [f] { f(); });
  else if (auto* x = qobject_cast<QSpinBox*>(o))
    QObject::connect(x, &QSpinBox::valueChanged, ctx, [f] { f(); });
  else if (auto* x = qobject_cast<QDoubleSpinBox*>(o))
    QObject::connect(x, &QDoubleSpinBox::valueChanged, ctx, [f] { f(); });
  else if (auto* x = qobject_cast<QDateTimeEdit*>(o))
    QObject::connect(x, &QDateTimeEdit::dateTimeChanged, ctx, [f] { f(); });
  else if (auto* x = qobject_cast<QAbstractSlider*>(o))
    QObject::connect(x, &QAbstractSlider::valueChanged, ctx, [f] { f(); });
  else if (auto* x = qobject_cast<QKeySequenceEdit*>(o))
    QObject::connect(x, &QKeySequenceEdit::keySequenceChanged, ctx, [f] { f(); });
  else if (auto* x = qobject_cast<QFontComboBox*>(o))
    QObject::connect(x, &QFontComboBox::currentFontChanged, ctx, [f] { f(); });
}

// --- combo boxes ---

namespace {

// The items the user adds to an editable combo box (a history): kept, in order, where its
// insert policy adds them.
bool keepsItems(const QComboBox* c) {
  return c->isEditable() && c->insertPolicy() != QComboBox::NoInsert;
}

// Items becomes the combo box's list: the stored items in their order, then those the
// application built that were not stored, at most maxCount; an item kept keeps its icon and data.
void setItems(QComboBox* c, QStringList items) {
  for (int i = 0; i < c->count(); ++i)
    if (!items.contains(c->itemText(i))) items.push_back(c->itemText(i));
  if (items.size() > c->maxCount()) items.resize(c->maxCount());
  for (int at = 0; at < items.size(); ++at) {
    if (at < c->count() && c->itemText(at) == items[at]) continue;
    const int from = c->findText(items[at], Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (from > at) {
      const QIcon icon = c->itemIcon(from);
      const QVariant data = c->itemData(from);
      c->removeItem(from);
      c->insertItem(at, icon, items[at], data);
    } else {
      c->insertItem(at, items[at]);
    }
  }
  while (c->count() > items.size()) c->removeItem(c->count() - 1);
}

}  // namespace

void saveCombo(const Writer& w, QObject* o) {
  auto* c = static_cast<QComboBox*>(o);
  w.integer(st::ItemIndexKey, c->currentIndex());
  if (!c->isEditable()) return;
  w.text(st::TextKey, c->currentText());
  if (!keepsItems(c)) return;
  std::vector<std::string> items;
  for (int i = 0; i < c->count(); ++i) items.push_back(toStd(c->itemText(i)));
  st::WriteLines(w.ini, w.s, items, st::ExactFormat(), false);
}

Apply readCombo(const Reader& r, QObject* o) {
  auto* c = static_cast<QComboBox*>(o);
  std::optional<QStringList> items;
  int count = c->count();
  if (keepsItems(c) && r.has(st::CountKey)) {
    items = r.orSkip([&] {
      st::TReadLines lines = st::ReadLines(r.ini, r.s, st::ExactFormat());
      if (lines.DamagedCount) bad(st::CountKey, std::to_string(lines.Count), "out of range");
      QStringList out;
      for (const std::string& line : lines.Lines) out << fromStd(line);
      return out;
    });
    if (items) {
      QStringList merged = *items;
      for (int i = 0; i < c->count(); ++i)
        if (!merged.contains(c->itemText(i))) merged << c->itemText(i);
      count = std::min<int>(static_cast<int>(merged.size()), c->maxCount());
    }
  }
  // An editable combo box's text stands alone: an index past its items does not take it along.
  std::optional<int> index;
  if (c->isEditable())
    index = r.orSkip([&] { return r.integerIn(st::ItemIndexKey, -1, count - 1); });
  else
    index = r.integerIn(st::ItemIndexKey, -1, count - 1);
  std::optional<QString> text;
  if (c->isEditable()) text = r.text(st::TextKey);
  return [c, items, index, text] {
    if (items) setItems(c, *items);
    if (index && c->currentIndex() != *index) c->setCurrentIndex(*index);
    if (text && c->currentText() != *text) c->setEditText(*text);
  };
}

}  // namespace Tenax::detail
