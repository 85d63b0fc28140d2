// The wall's photo viewer: the title, the clamped start, the credit of place photos, and closing
// through the root navigator.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "features/walls/presentation/pages/wall_photo_viewer_screen.h"
#include "l10n/app_localizations_delegate.h"
#include "core/localization/app_localizations_x.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/animation_driver.h"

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

}  // namespace
}  // namespace dorv::walls
