// The wall page after the program started again: its photos were uploaded by an earlier run, whose
// web server listened on a port that is now taken, and the page loads them through the real
// network image loader and this run's web server. Rendered in both themes for a person to look at.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/theme/app_theme.h"
#include "core/widgets/network_images.h"
#include "features/walls/domain/wall_entity.h"
#include "features/walls/presentation/screens/edit_wall_screen.h"
#include "features/walls/presentation/screens/wall_detail_screen.h"
#include "platform/device/network_image_loader.h"
#include "platform/docdb/write.h"
#include "tests/features/auth/screen_fixture.h"
#include "tests/features/stored_photo_views.h"
#include "tests/support/program_run.h"
#include "tests/support/render.h"

namespace dorv::walls {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Write;

class WallPhotosAfterRestartTest : public auth::test::ScreenTest {
 protected:
  WallPhotosAfterRestartTest() : ScreenTest(std::make_shared<::dorv::test::DeviceImageLoader>()) {}
  ::dorv::test::DeviceImageLoader& views() { return static_cast<::dorv::test::DeviceImageLoader&>(*imageLoader_); }
  ~WallPhotosAfterRestartTest() override {
    views().use(nullptr);  // the test's run is over
    keep_.clear();
    scope_.reset();
    core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  }
};

TEST_F(WallPhotosAfterRestartTest, TheWallPageShowsPhotosStoredByAnEarlierRunOnAnotherPort) {
  QTemporaryDir data;
  const QColor orange(230, 120, 20);
  QStringList urls;
  quint16 oldPort = 0;
  {
    ::dorv::test::ProgramRun earlier(data.path());
    const QString uid = earlier.signIn("Setter", "setter@example.org");
    for (int i = 0; i < 3; ++i)
      urls << earlier.upload(QStringLiteral("users/%1/wall_%2.jpg").arg(uid).arg(i),
                             ::dorv::test::solidJpeg(QSize(1200, 800), orange));
    oldPort = QUrl(urls.first()).port();
  }
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, oldPort));
  ::dorv::test::ProgramRun now(data.path());
  ASSERT_NE(QUrl(now.services.baseUrl()).port(), oldPort);
  platform::device::NetworkImageLoader images(now.http, nullptr);
  views().use(&images);

  signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"},
                                          {"creatorId", "setter"},
                                          {"hidden", false},
                                          {"location", "Bratislava"},
                                          {"routeCount", 0},
                                          {"placeId", "none"},
                                          {"imageUrl", urls.first()},
                                          {"photoUrls", Array{urls[0], urls[1], urls[2]}}})});
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    auto* screen = new WallDetailScreen("w1", std::nullopt, std::nullopt);
    scope_->resize(420, 900);
    scope_->show();
    scope_->setChild(screen);
    screen->resize(scope_->size());
    // The photo header fills with the stored photo once it has come over HTTP.
    QColor shown;
    const bool loaded = platform::async::test::processEventsUntil(
        [&] {
          clock_.advance(100);
          settle();
          now.scheduler.flush();
          // Under the header's shade the orange darkens but stays orange; the placeholder is blue.
          shown = screen->grab().toImage().pixelColor(210, 120);
          return shown.red() > 140 && shown.red() > shown.green() && shown.green() > shown.blue() + 40;
        },
        15000);
    EXPECT_TRUE(loaded) << "the header shows " << shown.name().toStdString();
    ::dorv::test::renderToPng(screen, QStringLiteral("wall_page_after_restart_%1").arg(dark ? "dark" : "light"), 420,
                              900);

    // The edit form shows the same photos in its tiles.
    auto* form = new EditWallScreen(WallEntity::fromMap("w1", serverDocument("walls/w1")->data));
    scope_->setChild(form);
    form->resize(scope_->size());
    int orangeTiles = 0;
    platform::async::test::processEventsUntil(
        [&] {
          clock_.advance(100);
          settle();
          now.scheduler.flush();
          const QImage shot = form->grab().toImage();
          orangeTiles = 0;
          for (int x = 10; x < shot.width(); x += 4) {
            const QColor c = shot.pixelColor(x, 200);
            if (c.red() > 180 && c.green() > 80 && c.green() < 160 && c.blue() < 80) ++orangeTiles;
          }
          return orangeTiles > 40;
        },
        15000);
    EXPECT_GT(orangeTiles, 40) << "the photo tiles show the stored photos";
    ::dorv::test::renderToPng(form, QStringLiteral("wall_edit_form_after_restart_%1").arg(dark ? "dark" : "light"), 420,
                              900);
    scope_->setChild(new QWidget);
  }
}

}  // namespace
}  // namespace dorv::walls
