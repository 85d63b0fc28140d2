// The wall page's search controller: showing and hiding the bar, the query, and the scroll
// watcher that shows the bar on a pull past the top and asks for more routes near and past the
// end; and the page's columns and side inset by window width.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>

#include "features/walls/presentation/widgets/route_search_controller.h"

#include "core/providers/device_providers.h"
#include "platform/device/haptics.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/scrollable.h"

namespace dorv::walls {
namespace {

using platform::ui::ScrollNotification;
using Kind = ScrollNotification::Kind;

ScrollNotification scroll(Kind kind, double pixels, double maxExtent, double delta = 0, double overscroll = 0,
                          bool dragging = true) {
  ScrollNotification n;
  n.kind = kind;
  n.metrics.pixels = pixels;
  n.metrics.maxExtent = maxExtent;
  n.metrics.viewportExtent = 600;
  n.delta = delta;
  n.overscroll = overscroll;
  n.dragging = dragging;
  return n;
}

TEST(RouteSearchController, ShowHideAndQuery) {
  platform::device::RecordingHaptics haptics;
  platform::state::ProviderScope page(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{core::hapticsProvider.overrideWithValue(
          std::shared_ptr<platform::device::Haptics>(std::shared_ptr<void>(), &haptics))}));
  RouteSearchController c(&page);
  QLineEdit field;
  c.attachField(&field);
  QSignalSpy changed(&c, &RouteSearchController::changed);

  c.hide();  // hidden and empty: nothing
  EXPECT_EQ(changed.count(), 0);
  c.show();
  c.show();  // already shown: no second click, nobody told
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(haptics.performed.size(), 1);

  c.setQuery("   ");
  EXPECT_TRUE(c.visible());
  EXPECT_FALSE(c.isSearching());  // white space does not search
  c.setQuery("   ");
  EXPECT_EQ(changed.count(), 2);
  c.setQuery("crimp");
  EXPECT_TRUE(c.isSearching());

  field.setText("crimp");
  c.clear();
  EXPECT_TRUE(c.visible());
  EXPECT_EQ(c.query(), "");
  EXPECT_EQ(field.text(), "");

  field.setText("slab");
  c.setQuery("slab");
  c.hide();
  EXPECT_FALSE(c.visible());
  EXPECT_EQ(c.query(), "");
  EXPECT_EQ(field.text(), "");
  EXPECT_FALSE(field.hasFocus());
}

TEST(RouteSearchController, PullPastTheTopShowsTheBar) {
  struct Case {
    const char* name;
    std::vector<ScrollNotification> steps;
    bool shown;
  };
  const Case cases[] = {
      {"56 px pulled in one drag",
       {scroll(Kind::Overscroll, 0, 2000, 0, -30), scroll(Kind::Overscroll, 0, 2000, 0, -26)},
       true},
      {"55 px, released, then 10 px",
       {scroll(Kind::Overscroll, 0, 2000, 0, -55), scroll(Kind::End, 0, 2000), scroll(Kind::Start, 0, 2000),
        scroll(Kind::Overscroll, 0, 2000, 0, -10)},
       false},
      {"not dragging (a fling)", {scroll(Kind::Overscroll, 0, 2000, 0, -80, false)}, false},
      {"a bouncing pull 56 px before the top", {scroll(Kind::Update, -56, 2000, -56)}, true},
  };
  for (const Case& c : cases) {
    RouteSearchController controller;
    for (const ScrollNotification& n : c.steps) EXPECT_FALSE(controller.onScroll(n)) << c.name;
    EXPECT_EQ(controller.visible(), c.shown) << c.name;
  }
  // Nested and horizontal scrolling never count.
  RouteSearchController controller;
  ScrollNotification nested = scroll(Kind::Overscroll, 0, 2000, 0, -100);
  nested.depth = 1;
  ScrollNotification sideways = scroll(Kind::Overscroll, 0, 2000, 0, -100);
  sideways.metrics.axis = Qt::Horizontal;
  controller.onScroll(nested);
  controller.onScroll(sideways);
  EXPECT_FALSE(controller.visible());
  EXPECT_EQ(controller.loadMoreTicks(), 0);
}

TEST(RouteSearchController, MoreRoutesNearAndPastTheEnd) {
  RouteSearchController c;
  // Near the end of an unchanged list: one request, however often the user comes back.
  c.onScroll(scroll(Kind::Update, 1750, 2000, 10));
  c.onScroll(scroll(Kind::Update, 1700, 2000, -50));
  c.onScroll(scroll(Kind::Update, 1800, 2000, 100));
  EXPECT_EQ(c.loadMoreTicks(), 1);
  // The list grew: one more.
  c.onScroll(scroll(Kind::Update, 3800, 4000, 100));
  EXPECT_EQ(c.loadMoreTicks(), 2);
  // Moving away from the end asks for nothing.
  c.onScroll(scroll(Kind::Update, 5790, 6000, -10));
  EXPECT_EQ(c.loadMoreTicks(), 2);

  // A clamping drag past the end: every 48 px make one request.
  RouteSearchController clamping;
  clamping.onScroll(scroll(Kind::Start, 2000, 2000));
  for (int i = 0; i < 4; ++i) clamping.onScroll(scroll(Kind::Overscroll, 2000, 2000, 0, 24));
  EXPECT_EQ(clamping.loadMoreTicks(), 2);
  // A bouncing drag: one request however far it goes.
  RouteSearchController bouncing;
  bouncing.onScroll(scroll(Kind::Start, 2000, 2000));
  for (double beyond : {20.0, 48.0, 70.0, 100.0}) bouncing.onScroll(scroll(Kind::Update, 2000 + beyond, 2000, -1));
  EXPECT_EQ(bouncing.loadMoreTicks(), 1);
  // The bar shown or not, the bottom is watched.
  bouncing.show();
  bouncing.onScroll(scroll(Kind::End, 2000, 2000));
  bouncing.onScroll(scroll(Kind::Update, 2050, 2000, -1));
  EXPECT_EQ(bouncing.loadMoreTicks(), 2);
}

TEST(RouteSearchController, ColumnsAndSideInsetByWidth) {
  struct Case {
    double width;
    int columns;
    double side;
  };
  const Case cases[] = {{600, 1, 16},  {887, 1, 33.5}, {888, 2, 16}, {1323, 2, 16},
                        {1324, 3, 16}, {1760, 4, 16},  {0, 1, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(wallColumns(c.width), c.columns) << c.width;
    EXPECT_DOUBLE_EQ(wallSide(c.width), c.side) << c.width;
  }
}

}  // namespace
}  // namespace dorv::walls
