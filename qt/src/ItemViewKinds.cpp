// Item views: the header of any tree or table view; the current item, selection, expanded items
// and scroll position of any view with a model, by the keys of its items; what a view is watched
// for.
#include <QAbstractItemView>
#include <QBitArray>
#include <QDataStream>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QIODevice>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "Kinds.h"
#include "Logging.h"
#include "Selections.h"

namespace Tenax::detail {

namespace {

void watchScroll(QObject* o, QObject* ctx, const std::function<void()>& f) {
  auto* v = static_cast<QAbstractItemView*>(o);
  QObject::connect(v->verticalScrollBar(), &QScrollBar::valueChanged, ctx, [f] { f(); });
  QObject::connect(v->horizontalScrollBar(), &QScrollBar::valueChanged, ctx, [f] { f(); });
}

}  // namespace

QHeaderView* headerOf(QObject* o) {
  if (auto* t = qobject_cast<QTableView*>(o)) return t->horizontalHeader();
  if (auto* t = qobject_cast<QTreeView*>(o)) return t->header();
  return nullptr;
}

namespace {

constexpr const char* kColumnKeyRoleProperty = "tenaxColumnKeyRole";
constexpr const char* kHiddenWidthsProperty = "qt_tenax_hiddenWidths";

// The key of each column: its header data in the view's "tenaxColumnKeyRole" (the application's
// role when unset). Empty when a column has none or two share one: the header is kept by place.
QStringList columnKeys(QObject* view, QHeaderView* h, int applicationRole) {
  const QVariant p = view->property(kColumnKeyRoleProperty);
  const int role = p.isValid() ? p.toInt() : applicationRole;
  QAbstractItemModel* m = h->model();
  if (!m) return {};
  QStringList keys;
  for (int i = 0; i < h->count(); ++i) {
    QString k = m->headerData(i, h->orientation(), role).toString();
    if (k.isEmpty() || keys.contains(k)) return {};
    keys.push_back(std::move(k));
  }
  return keys;
}

// A hidden section's width is Qt's own: the width a restore gave it is noted under the column's key
// (or place), for when Qt's saved state does not read.
QString widthKey(const QStringList& keys, int logical) {
  return keys.isEmpty() ? QStringLiteral("#%1").arg(logical) : keys[logical];
}

// Qt keeps a hidden section's width only in its saved state: read from there (its layout has been
// stable since Qt 4), with what the keeper noted as the fallback.
QHash<int, int> hiddenSizes(QHeaderView* h) {
  QByteArray state = h->saveState();
  QDataStream in(&state, QIODevice::ReadOnly);
  in.setVersion(QDataStream::Qt_5_0);  // as QHeaderView writes it
  int marker = 0, version = 0, orientation = 0, order = 0, section = 0;
  bool shown = false;
  QList<int> visual, logical;
  QBitArray hidden;
  QHash<int, int> sizes;
  in >> marker >> version >> orientation >> order >> section >> shown >> visual >> logical >>
      hidden >> sizes;
  if (in.status() != QDataStream::Ok || marker != 0xff || version != 0) return {};
  return sizes;
}

void noteHiddenWidth(QHeaderView* h, const QString& key, int width) {
  QVariantHash widths = h->property(kHiddenWidthsProperty).toHash();
  widths.insert(key, width);
  h->setProperty(kHiddenWidthsProperty, widths);
}

}  // namespace

void saveHeader(const Writer& w, QObject* o) {
  QHeaderView* h = headerOf(o);
  if (!h) return;
  const QStringList keys = columnKeys(o, h, w.columnKeyRole);
  const QVariantHash hiddenWidths = h->property(kHiddenWidthsProperty).toHash();
  const QHash<int, int> qtHidden = h->hiddenSectionCount() > 0 ? hiddenSizes(h) : QHash<int, int>();
  QList<int> widths, order, hidden;
  for (int i = 0; i < h->count(); ++i) {
    const bool isHidden = h->isSectionHidden(i);
    widths.push_back(!isHidden              ? h->sectionSize(i)
                     : qtHidden.contains(i) ? qtHidden.value(i)
                                            : hiddenWidths.value(widthKey(keys, i), 0).toInt());
    order.push_back(h->visualIndex(i));
    if (isHidden) hidden.push_back(i);
  }
  w.ints("COLWIDTHS", widths);
  w.ints("COLORDER", order);
  w.ints("COLHIDDEN", hidden);
  w.integer("SORTCOLUMN", h->sortIndicatorSection() < h->count() ? h->sortIndicatorSection() : -1);
  w.integer("SORTORDER", h->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0);
  for (int i = 0; i < keys.size(); ++i) w.text("COLKEY" + std::to_string(i + 1), keys[i]);
}

Apply readHeader(const Reader& r, QObject* o) {
  QHeaderView* h = headerOf(o);
  if (!h || !r.has("COLWIDTHS")) return {};
  const QList<int> widths = *r.ints("COLWIDTHS");
  const QList<int> order = r.ints("COLORDER").value_or(QList<int>());
  const QList<int> hidden = r.ints("COLHIDDEN").value_or(QList<int>());
  const int saved = static_cast<int>(widths.size());
  if (!order.isEmpty() && order.size() != saved)
    throw st::EStateValue("COLORDER has " + std::to_string(order.size()) +
                          " columns; COLWIDTHS has " + std::to_string(saved));
  // The order must be a permutation of the columns.
  if (!order.isEmpty()) {
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < saved; ++i)
      if (sorted[i] != i) throw st::EStateValue("COLORDER is no order of the columns");
  }
  for (int c : hidden)
    if (c < 0 || c >= saved) throw st::EStateValue("COLHIDDEN names a column the view has not got");
  std::optional<int> sortColumn = r.integer("SORTCOLUMN");
  if (sortColumn && (*sortColumn < -1 || *sortColumn >= saved))
    throw st::EStateValue("SORTCOLUMN names a column the view has not got");
  const auto sortOrder =
      r.integer("SORTORDER").value_or(0) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
  // Columns saved with their keys are found again by them, wherever they are now.
  QStringList savedKeys;
  if (r.has("COLKEY1")) {
    for (int i = 1; i <= saved; ++i) {
      std::optional<QString> k = r.text("COLKEY" + std::to_string(i));
      if (!k || k->isEmpty() || savedKeys.contains(*k))
        throw st::EStateValue("COLKEY" + std::to_string(i) + " is missing, empty or repeated");
      savedKeys.push_back(*k);
    }
  }
  // A header without columns yet belongs to a model filled later: it is applied when they come.
  const bool later = h->count() == 0 && saved > 0;
  if (!later && savedKeys.isEmpty() && saved != h->count())
    throw st::EStateValue("the header was saved with " + std::to_string(saved) +
                          " columns; it has " + std::to_string(h->count()));
  Apply apply = [o, h, widths, order, hidden, sortColumn, sortOrder, savedKeys, saved,
                 role = r.columnKeyRole] {
    const int n = h->count();
    // For each column now, the saved column it is (-1: new).
    std::vector<int> from(n, -1);
    const QStringList keys = columnKeys(o, h, role);
    if (!savedKeys.isEmpty() && !keys.isEmpty()) {
      for (int i = 0; i < n; ++i) from[i] = static_cast<int>(savedKeys.indexOf(keys[i]));
    } else if (n == saved) {
      for (int i = 0; i < n; ++i) from[i] = i;
    } else {
      return;  // other columns than were saved, and no keys: left as the application made them
    }
    for (int i = 0; i < n; ++i) {
      const int j = from[i];
      if (j < 0) continue;
      const bool hide = hidden.contains(j);
      if (h->isSectionHidden(i) != hide) h->setSectionHidden(i, hide);
      if (widths[j] > 0 && (hide || h->sectionSize(i) != widths[j])) {
        h->resizeSection(i, widths[j]);  // a hidden section takes it when shown again
        if (hide) noteHiddenWidth(h, widthKey(keys, i), widths[j]);
      }
    }
    // The places the found columns have now are dealt among them in their saved order, from the
    // left; new columns keep theirs.
    if (!order.isEmpty()) {
      std::vector<int> places, columns;
      for (int i = 0; i < n; ++i)
        if (from[i] >= 0) {
          places.push_back(h->visualIndex(i));
          columns.push_back(i);
        }
      std::sort(places.begin(), places.end());
      std::sort(columns.begin(), columns.end(),
                [&](int a, int b) { return order[from[a]] < order[from[b]]; });
      for (std::size_t k = 0; k < places.size(); ++k)
        if (h->visualIndex(columns[k]) != places[k])
          h->moveSection(h->visualIndex(columns[k]), places[k]);
    }
    if (sortColumn) {
      int column = -1;
      if (*sortColumn >= 0) {
        const auto at = std::find(from.begin(), from.end(), *sortColumn);
        if (at == from.end()) return;  // the sorted column is gone: the application's sort stays
        column = static_cast<int>(at - from.begin());
      }
      auto* view = qobject_cast<QTreeView*>(o);
      auto* table = qobject_cast<QTableView*>(o);
      const bool sorting =
          (view && view->isSortingEnabled()) || (table && table->isSortingEnabled());
      if (sorting && column >= 0) {
        if (view) view->sortByColumn(column, sortOrder);
        if (table) table->sortByColumn(column, sortOrder);
      } else {
        h->setSortIndicator(column, sortOrder);
      }
    }
  };
  if (!later) return apply;
  return [h, apply] {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(h, &QHeaderView::sectionCountChanged, h, [apply, once] {
      QObject::disconnect(*once);
      apply();
    });
  };
}

void watchHeader(QObject* o, QObject* ctx, const std::function<void()>& f) {
  if (QHeaderView* h = headerOf(o)) {
    QObject::connect(h, &QHeaderView::sectionResized, ctx, [f] { f(); });
    QObject::connect(h, &QHeaderView::sectionMoved, ctx, [f] { f(); });
    QObject::connect(h, &QHeaderView::sortIndicatorChanged, ctx, [f] { f(); });
  }
}

void watchView(QObject* o, QObject* ctx, const std::function<void()>& f) {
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
  watchScroll(o, ctx, f);
  watchHeader(o, ctx, f);
}

// --- the state of any view with a model ---

namespace {

constexpr const char* kKeyRoleProperty = "tenaxItemKeyRole";
constexpr const char* kKeyColumnProperty = "tenaxItemKeyColumn";
constexpr const char* kAwaitedName = "qt_tenax_awaited";

// Where a view's items find their keys: the data of a role in a column.
struct ViewKeys {
  int role = Qt::DisplayRole;
  int column = 0;
  // Paths begin below the view's root index: a tree over a folder keeps its state when the
  // folder moves or is opened under another path.
  QPersistentModelIndex root = {};
};

ViewKeys keysOf(const QAbstractItemView* v, int appRole) {
  ViewKeys k{appRole, 0, QPersistentModelIndex(v->rootIndex())};
  // Dynamic properties are rare: only a view that has one is asked for it.
  const QList<QByteArray> dynamic = v->dynamicPropertyNames();
  if (dynamic.isEmpty()) return k;
  bool ok = false;
  if (dynamic.contains(QByteArrayView(kKeyRoleProperty)))
    if (const int r = v->property(kKeyRoleProperty).toInt(&ok); ok && r >= 0) k.role = r;
  if (dynamic.contains(QByteArrayView(kKeyColumnProperty)))
    if (const int c = v->property(kKeyColumnProperty).toInt(&ok); ok && c >= 0) k.column = c;
  return k;
}

// An item's key; none when the key role holds no value that reads as text.
std::optional<QString> keyOf(const QModelIndex& i, const ViewKeys& k) {
  const QModelIndex c = i.column() == k.column ? i : i.siblingAtColumn(k.column);
  if (!c.isValid()) return std::nullopt;
  const QVariant v = c.data(k.role);
  if (!v.isValid() || !v.canConvert<QString>()) return std::nullopt;
  return v.toString();
}

// An item named by the keys of its row and its ancestors' rows below the view's root index, with
// the rows they had when saved: a row that still holds its key is taken without a search, so the
// cost of a restore follows what is kept, not the size of the model.
struct ItemRef {
  QStringList keys;
  QList<int> rows;  // -1: not known
};

std::optional<ItemRef> refOf(QModelIndex i, const ViewKeys& k) {
  ItemRef r;
  const QModelIndex root = k.root;
  for (; i.isValid() && i != root; i = i.parent()) {
    const auto key = keyOf(i, k);
    if (!key) return std::nullopt;
    r.keys.prepend(*key);
    r.rows.prepend(i.row());
  }
  // Nothing outside what the view shows.
  if (r.keys.isEmpty() || i != root) return std::nullopt;
  return r;
}

// The keys joined by "/"; "\" escapes "\" and "/" inside a key.
QString pathText(const QStringList& keys) {
  QString out;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    if (i) out += u'/';
    for (QChar c : keys[i]) {
      if (c == u'\\' || c == u'/') out += u'\\';
      out += c;
    }
  }
  return out;
}

std::optional<QStringList> parsePath(const QString& t) {
  QStringList keys(1);
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c == u'/') {
      keys.push_back(QString());
    } else if (c == u'\\') {
      if (i + 1 == t.size() || (t[i + 1] != u'\\' && t[i + 1] != u'/')) return std::nullopt;
      keys.back() += t[++i];
    } else {
      keys.back() += c;
    }
  }
  return keys;
}

struct SelectedRow {
  ItemRef item;
  QList<int> columns;  // empty: the whole row
};

// What is kept of a view; an absent part was not stored and is left as it is.
struct ViewState {
  std::optional<ItemRef> current;
  int currentColumn = 0;
  std::optional<std::vector<SelectedRow>> selected;
  std::optional<std::vector<ItemRef>> expanded;
  std::optional<ItemRef> top;  // the item at the top of the viewport
  std::optional<int> vscroll, hscroll;
  bool empty() const { return !current && !selected && !expanded && !top && !vscroll && !hscroll; }
};

void writeRef(const Writer& w, const std::string& key, const std::string& rowsKey,
              const ItemRef& r) {
  w.text(key, pathText(r.keys));
  // Rows not known (a path written by hand, awaited since) are not written: they are only hints.
  if (std::all_of(r.rows.begin(), r.rows.end(), [](int row) { return row >= 0; }))
    w.ints(rowsKey, r.rows);
}

ItemRef readRef(const Reader& r, const std::string& key, const std::string& rowsKey) {
  const auto text = r.text(key);
  if (!text) throw st::EStateValue(key + " is missing");
  const auto keys = parsePath(*text);
  if (!keys) bad(key, toStd(*text), "no path of item keys");
  QList<int> rows = r.ints(rowsKey).value_or(QList<int>());
  if (!rows.isEmpty() && rows.size() != keys->size())
    bad(rowsKey, r.word(rowsKey), "not one row for each key");
  for (int v : rows)
    if (v < 0) bad(rowsKey, r.word(rowsKey), "no list of rows");
  if (rows.isEmpty()) rows = QList<int>(keys->size(), -1);
  return {*keys, rows};
}

// The state a restore read and applies as the rows it names arrive: at once for the rows there
// are, later for those a lazy model, a thread or a database delivers. It goes when everything
// is applied, when the user acts on the view, or when the model is reset after part of it was
// applied; until then a save writes what is still awaited, so nothing stored is lost.
class AwaitedState : public QObject {
 public:
  AwaitedState(QAbstractItemView* v, ViewState s, const ViewKeys& k)
      : QObject(v), m_view(v), m_model(v->model()), m_keys(k), m_state(std::move(s)) {
    setObjectName(QLatin1String(kAwaitedName));
    if (m_state.current) m_currentNode = add(*m_state.current, [](Node& n) { n.current = true; });
    if (m_state.selected)
      for (const SelectedRow& row : *m_state.selected)
        m_selectedNodes.push_back(add(row.item, [&row](Node& n) {
          n.select = true;
          n.columns = row.columns;
        }));
    if (m_state.expanded && qobject_cast<QTreeView*>(v))
      for (const ItemRef& r : *m_state.expanded)
        m_expandedNodes.push_back(add(r, [](Node& n) { n.expand = true; }));
    if (m_state.top) m_topNode = add(*m_state.top, [](Node&) {});
    m_root.found = true;

    QAbstractItemModel* m = m_model;
    connect(
        m, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex& parent, int first, int last) { arrived(parent, first, last); });
    // Rows inserted empty and filled afterwards get their keys here.
    connect(m, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
              if (from.isValid()) arrived(from.parent(), from.row(), to.row());
            });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { reset(); });
    connect(m, &QObject::destroyed, this, [this] { drop(); });
    // Rows that move or come above the top item move it: it goes on top again.
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { rowsMoved(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { rowsMoved(); });
    connect(m, &QAbstractItemModel::rowsMoved, this, [this] { rowsMoved(); });
    m_scrollTimer.setSingleShot(true);
    m_scrollTimer.setInterval(0);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { scroll(); });
    for (QScrollBar* b : {v->verticalScrollBar(), v->horizontalScrollBar()}) {
      connect(b, &QScrollBar::rangeChanged, this, [this] { laterScroll(); });
      b->installEventFilter(this);
    }
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
  }

  // The first pass, over the rows there are now. Duplicate keys found in it go to Warn.
  void start(const std::function<void(const QString&)>& warn) {
    m_warn = warn;
    QItemSelectionModel* sm = m_view->selectionModel();
    if (m_state.selected) sm->clearSelection();
    if (m_root.waiting) scan(&m_root);
    selectFound();
    m_warn = nullptr;
    m_shown = m_view->isVisible();
    laterScroll();
    settle();
  }

  bool live() const { return !m_dropped && m_view && m_view->model() == m_model; }

  // What is still awaited, in the form it was read.
  ViewState awaited() const {
    ViewState s;
    if (m_currentNode && !m_currentNode->found) {
      s.current = m_state.current;
      s.currentColumn = m_state.currentColumn;
    }
    if (m_state.selected) {
      s.selected.emplace();
      for (std::size_t i = 0; i < m_selectedNodes.size(); ++i)
        if (!m_selectedNodes[i]->found) s.selected->push_back((*m_state.selected)[i]);
    }
    if (!m_expandedNodes.empty()) {
      s.expanded.emplace();
      for (std::size_t i = 0; i < m_expandedNodes.size(); ++i)
        if (!m_expandedNodes[i]->found) s.expanded->push_back((*m_state.expanded)[i]);
    }
    if (m_topNode && !m_topDone) s.top = m_state.top;
    if (m_state.vscroll && !m_vDone) s.vscroll = m_state.vscroll;
    if (m_state.hscroll && !m_hDone) s.hscroll = m_state.hscroll;
    return s;
  }

  // Its event filters go with it; the view may be on its way out already (a proxy that is the
  // view's child goes as the view does), so it is not touched here.
  void drop() {
    if (m_dropped) return;
    m_dropped = true;
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Wheel:
        // The user acts on the view: what they do now wins over what was left last time.
        drop();
        break;
      case QEvent::Show:
        // After the view's own show, which scrolls to its current item.
        if (watched == m_view && !m_dropped)
          QTimer::singleShot(0, this, [this] {
            m_shown = true;
            m_topDone = m_hDone = false;
            scroll();
          });
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // A key of the tree of stored paths: one per item named, and per ancestor on their way.
  struct Node {
    QString key;
    int hint = -1;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    QHash<QString, Node*> byKey;  // the children: a wide level is searched in constant time
    int waiting = 0;              // children not found yet
    bool found = false;
    bool warned = false;
    QPersistentModelIndex index;  // column 0
    bool expand = false, select = false, current = false;
    QList<int> columns;
  };

  template <class Mark>
  Node* add(const ItemRef& r, Mark mark) {
    Node* n = &m_root;
    for (qsizetype i = 0; i < r.keys.size(); ++i) {
      Node* next = n->byKey.value(r.keys[i]);
      if (!next) {
        n->children.push_back(std::make_unique<Node>());
        next = n->children.back().get();
        n->byKey.insert(r.keys[i], next);
        next->key = r.keys[i];
        next->hint = r.rows[i];
        next->parent = n;
        ++n->waiting;
        ++m_missing;
      }
      n = next;
    }
    mark(*n);
    return n;
  }

  QModelIndex indexOf(const Node* n) const {
    return n == &m_root ? QModelIndex(m_keys.root) : QModelIndex(n->index);
  }

  // The node whose children are the rows under Parent, when some of them are awaited.
  Node* nodeAt(const QModelIndex& parent) {
    if (parent == QModelIndex(m_keys.root)) return m_root.waiting ? &m_root : nullptr;
    if (!parent.isValid()) return nullptr;
    for (Node* n : m_open)
      if (n->waiting && n->index.isValid() && n->index.row() == parent.row() &&
          n->index.internalId() == parent.internalId() && n->index.model() == parent.model())
        return n;
    return nullptr;
  }

  // Row Row under N's item: a child awaited with its key is found; a second row with the key of
  // one found is reported once (the first stays).
  void offer(Node* n, const QModelIndex& parent, int row) {
    const QModelIndex i = m_model->index(row, 0, parent);
    const auto key = keyOf(i, m_keys);
    if (!key) return;
    Node* c = n->byKey.value(*key);
    if (!c) return;
    if (!c->found)
      found(c, i);
    else if (c->index != i && !c->warned)
      duplicate(c);
  }

  void duplicate(Node* c) {
    c->warned = true;
    QStringList path;
    for (const Node* n = c; n != &m_root; n = n->parent) path.prepend(n->key);
    const QString detail = QStringLiteral(
                               "two items with the key path \"%1\" (role %2, column %3): "
                               "the first is taken")
                               .arg(pathText(path))
                               .arg(m_keys.role)
                               .arg(m_keys.column);
    if (m_warn)
      m_warn(detail);
    else
      qCWarning(lcKeeper).noquote() << m_view->objectName() << detail;
  }

  // Looks for N's awaited children among the rows there are: at their rows first, then among
  // all (where a second row with a key found is reported), then asks a lazy model for more.
  void scan(Node* n) {
    const QModelIndex parent = indexOf(n);
    const int rows = m_model->rowCount(parent);
    for (auto& c : n->children)
      if (!c->found && c->hint >= 0 && c->hint < rows) {
        const QModelIndex i = m_model->index(c->hint, 0, parent);
        if (keyOf(i, m_keys) == c->key) found(c.get(), i);
      }
    if (!n->waiting || !live()) return;
    for (int row = 0; row < rows && live(); ++row) offer(n, parent, row);
    // More rows where the model fetches them in parts; each part arrives through rowsInserted.
    while (n->waiting && live() && !m_fetching && m_model->canFetchMore(parent)) {
      const int before = m_model->rowCount(parent);
      selectFound();  // before rows come that could move those found
      m_fetching = true;
      m_model->fetchMore(parent);
      m_fetching = false;
      if (m_model->rowCount(parent) == before) break;  // it delivers later, or never
    }
  }

  void found(Node* c, const QModelIndex& i) {
    c->found = true;
    c->index = QPersistentModelIndex(i);
    --c->parent->waiting;
    --m_missing;
    m_anyFound = true;
    if (c->waiting) m_open.push_back(c);
    {
      QItemSelectionModel* sm = m_view->selectionModel();
      if (c->expand)
        if (auto* t = qobject_cast<QTreeView*>(m_view)) t->expand(i);
      // Selected together once the rows there are now have been searched.
      if (c->select) {
        if (c->columns.isEmpty())
          m_rowsToSelect.push_back(i);
        else
          for (int col : c->columns)
            if (const QModelIndex ci = i.siblingAtColumn(col); ci.isValid())
              m_cellsToSelect.push_back(ci);
      }
      if (c->current)
        if (const QModelIndex ci = i.siblingAtColumn(m_state.currentColumn); ci.isValid()) {
          sm->setCurrentIndex(ci, QItemSelectionModel::NoUpdate);
          // A shown view scrolls to its current item: the scroll position goes on top again.
          m_topDone = m_hDone = false;
        }
    }
    if (c->waiting && live()) scan(c);
  }

  void arrived(const QModelIndex& parent, int first, int last) {
    if (!live()) return;
    Node* n = nodeAt(parent);
    if (n)
      for (int row = first; row <= last && n->waiting && live(); ++row) offer(n, parent, row);
    selectFound();
    rowsMoved();
  }

  void rowsMoved() {
    if (!live()) return;
    if (m_topNode) m_topDone = false;
    laterScroll();
    settle();
  }

  // What was found selected, in one call per kind of selection.
  void selectFound() {
    if (!live()) return;
    QItemSelectionModel* sm = m_view->selectionModel();
    if (!m_rowsToSelect.empty())
      sm->select(cellRanges(std::move(m_rowsToSelect)),
                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!m_cellsToSelect.empty())
      sm->select(cellRanges(std::move(m_cellsToSelect)), QItemSelectionModel::Select);
    m_rowsToSelect.clear();
    m_cellsToSelect.clear();
  }

  // Once for all the rows that arrive together: a scroll lays the view out.
  void laterScroll() {
    if (live() && !m_scrollTimer.isActive()) m_scrollTimer.start();
  }

  void reset() {
    if (!live()) return;
    // Persistent indexes of what was found are gone: what is left would land beside it.
    if (m_anyFound) return drop();
    // Nothing had arrived: a model filled by a reset (a query model) delivers its rows here.
    scan(&m_root);
    selectFound();
    rowsMoved();
  }

  // The scroll position, once the view is shown and holds the rows it needs.
  void scroll() {
    if (!live() || !m_shown || !m_view->isVisible() || m_scrolling) return;
    m_scrolling = true;
    QScrollBar* v = m_view->verticalScrollBar();
    QScrollBar* h = m_view->horizontalScrollBar();
    if (m_topNode && !m_topDone && m_topNode->found && m_topNode->index.isValid()) {
      const QModelIndex top = m_topNode->index;
      m_view->scrollTo(top, QAbstractItemView::PositionAtTop);
      m_hDone = false;
      const QModelIndex at = m_view->indexAt(QPoint(1, 1));
      // At the end of the rows the item cannot go higher: that is where the user was too.
      if ((at.isValid() && at.siblingAtColumn(0) == top) ||
          (v->value() == v->maximum() && m_missing == 0))
        m_topDone = true;
    }
    if (m_state.vscroll && !m_vDone && v->maximum() >= *m_state.vscroll) {
      v->setValue(*m_state.vscroll);
      m_vDone = true;
    }
    // Scrolling to an item may scroll sideways too: the horizontal position comes last.
    if (m_state.hscroll && !m_hDone && h->maximum() >= *m_state.hscroll) {
      h->setValue(*m_state.hscroll);
      m_hDone = true;
    }
    m_scrolling = false;
    settle();
  }

  // Gone once nothing is awaited; a top item is kept on top as rows move (a model sorting what
  // it loaded) until the user acts.
  void settle() {
    if (m_dropped || m_missing || m_topNode) return;
    if ((m_state.vscroll && !m_vDone) || (m_state.hscroll && !m_hDone)) return;
    drop();
  }

  QPointer<QAbstractItemView> m_view;
  QPointer<QAbstractItemModel> m_model;
  ViewKeys m_keys;
  ViewState m_state;
  Node m_root;
  Node* m_currentNode = nullptr;
  std::vector<Node*> m_selectedNodes, m_expandedNodes;
  Node* m_topNode = nullptr;
  std::vector<Node*> m_open;  // found, with children awaited
  std::vector<QModelIndex> m_rowsToSelect, m_cellsToSelect;
  int m_missing = 0;  // nodes not found
  bool m_anyFound = false, m_dropped = false, m_fetching = false;
  bool m_scrolling = false, m_topDone = false, m_vDone = false, m_hDone = false;
  bool m_shown = false;  // the view's own show has passed
  QTimer m_scrollTimer;
  std::function<void(const QString&)> m_warn;
};

AwaitedState* awaitedOf(const QAbstractItemView* v) {
  for (QObject* c : v->children())
    if (c->objectName() == QLatin1String(kAwaitedName))
      if (auto* a = dynamic_cast<AwaitedState*>(c); a && a->live()) return a;
  return nullptr;
}

// The rows of the selection, each with its selected columns (none: all of them).
std::vector<SelectedRow> selectedRows(QAbstractItemModel* m, const QItemSelection& selection,
                                      const ViewKeys& k) {
  std::vector<std::pair<QModelIndex, QList<int>>> rows;
  QHash<QPersistentModelIndex, std::size_t> at;
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid()) continue;
    for (int row = range.top(); row <= range.bottom(); ++row) {
      const QModelIndex i = m->index(row, 0, range.parent());
      auto it = at.find(QPersistentModelIndex(i));
      if (it == at.end()) {
        it = at.insert(QPersistentModelIndex(i), rows.size());
        rows.emplace_back(i, QList<int>());
      }
      for (int c = range.left(); c <= range.right(); ++c) rows[it.value()].second.push_back(c);
    }
  }
  std::vector<SelectedRow> out;
  for (auto& [i, columns] : rows) {
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    if (columns.size() == m->columnCount(i.parent())) columns.clear();
    if (auto ref = refOf(i, k)) out.push_back({*ref, columns});
  }
  return out;
}

// The expanded items shown under Parent, depth first.
void collectExpanded(QTreeView* t, QAbstractItemModel* m, const QModelIndex& parent,
                     const ViewKeys& k, std::vector<ItemRef>& out) {
  const int rows = m->rowCount(parent);
  for (int row = 0; row < rows; ++row) {
    const QModelIndex i = m->index(row, 0, parent);
    if (!m->hasChildren(i) || !t->isExpanded(i)) continue;
    if (auto ref = refOf(i, k)) out.push_back(*ref);
    collectExpanded(t, m, i, k, out);
  }
}

void writeState(const Writer& w, const ViewState& s) {
  if (s.current) {
    writeRef(w, "CURRENT", "CURRENTROWS", *s.current);
    if (s.currentColumn) w.integer("CURRENTCOLUMN", s.currentColumn);
  }
  if (s.selected) {
    w.integer(st::SelCountKey, static_cast<int>(s.selected->size()));
    for (std::size_t i = 0; i < s.selected->size(); ++i) {
      const std::string n = std::to_string(i + 1);
      const SelectedRow& row = (*s.selected)[i];
      writeRef(w, st::SelectedKey(static_cast<int>(i + 1)), "SELROWS" + n, row.item);
      if (!row.columns.isEmpty()) w.ints("SELCOLUMNS" + n, row.columns);
    }
  }
  if (s.expanded) {
    w.integer("EXPCOUNT", static_cast<int>(s.expanded->size()));
    for (std::size_t i = 0; i < s.expanded->size(); ++i) {
      const std::string n = std::to_string(i + 1);
      writeRef(w, "EXPANDED" + n, "EXPROWS" + n, (*s.expanded)[i]);
    }
  }
  if (s.top) writeRef(w, "TOPITEM", "TOPROWS", *s.top);
  if (s.vscroll) w.integer("VSCROLL", *s.vscroll);
  if (s.hscroll) w.integer("HSCROLL", *s.hscroll);
}

std::optional<int> readScrollValue(const Reader& r, const std::string& key) {
  if (!r.has(key)) return std::nullopt;
  return r.integerIn(key, 0, INT_MAX);
}

Apply await(QAbstractItemView* v, ViewState s, const ViewKeys& k,
            const std::function<void(const QString&)>& warn) {
  // What an earlier restore still awaits (another user's, on a model still loading) goes.
  if (s.empty())
    return [v] {
      if (AwaitedState* before = awaitedOf(v)) before->drop();
    };
  return [v, s = std::move(s), k, warn] {
    if (!v->model() || !v->selectionModel()) return;
    if (AwaitedState* before = awaitedOf(v)) before->drop();
    (new AwaitedState(v, s, k))->start(warn);
  };
}

}  // namespace

bool isKeptView(QObject* o) {
  return headerOf(o) != nullptr || static_cast<QAbstractItemView*>(o)->model() != nullptr;
}

void saveItemView(const Writer& w, QObject* o) {
  saveHeader(w, o);
  auto* v = static_cast<QAbstractItemView*>(o);
  QAbstractItemModel* m = v->model();
  QItemSelectionModel* sm = v->selectionModel();
  if (!m || !sm) return;
  const ViewKeys k = keysOf(v, w.itemKeyRole);
  // What a restore still awaits is written back beside what the view shows.
  const AwaitedState* awaited = awaitedOf(v);
  ViewState s = awaited ? awaited->awaited() : ViewState();
  if (!s.current)
    if (const QModelIndex c = sm->currentIndex(); c.isValid())
      if ((s.current = refOf(c, k))) s.currentColumn = c.column();
  std::vector<SelectedRow> selected = selectedRows(m, sm->selection(), k);
  if (s.selected) selected.insert(selected.end(), s.selected->begin(), s.selected->end());
  s.selected = std::move(selected);
  if (auto* t = qobject_cast<QTreeView*>(v)) {
    std::vector<ItemRef> expanded;
    collectExpanded(t, m, t->rootIndex(), k, expanded);
    if (s.expanded) expanded.insert(expanded.end(), s.expanded->begin(), s.expanded->end());
    s.expanded = std::move(expanded);
  } else {
    s.expanded.reset();
  }
  if (!s.top && v->verticalScrollBar()->value() > 0)
    if (const QModelIndex top = v->indexAt(QPoint(1, 1)); top.isValid())
      s.top = refOf(top.siblingAtColumn(0), k);
  if (!s.hscroll && v->horizontalScrollBar()->value() > 0)
    s.hscroll = v->horizontalScrollBar()->value();
  s.vscroll.reset();
  writeState(w, s);
}

Apply readItemView(const Reader& r, QObject* o) {
  Apply header = readHeader(r, o);
  auto* v = static_cast<QAbstractItemView*>(o);
  ViewState s;
  if (r.has("CURRENT")) {
    s.current = readRef(r, "CURRENT", "CURRENTROWS");
    s.currentColumn = r.has("CURRENTCOLUMN") ? r.integerIn("CURRENTCOLUMN", 0, INT_MAX) : 0;
  }
  if (r.has(st::SelCountKey)) {
    const int n = r.integerIn(st::SelCountKey, 0, MaxIniFileLines);
    s.selected.emplace();
    for (int i = 1; i <= n; ++i) {
      const std::string k = std::to_string(i);
      SelectedRow row{readRef(r, st::SelectedKey(i), "SELROWS" + k), {}};
      row.columns = r.ints("SELCOLUMNS" + k).value_or(QList<int>());
      for (int c : row.columns)
        if (c < 0) bad("SELCOLUMNS" + k, r.word("SELCOLUMNS" + k), "no list of columns");
      s.selected->push_back(std::move(row));
    }
  }
  if (r.has("EXPCOUNT")) {
    const int n = r.integerIn("EXPCOUNT", 0, MaxIniFileLines);
    s.expanded.emplace();
    for (int i = 1; i <= n; ++i) {
      const std::string k = std::to_string(i);
      s.expanded->push_back(readRef(r, "EXPANDED" + k, "EXPROWS" + k));
    }
  }
  if (r.has("TOPITEM")) s.top = readRef(r, "TOPITEM", "TOPROWS");
  s.hscroll = readScrollValue(r, "HSCROLL");
  Apply view = await(v, std::move(s), keysOf(v, r.itemKeyRole), r.warn);
  // As built: no current item, nothing selected or expanded, at the top, unless stored.
  if (r.defaults)
    view = both(
        [v] {
          if (QItemSelectionModel* sm = v->selectionModel()) {
            sm->clear();
          }
          if (auto* t = qobject_cast<QTreeView*>(v)) t->collapseAll();
          v->verticalScrollBar()->setValue(0);
          v->horizontalScrollBar()->setValue(0);
        },
        view);
  return both(header, view);
}

void watchItemView(QObject* o, QObject* ctx, const std::function<void()>& f) {
  auto* v = static_cast<QAbstractItemView*>(o);
  if (QItemSelectionModel* sm = v->selectionModel()) {
    QObject::connect(sm, &QItemSelectionModel::selectionChanged, ctx, [f] { f(); });
    QObject::connect(sm, &QItemSelectionModel::currentChanged, ctx, [f] { f(); });
  }
  if (auto* t = qobject_cast<QTreeView*>(o)) {
    QObject::connect(t, &QTreeView::expanded, ctx, [f] { f(); });
    QObject::connect(t, &QTreeView::collapsed, ctx, [f] { f(); });
  }
  watchScroll(o, ctx, f);
  watchHeader(o, ctx, f);
}

void saveScroll(const Writer& w, QObject* o) {
  auto* v = static_cast<QAbstractItemView*>(o);
  const AwaitedState* awaited = awaitedOf(v);
  ViewState s = awaited ? awaited->awaited() : ViewState();
  ViewState out;
  out.vscroll = s.vscroll;
  out.hscroll = s.hscroll;
  if (!out.vscroll && v->verticalScrollBar()->value() > 0)
    out.vscroll = v->verticalScrollBar()->value();
  if (!out.hscroll && v->horizontalScrollBar()->value() > 0)
    out.hscroll = v->horizontalScrollBar()->value();
  writeState(w, out);
}

Apply readScroll(const Reader& r, QObject* o) {
  ViewState s;
  s.vscroll = readScrollValue(r, "VSCROLL");
  s.hscroll = readScrollValue(r, "HSCROLL");
  return await(static_cast<QAbstractItemView*>(o), std::move(s), {}, {});
}
}  // namespace Tenax::detail
