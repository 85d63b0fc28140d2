#include "features/routes/presentation/widgets/route_photo_with_overlay.h"

#include "features/routes/domain/hold_focus.h"
#include "features/routes/domain/hold_colours.h"
#include "tests/features/routes/route_photo_fixture.h"
#include "tests/support/render.h"

#include <QApplication>

#include <cmath>
#include <functional>
#include <limits>

namespace dorv::routes {
namespace {

using test::RoutePhotoTest;

const QColor kBackground(20, 30, 40);
const QColor kPhoto(128, 128, 128);
const QString kUrl = QStringLiteral("https://files/wall.jpg");

TEST(RoutePhotoImageRect, CoverContainAndUnusableRatios) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QSizeF box(320, 180);  // 16:9
  struct Case {
    const char* name;
    core::ImageFit fit;
    double ratio;
    QRectF expected;
  };
  const Case cases[] = {
      {"3:4 cover fills the width, cut top and bottom", core::ImageFit::cover, 0.75,
       QRectF(0, (180 - 320 / 0.75) / 2, 320, 320 / 0.75)},
      {"3:4 contain fills the height, bands left and right", core::ImageFit::contain, 0.75,
       QRectF((320 - 135) / 2.0, 0, 135, 180)},
      {"2:1 cover fills the height", core::ImageFit::cover, 2, QRectF(-20, 0, 360, 180)},
      {"2:1 contain fills the width", core::ImageFit::contain, 2, QRectF(0, 10, 320, 160)},
      {"ratio 0 counts as 4/3 (cover)", core::ImageFit::cover, 0, QRectF(0, -30, 320, 240)},
      {"NaN counts as 4/3 (contain)", core::ImageFit::contain, nan, QRectF(40, 0, 240, 180)},
      {"negative counts as 4/3", core::ImageFit::contain, -1, QRectF(40, 0, 240, 180)},
  };
  for (const Case& c : cases) {
    const QRectF r = RoutePhotoWithOverlay::imageRect(box, c.fit, c.ratio);
    EXPECT_NEAR(r.left(), c.expected.left(), 1e-9) << c.name;
    EXPECT_NEAR(r.top(), c.expected.top(), 1e-9) << c.name;
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.name;
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-9) << c.name;
  }
}

RoutePoint holdAt(double x, double y, HoldType type = HoldType::movement, HoldMarkerSize size = HoldMarkerSize::large) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.type = type;
  p.size = size;
  return p;
}

RoutePhotoWithOverlay::Inputs inputs(QList<RoutePoint> holds, double dim = 0, bool focus = false) {
  RoutePhotoWithOverlay::Inputs in;
  in.imageUrl = kUrl;
  in.holds = std::move(holds);
  in.aspectRatio = 0.75;
  in.fit = core::ImageFit::contain;
  in.dim = dim;
  in.focusMode = focus;
  in.backgroundColor = kBackground;
  in.placeholderColor = QColor(60, 60, 60);
  in.errorColor = QColor(200, 200, 200);
  return in;
}

double distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class RoutePhotoWithOverlayTest : public RoutePhotoTest {
 protected:
  // A 3:4 photo contained in a 320 x 180 box: the photo lies at (92.5, 0) 135 x 180.
  RoutePhotoWithOverlay* show(RoutePhotoWithOverlay::Inputs in, bool load = true) {
    auto* photo = new RoutePhotoWithOverlay(std::move(in));
    scope_->setChild(photo);
    scope_->resize(320, 180);
    scope_->show();
    settle();
    if (load) {
      loader_.answer(kUrl, QSize(300, 400), kPhoto);
      settle();
    }
    return photo;
  }
  QImage picture() { return scope_->grab().toImage(); }
};

TEST_F(RoutePhotoWithOverlayTest, HoldsSitOnThePhotoAndNothingBleedsOutside) {
  RoutePhotoWithOverlay* photo = show(inputs({holdAt(0.5, 0.5), holdAt(0.99, 0.5, HoldType::top)}));
  EXPECT_EQ(photo->photoRect(), QRectF(92.5, 0, 135, 180));
  const QImage image = picture();
  if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES")) ::dorv::test::renderToPng(scope_.get(), "route_photo_contain");
  // The large marker at the photo's centre (160, 90): radius 13.5, its ring in the type's colour.
  EXPECT_LT(distance(image.pixelColor(160 + 13, 90), holdTypeColour(HoldType::movement)), 45);
  // Bands left and right of the photo in the background colour, also right beside a hold on the
  // photo's edge (its ring, fill and shadow are clipped to the photo).
  EXPECT_EQ(image.pixelColor(10, 90), kBackground);
  for (int x = 229; x < 245; ++x) EXPECT_EQ(image.pixelColor(x, 90), kBackground) << "x " << x;
  // Rounded corners are off by default; the photo itself shows between the holds.
  EXPECT_LT(distance(image.pixelColor(100, 10), kPhoto), 12);
}

TEST_F(RoutePhotoWithOverlayTest, DimmingFollowsTheFocusMode) {
  const QList<RoutePoint> holds{holdAt(0.5, 0.5, HoldType::start)};
  struct Case {
    const char* name;
    double dim;
    bool focus;
    bool showOverlay;
    bool focusDim, wholeDim;
    std::optional<double> grow;  // of the hold painter; none without holds drawn
    QColor far;                  // a pixel of the photo away from the hold
    bool centreIsPhoto;          // the hold's centre shows the photo untouched
  };
  const QColor half(64, 64, 64);
  const Case cases[] = {
      {"focus, dim50: only the surroundings darken, holds grown with glow", 0.5, true, true, true, false, 1.35, half,
       true},
      {"no focus, dim50: the whole photo darkens, normal holds", 0.5, false, true, false, true, 1, half, false},
      {"focus without dimming: normal holds, no darkening", 0, true, true, false, false, 1, kPhoto, false},
      {"plain view: no holds, no dimming", 0, true, false, false, false, std::nullopt, kPhoto, true},
      {"focus, dim50, holds hidden (a peek): the whole photo darkens", 0.5, true, false, false, true, std::nullopt,
       half, false},
  };
  for (const Case& c : cases) {
    RoutePhotoWithOverlay::Inputs in = inputs(holds, c.dim, c.focus);
    in.showOverlay = c.showOverlay;
    RoutePhotoWithOverlay* photo = show(in);
    EXPECT_EQ(photo->focusDimPainter().has_value(), c.focusDim) << c.name;
    EXPECT_EQ(photo->dimsWholePhoto(), c.wholeDim) << c.name;
    ASSERT_EQ(photo->holdPainter().has_value(), c.grow.has_value()) << c.name;
    if (c.grow) {
      EXPECT_EQ(photo->holdPainter()->grow, *c.grow) << c.name;
      EXPECT_EQ(photo->holdPainter()->glow, *c.grow != 1) << c.name;
      EXPECT_EQ(photo->holdPainter()->radius, 9) << c.name;
    }
    const QImage image = picture();
    EXPECT_LT(distance(image.pixelColor(100, 170), c.far), 8) << c.name;
    if (c.centreIsPhoto) {
      EXPECT_LT(distance(image.pixelColor(160, 90), kPhoto), 6) << c.name << ": the hole is clear";
    }
    EXPECT_EQ(image.pixelColor(10, 90), kBackground) << c.name << ": bands stay undimmed";
  }
}

TEST_F(RoutePhotoWithOverlayTest, FocusRectangleFillsTheBox) {
  RoutePhotoWithOverlay::Inputs in = inputs({holdAt(0.5, 0.5)});
  in.focusRect = QRectF(0.35, 0.35, 0.3, 0.3);
  in.aspectRatio = 4.0 / 3;
  RoutePhotoWithOverlay* photo = show(in);
  // The region grown to 16:9 fills the box; the rest of the photo runs off its edges.
  const QRectF r = photo->photoRect();
  const QRectF fitted = fitFocusToBox(*in.focusRect, 4.0 / 3, 320.0 / 180);
  EXPECT_NEAR(r.left() + fitted.left() * r.width(), 0, 1e-6);
  EXPECT_NEAR(r.left() + fitted.right() * r.width(), 320, 1e-6);
  EXPECT_LT(r.left(), 0);
  EXPECT_GT(r.right(), 320);
}

// The dimming and the holds are drawn into the overlay's pixmap: repaints blit it, and only a new
// input, transform or size draws the holds again.
TEST_F(RoutePhotoWithOverlayTest, RepaintsReuseTheOverlaysPixmap) {
  QList<RoutePoint> holds;
  for (int i = 0; i < 300; ++i) holds.append(holdAt(0.02 + 0.96 * (i % 20) / 20.0, 0.02 + 0.96 * (i / 20) / 15.0));
  RoutePhotoWithOverlay* photo = show(inputs(holds, 0.3, true));
  QWidget* overlay = photo->findChild<QWidget*>(QStringLiteral("routePhotoOverlay"));
  ASSERT_NE(overlay, nullptr);
  overlay->repaint();
  const int renders = photo->overlayRenders();
  EXPECT_GE(renders, 1);
  for (int i = 0; i < 5; ++i) overlay->repaint();
  EXPECT_EQ(photo->overlayRenders(), renders) << "a repaint draws no hold";
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a new dim",
       [&] {
         RoutePhotoWithOverlay::Inputs in = photo->inputs();
         in.dim = 0.5;
         photo->setInputs(in);
       }},
      {"a zoom", [&] { photo->setContentTransform(QTransform::fromScale(2, 2)); }},
      {"a new size", [&] { scope_->resize(300, 170); }},
  };
  int expected = renders;
  for (const Change& c : changes) {
    c.apply();
    settle();
    overlay->repaint();
    overlay->repaint();
    EXPECT_EQ(photo->overlayRenders(), ++expected) << c.name << ": drawn once";
  }
}

TEST_F(RoutePhotoWithOverlayTest, PlaceholderWhileLoadingAndBrokenIconOnError) {
  RoutePhotoWithOverlay* photo = show(inputs({holdAt(0.5, 0.5)}), false);
  auto* placeholder = photo->findChild<QWidget*>(QStringLiteral("routePhotoPlaceholder"));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_TRUE(placeholder->isVisible());
  EXPECT_EQ(picture().pixelColor(100, 170), QColor(60, 60, 60));
  // A theme change recolours the placeholder in place, without loading the photo again.
  const int loads = loader_.loadsOf(kUrl);
  RoutePhotoWithOverlay::Inputs recoloured = photo->inputs();
  recoloured.placeholderColor = QColor(90, 90, 90);
  photo->setInputs(recoloured);
  settle();
  EXPECT_EQ(picture().pixelColor(100, 170), QColor(90, 90, 90));
  EXPECT_EQ(loader_.loadsOf(kUrl), loads);
  loader_.fail(kUrl);
  settle();
  recoloured.errorColor = QColor(10, 200, 10);
  photo->setInputs(recoloured);
  settle();
  EXPECT_EQ(photo->findChild<QWidget*>(QStringLiteral("routePhotoPlaceholder")), nullptr);
  auto* broken = photo->findChild<QWidget*>(QStringLiteral("routePhotoBroken"));
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->isVisible());
  // The holds are still drawn over the rectangle of the given ratio.
  EXPECT_LT(distance(picture().pixelColor(160 + 13, 90), holdTypeColour(HoldType::movement)), 45);
}

TEST_F(RoutePhotoWithOverlayTest, ZoomedThroughAContentTransformTheHoldsStayOnThePhoto) {
  RoutePhotoWithOverlay* photo = show(inputs({holdAt(0.25, 0.25, HoldType::zone, HoldMarkerSize::small)}));
  // The hold at photo pixel (33.75, 45) -> box (126.25, 45); zoom 4 about the box's origin, then
  // pan so the hold lands near the middle.
  QTransform t(4, 0, 0, 4, -126.25 * 4 + 160, -45 * 4 + 90);
  photo->setContentTransform(t);
  settle();
  EXPECT_EQ(photo->imageView()->parentWidget()->geometry(), t.mapRect(photo->photoRect()).toAlignedRect());
  const QImage image = picture();
  if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES")) ::dorv::test::renderToPng(scope_.get(), "route_photo_zoom4");
  // A small marker: radius 9 x 0.45 = 4.05, ring 0.85 x 2 = 1.7, so at zoom 4 the ring lies 16.2
  // device pixels from the centre and is 6.8 pixels wide, drawn in full colour.
  EXPECT_LT(distance(image.pixelColor(160 + 16, 90), holdTypeColour(HoldType::zone)), 15);
  EXPECT_LT(distance(image.pixelColor(160 + 30, 90), kPhoto), 12) << "outside the marker: the photo";
}

}  // namespace
}  // namespace dorv::routes

namespace dorv::routes {
namespace {

// A photo that is not at its window's origin, as on the route page: the blurred glow of a focused
// hold is drawn around the hold, not shifted by where the photo sits.
TEST_F(RoutePhotoWithOverlayTest, TheGlowOfAFocusedHoldStaysAroundItAwayFromTheWindowOrigin) {
  auto* frame = new QWidget;
  auto* photo = new RoutePhotoWithOverlay(inputs({holdAt(0.5, 0.5)}, 0.5, true), frame);
  photo->setGeometry(60, 40, 320, 180);
  scope_->setChild(frame);
  scope_->resize(440, 260);
  scope_->show();
  settle();
  loader_.answer(kUrl, QSize(300, 400), kPhoto);
  settle();
  const QImage image = picture();
  if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES"))
    ::dorv::test::renderToPng(scope_.get(), "route_photo_offset_glow");
  // The hold's centre (220, 130) lies on a pixel corner: pixels 219 - d and 220 + d are as far
  // from it.
  const QPoint centre(60 + 160, 40 + 90);
  for (int d = 0; d < 30; ++d) {
    EXPECT_LT(distance(image.pixelColor(centre.x() - 1 - d, centre.y()), image.pixelColor(centre.x() + d, centre.y())),
              12)
        << "left and right of the hold at " << d;
    EXPECT_LT(distance(image.pixelColor(centre.x(), centre.y() - 1 - d), image.pixelColor(centre.x(), centre.y() + d)),
              12)
        << "above and below the hold at " << d;
  }
}

}  // namespace
}  // namespace dorv::routes
