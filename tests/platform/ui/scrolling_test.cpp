/*
 * Shows real scrolling widgets, drives them with synthetic mouse and wheel events or direct calls,
 * and then checks their position, built children and notifications. Each test opens with a manual
 * animation clock, so animations, the wheel's idle end and delayed calls move on when the test
 * advances it, not with real time. The drag helper sends events straight to a widget, and the
 * recorder keeps the notifications that follow in order of arrival. Expected item counts come from
 * item extents laid against the viewport, an item that merely touches an edge included.
 */
#include "platform/ui/animation_driver.h"
#include "platform/ui/lazy_grid.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/scroll_view.h"
#include "tests/support/render.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dorv::platform::ui;

namespace {

QWidget* fixedItem(int index, int height) {
  auto* label = new QLabel(QStringLiteral("Item %1").arg(index));
  label->setFixedHeight(height);
  label->setStyleSheet(index % 2 ? "background:#e8eefc" : "background:#ffffff");
  return label;
}

// The connection captures this and is tied to the scrollable, not to the recorder. A recorder
// therefore has to stay at one address, neither copied nor moved, while its scrollable may notify.
struct Recorder {
  std::vector<ScrollNotification> all;
  explicit Recorder(Scrollable* s) {
    QObject::connect(s, &Scrollable::scrollNotification, s, [this](const ScrollNotification& n) { all.push_back(n); });
  }
  int count(ScrollNotification::Kind kind) const {
    return int(std::count_if(all.begin(), all.end(), [kind](const auto& n) { return n.kind == kind; }));
  }
};

// Moves and release go straight to the widget, so they arrive even where the path leaves its
// bounds. From x 250 to 50 in 8 steps the moves land at 225, 200 and so on down to 50; the last
// one covers the full distance and the release adds none.
void drag(QWidget* w, QPoint from, QPoint to, int steps = 8) {
  // Global points are fixed at the start: the widget itself may move with the content.
  const QPointF origin = w->mapToGlobal(QPointF(0, 0));
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (int i = 1; i <= steps; ++i) {
    const QPointF local = QPointF(from + (to - from) * i / steps);
    QMouseEvent move(QEvent::MouseMove, local, origin + local, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), origin + QPointF(to), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(LazyListTest, TenThousandItemsBuildOnlyVisiblePlusCache) {
  ManualAnimationClock clock;
  LazyList list;
  list.resize(300, 400);
  list.setCacheExtent(100);
  list.setEstimatedItemExtent(50);
  int builds = 0;
  list.setBuilder([&](int i) {
    ++builds;
    return fixedItem(i, 50);
  });
  list.setItemCount(10000);
  list.show();
  // 400 visible + 100 cache below = 500 px = 10 items (an item touching the edge counts).
  EXPECT_LE(list.builtCount(), 12);
  EXPECT_GE(list.builtCount(), 10);
  EXPECT_DOUBLE_EQ(list.maxPosition(), 10000 * 50 - 400);
  list.jumpTo(250000);
  // 250000 / 50 = 5000. Item 4999 ends exactly there, so it may be built, but it does not count as
  // visible.
  EXPECT_EQ(list.firstVisibleIndex(), 5000);
  EXPECT_LE(list.builtCount(), 14);  // 100 above, 400 visible, 100 below
  EXPECT_LT(builds, 40);
  // Alignment 1.0 puts the item's end at the viewport's end, and 500000 - 400 is also the largest
  // position. The bottom is 399 because QRect::bottom is top + height - 1, here 350 + 50 - 1.
  list.scrollToIndex(9999, 1.0, 0);
  EXPECT_DOUBLE_EQ(list.position(), list.maxPosition());
  ASSERT_NE(list.itemWidget(9999), nullptr);
  EXPECT_EQ(list.itemWidget(9999)->geometry().bottom(), 399);
  dorv::test::renderToPng(&list, "ui_lazy_list");
}

// The items in view are built in the event that lays the list out; the cache extent beyond them
// one item per turn after it, the nearest first, so that no turn builds more than a screenful.
TEST(LazyListTest, TheScreenfulIsBuiltAtOnceAndTheCacheExtentOverTheFollowingTurns) {
  ManualAnimationClock clock;
  LazyList list;
  list.resize(300, 400);
  list.setCacheExtent(300);
  list.setEstimatedItemExtent(50);
  list.setBuilder([](int i) { return fixedItem(i, 50); });
  QList<int> built;
  QObject::connect(&list, &LazyList::itemBuilt, &list, [&](int index, QWidget*) { built.append(index); });
  list.setItemCount(500);
  list.show();
  // 400 px in view: items 0..8 (the ninth touches the edge); 300 px of cache below: 9..14.
  for (int i = 0; i <= 8; ++i) EXPECT_NE(list.itemWidget(i), nullptr) << i;
  EXPECT_LE(list.builtCount(), 10);
  const auto builtPerTurn = [&] {
    QList<int> perTurn;
    for (int turn = 0; turn < 50; ++turn) {
      const qsizetype before = built.size();
      QCoreApplication::sendPostedEvents(&list, QEvent::MetaCall);
      // The first pass may build nothing without ending the loop; after that, a pass without a
      // build means the cache is full. The cap of 50 passes keeps a list that goes on building
      // from hanging the test.
      if (built.size() == before && turn > 0) break;
      perTurn.append(int(built.size() - before));
    }
    return perTurn;
  };
  for (const int n : builtPerTurn()) EXPECT_LE(n, 1);
  EXPECT_EQ(list.builtCount(), 15);
  EXPECT_EQ(built.mid(9), QList<int>({9, 10, 11, 12, 13, 14})) << "nearest first";

  // Scrolled far: the new screenful at once, its cache above and below over the turns after.
  built.clear();
  list.jumpTo(10000);
  EXPECT_EQ(list.firstVisibleIndex(), 200);
  // In view, the edges touching: items 199..208.
  for (int i = 199; i <= 208; ++i) EXPECT_NE(list.itemWidget(i), nullptr) << i;
  EXPECT_LE(built.size(), 11);
  for (const int n : builtPerTurn()) EXPECT_LE(n, 1);
  // The cache reaches from 10000 - 300 = 9700, where item 194 starts, to 10400 + 300 = 10700,
  // where item 214 starts.
  for (int i = 194; i <= 214; ++i) EXPECT_NE(list.itemWidget(i), nullptr) << i;

  // All at once when asked for.
  list.setOffscreenBuildsPerTurn(0);
  // No turns are run after this jump, so both cache sides must be filled before it returns.
  list.jumpTo(20000);
  for (int i = 394; i <= 414; ++i) EXPECT_NE(list.itemWidget(i), nullptr) << i;
}

TEST(LazyListTest, VariableHeightsAndStableAnchorOnChangesAbove) {
  ManualAnimationClock clock;
  LazyList list;
  list.resize(200, 300);
  list.setEstimatedItemExtent(40);
  std::vector<int> heights(200);
  // Heights repeat 30, 40, 50, 60, 70 and average 50 against an estimate of 40: item 100 really
  // starts at 5000 where the estimate alone says 4000.
  for (int i = 0; i < 200; ++i) heights[size_t(i)] = 30 + (i % 5) * 10;
  list.setBuilder([&](int i) { return fixedItem(i, heights[size_t(i)]); });
  list.setItemCount(200);
  list.show();
  list.scrollToIndex(100, 0.0, 0);
  ASSERT_NE(list.itemWidget(100), nullptr);
  EXPECT_EQ(list.itemWidget(100)->y(), 0) << "scrollToIndex corrects for estimated lengths";
  QWidget* anchor = list.itemWidget(100);
  const int yBefore = anchor->y();
  // The builder reads this vector by reference, so it has to match the new indexes before the list
  // hears of the insertion. The three items add 210 px above the anchor, and item 100 becomes 103.
  heights.insert(heights.begin() + 10, 3, 70);
  list.insertItems(10, 3);
  EXPECT_EQ(list.itemWidget(103), anchor);
  EXPECT_EQ(anchor->y(), yBefore) << "insert above the viewport keeps the visible item in place";
  // Takes out 30 + 40 + 50 = 120 px above the anchor. The same widget pointer at index 100 shows
  // that it was kept, not rebuilt.
  heights.erase(heights.begin() + 5, heights.begin() + 8);
  list.removeItems(5, 3);
  EXPECT_EQ(list.itemWidget(100), anchor);
  EXPECT_EQ(anchor->y(), yBefore) << "removal above keeps it too";
}

TEST(LazyListTest, HorizontalAndMouseDragScrolls) {
  ManualAnimationClock clock;
  LazyList list(Qt::Horizontal);
  list.resize(300, 80);
  list.setBuilder([](int i) {
    auto* w = fixedItem(i, 80);
    w->setFixedWidth(100);
    return w;
  });
  list.setItemCount(50);
  list.show();
  Recorder rec(&list);
  drag(&list, {250, 40}, {50, 40});
  // The pointer travels 200 px to the left; the first kDragSlop of it only decides that this is a
  // drag and does not scroll.
  EXPECT_NEAR(list.position(), 200 - Scrollable::kDragSlop, 1.0);
  EXPECT_EQ(rec.count(ScrollNotification::Kind::Start), 1);
  EXPECT_EQ(rec.count(ScrollNotification::Kind::End), 1);
  ASSERT_FALSE(rec.all.empty());
  EXPECT_TRUE(rec.all[1].dragging);
  EXPECT_EQ(rec.all[1].metrics.axis, Qt::Horizontal);
}

TEST(LazyGridTest, BuildsVisibleTilesOfFixedHeight) {
  ManualAnimationClock clock;
  LazyGrid grid;
  grid.resize(752, 400);
  grid.setMinTileCrossExtent(360);
  grid.setSpacing(16, 16);
  grid.setTileExtent(200);
  grid.setCacheExtent(0);
  grid.setBuilder([](int i) { return fixedItem(i, 200); });
  grid.setItemCount(1000);
  grid.show();
  // Two columns leave (752 - 16) / 2 = 368 px per tile; three would leave (752 - 32) / 3 = 240,
  // under the minimum of 360. The second tile thus starts at 368 + 16 = 384.
  EXPECT_EQ(grid.columns(), 2);
  EXPECT_EQ(grid.builtCount(), 4);  // two rows touch the 400 px viewport
  ASSERT_NE(grid.itemWidget(1), nullptr);
  EXPECT_EQ(grid.itemWidget(1)->geometry(), QRect(384, 0, 368, 200));
  // Tile 501 is the second one in row 250, which starts at 250 * (200 + 16) = 54000.
  grid.scrollToIndex(501, 0.0, 0);
  ASSERT_NE(grid.itemWidget(501), nullptr);
  EXPECT_EQ(grid.itemWidget(501)->y(), 0);
  dorv::test::renderToPng(&grid, "ui_lazy_grid");
}

TEST(ScrollViewTest, NotificationsForWheelDragOverscrollAndDepth) {
  ManualAnimationClock clock;
  ScrollView view;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  QPushButton* last = nullptr;
  for (int i = 0; i < 30; ++i) layout->addWidget(last = new QPushButton(QStringLiteral("Button %1").arg(i)));
  view.setWidget(content);
  view.resize(200, 300);
  view.show();
  Recorder rec(&view);

  // Wheel: start, updates, end after the idle time of the driver clock.
  QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_GT(view.position(), 0);
  EXPECT_EQ(rec.count(ScrollNotification::Kind::End), 0);
  // This wheel event has no scroll phase to mark its end, so the end is reported after
  // kWheelIdleMs without another one; the extra 20 ms step past that limit.
  clock.advance(Scrollable::kWheelIdleMs + 20);
  EXPECT_EQ(rec.count(ScrollNotification::Kind::Start), 1);
  EXPECT_EQ(rec.count(ScrollNotification::Kind::End), 1);
  EXPECT_TRUE(rec.all.front().wheel);

  // Drag that starts on a button scrolls and does not click it.
  view.jumpTo(0);
  rec.all.clear();
  QPushButton* first = content->findChild<QPushButton*>();
  QSignalSpy clicked(first, &QPushButton::clicked);
  // The travel is 210 px upwards, so more than 150 remains after the slop. The button gets the
  // press first and must be let up again without a click once the drag takes over.
  drag(first, {20, 10}, {20, -200});  // button-local coordinates
  EXPECT_GT(view.position(), 150);
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_FALSE(first->isDown());

  // Dragging down at the top reports overscroll before the start.
  view.jumpTo(0);
  rec.all.clear();
  drag(&view, {100, 20}, {100, 140});
  EXPECT_EQ(view.position(), 0);
  ASSERT_GT(rec.count(ScrollNotification::Kind::Overscroll), 0);
  auto over = std::find_if(rec.all.begin(), rec.all.end(),
                           [](const auto& n) { return n.kind == ScrollNotification::Kind::Overscroll; });
  EXPECT_LT(over->overscroll, 0);
  EXPECT_TRUE(over->dragging);

  // Animated scroll to bring a child into view, stepped by hand.
  view.ensureVisible(last, 1.0, 300);
  EXPECT_TRUE(view.isAnimating());
  clock.advance(320);
  EXPECT_FALSE(view.isAnimating());
  // Alignment 1.0 ends the button at the viewport's end. The 300 here is the view's height, not
  // the duration passed above.
  EXPECT_DOUBLE_EQ(view.position(), view.offsetOf(last) + last->height() - 300);
  dorv::test::renderToPng(&view, "ui_scroll_view");
}

TEST(ScrollViewTest, ShortContentStillReportsDragAndNestedDepth) {
  ManualAnimationClock clock;
  ScrollView outer;
  auto* inner = new LazyList(Qt::Horizontal);
  inner->setFixedHeight(60);
  inner->setBuilder([](int i) {
    auto* w = fixedItem(i, 60);
    w->setFixedWidth(80);
    return w;
  });
  inner->setItemCount(20);
  outer.setWidget(inner);
  outer.resize(300, 200);
  outer.show();
  Recorder rec(&outer);
  // The recorder listens to the outer view alone, so what it gets here came up from the inner
  // list: depth 1 is one level of nesting, and source still names the list.
  drag(inner, {200, 30}, {20, 30});
  EXPECT_GT(inner->position(), 0);
  ASSERT_FALSE(rec.all.empty());
  EXPECT_EQ(rec.all.front().depth, 1);
  EXPECT_EQ(rec.all.front().source, inner);
  rec.all.clear();
  drag(&outer, {100, 150}, {100, 180});
  EXPECT_GT(rec.count(ScrollNotification::Kind::Overscroll), 0) << "content shorter than the view still scrolls";
}

TEST(AnimationDriverTest, ManualStepsSwitchOffAndTimers) {
  ManualAnimationClock clock;
  Animation a;
  std::vector<double> values;
  QObject::connect(&a, &Animation::valueChanged, [&](double v) { values.push_back(v); });
  a.start(0, 100, 160, QEasingCurve::Linear);
  clock.advance(80);
  EXPECT_NEAR(a.value(), 50, 0.01);
  clock.advance(100);
  EXPECT_FALSE(a.isRunning());
  EXPECT_EQ(a.value(), 100);
  // Two advances give at least ten values, so an advance has to walk through frames and not jump
  // to its end. Together they overshoot the 160 ms, yet the value ends at exactly 100.
  EXPECT_GE(values.size(), 10u);

  bool fired = false;
  const int id = AnimationDriver::instance().after(1000, [&] { fired = true; });
  clock.advance(999);
  EXPECT_FALSE(fired);
  clock.advance(16);
  EXPECT_TRUE(fired);
  // The driver is shared and the callback refers to a local, so nothing may stay registered past
  // this test, even if the expectation above failed.
  AnimationDriver::instance().cancel(id);

  AnimationDriver::instance().setAnimationsEnabled(false);
  QSignalSpy finished(&a, &Animation::finished);
  a.start(0, 10, 1000);
  EXPECT_EQ(a.value(), 10);
  EXPECT_EQ(finished.count(), 1);
  // The switch belongs to the shared driver; left off, it would carry over into later tests in the
  // same process.
  AnimationDriver::instance().setAnimationsEnabled(true);
}

TEST(ScrollViewTest, VerticalWheelOverHorizontalChildScrollsTheOuterView) {
  ManualAnimationClock clock;
  ScrollView outer;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* inner = new LazyList(Qt::Horizontal);
  inner->setFixedHeight(60);
  inner->setBuilder([](int i) {
    auto* w = fixedItem(i, 60);
    w->setFixedWidth(80);
    return w;
  });
  inner->setItemCount(20);
  layout->addWidget(inner);
  for (int i = 0; i < 20; ++i) layout->addWidget(fixedItem(i, 40));
  outer.setWidget(content);
  outer.resize(300, 200);
  outer.show();
  QWheelEvent wheel(QPointF(50, 30), inner->mapToGlobal(QPointF(50, 30)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Qt hands a real (spontaneous) wheel event that a widget ignored on to its parent.
  QApplication::sendEvent(inner, &wheel);
  EXPECT_FALSE(wheel.isAccepted());
  EXPECT_EQ(inner->position(), 0);
  // An event from sendEvent is not spontaneous, so Qt does not pass it on and the test does so by
  // hand. The accepted flag is set again because the inner list cleared it.
  wheel.accept();
  QApplication::sendEvent(&outer, &wheel);
  EXPECT_GT(outer.position(), 0);
  QWheelEvent sideways(QPointF(50, 30), inner->mapToGlobal(QPointF(50, 30)), QPoint(), QPoint(-120, 0), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(inner, &sideways);
  EXPECT_GT(inner->position(), 0);
}
