// A wall photo with 40 holds of every type and size, in the full-screen viewer at zoom 1 and 4 in
// both themes, and its focused thumbnail. DORV_ROUTE_PICTURES=1 writes the pictures to the test
// output folder for a person to look at.
#include "features/routes/domain/hold_colours.h"
#include "features/routes/presentation/widgets/focused_thumb.h"
#include "features/routes/presentation/widgets/route_fullscreen_photo_viewer.h"
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"
#include "features/holddetect/domain/hold_outline.h"
#include "core/theme/app_theme.h"
#include "platform/router/navigator.h"
#include "platform/router/transition_control.h"
#include "platform/ui/zoom_pan_view.h"
#include "tests/features/routes/route_photo_fixture.h"
#include "tests/support/render.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace dorv::routes {
namespace {

using test::RoutePhotoTest;

const QString kWall = QStringLiteral("https://files/wall-40.jpg");

// A plywood wall with dark bolt-on holds.
QImage wallPhoto() {
  QImage image(1200, 900, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 900);
  g.setColorAt(0, QColor(214, 196, 168));
  g.setColorAt(1, QColor(180, 160, 130));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(QColor(150, 130, 100), 2));
  for (int x = 0; x < 1200; x += 300) p.drawLine(x, 0, x, 900);
  for (int y = 0; y < 900; y += 300) p.drawLine(0, y, 1200, y);
  QRandomGenerator random(11);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 160; ++i) {
    p.setBrush(QColor::fromHsv(random.bounded(360), 120, 90 + random.bounded(80)));
    p.drawEllipse(QPointF(random.bounded(1200), random.bounded(900)), 6 + random.bounded(14), 5 + random.bounded(10));
  }
  return image;
}

// 40 holds on a grid: every type in every size, every fifth one (each type in turn) outlined.
QList<RoutePoint> fortyHolds() {
  QList<RoutePoint> out;
  for (int i = 0; i < 40; ++i) {
    RoutePoint p;
    p.x = 0.08 + 0.84 * (i % 8) / 7.0;
    p.y = 0.1 + 0.8 * (i / 8) / 4.0;
    p.type = HoldType(i % 6);
    p.size = HoldMarkerSize((i / 6) % 3);
    if (i % 5 == 0) {
      QList<double> loop;
      for (int k = 0; k < 30; ++k) {
        const double a = 2 * M_PI * k / 30;
        loop << p.x + 0.025 * std::cos(a) * (1 + 0.25 * std::cos(2 * a)) << p.y + 0.03 * std::sin(a);
      }
      p.outline = holddetect::closeAndSmooth(loop, 24);
    }
    out.append(p);
  }
  return out;
}

double distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class RoutePhotoPictures : public RoutePhotoTest {
 protected:
  void answerWall() {
    const QImage photo = wallPhoto();
    loader_.settle({}, [&](const test::FakeImageLoader::Pending& p, const platform::async::Completer<QImage>& c) {
      c.complete(p.width > 0 ? photo.scaledToWidth(std::min(p.width, photo.width()), Qt::SmoothTransformation) : photo);
    });
    settle();
  }
  platform::router::TransitionControl transitions_{platform::router::TransitionControl::Mode::Instant};
};

TEST_F(RoutePhotoPictures, TheViewerAtZoom1And4InBothThemes) {
  const QList<RoutePoint> holds = fortyHolds();
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    auto* navigator = new platform::router::Navigator(QStringLiteral("root"), &transitions_);
    navigator->pushPage(new QWidget, platform::router::PageTransition{});
    scope_->setChild(navigator);
    scope_->resize(1000, 700);
    scope_->show();
    settle();
    RouteFullscreenPhotoViewer* viewer =
        RouteFullscreenPhotoViewer::openOn(navigator, {kWall, kWall + QStringLiteral("?2")}, holds, 0);
    settle();
    answerWall();
    ASSERT_DOUBLE_EQ(viewer->aspectRatioFor(kWall), 4.0 / 3);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES"))
      ::dorv::test::renderToPng(scope_.get(), QStringLiteral("viewer_40_holds_zoom1_") + theme);

    // Zoom 4 around hold 19 (a small movement marker in the third row).
    const RoutePoint& target = holds[19];
    const QRectF photo = viewer->photo()->photoRect();
    const QPointF at(photo.left() + target.x * photo.width(), photo.top() + target.y * photo.height());
    viewer->zoomView()->setTransform(4, QPointF(500, 350) - at * 4);
    settle();
    const QImage image = scope_->grab().toImage();
    if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES"))
      ::dorv::test::renderToPng(scope_.get(), QStringLiteral("viewer_40_holds_zoom4_") + theme);
    // The hold's ring lands on the same photo spot at zoom 4: 4 x its radius right of its centre.
    const double ring = 4 * 9 *
                        (target.size == HoldMarkerSize::small    ? 0.45
                         : target.size == HoldMarkerSize::medium ? 0.75
                                                                 : 1.5);
    ASSERT_FALSE(target.outline.has_value());
    EXPECT_LT(distance(image.pixelColor(int(500 + ring), 350), holdTypeColour(target.type)), 60) << theme.toStdString();
    scope_->setChild(new QWidget);
    settle();
  }
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

TEST_F(RoutePhotoPictures, TheFocusedThumbnailOfTheWall) {
  QList<RoutePoint> holds = fortyHolds().mid(0, 3);
  FocusedThumb::aspects().clear();
  auto* row = new QWidget;
  QList<FocusedThumb*> thumbs;
  int x = 8;
  for (const double size : {48.0, 56.0, 62.0}) {
    auto* t = new FocusedThumb(kWall, holds, size, size == 62 ? 380 : 360, {}, row);
    t->move(x, 8);
    x += int(size) + 8;
    thumbs.append(t);
  }
  scope_->setChild(row);
  scope_->resize(x, 78);
  scope_->show();
  settle();
  answerWall();  // the sizes
  answerWall();  // the zoomed photos
  for (FocusedThumb* t : thumbs) EXPECT_TRUE(t->isZoomed());
  FocusedThumb::aspects().clear();
  if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES")) ::dorv::test::renderToPng(scope_.get(), "focused_thumbs");
  // Each is decoded at its own width over the fitted region, never below its card's width.
  for (FocusedThumb* t : thumbs) EXPECT_GE(t->decodeWidth(), 360);
}

}  // namespace
}  // namespace dorv::routes
