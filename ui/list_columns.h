// Keeps the columns of a report list wide enough for what they show: each column at least its
// own width, and wider where its heading or an entry needs more with the desktop's font, so that
// no figure or name is cut short ("39…"). A list narrower than its columns scrolls across.
#pragma once

#include <vector>

class QTreeWidget;

namespace dv {

// Sets each column's width: the larger of `widths[i]` and what its heading and its entries need.
// An entry that spans all columns (a message row) asks nothing of the first column.
void FitListColumns(QTreeWidget& list, const std::vector<int>& widths);

}  // namespace dv
