// The route's sends list over the embedded backend with the program's rules: the route's sends
// only, newest first, each row with its flash badge or attempts and the climber's opinion, a tap
// to the climber's page, live changes, and the error view of a query that fails.
#include <gtest/gtest.h>

#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/router/screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_views.h"
#include "core/widgets/letter_avatar.h"
#include "features/routes/register_routes.h"
#include "platform/ui/text.h"
#include "tests/features/routes/route_sends_fixture.h"
#include "tests/support/render.h"

namespace dorv::routes {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;

// Two helpers on top of the shared sends fixture. open() goes to the route's sends page, and
// rowOf() flattens a row to strings, so one comparison checks both what a row shows and what it
// leaves out.
class RouteSendsScreenTest : public test::RouteSendsTest {
 protected:
  // The cast gives null when the page at that location is some other widget, so callers assert on
  // the result before they use it.
  RouteSendsScreen* open() { return qobject_cast<RouteSendsScreen*>(go("/walls/w1/route/r1/sends")); }
  // What a row shows: its name, then each shown detail.
  static QStringList rowOf(QWidget* tile) {
    QStringList shown;
    // The name comes first and bare. It is a TextView while the other parts are QLabels, hence the
    // separate lookup.
    if (auto* name = tile->findChild<platform::ui::TextView*>("sendName")) shown << name->text();
    // The order of this array fixes the order of the result, whatever the layout. A part that is
    // absent or hidden adds nothing. Visibility is asked relative to the tile, so a hidden
    // ancestor of the tile does not empty the row.
    for (const char* part : {"sendFlashBadge", "sendDate", "sendAttempts", "sendOpinion"})
      if (auto* label = tile->findChild<QLabel*>(QString::fromLatin1(part)); label && label->isVisibleTo(tile))
        shown << QStringLiteral("%1=%2").arg(QString::fromLatin1(part), label->text());
    return shown;
  }
};

TEST_F(RouteSendsScreenTest, TheRoutesSendsNewestFirstWithWhatEachRowShows) {
  signInAs("Ada", "ada@example.org");
  // The older send is written first, so the expected order cannot come from the order of writing.
  // The padded name and opinion check trimming, and the record without a name checks the fallback.
  serverWrite(
      {record("may1", "r1",
              {{"sentAt", onDay(1)}, {"attempts", 4}, {"userName", "Eva"}, {"difficultyOpinion", " Ľahšie "}}),
       record("may3", "r1",
              {{"sentAt", onDay(3)}, {"attempts", 0}, {"userName", "  Bea  "}, {"difficultyOpinion", "medium"}}),
       record("undated", "r1", {{"attempts", 4}, {"triesUnknown", true}, {"difficultyOpinion", "harder"}}),
       // Not listed: a project of the route, and a send of another route on the wall.
       record("project", "r1", {{"sent", false}, {"attempts", 3}, {"userName", "Pat"}}),
       record("other", "r2", {{"sentAt", onDay(4)}, {"userName", "Olga"}})});
  RouteSendsScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->state(), "list");
  // The send on r2 has the latest date of all, so it would head the list if the query did not
  // filter by route. The undated send goes last.
  EXPECT_EQ(screen->listedUids(), QStringList({"may3", "may1", "undated"}));

  // Expected dates go through the same formatter with the screen as context, so the test does not
  // fix a date format of its own.
  const QString may3 = core::shortDate(screen, onDay(3).toDateTime());
  const QString may1 = core::shortDate(screen, onDay(1).toDateTime());
  // Expected rows, in the form rowOf() returns. Zero attempts give the flash badge and no count,
  // and four give "4×" and no badge. The opinion "medium" stays as stored, while " Ľahšie " and
  // "harder" become the English labels.
  struct Row {
    const char* uid;
    QStringList shown;
  } rows[] = {
      {"may3", {"Bea", "sendFlashBadge=Flash", "sendDate=" + may3, "sendOpinion=medium"}},
      {"may1", {"Eva", "sendDate=" + may1, QString::fromUtf8("sendAttempts=4×"), "sendOpinion=Easier"}},
      // Four attempts of an import that did not know them: neither a count nor a flash.
      {"undated", {"Climber", QString::fromUtf8("sendDate=—"), "sendOpinion=Harder"}},
  };
  for (const Row& r : rows) {
    // A tile's object name is the prefix followed by the climber's uid.
    QWidget* tile = screen->findChild<QWidget*>(QStringLiteral("sendTile_") + r.uid);
    ASSERT_NE(tile, nullptr) << r.uid;
    EXPECT_EQ(rowOf(tile), r.shown) << r.uid;
  }
  ::dorv::test::renderToPng(screen, "route_sends_list_light", 420, 760);

  // A row opens its climber's page.
  QTest::mouseClick(screen->findChild<QWidget*>("sendTile_may1"), Qt::LeftButton, {}, QPoint(120, 20));
  settleUi();
  // The first argument given to record() is the uid here: it names the tile and ends the path of
  // the page the tap opens.
  EXPECT_EQ(router_->location(), "/users/may1");
}

TEST_F(RouteSendsScreenTest, ARecordWithoutAUidCannotBeTappedAndChangesArriveLive) {
  signInAs("Ada", "ada@example.org");
  RouteSendsScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state(), "empty");
  auto* empty = screen->findChild<QLabel*>("noClimbsYet");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), "No climbs yet");

  // Written by an older device: no uid and no name.
  serverWrite({Write::set("userRouteStats/legacy_r1",
                          Map{{"routeId", "r1"}, {"wallId", "w1"}, {"sent", true}, {"attempts", 1}})});
  // The screen was opened before this write and is not opened again, so the row can only come from
  // the live query.
  settleUi();
  ASSERT_EQ(screen->state(), "list");
  // With no uid in the record, the tile's name is the bare prefix.
  QWidget* tile = screen->findChild<QWidget*>("sendTile_");
  ASSERT_NE(tile, nullptr);
  // value(0) yields an empty string for an empty row, so a missing name fails the comparison
  // instead of reading out of range.
  EXPECT_EQ(rowOf(tile).value(0), "Climber");
  EXPECT_EQ(tile->findChild<core::LetterAvatar*>("personAvatar") != nullptr, true);
  // The same point opened a climber's page in the test above, so an unchanged location here comes
  // from the missing uid and not from a click that missed.
  QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(120, 20));
  settleUi();
  EXPECT_EQ(router_->location(), "/walls/w1/route/r1/sends") << "the row does not react";

  // A cancelled send leaves the list.
  serverWrite({Write::set("userRouteStats/legacy_r1",
                          Map{{"routeId", "r1"}, {"wallId", "w1"}, {"sent", false}, {"attempts", 1}})});
  settleUi();
  // The write replaced the same document with sent set to false, so the query's only result is
  // gone and the list gives way to the empty state.
  EXPECT_EQ(screen->state(), "empty");
}

TEST_F(RouteSendsScreenTest, AFailingQueryShowsTheErrorViewRatherThanNoClimbs) {
  signInAs("Ada", "ada@example.org");
  // The override goes in before the screen opens, so its first query is already the failing one.
  useOverrides({failingRouteSends()});
  RouteSendsScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state(), "error");
  EXPECT_NE(screen->findChild<core::AsyncErrorView*>(), nullptr);
  // A failure must not look like a route nobody has climbed, so the empty label has to be absent
  // as well.
  EXPECT_EQ(screen->findChild<QLabel*>("noClimbsYet"), nullptr);
}

TEST_F(RouteSendsScreenTest, TheProgramRegistersTheScreenForItsLocation) {
  registerRoutes();
  // The name is the key the feature registered, and the ids come from the path parameters, not
  // from parsing the location.
  QWidget* built = core::ScreenRegistry::build("RouteSendsScreen",
                                               {"/walls/w1/route/r1/sends", {{"wallId", "w1"}, {"routeId", "r1"}}, {}});
  EXPECT_NE(qobject_cast<RouteSendsScreen*>(built), nullptr);
  // The widget was built without a parent, so the test frees it. Deleting null is harmless if the
  // build gave nothing.
  delete built;
}

TEST_F(RouteSendsScreenTest, PicturesOfTheListInRussianInBothThemes) {
  signInAs("Ada", "ada@example.org");
  // One flash, one row whose long name has to fit beside a two-digit count in a 380-pixel picture,
  // and one undated row without a name.
  serverWrite(
      {record("a", "r1",
              {{"sentAt", onDay(3)}, {"attempts", 0}, {"userName", "Eva Nováková"}, {"difficultyOpinion", "harder"}}),
       record("b", "r1",
              {{"sentAt", onDay(2)},
               {"attempts", 12},
               {"userName", "Бея Смирнова с очень длинным именем"},
               {"difficultyOpinion", "ok"}}),
       record("c", "r1", {{"attempts", 3}, {"difficultyOpinion", "easier"}})});
  const ::dorv::test::ScopedLanguage russian("ru");
  for (const bool dark : {false, true}) {
    // The look is set before the page is opened, so the picture is taken in the theme its file
    // name states.
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    RouteSendsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->listedUids(), QStringList({"a", "b", "c"}));
    ::dorv::test::renderToPng(screen, QStringLiteral("route_sends_list_ru_%1").arg(dark ? "dark" : "light"), 380, 600);
  }
  // The current theme is static and outlives the test, so the light one is put back for the tests
  // that follow.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

}  // namespace
}  // namespace dorv::routes
