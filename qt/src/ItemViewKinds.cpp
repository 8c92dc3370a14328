// Item views: the header of any tree or table view, and what a view is watched for.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

#include "Kinds.h"

namespace Tenax::detail {

QHeaderView* HeaderOf(QObject* o) {
  if (auto* t = qobject_cast<QTableView*>(o)) return t->horizontalHeader();
  if (auto* t = qobject_cast<QTreeView*>(o)) return t->header();
  return nullptr;
}

void SaveHeader(const Writer& w, QObject* o) {
  QHeaderView* h = HeaderOf(o);
  if (!h) return;
  QList<int> widths, order, hidden;
  for (int i = 0; i < h->count(); ++i) {
    widths.push_back(h->isSectionHidden(i) ? 0 : h->sectionSize(i));
    order.push_back(h->visualIndex(i));
    if (h->isSectionHidden(i)) hidden.push_back(i);
  }
  w.ints("COLWIDTHS", widths);
  w.ints("COLORDER", order);
  w.ints("COLHIDDEN", hidden);
  w.integer("SORTCOLUMN", h->sortIndicatorSection() < h->count() ? h->sortIndicatorSection() : -1);
  w.integer("SORTORDER", h->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0);
}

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
      if (h->isSectionHidden(i) != hide) h->setSectionHidden(i, hide);
      if (!hide && widths[i] > 0 && h->sectionSize(i) != widths[i]) h->resizeSection(i, widths[i]);
    }
    // Visual place by place, from the left: each move leaves the places before it alone.
    if (!order.isEmpty())
      for (int visual = 0; visual < n; ++visual)
        for (int logical = 0; logical < n; ++logical)
          if (order[logical] == visual) {
            if (h->visualIndex(logical) != visual) h->moveSection(h->visualIndex(logical), visual);
            break;
          }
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

void WatchHeader(QObject* o, QObject* ctx, const std::function<void()>& f) {
  if (QHeaderView* h = HeaderOf(o)) {
    QObject::connect(h, &QHeaderView::sectionResized, ctx, [f] { f(); });
    QObject::connect(h, &QHeaderView::sectionMoved, ctx, [f] { f(); });
    QObject::connect(h, &QHeaderView::sortIndicatorChanged, ctx, [f] { f(); });
  }
}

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

}  // namespace Tenax::detail
