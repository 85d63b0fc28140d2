/*
 * Lays out tiles of equal length in a scrolling grid and keeps widgets only for the rows near the
 * viewport. Setters clamp their input, store it and ask the scrolling base for a new layout.
 * layoutContent() then turns the scroll position into a range of rows, drops tiles outside it,
 * builds the missing ones and places them. Since every row has the same stride, no tile is
 * measured and an offset follows from the index alone.
 */
#include "platform/ui/lazy_grid.h"
#include "platform/ui/built_widgets.h"

#include <cmath>

namespace dorv::platform::ui {

LazyGrid::LazyGrid(Qt::Orientation axis, QWidget* parent) : Scrollable(axis, parent) {}

void LazyGrid::setBuilder(Builder builder) {
  builder_ = std::move(builder);
  refreshAll();
}

void LazyGrid::refreshAll() {
  // The range 0 to -1 is empty, so every built tile lies outside it and the builder is asked
  // afresh.
  discardBuiltOutside(built_, 0, -1);
  contentChanged();
}

void LazyGrid::setItemCount(int count) {
  count_ = std::max(0, count);
  discardBuiltOutside(built_, 0, count_ - 1);
  contentChanged();
}

void LazyGrid::setColumns(int columns) {
  fixedColumns_ = std::max(1, columns);
  // Zero switches columns() back to the fixed count; a positive minimum overrides it.
  minCross_ = 0;
  contentChanged();
}

void LazyGrid::setMinTileCrossExtent(int pixels) {
  minCross_ = std::max(1, pixels);
  contentChanged();
}

void LazyGrid::setTileExtent(int pixels) {
  tileExtent_ = std::max(1, pixels);
  contentChanged();
}

void LazyGrid::setSpacing(int mainAxis, int crossAxis) {
  mainSpacing_ = std::max(0, mainAxis);
  crossSpacing_ = std::max(0, crossAxis);
  contentChanged();
}

void LazyGrid::setCacheExtent(int pixels) {
  cacheExtent_ = std::max(0, pixels);
  layoutContent();
}

void LazyGrid::setPadding(int leading, int trailing, int crossStart, int crossEnd) {
  trailing_ = std::max(0, trailing);
  crossStart_ = std::max(0, crossStart);
  crossEnd_ = std::max(0, crossEnd);
  setLeadingPadding(std::max(0, leading));
  contentChanged();
}

int LazyGrid::columns() const {
  if (minCross_ <= 0) return fixedColumns_;
  const double cross = crossOf(QSizeF(size())) - crossStart_ - crossEnd_;
  // n tiles need only n - 1 gaps, so one gap is added to the room before dividing: 500 pixels with
  // a minimum of 150 and gaps of 16 give 516 / 166, hence 3 columns.
  return std::max(1, int(std::floor((cross + crossSpacing_) / double(minCross_ + crossSpacing_))));
}

int LazyGrid::rows() const { return count_ == 0 ? 0 : (count_ + columns() - 1) / columns(); }

double LazyGrid::contentExtent() const {
  const int r = rows();
  // Leading padding is left out here because the base class is given it separately.
  return r == 0 ? trailing_ : r * tileExtent_ + (r - 1) * mainSpacing_ + trailing_;
}

void LazyGrid::layoutContent() {
  const int cols = columns();
  const double stride = tileExtent_ + mainSpacing_;
  const double from = position() - leadingPadding() - cacheExtent_;
  const double to = position() - leadingPadding() + viewportExtent() + cacheExtent_;
  // Adding the gap skips a row of which only the gap is left in range: with tiles of 160 and gaps
  // of 16, a start of 165 gives 181 / 176, so row 1.
  const int firstRow = std::max(0, int(std::floor((from + mainSpacing_) / stride)));
  const int lastRow = std::min(rows() - 1, int(std::floor(to / stride)));
  const int first = firstRow * cols;
  const int last = std::min(count_ - 1, (lastRow + 1) * cols - 1);
  discardBuiltOutside(built_, first, last);
  const double crossTotal = crossOf(QSizeF(size())) - crossStart_ - crossEnd_;
  const double tileCross = std::max(0.0, (crossTotal - crossSpacing_ * (cols - 1)) / cols);
  for (int i = first; i <= last && i >= 0; ++i) {
    QWidget*& w = built_[i];
    if (!w && builder_) {
      w = builder_(i);
      if (w) {
        w->setParent(this);
        watchChild(w);
        w->show();
      }
    }
    if (!w) continue;
    const int row = i / cols, col = i % cols;
    const int mainStart = int(std::round(leadingPadding() - position() + row * stride));
    const int crossStart = int(std::round(crossStart_ + col * (tileCross + crossSpacing_)));
    // Both edges are rounded and then subtracted, so errors don't add up: three columns across 100
    // pixels without gaps become 33, 34 and 33.
    const int crossLen =
        int(std::round(crossStart_ + (col + 1) * (tileCross + crossSpacing_) - crossSpacing_)) - crossStart;
    if (axis() == Qt::Vertical)
      w->setGeometry(crossStart, mainStart, crossLen, tileExtent_);
    else
      w->setGeometry(mainStart, crossStart, tileExtent_, crossLen);
  }
}

void LazyGrid::scrollToIndex(int index, double alignment, int durationMs) {
  if (count_ == 0) return;
  const int row = std::clamp(index, 0, count_ - 1) / columns();
  // Alignment 0 puts the row at the viewport's leading edge, 0.5 in the middle and 1 at the
  // trailing edge.
  const double target =
      leadingPadding() + row * double(tileExtent_ + mainSpacing_) - alignment * (viewportExtent() - tileExtent_);
  animateTo(target, durationMs);
}

QWidget* LazyGrid::itemWidget(int index) const {
  auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second;
}

}  // namespace dorv::platform::ui
