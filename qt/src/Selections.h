#pragma once
// A stored selection applied in one call per view: selecting item by item makes the selection
// model merge and compare its whole selection each time, quadratic in what is selected.
#include <QItemSelection>
#include <QModelIndex>
#include <vector>

namespace Tenax::detail {

// Cells as ranges, each a run of consecutive rows of one column under one parent.
QItemSelection cellRanges(std::vector<QModelIndex> cells);

}  // namespace Tenax::detail
