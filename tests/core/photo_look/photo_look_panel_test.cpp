/*
 * Exercises the photo look in real widgets: the panel with its sliders and entries, the button
 * that opens it, the view that draws a processed photo, and the cache behind that view. User input
 * goes through the panel into the look held by the provider container, and changes made on the
 * notifier come back to the widgets once events have run, which is why nearly every step is
 * followed by settle(). The cache, the theme, the animation switch and the count of matrix passes
 * are global, so tests clear, restore or compare them.
 */
#include "core/photo_look/photo_adjust.h"
#include "core/photo_look/photo_enhance.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/photo_look/photo_look_panel.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "core/providers/shared_preferences_provider.h"
#include "core/theme/app_theme.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/controls.h"
#include "platform/ui/overlay_layer.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"
#include "tests/support/scoped_language.h"

namespace dorv::core {
namespace {

namespace async = platform::async;
using async::test::processEventsUntil;

// Shows a page inside a provider scope whose preferences live in memory, so each test starts from
// the default look. The scope is the root that panels are searched in, since a panel is opened on
// page_ but not necessarily as its child.
class PanelTest : public ::testing::Test {
 protected:
  const ::dorv::test::ScopedLanguage english_{"en"};
  PanelTest() {
    // The switch is global and is turned on again in the destructor; with animations off, opening
    // and closing do not depend on running time.
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(false);
    scope_ = new platform::state::ProviderScope(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs_))}));
    page_ = new QWidget;
    page_->setStyleSheet("background:#3b4a5a;");
    scope_->setChild(page_);
    // The size is fixed because the placement test computes the panel's right edge from the
    // scope's width.
    scope_->resize(720, 760);
    scope_->show();
  }
  ~PanelTest() override {
    // The container keeps a plain pointer to prefs_. The scope is deleted here, in the destructor
    // body, and so before the member prefs_ is destroyed.
    delete scope_;
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(true);
  }
  PhotoLook look() { return scope_->container().read(photoLookProvider); }
  PhotoLookNotifier& notifier() { return scope_->container().notifier(photoLookProvider); }
  // Returns null when no panel appeared, so callers assert before using it. Events run once to let
  // the panel come up and once more to let its layout finish.
  PhotoLookPanel* open(bool cycleMode) {
    showPhotoLookPanel(page_, cycleMode);
    QApplication::processEvents();
    auto* panel = scope_->findChild<PhotoLookPanel*>();
    QApplication::processEvents();
    return panel;
  }
  void settle() { dorv::test::settleUntilIdle({}); }

  platform::device::MemoryPreferencesStore prefs_;
  platform::state::ProviderScope* scope_;
  QWidget* page_;
};

TEST(PhotoLookValueText, ZeroSignAndPercent) {
  EXPECT_EQ(photoLookValueText(0), "0");
  EXPECT_EQ(photoLookValueText(30), "+30 %");
  EXPECT_EQ(photoLookValueText(-40), "-40 %");
}

TEST_F(PanelTest, SlidersValuesAndTheCycle) {
  PhotoLookPanel* panel = open(true);
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->isSectionExpanded());
  const QRect placed = panel->geometry();
  // QRect::right() is left + width − 1, so 1 is added to get the true edge.
  EXPECT_EQ(placed.right() + 1, scope_->width() - PhotoLookPanelLayer::kRight);
  EXPECT_EQ(placed.top(), PhotoLookPanelLayer::kTop);
  EXPECT_LE(placed.width(), PhotoLookPanelLayer::kMaxWidth);

  auto* brightness = panel->findChild<QAbstractSlider*>("photoLookBrightness");
  ASSERT_TRUE(brightness);
  // One slider step stands for ten units: 3 is stored as 30, and a stored -40 shows as -4.
  brightness->setValue(3);
  settle();
  EXPECT_EQ(look().brightness, 30);
  auto* sharpness = panel->findChild<QAbstractSlider*>("photoLookSharpness");
  EXPECT_EQ(sharpness->value(), 3);  // the default 30
  // A zero row's value cannot be activated; a non-zero one goes to 0 (sharpness too).
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookShadowsValue"), Qt::LeftButton);
  settle();
  EXPECT_EQ(look().shadows, 0);
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookSharpnessValue"), Qt::LeftButton);
  settle();
  EXPECT_EQ(look().sharpness, 0);
  // The other direction: a change made on the notifier must move the slider of the open panel.
  notifier().setSaturation(-40);
  settle();
  EXPECT_EQ(panel->findChild<QAbstractSlider*>("photoLookSaturation")->value(), -4);

  // The entries belong to a section that starts collapsed, so it is opened before they are
  // clicked.
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookSection"), Qt::LeftButton);
  settle();
  EXPECT_TRUE(panel->isSectionExpanded());
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookEntry_dim75"), Qt::LeftButton);
  settle();
  EXPECT_TRUE(look().cycle.contains(PhotoView::dim75));
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookEntry_route"), Qt::LeftButton);  // always in, not tappable
  settle();
  EXPECT_TRUE(look().cycle.contains(PhotoView::route));
  auto* focus = panel->findChild<QAbstractButton*>("photoLookFocusSwitch");
  ASSERT_TRUE(focus);
  // Focus is on by default, so one click turns it off.
  focus->click();
  settle();
  EXPECT_FALSE(look().focus);
  dorv::test::renderToPng(scope_, "photo_look_panel_cycle");

  QTest::mouseClick(panel->findChild<QWidget*>("photoLookReset"), Qt::LeftButton);
  settle();
  EXPECT_EQ(look(), PhotoLook{});
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookClose"), Qt::LeftButton);
  settle();
  // processEvents() alone does not carry out deleteLater(), so the deferred deletes are sent
  // explicitly before checking that the panel is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(scope_->findChild<PhotoLookPanel*>());
}

TEST_F(PanelTest, EditorModeChoosesTheDarkening) {
  // The theme is global: it is set before the panel is built and put back to light at the end.
  AppTheme::setCurrent(AppTheme::darkTheme());
  PhotoLookPanel* panel = open(false);
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->findChild<QWidget*>("photoLookEntry_plain"));
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookSection"), Qt::LeftButton);
  settle();
  QTest::mouseClick(panel->findChild<QWidget*>("photoLookEntry_dim50"), Qt::LeftButton);
  settle();
  // Without the cycle mode, tapping an entry sets the current view itself and not its membership
  // in the cycle.
  EXPECT_EQ(look().view, PhotoView::dim50);
  dorv::test::renderToPng(scope_, "photo_look_panel_editor_dark");
  AppTheme::setCurrent(AppTheme::lightTheme());
}

TEST_F(PanelTest, TheButtonOpensThePanel) {
  auto* button = new PhotoLookButton(40, true, true, page_);
  button->move(20, 20);
  button->show();
  auto* plain = new PhotoLookButton(40, false, false, page_);
  plain->move(70, 20);
  plain->show();
  dorv::test::renderToPng(page_, "photo_look_buttons");
  QTest::mouseClick(button->findChild<QWidget*>("photoLookButtonTap"), Qt::LeftButton);
  settle();
  EXPECT_TRUE(scope_->findChild<PhotoLookPanel*>());
  EXPECT_EQ(button->toolTip(), "Photo look");
}

// A coloured pattern in which neighbouring pixels differ, so that both sharpening and saturation
// have something to change. The mask wraps each channel at 256.
QImage photo(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
  return image;
}

// Wraps a picture as a source that loads at once. The identity is the part of the cache key that
// stands for the picture, so different pictures need different ones; loads, if given, counts the
// calls.
PhotoImageSource sourceOf(const QString& identity, QImage image, std::shared_ptr<int> loads = {}) {
  return {identity, [image, loads]() -> async::Task<QImage> {
            if (loads) ++*loads;
            co_return image;
          }};
}

TEST_F(PanelTest, EnhanceProcessesOnlyWhatTheLookAsksForAndCaches) {
  // The cache is one shared instance, so entries left by another test would upset the size checked
  // below.
  PhotoEnhanceCache::instance().clear();
  auto* plainView = new QLabel;
  auto* enhance = new PhotoEnhance(plainView, sourceOf("photo-a@640", photo(64, 48)), PhotoFit::cover, page_);
  enhance->resize(160, 120);
  enhance->show();
  settle();
  // Defaults: sharpness 30 → processing; saturation 10 → the colour matrix.
  ASSERT_TRUE(enhance->overlay());
  EXPECT_TRUE(enhance->hasSaturationMatrix());
  // The factor is 1 + saturation / 100, so the default of 10 gives 1.1.
  EXPECT_DOUBLE_EQ(enhance->saturationFactor(), 1.1);
  // The overlay exists before its picture does; the result arrives later, so events are run until
  // it is there.
  ASSERT_TRUE(processEventsUntil([&] { return !enhance->overlay()->shown().isNull(); }));
  EXPECT_EQ(PhotoEnhanceCache::instance().size(), 1);

  notifier().setSharpness(0);
  settle();
  ASSERT_TRUE(enhance->overlay()) << "the saturation alone still changes the picture";
  EXPECT_TRUE(enhance->hasSaturationMatrix());
  ASSERT_TRUE(processEventsUntil([&] { return !enhance->overlay()->shown().isNull(); }));
  notifier().setSaturation(0);
  settle();
  EXPECT_FALSE(enhance->overlay());  // nothing to compute, no overlay
  EXPECT_FALSE(enhance->hasSaturationMatrix());

  // The same picture and values again come from the cache, without another computation.
  notifier().setSaturation(10);
  notifier().setSharpness(30);
  settle();
  ASSERT_TRUE(enhance->overlay());
  EXPECT_FALSE(enhance->overlay()->shown().isNull());
  EXPECT_EQ(enhance->overlay()->processCount(), 0);
}

// The look is applied once per picture and look: repaints, a page moving the photo, draw the
// processed picture as it is, with no saturation pass and no new fitting; a new size fits again.
TEST_F(PanelTest, EnhanceAppliesTheLookOnceAndRepaintsProcessNoPixel) {
  PhotoEnhanceCache::instance().clear();
  notifier().setSharpness(0);
  // Saturation -100 gives factor 0, full grey, and with sharpness at 0 the matrix is the only
  // change to the picture.
  notifier().setSaturation(-100);
  const QImage source = photo(80, 60);
  auto* enhance = new PhotoEnhance(new QLabel, sourceOf("photo-grey@80", source), PhotoFit::fill, page_);
  enhance->resize(80, 60);
  enhance->show();
  settle();
  ASSERT_TRUE(enhance->overlay());
  ASSERT_TRUE(processEventsUntil([&] { return !enhance->overlay()->shown().isNull(); }));
  const QImage first = enhance->grab().toImage();
  const QColor grey = first.pixelColor(40, 30), was = source.pixelColor(40, 30);
  EXPECT_NE(was.red(), was.blue()) << "a coloured pixel";
  EXPECT_NEAR(grey.red(), grey.blue(), 1) << "saturation -100 gives grey";
  EXPECT_NEAR(grey.red(), grey.green(), 1);
  // The pass count is global and may already hold passes from other tests, so it is compared with
  // this starting value and not with a fixed number.
  const int passes = saturationMatrixPasses(), fits = enhance->overlay()->fitCount();
  for (int i = 0; i < 5; ++i) {
    enhance->move(enhance->x() + 3, enhance->y());
    // repaint() draws immediately, whereas several update() calls could be merged into one paint.
    enhance->repaint();
  }
  EXPECT_EQ(saturationMatrixPasses(), passes) << "repaints re-saturate nothing";
  EXPECT_EQ(enhance->overlay()->fitCount(), fits);
  EXPECT_EQ(enhance->grab().toImage().pixelColor(40, 30), grey);
  enhance->resize(160, 120);
  enhance->repaint();
  // A new size costs one more fitting of the processed picture, but the look itself is not applied
  // again.
  EXPECT_EQ(enhance->overlay()->fitCount(), fits + 1);
  EXPECT_EQ(saturationMatrixPasses(), passes);
}

TEST_F(PanelTest, PicturesOutsideTheSizeLimitsGetOnlyTheMatrix) {
  PhotoEnhanceCache::instance().clear();
  // One picture is too wide and one too small to be sharpened. Sharpness is still at its default
  // of 30, so only the size limits can keep it from being applied.
  for (const QSize& size : {QSize(2601, 10), QSize(3, 3)}) {
    const QImage source = photo(size.width(), size.height());
    auto* enhance = new PhotoEnhance(new QLabel, sourceOf(QStringLiteral("big-%1").arg(size.width()), source),
                                     PhotoFit::contain, page_);
    enhance->resize(100, 100);
    enhance->show();
    settle();
    ASSERT_TRUE(enhance->overlay());
    ASSERT_TRUE(processEventsUntil([&] { return !enhance->overlay()->shown().isNull(); })) << size.width();
    EXPECT_TRUE(enhance->hasSaturationMatrix());
    // Only the matrix: the picture saturated as it is, not sharpened.
    QImage expected = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    applySaturationMatrix(expected, 1.1);
    EXPECT_EQ(enhance->overlay()->shown(), expected) << size.width();
  }
  // Pictures that got only the matrix are cached too, one entry for each identity.
  EXPECT_EQ(PhotoEnhanceCache::instance().size(), 2);
}

TEST(PhotoEnhanceCache, FirstInFirstOutByFullIdentity) {
  auto& cache = PhotoEnhanceCache::instance();
  cache.clear();
  // The cache holds four pictures, so the fifth insert pushes out p0, the oldest.
  for (int i = 0; i < 5; ++i)
    cache.insert({QStringLiteral("p%1").arg(i), 30, 0, 0}, QImage(1, 1, QImage::Format_RGB32));
  EXPECT_EQ(cache.size(), 4);
  EXPECT_FALSE(cache.find({"p0", 30, 0, 0}));
  EXPECT_TRUE(cache.find({"p1", 30, 0, 0}));  // a hit does not refresh p1 ...
  cache.insert({"p5", 30, 0, 0}, QImage(1, 1, QImage::Format_RGB32));
  EXPECT_FALSE(cache.find({"p1", 30, 0, 0}));  // ... so it is the next to go
  EXPECT_FALSE(cache.find({"p2", 31, 0, 0}));  // every value is part of the key
  EXPECT_FALSE(cache.find({"p2", 30, 1, 0}));
  EXPECT_FALSE(cache.find({"p2", 30, 0, 1}));
  // The misses above changed nothing: p2 is still there under its exact key, and p5 has displaced
  // p1 alone.
  EXPECT_TRUE(cache.find({"p2", 30, 0, 0}));
  cache.clear();
}

}  // namespace
}  // namespace dorv::core
