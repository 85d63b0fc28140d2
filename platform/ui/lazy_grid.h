// A grid whose tiles are built on demand from an item count: rows (or columns, when horizontal) of
// tiles of one fixed length, only those in view plus a cache extent existing as widgets.
#pragma once

#include "platform/ui/built_widgets.h"
#include "platform/ui/scrollable.h"

#include <functional>
#include <map>

namespace dorv::platform::ui {

class LazyGrid : public Scrollable {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(int index)>;

  explicit LazyGrid(Qt::Orientation axis = Qt::Vertical, QWidget* parent = nullptr);

  void setBuilder(Builder builder);
  void setItemCount(int count);
  int itemCount() const { return count_; }

  // Either a fixed number of tiles per row, or as many as fit with at least this cross length.
  void setColumns(int columns);
  void setMinTileCrossExtent(int pixels);
  void setTileExtent(int pixels);  // length along the scroll axis
  void setSpacing(int mainAxis, int crossAxis);
  void setCacheExtent(int pixels);
  void setPadding(int leading, int trailing, int crossStart, int crossEnd);

  int columns() const;
  void scrollToIndex(int index, double alignment = 0.0, int durationMs = 300);
  void refreshAll();

  QWidget* itemWidget(int index) const;
  int builtCount() const { return int(built_.size()); }

 protected:
  double contentExtent() const override;
  void layoutContent() override;

 private:
  int rows() const;

  Builder builder_;
  BuiltWidgets built_;
  int count_ = 0;
  int fixedColumns_ = 2;
  int minCross_ = 0;
  int tileExtent_ = 160;
  int mainSpacing_ = 16;
  int crossSpacing_ = 16;
  int cacheExtent_ = 250;
  int trailing_ = 0;
  int crossStart_ = 0;
  int crossEnd_ = 0;
};

}  // namespace dorv::platform::ui
