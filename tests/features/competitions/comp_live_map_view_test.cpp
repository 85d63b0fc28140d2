// The competition map: which boulders get a pin, the pin colours, pins at one spot pushed apart
// with leader lines, spreading again only after an 8 % zoom step, the reset button, one call per
// tap; and pictures of the map zoomed and not in both themes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "core/theme/app_theme.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/screens/comp_live_map_view.h"
#include "features/walls/domain/wall_map_markers.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/zoom_pan_view.h"
#include "tests/features/competitions/silent_competition_repository.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"

namespace dorv::competitions {
namespace {

// The ids here are one letter and a number, from which the order is worked out: "b2" gives 2 - 1 =
// 1. An empty `grade` leaves the boulder's grade unset instead of storing an empty text.
CompetitionBoulder at(const QString& id, std::optional<double> x, std::optional<double> y, const QString& grade = {}) {
  CompetitionBoulder b;
  b.id = id;
  b.competitionId = QStringLiteral("c1");
  b.name = QStringLiteral("Boulder ") + id;
  b.order = id.mid(1).toLongLong() - 1;
  b.mapX = x;
  b.mapY = y;
  if (!grade.isEmpty()) b.grade = grade;
  return b;
}

// A top counts as a zone too: `result(0, std::nullopt, true)` has zoneAttempts 1 although
// attemptsToZone stays unset. `zone` is tested for being given, not for its number.
BoulderAttempt result(qint64 failed, std::optional<qint64> zone, bool top) {
  BoulderAttempt a;
  a.failedAttempts = failed;
  a.attemptsToZone = zone;
  a.zoneAttempts = zone || top ? 1 : 0;
  a.tops = top ? 1 : 0;
  return a;
}

class CompLiveMapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auth::AppUser user;
    user.uid = QStringLiteral("u1");
    const std::optional<auth::AppUser> signedIn = user;
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            competitionRepositoryProvider.overrideWithValue(
                std::shared_ptr<CompetitionRepository>(std::make_shared<test::SilentCompetitionRepository>())),
            auth::currentUserProvider.overrideWithValue(signedIn)}));
    scope_->resize(420, 480);
  }
  // The scope goes first and `settle()` then runs its deferred deletes while the fake scheduler
  // still exists. `map_` dangles from here on. The light theme is put back because the picture
  // test ends in the dark one.
  void TearDown() override {
    scope_.reset();
    settle();
    core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  }
  CompLiveMapView* show(QList<CompetitionBoulder> boulders,
                        const QString& url = QStringLiteral("file:///nowhere.png")) {
    // The last argument records each opened boulder's id in `opened_`, so a test sees both which
    // boulder opened and how often.
    map_ = new CompLiveMapView(url, std::move(boulders), {QStringLiteral("c1"), QStringLiteral("u1")}, true,
                               [this](const CompetitionBoulder& b) { opened_.append(b.id); });
    scope_->setChild(map_);
    scope_->show();
    settle();
    return map_;
  }
  void settle() { dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  // `scale` is absolute, not a factor on the current zoom: `zoomTo(1.05)` and then `zoomTo(1.10)`
  // ends at 1.10.
  void zoomTo(double scale) {
    map_->view()->setTransform(scale, QPointF());
    settle();
  }

  platform::async::FakeScheduler fake_;
  // Declared after `fake_`, which it refers to, and before `scope_`: members are destroyed in
  // reverse, so the widgets go first and the scheduler last.
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  std::unique_ptr<platform::state::ProviderScope> scope_;
  CompLiveMapView* map_ = nullptr;
  QStringList opened_;
};

TEST_F(CompLiveMapViewTest, WhichBouldersArePinnedAndInWhatColour) {
  // Both edges, 0 and 1, belong to the map. One missing coordinate or a NaN is enough to leave a
  // boulder out, and the rest keep their order.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QList<CompetitionBoulder> pinned = CompLiveMapView::pinnedOf({
      at("b1", 1.0, 0.5),  // on the right edge
      at("b2", 1.2, 0.5),  // off the map
      at("b3", 0.3, std::nullopt),
      at("b4", nan, 0.2),
      at("b5", 0.0, 0.0),
  });
  QStringList ids;
  for (const CompetitionBoulder& b : pinned) ids.append(b.id);
  EXPECT_EQ(ids, (QStringList{"b1", "b5"}));

  // A result decides before the grade does. No failures with a top is a flash, two failures with a
  // top is a plain top. An attempt with nothing entered counts as untouched, so the grade's colour
  // shows if grades are on and the boulder has one.
  struct Case {
    const char* name;
    std::optional<BoulderAttempt> result;
    QString grade;
    bool showGrades;
    QColor expected;
  } cases[] = {
      {"flash", result(0, std::nullopt, true), "6A", true, QColor(0xFF, 0x6B, 0x35)},
      {"top", result(2, 1, true), "6A", true, QColor(0x10, 0xB9, 0x81)},
      {"zone only", result(2, 2, false), "6A", true, QColor(0x17, 0x69, 0xCC)},
      {"failed only", result(2, std::nullopt, false), "6A", true, QColor(0xF5, 0x9E, 0x0B)},
      {"untouched, grades shown", std::nullopt, "6A", true, walls::gradeMarkerColor("6A")},
      {"nothing entered, grades shown", result(0, std::nullopt, false), "7A", true, walls::gradeMarkerColor("7A")},
      {"untouched, grades hidden", std::nullopt, "6A", false, QColor(0x17, 0x69, 0xCC)},
      {"untouched, no grade", std::nullopt, "", true, QColor(0x17, 0x69, 0xCC)},
  };
  // `rgb()` leaves the alpha out, so only red, green and blue are compared.
  for (const Case& c : cases)
    EXPECT_EQ(CompLiveMapView::pinColor(at("b1", 0.5, 0.5, c.grade), c.result, c.showGrades).rgb(), c.expected.rgb())
        << c.name;
}

TEST_F(CompLiveMapViewTest, PinsAtOneSpotSplitWithLeadersAndSpreadAgainOnlyAfterAnEightPercentZoom) {
  show({at("b1", 0.5, 0.5), at("b2", 0.5, 0.5), at("b3", 0.1, 0.9)});
  const QList<QPointF> spots = map_->spots();
  const QList<QPointF> shown = map_->currentPositions();
  ASSERT_EQ(shown.size(), 3);
  EXPECT_GE(QLineF(shown[0], shown[1]).length(), CompLiveMapView::kPin * 0.8);
  // The leaders are indexes into the two lists: b1 and b2 were moved off their spot and get a
  // line, while b3 stands alone and gets none.
  EXPECT_EQ(CompMapLeaderPainter(spots, shown, 1).leaders(), (QList<int>{0, 1}));
  // Spreading moves only the shown positions; the spots stay where the boulders are.
  EXPECT_EQ(spots[0], spots[1]);

  // Opening the map may already have spread the pins, so the checks count from here and not from
  // zero.
  const int spreads = map_->spreadCount();
  zoomTo(1.05);
  EXPECT_EQ(map_->spreadCount(), spreads);
  EXPECT_EQ(map_->currentPositions(), shown);
  EXPECT_TRUE(map_->isZoomed());
  // The step is measured from the scale of the last spread, not from the last zoom: 1.10 is 10 %
  // above 1 but only about 4.8 % above 1.05, which alone would not reach 8 %.
  zoomTo(1.10);
  EXPECT_EQ(map_->spreadCount(), spreads + 1);
  EXPECT_DOUBLE_EQ(map_->spreadScale(), 1.10);

  // Pins keep their size on screen.
  QWidget* pin = map_->findChild<QWidget*>(QStringLiteral("comp_map_pin_b3"));
  ASSERT_NE(pin, nullptr);
  // The same widget is measured before and after, so a pin has to survive the spread that the zoom
  // brings.
  const QSize before = pin->size();
  zoomTo(3);
  EXPECT_EQ(pin->size(), before);

  QWidget* reset = map_->findChild<QWidget*>(QStringLiteral("compMapReset"));
  ASSERT_NE(reset, nullptr);
  ASSERT_TRUE(reset->isVisible());
  // `mouseClick` sends the event straight to the widget it is given, without looking for a child
  // under the point, so an inner widget has to be addressed itself.
  QWidget* tap = reset->findChild<QWidget*>();
  QTest::mouseClick(tap ? tap : reset, Qt::LeftButton, {}, QPoint(18, 18));
  settle();
  EXPECT_DOUBLE_EQ(map_->view()->scale(), 1);
  EXPECT_FALSE(reset->isVisible());
}

TEST_F(CompLiveMapViewTest, OneTapOnAPinOpensItsBoulderOnce) {
  show({at("b1", 0.2, 0.3), at("b2", 0.7, 0.6)});
  QWidget* pin = map_->findChild<QWidget*>(QStringLiteral("comp_map_pin_b2"));
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->toolTip(), "2. Boulder b2");
  QTest::mouseClick(pin, Qt::LeftButton);
  // Settling before the check gives a second call, if one were queued, the time to arrive and show
  // up in the list.
  settle();
  EXPECT_EQ(opened_, QStringList{"b2"});
}

TEST_F(CompLiveMapViewTest, PicturesZoomedAndNot) {
  // The picture has to be on disk before `show()` gets its address. The name is fixed, so each run
  // overwrites the file of the last.
  const QString mapFile = QDir::temp().filePath(QStringLiteral("dorv_comp_map.png"));
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(QColor(0x8A, 0x90, 0x98));
  image.save(mapFile);
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    // b1 and b2 share a spot and b3 lies 2 % and 3 % of the map away, so the picture has a crowded
    // group beside the lone, ungraded b4.
    show({at("b1", 0.5, 0.5, "6A"), at("b2", 0.5, 0.5, "7A"), at("b3", 0.52, 0.47, "5C"), at("b4", 0.2, 0.8)},
         QUrl::fromLocalFile(mapFile).toString());
    const QString name = dark ? QStringLiteral("comp_map_dark") : QStringLiteral("comp_map_light");
    EXPECT_FALSE(dorv::test::renderToPng(scope_.get(), name, 420, 480).isEmpty());
    map_->view()->setTransform(2.5, QPointF(-300, -250));
    settle();
    EXPECT_FALSE(dorv::test::renderToPng(scope_.get(), name + QStringLiteral("_zoomed"), 420, 480).isEmpty());
  }
}

}  // namespace
}  // namespace dorv::competitions
