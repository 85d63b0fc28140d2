// A list whose items are built on demand from an item count: only the items in view plus a cache
// extent beyond it exist as widgets, those in view at once, the cache extent's over the following
// event-loop turns. Items may differ in length; the list keeps the item under the
// top edge in place when items above it change, are inserted or removed, or turn out longer or
// shorter than estimated.
#pragma once

#include "platform/ui/scrollable.h"

#include <functional>
#include <map>
#include <vector>

namespace dorv::platform::ui {

class LazyList : public Scrollable {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(int index)>;

  explicit LazyList(Qt::Orientation axis = Qt::Vertical, QWidget* parent = nullptr);

  void setBuilder(Builder builder);  // rebuilds every item
  void setItemCount(int count);      // keeps built items that still exist
  int itemCount() const { return int(extents_.size()); }

  void setCacheExtent(int pixels);  // beyond each edge of the viewport; default 250
  int cacheExtent() const { return cacheExtent_; }
  // Items in view are built at once; those of the cache extent beyond it at most this many per
  // event-loop turn (default 1), nearest first, so that no turn builds much more than the screen
  // shows. 0 builds the whole cache extent at once.
  void setOffscreenBuildsPerTurn(int count);
  void setSpacing(int pixels);
  void setEstimatedItemExtent(int pixels);
  // Space after the last item (so content can scroll above a floating bar).
  void setTrailingPadding(int pixels);

  void insertItems(int index, int count);
  void removeItems(int index, int count);
  void refreshItem(int index);  // builds the item again (its content changed)
  void refreshAll();

  void scrollToIndex(int index, double alignment = 0.0, int durationMs = 300);

  QWidget* itemWidget(int index) const;
  int builtCount() const { return int(built_.size()); }
  int firstBuiltIndex() const { return built_.empty() ? -1 : built_.begin()->first; }
  int lastBuiltIndex() const { return built_.empty() ? -1 : built_.rbegin()->first; }
  int firstVisibleIndex() const;
  double itemOffset(int index) const;  // start of the item within the content (estimated if not built)

 signals:
  void itemBuilt(int index, QWidget* widget);

 protected:
  double contentExtent() const override;
  void layoutContent() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double extentOf(int index) const;
  double measure(QWidget* widget) const;
  void ensureStarts() const;
  int indexAtOrAfter(double offset) const;
  void discard(QWidget* widget);
  void rememberAnchor();
  void restoreAnchor();
  void finishScrollToIndex();
  void continueNextTurn();

  Builder builder_;
  std::vector<double> extents_;         // < 0: not measured yet
  mutable std::vector<double> starts_;  // starts_[i]: offset of item i; last: total with spacing
  mutable bool startsDirty_ = true;
  std::map<int, QWidget*> built_;
  int cacheExtent_ = 250;
  int offscreenPerTurn_ = 1;
  int offscreenBuilt_ = 0;  // in this turn
  bool continuePosted_ = false;
  int spacing_ = 0;
  int trailing_ = 0;
  int estimated_ = 56;
  int anchorIndex_ = 0;
  double anchorDelta_ = 0;
  bool laying_ = false;
  int pendingIndex_ = -1;
  double pendingAlignment_ = 0;
};

}  // namespace dorv::platform::ui
