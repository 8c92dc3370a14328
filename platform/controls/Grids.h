#pragma once
/// \file
/// Grids of text cells.
#include <cstdint>
#include <string>

#include "tenax/platform/controls/Controls.h"
#include "tenax/tenaxplatform_export.h"

class QTableWidgetItem;

/// Options of a string grid, as bits of TGridOptions.
enum class TGridOption : std::uint16_t {
  goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8,
  goRangeSelect = 16, goDrawFocusSelected = 32, goRowSizing = 64, goColSizing = 128,
  goRowMoving = 256, goColMoving = 512, goEditing = 1024, goTabs = 2048,
  goRowSelect = 4096, goAlwaysShowEditor = 8192, goThumbTracking = 16384
};
using enum TGridOption;
using TGridOptions = unsigned;  ///< bits of TGridOption

/// The options of a new grid.
inline constexpr TGridOptions DefaultGridOptions =
    static_cast<unsigned>(goFixedVertLine) | static_cast<unsigned>(goFixedHorzLine) |
    static_cast<unsigned>(goVertLine) | static_cast<unsigned>(goHorzLine) |
    static_cast<unsigned>(goRangeSelect);

/// A grid of text cells. The first FixedRows rows and FixedCols columns are headings: shaded
/// and not editable by the user, but cells like any other for code.
class TENAX_PLATFORM_EXPORT TStringGrid : public TCustomControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TStringGrid(TComponent* AOwner);
  ///@{
  /// A size below 1 counts as 1. A grid of more than a million cells is refused with
  /// EInvalidOperation "Grid too large for operation", and keeps its size.
  int ColCount() const;
  void SetColCount(int Value);
  ///@}
  ///@{
  /// The number of rows (see ColCount).
  int RowCount() const;
  void SetRowCount(int Value);
  ///@}
  ///@{
  /// The number of heading columns.
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int Value);
  ///@}
  ///@{
  /// The number of heading rows.
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);
  ///@}
  /// The text of the cell in column ACol and row ARow, both counted from 0.
  std::string Cells(int ACol, int ARow) const;
  /// Sets the text of the cell in column ACol and row ARow.
  void SetCells(int ACol, int ARow, const std::string& Value);
  ///@{
  /// The options, as bits of TGridOption.
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  ///@}
  ///@{
  /// The width of columns in pixels.
  int DefaultColWidth() const;
  void SetDefaultColWidth(int Value);
  ///@}
  ///@{
  /// The height of rows in pixels.
  int DefaultRowHeight() const;
  void SetDefaultRowHeight(int Value);
  ///@}

 protected:
  TColor DefaultColor() const override { return clWindow; }

 private:
  void CheckCell(int ACol, int ARow) const;
  void UpdateCellFlags();
  void SetCellFlags(QTableWidgetItem* Item, int ACol, int ARow) const;
  int FFixedCols = 1;
  int FFixedRows = 1;
  TGridOptions FOptions = DefaultGridOptions;
};
