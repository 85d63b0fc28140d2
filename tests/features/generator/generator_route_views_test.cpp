// The generator screen's route views without the screen: the route band from a path in metres, the
// layers a route photo draws in each view, the jump and zone painters on a canvas, the click catcher
// as a table of pointer events, and the photo rectangle of a route page.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "features/generator/presentation/screens/generator_screen.h"
#include "features/generator/presentation/widgets/click_catcher.h"
#include "features/generator/presentation/widgets/route_band.h"
#include "features/generator/presentation/widgets/route_photo.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using core::PhotoView;
using Layers = RoutePhotoLayers;

// Metres to photo fractions, as a flat wall 4 m wide and 4 m high would map them.
QPointF flat(double mx, double s) { return QPointF(0.5 + mx / 4, 1 - s / 4); }

TEST(RouteBandOf, ThinsMapsAndFallsBack) {
  const auto constant = [](double) { return 0.3; };
  EXPECT_FALSE(RouteBand::of(flat, {}, constant));
  EXPECT_FALSE(RouteBand::of(flat, {{0, 1}}, constant));

  // Two points 3 cm apart: the second is appended after thinning.
  auto close = RouteBand::of(flat, {{0, 1}, {0, 1.03}}, constant);
  ASSERT_TRUE(close);
  ASSERT_EQ(close->line.size(), 2);
  EXPECT_EQ(close->line[1], flat(0, 1.03));
  EXPECT_EQ(close->outline.size(), 4);

  // Points closer than 5 cm to the last kept one are dropped.
  auto thinned = RouteBand::of(flat, {{0, 0}, {0, 0.02}, {0, 0.06}, {0, 0.08}, {0, 0.2}}, constant);
  ASSERT_TRUE(thinned);
  EXPECT_EQ(thinned->line.size(), 3);
  EXPECT_EQ(thinned->outline.size(), 2 * thinned->line.size());

  // Coinciding ends with everything else within 5 cm: two equal points whose normal is (1, 0).
  auto same = RouteBand::of(flat, {{0, 1}, {0.01, 1.01}, {0, 1}}, constant);
  ASSERT_TRUE(same);
  ASSERT_EQ(same->line.size(), 2);
  EXPECT_EQ(same->line[0], same->line[1]);
  EXPECT_EQ(same->outline[0], flat(0.3, 1));   // left edge: along +x
  EXPECT_EQ(same->outline[3], flat(-0.3, 1));  // right edge reversed

  // A zero-length path takes the start's half-width everywhere.
  std::vector<double> asked;
  auto zero = RouteBand::of(flat, {{0, 1}, {0, 1}}, [&](double t) {
    asked.push_back(t);
    return 0.1 + t;
  });
  ASSERT_TRUE(zero);
  EXPECT_EQ(asked, (std::vector<double>{0, 0}));

  // A vertical path: the normal points to -x (left of "up" in metres), widths follow t.
  auto up = RouteBand::of(flat, {{0, 0}, {0, 2}}, [](double t) { return 0.2 + 0.2 * t; },
                          {FootArea{{{0, 0}, {1, 0}, {1, 1}}, true}});
  ASSERT_TRUE(up);
  EXPECT_EQ(up->outline[0], flat(-0.2, 0));
  EXPECT_EQ(up->outline[1], flat(-0.4, 2));
  EXPECT_EQ(up->outline[2], flat(0.4, 2));
  ASSERT_EQ(up->areas.size(), 1);
  EXPECT_TRUE(up->areas[0].used);
  EXPECT_EQ(up->areas[0].polygon[1], flat(1, 0));
}

TEST(RoutePhotoLayersOf, EachViewDrawsItsLayers) {
  struct Case {
    const char* name;
    PhotoView view;
    bool focus, insights, holds, band, dyno;
    Layers::Veil veil;
    bool drawsBand, drawsHolds, emphasis;
    Layers::Dyno drawsDyno;
  } cases[] = {
      {"plain is the photo alone", PhotoView::plain, true, true, true, true, true, Layers::Veil::none, false, false,
       false, Layers::Dyno::none},
      {"the route view: holds and the hint", PhotoView::route, true, false, true, true, true, Layers::Veil::none, false,
       true, false, Layers::Dyno::hint},
      {"the route view with insights: still no band, the hint", PhotoView::route, true, true, true, true, true,
       Layers::Veil::none, false, true, false, Layers::Dyno::hint},
      {"dim50 with focus", PhotoView::dim50, true, false, true, true, true, Layers::Veil::focus, false, true, true,
       Layers::Dyno::hint},
      {"dim50 with focus but no holds: the plain veil", PhotoView::dim50, true, false, false, false, false,
       Layers::Veil::plain, false, false, false, Layers::Dyno::none},
      {"dim75 without focus", PhotoView::dim75, false, false, true, true, false, Layers::Veil::plain, false, true,
       false, Layers::Dyno::none},
      {"dim25 with insights: band and the detailed jump", PhotoView::dim25, false, true, true, true, true,
       Layers::Veil::plain, true, true, false, Layers::Dyno::detailed},
  };
  for (const Case& c : cases) {
    const Layers l = Layers::of(c.view, c.focus, c.insights, c.holds, c.band, c.dyno);
    EXPECT_EQ(l.veil, c.veil) << c.name;
    EXPECT_EQ(l.band, c.drawsBand) << c.name;
    EXPECT_EQ(l.holds, c.drawsHolds) << c.name;
    EXPECT_EQ(l.holdEmphasis, c.emphasis) << c.name;
    EXPECT_EQ(l.dyno, c.drawsDyno) << c.name;
  }
  EXPECT_EQ(Layers::of(PhotoView::dim75, false, false, true, false, false).dim, 0.75);
  EXPECT_EQ(Layers::of(PhotoView::route, false, false, true, false, false).dim, 0);
}

QImage canvas(int w = 200, int h = 200) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

int paintedPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

std::shared_ptr<const DynoInfo> jump(QPointF from, QPointF to, QList<QPointF> feet = {}) {
  auto d = std::make_shared<DynoInfo>();
  d->from = from;
  d->to = to;
  d->feet = std::move(feet);
  return d;
}

TEST(DynoPainterPaint, HintAndDetail) {
  // Ends under 4 px apart: the hint draws nothing; the detailed view draws its line and rings.
  {
    QImage image = canvas();
    QPainter p(&image);
    DynoPainter{jump({0.5, 0.5}, {0.51, 0.5}), false}.paint(p, QSizeF(200, 200));
    p.end();
    EXPECT_EQ(paintedPixels(image), 0);
  }
  {
    QImage image = canvas();
    QPainter p(&image);
    DynoPainter{jump({0.5, 0.5}, {0.51, 0.5}), true}.paint(p, QSizeF(200, 200));
    p.end();
    EXPECT_GT(paintedPixels(image), 0);
  }
  // A long hint: white dashes along the jump, with the shadowed label beside it.
  {
    QImage image = canvas();
    QPainter p(&image);
    DynoPainter{jump({0.1, 0.5}, {0.9, 0.5}), false}.paint(p, QSizeF(200, 200));
    p.end();
    const QColor dash = image.pixelColor(33, 100);
    EXPECT_GT(dash.alpha(), 200);
    EXPECT_GT(dash.red(), 200);
    EXPECT_EQ(image.pixelColor(100, 180).alpha(), 0) << "nothing far from the jump";
  }
  // Feet: only exactly two draw the line from the first foot to the launch hold.
  const auto lineBetweenFeetAndHand = [](QList<QPointF> feet) {
    QImage image = canvas();
    QPainter p(&image);
    DynoPainter{jump({0.5, 0.2}, {0.5, 0.05}, std::move(feet)), true}.paint(p, QSizeF(200, 200));
    p.end();
    // Half way between the first foot (0.2, 0.8) and the launch hold (0.5, 0.2).
    return image.pixelColor(70, 100).alpha() > 0;
  };
  EXPECT_FALSE(lineBetweenFeetAndHand({{0.2, 0.8}}));
  EXPECT_TRUE(lineBetweenFeetAndHand({{0.2, 0.8}, {0.8, 0.8}}));
  EXPECT_FALSE(lineBetweenFeetAndHand({{0.2, 0.8}, {0.8, 0.8}, {0.5, 0.9}}));
}

TEST(ZonesPainterPaint, StartZoneNeedsTwoLinesOrAnArea) {
  auto tpl = std::make_shared<WallTemplate>();
  tpl->top = ZoneLine{0.2, 0.2, false, true};
  tpl->startLo = ZoneLine{0.8, 0.8, false, true};
  const auto paint = [&] {
    QImage image = canvas();
    QPainter p(&image);
    ZonesPainter{tpl}.paint(p, QSizeF(200, 200));
    p.end();
    return image;
  };
  QImage one = paint();
  EXPECT_EQ(one.pixelColor(100, 150).alpha(), 0) << "one start line: no start zone";
  EXPECT_GT(one.pixelColor(100, 10).alpha(), 0) << "the top zone is drawn";
  tpl->startHi = ZoneLine{0.6, 0.6, false, true};
  QImage two = paint();
  const QColor start = two.pixelColor(100, 140);
  EXPECT_GT(start.alpha(), 0);
  EXPECT_GT(start.green(), start.red());
  EXPECT_FALSE(ZonesPainter::startZone(WallTemplate{}));

  // The path painter needs two points.
  QList<QPointF> points{{0.1, 0.1}};
  QImage image = canvas();
  QPainter p(&image);
  PathPainter{&points}.paint(p, QSizeF(200, 200));
  EXPECT_EQ(paintedPixels(image), 0);
  points.append({0.9, 0.9});
  PathPainter{&points}.paint(p, QSizeF(200, 200));
  p.end();
  EXPECT_GT(image.pixelColor(100, 100).alpha(), 200);
}

TEST(ClickCatcherPointers, ClicksAndTaps) {
  using K = ClickCatcher::Kind;
  using P = ClickCatcher::Phase;
  struct Case {
    const char* name;
    std::vector<ClickCatcher::Pointer> events;
    int fires;
  } cases[] = {
      {"a click",
       {{K::mouse, P::down, Qt::LeftButton, {0, 0}, {5, 5}, 0ms}, {K::mouse, P::up, {}, {12, 0}, {}, 600ms}},
       1},
      {"13 px away",
       {{K::mouse, P::down, Qt::LeftButton, {0, 0}, {5, 5}, 0ms}, {K::mouse, P::up, {}, {13, 0}, {}, 10ms}},
       0},
      {"601 ms",
       {{K::mouse, P::down, Qt::LeftButton, {0, 0}, {5, 5}, 0ms}, {K::mouse, P::up, {}, {0, 0}, {}, 601ms}},
       0},
      {"the secondary button",
       {{K::mouse, P::down, Qt::RightButton, {0, 0}, {5, 5}, 0ms}, {K::mouse, P::up, {}, {0, 0}, {}, 10ms}},
       0},
      {"two buttons",
       {{K::mouse, P::down, Qt::LeftButton | Qt::RightButton, {0, 0}, {}, 0ms}, {K::mouse, P::up, {}, {}, {}, 1ms}},
       0},
      {"cancelled",
       {{K::mouse, P::down, Qt::LeftButton, {0, 0}, {}, 0ms},
        {K::mouse, P::cancel},
        {K::mouse, P::up, {}, {}, {}, 1ms}},
       0},
      {"an up alone", {{K::mouse, P::up, {}, {}, {}, 1ms}}, 0},
      {"a touch tap, once",
       {{K::touch, P::down, Qt::LeftButton, {3, 3}, {3, 3}, 0ms}, {K::touch, P::up, {}, {4, 3}, {4, 3}, 900ms}},
       1},
      {"a stylus tap, once",
       {{K::stylus, P::down, Qt::LeftButton, {3, 3}, {3, 3}, 0ms}, {K::stylus, P::up, {}, {4, 3}, {4, 3}, 100ms}},
       1},
  };
  for (const Case& c : cases) {
    ClickCatcher catcher;
    int fired = 0;
    QPointF at;
    catcher.setOnTapAt([&](QPointF p) { at = p; });
    catcher.setOnTap([&] { ++fired; });
    for (const auto& e : c.events) catcher.handle(e);
    EXPECT_EQ(fired, c.fires) << c.name;
    if (fired && c.events.front().kind == K::mouse) {
      EXPECT_EQ(at, QPointF(5, 5)) << "at the press";
    }
    if (fired && c.events.front().kind == K::touch) {
      EXPECT_EQ(at, QPointF(4, 3)) << "at the tap";
    }
  }
}

// Counts the presses that reach it.
class PressCounter final : public QWidget {
 public:
  int presses = 0, releases = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    ++presses;
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST(ClickCatcherWidget, ClicksFireOnceAndTheChildSeesEverything) {
  auto* child = new PressCounter;
  ClickCatcher catcher(child);
  catcher.resize(80, 40);
  catcher.show();
  // Without a callback nothing fires and the child still sees the events.
  QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(child->presses, 1);
  EXPECT_EQ(child->releases, 1);
  int fired = 0;
  catcher.setOnTap([&] { ++fired; });
  QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(fired, 1);
  QTest::mouseClick(child, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(child->presses, 3);
  // A press the child leaves alone reaches the catcher too, and still counts once.
  auto* bare = new QWidget;
  ClickCatcher plain(bare);
  plain.resize(40, 40);
  plain.show();
  int plainFired = 0;
  plain.setOnTap([&] { ++plainFired; });
  QTest::mouseClick(bare, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(plainFired, 1);
}

TEST(RoutePageFit, LargestRectangleOfTheAspectInsideTheMargin) {
  const QRectF r = fitRect(QSizeF(416, 616), 0.75, 8);
  EXPECT_DOUBLE_EQ(r.width(), 400);
  EXPECT_DOUBLE_EQ(r.height(), 400 / 0.75);
  EXPECT_DOUBLE_EQ(r.center().x(), 208);
  EXPECT_DOUBLE_EQ(r.center().y(), 308);
  const QRectF wide = fitRect(QSizeF(1016, 316), 0.75, 8);
  EXPECT_DOUBLE_EQ(wide.height(), 300);
  EXPECT_DOUBLE_EQ(wide.width(), 225);
  WallTemplate unknown;
  unknown.photoW = 0;
  unknown.photoH = 4000;
  EXPECT_EQ(templateAspect(unknown), 0.75);
  unknown.photoW = 4000;
  unknown.photoH = 3000;
  EXPECT_DOUBLE_EQ(templateAspect(unknown), 4.0 / 3);
}

}  // namespace
}  // namespace dorv::generator
