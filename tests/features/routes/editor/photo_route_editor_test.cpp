// The photo route editor driven as a user drives it, with QTest mouse events on its canvas: taps
// add and remove holds, a lasso replaces the holds it encloses, undo restores, a long press drags
// under the magnifier (with its blurred shadow), zoom refuses back, the page scrolls again after a
// lost release, and the photo is drawn through the user's photo look.
#include "platform/ui/zoom_pan_view.h"
#include "features/routes/presentation/editor/photo_route_editor.h"

#include "core/photo_look/photo_adjust.h"
#include "core/photo_look/photo_enhance.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/async/fake_scheduler.h"
#include "core/providers/device_providers.h"
#include "platform/device/haptics.h"
#include "platform/device/preferences_store.h"
#include "platform/router/pop_scope.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/scroll_view.h"
#include "tests/support/image_loading.h"
#include "tests/features/routes/crop/photo_crop_jpegs.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"
#include "core/widgets/network_images.h"
#include "platform/async/completer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace dorv::routes::editor {
namespace {

using namespace std::chrono_literals;

// A move of the mouse with the primary button held, sent straight to the widget.
void dragTo(QWidget* widget, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// The scope's stored photos, of 4000 x 3000: the shape from the header, the decode at the width the photo is
// shown at, as the device loader's decoder scales them. Every load is recorded with its width.
class StoredPhotos final : public core::ImageLoader {
 public:
  platform::async::Task<QImage> load(const QUrl&, int width) override {
    widths.append(width);
    const int w = width > 0 ? std::min(width, 4000) : 4000;
    QImage image(w, w * 3 / 4, QImage::Format_RGB32);
    image.fill(QColor(90, 100, 110));
    platform::async::Completer<QImage> done;
    done.complete(image);
    return done.future();
  }
  platform::async::Task<QSize> size(const QUrl&, int) override {
    ++headerReads;
    platform::async::Completer<QSize> done;
    done.complete(QSize(4000, 3000));
    return done.future();
  }
  void evict(const QUrl&) override {}
  QList<int> widths;
  int headerReads = 0;
};

class PhotoRouteEditorTest : public ::testing::Test {
 protected:
  PhotoRouteEditorTest() {
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(false);
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(90, 100, 110));
    path_ = dir_.filePath("wall.png");
    photo.save(path_);
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            core::sharedPreferencesProvider.overrideWithValue(
                static_cast<platform::device::PreferencesStore*>(&prefs_)),
            core::hapticsProvider.overrideWithValue(
                std::shared_ptr<platform::device::Haptics>(std::shared_ptr<void>(), &haptics_)),
            ::dorv::test::loadingWith(photos_)}));
    scope_->resize(400, 300);
    scroll_ = new platform::ui::ScrollView(Qt::Vertical, scope_.get());
    if (scope_->layout())
      scope_->layout()->addWidget(scroll_);
    else
      scroll_->setGeometry(0, 0, 400, 300);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    editor_ = new PhotoRouteEditor(params(), content);
    column->addWidget(editor_);
    scroll_->setWidget(content);
    scope_->show();
    settle();
    editor_->resize(400, 300);
    settle();
  }
  ~PhotoRouteEditorTest() override {
    scope_.reset();
    settle();
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(true);
  }
  PhotoRouteEditor::Params params() {
    PhotoRouteEditor::Params p;
    if (url_)
      p.imageUrl = url_;
    else
      p.file = path_;
    p.controller = &controller_;
    p.marking = true;
    p.lasso = lasso_;
    p.points = points_;
    p.holdType = type_;
    p.holdSize = HoldMarkerSize::medium;
    // The owner keeps the list and builds the editor again with it.
    p.onChanged = [this](QList<RoutePoint> next) {
      points_ = std::move(next);
      ++changes_;
      editor_->setParams(params());
    };
    return p;
  }
  void settle() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  QWidget* canvas() { return editor_->canvas(); }
  void tap(QPoint at) {
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, at);
    settle();
  }

  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  QTemporaryDir dir_;
  QString path_;
  std::optional<QString> url_;  // a stored photo instead of the file
  platform::device::MemoryPreferencesStore prefs_;
  platform::device::RecordingHaptics haptics_;
  StoredPhotos photos_;
  PhotoRouteEditorController controller_{HoldDetection{}};
  QList<RoutePoint> points_;
  bool lasso_ = false;
  HoldType type_ = HoldType::start;
  int changes_ = 0;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  platform::ui::ScrollView* scroll_ = nullptr;
  PhotoRouteEditor* editor_ = nullptr;
};

TEST_F(PhotoRouteEditorTest, TheEditorTakesThePhotosShape) {
  ASSERT_TRUE(editor_->photoSize());
  EXPECT_EQ(*editor_->photoSize(), QSize(800, 600));
  // In a page with room for the whole photo, its own shape; in a shorter page, no taller than the
  // page leaves it, at the same shape, centred.
  scroll_->resize(400, 300 + PhotoRouteEditor::kFitRoom);
  settle();
  EXPECT_EQ(editor_->heightForWidth(400), 300);
  scroll_->resize(400, 240 + PhotoRouteEditor::kFitRoom);
  settle();
  EXPECT_EQ(editor_->heightForWidth(400), 240);
  editor_->resize(400, editor_->heightForWidth(400));
  settle();
  EXPECT_EQ(editor_->photoRect(), QRect(40, 0, 320, 240));
  EXPECT_EQ(canvas()->geometry(), editor_->photoRect());
  // Never lower than the least height a photo is fitted to.
  scroll_->resize(400, 150);
  settle();
  EXPECT_EQ(editor_->heightForWidth(400), PhotoRouteEditor::kMinFitHeight);
  EXPECT_TRUE(controller_.attached());
}

TEST_F(PhotoRouteEditorTest, ATapAddsAHoldAndASecondTapRemovesItAndUndoBringsItBack) {
  tap(QPoint(100, 150));
  ASSERT_EQ(points_.size(), 1);
  EXPECT_NEAR(points_[0].x, 0.25, 0.005);
  EXPECT_NEAR(points_[0].y, 0.5, 0.005);
  EXPECT_EQ(points_[0].type, HoldType::start);
  EXPECT_EQ(points_[0].size, HoldMarkerSize::medium);
  EXPECT_TRUE(controller_.canUndo());
  tap(QPoint(102, 151));
  EXPECT_TRUE(points_.isEmpty()) << "the same tool removes it";
  EXPECT_EQ(haptics_.performed, (QList<platform::device::HapticCue>{platform::device::HapticCue::selectionClick,
                                                                    platform::device::HapticCue::lightImpact}));
  auto* undo = editor_->findChild<QWidget*>(QStringLiteral("editorUndoButton"));
  ASSERT_NE(undo, nullptr);
  ASSERT_TRUE(undo->isVisible());
  QTest::mouseClick(undo->findChild<QWidget*>(), Qt::LeftButton, {}, QPoint(10, 10));
  settle();
  ASSERT_EQ(points_.size(), 1) << "undo hands back the list before the removal";
  EXPECT_NEAR(points_[0].x, 0.25, 0.005);
}

TEST_F(PhotoRouteEditorTest, ALassoEnclosesAndReplacesHolds) {
  tap(QPoint(170, 150));
  tap(QPoint(230, 150));
  tap(QPoint(350, 50));
  ASSERT_EQ(points_.size(), 3);
  lasso_ = true;
  type_ = HoldType::top;
  editor_->setParams(params());
  const QPointF centre(200, 150);
  const double r = 50;
  ASSERT_TRUE(editor_->session().tool().lassoOn());
  QTest::mousePress(canvas(), Qt::LeftButton, {}, (centre + QPointF(r, 0)).toPoint());
  ASSERT_TRUE(editor_->session().stroke().has_value()) << "the press starts the stroke";
  for (int i = 1; i <= 40; ++i) {
    const double a = 2 * std::numbers::pi * i / 40;
    dragTo(canvas(), (centre + QPointF(r * std::cos(a), r * std::sin(a))).toPoint());
    ASSERT_TRUE(editor_->session().stroke().has_value()) << "the stroke survives step " << i;
  }
  EXPECT_EQ(editor_->scale(), 1.0) << "the lasso's finger does not pan";
  ASSERT_TRUE(editor_->session().stroke().has_value()) << "the stroke grows while the finger moves";
  EXPECT_GT(editor_->session().stroke()->size(), 40);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, (centre + QPointF(r, 0)).toPoint());
  settle();
  ASSERT_EQ(points_.size(), 2);
  EXPECT_NEAR(points_[0].x, 350.0 / 400, 0.005) << "the hold outside stays";
  EXPECT_TRUE(points_[1].outline.has_value());
  EXPECT_EQ(points_[1].type, HoldType::top);
  EXPECT_NEAR(points_[1].x, 0.5, 0.01);
  // With the lasso on, a tap on an empty spot changes nothing.
  const int before = changes_;
  tap(QPoint(40, 250));
  EXPECT_EQ(changes_, before);
}

// 300 holds: the hold layer is drawn into a pixmap once; the lasso's moves repaint the canvas from
// that pixmap without drawing a hold, and the lasso's outcome draws it once more.
TEST_F(PhotoRouteEditorTest, ALassoStrokeRepaintsFromTheHoldLayersPixmap) {
  for (int i = 0; i < 300; ++i) {
    RoutePoint p;
    p.x = 0.03 + 0.94 * ((i * 37) % 300) / 300.0;
    p.y = 0.03 + 0.94 * ((i * 11) % 300) / 300.0;
    p.type = HoldType(i % 6);
    p.size = HoldMarkerSize(i % 3);
    points_.append(p);
  }
  lasso_ = true;
  editor_->setParams(params());
  settle();
  canvas()->repaint();
  const int renders = editor_->layerRenders(), recordings = editor_->layerRecordings();
  EXPECT_GE(renders, 1);
  const QPointF centre(200, 150);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, (centre + QPointF(30, 0)).toPoint());
  for (int i = 1; i <= 20; ++i) {
    const double a = 2 * std::numbers::pi * i / 20;
    dragTo(canvas(), (centre + QPointF(30 * std::cos(a), 30 * std::sin(a))).toPoint());
    canvas()->repaint();
    EXPECT_EQ(editor_->layerRenders(), renders) << "move " << i << " drew the holds again";
  }
  EXPECT_EQ(editor_->layerRecordings(), recordings);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, (centre + QPointF(30, 0)).toPoint());
  settle();
  ASSERT_LT(points_.size(), 300) << "the lasso replaced the holds it enclosed";
  canvas()->repaint();
  canvas()->repaint();
  EXPECT_EQ(editor_->layerRenders(), renders + 1) << "the new holds drawn once";
}

TEST_F(PhotoRouteEditorTest, ALongPressDragsAHoldUnderTheMagnifier) {
  tap(QPoint(200, 150));
  ASSERT_EQ(points_.size(), 1);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(200, 150));
  fake_.advance(std::chrono::milliseconds(platform::ui::PhotoCanvas::longPressMs()));
  settle();
  ASSERT_TRUE(editor_->session().draggedIndex().has_value());
  EXPECT_TRUE(editor_->magnifier()->isVisible());
  EXPECT_FALSE(editor_->findChild<QWidget*>(QStringLiteral("editorUndoButton"))->isVisible())
      << "no undo while dragging";
  dragTo(canvas(), QPoint(300, 60));
  // Near the top the magnifier moves below the finger.
  EXPECT_GT(editor_->magnifier()->geometry().center().y(), 60);
  // DORV_WALK_PICTURES=1: the magnifier during the drag, for a person to look at.
  if (qEnvironmentVariableIsSet("DORV_WALK_PICTURES")) ::dorv::test::renderToPng(scope_.get(), "editor_magnifier");
  // The shadow is blurred (black at 38 %, 4 px down, blur 10): below the circle it fades out
  // smoothly, still there 10 px past the offset disc's edge, and it fits the widget.
  QWidget* loupe = editor_->magnifier();
  QImage drawn(loupe->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  loupe->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  const int cx = loupe->width() / 2;
  const int bottom = loupe->height() / 2 + 52;  // the circle's lowest row
  const auto alphaAt = [&](int below) { return qAlpha(drawn.pixel(cx, bottom + below)); };
  EXPECT_GT(alphaAt(4 + 10), 0) << "a blurred edge, not a few stepped rings";
  for (int below = 5; below < 20; ++below) EXPECT_GE(alphaAt(below), alphaAt(below + 1)) << below << " px below";
  EXPECT_LT(alphaAt(6), int(255 * 0.38)) << "never darker than the shadow's colour";
  EXPECT_LE(qAlpha(drawn.pixel(cx, loupe->height() - 1)), 1) << "the blur ends inside the widget";
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(300, 60));
  settle();
  EXPECT_FALSE(editor_->magnifier()->isVisible());
  ASSERT_EQ(points_.size(), 1);
  EXPECT_NEAR(points_[0].x, 0.75, 0.005);
  EXPECT_NEAR(points_[0].y, 0.2, 0.005);
  EXPECT_EQ(editor_->session().history().size(), 2);
}

// Among 300 holds, a dragged hold moves over the kept layer of the others: no frame of the drag
// draws the layer again, the hold shows under the finger and no more where it was, and the drop
// draws the layer once with the hold in its new place.
TEST_F(PhotoRouteEditorTest, ADraggedHoldMovesOverTheKeptLayerOfTheOthers) {
  for (int i = 0; i < 300; ++i) {
    RoutePoint p;
    // Away from the middle, where the dragged hold starts and goes.
    p.x = 0.03 + 0.25 * ((i * 37) % 300) / 300.0 + (i % 2 ? 0.66 : 0);
    p.y = 0.03 + 0.94 * ((i * 11) % 300) / 300.0;
    p.type = HoldType(i % 6);
    points_.append(p);
  }
  editor_->setParams(params());
  settle();
  tap(QPoint(200, 150));
  ASSERT_EQ(points_.size(), 301);
  const auto pixel = [&](QPoint at) {
    canvas()->repaint();
    return canvas()->grab().toImage().pixelColor(at * canvas()->devicePixelRatioF());
  };
  const QColor bare = pixel(QPoint(150, 120));
  QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(200, 150));
  fake_.advance(std::chrono::milliseconds(platform::ui::PhotoCanvas::longPressMs()));
  settle();
  ASSERT_TRUE(editor_->session().draggedIndex().has_value());
  canvas()->repaint();
  const int renders = editor_->layerRenders(), recordings = editor_->layerRecordings();
  for (int i = 1; i <= 10; ++i) {
    dragTo(canvas(), QPoint(200 - 5 * i, 150 - 3 * i));
    canvas()->repaint();
    editor_->magnifier()->repaint();
  }
  EXPECT_EQ(editor_->layerRenders(), renders) << "the drag drew the other holds again";
  EXPECT_EQ(editor_->layerRecordings(), recordings);
  const QColor under = pixel(QPoint(150, 120));
  EXPECT_NE(under, bare) << "the dragged hold under the finger";
  EXPECT_GT(under.green(), bare.green()) << "in the start colour";
  const QColor left = pixel(QPoint(200, 150));
  EXPECT_LT(std::abs(left.green() - bare.green()) + std::abs(left.red() - bare.red()), 8) << "nothing left behind";
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(150, 120));
  settle();
  canvas()->repaint();
  canvas()->repaint();
  EXPECT_EQ(editor_->layerRenders(), renders + 1) << "the dropped hold joins the layer once";
  EXPECT_NE(pixel(QPoint(150, 120)), bare);
}

// Zoomed in to 5x on a 4000-pixel photo, the part in view shows the photo's own detail: stripes 8
// photo pixels wide, which the laid-out size blurs into greys, stand apart in black and white.
TEST_F(PhotoRouteEditorTest, ZoomedInThePhotoShowsItsOwnDetail) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  for (int x = 0; x < photo.width(); ++x) {
    const QRgb shade = (x / 8) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    for (int y = 0; y < photo.height(); ++y) photo.setPixel(x, y, shade);
  }
  path_ = dir_.filePath("stripes.png");
  ASSERT_TRUE(photo.save(path_));
  // A neutral look: what the screen shows is the photo's own pixels, sharpened by nothing.
  auto& look = scope_->container().notifier(core::photoLookProvider);
  look.setSaturation(0);
  look.setSharpness(0);
  editor_->setParams(params());
  settle();
  ASSERT_TRUE(editor_->photoSize());
  ASSERT_EQ(*editor_->photoSize(), QSize(4000, 3000));
  const auto pureShare = [&] {
    const QImage shot = canvas()->grab().toImage();
    int pure = 0, all = 0;
    const int y = shot.height() / 2;
    for (int x = 20; x < shot.width() - 20; ++x, ++all) {
      const int v = qGray(shot.pixel(x, y));
      pure += v < 25 || v > 230;
    }
    return double(pure) / all;
  };
  EXPECT_LT(pureShare(), 0.2) << "at the laid-out size the stripes are greys";
  auto* view = static_cast<platform::ui::ZoomPanView*>(canvas());
  view->setTransform(5.0, QPointF(-2.0 * canvas()->width(), -2.0 * canvas()->height()));
  settle();
  ASSERT_DOUBLE_EQ(editor_->scale(), 5.0);
  EXPECT_EQ(editor_->detailBuilds(), 0) << "the detail waits for the view to settle";
  fake_.advance(PhotoRouteEditor::kDetailDelay);
  settle();
  EXPECT_EQ(editor_->detailBuilds(), 1) << "one detail for the settled view";
  const int before = editor_->detailDraws();
  EXPECT_GT(pureShare(), 0.6) << "at 5x the stripes are still a blur";
  EXPECT_GT(editor_->detailDraws(), before);
  // Repaints draw the detail made; they make no other.
  for (int i = 0; i < 3; ++i) canvas()->repaint();
  EXPECT_EQ(editor_->detailBuilds(), 1);
  ::dorv::test::renderToPng(scope_.get(), "editor_zoomed_5x_on_4000px_photo");
}

TEST_F(PhotoRouteEditorTest, AStoredPhotoIsDecodedAtTheWidthItIsShownAt) {
  StoredPhotos& photos = photos_;
  url_ = QStringLiteral("https://img/wall.jpg");
  editor_->setParams(params());
  settle();
  ASSERT_TRUE(editor_->photoSize());
  EXPECT_EQ(*editor_->photoSize(), QSize(4000, 3000)) << "the photo's own size, from its header";
  EXPECT_EQ(photos.headerReads, 1);
  // The photo is shown in its box, which a short page makes narrower than the editor.
  const int laidOut = core::deviceWidthOf(canvas(), editor_->photoRect().width());
  ASSERT_EQ(photos.widths, QList<int>{laidOut});
  EXPECT_EQ(editor_->photoRect().width() * 3, editor_->photoRect().height() * 4)
      << "the box takes the photo's shape from its header";
  // A small zoom keeps the decoded photo; at 5x the photo is decoded at the zoomed width, and the
  // zoomed detail is made from it.
  auto* view = static_cast<platform::ui::ZoomPanView*>(canvas());
  view->setTransform(1.2, QPointF());
  settle();
  EXPECT_EQ(photos.widths.size(), 1);
  view->setTransform(5.0, QPointF(-2.0 * canvas()->width(), -2.0 * canvas()->height()));
  settle();
  ASSERT_EQ(photos.widths.size(), 2);
  EXPECT_EQ(photos.widths.last(), core::deviceWidthOf(canvas(), editor_->photoRect().width() * 5.0));
  fake_.advance(PhotoRouteEditor::kDetailDelay);
  settle();
  EXPECT_EQ(editor_->detailBuilds(), 1);
  // Zoomed out and in again nothing more is decoded.
  view->reset();
  settle();
  view->setTransform(5.0, QPointF());
  settle();
  EXPECT_EQ(photos.widths.size(), 2);
}

// A picked camera photo of 4000 x 3000 on the disk, as taken and taken upright (stored on its side
// with an orientation): its shape from the file's header, the decode at the width it is shown at,
// and wider once a zoom shows it well larger.
TEST_F(PhotoRouteEditorTest, ALocalPhotoIsDecodedAtTheWidthItIsShownAt) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(QColor(90, 100, 110));
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPEG"));
  }
  const struct {
    const char* name;
    QByteArray bytes;
    QSize shown;
  } cases[] = {{"landscape.jpg", jpeg, {4000, 3000}}, {"upright.jpg", test::withOrientation6(jpeg), {3000, 4000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path_ = dir_.filePath(QString::fromLatin1(c.name));
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    editor_->setParams(params());
    settle();
    ASSERT_TRUE(editor_->photoSize());
    EXPECT_EQ(*editor_->photoSize(), c.shown) << "the photo's own size, from its header";
    const int laidOut = core::deviceWidthOf(canvas(), editor_->photoRect().width());
    ASSERT_GT(laidOut, 0);
    EXPECT_EQ(editor_->decodedPhotoWidth(), laidOut);
    auto* view = static_cast<platform::ui::ZoomPanView*>(canvas());
    view->setTransform(1.2, QPointF());
    settle();
    EXPECT_EQ(editor_->decodedPhotoWidth(), laidOut) << "a small zoom keeps the decoded photo";
    view->setTransform(5.0, QPointF(-2.0 * canvas()->width(), -2.0 * canvas()->height()));
    settle();
    EXPECT_EQ(editor_->decodedPhotoWidth(), core::deviceWidthOf(canvas(), editor_->photoRect().width() * 5.0));
    view->reset();
    settle();
  }
}

TEST_F(PhotoRouteEditorTest, ZoomedTheEditorRefusesBackAndResetsInstead) {
  auto* scope = editor_->findChild<platform::router::PopScope*>();
  ASSERT_NE(scope, nullptr);
  EXPECT_TRUE(scope->canPop());
  editor_->stepZoom();
  EXPECT_DOUBLE_EQ(editor_->scale(), 1.5);
  EXPECT_TRUE(editor_->zoomed());
  EXPECT_FALSE(scope->canPop());
  EXPECT_TRUE(editor_->findChild<QWidget*>(QStringLiteral("editorZoomResetButton"))->isVisible());
  scope->popInvoked(false, {});
  EXPECT_DOUBLE_EQ(editor_->scale(), 1.0);
  EXPECT_TRUE(scope->canPop());
  // With the loupe a tap zooms through the steps around the tap, and back to 1.
  PhotoRouteEditor::Params p = params();
  p.marking = false;
  editor_->setParams(p);
  const double steps[] = {1.5, 2.1, 2.8, 3.7, 5.0, 1.0};
  for (double step : steps) {
    tap(QPoint(100, 100));
    EXPECT_DOUBLE_EQ(editor_->scale(), step);
  }
  EXPECT_TRUE(points_.isEmpty());
}

TEST_F(PhotoRouteEditorTest, ThePageScrollsAgainAfterALostRelease) {
  QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_FALSE(scroll_->isUserScrollable()) << "the page is held while a pointer is down";
  fake_.advance(2499ms);
  settle();
  EXPECT_FALSE(scroll_->isUserScrollable());
  fake_.advance(1ms);
  settle();
  EXPECT_TRUE(scroll_->isUserScrollable()) << "2.5 s after the last pointer event";
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(50, 50));
  settle();
  EXPECT_TRUE(scroll_->isUserScrollable());
}

// The colour the photo look gives the fixture's plain photo.
QColor lookedColour(QColor plain, int saturation, int sharpness, int shadows, int brightness) {
  QImage image(8, 8, QImage::Format_RGBA8888);
  image.fill(plain);
  const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), qsizetype(image.sizeInBytes()));
  const QByteArray adjusted = core::adjustPixels(pixels, 8, 8, sharpness / 100.0, shadows / 100.0, brightness / 100.0);
  QImage out(reinterpret_cast<const uchar*>(adjusted.constData()), 8, 8, QImage::Format_RGBA8888);
  QImage argb = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  core::applySaturationMatrix(argb, 1 + saturation / 100.0);
  return argb.pixelColor(4, 4);
}

TEST_F(PhotoRouteEditorTest, ThePhotoIsDrawnThroughThePhotoLookAndARepaintDoesNotProcessItAgain) {
  auto& look = scope_->container().notifier(core::photoLookProvider);
  struct Case {
    const char* name;
    int saturation, sharpness, shadows, brightness;
  };
  const Case cases[] = {
      {"grey and brighter", -100, 0, 0, 40},
      {"more colour, lifted shadows", 80, 30, 50, 0},
      {"darker", 0, 0, 0, -60},
      {"the plain photo", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    look.setSaturation(c.saturation);
    look.setSharpness(c.sharpness);
    look.setShadows(c.shadows);
    look.setBrightness(c.brightness);
    settle();
    ASSERT_TRUE(editor_->photoLookShown()) << c.name;
    const QColor expected = lookedColour(QColor(90, 100, 110), c.saturation, c.sharpness, c.shadows, c.brightness);
    const QColor shown = canvas()->grab().toImage().pixelColor(200, 150);
    EXPECT_NEAR(shown.red(), expected.red(), 2) << c.name;
    EXPECT_NEAR(shown.green(), expected.green(), 2) << c.name;
    EXPECT_NEAR(shown.blue(), expected.blue(), 2) << c.name;
  }
  EXPECT_EQ(canvas()->grab().toImage().pixelColor(200, 150), QColor(90, 100, 110)) << "a neutral look leaves the photo";
  const int processed = editor_->lookProcessings();
  for (int i = 0; i < 3; ++i) canvas()->repaint();
  editor_->stepZoom();
  settle();
  EXPECT_EQ(editor_->lookProcessings(), processed) << "repaints and zoom draw the looked photo as it is";
  editor_->resize(360, 270);
  settle();
  EXPECT_GT(editor_->lookProcessings(), processed) << "a new size is processed";
  EXPECT_TRUE(editor_->photoLookShown());
  const int resized = editor_->lookProcessings();
  settle();
  EXPECT_EQ(editor_->lookProcessings(), resized);
}

}  // namespace
}  // namespace dorv::routes::editor
