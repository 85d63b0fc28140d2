#include "features/routes/presentation/editor/hold_overlay_painters.h"

#include "features/routes/domain/hold_marks.h"
#include "features/routes/domain/hold_colours.h"
#include "features/routes/presentation/editor/hold_editor_painters.h"
#include "platform/ui/zoom_pan_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

namespace dorv::routes::editor {
namespace {
using holddetect::ScannedHold;

const QColor kWall(128, 128, 128);

RoutePoint hold(double x, double y, HoldType type = HoldType::movement, HoldMarkerSize size = HoldMarkerSize::large) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.type = type;
  p.size = size;
  return p;
}

RoutePoint outlinedHold(double cx, double cy, double half, HoldType type = HoldType::movement) {
  RoutePoint p = hold(cx, cy, type, HoldMarkerSize::medium);
  // An octagon around the centre.
  QList<double> o;
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    o << cx + half * std::cos(a) << cy + half * std::sin(a);
  }
  p.outline = o;
  return p;
}

// Renders on a grey canvas of the given size, optionally zoomed by the painter's transform.
QImage render(QSize size, const std::function<void(QPainter&, QSizeF)>& paint, double zoom = 1, QPointF pan = {}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(kWall);
  QPainter p(&image);
  p.translate(pan);
  p.scale(zoom, zoom);
  paint(p, QSizeF(size) / zoom);
  return image;
}

double colourDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour `colour` at `opacity` over the grey wall (or another colour under it).
QColor over(QColor colour, double opacity, QColor under = kWall) {
  auto mix = [&](int c, int w) { return int(std::lround(c * opacity + w * (1 - opacity))); };
  return QColor(mix(colour.red(), under.red()), mix(colour.green(), under.green()), mix(colour.blue(), under.blue()));
}

TEST(HoldOutlinePath, MarkersTrianglesAndClosedCurves) {
  RoutePoint four = hold(0.5, 0.5);
  four.outline = QList<double>{0.1, 0.1, 0.9, 0.1};
  RoutePoint five = hold(0.5, 0.5);
  five.outline = QList<double>{0.1, 0.1, 0.9, 0.1, 0.5};
  RoutePoint triangle = hold(0.5, 0.5);
  triangle.outline = QList<double>{0.2, 0.2, 0.8, 0.2, 0.5, 0.8};
  EXPECT_FALSE(holdOutlinePath(hold(0.5, 0.5), QSizeF(100, 100)));
  EXPECT_FALSE(holdOutlinePath(four, QSizeF(100, 100))) << "4 numbers draw a marker";
  EXPECT_FALSE(holdOutlinePath(five, QSizeF(100, 100))) << "5 numbers draw a marker";
  const auto path = holdOutlinePath(triangle, QSizeF(100, 200));
  ASSERT_TRUE(path);
  // It starts at the first edge's midpoint and passes through the other two (the ends of its curves).
  const QPointF midpoints[] = {{50, 40}, {65, 100}, {35, 100}};
  EXPECT_EQ(QPointF(path->elementAt(0)), midpoints[0]);
  // Each quadratic curve becomes a cubic of three elements; the third is its end point.
  ASSERT_GE(path->elementCount(), 10);
  EXPECT_EQ(QPointF(path->elementAt(3)), midpoints[1]);
  EXPECT_EQ(QPointF(path->elementAt(6)), midpoints[2]);
  EXPECT_EQ(QPointF(path->elementAt(9)), midpoints[0]) << "the last segment ends where the path began";
  // Pulled towards the vertices, inside the triangle's box, around its centre.
  EXPECT_TRUE(path->contains(QPointF(50, 80)));
  EXPECT_TRUE(QRectF(20, 40, 60, 120).contains(path->boundingRect()));
}

TEST(GrowPath, ScalesAboutTheCentreOfItsBox) {
  QPainterPath square;
  square.addRect(10, 10, 20, 20);
  EXPECT_FALSE(growPath(std::nullopt, 1.35));
  EXPECT_EQ(growPath(square, 1)->boundingRect(), square.boundingRect());
  const QRectF grown = growPath(square, 1.5)->boundingRect();
  EXPECT_NEAR(grown.left(), 5, 1e-9);
  EXPECT_NEAR(grown.width(), 30, 1e-9);
  EXPECT_EQ(grown.center(), square.boundingRect().center());
}

TEST(HoldMarks, SizeAndStrokeFactors) {
  struct Case {
    HoldMarkerSize size;
    double factor, stroke;
  };
  const Case cases[] = {
      {HoldMarkerSize::small, 0.45, 0.85}, {HoldMarkerSize::medium, 0.75, 0.85}, {HoldMarkerSize::large, 1.5, 1.2}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(holdSizeFactor(c.size), c.factor) << holdMarkerSizeName(c.size).toStdString();
    EXPECT_DOUBLE_EQ(holdStrokeFactor(c.size), c.stroke) << holdMarkerSizeName(c.size).toStdString();
  }
  EXPECT_EQ(holdTypeRgb(HoldType::start), 0xFF00C853u);
  EXPECT_EQ(holdTypeRgb(HoldType::movement), 0xFF1A73E8u);
  EXPECT_EQ(holdTypeRgb(HoldType::top), 0xFFFFB300u);
  EXPECT_EQ(holdTypeRgb(HoldType::feet), 0xFF546E7Au);
  EXPECT_EQ(holdTypeRgb(HoldType::zone), 0xFF9C27B0u);
  EXPECT_EQ(holdTypeRgb(HoldType::forbidden), 0xFFE53935u);
}

// The overlay of route photos at radius 9, stroke 2: a large marker has radius 13.5, ring 2.4.
ReadOnlyHoldOverlayPainter readOnly(QList<RoutePoint> points, bool focus = false) {
  ReadOnlyHoldOverlayPainter painter;
  painter.points = std::move(points);
  painter.grow = focus ? 1.35 : 1;
  painter.glow = focus;
  return painter;
}

TEST(ReadOnlyHoldOverlayPainter, RingFillAndShadowOfEveryType) {
  for (const HoldType type :
       {HoldType::start, HoldType::movement, HoldType::top, HoldType::zone, HoldType::forbidden}) {
    const auto painter = readOnly({hold(0.5, 0.5, type)});
    const QImage image = render(QSize(100, 100), [&](QPainter& p, QSizeF s) { painter.paint(p, s); });
    const std::string name = holdTypeName(type).toStdString();
    // The ring (radius 13.5, width 2.4) has the type's colour.
    EXPECT_LT(colourDistance(image.pixelColor(50 + 13, 50), holdTypeColour(type)), 40) << name;
    // The fill is the colour at 0.45 over the wall under the marker's shadow (black at 0.22).
    EXPECT_LT(colourDistance(image.pixelColor(50, 50), over(holdTypeColour(type), 0.45, over(Qt::black, 0.22))), 12)
        << name;
    // Far away nothing is drawn.
    EXPECT_EQ(image.pixelColor(5, 5), kWall) << name;
    // The soft shadow falls below the marker, darker than the wall.
    EXPECT_LT(image.pixelColor(50, 50 + 16).lightness(), kWall.lightness()) << name;
  }
  // Feet: a dark ring and a white halo around it.
  const auto feet = readOnly({hold(0.5, 0.5, HoldType::feet)});
  const QImage image = render(QSize(100, 100), [&](QPainter& p, QSizeF s) { feet.paint(p, s); });
  EXPECT_LT(colourDistance(image.pixelColor(50 + 13, 50), QColor::fromRgba(kFeetInkRgb)), 60);
  EXPECT_GT(image.pixelColor(50 + 16, 50).lightness(), kWall.lightness() + 20) << "white halo";
}

TEST(ReadOnlyHoldOverlayPainter, OutlinedHoldIsFilledAndStroked) {
  // An octagon of half-size 0.2 on a 100 px canvas.
  const auto painter = readOnly({outlinedHold(0.5, 0.5, 0.2, HoldType::zone)});
  const QImage image = render(QSize(100, 100), [&](QPainter& p, QSizeF s) { painter.paint(p, s); });
  const QPainterPath path = *holdOutlinePath(painter.points[0], QSizeF(100, 100));
  // The path's leftmost point lies on the outline's stroke.
  const QRectF box = path.boundingRect();
  EXPECT_LT(colourDistance(image.pixelColor(int(box.left() + 0.5), 50), holdTypeColour(HoldType::zone)), 50);
  EXPECT_LT(colourDistance(image.pixelColor(50, 50), over(holdTypeColour(HoldType::zone), 0.45)), 12);
}

TEST(ReadOnlyHoldOverlayPainter, FocusModeGlowsOutsideWithoutFill) {
  // Grown by 1.35: radius 13.5 * 1.35 = 18.2.
  const auto painter = readOnly({hold(0.5, 0.5, HoldType::start)}, true);
  const QImage image = render(QSize(100, 100), [&](QPainter& p, QSizeF s) { painter.paint(p, s); });
  EXPECT_EQ(image.pixelColor(50, 50), kWall) << "no fill, no dark shadow inside";
  EXPECT_LT(colourDistance(image.pixelColor(50 + 18, 50), holdTypeColour(HoldType::start)), 40) << "grown ring";
  // Just outside the ring the colour glows (tinted towards green), and never darker than the wall.
  const QColor outside = image.pixelColor(50 + 22, 50);
  EXPECT_GT(outside.green() - outside.red(), 8) << "outer glow";
  EXPECT_LT(colourDistance(image.pixelColor(50 + 12, 50), kWall), 6) << "the glow is erased inside the hold";
  EXPECT_LT(colourDistance(image.pixelColor(50, 50 + 24), image.pixelColor(50, 50 - 25)), 3)
      << "no shadow offset below the hold";

  // Feet in focus mode: no glow, a stroked white halo, no fill.
  const auto feet = readOnly({hold(0.5, 0.5, HoldType::feet)}, true);
  const QImage f = render(QSize(100, 100), [&](QPainter& p, QSizeF s) { feet.paint(p, s); });
  EXPECT_EQ(f.pixelColor(50, 50), kWall);
  EXPECT_GT(f.pixelColor(50 + 20, 50).lightness(), kWall.lightness() + 10) << "halo at radius 18.2 + 2";
}

TEST(ReadOnlyHoldOverlayPainter, StaysCrispWhenZoomed) {
  // At zoom 4 the ring (2.4 px) is 9.6 device pixels wide: its middle is the full colour, and the
  // edge from wall to ring takes no more than a few device pixels.
  const auto painter = readOnly({hold(0.5, 0.5, HoldType::movement)});
  const QImage image = render(
      QSize(400, 400), [&](QPainter& p, QSizeF) { painter.paint(p, QSizeF(100, 100)); }, 4);
  const QColor ring = holdTypeColour(HoldType::movement);
  // The ring spans 49.2..58.8 device pixels from the centre: full colour across its middle, and
  // two pixels inside its inner edge the fill already.
  for (int x = 200 + 51; x <= 200 + 57; ++x) EXPECT_LT(colourDistance(image.pixelColor(x, 200), ring), 15) << x;
  EXPECT_GT(colourDistance(image.pixelColor(200 + 47, 200), ring), 60) << "ring edges are sharp at zoom 4";
}

TEST(ReadOnlyHoldOverlayPainter, MarkerShadowsAreMadeOnceAndHiddenOutlinesCostNothing) {
  // 81 large markers on a grid of whole pixels over a 400 x 400 canvas: one shadow picture for
  // all of them, made once for each zoom.
  QList<RoutePoint> markers;
  for (int i = 0; i < 81; ++i) markers.append(hold(0.05 + 0.9 * (i % 9) / 8.0, 0.05 + 0.9 * (i / 9) / 8.0));
  const auto painter = readOnly(markers);
  resetOverlayLayerStats();
  render(QSize(400, 400), [&](QPainter& p, QSizeF) { painter.paint(p, QSizeF(400, 400)); });
  EXPECT_EQ(overlayLayerStats().layers, 1) << "one shadow for every marker of a size";
  render(QSize(400, 400), [&](QPainter& p, QSizeF) { painter.paint(p, QSizeF(400, 400)); });
  EXPECT_EQ(overlayLayerStats().layers, 1) << "and not again on the next frame";
  render(
      QSize(400, 400), [&](QPainter& p, QSizeF) { painter.paint(p, QSizeF(400, 400)); }, 4);
  EXPECT_EQ(overlayLayerStats().layers, 2) << "a new zoom blurs at its own resolution";

  // Outlined holds are blurred one by one, and only those that can show: at zoom 4 the view
  // shows a 100 x 100 quarter of the canvas.
  QList<RoutePoint> outlined;
  for (int i = 0; i < 81; ++i)
    outlined.append(outlinedHold(0.05 + 0.9 * (i % 9) / 8.0, 0.05 + 0.9 * (i / 9) / 8.0, 0.02));
  const auto outlines = readOnly(outlined);
  resetOverlayLayerStats();
  render(QSize(400, 400), [&](QPainter& p, QSizeF) { outlines.paint(p, QSizeF(400, 400)); });
  EXPECT_EQ(overlayLayerStats().layers, 81);
  resetOverlayLayerStats();
  render(
      QSize(400, 400), [&](QPainter& p, QSizeF) { outlines.paint(p, QSizeF(400, 400)); }, 4);
  const OverlayLayerStats zoomed = overlayLayerStats();
  EXPECT_GT(zoomed.layers, 0);
  EXPECT_LE(zoomed.layers, 9) << "only the shadows that can show (and those within a blur's reach)";
  EXPECT_LE(zoomed.largestBytes, qint64(4) * 400 * 400) << "never larger than the view and the blur's reach";
}

TEST(HoldOverlayPainter, SoftShadowAndMarksOfTheThumbnail) {
  HoldOverlayPainter painter;
  painter.points = {hold(0.5, 0.5, HoldType::top), outlinedHold(0.2, 0.2, 0.1, HoldType::feet)};
  painter.radius = 8;
  painter.strokeWidth = 2;
  painter.shadowBlur = 1.2;
  painter.shadowOpacity = 0.5;
  const QImage image = render(QSize(100, 100), [&](QPainter& p, QSizeF s) { painter.paint(p, s); });
  // Large marker: radius 12, ring 2.4 in the top colour.
  EXPECT_LT(colourDistance(image.pixelColor(50 + 12, 50), holdTypeColour(HoldType::top)), 40);
  EXPECT_LT(image.pixelColor(50, 50 + 14).lightness(), kWall.lightness() - 3) << "shadow below";
  // Feet are drawn like every other type here: in their own colour.
  const QRectF box = holdOutlinePath(painter.points[1], QSizeF(100, 100))->boundingRect();
  EXPECT_LT(colourDistance(image.pixelColor(int(box.left() + 0.5), 20), holdTypeColour(HoldType::feet)), 40);
}

TEST(FocusDimPainter, HolesAtTheHoldsInADarkenedPhoto) {
  const auto paintWith = [](FocusDimPainter painter) {
    return render(QSize(100, 100), [&](QPainter& p, QSizeF s) { painter.paint(p, s); });
  };
  // Dim 0 paints nothing.
  EXPECT_EQ(paintWith({{hold(0.5, 0.5)}, 0, 9, 1.35}), render(QSize(100, 100), [](QPainter&, QSizeF) {}));
  // No points: the whole photo darkens.
  const QImage all = paintWith({{}, 0.5, 9, 1.35});
  EXPECT_LT(colourDistance(all.pixelColor(50, 50), QColor(64, 64, 64)), 4);
  EXPECT_LT(colourDistance(all.pixelColor(0, 0), QColor(64, 64, 64)), 4);
  // A marker (radius 13.5 x 1.35 = 18.2) and an outlined hold: clear holes, dark elsewhere.
  const QImage holes = paintWith({{hold(0.3, 0.3), outlinedHold(0.7, 0.7, 0.1)}, 0.75, 9, 1.35});
  EXPECT_EQ(holes.pixelColor(30, 30), kWall);
  EXPECT_EQ(holes.pixelColor(30 + 16, 30), kWall) << "the hole is a little larger than the hold";
  EXPECT_EQ(holes.pixelColor(70, 70), kWall);
  EXPECT_EQ(holes.pixelColor(70 + 11, 70), kWall) << "outline (about 9.6 px) grown by 1.35";
  EXPECT_LT(colourDistance(holes.pixelColor(90, 10), QColor(32, 32, 32)), 4);
}

TEST(OverlayPainters, RepaintWhenTheirInputsChange) {
  const QList<RoutePoint> list{hold(0.5, 0.5)};
  QList<RoutePoint> equalCopy = list;
  equalCopy.detach();
  HoldOverlayPainter h{list, 3.2, 1.1, 1.2, 0.18, 0.45};
  struct Case {
    const char* name;
    bool repaint;
    bool expected;
  };
  auto withH = [&](auto change) {
    HoldOverlayPainter other = h;
    change(other);
    return other.shouldRepaint(h);
  };
  ReadOnlyHoldOverlayPainter r = readOnly(list);
  auto withR = [&](auto change) {
    ReadOnlyHoldOverlayPainter other = r;
    change(other);
    return other.shouldRepaint(r);
  };
  FocusDimPainter d{list, 0.5, 9, 1.35};
  auto withD = [&](auto change) {
    FocusDimPainter other = d;
    change(other);
    return other.shouldRepaint(d);
  };
  const Case cases[] = {
      {"thumb: same list", withH([](auto&) {}), false},
      {"thumb: an equal but different list", withH([&](auto& o) { o.points = equalCopy; }), true},
      {"thumb: radius", withH([](auto& o) { o.radius = 4; }), true},
      {"thumb: stroke", withH([](auto& o) { o.strokeWidth = 2; }), true},
      {"thumb: blur", withH([](auto& o) { o.shadowBlur = 2; }), true},
      {"thumb: shadow opacity", withH([](auto& o) { o.shadowOpacity = 0.3; }), true},
      {"thumb: fill opacity alone", withH([](auto& o) { o.fillOpacity = 0.3; }), false},
      {"photo: same", withR([](auto&) {}), false},
      {"photo: grow", withR([](auto& o) { o.grow = 1.35; }), true},
      {"photo: glow", withR([](auto& o) { o.glow = true; }), true},
      {"photo: other list", withR([&](auto& o) { o.points = equalCopy; }), true},
      {"photo: radius alone", withR([](auto& o) { o.radius = 5; }), false},
      {"dim: same", withD([](auto&) {}), false},
      {"dim: amount", withD([](auto& o) { o.dim = 0.25; }), true},
      {"dim: radius", withD([](auto& o) { o.radius = 8; }), true},
      {"dim: other list", withD([&](auto& o) { o.points = equalCopy; }), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.repaint, c.expected) << c.name;
}

TEST(EditorPainters, HoldsScansAndTheLasso) {
  platform::ui::ZoomPanView view;
  view.resize(100, 100);
  view.setContentSize(QSizeF(100, 100));
  view.setScaleLimits(1, 10);

  // An overlapping medium marker is red whatever its type; the dragged one carries a white cross.
  detail::HoldPainter holds{{hold(0.3, 0.3, HoldType::start, HoldMarkerSize::medium),
                             hold(0.7, 0.7, HoldType::start, HoldMarkerSize::medium)},
                            &view,
                            1,
                            std::make_shared<const QSet<int>>(QSet<int>{0})};
  const QImage image = render(QSize(100, 100), [&](QPainter& p, QSizeF s) { holds.paint(p, s); });
  EXPECT_LT(colourDistance(image.pixelColor(30 + 6, 30), QColor::fromRgba(kOverlapRgb)), 60) << "overlap in red";
  EXPECT_LT(colourDistance(image.pixelColor(70 + 6, 70), holdTypeColour(HoldType::start)), 60);
  EXPECT_GT(image.pixelColor(70, 70).lightness(), 200) << "the dragged hold's cross";

  // Detected outlines: white over black, never filled.
  ScannedHold scan;
  scan.points = *outlinedHold(0.5, 0.5, 0.3).outline;
  scan.centerX = scan.centerY = 0.5;
  detail::ScanPainter scans{{scan}, &view};
  const QImage s = render(QSize(100, 100), [&](QPainter& p, QSizeF size) { scans.paint(p, size); });
  EXPECT_EQ(s.pixelColor(50, 50), kWall);
  const QRectF box = holdOutlinePath(outlinedHold(0.5, 0.5, 0.3), QSizeF(100, 100))->boundingRect();
  EXPECT_GT(s.pixelColor(int(box.left() + 0.5), 50).lightness(), kWall.lightness());

  // The lasso: nothing for one point, a segment for two.
  detail::LassoStroke stroke;
  detail::StrokePainter lasso{&stroke, &view};
  const QImage blank = render(QSize(100, 100), [](QPainter&, QSizeF) {});
  stroke.setValue(QList<double>{0.5, 0.5});
  EXPECT_EQ(render(QSize(100, 100), [&](QPainter& p, QSizeF size) { lasso.paint(p, size); }), blank);
  stroke.setValue(QList<double>{0.2, 0.5, 0.8, 0.5});
  const QImage line = render(QSize(100, 100), [&](QPainter& p, QSizeF size) { lasso.paint(p, size); });
  EXPECT_EQ(line.pixelColor(50, 50), QColor(Qt::white));
  EXPECT_LT(line.pixelColor(50, 52).lightness(), kWall.lightness()) << "black under the white stroke";
}

TEST(EditorPainters, WidthsFollowTheZoom) {
  platform::ui::ZoomPanView view;
  view.resize(400, 400);
  view.setContentSize(QSizeF(100, 100));
  view.setScaleLimits(1, 10);
  detail::LassoStroke stroke;
  stroke.setValue(QList<double>{0.1, 0.5, 0.9, 0.5});
  detail::StrokePainter lasso{&stroke, &view};
  // The number of white device pixels across the lasso stays the same at zoom 1 and 4.
  auto whiteAcross = [&](double zoom) {
    view.setTransform(zoom, QPointF());
    EXPECT_DOUBLE_EQ(detail::editorZoom(&view), zoom);
    const QImage image = render(
        QSize(400, 400), [&](QPainter& p, QSizeF) { lasso.paint(p, QSizeF(100, 100)); }, zoom);
    int white = 0;
    const int x = int(30 * zoom);
    for (int y = 0; y < 400; ++y)
      if (image.pixelColor(x, y).lightness() > 230) ++white;
    return white;
  };
  EXPECT_EQ(whiteAcross(1), whiteAcross(4));
  view.setTransform(12, QPointF());
  EXPECT_DOUBLE_EQ(detail::editorZoom(&view), 10) << "limited to 10";
  EXPECT_DOUBLE_EQ(detail::editorZoom(nullptr), 1);
}

}  // namespace
}  // namespace dorv::routes::editor
