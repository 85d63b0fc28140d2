// The route page's decisions without widgets: which list it swipes through, the swipe gesture
// against a pager it drives, the height of the photo area, the photo index, the title threshold
// and the two columns of wide windows.
#include "features/routes/presentation/screens/route_detail_layout.h"
#include "features/routes/presentation/screens/route_swipe_gesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dorv::routes {
namespace {

// Stands in for the real pager: the pages lie side by side, page n at n times the width. Settling
// is instant, and both the settled pages and the clicks are recorded, so a test can tell a page
// change from a return to the same page.
class FakePager final : public SwipePager {
 public:
  FakePager(int pages, double width, int page) : pages_(pages), width_(width), offset_(page * width) {}
  bool ready() const override { return ready_; }
  double offset() const override { return offset_; }
  double minExtent() const override { return 0; }
  // Three pages of 400 end at 800, where the last page begins. The lower limit keeps the range
  // from turning negative when there are no pages.
  double maxExtent() const override { return std::max(0.0, (pages_ - 1) * width_); }
  double pageWidth() const override { return width_; }
  int pageCount() const override { return pages_; }
  void jumpTo(double offset) override { offset_ = offset; }
  void animateToPage(int index) override {
    settled.push_back(index);
    offset_ = index * width_;
  }
  void selectionClick() override { ++clicks; }

  bool ready_ = true;
  int pages_;
  double width_;
  double offset_;
  std::vector<int> settled;
  int clicks = 0;
};

// Distances are measured from the press point and the time from the press. Each entry is a
// position, not a step from the entry before it.
struct Move {
  double dx, dy, ms;
};

TEST(RouteSwipeGestureTest, DecidesBetweenScrollClaimFlingAndSettle) {
  struct Case {
    const char* name;
    int startPage;
    std::vector<Move> moves;
    bool cancelled;
    // Read before the release, since the release ends the gesture.
    bool claimedBeforeUp;
    std::vector<int> settled;  // what the release settles on (nothing when never claimed)
    int clicks;
  };
  // Distance counts from the claim, not from the press: a claim at 28 and a release at 109 make 81
  // px, just over 20 percent of 400, while 108 makes exactly 80 and stays. Speed can override
  // distance: 12 px in 10 ms turns the page, and 30 px back in 10 ms beats 122 px of leftward
  // drag. For the claim, 28 across against 11 down is a ratio of 2.55, too little, while 40
  // against 13 is 3.08.
  const Case cases[] = {
      {"27 px sideways waits", 1, {{-27, 0, 20}}, false, false, {}, 0},
      {"28 px sideways claims", 1, {{-28, 0, 20}}, false, true, {1}, 0},
      {"28 px against 11 down is not 2.6 times", 1, {{-28, 11, 20}}, false, false, {}, 0},
      {"mostly vertical scrolls and never swipes", 1, {{-10, 13, 20}, {-200, 13, 40}}, false, false, {}, 0},
      {"13 down and 20 across waits, then claims", 1, {{-20, 13, 20}, {-40, 13, 40}}, false, true, {1}, 0},
      {"a slow drag over 20 % turns to the next",
       1,
       {{-28, 0, 0}, {-60, 0, 1000}, {-109, 0, 2000}},
       false,
       true,
       {2},
       1},
      {"20 % exactly stays", 1, {{-28, 0, 0}, {-60, 0, 1000}, {-108, 0, 2000}}, false, true, {1}, 0},
      {"a slow drag to the right goes back", 1, {{28, 0, 0}, {60, 0, 1000}, {110, 0, 2000}}, false, true, {0}, 1},
      {"a quick flick turns after a short drag", 1, {{-28, 0, 0}, {-40, 0, 10}}, false, true, {2}, 1},
      {"a fast flick right after dragging left goes back",
       1,
       {{-28, 0, 0}, {-150, 0, 500}, {-120, 0, 510}},
       false,
       true,
       {0},
       1},
      {"a cancelled pointer is never a flick", 1, {{-28, 0, 0}, {-40, 0, 10}}, true, true, {1}, 0},
      {"right on the first route stays without a click", 0, {{28, 0, 0}, {300, 0, 1000}}, false, true, {0}, 0},
      {"left on the last route stays without a click", 2, {{-28, 0, 0}, {-300, 0, 1000}}, false, true, {2}, 0},
      {"samples closer than 4 ms only move", 1, {{-28, 0, 0}, {-29, 0, 2}, {-30, 0, 3}}, false, true, {1}, 0},
  };
  for (const Case& c : cases) {
    FakePager pager(3, 400, c.startPage);
    RouteSwipeGesture gesture(pager);
    gesture.onDown({0, QPointF(200, 300), 0});
    for (const Move& m : c.moves) gesture.onMove({0, QPointF(200 + m.dx, 300 + m.dy), m.ms});
    EXPECT_EQ(gesture.claimed(), c.claimedBeforeUp) << c.name;
    const Move last = c.moves.back();
    // The release repeats the last position and time, so it adds no movement of its own and the
    // result rests on the moves listed in the row.
    gesture.onUp({0, QPointF(200 + last.dx, 300 + last.dy), last.ms}, c.cancelled);
    EXPECT_EQ(pager.settled, c.settled) << c.name;
    EXPECT_EQ(pager.clicks, c.clicks) << c.name;
    EXPECT_FALSE(gesture.tracking()) << c.name;
  }
}

TEST(RouteSwipeGestureTest, FollowsTheFingerFromTheClaimWithoutAJump) {
  FakePager pager(3, 400, 1);
  RouteSwipeGesture gesture(pager);
  gesture.onDown({0, QPointF(0, 0), 0});
  gesture.onMove({0, QPointF(-30, 0), 16});
  ASSERT_TRUE(gesture.claimed());
  EXPECT_DOUBLE_EQ(pager.offset(), 400) << "the claim itself moves nothing";
  gesture.onMove({0, QPointF(-130, 0), 32});
  // The finger is 100 px past the claim at 30, so the pager goes from 400 to 500. Measuring from
  // the press would give 530, a jump of the 30 px spent on deciding.
  EXPECT_DOUBLE_EQ(pager.offset(), 500);
  gesture.onMove({0, QPointF(2000, 0), 48});
  // Unclamped, this would be 400 minus 2030.
  EXPECT_DOUBLE_EQ(pager.offset(), 0) << "never before the first route";
  gesture.onMove({0, QPointF(-3000, 0), 64});
  EXPECT_DOUBLE_EQ(pager.offset(), 800) << "never past the last route";
}

TEST(RouteSwipeGestureTest, OtherPointersInnerScrollsAndUnreadyPagersChangeNothingWrong) {
  {
    // Another pointer's events are not followed; its release ends nothing.
    FakePager pager(3, 400, 1);
    RouteSwipeGesture gesture(pager);
    gesture.onDown({0, QPointF(0, 0), 0});
    gesture.onMove({7, QPointF(-100, 0), 10});
    EXPECT_FALSE(gesture.claimed());
    gesture.onUp({7, QPointF(-100, 0), 20}, false);
    // The first finger is still down, so its gesture must survive the release of another pointer.
    EXPECT_TRUE(gesture.tracking());
  }
  {
    // A second finger during a swipe freezes the pager; lifting the first settles it.
    FakePager pager(3, 400, 1);
    RouteSwipeGesture gesture(pager);
    gesture.onDown({0, QPointF(0, 0), 0});
    gesture.onMove({0, QPointF(-28, 0), 0});
    gesture.onMove({0, QPointF(-150, 0), 1000});
    gesture.onDown({1, QPointF(50, 50), 1100});
    EXPECT_TRUE(gesture.abandoned());
    // 522: the starting 400 plus the 122 px dragged between the claim at 28 and the last move at
    // 150.
    const double frozen = pager.offset();
    gesture.onMove({0, QPointF(-300, 0), 1200});
    EXPECT_DOUBLE_EQ(pager.offset(), frozen);
    gesture.onUp({0, QPointF(-300, 0), 1300}, false);
    // The release settles from the frozen offset. The later move to 300 changed nothing, and the
    // drag was too slow to count as a flick.
    EXPECT_EQ(pager.settled, std::vector<int>{2}) << "122 px of 400 is past 20 %";
  }
  {
    // The photo pager inside starts to scroll: the claimed drag lets go and settles back.
    FakePager pager(3, 400, 1);
    RouteSwipeGesture gesture(pager);
    gesture.onDown({0, QPointF(0, 0), 0});
    gesture.onMove({0, QPointF(-40, 0), 16});
    ASSERT_TRUE(gesture.claimed());
    gesture.onInnerScrollStart(0, true);  // the pager's own scrolling is not an inner one
    gesture.onMove({0, QPointF(-100, 0), 32});
    EXPECT_TRUE(gesture.claimed());
    // The first argument is the nesting depth and the second says whether the scroll is
    // horizontal. Depth 0, used above, is the route pager itself. Treating that as an inner scroll
    // would make every swipe cancel itself.
    gesture.onInnerScrollStart(2, true);
    gesture.onMove({0, QPointF(-120, 0), 48});
    EXPECT_FALSE(gesture.claimed());
    EXPECT_TRUE(gesture.abandoned());
    // The drag had gone 60 px past its claim, 15 percent of the width, so it returns to the page
    // it started on.
    EXPECT_EQ(pager.settled, std::vector<int>{1});
  }
  {
    // An inner vertical scroll does not count; an inner horizontal one before the claim prevents it.
    FakePager pager(3, 400, 1);
    RouteSwipeGesture gesture(pager);
    gesture.onDown({0, QPointF(0, 0), 0});
    gesture.onInnerScrollStart(1, false);
    gesture.onInnerScrollStart(1, true);
    // 60 px straight across would be a claim in any other gesture, so only the horizontal inner
    // scroll before it can be what prevents one.
    gesture.onMove({0, QPointF(-60, 0), 16});
    EXPECT_FALSE(gesture.claimed());
    EXPECT_TRUE(gesture.abandoned());
  }
  {
    // A pager that is not attached: moves and releases do nothing.
    FakePager pager(3, 400, 1);
    // Set before the press, so the pager is unready for the whole gesture.
    pager.ready_ = false;
    RouteSwipeGesture gesture(pager);
    gesture.onDown({0, QPointF(0, 0), 0});
    gesture.onMove({0, QPointF(-60, 0), 16});
    gesture.onUp({0, QPointF(-60, 0), 32}, false);
    EXPECT_FALSE(gesture.claimed());
    EXPECT_TRUE(pager.settled.empty());
  }
}

TEST(RouteSwipeGestureTest, APageOfNoWidthSettlesOnTheCurrentPage) {
  // With no width, the offset divided by the width is 0 / 0, so the current page needs a rule of
  // its own.
  FakePager pager(3, 0, 0);
  RouteSwipeGesture gesture(pager);
  EXPECT_EQ(gesture.currentIndex(), 0);
  gesture.onDown({0, QPointF(0, 0), 0});
  gesture.onMove({0, QPointF(-40, 0), 16});
  // 360 px in 4 ms would be a very fast flick on a normal page, yet with no width it must not turn
  // the page.
  gesture.onMove({0, QPointF(-400, 0), 20});
  ASSERT_TRUE(gesture.claimed());
  gesture.onUp({0, QPointF(-400, 0), 24}, false);
  EXPECT_EQ(pager.settled, std::vector<int>{0});
  EXPECT_EQ(pager.clicks, 0);
  // A division by the zero width that reached the pager would show up here as a NaN or infinite
  // offset.
  EXPECT_TRUE(std::isfinite(pager.offset()));
}

TEST(RouteDetailLayoutTest, TheOrderAppliesOnlyToItsOwnRoutes) {
  // A single wall's list names the wall once and has no wall per route. The list across walls is
  // the opposite: no wall of its own and one entry per route, here one entry too few on purpose.
  const RouteOrder wall{QStringLiteral("w1"), {"a", "b", "c"}, std::nullopt};
  const RouteOrder across{QString(), {"a", "b", "c"}, QStringList{"w1", "w2"}};
  struct Case {
    const char* name;
    std::optional<RouteOrder> order;
    QString wallId, routeId;
    int index;  // -1: no pager
    QStringList wallIds;
  };
  // A list applies only if it contains the route and, when it belongs to one wall, that wall is
  // the one being shown. A single route gives nothing to swipe to. Across walls the page's own
  // wall is not compared: "w7" still finds route c at index 2, whose missing wall becomes an empty
  // string.
  const Case cases[] = {
      {"no order", std::nullopt, "w1", "a", -1, {}},
      {"the wall's list", wall, "w1", "b", 1, {"w1", "w1", "w1"}},
      {"a route not in it", wall, "w1", "z", -1, {}},
      {"another wall's list", wall, "w9", "b", -1, {}},
      {"a list of one", RouteOrder{"w1", {"a"}, std::nullopt}, "w1", "a", -1, {}},
      {"a list across walls, each with its wall, short list padded", across, "w7", "c", 2, {"w1", "w2", ""}},
  };
  for (const Case& c : cases) {
    const RouteSwipeOrder o = routeSwipeOrder(c.order, c.wallId, c.routeId);
    EXPECT_EQ(o.hasPager(), c.index >= 0) << c.name;
    EXPECT_EQ(o.index, c.index) << c.name;
    EXPECT_EQ(o.wallIds, c.wallIds) << c.name;
    // Rows without a pager may have no order at all, so the order is dereferenced only when an
    // index is expected.
    if (c.index >= 0) {
      EXPECT_EQ(o.ids, c.order->routeIds) << c.name;
    }
  }
}

TEST(RouteDetailLayoutTest, ThePhotoAreaHeightFollowsTheWindowAndTheAspect) {
  struct Case {
    double width, aspect, height;
  };
  // In one column the height is width over aspect, 390 / 0.75 = 520, kept between 240 and 620: 390
  // / 3 = 130 is raised and 900 / 0.5 = 1800 is lowered. In wide windows the photo takes 56
  // percent of the width less 48.
  const Case cases[] = {
      {390, 0.75, 520},
      {1280, 1.2, (1280 - 48) * 0.56 / 1.2},
      {390, 4.0 / 3, 292.5},
      {390, 3.0, 240},                        // clamped below
      {900, 0.5, 620},                        // clamped above
      {1099, 4.0 / 3, 620},                   // 900 / (4/3) = 675, clamped
      {2400, 1.6, (1480 - 48) * 0.56 / 1.6},  // the wide base stops at 1480
      {390, 0, 292.5},                        // an unusable aspect counts as 4:3
  };
  for (const Case& c : cases)
    EXPECT_NEAR(mainPhotoHeight(c.width, c.aspect), c.height, 0.01) << c.width << " / " << c.aspect;
  // The same case as in the table but with the number written out, so a slip shared by the table's
  // formula and the code would still be noticed.
  EXPECT_NEAR(mainPhotoHeight(1280, 1.2), 574.93, 0.01);
}

TEST(RouteDetailLayoutTest, PhotoIndexTitleThresholdAndColumns) {
  struct IndexCase {
    int index, count, shown;
  };
  // An index beyond the end shows the last photo and a negative one the first. With no photos the
  // result is 0, which then refers to no photo, so callers still have to check the count.
  const IndexCase indexes[] = {{0, 0, 0}, {3, 0, 0}, {5, 3, 2}, {-1, 3, 0}, {1, 3, 1}};
  for (const IndexCase& c : indexes)
    EXPECT_EQ(shownPhotoIndex(c.index, c.count), c.shown) << c.index << " of " << c.count;

  // In two columns the threshold is a flat 60 whatever the photo height. In one column it is the
  // photo height plus 40, so 520 gives 560 and 300 gives 340.
  EXPECT_EQ(titleRevealThreshold(1200, 520), 60);
  EXPECT_EQ(titleRevealThreshold(390, 520), 560);
  EXPECT_EQ(titleRevealThreshold(1099, 300), 340);

  EXPECT_FALSE(usesTwoColumns(1099, 10));
  // 1100 is the first width with two columns. The photo height and the title threshold have to
  // switch at the same width, which is why 1099 appears in their cases too.
  EXPECT_TRUE(usesTwoColumns(1100, 10));
  EXPECT_FALSE(usesTwoColumns(1400, 2)) << "the top bar and one section stay one column";
  const TwoColumnWidths narrow = twoColumnWidths(1280);
  // 1280 less 48 leaves 1232, and the left column takes 56 percent of it, 689.92.
  EXPECT_NEAR(narrow.left, 0.56 * 1232, 1e-9);
  EXPECT_NEAR(narrow.total(), 1232, 1e-9);
  const TwoColumnWidths wide = twoColumnWidths(2000);
  EXPECT_NEAR(wide.total(), 1480 - 48, 1e-9) << "wider windows keep the columns at 1432 together";
  // The total includes a gap of 24 between the columns: 801.92 on the left, 24 between and 606.08
  // on the right add up to 1432.
  EXPECT_NEAR(wide.right, 1432 - 0.56 * 1432 - 24, 1e-9);
}

}  // namespace
}  // namespace dorv::routes
