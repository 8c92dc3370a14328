// List, tree and table widgets: their items, current item, selection and check states.
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "Kinds.h"
#include "Selections.h"

namespace Tenax::detail {

namespace {

// Bounds a stored table's columns, its rows and their product, and also the number of selected
// cells read back.
constexpr int kMaxCells = 1000000;

// Items are checkable by default; only one given a check state shows a check box.
template <class Item>
bool hasCheck(const Item* i) {
  // checkState() gives Qt::Unchecked for an item without check data too, so only the raw role
  // tells the two apart.
  return i->data(Qt::CheckStateRole).isValid();
}

}  // namespace

// Rows are stored zero-based under keys numbered from 1: with rows 2 and 5 selected, the first key
// holds 2 and the second 5. A current row of -1 means that there is none.
void saveList(const Writer& w, QObject* o) {
  auto* l = static_cast<QListWidget*>(o);
  w.integer(st::ItemIndexKey, l->currentRow());
  // From the selection's ranges: asking each item costs the whole selection each time.
  QList<int> selected;
  for (const QItemSelectionRange& r : l->selectionModel()->selection())
    for (int i = r.top(); i <= r.bottom(); ++i) selected.push_back(i);
  // Puts the rows in ascending order, each once, whatever the order of the ranges: 4-5 and 1-2
  // give 1, 2, 4, 5. A row counted twice could push the count past the number of items, which is
  // the upper bound readList asks for.
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  w.integer(st::SelCountKey, static_cast<int>(selected.size()));
  for (int k = 0; k < selected.size(); ++k) w.integer(st::SelectedKey(k + 1), selected[k]);
  for (int i = 0; i < l->count(); ++i)
    if (hasCheck(l->item(i)))
      w.word(st::ItemStateKey(i), st::CheckWord(toWord(l->item(i)->checkState())));
  saveScroll(w, o);
}

// Everything is read into values first, and only the returned step changes the widget. No items
// are created: the stored rows refer to items the list already has, and those must still be there
// when the step runs.
Apply readList(const Reader& r, QObject* o) {
  auto* l = static_cast<QListWidget*>(o);
  const int count = l->count();
  // For an empty list the range is -1 to -1, which leaves "no current row" as the one value in
  // range.
  const int current = r.integerIn(st::ItemIndexKey, -1, count - 1);
  const int selCount = r.integerIn(st::SelCountKey, 0, count);
  QList<int> selected;
  for (int k = 1; k <= selCount; ++k)
    selected.push_back(r.integerIn(st::SelectedKey(k), 0, count - 1));
  std::vector<std::pair<int, Qt::CheckState>> checks;
  for (int i = 0; i < count; ++i)
    if (r.has(st::ItemStateKey(i))) checks.emplace_back(i, readCheck(r, st::ItemStateKey(i)));
  Apply scroll = readScroll(r, o);
  return both(
      [l, current, selected, checks] {
        // An item without check data reads as unchecked, so a stored unchecked state does not give
        // it a check box.
        for (auto [i, c] : checks)
          if (l->item(i)->checkState() != c) l->item(i)->setCheckState(c);
        // NoUpdate moves the current row without selecting it. The selection is then cleared and
        // rebuilt from the stored rows alone, so a current row that was not selected stays
        // unselected.
        l->setCurrentRow(current, QItemSelectionModel::NoUpdate);
        l->clearSelection();
        std::vector<QModelIndex> cells;
        cells.reserve(selected.size());
        for (int i : selected) cells.push_back(l->model()->index(i, 0));
        l->selectionModel()->select(cellRanges(std::move(cells)), QItemSelectionModel::Select);
      },
      scroll);
}

namespace {

// An item's place in a tree: the row numbers from the top, "0/2/1".
std::string treePath(QTreeWidgetItem* item) {
  // Row numbers are gathered from the item up to its top-level ancestor, so they are written out
  // in reverse: 1, 2, 0 becomes "0/2/1". The item must already belong to a tree widget, which is
  // asked for the top-level row.
  std::vector<int> rows;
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

// The inverse of treePath: goes down one level for each number and gives null as soon as a part
// does not parse, is negative or names no child. For "0/2" it takes top-level item 0, then its
// child 2.
QTreeWidgetItem* treeItem(QTreeWidget* t, const std::string& path) {
  QTreeWidgetItem* item = nullptr;
  size_t b = 0;
  // With <= an empty last part, as in "0/", still reaches parseInt instead of being dropped
  // silently.
  while (b <= path.size()) {
    // Without a further slash, find gives npos, which min cuts to the path's length. The last part
    // then ends there, and e + 1 ends the loop.
    const size_t e = std::min(path.find('/', b), path.size());
    int row;
    if (!parseInt(std::string_view(path).substr(b, e - b), row) || row < 0) return nullptr;
    item = item ? item->child(row) : t->topLevelItem(row);
    if (!item) return nullptr;
    b = e + 1;
  }
  return item;
}

// Visits parents before their children and siblings in row order: 0, 0/0, 0/1, 1. Pushing in
// reverse makes the stack pop them that way, and no recursion is needed however deep the tree is.
// Since the stack holds plain pointers, f must not delete items still to be visited.
void forEachItem(QTreeWidget* t, const std::function<void(QTreeWidgetItem*)>& f) {
  std::vector<QTreeWidgetItem*> stack;
  for (int i = t->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(t->topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* i = stack.back();
    stack.pop_back();
    f(i);
    for (int c = i->childCount() - 1; c >= 0; --c) stack.push_back(i->child(c));
  }
}

}  // namespace

void saveTree(const Writer& w, QObject* o) {
  auto* t = static_cast<QTreeWidget*>(o);
  // An empty word stands for no current item, and readTree takes it so.
  w.word("CURRENT", t->currentItem() ? treePath(t->currentItem()) : std::string());
  std::vector<std::string> selected, expanded;
  std::vector<std::pair<std::string, Qt::CheckState>> checks;
  // From the selection's ranges: asking each item costs the whole selection each time.
  std::unordered_set<QTreeWidgetItem*> isSelected;
  // Row numbers in a tree count within one parent, hence r.parent(). Only column 0 is looked up,
  // and the set keeps an item once even if several ranges touch its row.
  for (const QItemSelectionRange& r : t->selectionModel()->selection())
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (QTreeWidgetItem* i = t->itemFromIndex(t->model()->index(row, 0, r.parent())))
        isSelected.insert(i);
  // The stored order comes from this walk and not from the unordered set, so the same state is
  // written in the same order each time. A path, which costs a climb to the top, is built only for
  // items with something to store.
  forEachItem(t, [&](QTreeWidgetItem* i) {
    const bool check = i->data(0, Qt::CheckStateRole).isValid();
    const bool sel = isSelected.count(i) > 0;
    if (!sel && !i->isExpanded() && !check) return;
    const std::string p = treePath(i);
    if (sel) selected.push_back(p);
    if (i->isExpanded()) expanded.push_back(p);
    if (check) checks.emplace_back(p, i->checkState(0));
  });
  w.integer(st::SelCountKey, static_cast<int>(selected.size()));
  for (size_t k = 0; k < selected.size(); ++k) w.word(st::SelectedKey(int(k + 1)), selected[k]);
  w.integer("EXPCOUNT", static_cast<int>(expanded.size()));
  for (size_t k = 0; k < expanded.size(); ++k)
    w.word("EXPANDED" + std::to_string(k + 1), expanded[k]);
  for (auto& [p, c] : checks) w.word("STATE" + p, st::CheckWord(toWord(c)));
  saveHeader(w, o);
  saveScroll(w, o);
}

// Paths are turned into item pointers while reading, so one that leads nowhere is reported through
// bad() before the returned step touches the tree. That step uses the pointers as they are: the
// items must live until it has run.
Apply readTree(const Reader& r, QObject* o) {
  auto* t = static_cast<QTreeWidget*>(o);
  auto item = [&](const std::string& key) {
    const std::string p = r.word(key);
    QTreeWidgetItem* i = treeItem(t, p);
    if (!i) bad(key, p, "no item of the tree");
    return i;
  };
  QTreeWidgetItem* current = r.word("CURRENT").empty() ? nullptr : item("CURRENT");
  std::vector<QTreeWidgetItem*> selected, expanded;
  const int selCount = r.integerIn(st::SelCountKey, 0, MaxIniFileLines);
  for (int k = 1; k <= selCount; ++k) selected.push_back(item(st::SelectedKey(k)));
  const int expCount = r.integerIn("EXPCOUNT", 0, MaxIniFileLines);
  for (int k = 1; k <= expCount; ++k) expanded.push_back(item("EXPANDED" + std::to_string(k)));
  std::vector<std::pair<QTreeWidgetItem*, Qt::CheckState>> checks;
  // Check states are looked up from the items present, so one stored for an item that is gone is
  // passed over, whereas a selected or expanded path without an item is reported.
  forEachItem(t, [&](QTreeWidgetItem* i) {
    const std::string key = "STATE" + treePath(i);
    if (r.has(key)) checks.emplace_back(i, readCheck(r, key));
  });
  Apply header = readHeader(r, o);
  return both(
      [t, current, selected, expanded, checks] {
        for (auto [i, c] : checks)
          if (i->checkState(0) != c) i->setCheckState(0, c);
        std::unordered_set<QTreeWidgetItem*> open(expanded.begin(), expanded.end());
        // Closes items as well as opening them: if only "0" was stored as expanded and "1" is open
        // now, "0" opens and "1" closes.
        forEachItem(t, [&](QTreeWidgetItem* i) {
          if (i->isExpanded() != (open.count(i) > 0)) i->setExpanded(open.count(i) > 0);
        });
        t->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        t->clearSelection();
        std::vector<QModelIndex> cells;
        cells.reserve(selected.size());
        for (QTreeWidgetItem* i : selected) cells.push_back(t->indexFromItem(i));
        // The indexes are those of column 0; the Rows flag widens the selection to all columns of
        // each row.
        t->selectionModel()->select(cellRanges(std::move(cells)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
      },
      both(header, readScroll(r, o)));
}

namespace {

// Column first, both counted from 1: column 2, row 0 gives "3,1". saveTable and readTable must
// build their check state keys alike, so both use this.
std::string cellSuffix(int c, int r) {
  return std::to_string(c + 1) + "," + std::to_string(r + 1);
}

}  // namespace

void saveTable(const Writer& w, QObject* o) {
  auto* t = static_cast<QTableWidget*>(o);
  st::WriteCells(
      w.ini, w.s, t->columnCount(), t->rowCount(),
      [t](int c, int r) {
        // The callback gets the column first, while QTableWidget::item() takes the row first. A
        // cell without an item is written as empty text.
        const QTableWidgetItem* i = t->item(r, c);
        return i ? toStd(i->text()) : std::string();
      },
      st::ExactFormat());
  w.integer("CURRENTCOL", t->currentColumn());
  w.integer("CURRENTROW", t->currentRow());
  // Selected cells are stored one by one, so a fully selected row of four columns counts as four.
  const QModelIndexList sel = t->selectionModel()->selectedIndexes();
  w.integer(st::SelCountKey, static_cast<int>(sel.size()));
  for (int k = 0; k < sel.size(); ++k)
    w.word(st::SelectedKey(k + 1),
           std::to_string(sel[k].column() + 1) + "," + std::to_string(sel[k].row() + 1));
  for (int r = 0; r < t->rowCount(); ++r)
    for (int c = 0; c < t->columnCount(); ++c)
      if (const QTableWidgetItem* i = t->item(r, c); i && hasCheck(i))
        w.word("STATE" + cellSuffix(c, r), st::CheckWord(toWord(i->checkState())));
  saveHeader(w, o);
  saveScroll(w, o);
}

// Unlike a list or tree, a table takes its size from the stored state. Cells, current cell,
// selection and check states are therefore checked against the stored counts, not against the
// widget's present size.
Apply readTable(const Reader& r, QObject* o) {
  auto* t = static_cast<QTableWidget*>(o);
  const int cols = r.integerIn(st::ColCountKey, 0, kMaxCells);
  const int rows = r.integerIn(st::RowCountKey, 0, kMaxCells);
  // Multiplied as long long, because two counts within their own limits can overflow an int. 1000
  // by 1000 passes and 1001 by 1000 is refused, before memory for the cells is taken.
  if (static_cast<long long>(cols) * rows > kMaxCells)
    throw st::EStateValue("a table of more than a million cells is refused");
  std::vector<QString> cells(static_cast<size_t>(cols) * rows);
  st::ReadCells(
      r.ini, r.s, cols, rows,
      [&](int c, int row, std::string text) {
        // Cells lie column after column: with 3 rows, column 2, row 1 is at 2 * 3 + 1 = 7. The
        // step that fills the table uses the same formula.
        cells[static_cast<size_t>(c) * rows + row] = fromStd(text);
      },
      st::ExactFormat());
  const int curCol = r.integerIn("CURRENTCOL", -1, cols - 1);
  const int curRow = r.integerIn("CURRENTROW", -1, rows - 1);
  const int selCount = r.integerIn(st::SelCountKey, 0, kMaxCells);
  std::vector<std::pair<int, int>> selected;
  auto cell = [&](const std::string& key) {
    const std::string v = r.word(key);
    const size_t comma = v.find(',');
    int c, row;
    if (comma == std::string::npos || !parseInt(std::string_view(v).substr(0, comma), c) ||
        !parseInt(std::string_view(v).substr(comma + 1), row) || c < 1 || c > cols || row < 1 ||
        row > rows)
      bad(key, v, "no cell of the table");
    // Back from the stored count from 1 to Qt's from 0: "3,1" becomes column 2, row 0.
    return std::pair(c - 1, row - 1);
  };
  for (int k = 1; k <= selCount; ++k) selected.push_back(cell(st::SelectedKey(k)));
  std::vector<std::tuple<int, int, Qt::CheckState>> checks;
  for (int row = 0; row < rows; ++row)
    for (int c = 0; c < cols; ++c)
      if (const std::string key = "STATE" + cellSuffix(c, row); r.has(key))
        checks.emplace_back(c, row, readCheck(r, key));
  Apply header = readHeader(r, o);
  Apply scroll = readScroll(r, o);
  return both(
      [t, cols, rows, cells, curCol, curRow, selected, checks, header] {
        // Sorting would move rows while they are filled.
        const bool sorting = t->isSortingEnabled();
        t->setSortingEnabled(false);
        if (t->columnCount() != cols) t->setColumnCount(cols);
        if (t->rowCount() != rows) t->setRowCount(rows);
        for (int c = 0; c < cols; ++c)
          for (int row = 0; row < rows; ++row) {
            const QString& text = cells[static_cast<size_t>(c) * rows + row];
            QTableWidgetItem* i = t->item(row, c);
            if (i) {
              if (i->text() != text) i->setText(text);
            } else if (!text.isEmpty()) {
              // The table takes ownership of the new item. Empty text creates none, so a cell that
              // has no item stays without one.
              t->setItem(row, c, new QTableWidgetItem(text));
            }
          }
        // Runs after the texts are filled in, since a check state can only go to a cell that has
        // an item by then.
        for (auto [c, row, state] : checks)
          if (QTableWidgetItem* i = t->item(row, c); i && i->checkState() != state)
            i->setCheckState(state);
        t->setCurrentCell(curRow, curCol, QItemSelectionModel::NoUpdate);
        t->clearSelection();
        // From here on this name means the indexes to select and hides the captured texts. The
        // indexes are made only now, once the table has its final size.
        std::vector<QModelIndex> cells;
        cells.reserve(selected.size());
        for (auto [c, row] : selected) cells.push_back(t->model()->index(row, c));
        t->selectionModel()->select(cellRanges(std::move(cells)), QItemSelectionModel::Select);
        // Switching sorting back on sorts at once by the header's sort column. It therefore comes
        // last, after the header is restored and after texts, check states and selection have been
        // placed by their stored row numbers.
        if (header) header();
        t->setSortingEnabled(sorting);
      },
      scroll);
}

}  // namespace Tenax::detail
