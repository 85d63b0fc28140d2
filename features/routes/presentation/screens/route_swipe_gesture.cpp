/*
 * Turns one finger's sideways drag into page turns of a pager. onDown starts the tracking, onMove
 * decides whether the drag is a swipe and then moves the pager along with it, and onUp picks the
 * page to settle on. Once abandoned, a gesture moves the pager no further, and only a first finger
 * going down anew clears that state.
 */
#include "features/routes/presentation/screens/route_swipe_gesture.h"

#include <algorithm>
#include <cmath>

namespace dorv::routes {

void RouteSwipeGesture::onDown(const PointerSample& down) {
  if (pointer_) {
    // A second finger freezes the swipe where it is; the first one still ends it.
    abandoned_ = true;
    return;
  }
  pointer_ = down.pointer;
  down_ = down.position;
  claimed_ = abandoned_ = innerScroll_ = false;
  velocity_ = lastDx_ = startDx_ = 0;
  lastMs_ = down.timeMs;
}

void RouteSwipeGesture::onInnerScrollStart(int depth, bool horizontal) {
  if (depth > 0 && horizontal) innerScroll_ = true;
}

void RouteSwipeGesture::onMove(const PointerSample& move) {
  if (!pointer_ || *pointer_ != move.pointer || abandoned_ || !pager_.ready()) return;
  const double dx = move.position.x() - down_.x();
  const double dy = move.position.y() - down_.y();
  if (claimed_) {
    if (innerScroll_) {
      claimed_ = false;
      abandoned_ = true;
      settle(currentIndex());
      return;
    }
    // The offset runs against the finger: 30 to the right takes an offset of 800 to 770, held
    // within the pager's ends.
    pager_.jumpTo(std::clamp(startOffset_ - (dx - startDx_), pager_.minExtent(), pager_.maxExtent()));
    const double dt = (move.timeMs - lastMs_) / 1000.0;
    if (dt > kMinSampleMs / 1000.0) {
      // Smoothed speed per second: from rest, 20 in 20 ms is 1000, of which 0.6 gives 600. Samples
      // too short to count leave lastDx_ and lastMs_ alone, so their movement goes into the next
      // one.
      velocity_ = 0.4 * velocity_ + 0.6 * (dx - lastDx_) / dt;
      lastDx_ = dx;
      lastMs_ = move.timeMs;
    }
    return;
  }
  if (innerScroll_) {
    abandoned_ = true;
    return;
  }
  if (std::abs(dy) > kVerticalSlop && kVerticalRatio * std::abs(dy) > std::abs(dx)) {
    abandoned_ = true;  // the page's own vertical scrolling has it
    return;
  }
  if (std::abs(dx) >= kClaimDistance && std::abs(dx) > kClaimRatio * std::abs(dy)) {
    claimed_ = true;
    startOffset_ = pager_.offset();
    // The page follows the finger from here on, without jumping by the distance already moved.
    startDx_ = lastDx_ = dx;
    lastMs_ = move.timeMs;
  }
}

void RouteSwipeGesture::onUp(const PointerSample& up, bool cancelled) {
  if (!pointer_ || *pointer_ != up.pointer) return;
  pointer_.reset();
  const bool wasClaimed = claimed_;
  claimed_ = false;
  if (!wasClaimed || !pager_.ready()) return;
  const double w = pager_.pageWidth();
  // A page of no width has no pages to turn: stay where the pager stands.
  if (!(w > 0)) {
    settle(currentIndex());
    return;
  }
  const int start = int(std::lround(startOffset_ / w));
  int target = start;
  // A fast finger moving right goes to the previous page; a cancelled gesture is judged by
  // distance alone.
  if (std::abs(velocity_) > kFlingVelocity && !cancelled) {
    target = velocity_ > 0 ? start - 1 : start + 1;
  } else {
    // With pages 400 wide, going from 800 to 1000 is 0.5 of a page, and page 2 turns to 3 if that
    // exceeds kPageShare.
    const double moved = (pager_.offset() - startOffset_) / w;
    if (std::abs(moved) > kPageShare) target = moved > 0 ? start + 1 : start - 1;
  }
  target = std::clamp(target, 0, std::max(0, pager_.pageCount() - 1));
  // Compared after the clamp, so a swipe beyond the last page gives no click.
  if (target != start) pager_.selectionClick();
  settle(target);
}

int RouteSwipeGesture::currentIndex() const {
  const double w = pager_.pageWidth();
  if (!(w > 0)) return 0;
  return std::clamp(int(std::lround(pager_.offset() / w)), 0, std::max(0, pager_.pageCount() - 1));
}

void RouteSwipeGesture::settle(int index) {
  if (!pager_.ready()) return;
  pager_.animateToPage(std::clamp(index, 0, std::max(0, pager_.pageCount() - 1)));
}

}  // namespace dorv::routes
