// The wall's photo viewer: the title, the clamped start, the credit of place photos, and closing
// through the root navigator.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/widgets/network_images.h"
#include "features/walls/presentation/screens/wall_photo_viewer_screen.h"
#include "platform/async/completer.h"
#include "tests/support/image_loading.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"
#include "l10n/app_localizations_delegate.h"
#include "core/localization/app_localizations_x.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/zoom_pan_view.h"

#include <cmath>

namespace dorv::walls {
namespace {

const QStringList kFive = {"http://127.0.0.1:9/1.jpg", "http://127.0.0.1:9/2.jpg", "http://127.0.0.1:9/3.jpg",
                           "http://127.0.0.1:9/4.jpg", "http://127.0.0.1:9/5.jpg"};

TEST(WallPhotoViewer, TitleStartAndCredits) {
  struct Case {
    const char* name;
    QStringList photos;
    int initial;
    int index;
    QString title;
  };
  const Case cases[] = {
      {"five photos opened at 7", kFive, 7, 4, "5 / 5"},
      {"below the start", kFive, -3, 0, "1 / 5"},
      {"one photo: the given title", {kFive[0]}, 0, 0, "Boulder Bar"},
      {"no photos: the title and the failure", {}, 2, 0, "Boulder Bar"},
  };
  for (const Case& c : cases) {
    WallPhotoViewerScreen viewer(c.photos, c.initial, "Boulder Bar", {});
    EXPECT_EQ(viewer.currentIndex(), c.index) << c.name;
    EXPECT_EQ(viewer.titleText(), c.title) << c.name;
    EXPECT_EQ(viewer.findChild<QWidget*>("wallPhotoDots") != nullptr, c.photos.size() >= 2) << c.name;
  }
  WallPhotoViewerScreen empty({}, 0, "Boulder Bar", {});
  EXPECT_NE(empty.findChild<QWidget*>("photoFailed"), nullptr);

  // Photos 1 and 3 come from the wall's place; photo 2 has no credit.
  platform::ui::ManualAnimationClock clock;
  WallPhotoViewerScreen viewer(kFive, 0, "Boulder Bar", {{kFive[0], "Eva"}, {kFive[2], "Ján"}});
  viewer.resize(420, 800);
  viewer.show();
  EXPECT_EQ(viewer.shownCredit(), "Eva");
  QTest::keyClick(&viewer, Qt::Key_Right);
  clock.advance(1000);
  ASSERT_EQ(viewer.currentIndex(), 1);
  EXPECT_EQ(viewer.shownCredit(), "");
  EXPECT_EQ(viewer.findChild<QWidget*>("wallPhotoCredit"), nullptr);
}

TEST(WallPhotoViewer, TheSourceNoteStaysEnglishAndTheAuthorFollowsTheLanguage) {
  QWidget host;
  core::provideLocalizations(&host, l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("ru")));
  auto* viewer = new WallPhotoViewerScreen({kFive[0]}, 0, "Стена", {{kFive[0], "Eva"}}, {}, &host);
  host.resize(420, 800);
  viewer->resize(420, 800);
  host.show();
  auto* source = viewer->findChild<QLabel*>("wallPhotoCreditSource");
  auto* author = viewer->findChild<QLabel*>("wallPhotoCreditAuthor");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(author, nullptr);
  EXPECT_EQ(source->text(), "· Powered by Google");
  EXPECT_EQ(author->text(), core::l10nOf(&host).photoCredit("Eva"));
}

// Answers every load at once with a plain picture, split red over blue so its two halves show,
// scaled down to the width asked for as the device loader's decoder does. Every load is recorded
// with its width; the shape comes from the "header" without a load.
class SplitPhotoLoader final : public core::ImageLoader {
 public:
  explicit SplitPhotoLoader(QSize size) : size_(size) {}
  platform::async::Task<QImage> load(const QUrl&, int width) override {
    widths.append(width);
    const QSize size = width > 0 && width < size_.width()
                           ? QSize(width, std::max(1, int(std::lround(double(size_.height()) * width / size_.width()))))
                           : size_;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height() / 2; ++y)
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    platform::async::Completer<QImage> done;
    done.complete(image);
    return done.future();
  }
  platform::async::Task<QSize> size(const QUrl&, int) override {
    platform::async::Completer<QSize> done;
    done.complete(size_);
    return done.future();
  }
  void evict(const QUrl&) override {}
  QList<int> widths;

 private:
  QSize size_;
};

// A wide photo fitted into a tall page fills a band across the middle; above and below it the
// page's own background shows, even where the photo at full size would reach.
TEST(WallPhotoViewer, ThePhotoIsPaintedOnceAtItsFittedSize) {
  SplitPhotoLoader photos(QSize(2000, 500));
  const auto window = ::dorv::test::windowLoadingWith(photos);
  platform::ui::ManualAnimationClock clock;
  WallPhotoViewerScreen viewer({kFive[0], kFive[1]}, 0, "Boulder Bar", {}, {}, window.get());
  viewer.resize(420, 800);
  window->resize(420, 800);
  window->show();
  ::dorv::test::settleUntilIdle({});
  const QImage shot = viewer.grab().toImage();
  // Body: y 56..800, centre 428; the fitted photo is 420 x 105, so it spans y 376..481.
  EXPECT_EQ(QColor(shot.pixel(210, 400)), QColor(Qt::red));
  EXPECT_EQ(QColor(shot.pixel(210, 460)), QColor(Qt::blue));
  const QColor page = QColor(shot.pixel(210, 70));
  for (const int y : {300, 360, 500, 560, 700}) {
    const QColor seen(shot.pixel(210, y));
    EXPECT_NE(seen, QColor(Qt::red)) << "y " << y;
    EXPECT_NE(seen, QColor(Qt::blue)) << "y " << y;
  }
  EXPECT_NE(page, QColor(Qt::red));

  // The same at the desktop widths in both looks: one band of photo, the dots below it.
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    for (const int width : {800, 1360}) {
      WallPhotoViewerScreen wide({kFive[0], kFive[1]}, 0, "Boulder Bar", {}, {}, window.get());
      wide.resize(width, 860);
      window->resize(width, 860);
      wide.show();
      ::dorv::test::settleUntilIdle({});
      const QImage picture = wide.grab().toImage();
      // The photo fits the height: 4:1 in a 804 px high body is at most `width` wide.
      const int bandTop = 56 + (804 - std::min(804, width / 4)) / 2;
      EXPECT_NE(QColor(picture.pixel(width / 2, bandTop - 20)), QColor(Qt::red))
          << width << (dark ? " dark" : " light");
      ::dorv::test::renderToPng(&wide,
                                QStringLiteral("wall_photo_viewer_%1_%2").arg(width).arg(dark ? "dark" : "light"));
    }
  }
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

// A camera photo is decoded at the width it is shown at, never at its own: each page's photo at its
// fitted width in device pixels; zoomed well in, once more at the zoomed width, which is kept when
// the zoom goes back.
TEST(WallPhotoViewer, PhotosAreDecodedAtTheWidthTheyAreShownAt) {
  SplitPhotoLoader photos(QSize(4000, 3000));
  const auto window = ::dorv::test::windowLoadingWith(photos);
  platform::ui::ManualAnimationClock clock;
  WallPhotoViewerScreen viewer({kFive[0], kFive[1]}, 0, "Boulder Bar", {}, {}, window.get());
  viewer.resize(420, 800);
  window->resize(420, 800);
  window->show();
  ::dorv::test::settleUntilIdle({});
  // The 4:3 photo fills the 420 px wide page.
  const int fitted = core::deviceWidthOf(&viewer, 420);
  ASSERT_FALSE(photos.widths.isEmpty());
  for (const int width : photos.widths) {
    EXPECT_GT(width, 0) << "never at full size";
    EXPECT_LE(width, fitted);
  }
  EXPECT_TRUE(photos.widths.contains(fitted));
  // Body y 56..800: the 420 x 315 photo spans y 270..585, red above its middle, blue below.
  const QImage shot = viewer.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(210, 388)), QColor(Qt::red));
  EXPECT_EQ(QColor(shot.pixel(210, 468)), QColor(Qt::blue));

  platform::ui::ZoomPanView* zoom = nullptr;
  for (auto* view : viewer.findChildren<platform::ui::ZoomPanView*>())
    if (view->isVisibleTo(&viewer) && view->mapTo(&viewer, QPoint(0, 0)).x() == 0) zoom = view;
  ASSERT_NE(zoom, nullptr);
  const qsizetype before = photos.widths.size();
  zoom->setTransform(1.1, QPointF());
  ::dorv::test::settleUntilIdle({});
  EXPECT_EQ(photos.widths.size(), before) << "a little larger: the decoded photo is kept";
  zoom->setTransform(3, QPointF());
  ::dorv::test::settleUntilIdle({});
  ASSERT_EQ(photos.widths.size(), before + 1);
  EXPECT_EQ(photos.widths.last(), core::deviceWidthOf(&viewer, 420 * 3));
  // Zoomed out and in again, nothing loads: the widest photo decoded stays.
  zoom->setTransform(4, QPointF());
  ::dorv::test::settleUntilIdle({});
  const qsizetype widest = photos.widths.size();
  zoom->setTransform(1, QPointF());
  zoom->setTransform(4, QPointF());
  ::dorv::test::settleUntilIdle({});
  EXPECT_EQ(photos.widths.size(), widest);
}

}  // namespace
}  // namespace dorv::walls
