// The sideways swipe between the routes of the route page: a gesture of its own, fed with the raw
// pointer events of the whole page, that shares the surface with the page's vertical scrolling and
// with the photo pager inside it. It only decides; the pager it drives is behind an interface, so
// the decisions are tested without widgets.
//
//   gesture.onDown({id, pos, ms});  gesture.onMove(...);  gesture.onUp(..., /*cancelled=*/false);
#pragma once

#include <QPointF>

#include <optional>

namespace dorv::routes {

// The pager the gesture moves: offsets in logical pixels along its axis.
class SwipePager {
 public:
  virtual ~SwipePager() = default;
  // Made and attached to its scroll position.
  virtual bool ready() const = 0;
  virtual double offset() const = 0;
  virtual double minExtent() const = 0;
  virtual double maxExtent() const = 0;
  virtual double pageWidth() const = 0;
  virtual int pageCount() const = 0;
  virtual void jumpTo(double offset) = 0;
  // Animates to the page (already clamped), 150 ms ease-out cubic.
  virtual void animateToPage(int index) = 0;
  virtual void selectionClick() = 0;
};

struct PointerSample {
  int pointer = 0;
  QPointF position;  // logical pixels, in any fixed frame
  double timeMs = 0;
};

class RouteSwipeGesture {
 public:
  static constexpr double kVerticalSlop = 12;  // |dy| beyond it, a mostly vertical drag scrolls
  static constexpr double kVerticalRatio = 1.4;
  static constexpr double kClaimDistance = 28;  // |dx| from which a sideways drag is claimed
  static constexpr double kClaimRatio = 2.6;
  static constexpr double kFlingVelocity = 450;  // logical pixels per second
  static constexpr double kPageShare = 0.2;      // of the page width, beyond it a slow drag turns
  static constexpr double kMinSampleMs = 4;

  explicit RouteSwipeGesture(SwipePager& pager) : pager_(pager) {}

  void onDown(const PointerSample& down);
  void onMove(const PointerSample& move);
  // Pointer up, or cancel (which never counts as a fling).
  void onUp(const PointerSample& up, bool cancelled);
  // A scroll inside a page started: depth above 0 (not the pager), on the horizontal axis.
  void onInnerScrollStart(int depth, bool horizontal);

  // The page nearest to the pager's offset (0 for a page width that is not positive).
  int currentIndex() const;
  void settle(int index);

  bool tracking() const { return pointer_.has_value(); }
  bool claimed() const { return claimed_; }
  bool abandoned() const { return abandoned_; }
  double velocity() const { return velocity_; }

 private:
  SwipePager& pager_;
  std::optional<int> pointer_;
  QPointF down_;
  bool claimed_ = false;
  bool abandoned_ = false;
  bool innerScroll_ = false;
  double startOffset_ = 0;
  double startDx_ = 0;
  double velocity_ = 0;
  double lastDx_ = 0;
  double lastMs_ = 0;
};

}  // namespace dorv::routes
