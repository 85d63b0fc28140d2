/*
 * Builds list items on demand, measures them and places them by running sums of their lengths.
 * extents_ holds the lengths and starts_ is derived from it when needed, so a change to a length,
 * the estimate or the spacing must set startsDirty_. layoutContent() picks the index range,
 * discards what left it, builds what is missing and repeats while measured lengths differ from the
 * stored ones. Each layout ends by recording an anchor, the first visible item and the scroll
 * distance into it, from which the position is restored when lengths above it change.
 */
#include "platform/ui/lazy_list.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace dorv::platform::ui {

LazyList::LazyList(Qt::Orientation axis, QWidget* parent) : Scrollable(axis, parent) {
  connect(this, &Scrollable::scrollNotification, this, [this](const ScrollNotification& n) {
    // An animated scrollToIndex() is corrected once it ends; without one pending, the index is -1
    // and the notification is ignored.
    if (n.depth == 0 && n.kind == ScrollNotification::Kind::End && pendingIndex_ >= 0) finishScrollToIndex();
  });
}

void LazyList::setBuilder(Builder builder) {
  builder_ = std::move(builder);
  refreshAll();
}

void LazyList::setItemCount(int count) {
  count = std::max(0, count);
  for (auto it = built_.begin(); it != built_.end();) {
    if (it->first >= count) {
      discard(it->second);
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
  // Added items start as unmeasured, while the remaining ones keep their known lengths.
  extents_.resize(size_t(count), -1.0);
  startsDirty_ = true;
  anchorIndex_ = std::min(anchorIndex_, std::max(0, count - 1));
  contentChanged();
}

void LazyList::setCacheExtent(int pixels) {
  cacheExtent_ = std::max(0, pixels);
  layoutContent();
}

void LazyList::setOffscreenBuildsPerTurn(int count) {
  offscreenPerTurn_ = std::max(0, count);
  layoutContent();
}

void LazyList::continueNextTurn() {
  // At most one pass is queued at a time. The offscreen share is reset only in that pass, so
  // several layouts within one turn draw on the same share.
  if (continuePosted_) return;
  continuePosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        continuePosted_ = false;
        offscreenBuilt_ = 0;
        layoutContent();
      },
      Qt::QueuedConnection);
}

void LazyList::setSpacing(int pixels) {
  spacing_ = std::max(0, pixels);
  startsDirty_ = true;
  contentChanged();
}

void LazyList::setEstimatedItemExtent(int pixels) {
  estimated_ = std::max(1, pixels);
  startsDirty_ = true;
  contentChanged();
}

void LazyList::setTrailingPadding(int pixels) {
  trailing_ = std::max(0, pixels);
  contentChanged();
}

double LazyList::extentOf(int index) const {
  const double e = extents_[size_t(index)];
  return e >= 0 ? e : estimated_;
}

void LazyList::ensureStarts() const {
  if (!startsDirty_ && starts_.size() == extents_.size() + 1) return;
  // Prefix sums of the lengths, so offsets and hit tests are a lookup and a binary search.
  starts_.resize(extents_.size() + 1);
  // Lengths of 50, unmeasured and 30, with an estimate of 56 and spacing of 10, give 0, 60, 126
  // and 166. The last entry includes a gap after the final item, which contentExtent() takes off
  // again.
  double offset = 0;
  for (size_t i = 0; i < extents_.size(); ++i) {
    starts_[i] = offset;
    offset += (extents_[i] >= 0 ? extents_[i] : estimated_) + spacing_;
  }
  starts_[extents_.size()] = offset;
  startsDirty_ = false;
}

double LazyList::itemOffset(int index) const {
  ensureStarts();
  // An index equal to the item count is valid here and gives the end entry.
  return starts_[size_t(std::clamp(index, 0, itemCount()))];
}

double LazyList::contentExtent() const {
  if (extents_.empty()) return trailing_;
  ensureStarts();
  return starts_.back() - spacing_ + trailing_;
}

int LazyList::indexAtOrAfter(double offset) const {
  // The first item whose end lies beyond the offset.
  ensureStarts();
  // Entry i + 1 is the end of item i plus the spacing, so the spacing is added to the offset too.
  // With starts 0, 60, 126, 166 and spacing 10, offset 50 is where item 0 ends, and the result is
  // item 1. Offsets past the end give the last item, an empty list gives -1.
  auto it = std::upper_bound(starts_.begin() + 1, starts_.end(), offset + spacing_);
  return std::min(int(it - starts_.begin()) - 1, itemCount() - 1);
}

int LazyList::firstVisibleIndex() const { return std::max(0, indexAtOrAfter(position() - leadingPadding())); }

double LazyList::measure(QWidget* widget) const {
  // An item without a widget takes no length of its own, only the spacing after it.
  if (!widget) return 0;
  if (axis() == Qt::Vertical) {
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(width()) : widget->sizeHint().height();
    return std::max({0, h, widget->minimumHeight()});
  }
  return std::max({0, widget->sizeHint().width(), widget->minimumWidth()});
}

// Leaves the map entry in place: callers erase it or replace the whole map, or built_ would keep a
// dangling pointer.
void LazyList::discard(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->removeEventFilter(this);
  widget->deleteLater();  // it may be the sender of the event that got us here
}

void LazyList::rememberAnchor() {
  if (itemCount() == 0) {
    anchorIndex_ = 0;
    anchorDelta_ = 0;
    return;
  }
  anchorIndex_ = firstVisibleIndex();
  // At offset 70 with starts 0, 60, 126 the anchor is item 1 and the delta 10. If item 0 then
  // grows by 30, item 1 starts at 90 and restoreAnchor() moves to 100, so the item stays put on
  // screen.
  anchorDelta_ = position() - leadingPadding() - itemOffset(anchorIndex_);
}

void LazyList::restoreAnchor() {
  // At the very top the position is left alone, so items inserted there come into view instead of
  // being scrolled past.
  if (itemCount() == 0 || position() <= 0) return;
  setPositionSilently(itemOffset(std::min(anchorIndex_, itemCount() - 1)) + leadingPadding() + anchorDelta_);
}

void LazyList::layoutContent() {
  // Builders, resizes and itemBuilt handlers may ask for a layout while built_ is being changed;
  // such nested calls return at once.
  if (laying_) return;
  laying_ = true;
  const int count = itemCount();
  // Building measures items, which moves the items after them; a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    const double from = position() - leadingPadding() - cacheExtent_;
    const double to = position() - leadingPadding() + viewportExtent() + cacheExtent_;
    int first = -1, last = -1;
    if (count > 0) {
      ensureStarts();
      first = std::max(0, indexAtOrAfter(from - 0.5));
      auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, to);
      last = int(after - starts_.begin()) - 1;
      // The range can end before the first item, for instance under a large leading padding. With
      // both bounds at -1 the loop below discards everything and nothing is built.
      if (last < first) first = last = -1;
    }
    for (auto it = built_.begin(); it != built_.end();) {
      if (it->first < first || it->first > last) {
        discard(it->second);
        it = built_.erase(it);
      } else {
        ++it;
      }
    }
    // The items in view first, then the cache extent's nearest first: below the view, then above.
    int shownFirst = last + 1, shownLast = last;
    if (first >= 0) {
      const double viewFrom = position() - leadingPadding(), viewTo = viewFrom + viewportExtent();
      shownFirst = std::clamp(indexAtOrAfter(viewFrom - 0.5), first, last + 1);
      shownLast = int(std::upper_bound(starts_.begin(), starts_.end() - 1, viewTo) - starts_.begin()) - 1;
      // The range in view may be empty, ending one before its start; the order below still covers
      // first to last without repeats.
      shownLast = std::clamp(shownLast, shownFirst - 1, last);
    }
    // With a range of 3 to 9 and items 5 to 7 in view, the order is 5, 6, 7, 8, 9, 4, 3.
    std::vector<int> order;
    for (int i = shownFirst; first >= 0 && i <= shownLast; ++i) order.push_back(i);
    for (int i = shownLast + 1; first >= 0 && i <= last; ++i) order.push_back(i);
    for (int i = shownFirst - 1; first >= 0 && i >= first; --i) order.push_back(i);
    bool measuredAboveAnchor = false;
    bool changed = false;
    for (const int i : order) {
      // A null entry counts as built, so a builder that returned nothing isn't asked again until
      // the entry is dropped.
      if (built_.count(i)) continue;
      if (offscreenPerTurn_ > 0 && (i < shownFirst || i > shownLast)) {
        // Beyond the view: this turn's share, the rest on the turns after.
        continueNextTurn();
        // The next turn is requested even when this item still fits the share, because only that
        // turn resets the counter.
        if (offscreenBuilt_ >= offscreenPerTurn_) continue;
        ++offscreenBuilt_;
      }
      QWidget* w = builder_ ? builder_(i) : nullptr;
      if (w) {
        w->setParent(this);
        w->installEventFilter(this);
        watchChild(w);
        // At the list's width from its first layout: a layout at a default size would size what
        // is inside (and start decoding its photos) for a width it never has.
        const int extent = std::max(1, int(std::round(extentOf(i))));
        if (axis() == Qt::Vertical)
          w->resize(width(), extent);
        else
          w->resize(extent, height());
        w->show();
      }
      built_[i] = w;
      const double e = measure(w);
      // An unmeasured item holds -1, so its first measurement counts as a change and leads to
      // another round. An item rebuilt at its remembered length doesn't.
      if (e != extents_[size_t(i)]) {
        changed = true;
        // Only items before the anchor push it along; a change at or after it leaves its offset as
        // it was.
        if (i < anchorIndex_) measuredAboveAnchor = true;
      }
      extents_[size_t(i)] = e;
      startsDirty_ = true;
      if (w) emit itemBuilt(i, w);
    }
    // Restored before the next round, which works out its range from the position.
    if (measuredAboveAnchor) restoreAnchor();
    if (!changed) break;
  }
  const double base = leadingPadding() - position();
  const int cross = axis() == Qt::Vertical ? width() : height();
  for (auto& [index, widget] : built_) {
    const double offset = itemOffset(index);
    if (widget) {
      const int start = int(std::round(base + offset));
      const int extent = int(std::round(extentOf(index)));
      if (axis() == Qt::Vertical)
        widget->setGeometry(0, start, cross, extent);
      else
        widget->setGeometry(start, 0, extent, cross);
    }
  }
  // Taken from the final lengths and position, so that later changes are corrected relative to
  // what is now on screen.
  rememberAnchor();
  laying_ = false;
}

bool LazyList::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends this request when a child's layout is invalidated. Requests during the list's own
  // layout are skipped, as that pass measures what it builds.
  if (event->type() == QEvent::LayoutRequest && !laying_) {
    for (const auto& [index, widget] : built_) {
      if (widget != watched) continue;
      const double e = measure(widget);
      if (e != extents_[size_t(index)]) {
        const bool above = index < anchorIndex_;
        // The new length is stored and the starts marked stale first, since restoreAnchor() reads
        // the anchor's new offset.
        extents_[size_t(index)] = e;
        startsDirty_ = true;
        if (above) restoreAnchor();
        contentChanged();
      }
      break;
    }
  }
  return Scrollable::eventFilter(watched, event);
}

void LazyList::insertItems(int index, int count) {
  if (count <= 0) return;
  index = std::clamp(index, 0, itemCount());
  // An insertion right at the anchor pushes it down only when the list is scrolled; at the top the
  // new items take its place.
  const bool anchorMoves = index < anchorIndex_ || (index == anchorIndex_ && position() > 0);
  extents_.insert(extents_.begin() + index, size_t(count), -1.0);
  startsDirty_ = true;
  std::map<int, QWidget*> shifted;
  // Widgets are renumbered, not rebuilt: inserting 2 items at 3 moves the entries 3 and 4 to 5 and
  // 6. A widget that stored its own index isn't told.
  for (auto& [i, w] : built_) shifted[i >= index ? i + count : i] = w;
  built_.swap(shifted);
  if (anchorMoves) {
    anchorIndex_ += count;
    restoreAnchor();
  }
  contentChanged();
}

void LazyList::removeItems(int index, int count) {
  if (index < 0 || index >= itemCount() || count <= 0) return;
  count = std::min(count, itemCount() - index);
  std::map<int, QWidget*> shifted;
  for (auto& [i, w] : built_) {
    if (i >= index && i < index + count)
      discard(w);
    else
      shifted[i >= index + count ? i - count : i] = w;
  }
  built_.swap(shifted);
  extents_.erase(extents_.begin() + index, extents_.begin() + index + count);
  startsDirty_ = true;
  // Removing 2 items at 3 turns anchor 7 into 5 and leaves anchor 2 alone. Anchor 4 was itself
  // removed, so the item now at 3 is aligned with the leading edge.
  if (anchorIndex_ >= index + count) {
    anchorIndex_ -= count;
  } else if (anchorIndex_ >= index) {
    anchorIndex_ = index;
    anchorDelta_ = 0;
  }
  if (itemCount() > 0) restoreAnchor();
  contentChanged();
}

void LazyList::refreshItem(int index) {
  auto it = built_.find(index);
  // An item that isn't built needs nothing: it is built afresh when it comes into range. The
  // stored length is kept, so the replacement starts at the old size and others move only if it
  // measures differently.
  if (it == built_.end()) return;
  discard(it->second);
  built_.erase(it);
  layoutContent();
}

void LazyList::refreshAll() {
  for (auto& [i, w] : built_) discard(w);
  built_.clear();
  std::fill(extents_.begin(), extents_.end(), -1.0);
  startsDirty_ = true;
  contentChanged();
}

QWidget* LazyList::itemWidget(int index) const {
  auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second;
}

void LazyList::scrollToIndex(int index, double alignment, int durationMs) {
  if (itemCount() == 0) return;
  index = std::clamp(index, 0, itemCount() - 1);
  // Set before the animation starts, so the end notification finds it however soon it comes.
  pendingIndex_ = index;
  pendingAlignment_ = alignment;
  const double target = itemOffset(index) + leadingPadding() - alignment * (viewportExtent() - extentOf(index));
  animateTo(target, durationMs);
  // With no animation left running, the correction is made here; if it was already made, the index
  // is -1 and this does nothing.
  if (!isAnimating()) finishScrollToIndex();
}

void LazyList::finishScrollToIndex() {
  // The far items were estimated; once they are built their real lengths give the exact spot.
  for (int round = 0; round < 4 && pendingIndex_ >= 0; ++round) {
    // Each round jumps to the target and lays out there, which may replace estimates with real
    // lengths and move the target again. Clamping matters near the end, where an unreachable
    // target would never come within half a pixel.
    const int index = pendingIndex_;
    const double target =
        std::clamp(itemOffset(index) + leadingPadding() - pendingAlignment_ * (viewportExtent() - extentOf(index)), 0.0,
                   maxPosition());
    if (std::abs(target - position()) < 0.5) break;
    setPositionSilently(target);
    layoutContent();
  }
  pendingIndex_ = -1;
}

}  // namespace dorv::platform::ui
