/*
 * Turns loose cells into few selection ranges by sorting them by parent, column and row and then
 * joining neighbours.
 */
#include "Selections.h"

#include <algorithm>

namespace Tenax::detail {

QItemSelection cellRanges(std::vector<QModelIndex> cells) {
  std::erase_if(cells, [](const QModelIndex& i) { return !i.isValid(); });
  // Parents computed once: a tree's parent() walks up from the item.
  struct Cell {
    QModelIndex parent, index;
  };
  std::vector<Cell> sorted;
  sorted.reserve(cells.size());
  for (const QModelIndex& i : cells) sorted.push_back({i.parent(), i});
  std::sort(sorted.begin(), sorted.end(), [](const Cell& a, const Cell& b) {
    if (a.parent != b.parent) return a.parent < b.parent;
    // Column before row puts the cells of a run next to each other.
    if (a.index.column() != b.index.column()) return a.index.column() < b.index.column();
    return a.index.row() < b.index.row();
  });
  QItemSelection out;
  for (std::size_t b = 0; b < sorted.size();) {
    std::size_t e = b + 1;
    // "At most one more" also lets a cell given twice join its run: rows 2, 2, 3, 5 give the
    // ranges 2..3 and 5.
    while (e < sorted.size() && sorted[e].parent == sorted[b].parent &&
           sorted[e].index.column() == sorted[b].index.column() &&
           sorted[e].index.row() <= sorted[e - 1].index.row() + 1)
      ++e;
    out.append(QItemSelectionRange(sorted[b].index, sorted[e - 1].index));
    b = e;
  }
  return out;
}

}  // namespace Tenax::detail
