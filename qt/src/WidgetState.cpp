// The per-kind table of the Qt face and the walk that finds the kept widgets.
#include "WidgetState.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "controls/TextQt_p.h"
#include "graphics/GraphicsQt_p.h"
#include "richtext/RichText_p.h"
#include "state/Looks.h"
#include "state/SideFiles.h"
#include "state/StateRules.h"

namespace Tenax::detail {

namespace st = tenax::state;
using Apply = std::function<void()>;

namespace {

// SaveKept writes this key before a widget's values. RestoreKept takes its absence to mean that
// nothing was saved for the widget, and a word other than that of the present kind to mean that
// the stored values belong to something else.
constexpr const char* kKindKey = "KIND";
// ReadTable holds the column count, the row count, their product and the selection count to this
// bound. The first three are checked before it allocates one text per cell.
constexpr int kMaxCells = 1000000;

// --- reading and writing one section ---

char LowerAscii(char c) {
  // Bytes outside A to Z pass unchanged, so the bytes of a multi-byte UTF-8 character are not
  // altered and the result does not depend on the locale.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Writes values into one section. It holds references, so the TIniFile and the section name must
// outlive it; SaveKept builds one on the stack for each widget. Each form written here has its
// counterpart in Reader, and the two must change together.
struct Writer {
  TIniFile& ini;
  const std::string& s;
  void text(const std::string& key, const QString& v) const {
    // One buffer for every text of a save: the write copies what it keeps.
    static std::string utf8;
    // AppendUtf8 adds to the end of its target, so the text of the call before must go first. The
    // buffer is shared by all calls, hence text() must not run on two threads at once.
    utf8.clear();
    AppendUtf8(utf8, v);
    st::ExactFormat().Write(ini, s, key, utf8);
  }
  void integer(const std::string& key, int v) const { ini.WriteInteger(s, key, v); }
  void word(const std::string& key, const std::string& v) const { ini.WriteString(s, key, v); }
  // Joins with commas and no blanks: {120, 0, 80} becomes "120,0,80". An empty list is written as
  // an empty value, not left out, because Reader::ints answers an empty value with an empty list
  // and a missing key with nullopt.
  void ints(const std::string& key, const QList<int>& v) const {
    std::string out;
    for (int i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      out += std::to_string(v[i]);
    }
    ini.WriteString(s, key, out);
  }
};

// True when the entire text is one whole number that fits an int: "-7" passes, while "", "+7", "
// 7", "7x" and "3000000000" fail. Callers pass v uninitialised, so it may be used only after a
// true result.
bool ParseInt(std::string_view t, int& v) {
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') return false;
  auto [p, ec] = std::from_chars(b, e, v);
  return ec == std::errc() && p == e && b != e;
}

// The words in what finish a sentence, as in "SORTCOLUMN=x is no whole number". Since the function
// never returns, callers go on to use the parsed value without an else branch.
[[noreturn]] void Bad(const std::string& key, const std::string& value, const char* what) {
  throw st::EStateValue(key + "=" + value + " is " + what);
}

// The counterpart of Writer. The methods touch no widget: where the result is optional, a missing
// key gives nullopt, and a malformed value throws EStateValue, which RestoreKept turns into an
// Unparsable entry of its report.
struct Reader {
  TIniFile& ini;
  const std::string& s;
  bool has(const std::string& key) const { return ini.ValueExists(s, key); }
  std::optional<QString> text(const std::string& key) const {
    try {
      auto v = st::ExactFormat().Read(ini, s, key);
      if (!v) return std::nullopt;
      return QString::fromStdString(*v);
    } catch (const st::EStateValue& e) {
      // Thrown again with the key in front, so that the report tells which value of the section
      // could not be read.
      throw st::EStateValue(key + ": " + e.Message());
    }
  }
  std::string word(const std::string& key) const { return ini.ReadString(s, key, ""); }
  std::optional<int> integer(const std::string& key) const {
    if (!has(key)) return std::nullopt;
    const std::string v = ini.ReadString(s, key, "");
    int out;
    if (!ParseInt(v, out)) Bad(key, v, "no whole number");
    return out;
  }
  // Both bounds belong to the range, and unlike in integer() a missing key is an error. Index
  // readers pass -1 and count - 1, so that with count 0 just -1, the index for "none", is
  // accepted.
  int integerIn(const std::string& key, int lo, int hi) const {
    auto v = integer(key);
    if (!v) throw st::EStateValue(key + " is missing");
    if (*v < lo || *v > hi)
      Bad(key, std::to_string(*v),
          ("out of range " + std::to_string(lo) + ".." + std::to_string(hi)).c_str());
    return *v;
  }
  std::optional<QList<int>> ints(const std::string& key) const {
    if (!has(key)) return std::nullopt;
    const std::string v = ini.ReadString(s, key, "");
    QList<int> out;
    if (v.empty()) return out;
    size_t b = 0;
    for (;;) {
      const size_t e = v.find(',', b);
      int n;
      // For the last part e is npos, and substr(b, npos) takes the rest. An empty part, as in
      // "1,,2" or after a closing comma, fails in ParseInt, so the whole list is refused rather
      // than shortened.
      if (!ParseInt(std::string_view(v).substr(b, e == std::string::npos ? e : e - b), n))
        Bad(key, v, "no list of whole numbers");
      out.push_back(n);
      if (e == std::string::npos) break;
      b = e + 1;
    }
    return out;
  }
};

// --- the USER property of value widgets ---

QString VariantText(const QVariant& v) {
  // ParseVariant must be able to read what each case writes, so a format changed here has to
  // change there too. Types without a case of their own go through QVariant's string conversion.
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
      // Portable text reads "Ctrl+S" whatever the platform and the language of the user interface;
      // native text would differ between them and could not be read back elsewhere.
      return v.value<QKeySequence>().toString(QKeySequence::PortableText);
    case QMetaType::QFont:
      return v.value<QFont>().toString();
    default:
      return v.toString();
  }
}

// Turns stored text into a value of the property's declared type. The local bad() ends in Bad(),
// which throws, so the returns after the checks are reached only with a value that parsed.
QVariant ParseVariant(QMetaType type, const std::string& key, const QString& t) {
  const auto bad = [&](const char* what) { Bad(key, t.toStdString(), what); };
  switch (type.id()) {
    case QMetaType::Double: {
      bool ok = false;
      const double d = t.toDouble(&ok);
      if (!ok) bad("no number");
      return d;
    }
    case QMetaType::QDate: {
      const QDate d = QDate::fromString(t, Qt::ISODate);
      if (!d.isValid()) bad("no date");
      return d;
    }
    case QMetaType::QTime: {
      const QTime d = QTime::fromString(t, Qt::ISODateWithMs);
      if (!d.isValid()) bad("no time");
      return d;
    }
    case QMetaType::QDateTime: {
      const QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
      if (!d.isValid()) bad("no date and time");
      return d;
    }
    case QMetaType::QKeySequence: {
      const QKeySequence k = QKeySequence::fromString(t, QKeySequence::PortableText);
      // fromString signals no error: text it cannot read shows up as an empty sequence or as
      // Key_unknown inside one, so both are looked for. An empty text is the stored form of "no
      // shortcut" and passes.
      bool unknown = !t.isEmpty() && k.isEmpty();
      for (int i = 0; i < k.count(); ++i)
        if (k[i].key() == Qt::Key_unknown) unknown = true;
      if (unknown) bad("no key sequence");
      return QVariant::fromValue(k);
    }
    case QMetaType::QFont: {
      QFont f;
      if (!f.fromString(t)) bad("no font");
      return f;
    }
    default:
      return t;
  }
}

// A class's USER property, looked up once per class (the lookup walks all its properties).
QMetaProperty UserProperty(const QMetaObject* m) {
  // Keyed by the address of the class's meta-object, which all objects of the class share. The map
  // is filled and read without a lock, so callers must stay on one thread, as widget code does
  // anyway.
  static std::unordered_map<const QMetaObject*, QMetaProperty> known;
  auto it = known.find(m);
  if (it == known.end()) it = known.emplace(m, m->userProperty()).first;
  return it->second;
}

// A property whose value is an int is stored as a plain integer, the others as text. ReadUser
// makes the same choice from the property's declared type, so the two tests must stay in step.
void SaveUser(const Writer& w, QObject* o, const char* key) {
  const QMetaProperty p = UserProperty(o->metaObject());
  const QVariant v = p.read(o);
  if (v.typeId() == QMetaType::Int)
    w.integer(key, v.toInt());
  else
    w.text(key, VariantText(v));
}

// Returns the write instead of doing it: the value is parsed and checked now, and the property is
// set when the Apply runs. A missing key gives an empty Apply, which leaves the widget as it is.
// The Apply holds a bare object pointer and must run while the object lives.
Apply ReadUser(const Reader& r, QObject* o, const char* key) {
  const QMetaProperty p = UserProperty(o->metaObject());
  QVariant v;
  if (p.metaType().id() == QMetaType::Int) {
    auto n = r.integer(key);
    if (!n) return {};
    v = *n;
  } else {
    auto t = r.text(key);
    if (!t) return {};
    v = ParseVariant(p.metaType(), key, *t);
  }
  return [o, p, v] {
    // A setter that finds the value unchanged does nothing, and costs nothing.
    if (p.read(o) != v) p.write(o, v);
  };
}

// --- check states ---

Qt::CheckState FromWord(st::TCheckWord w) {
  return w == st::TCheckWord::Checked  ? Qt::Checked
         : w == st::TCheckWord::Grayed ? Qt::PartiallyChecked
                                       : Qt::Unchecked;
}
st::TCheckWord ToWord(Qt::CheckState s) {
  return s == Qt::Checked            ? st::TCheckWord::Checked
         : s == Qt::PartiallyChecked ? st::TCheckWord::Grayed
                                     : st::TCheckWord::Unchecked;
}
// Each caller first makes sure that the key exists. A word that CheckWordFrom does not know throws
// instead of falling back to unchecked.
Qt::CheckState ReadCheck(const Reader& r, const std::string& key) {
  const std::string w = r.word(key);
  auto c = st::CheckWordFrom(w);
  if (!c) Bad(key, w, "no check state word");
  return FromWord(*c);
}

// Strict on purpose of the round trip: SaveChecked writes 0 or 1, so a 2 is reported as damage
// instead of counting as true.
bool ReadChecked(const Reader& r) {
  auto v = r.integer(st::CheckedKey);
  if (!v) throw st::EStateValue("CHECKED is missing");
  if (*v != 0 && *v != 1) Bad(st::CheckedKey, std::to_string(*v), "neither 0 nor 1");
  return *v == 1;
}

// --- headers of item views ---

QHeaderView* HeaderOf(QObject* o) {
  // Of a table view only the horizontal header is kept. A nullptr is a normal answer, for a list
  // view say: the ItemView kind tests for it, and saving, reading and watching a header then do
  // nothing.
  if (auto* t = qobject_cast<QTableView*>(o)) return t->horizontalHeader();
  if (auto* t = qobject_cast<QTreeView*>(o)) return t->header();
  return nullptr;
}

// All three lists speak of logical columns. With widths 100, 50 and 80, the middle column hidden
// and the last one dragged to the front, it writes COLWIDTHS=100,0,80, COLORDER=1,2,0 (the visual
// place of each column) and COLHIDDEN=1.
void SaveHeader(const Writer& w, QObject* o) {
  QHeaderView* h = HeaderOf(o);
  if (!h) return;
  QList<int> widths, order, hidden;
  for (int i = 0; i < h->count(); ++i) {
    // A hidden column has no width to show, so 0 is stored; on restoring, 0 means that the width
    // is left alone.
    widths.push_back(h->isSectionHidden(i) ? 0 : h->sectionSize(i));
    order.push_back(h->visualIndex(i));
    if (h->isSectionHidden(i)) hidden.push_back(i);
  }
  w.ints("COLWIDTHS", widths);
  w.ints("COLORDER", order);
  w.ints("COLHIDDEN", hidden);
  // A sort indicator on a section the header has not got is stored as -1, which ReadHeader accepts
  // as "no column". Without this the saved value would fail its own range check.
  w.integer("SORTCOLUMN", h->sortIndicatorSection() < h->count() ? h->sortIndicatorSection() : -1);
  w.integer("SORTORDER", h->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0);
}

// Checks the whole header state against the view before returning the Apply. COLWIDTHS marks that
// a header was saved at all; without it the result is empty. The other lists may be missing: then
// no order is applied, and no column counts as hidden.
Apply ReadHeader(const Reader& r, QObject* o) {
  QHeaderView* h = HeaderOf(o);
  if (!h || !r.has("COLWIDTHS")) return {};
  const QList<int> widths = *r.ints("COLWIDTHS");
  const QList<int> order = r.ints("COLORDER").value_or(QList<int>());
  const QList<int> hidden = r.ints("COLHIDDEN").value_or(QList<int>());
  const int n = h->count();
  if (widths.size() != n || (!order.isEmpty() && order.size() != n))
    throw st::EStateValue("the header was saved with " + std::to_string(widths.size()) +
                          " columns; it has " + std::to_string(n));
  // The order must be a permutation of the columns.
  if (!order.isEmpty()) {
    // Sorted, a permutation of n columns is exactly 0, 1, ... n-1, which rules out duplicates and
    // bad indexes in one pass. 1,2,0 sorts to 0,1,2 and passes; 1,1,0 sorts to 0,1,1 and fails at
    // the last place.
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i)
      if (sorted[i] != i) throw st::EStateValue("COLORDER is no order of the columns");
  }
  for (int c : hidden)
    if (c < 0 || c >= n) throw st::EStateValue("COLHIDDEN names a column the view has not got");
  std::optional<int> sortColumn = r.integer("SORTCOLUMN");
  if (sortColumn && (*sortColumn < -1 || *sortColumn >= n))
    throw st::EStateValue("SORTCOLUMN names a column the view has not got");
  const auto sortOrder =
      r.integer("SORTORDER").value_or(0) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
  return [o, h, widths, order, hidden, sortColumn, sortOrder] {
    const int n = h->count();
    for (int i = 0; i < n; ++i) {
      const bool hide = hidden.contains(i);
      // The column must be shown before its width is compared and set, since a hidden section
      // reports a size of 0.
      if (h->isSectionHidden(i) != hide) h->setSectionHidden(i, hide);
      if (!hide && widths[i] > 0 && h->sectionSize(i) != widths[i]) h->resizeSection(i, widths[i]);
    }
    // Visual place by place, from the left: each move leaves the places before it alone.
    if (!order.isEmpty())
      for (int visual = 0; visual < n; ++visual)
        for (int logical = 0; logical < n; ++logical)
          if (order[logical] == visual) {
            // With order 1,2,0 the first round moves logical column 2 from place 2 to place 0.
            // Columns 0 and 1 are pushed to places 1 and 2 by that, so the later rounds find them
            // in place and move nothing.
            if (h->visualIndex(logical) != visual) h->moveSection(h->visualIndex(logical), visual);
            break;
          }
    // Comes after the moves, though it would work before them too, as it names a logical column.
    // With sorting enabled, sortByColumn sorts the rows and sets the indicator; otherwise, and for
    // -1, only the indicator is set and the rows stay where they are.
    if (sortColumn) {
      auto* view = qobject_cast<QTreeView*>(o);
      auto* table = qobject_cast<QTableView*>(o);
      const bool sorting =
          (view && view->isSortingEnabled()) || (table && table->isSortingEnabled());
      if (sorting && *sortColumn >= 0) {
        if (view) view->sortByColumn(*sortColumn, sortOrder);
        if (table) table->sortByColumn(*sortColumn, sortOrder);
      } else {
        h->setSortIndicator(*sortColumn, sortOrder);
      }
    }
  };
}

// Runs a, then b. Calling an empty std::function throws, so an empty side is dropped here; if both
// are empty the result is empty too, and RestoreKept's test for an empty Apply still works.
Apply Both(Apply a, Apply b) {
  if (!a) return b;
  if (!b) return a;
  return [a, b] {
    a();
    b();
  };
}

// --- list, tree and table widgets ---

// Items are checkable by default; only one given a check state shows a check box.
template <class Item>
bool HasCheck(const Item* i) {
  return i->data(Qt::CheckStateRole).isValid();
}

// Stores row numbers, not item texts: the list's items are expected to be filled in by the
// program. Rows count from 0, while the numbered selection keys count from 1, so rows 2 and 5 go
// under SelectedKey(1) and SelectedKey(2).
void SaveList(const Writer& w, QObject* o) {
  auto* l = static_cast<QListWidget*>(o);
  w.integer(st::ItemIndexKey, l->currentRow());
  QList<int> selected;
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->isSelected()) selected.push_back(i);
  w.integer(st::SelCountKey, static_cast<int>(selected.size()));
  for (int k = 0; k < selected.size(); ++k) w.integer(st::SelectedKey(k + 1), selected[k]);
  for (int i = 0; i < l->count(); ++i)
    if (HasCheck(l->item(i)))
      w.word(st::ItemStateKey(i), st::CheckWord(ToWord(l->item(i)->checkState())));
}

// Every stored row is checked against the items the list has now. A list that has become too short
// for its current or a selected row is refused as a whole, before any of its items changes.
Apply ReadList(const Reader& r, QObject* o) {
  auto* l = static_cast<QListWidget*>(o);
  const int count = l->count();
  const int current = r.integerIn(st::ItemIndexKey, -1, count - 1);
  const int selCount = r.integerIn(st::SelCountKey, 0, count);
  QList<int> selected;
  for (int k = 1; k <= selCount; ++k)
    selected.push_back(r.integerIn(st::SelectedKey(k), 0, count - 1));
  std::vector<std::pair<int, Qt::CheckState>> checks;
  // Goes by the list's items and not by the file, so a check state stored for a row that no longer
  // exists is passed over.
  for (int i = 0; i < count; ++i)
    if (r.has(st::ItemStateKey(i))) checks.emplace_back(i, ReadCheck(r, st::ItemStateKey(i)));
  return [l, current, selected, checks] {
    for (auto [i, c] : checks)
      if (l->item(i)->checkState() != c) l->item(i)->setCheckState(c);
    // NoUpdate moves the current row without touching the selection; the plain call would select
    // the row. The selection is then cleared, which leaves the current row alone, and rebuilt from
    // the stored rows.
    l->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    l->clearSelection();
    for (int i : selected) l->item(i)->setSelected(true);
  };
}

// An item's place in a tree: the row numbers from the top, "0/2/1".
std::string TreePath(QTreeWidgetItem* item) {
  std::vector<int> rows;
  // Climbs from the item to the top, so the rows come deepest first and are written out backwards
  // below. "0/2/1" is the second child of the third child of the first top-level item.
  for (QTreeWidgetItem* i = item; i; i = i->parent())
    rows.push_back(i->parent() ? i->parent()->indexOfChild(i)
                               : i->treeWidget()->indexOfTopLevelItem(i));
  std::string out;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += std::to_string(*it);
  }
  return out;
}

// The inverse of TreePath; nullptr when a part is no number or names a row that does not exist.
QTreeWidgetItem* TreeItem(QTreeWidget* t, const std::string& path) {
  QTreeWidgetItem* item = nullptr;
  size_t b = 0;
  // The test is <= so that an empty last part is still looked at and refused: "", "0/" and "/1"
  // all give nullptr. For "0/2" the parts end at 1 and 3, and b then becomes 4, which ends the
  // loop.
  while (b <= path.size()) {
    const size_t e = std::min(path.find('/', b), path.size());
    int row;
    if (!ParseInt(std::string_view(path).substr(b, e - b), row) || row < 0) return nullptr;
    item = item ? item->child(row) : t->topLevelItem(row);
    if (!item) return nullptr;
    b = e + 1;
  }
  return item;
}

// Visits a parent before its children and siblings from top to bottom: children are pushed last to
// first, so the first is popped next. The explicit stack keeps deep trees off the call stack. The
// callback must not delete items, as the stack holds bare pointers to those still to come.
void ForEachItem(QTreeWidget* t, const std::function<void(QTreeWidgetItem*)>& f) {
  std::vector<QTreeWidgetItem*> stack;
  for (int i = t->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(t->topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* i = stack.back();
    stack.pop_back();
    f(i);
    for (int c = i->childCount() - 1; c >= 0; --c) stack.push_back(i->child(c));
  }
}

void SaveTree(const Writer& w, QObject* o) {
  auto* t = static_cast<QTreeWidget*>(o);
  w.word("CURRENT", t->currentItem() ? TreePath(t->currentItem()) : std::string());
  std::vector<std::string> selected, expanded;
  std::vector<std::pair<std::string, Qt::CheckState>> checks;
  ForEachItem(t, [&](QTreeWidgetItem* i) {
    const bool check = i->data(0, Qt::CheckStateRole).isValid();
    // The path is built only for items with something to record, since TreePath climbs to the top
    // and searches the row at every level.
    if (!i->isSelected() && !i->isExpanded() && !check) return;
    const std::string p = TreePath(i);
    if (i->isSelected()) selected.push_back(p);
    if (i->isExpanded()) expanded.push_back(p);
    if (check) checks.emplace_back(p, i->checkState(0));
  });
  w.integer(st::SelCountKey, static_cast<int>(selected.size()));
  for (size_t k = 0; k < selected.size(); ++k) w.word(st::SelectedKey(int(k + 1)), selected[k]);
  w.integer("EXPCOUNT", static_cast<int>(expanded.size()));
  for (size_t k = 0; k < expanded.size(); ++k)
    w.word("EXPANDED" + std::to_string(k + 1), expanded[k]);
  // The key carries the path itself, as in "STATE0/2/1", so ReadTree can look a state up from the
  // item. Selected and expanded items are numbered lists instead, with the path as the value.
  for (auto& [p, c] : checks) w.word("STATE" + p, st::CheckWord(ToWord(c)));
  SaveHeader(w, o);
}

// All paths are resolved to items here, while nothing has been changed yet; one path that leads
// nowhere refuses the section. The Apply works on the item pointers, so it no longer depends on
// row numbers.
Apply ReadTree(const Reader& r, QObject* o) {
  auto* t = static_cast<QTreeWidget*>(o);
  auto item = [&](const std::string& key) {
    const std::string p = r.word(key);
    QTreeWidgetItem* i = TreeItem(t, p);
    if (!i) Bad(key, p, "no item of the tree");
    return i;
  };
  QTreeWidgetItem* current = r.word("CURRENT").empty() ? nullptr : item("CURRENT");
  std::vector<QTreeWidgetItem*> selected, expanded;
  const int selCount = r.integerIn(st::SelCountKey, 0, MaxIniFileLines);
  for (int k = 1; k <= selCount; ++k) selected.push_back(item(st::SelectedKey(k)));
  const int expCount = r.integerIn("EXPCOUNT", 0, MaxIniFileLines);
  for (int k = 1; k <= expCount; ++k) expanded.push_back(item("EXPANDED" + std::to_string(k)));
  std::vector<std::pair<QTreeWidgetItem*, Qt::CheckState>> checks;
  // Asks the file about each item the tree has, so states stored for vanished items are passed
  // over, while a vanished item that was current, selected or expanded is an error.
  ForEachItem(t, [&](QTreeWidgetItem* i) {
    const std::string key = "STATE" + TreePath(i);
    if (r.has(key)) checks.emplace_back(i, ReadCheck(r, key));
  });
  Apply header = ReadHeader(r, o);
  // The header comes last because it may sort the tree and so move rows. The items are held by
  // pointer, and their states are set by then.
  return Both(
      [t, current, selected, expanded, checks] {
        for (auto [i, c] : checks)
          if (i->checkState(0) != c) i->setCheckState(0, c);
        // A set, because the loop asks for every item of the tree. Items not in it are collapsed,
        // so the stored list describes the full expansion state and not just additions to it.
        std::unordered_set<QTreeWidgetItem*> open(expanded.begin(), expanded.end());
        ForEachItem(t, [&](QTreeWidgetItem* i) {
          if (i->isExpanded() != (open.count(i) > 0)) i->setExpanded(open.count(i) > 0);
        });
        t->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        t->clearSelection();
        for (QTreeWidgetItem* i : selected) i->setSelected(true);
      },
      header);
}

// Cell keys put the column first and count from 1: column 0, row 2 becomes "1,3". ReadTable takes
// selected cells apart in the same order.
std::string CellSuffix(int c, int r) {
  return std::to_string(c + 1) + "," + std::to_string(r + 1);
}

// Unlike lists and trees, a table is stored with its texts and its size, so a restore can rebuild
// the contents. The current column and row count from 0, with -1 for none, whereas selected cells
// use the 1-based "column,row" form.
void SaveTable(const Writer& w, QObject* o) {
  auto* t = static_cast<QTableWidget*>(o);
  st::WriteCells(
      w.ini, w.s, t->columnCount(), t->rowCount(),
      [t](int c, int r) {
        // The callback gets column and row, but QTableWidget::item takes row and column. A cell
        // without an item is stored as empty text.
        const QTableWidgetItem* i = t->item(r, c);
        return i ? i->text().toStdString() : std::string();
      },
      st::ExactFormat());
  w.integer("CURRENTCOL", t->currentColumn());
  w.integer("CURRENTROW", t->currentRow());
  const QModelIndexList sel = t->selectionModel()->selectedIndexes();
  w.integer(st::SelCountKey, static_cast<int>(sel.size()));
  for (int k = 0; k < sel.size(); ++k)
    w.word(st::SelectedKey(k + 1),
           std::to_string(sel[k].column() + 1) + "," + std::to_string(sel[k].row() + 1));
  for (int r = 0; r < t->rowCount(); ++r)
    for (int c = 0; c < t->columnCount(); ++c)
      if (const QTableWidgetItem* i = t->item(r, c); i && HasCheck(i))
        w.word("STATE" + CellSuffix(c, r), st::CheckWord(ToWord(i->checkState())));
  SaveHeader(w, o);
}

// Reads the entire table into local copies and checks them against the stored size, not the
// present one, because the Apply resizes the table to the stored size before it fills it.
Apply ReadTable(const Reader& r, QObject* o) {
  auto* t = static_cast<QTableWidget*>(o);
  const int cols = r.integerIn(st::ColCountKey, 0, kMaxCells);
  const int rows = r.integerIn(st::RowCountKey, 0, kMaxCells);
  // Each count may pass alone and the product still be too large: 2000 by 1000 is refused. The
  // product is taken in long long, as a million times a million does not fit an int.
  if (static_cast<long long>(cols) * rows > kMaxCells)
    throw st::EStateValue("a table of more than a million cells is refused");
  std::vector<QString> cells(static_cast<size_t>(cols) * rows);
  st::ReadCells(
      r.ini, r.s, cols, rows,
      [&](int c, int row, std::string text) {
        // Column by column: with 3 rows, the cell in column 1, row 2 lies at 1 * 3 + 2 = 5. The
        // Apply below uses the same formula.
        cells[static_cast<size_t>(c) * rows + row] = QString::fromStdString(text);
      },
      st::ExactFormat());
  const int curCol = r.integerIn("CURRENTCOL", -1, cols - 1);
  const int curRow = r.integerIn("CURRENTROW", -1, rows - 1);
  const int selCount = r.integerIn(st::SelCountKey, 0, kMaxCells);
  std::vector<std::pair<int, int>> selected;
  // Takes "column,row" apart, both counted from 1: "2,3" gives (1, 2). A missing key reads as
  // empty text, has no comma, and is refused like any other malformed cell.
  auto cell = [&](const std::string& key) {
    const std::string v = r.word(key);
    const size_t comma = v.find(',');
    int c, row;
    if (comma == std::string::npos || !ParseInt(std::string_view(v).substr(0, comma), c) ||
        !ParseInt(std::string_view(v).substr(comma + 1), row) || c < 1 || c > cols || row < 1 ||
        row > rows)
      Bad(key, v, "no cell of the table");
    return std::pair(c - 1, row - 1);
  };
  for (int k = 1; k <= selCount; ++k) selected.push_back(cell(st::SelectedKey(k)));
  std::vector<std::tuple<int, int, Qt::CheckState>> checks;
  for (int row = 0; row < rows; ++row)
    for (int c = 0; c < cols; ++c)
      if (const std::string key = "STATE" + CellSuffix(c, row); r.has(key))
        checks.emplace_back(c, row, ReadCheck(r, key));
  Apply header = ReadHeader(r, o);
  return [t, cols, rows, cells, curCol, curRow, selected, checks, header] {
    // Sorting would move rows while they are filled.
    const bool sorting = t->isSortingEnabled();
    // Stays off until the texts, check states and selection are in place, since these are
    // addressed by row number; a sort in between would send the rest to the wrong rows.
    t->setSortingEnabled(false);
    if (t->columnCount() != cols) t->setColumnCount(cols);
    if (t->rowCount() != rows) t->setRowCount(rows);
    for (int c = 0; c < cols; ++c)
      for (int row = 0; row < rows; ++row) {
        const QString& text = cells[static_cast<size_t>(c) * rows + row];
        QTableWidgetItem* i = t->item(row, c);
        if (i) {
          // Existing items are reused, which keeps their icons, flags and other data. A new item
          // is made only for text that is not empty, so blank cells stay without items; setItem
          // hands it over to the table, which owns it from then on.
          if (i->text() != text) i->setText(text);
        } else if (!text.isEmpty()) {
          t->setItem(row, c, new QTableWidgetItem(text));
        }
      }
    for (auto [c, row, state] : checks)
      if (QTableWidgetItem* i = t->item(row, c); i && i->checkState() != state)
        i->setCheckState(state);
    // Like in ReadList: the current cell is set without selecting it, then the selection is
    // cleared and rebuilt cell by cell. Note that setCurrentCell takes the row first.
    t->setCurrentCell(curRow, curCol, QItemSelectionModel::NoUpdate);
    t->clearSelection();
    for (auto [c, row] : selected)
      t->selectionModel()->select(t->model()->index(row, c), QItemSelectionModel::Select);
    // Must run before sorting is switched back on. While sorting is off the header only sets its
    // indicator, and setSortingEnabled(true) then sorts the rows once by that indicator.
    if (header) header();
    t->setSortingEnabled(sorting);
  };
}

// --- rich and plain texts ---

// How long claiming a side file waits for another process's commit: as long as a state
// file's own commit.
constexpr int kClaimLockWaitMs = 10000;

// Stores the text as RTF in a file of its own and only that file's name in the section. The order
// of the steps matters: record the replaced file, claim a new name, write the file, and last put
// the name into the section.
void SaveRichText(const Writer& w, QObject* o, SaveContext& ctx, const Kept& k) {
  auto* e = static_cast<QTextEdit*>(o);
  const auto before = ctx.previousSideFiles.find(k.section);
  const std::string previous =
      before == ctx.previousSideFiles.end() ? std::string() : before->second;
  // A save is one unit with its side files: the text goes to a new file under a claimed name,
  // and the one the state file named before goes once the state file is committed.
  st::RecordReplacedSideFile(w.ini, ctx.stateFile, ctx.root, previous, ctx.replaced);
  const std::string file = st::ClaimSideFile(w.ini, ctx.stateFile, ctx.root, std::string(k.path()),
                                             previous, kClaimLockWaitMs);
  // Entered before the write, so that the context knows the claimed name even if writing the file
  // throws.
  ctx.claimed.push_back(st::SideFilePath(file));
  // A file that cannot be written stays claimed, with its record, until the next save.
  richtext::WriteSideFile(st::SideFilePath(file), richtext::WriteRtf(*e->document()));
  // Reached only once the side file has been written, so the section does not name the new file
  // before its contents are there.
  w.word(st::SaveFileKey, file);
  st::RecordWrittenSideFile(w.ini, ctx.root, file);
  ctx.written[k.section] = file;
}

Apply ReadRichText(const Reader& r, QObject* o) {
  auto* e = static_cast<QTextEdit*>(o);
  const std::string file = r.word(st::SaveFileKey);
  if (file.empty()) return {};
  // A state file names side files in its own folder only; any other file (an edited state
  // file naming /etc/passwd or ../x) is never read.
  if (!st::InSideFileFolder(file, r.ini.FileName()))
    throw st::EStateValue("Side file refused: " + file + " is not in the folder of " +
                          r.ini.FileName());
  // Read now and not in the Apply, so that the text is in memory before anything is applied. It is
  // held by shared_ptr because a std::function copies its captures whenever it is copied, and the
  // text may be large.
  auto bytes = std::make_shared<std::string>(richtext::ReadSideFile(st::SideFilePath(file)));
  return [e, bytes] {
    // The reader refuses a text before it touches the document.
    if (richtext::LooksLikeRtf(*bytes))
      richtext::ReadRtf(*bytes, *e->document());
    else
      e->setPlainText(QString::fromStdString(*bytes));
  };
}

// The text of a plain text edit, with its paragraphs as lines; no-break spaces kept.
QString PlainText(QPlainTextEdit* e) {
  // toPlainText would turn no-break spaces into ordinary blanks. toRawText leaves them, but
  // separates paragraphs with U+2029, which is therefore replaced by a line feed.
  QString t = e->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, u'\n');
  return t;
}

void SavePlainText(const Writer& w, QObject* o) {
  // Converted once and handed out line by line, cut at the line ends (which UTF-8 keeps as they
  // are): no string per line, so that a text of millions of lines is not copied over again.
  std::string all;
  {
    // The QString lives only in this block, so while the lines are written just the UTF-8 copy is
    // held in memory.
    const QString text = PlainText(static_cast<QPlainTextEdit*>(o));
    AppendUtf8(all, text);
  }
  // One line more than there are line feeds, but 0 for an empty text: "a\n\nb" gives 3 lines and a
  // lone "\n" gives 2 empty ones. ReadPlainText puts a line feed between lines, not after the
  // last, and so gets the same text back.
  const int count =
      all.empty() ? 0 : static_cast<int>(std::count(all.begin(), all.end(), '\n')) + 1;
  std::size_t begin = 0;
  st::WriteLines(
      w.ini, w.s, count,
      [&](int) {
        // Ignores its index and walks forward through begin, so it relies on being called once per
        // line and in order. For "ab\nc" the first call returns "ab" and sets begin to 3; the
        // second finds no line feed, takes the end 4 and returns "c".
        const std::size_t end = std::min(all.find('\n', begin), all.size());
        const std::string_view line(all.data() + begin, end - begin);
        begin = end + 1;
        return line;
      },
      st::ExactFormat(), false);
}

Apply ReadPlainText(const Reader& r, QObject* o) {
  auto* e = static_cast<QPlainTextEdit*>(o);
  st::TReadLines lines;
  try {
    lines = st::ReadLines(r.ini, r.s, st::ExactFormat());
  } catch (const st::EStateValue& x) {
    throw st::EStateValue("a line: " + x.Message());
  }
  // A damaged line count refuses the whole text, so that a shortened text does not replace the one
  // in the widget.
  if (lines.DamagedCount) Bad(st::CountKey, std::to_string(lines.Count), "out of range");
  QString text;
  for (size_t i = 0; i < lines.Lines.size(); ++i) {
    if (i) text += u'\n';
    text += QString::fromStdString(lines.Lines[i]);
  }
  return [e, text] {
    // setPlainText also resets the cursor and the undo history, so it is called only when the text
    // really differs.
    if (PlainText(e) != text) e->setPlainText(text);
  };
}

// --- pages, splitters, main windows ---

template <class W>
void SavePage(const Writer& w, QObject* o) {
  w.integer("PAGEINDEX", static_cast<W*>(o)->currentIndex());
}

// W is a class with count(), currentIndex() and setCurrentIndex(); the three page widgets share
// these calls but no base class that declares them. The index must fit the pages there are now,
// with -1 for a widget without pages.
template <class W>
Apply ReadPage(const Reader& r, QObject* o) {
  auto* p = static_cast<W*>(o);
  const int i = r.integerIn("PAGEINDEX", -1, p->count() - 1);
  return [p, i] {
    if (p->currentIndex() != i) p->setCurrentIndex(i);
  };
}

void SaveSplitter(const Writer& w, QObject* o) {
  w.ints("SIZES", static_cast<QSplitter*>(o)->sizes());
}

// The sizes go by position, so their number must match the parts: "200,600" fits a splitter of two
// parts and is refused by one of three. If their sum differs from the present extent, setSizes
// shares out the space in proportion.
Apply ReadSplitter(const Reader& r, QObject* o) {
  auto* s = static_cast<QSplitter*>(o);
  auto sizes = r.ints("SIZES");
  if (!sizes) return {};
  if (sizes->size() != s->count())
    throw st::EStateValue("SIZES holds " + std::to_string(sizes->size()) +
                          " sizes; the splitter has " + std::to_string(s->count()) + " parts");
  for (int v : *sizes)
    if (v < 0) throw st::EStateValue("SIZES holds a negative size");
  return [s, sizes = *sizes] {
    if (s->sizes() != sizes) s->setSizes(sizes);
  };
}

void SaveMainWindow(const Writer& w, QObject* o) {
  // saveState gives binary data, which could not stand in a line of an ini file; base64 turns it
  // into plain letters and digits. It covers the tool bars and dock widgets, not the window's
  // place on the screen.
  w.word("MAINWINDOWSTATE", static_cast<QMainWindow*>(o)->saveState().toBase64().toStdString());
}

Apply ReadMainWindow(const Reader& r, QObject* o) {
  auto* m = static_cast<QMainWindow*>(o);
  const std::string v = r.word("MAINWINDOWSTATE");
  if (v.empty()) return {};
  // By default Qt skips characters that are not base64, which would give other data without a
  // word. Aborting makes damage visible here, and the message quotes just the first 40 characters,
  // as the value can be long.
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) Bad("MAINWINDOWSTATE", v.substr(0, 40), "no base64");
  return [m, state = *decoded] {
    // Only restoreState itself can tell whether the data fits this window, so this check happens
    // while applying. RestoreKept runs the Apply inside its try block and therefore reports this
    // error as well.
    if (!m->restoreState(state))
      throw st::EStateValue("MAINWINDOWSTATE is no state of this main window");
  };
}

// --- check states of buttons, boxes and actions ---

void SaveCheckBox(const Writer& w, QObject* o) {
  w.word(st::StateKey, st::CheckWord(ToWord(static_cast<QCheckBox*>(o)->checkState())));
}
Apply ReadCheckBox(const Reader& r, QObject* o) {
  auto* b = static_cast<QCheckBox*>(o);
  if (!r.has(st::StateKey)) return {};
  Qt::CheckState s = ReadCheck(r, st::StateKey);
  // setCheckState with PartiallyChecked would switch a two-state box to three states, so the
  // stored word is refused instead of changing how the box behaves.
  if (s == Qt::PartiallyChecked && !b->isTristate())
    throw st::EStateValue("STATE=CbGrayed, but the check box has two states");
  return [b, s] {
    if (b->checkState() != s) b->setCheckState(s);
  };
}

template <class W>
void SaveChecked(const Writer& w, QObject* o) {
  w.integer(st::CheckedKey, static_cast<W*>(o)->isChecked() ? 1 : 0);
}
// A template because QAction, QAbstractButton and QGroupBox each declare isChecked() and
// setChecked() themselves, with no common base that has them. The static_cast is sound because the
// Kind row has matched the class before.
template <class W>
Apply ReadCheckedOf(const Reader& r, QObject* o) {
  auto* b = static_cast<W*>(o);
  if (!r.has(st::CheckedKey)) return {};
  const bool v = ReadChecked(r);
  return [b, v] {
    if (b->isChecked() != v) b->setChecked(v);
  };
}

// --- combo boxes ---

void SaveCombo(const Writer& w, QObject* o) {
  // The text is stored only for an editable box, where the user may have typed something that is
  // no item. In the others it follows from the index.
  auto* c = static_cast<QComboBox*>(o);
  w.integer(st::ItemIndexKey, c->currentIndex());
  if (c->isEditable()) w.text(st::TextKey, c->currentText());
}

Apply ReadCombo(const Reader& r, QObject* o) {
  auto* c = static_cast<QComboBox*>(o);
  const int i = r.integerIn(st::ItemIndexKey, -1, c->count() - 1);
  std::optional<QString> text;
  if (c->isEditable()) text = r.text(st::TextKey);
  return [c, i, text] {
    // The index must go first: setCurrentIndex puts the item's text into the edit field and would
    // overwrite typed text that was restored before it.
    if (c->currentIndex() != i) c->setCurrentIndex(i);
    if (text && c->currentText() != *text) c->setEditText(*text);
  };
}

// --- watching for changes ---

using Watch = void (*)(QObject*, QObject*, const std::function<void()>&);

// Passes a signal on as a plain call without its arguments. The callback is copied into the
// connection, and ctx bounds its life: Qt drops the connection when ctx or the sender is
// destroyed.
template <class W, class Signal>
void Connect(QObject* o, QObject* ctx, Signal s, const std::function<void()>& f) {
  QObject::connect(static_cast<W*>(o), s, ctx, [f] { f(); });
}

void WatchHeader(QObject* o, QObject* ctx, const std::function<void()>& f) {
  if (QHeaderView* h = HeaderOf(o)) {
    QObject::connect(h, &QHeaderView::sectionResized, ctx, [f] { f(); });
    QObject::connect(h, &QHeaderView::sectionMoved, ctx, [f] { f(); });
    QObject::connect(h, &QHeaderView::sortIndicatorChanged, ctx, [f] { f(); });
  }
}

// Connects to the model and the selection model the view has at this moment. It serves the list,
// tree and table widgets, whose contents are saved; for a plain ItemView only the header is saved,
// and so only WatchHeader is used.
void WatchView(QObject* o, QObject* ctx, const std::function<void()>& f) {
  auto* v = static_cast<QAbstractItemView*>(o);
  if (v->model()) {
    QObject::connect(v->model(), &QAbstractItemModel::dataChanged, ctx, [f] { f(); });
    QObject::connect(v->model(), &QAbstractItemModel::rowsInserted, ctx, [f] { f(); });
    QObject::connect(v->model(), &QAbstractItemModel::rowsRemoved, ctx, [f] { f(); });
  }
  if (v->selectionModel()) {
    QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, ctx,
                     [f] { f(); });
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, ctx, [f] { f(); });
  }
  if (auto* t = qobject_cast<QTreeView*>(o)) {
    QObject::connect(t, &QTreeView::expanded, ctx, [f] { f(); });
    QObject::connect(t, &QTreeView::collapsed, ctx, [f] { f(); });
  }
  WatchHeader(o, ctx, f);
}

// The USER property's change signal, by kind (a connection to a functor needs its type).
void WatchUser(QObject* o, QObject* ctx, const std::function<void()>& f) {
  // Subclasses are covered by their base: date and time edits by QDateTimeEdit, sliders, dials and
  // scroll bars by QAbstractSlider. A class added with USER_KIND needs a branch here if none of
  // these fits, otherwise it is saved but its changes go unnoticed.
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

}  // namespace

// --- the table ---

using Save = void (*)(const Writer&, QObject*);
using Read = Apply (*)(const Reader&, QObject*);

// One row of the table that joins a widget class to its functions. save may be nullptr, as for
// TextEdit: SaveKept then calls SaveRichText, and RememberSideFiles takes it as the mark of a kind
// with a side file. read must change nothing itself and return its changes as an Apply.
struct Kind {
  const char* word;  // the section's KIND
  // The classes of the kind: those derived from base and not from notBase; then, when given,
  // what the object itself must be (checkable, ...).
  const QMetaObject* base;
  const QMetaObject* notBase;
  bool (*instance)(QObject*);
  bool leaf;  // its children are its own parts: not walked
  Save save;
  Read read;
  Watch watch;
};

namespace {

// A row for a class whose state is its USER property alone. Each row gets lambdas of its own with
// the key written into them; as they capture nothing, they convert to the plain function pointers
// that Kind holds. key must therefore be a constant and not a local variable.
#define USER_KIND(word, cls, key)                                                   \
  Kind {                                                                            \
    word, &cls::staticMetaObject, nullptr, nullptr, true,                           \
        [](const Writer& w, QObject* o) { SaveUser(w, o, key); },                   \
        [](const Reader& r, QObject* o) { return ReadUser(r, o, key); }, &WatchUser \
  }

// Most specific first: the first kind that matches is the widget's kind.
const Kind kKinds[] = {
    {"Action", &QAction::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QAction*>(o)->isCheckable(); }, true,
     &SaveChecked<QAction>, &ReadCheckedOf<QAction>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QAction>(o, c, &QAction::toggled, f);
     }},
    USER_KIND("LineEdit", QLineEdit, st::TextKey),
    USER_KIND("SpinBox", QSpinBox, st::PositionKey),
    USER_KIND("DoubleSpinBox", QDoubleSpinBox, "VALUE"),
    USER_KIND("DateEdit", QDateEdit, "VALUE"),
    USER_KIND("TimeEdit", QTimeEdit, "VALUE"),
    USER_KIND("DateTimeEdit", QDateTimeEdit, "VALUE"),
    USER_KIND("Slider", QAbstractSlider, st::PositionKey),
    USER_KIND("KeySequenceEdit", QKeySequenceEdit, "VALUE"),
    USER_KIND("FontComboBox", QFontComboBox, "VALUE"),
    {"ComboBox", &QComboBox::staticMetaObject, nullptr, nullptr, true, &SaveCombo, &ReadCombo,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // Both signals are needed, because both values are saved: picking an item changes the
       // index, while typing in an editable box may change the text alone.
       Connect<QComboBox>(o, c, &QComboBox::currentIndexChanged, f);
       Connect<QComboBox>(o, c, &QComboBox::editTextChanged, f);
     }},
    {"CheckBox", &QCheckBox::staticMetaObject, nullptr, nullptr, true, &SaveCheckBox, &ReadCheckBox,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QCheckBox>(o, c, &QCheckBox::stateChanged, f);
     }},
    {"RadioButton", &QRadioButton::staticMetaObject, nullptr, nullptr, true,
     &SaveChecked<QAbstractButton>, &ReadCheckedOf<QAbstractButton>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QAbstractButton>(o, c, &QAbstractButton::toggled, f);
     }},
    {"Button", &QAbstractButton::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QAbstractButton*>(o)->isCheckable(); }, true,
     &SaveChecked<QAbstractButton>, &ReadCheckedOf<QAbstractButton>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QAbstractButton>(o, c, &QAbstractButton::toggled, f);
     }},
    {"GroupBox", &QGroupBox::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QGroupBox*>(o)->isCheckable(); }, false,
     &SaveChecked<QGroupBox>, &ReadCheckedOf<QGroupBox>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QGroupBox>(o, c, &QGroupBox::toggled, f);
     }},
    {"TextEdit", &QTextEdit::staticMetaObject, &QTextBrowser::staticMetaObject, nullptr, true,
     nullptr /* needs the save context: see SaveKept */, &ReadRichText,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QTextEdit>(o, c, &QTextEdit::textChanged, f);
     }},
    {"PlainTextEdit", &QPlainTextEdit::staticMetaObject, nullptr, nullptr, true, &SavePlainText,
     &ReadPlainText,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QPlainTextEdit>(o, c, &QPlainTextEdit::textChanged, f);
     }},
    {"ListWidget", &QListWidget::staticMetaObject, nullptr, nullptr, true, &SaveList, &ReadList,
     &WatchView},
    {"TreeWidget", &QTreeWidget::staticMetaObject, nullptr, nullptr, true, &SaveTree, &ReadTree,
     &WatchView},
    {"TableWidget", &QTableWidget::staticMetaObject, nullptr, nullptr, true, &SaveTable, &ReadTable,
     &WatchView},
    {"ItemView", &QAbstractItemView::staticMetaObject, nullptr,
     [](QObject* o) { return HeaderOf(o) != nullptr; }, true, &SaveHeader, &ReadHeader,
     &WatchHeader},
    {"TabWidget", &QTabWidget::staticMetaObject, nullptr, nullptr, false, &SavePage<QTabWidget>,
     &ReadPage<QTabWidget>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QTabWidget>(o, c, &QTabWidget::currentChanged, f);
     }},
    {"StackedWidget", &QStackedWidget::staticMetaObject, nullptr, nullptr, false,
     &SavePage<QStackedWidget>, &ReadPage<QStackedWidget>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QStackedWidget>(o, c, &QStackedWidget::currentChanged, f);
     }},
    {"ToolBox", &QToolBox::staticMetaObject, nullptr, nullptr, false, &SavePage<QToolBox>,
     &ReadPage<QToolBox>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QToolBox>(o, c, &QToolBox::currentChanged, f);
     }},
    {"Splitter", &QSplitter::staticMetaObject, nullptr, nullptr, false, &SaveSplitter,
     &ReadSplitter,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QSplitter>(o, c, &QSplitter::splitterMoved, f);
     }},
    {"MainWindow", &QMainWindow::staticMetaObject, nullptr, nullptr, false, &SaveMainWindow,
     &ReadMainWindow, [](QObject*, QObject*, const std::function<void()>&) {}},
};

#undef USER_KIND

// A named widget of no kind above, kept for its looks alone.
const Kind kLooksOnly{"Widget",
                      nullptr,
                      nullptr,
                      nullptr,
                      false,
                      [](const Writer&, QObject*) {},
                      [](const Reader&, QObject*) { return Apply(); },
                      [](QObject*, QObject*, const std::function<void()>&) {}};

// --- looks ---

// The caption of a widget that shows one; nothing for the others.
std::optional<QString> CaptionOf(QWidget* w) {
  // nullopt means that the widget has no caption to keep, which differs from an empty caption. The
  // window test comes last, so a label or button shown as a window gives its own text and not a
  // window title.
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (w->isWindow()) return w->windowTitle();
  return std::nullopt;
}

// Must test the same classes in the same order as CaptionOf, or a caption would go back to another
// place than it came from.
void SetCaption(QWidget* w, const QString& t) {
  if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(t);
  else if (w->isWindow())
    w->setWindowTitle(t);
}

void SaveLooks(TIniFile& Ini, const std::string& Section, QWidget* w, const Looks& L) {
  const Writer wr{Ini, Section};
  if (L.captions)
    if (const auto c = CaptionOf(w)) wr.text(st::CaptionKey, *c);
  // isHidden tells whether the widget itself was hidden. isVisible would also be false for a child
  // of a hidden parent, such as a widget on a tab page that is not in front, and the restore would
  // then hide it for good.
  if (L.visibility) Ini.WriteBool(Section, st::VisibleKey, !w->isHidden());
  if (L.enabled) Ini.WriteBool(Section, st::EnabledKey, !w->testAttribute(Qt::WA_Disabled));
  if (L.colors)
    Ini.WriteInteger(Section, st::ColorKey, FromQColor(w->palette().color(w->backgroundRole())));
  if (L.fonts) {
    // A TFont carries its colour, a QFont does not, so the text colour is taken from the palette
    // and added. ReadLooks splits the two again.
    TFont f;
    FromQFont(w->font(), f);
    f.SetColor(FromQColor(w->palette().color(w->foregroundRole())));
    WriteFontToIni(Section, f, Ini);
  }
}

// Read whole before anything is applied, as the values are.
Apply ReadLooks(TIniFile& Ini, const std::string& Section, QWidget* w, const Looks& L) {
  // Collects one step for each look that is both asked for and present in the file. A look that is
  // missing there adds no step, so the widget keeps what it has.
  std::vector<Apply> steps;
  if (L.captions && CaptionOf(w))
    if (const auto c = st::ExactFormat().Read(Ini, Section, st::CaptionKey))
      steps.push_back([w, t = QString::fromStdString(*c)] { SetCaption(w, t); });
  if (L.visibility && Ini.ValueExists(Section, st::VisibleKey))
    steps.push_back([w, v = Ini.ReadBool(Section, st::VisibleKey, true)] { w->setVisible(v); });
  if (L.enabled && Ini.ValueExists(Section, st::EnabledKey))
    steps.push_back([w, v = Ini.ReadBool(Section, st::EnabledKey, true)] { w->setEnabled(v); });
  if (L.colors && Ini.ValueExists(Section, st::ColorKey))
    steps.push_back([w, c = ToQColor(Ini.ReadInteger(Section, st::ColorKey, 0))] {
      // Starts from a copy of the widget's palette when the step runs and replaces a single role,
      // so the other colours survive, including one set by an earlier step.
      QPalette p = w->palette();
      p.setColor(w->backgroundRole(), c);
      w->setPalette(p);
    });
  if (L.fonts && Ini.SectionExists(Section + "\\Font")) {
    TFont f;
    FromQFont(w->font(), f);
    ReadFontFromIni(Section, f, Ini);
    // A font that comes back with the name "Error" adds no step, and the widget keeps both its
    // font and its text colour.
    if (f.Name() != "Error")
      steps.push_back([w, q = ToQFont(f), c = ToQColor(f.Color())] {
        w->setFont(q);
        QPalette p = w->palette();
        p.setColor(w->foregroundRole(), c);
        w->setPalette(p);
      });
  }
  if (steps.empty()) return {};
  return [steps] {
    for (const Apply& a : steps) a();
  };
}

// What the walk needs to know of a class, found once per class: a form holds thousands of
// widgets of a dozen classes, and every class test climbs the chain of base classes.
struct ClassFacts {
  bool widget = false, action = false, scrollArea = false, toolButton = false;
  bool ownParts = false;           // its children are Qt's own parts, whatever their names
  std::vector<const Kind*> kinds;  // the kinds its class is of, most specific first
};

// The walk holds the returned reference while it descends and adds further classes. That works
// because an unordered_map keeps references to its elements valid when it grows; a container that
// moves its elements would break it.
const ClassFacts& FactsOf(const QMetaObject* m) {
  static std::unordered_map<const QMetaObject*, ClassFacts> known;
  auto it = known.find(m);
  if (it != known.end()) return it->second;
  ClassFacts f;
  const auto is = [m](const QMetaObject& base) { return m->inherits(&base); };
  f.widget = is(QWidget::staticMetaObject);
  f.action = is(QAction::staticMetaObject);
  f.scrollArea = is(QAbstractScrollArea::staticMetaObject);
  f.toolButton = is(QToolButton::staticMetaObject);
  f.ownParts = is(QTabBar::staticMetaObject) || is(QMenuBar::staticMetaObject) ||
               is(QMenu::staticMetaObject) || is(QDialogButtonBox::staticMetaObject) ||
               is(QCalendarWidget::staticMetaObject) || is(QAbstractItemView::staticMetaObject) ||
               is(QAbstractSpinBox::staticMetaObject) || is(QComboBox::staticMetaObject);
  // Goes through the table in order, so kinds keeps that order. A QDateEdit also is a
  // QDateTimeEdit, and a QTreeWidget also an item view: both rows are collected, and KindOf takes
  // the first. Rows for derived classes must therefore stand before those of their bases.
  for (const Kind& k : kKinds)
    if (is(*k.base) && !(k.notBase && is(*k.notBase))) f.kinds.push_back(&k);
  return known.emplace(m, std::move(f)).first->second;
}

// Most specific first: the first kind that matches is the object's kind.
const Kind* KindOf(QObject* o, const ClassFacts& f) {
  // The instance test cannot be cached with the class, since it depends on the object: of two
  // QPushButtons one may be checkable and have a kind, while the other has none.
  for (const Kind* k : f.kinds)
    if (!k->instance || k->instance(o)) return k;
  return nullptr;
}

// A name the file can hold as one step of a path.
const char* UnusableName(const QString& n) {
  // Returns the reason for the report, or nullptr for a usable name. The backslash separates the
  // steps of a path and "]" closes a section's heading, so neither can be part of a name. The name
  // must not be empty, because front() and back() are called below; the callers test that first.
  if (n.contains(u'\\')) return "the name holds \"\\\"";
  if (n.contains(u']')) return "the name holds \"]\"";
  for (QChar c : n)
    if (c.unicode() < 0x20) return "the name holds a control character";
  if (n.front().isSpace() || n.back().isSpace()) return "the name begins or ends with a blank";
  return nullptr;
}

// The sections kept so far, matched as the file matches them (ASCII case ignored): open
// addressing over indexes into the kept widgets, without a lower-cased copy of each name.
class SectionSet {
 public:
  explicit SectionSet(const std::vector<Kept>& Kept) : FKept(Kept) {}
  // The hash of a name is built as the name is, from its parent's: State(Parent, Rest) is the
  // state after the parent's name and then Rest.
  static constexpr std::uint64_t kEmpty = 1469598103934665603ull;
  // Hashing a name in pieces gives the same result as hashing it whole, so for a child only "\\"
  // and its own name are hashed, not the whole path. Letters are folded to lower case first,
  // because names that Equal treats as the same must get the same hash.
  static std::uint64_t State(std::uint64_t Parent, std::string_view Rest) {
    for (char c : Rest)
      Parent = (Parent ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
    return Parent;
  }
  // False when a kept section has that name (State its state); otherwise it is taken by the next
  // kept widget.
  bool Insert(std::string_view Section, std::uint64_t State) {
    // Keeps at least half of the slots empty, so the probing loop below meets an empty one and
    // ends. The first call finds no slots and makes 64; the 33rd name, as 33 * 2 is more than 64,
    // makes it 128.
    if ((FUsed + 1) * 2 > FSlots.size()) Grow();
    // The slot is chosen by the low bits alone, so higher bits are mixed into them to spread the
    // names better.
    const std::uint64_t h = State ^ (State >> 29);
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = h & mask;
    for (; FSlots[i].index; i = (i + 1) & mask)
      if (FSlots[i].hash == h && Equal(FKept[FSlots[i].index - 1].section, Section)) return false;
    // The new widget is not in FKept yet: with 4 widgets kept it will be FKept[4], so 5 is stored,
    // and the comparison above reads FKept[5 - 1]. After a true result the caller must append that
    // widget before the next Insert.
    FSlots[i] = {h, static_cast<std::uint32_t>(FKept.size() + 1)};
    ++FUsed;
    return true;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t index = 0;  // into the kept widgets, + 1; 0: empty
  };
  static bool Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
  }
  // Doubling from 64 keeps the size a power of two, which h & mask relies on. The slots carry
  // their full hash, so they are placed again without reading the names, and no comparison is
  // needed, as the old names all differ.
  void Grow() {
    std::vector<Slot> old = std::move(FSlots);
    FSlots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    const std::size_t mask = FSlots.size() - 1;
    for (const Slot& s : old)
      if (s.index) {
        std::size_t i = s.hash & mask;
        while (FSlots[i].index) i = (i + 1) & mask;
        FSlots[i] = s;
      }
  }
  // The slots hold indexes into this vector and not pointers, because the vector may move its
  // elements as widgets are added while the set is in use.
  const std::vector<Kept>& FKept;
  std::vector<Slot> FSlots;
  std::size_t FUsed = 0;
};

// Holds the state of one walk. Its members are references to the arguments and the local result of
// WalkTree, so it lives no longer than that call. out must stay declared before sections, whose
// initialiser uses it.
struct Walker {
  const std::string& root;
  const QStringList& excluded;
  Walk& out;
  bool looks;
  SectionSet sections{out.kept};

  // Prefixes below are sections: the root section, or that of the nearest named ancestor.
  QString PathText(const std::string& prefix) const {
    // Cuts off the root section and the backslash after it: with root "Main", the section
    // "Main\\Panel\\Edit" becomes "Panel\\Edit", and the root itself becomes an empty text.
    return prefix.size() > root.size()
               ? QString::fromUtf8(prefix.data() + root.size() + 1, prefix.size() - root.size() - 1)
               : QString();
  }

  // Names an object that has no usable name by its nearest named ancestor and its class, such as
  // "Panel\\QLineEdit". It serves the reports and is not used as a section.
  QString Where(const std::string& prefix, QObject* o) const {
    const QString cls = QString::fromLatin1(o->metaObject()->className());
    const QString path = PathText(prefix);
    return path.isEmpty() ? cls : path + u'\\' + cls;
  }

  QString Path(const std::string& prefix, const QString& name) const {
    const QString path = PathText(prefix);
    return path.isEmpty() ? name : path + u'\\' + name;
  }

  void Report(const QString& path, QObject* o, NotKept why, const QString& detail = {}) {
    out.notKept.push_back({path, QString::fromLatin1(o->metaObject()->className()), why, detail});
  }

  static std::string Below(const std::string& prefix, const QString& name) {
    std::string s;
    s.reserve(prefix.size() + 1 + static_cast<std::size_t>(name.size()));
    s += prefix;
    s += '\\';
    AppendUtf8(s, name);
    return s;
  }

  void Children(QObject* o, const ClassFacts& f, const std::string& prefix, std::uint64_t state) {
    // A scroll area's own parts (bars, corners) are not walked: only what it shows.
    if (f.scrollArea) {
      // Qt names the viewport with "qt_" in front, so Visit goes straight on to its children and
      // the viewport adds no step to their paths.
      QWidget* viewport = static_cast<QAbstractScrollArea*>(o)->viewport();
      Visit(viewport, FactsOf(viewport->metaObject()), prefix, state);
      return;
    }
    for (QObject* c : o->children()) Visit(c, FactsOf(c->metaObject()), prefix, state);
  }

  // Prefix: the section of the nearest named ancestor, or the root's; State: its hash state.
  void Visit(QObject* o, const ClassFacts& f, const std::string& prefix, std::uint64_t state) {
    if (!f.widget) {
      // Actions, and objects that hold actions (groups).
      if (f.action) {
        auto* a = static_cast<QAction*>(o);
        const QString name = a->objectName();
        // An action that is not checkable, has no usable name or is excluded is left out without a
        // report; there is no state to lose in most menus' entries, and Qt makes actions of its
        // own.
        if (a->isCheckable() && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
            !UnusableName(name) && !excluded.contains(name))
          Keep(o, Below(prefix, name), state, prefix.size(), KindOf(o, f));
        return;
      }
      // Other plain objects add no step to the path: a named action in an action group gets the
      // same section as one directly below the group's parent.
      for (QObject* c : o->children()) Visit(c, FactsOf(c->metaObject()), prefix, state);
      return;
    }
    auto* w = static_cast<QWidget*>(o);
    // A tool button that shows an action is the action's: the action is kept.
    if (f.toolButton && static_cast<QToolButton*>(w)->defaultAction()) return;
    const QString name = w->objectName();
    if (name.startsWith(QLatin1String("qt_"))) {
      // Names that begin with "qt_" belong to Qt's internal helpers. They are stepped through
      // without a path step or a report, so the program's own widgets inside them are still found.
      if (!f.ownParts) Children(w, f, prefix, state);
      return;
    }
    if (!name.isEmpty() && !excluded.isEmpty() && excluded.contains(name)) {
      // Returning here leaves out everything below the widget too, with this single entry in the
      // report for all of it.
      Report(Path(prefix, name), w, NotKept::Excluded, QStringLiteral("by name"));
      return;
    }
    // Dynamic properties are rare, and looking one up by name first searches every declared
    // property of the class: only a widget that has this one is asked for its value.
    if (const QList<QByteArray> dynamic = w->dynamicPropertyNames();
        !dynamic.isEmpty() && dynamic.contains(QByteArrayView(Keeper::ExcludeProperty)) &&
        w->property(Keeper::ExcludeProperty).toBool()) {
      Report(name.isEmpty() ? Where(prefix, w) : Path(prefix, name), w, NotKept::Excluded,
             QStringLiteral("by the property ") + QLatin1String(Keeper::ExcludeProperty));
      return;
    }
    const Kind* kind = KindOf(w, f);
    const bool walkChildren = !(kind && kind->leaf) && !f.ownParts;
    if (name.isEmpty() || UnusableName(name)) {
      // A nameless widget is reported only if it has a state that now goes unsaved; a nameless
      // layout container is not worth an entry. In both cases its children are walked under the
      // prefix of the named ancestor, so they lose nothing by it.
      if (kind)
        Report(Where(prefix, w), w, NotKept::NoName,
               name.isEmpty()
                   ? QString()
                   : QString::fromLatin1(UnusableName(name)) + QStringLiteral(": ") + name);
      if (walkChildren) Children(w, f, prefix, state);
      return;
    }
    std::string section = Below(prefix, name);
    if (kind || looks) {
      if (walkChildren) {
        const std::uint64_t own =
            SectionSet::State(state, std::string_view(section).substr(prefix.size()));
        // A copy is handed over because section is still needed as the prefix of the children. The
        // string inside out.kept would not do, since that vector may move as children are added.
        Keep(w, std::string(section), state, prefix.size(), kind ? kind : &kLooksOnly);
        Children(w, f, section, own);
      } else {
        Keep(w, std::move(section), state, prefix.size(), kind ? kind : &kLooksOnly);
      }
      return;
    }
    // Reached for a named widget of no kind when looks are not kept. It gets no section of its
    // own, but its name still becomes a step in the paths of the widgets below it.
    Report(PathText(section), w, NotKept::UnknownKind,
           w->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
               ? QStringLiteral("a container: the widgets in it are walked")
               : QString());
    if (walkChildren)
      Children(w, f, section,
               SectionSet::State(state, std::string_view(section).substr(prefix.size())));
  }

  // Keeps the object under Section, whose first Known characters have the hash state State.
  void Keep(QObject* o, std::string section, std::uint64_t state, std::size_t known,
            const Kind* kind) {
    // The first widget under a name wins; a later one with the same path, ignoring ASCII case, is
    // reported and not kept. Insert and the push_back below belong together, as the set has
    // already counted on the new index.
    if (!sections.Insert(section,
                         SectionSet::State(state, std::string_view(section).substr(known)))) {
      Report(PathText(section), o, NotKept::DuplicateName,
             QStringLiteral("another widget is kept under this path"));
      return;
    }
    // The last value is where the path below the root starts within the section, past the
    // backslash. WalkTree passes the length of the root section for the root itself, whose path is
    // empty.
    out.kept.push_back({o, kind, std::move(section), root.size() + 1});
  }
};

}  // namespace

// Lists the widgets to keep, a parent before the widgets inside it; saving and restoring follow
// that order. The root needs no name, as its section is given. The result holds bare object
// pointers and is good only while those objects live.
Walk WalkTree(QWidget* Root, const std::string& RootSection, const QStringList& ExcludedNames,
              bool Looks) {
  Walk w;
  Walker walker{RootSection, ExcludedNames, w, Looks};
  const ClassFacts& f = FactsOf(Root->metaObject());
  const Kind* k = KindOf(Root, f);
  if (k) {
    walker.sections.Insert(RootSection, SectionSet::State(SectionSet::kEmpty, RootSection));
    w.kept.push_back({Root, k, RootSection, RootSection.size()});
  }
  if (!(k && k->leaf))
    walker.Children(Root, f, RootSection, SectionSet::State(SectionSet::kEmpty, RootSection));
  return w;
}

// Must run before SaveKept on the same Ini, because SaveRichText overwrites the key read here. The
// name is what tells it which side file the new one replaces; an empty name means there was none.
void RememberSideFiles(TIniFile& Ini, const Walk& W, SaveContext& Context) {
  for (const Kept& k : W.kept)
    if (k.kind->save == nullptr)
      Context.previousSideFiles[k.section] = Ini.ReadString(k.section, st::SaveFileKey, "");
}

// Each widget has its own try block, so one that fails is reported and the others are still saved.
// What the failed one had written up to then stays in Ini; the result false tells the caller.
bool SaveKept(TIniFile& Ini, const Walk& W, SaveContext& Context, QList<Diagnostic>& Report,
              const Looks& L) {
  bool ok = true;
  for (const Kept& k : W.kept) {
    try {
      Ini.WriteString(k.section, kKindKey, k.kind->word);
      const Writer w{Ini, k.section};
      if (k.kind->save)
        k.kind->save(w, k.object);
      else
        SaveRichText(w, k.object, Context, k);
      // Actions are kept as well but are no widgets, so they have no looks.
      if (auto* widget = qobject_cast<QWidget*>(k.object); widget && L.any())
        SaveLooks(Ini, k.section, widget, L);
    } catch (const Exception& e) {
      ok = false;
      Report.push_back({QString::fromUtf8(k.path().data(), static_cast<qsizetype>(k.path().size())),
                        QString::fromLatin1(k.object->metaObject()->className()), NotKept::Failed,
                        QString::fromStdString(e.Message())});
    }
  }
  return ok;
}

bool RestoreKept(TIniFile& Ini, const Walk& W, QList<Diagnostic>& Report, const Looks& L) {
  bool ok = true;
  for (const Kept& k : W.kept) {
    const auto report = [&](NotKept why, const std::string& detail) {
      ok = false;
      Report.push_back({QString::fromUtf8(k.path().data(), static_cast<qsizetype>(k.path().size())),
                        QString::fromLatin1(k.object->metaObject()->className()), why,
                        QString::fromStdString(detail)});
    };
    if (!Ini.ValueExists(k.section, kKindKey)) continue;  // nothing kept of it yet
    const std::string stored = Ini.ReadString(k.section, kKindKey, "");
    if (stored != k.kind->word) {
      report(NotKept::KindChanged, "stored as " + stored + ", now " + k.kind->word);
      continue;
    }
    try {
      // Every value is read and checked before the first is applied.
      const Apply apply = k.kind->read(Reader{Ini, k.section}, k.object);
      auto* widget = qobject_cast<QWidget*>(k.object);
      const Apply looks = widget && L.any() ? ReadLooks(Ini, k.section, widget, L) : Apply();
      // Parents come before their children in W, and for each widget the value goes first and the
      // looks follow.
      if (apply) apply();
      if (looks) looks();
    } catch (const st::EStateValue& e) {
      report(NotKept::Unparsable, e.Message());
    } catch (const Exception& e) {
      report(NotKept::Failed, e.Message());
    }
  }
  return ok;
}

// Context is the receiver of all connections: destroying it ends the watching. Main windows and
// widgets kept for their looks alone connect nothing, so a moved dock widget or a new caption does
// not call Changed.
void WatchKept(const Walk& W, QObject* Context, const std::function<void()>& Changed) {
  for (const Kept& k : W.kept) k.kind->watch(k.object, Context, Changed);
}

// --- window geometry ---

QRect FitToScreens(const QRect& Rect, const QList<QRect>& Areas, int PreferredArea) {
  // Picks the area that overlaps the rectangle most, then shrinks and moves the rectangle to lie
  // inside it. Without any overlap it takes the preferred area, or the first if that index is out
  // of range. With no areas the rectangle comes back unchanged.
  if (Areas.isEmpty()) return Rect;
  int best = -1;
  long long bestArea = 0;
  for (int i = 0; i < Areas.size(); ++i) {
    const QRect x = Areas[i].intersected(Rect);
    const long long a = x.isEmpty() ? 0 : static_cast<long long>(x.width()) * x.height();
    if (a > bestArea) {
      bestArea = a;
      best = i;
    }
  }
  if (best < 0) best = PreferredArea >= 0 && PreferredArea < Areas.size() ? PreferredArea : 0;
  const QRect a = Areas[best];
  QRect r = Rect;
  // Size before place: once the rectangle is no larger than the area, the upper bound for its left
  // edge cannot fall below the lower one, which std::clamp requires.
  r.setWidth(std::clamp(r.width(), 1, a.width()));
  r.setHeight(std::clamp(r.height(), 1, a.height()));
  // QRect::right() is left + width - 1, hence the + 1. In an area of 1920 by 1080 at 0,0, a
  // rectangle of 400 by 300 at 1800,-20 gets the left edge 1919 - 400 + 1 = 1520 and the top 0.
  r.moveLeft(std::clamp(r.left(), a.left(), a.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), a.top(), a.bottom() - r.height() + 1));
  return r;
}

void SaveWindowGeometry(QWidget* Window, TIniFile& Ini, const std::string& Section) {
  // For a maximized or full-screen window this is the place it returns to afterwards, which is
  // what must be kept; the state itself is stored apart. If Qt knows no such place, the present
  // geometry is used.
  QRect g = Window->normalGeometry();
  if (!g.isValid()) g = Window->geometry();
  const Writer w{Ini, Section};
  w.ints("GEOMETRY", {g.x(), g.y(), g.width(), g.height()});
  const Qt::WindowStates s = Window->windowState();
  // Full screen is tested first, because a window can carry both flags. A minimized window is
  // stored as Normal, so that it does not come back as an icon.
  w.word("WINDOWSTATE", s & Qt::WindowFullScreen  ? "FullScreen"
                        : s & Qt::WindowMaximized ? "Maximized"
                                                  : "Normal");
  if (QScreen* screen = Window->screen()) w.text("SCREEN", screen->name());
  // The window manager's frame around it, so that the restore can put the frame on the screen
  // too (before the first show the frame is not known).
  if (Window->isVisible()) {
    // The margins are the distances between the outer and the inner rectangle: a frame at 100,100
    // around contents at 108,131 gives 8 on the left and 31 at the top.
    const QRect f = Window->frameGeometry(), c = Window->geometry();
    const QMargins m(c.left() - f.left(), c.top() - f.top(), f.right() - c.right(),
                     f.bottom() - c.bottom());
    if (m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0)
      w.ints("FRAME", {m.left(), m.top(), m.right(), m.bottom()});
  }
}

// A section without GEOMETRY is no error and returns true. All values are read and checked before
// the window is touched, so a false result leaves it where it was.
bool RestoreWindowGeometry(QWidget* Window, TIniFile& Ini, const std::string& Section,
                           QList<Diagnostic>& Report) {
  const Reader r{Ini, Section};
  try {
    auto g = r.ints("GEOMETRY");
    if (!g) return true;
    if (g->size() != 4 || (*g)[2] <= 0 || (*g)[3] <= 0)
      Bad("GEOMETRY", Ini.ReadString(Section, "GEOMETRY", ""), "no x,y,width,height");
    const std::string state = r.word("WINDOWSTATE");
    Qt::WindowState ws = Qt::WindowNoState;
    if (state == "Maximized")
      ws = Qt::WindowMaximized;
    else if (state == "FullScreen")
      ws = Qt::WindowFullScreen;
    else if (state != "Normal" && !state.empty())
      Bad("WINDOWSTATE", state, "none of Normal, Maximized, FullScreen");
    const QString screenName = r.text("SCREEN").value_or(QString());
    QMargins frame;
    if (auto f = r.ints("FRAME")) {
      if (f->size() != 4 ||
          std::any_of(f->begin(), f->end(), [](int v) { return v < 0 || v > 1000; }))
        Bad("FRAME", Ini.ReadString(Section, "FRAME", ""), "no four frame margins");
      frame = QMargins((*f)[0], (*f)[1], (*f)[2], (*f)[3]);
    }
    QList<QRect> areas;
    int preferred = -1;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
      areas.push_back(screens[i]->availableGeometry());
      // The stored screen wins wherever it stands in the list: it replaces a primary screen found
      // earlier, and one found later does not replace it. If the stored screen is gone, the
      // primary one is preferred.
      if (screens[i]->name() == screenName) preferred = i;
      if (preferred < 0 && screens[i] == QGuiApplication::primaryScreen()) preferred = i;
    }
    // The rectangle is fitted with its frame, so that the title bar ends up on the screen as well.
    // Contents at 0,0 of 800 by 600 with margins 8,31,8,8 span 816 by 639 from -8,-31; that is
    // moved to 0,0, and the contents then start at 8,31.
    const QRect fitted = FitToScreens(QRect((*g)[0], (*g)[1], (*g)[2], (*g)[3]).marginsAdded(frame),
                                      areas, preferred)
                             .marginsRemoved(frame);
    // On a screen hardly larger than the margins, nothing is left for the contents after the frame
    // is taken off again.
    if (!fitted.isValid())
      Bad("FRAME", Ini.ReadString(Section, "FRAME", ""), "larger than the screen");
    // The geometry goes before the state, so that the window has a normal place to return to when
    // the user leaves the maximized or full-screen state. The call after it replaces just the
    // three size states and keeps other flags, such as that of the active window.
    Window->setGeometry(fitted);
    Window->setWindowState((Window->windowState() &
                            ~(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) |
                           ws);
    return true;
  } catch (const st::EStateValue& e) {
    Report.push_back({QString(), QString::fromLatin1(Window->metaObject()->className()),
                      NotKept::Unparsable, QString::fromStdString(e.Message())});
    return false;
  }
}

}  // namespace Tenax::detail
