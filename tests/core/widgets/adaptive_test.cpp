/*
 * Checks the layout arithmetic for card grids, side padding and the desktop frame. The grid and
 * padding are computed from a width alone. The frame places a rail beside the page, and widgets
 * inside the page then ask for their width and padding, which must follow the space left by the
 * rail and not the window.
 */
#include "core/widgets/adaptive.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace dorv::core;

namespace {

TEST(CardGridTest, ColumnsByWidth) {
  struct Case {
    double width;
    int columns;
  };
  // Columns are at least 360 px wide with gaps of 16: two need 2 * 360 + 16 = 736 and three need
  // 1112. Zero and negative widths still give one column.
  const Case cases[] = {{0, 1}, {-5, 1}, {359, 1}, {735, 1}, {736, 2}, {1111, 2}, {1112, 3}, {1500, 4}};
  for (const Case& c : cases) EXPECT_EQ(cardGrid(c.width, 200).columns, c.columns) << c.width;
  const CardGridLayout g = cardGrid(736, 120);
  EXPECT_DOUBLE_EQ(g.cellWidth, 360);
  // Index 3 is the second column of the second row: x = 360 + 16 and y = 120 + 16. Three cards
  // also fill two rows, so the height is 2 * 120 + 16 = 256.
  EXPECT_EQ(g.cellRect(3), QRectF(376, 136, 360, 120));
  EXPECT_DOUBLE_EQ(g.heightFor(3), 256);
}

TEST(SidePaddingTest, CentresContent) {
  EXPECT_DOUBLE_EQ(contentSidePadding(808), 16);
  // Content is centred within 1100 px by default: (1308 - 1100) / 2 = 104. The padding has a
  // minimum of 16, so 3031 with a limit of 3000 gives 16 and not 15.5.
  EXPECT_DOUBLE_EQ(contentSidePadding(1308), 104);
  EXPECT_DOUBLE_EQ(contentSidePadding(3031, 3000), 16);
  EXPECT_DOUBLE_EQ(contentSidePadding(3100, 3000), 50);
}

TEST(DesktopFrameTest, RailFromNineHundredPixelsWhileTheShellIsShown) {
  struct Case {
    const char* name;
    int window;
    bool shellShown;
    int pageWidth;
    bool rail;
    bool desktopLayout;
    bool wide;
    double padding;
  };
  // The rail takes 92 px, so a 900 px window leaves 808. It needs both the shell and the width,
  // while the desktop layout also holds at 1200 px without the shell.
  const Case cases[] = {
      {"899 px, phone layout", 899, true, 899, false, false, true, 16},
      {"900 px with the shell", 900, true, 808, true, true, true, 16},
      {"1400 px with the shell", 1400, true, 1308, true, true, true, 104},
      {"1200 px without the shell", 1200, false, 1200, false, true, true, 50},
      {"600 px", 600, false, 600, false, false, false, 16},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.resize(c.window, 700);
    auto* frame = new DesktopFrame(nullptr, &window);
    auto* rail = new QWidget;
    frame->setRail(rail);
    auto* page = new QWidget;
    auto* inner = new QWidget(page);
    frame->setChild(page);
    frame->setShellNavPresent(c.shellShown);
    frame->setGeometry(0, 0, c.window, 700);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(page->width(), c.pageWidth) << c.name;
    EXPECT_EQ(rail->isVisibleTo(frame), c.rail) << c.name;
    if (c.rail) {
      EXPECT_EQ(rail->geometry(), QRect(0, 0, 92, 700)) << c.name;
    }
    EXPECT_EQ(DesktopLayout::of(inner), c.desktopLayout) << c.name;
    EXPECT_DOUBLE_EQ(Adaptive::screenWidth(inner), c.pageWidth) << c.name;
    EXPECT_EQ(Adaptive::isWide(inner), c.wide) << c.name;
    EXPECT_DOUBLE_EQ(contentSidePadding(inner), c.padding) << c.name;
  }
}

TEST(DesktopFrameTest, LeavingTheShellRemovesTheRailAtOnce) {
  QWidget window;
  auto* frame = new DesktopFrame(nullptr, &window);
  auto* page = new QWidget;
  frame->setChild(page);
  frame->setRail(new QWidget);
  frame->setGeometry(0, 0, 1000, 600);
  frame->setShellNavPresent(true);
  EXPECT_EQ(page->width(), 908);
  frame->setShellNavPresent(false);
  // No events are processed in between, so the setter itself must resize the page.
  EXPECT_EQ(page->width(), 1000);
}

}  // namespace
