/*
 * Shows a grid of text cells in a QTableWidget, which holds the sizes and the texts, while the
 * fixed counts and the options are fields here. Cells are kept sparse: a fixed cell gets an item
 * for its shading, and SetCells makes one for another cell only when it is given a text. A change
 * of the column, row or fixed counts ends in UpdateCellFlags, which brings the items in line with
 * the fields. Callers name a cell column first, Qt row first.
 */
#include "controls/Grids.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include "controls/ControlsQt_p.h"

namespace {
// Qt's table holds a slot for every cell: a grid of more cells is refused, as the platform
// refuses a grid too large for operation, before it takes the memory.
constexpr long long kMaxCells = 1000000;

// The parameters are long long so that the product of two int counts cannot overflow. 1000 by 1000
// is exactly the limit and passes; 1001 by 1000 is refused.
void CheckSize(long long cols, long long rows) {
  if (cols * rows > kMaxCells) throw EInvalidOperation("Grid too large for operation");
}

QTableWidget* Table(const TControl* c) { return static_cast<QTableWidget*>(c->Handle()); }
bool Has(TGridOptions o, TGridOption f) { return (o & static_cast<unsigned>(f)) != 0; }
}  // namespace

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  auto* w = new QTableWidget(5, 5);
  // Fixed rows and columns are cells of the grid, so Qt's own headers stay hidden.
  w->horizontalHeader()->hide();
  w->verticalHeader()->hide();
  w->horizontalHeader()->setDefaultSectionSize(64);
  w->verticalHeader()->setDefaultSectionSize(24);
  w->resize(320, 120);
  // SetOptions and UpdateCellFlags reach the table through Handle(), so the handle is set first.
  // With one fixed row and one fixed column, 9 of the 25 cells then get an item.
  SetHandle(w);
  SetOptions(DefaultGridOptions);
  UpdateCellFlags();
}

int TStringGrid::ColCount() const { return Table(this)->columnCount(); }
int TStringGrid::RowCount() const { return Table(this)->rowCount(); }

void TStringGrid::SetColCount(int Value) {
  if (Value < 1) Value = 1;
  if (Value == ColCount()) return;
  // Checked before the table is touched, so a refused size leaves the grid as it was.
  CheckSize(Value, RowCount());
  Table(this)->setColumnCount(Value);
  // Keeps FFixedCols below the column count: shrinking to 2 columns with 3 fixed leaves 1 fixed.
  if (FFixedCols >= Value) FFixedCols = Value - 1;
  UpdateCellFlags();
}

void TStringGrid::SetRowCount(int Value) {
  if (Value < 1) Value = 1;
  if (Value == RowCount()) return;
  CheckSize(ColCount(), Value);
  Table(this)->setRowCount(Value);
  if (FFixedRows >= Value) FFixedRows = Value - 1;
  UpdateCellFlags();
}

void TStringGrid::SetFixedCols(int Value) {
  // A bad count is refused here, not adjusted. With 5 columns, 0 to 4 are accepted, so ColCount
  // must be raised before more can be fixed.
  if (Value < 0 || Value >= ColCount()) throw EInvalidOperation("Fixed column count must be less than column count");
  FFixedCols = Value;
  UpdateCellFlags();
}

void TStringGrid::SetFixedRows(int Value) {
  if (Value < 0 || Value >= RowCount()) throw EInvalidOperation("Fixed row count must be less than row count");
  FFixedRows = Value;
  UpdateCellFlags();
}

void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
    throw EInvalidOperation("Grid index out of range (" + std::to_string(ACol) + "," +
                            std::to_string(ARow) + ")");
}

std::string TStringGrid::Cells(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  // A cell without an item reads as empty; that is the normal state of an unused cell.
  const QTableWidgetItem* item = Table(this)->item(ARow, ACol);
  return item ? S(item->text()) : std::string();
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
  CheckCell(ACol, ARow);
  QTableWidget* t = Table(this);
  if (QTableWidgetItem* item = t->item(ARow, ACol)) {
    // An empty Value clears the text but keeps the item, which a fixed cell needs for its shading.
    item->setText(Q(Value));
  } else if (!Value.empty()) {
    auto* created = new QTableWidgetItem(Q(Value));
    SetCellFlags(created, ACol, ARow);
    // The table owns the item from here on.
    t->setItem(ARow, ACol, created);
  }
}

void TStringGrid::SetOptions(TGridOptions Value) {
  FOptions = Value;
  QTableWidget* t = Table(this);
  t->setShowGrid(Has(Value, goVertLine) || Has(Value, goHorzLine));
  t->setSelectionMode(Has(Value, goRangeSelect) ? QAbstractItemView::ContiguousSelection
                                                : QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(Has(Value, goRowSelect) ? QAbstractItemView::SelectRows
                                                  : QAbstractItemView::SelectItems);
  // goAlwaysShowEditor counts only together with goEditing; without goEditing no user action opens
  // an editor.
  t->setEditTriggers(!Has(Value, goEditing) ? QAbstractItemView::NoEditTriggers
                     : Has(Value, goAlwaysShowEditor)
                         ? QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::DoubleClicked
                         : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
}

int TStringGrid::DefaultColWidth() const {
  return Table(this)->horizontalHeader()->defaultSectionSize();
}

void TStringGrid::SetDefaultColWidth(int Value) {
  Table(this)->horizontalHeader()->setDefaultSectionSize(Value);
}

int TStringGrid::DefaultRowHeight() const {
  return Table(this)->verticalHeader()->defaultSectionSize();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
  Table(this)->verticalHeader()->setDefaultSectionSize(Value);
}

void TStringGrid::UpdateCellFlags() {
  // Fixed cells are shaded and closed to the user's editing; every cell needs an item for it.
  QTableWidget* t = Table(this);
  // Changing an item's flags or background makes the table emit itemChanged; blocked, the pass
  // over the cells is not taken for edits of their contents.
  QSignalBlocker block(t);
  for (int r = 0; r < t->rowCount(); ++r)
    for (int c = 0; c < t->columnCount(); ++c) {
      const bool isFixed = r < FFixedRows || c < FFixedCols;
      QTableWidgetItem* item = t->item(r, c);
      if (!item) {
        // Other cells without an item stay without one, which keeps a large empty grid small.
        if (!isFixed) continue;
        item = new QTableWidgetItem;
        t->setItem(r, c, item);
      }
      // Also run for items that are no longer fixed, which get their editing flags and plain
      // background back.
      SetCellFlags(item, c, r);
    }
}

void TStringGrid::SetCellFlags(QTableWidgetItem* Item, int ACol, int ARow) const {
  const bool isFixed = ARow < FFixedRows || ACol < FFixedCols;
  Item->setFlags(isFixed ? Qt::ItemIsEnabled
                         : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  // An empty brush removes a colour set earlier, so the cell shows the table's normal background
  // again.
  Item->setBackground(isFixed ? Handle()->palette().brush(QPalette::Button) : QBrush());
}
