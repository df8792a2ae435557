#include "ui/list_columns.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace dv {

void FitListColumns(QTreeWidget& list, const std::vector<int>& widths) {
  const QFontMetrics metrics(list.font());
  // The room a view leaves around an entry's text: its focus frame's margins on both sides, and
  // a little air, as the style draws them.
  const int margins =
      2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 4;
  for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
    int needed = std::max(widths[std::size_t(column)], list.header()->sectionSizeHint(column));
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = list.topLevelItem(row);
      if (item->isFirstColumnSpanned()) continue;
      needed = std::max(needed, metrics.horizontalAdvance(item->text(column)) + margins);
    }
    list.setColumnWidth(column, needed);
  }
}

}  // namespace dv
