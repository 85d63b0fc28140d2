// The wall's people over the embedded backend: everybody who pinned the wall, climbed on it or set
// a route there, listed once in the order of their ids; and the ranking by routes sent.
#include <gtest/gtest.h>

#include <QLabel>

#include "core/widgets/adaptive.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/walls/presentation/screens/wall_people_screens.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/text.h"
#include "tests/features/auth/screen_fixture.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::walls {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;

// One sent route of one climber. Without a name the stat carries none, as opposed to an empty one,
// which the ranking has to cope with.
routes::RouteStat send(const QString& uid, std::optional<QString> name = std::nullopt) {
  routes::RouteStat s;
  s.uid = uid;
  s.sent = true;
  s.userName = name;
  return s;
}

TEST(WallLeaderboardRanking, MostSendsFirstEqualCountsInTheOrderMet) {
  // u1 and u3 both have three sends, and u1 comes first because it is met first. u3 is named only
  // in its first stat and stays "Cy", so a later stat without a name does not erase an earlier
  // one. No route is set on these stats, yet each counts: the ranking counts stats, not distinct
  // routes.
  const QList<routes::RouteStat> sends = {send("u1", "Ann"), send("u1"), send("u1", "Anna"), send("u2"),
                                          send("u2"),        send("u2"), send("u2"),         send("u2"),
                                          send("u3", "Cy"),  send("u3"), send("u3"),         send("u4")};
  const QList<LeaderboardEntry> ranking = WallLeaderboardScreen::buildRanking(sends);
  ASSERT_EQ(ranking.size(), 4);
  QStringList order;
  // The call with two strings fills %1 and %2 in one pass and leaves %3 for the number.
  for (const LeaderboardEntry& e : ranking) order << QStringLiteral("%1:%2:%3").arg(e.uid, e.name).arg(e.sends);
  // u2 has no name: shown under its id; u1 under its latest name.
  EXPECT_EQ(order, QStringList({"u2:u2:5", "u1:Anna:3", "u3:Cy:3", "u4:u4:1"}));
  struct Mark {
    int place;
    const char* text;
  };
  // Places start at 1. The first three get medals and from the fourth on the number is shown.
  for (const Mark& m : {Mark{1, "🥇"}, Mark{2, "🥈"}, Mark{3, "🥉"}, Mark{4, "#4"}, Mark{12, "#12"}})
    EXPECT_EQ(WallLeaderboardScreen::rankMark(m.place), QString::fromUtf8(m.text)) << m.place;
}

TEST(WallClimberIds, FieldsAndTheUnionOfTheSources) {
  // Five maps give two ids: the missing field and the empty text are skipped, and the second "a"
  // merges into the set.
  EXPECT_EQ(idsOfField({Map{{"uid", "a"}}, Map{}, Map{{"uid", ""}}, Map{{"uid", "a"}}, Map{{"uid", "b"}}}, "uid"),
            QSet<QString>({"a", "b"}));
  EXPECT_THROW(idsOfField({Map{{"uid", 7}}}, "uid"), std::runtime_error) << "a value that is no text fails its source";

  // No event loop runs between the adds and the checks below, so the test relies on the listener
  // being called before add returns.
  auto first = platform::async::StreamController<QSet<QString>>::broadcast();
  auto second = platform::async::StreamController<QSet<QString>>::broadcast();
  QList<QSet<QString>> seen;
  bool failed = false;
  auto sub =
      combineSets({first.stream(), second.stream()})
          .listen([&](const QSet<QString>& s) { seen.append(s); }, [&](std::exception_ptr) { failed = true; }, [] {});
  first.add({"a", "b"});
  second.add({"b", "c"});
  // A new answer replaces that source's previous one before the union is formed. "a" disappears
  // because only the first source had it, while "b" stays because the second still holds it.
  first.add({"d"});
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen[0], QSet<QString>({"a", "b"})) << "the first source's answer shows at once";
  EXPECT_EQ(seen[1], QSet<QString>({"a", "b", "c"}));
  EXPECT_EQ(seen[2], QSet<QString>({"b", "c", "d"}));
  // An error in one source reaches the listener of the combined stream and is not swallowed, even
  // though the other source has already answered.
  second.addError(std::make_exception_ptr(std::runtime_error("denied")));
  EXPECT_TRUE(failed);
  sub.cancel();
}

class WallPeopleTest : public auth::test::ScreenTest {
 protected:
  WallPeopleTest() {}
  ~WallPeopleTest() override {}
  template <class W>
  W* open(W* screen) {
    scope_->resize(420, 700);
    scope_->show();
    scope_->setChild(screen);
    // Four rounds of moving the clock by 300 and then settling let the data and the work it sets
    // off finish before a caller reads the screen.
    for (int i = 0; i < 4; ++i) {
      clock_.advance(300);
      settle();
    }
    return screen;
  }
};

TEST_F(WallPeopleTest, EverybodyConnectedWithTheWallOnceInTheOrderOfTheirIds) {
  signInAs("Ada", "ada@example.org");
  // Nothing has been written yet, not even the wall itself, and the screen reports an empty list
  // rather than an error.
  EXPECT_EQ(open(new WallClimbersScreen("w1"))->state(), "empty");
  // b7 is connected in three ways (pin, climb, own route) and must appear once. A9 has only tries
  // and a1 has only set a route, yet both belong in the list. z pinned another wall, and r3 has no
  // creator, so neither adds anybody.
  serverWrite(
      {Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "b7"}, {"hidden", false}}),
       Write::set("favorites/b7_w1", Map{{"userId", "b7"}, {"wallId", "w1"}}),
       Write::set("favorites/z_w2", Map{{"userId", "z"}, {"wallId", "w2"}}),
       Write::set("userRouteStats/b7_r1", Map{{"uid", "b7"}, {"routeId", "r1"}, {"wallId", "w1"}, {"sent", true}}),
       Write::set("userRouteStats/A9_r1", Map{{"uid", "A9"}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 2}}),
       Write::set("walls/w1/routes/r1", Map{{"name", "One"}, {"creatorId", "b7"}, {"hidden", false}}),
       Write::set("walls/w1/routes/r2", Map{{"name", "Two"}, {"creatorId", "a1"}, {"hidden", false}}),
       Write::set("walls/w1/routes/r3", Map{{"name", "Three"}, {"hidden", false}}),
       Write::set("users/A9", Map{{"uid", "A9"}, {"displayName", "Anna Nová"}}),
       Write::set("users/b7", Map{{"uid", "b7"}, {"displayName", "Boris"}})});
  WallClimbersScreen* screen = open(new WallClimbersScreen("w1"));
  ASSERT_EQ(screen->state(), "list");
  // The order is by character code, where capitals come before small letters: "A9" precedes "a1".
  // An order that ignored case would put a1 first, since "1" sorts before "9".
  EXPECT_EQ(screen->listedIds(), QStringList({"A9", "a1", "b7"}));
  QStringList names;
  for (QLabel* l : screen->findChildren<QLabel*>("climberName")) names << l->text();
  // a1 has no user document: an empty row.
  EXPECT_EQ(names, QStringList({"Anna Nová", "Boris"}));
  ::dorv::test::renderToPng(screen, "wall_climbers", 420, 700);
}

// The list's side inset follows the window: a live resize from wide to narrow and back.
TEST_F(WallPeopleTest, TheClimbersListsSideInsetFollowsALiveResize) {
  signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "b7"}, {"hidden", false}}),
               Write::set("favorites/b7_w1", Map{{"userId", "b7"}, {"wallId", "w1"}}),
               Write::set("users/b7", Map{{"uid", "b7"}, {"displayName", "Boris"}})});
  WallClimbersScreen* screen = open(new WallClimbersScreen("w1"));
  ASSERT_EQ(screen->state(), "list");
  // The tile is looked up anew on each call, so no pointer is kept across a resize that may
  // rebuild the rows. A missing tile gives -1, which can never equal the expected inset of at
  // least 0.
  const auto tileLeft = [&] {
    QWidget* tile = screen->findChild<QWidget*>("climberTile_b7");
    return tile ? tile->mapTo(screen, QPoint(0, 0)).x() : -1;
  };
  const int narrow = tileLeft();
  // The same screen object goes through both widths, so an inset worked out only once, when the
  // screen was built, would fail at 1360.
  for (const int width : {1360, 420}) {
    scope_->resize(width, 700);
    for (int i = 0; i < 3; ++i) settle();
    // The subtraction is held at 0: a side padding of 12, for example, would give -4 and so an
    // inset of 0.
    const int expected = std::max(0, int(core::contentSidePadding(double(width))) - 16);
    EXPECT_EQ(tileLeft(), expected) << width;
  }
  EXPECT_EQ(tileLeft(), narrow);
}

TEST_F(WallPeopleTest, TheLeaderboardRanksTheWallsSends) {
  signInAs("Ada", "ada@example.org");
  WallLeaderboardScreen* empty = open(new WallLeaderboardScreen("w1", "Boulder Bar"));
  EXPECT_EQ(empty->state(), "empty");
  EXPECT_EQ(empty->findChild<QLabel*>("leaderboardEmpty")->text(), "No sends yet");
  // This test never writes a wall document, so the name in the title can only be the one handed to
  // the constructor.
  EXPECT_EQ(empty->titleText(), "Boulder Bar — Wall leaderboard");
  QList<Write> writes;
  // Each document id joins climber and route, so every write makes its own document. u2 is written
  // after u1 but with five sends against three, so neither the order of writing nor that of ids
  // would produce the expected ranking.
  for (int i = 0; i < 3; ++i)
    writes << Write::set(QStringLiteral("userRouteStats/u1_r%1").arg(i), Map{{"uid", "u1"},
                                                                             {"routeId", QStringLiteral("r%1").arg(i)},
                                                                             {"wallId", "w1"},
                                                                             {"sent", true},
                                                                             {"userName", "Ann"}});
  for (int i = 0; i < 5; ++i)
    writes << Write::set(QStringLiteral("userRouteStats/u2_r%1").arg(i), Map{{"uid", "u2"},
                                                                             {"routeId", QStringLiteral("r%1").arg(i)},
                                                                             {"wallId", "w1"},
                                                                             {"sent", true},
                                                                             {"userName", "Bo"}});
  // Nine tries are more than anyone's sends, so u3 would lead if attempts were counted.
  writes << Write::set("userRouteStats/u3_r1",
                       Map{{"uid", "u3"}, {"routeId", "r1"}, {"wallId", "w1"}, {"sent", false}, {"attempts", 9}});
  serverWrite(writes);
  // With an empty name the title starts directly with the separator.
  WallLeaderboardScreen* screen = open(new WallLeaderboardScreen("w1", ""));
  ASSERT_EQ(screen->state(), "list");
  ASSERT_EQ(screen->shown().size(), 2) << "tries without a send never rank";
  EXPECT_EQ(screen->shown()[0].uid, "u2");
  EXPECT_EQ(screen->shown()[0].sends, 5);
  EXPECT_TRUE(screen->titleText().startsWith(" — "));
  ::dorv::test::renderToPng(screen, "wall_leaderboard", 420, 700);
}

TEST_F(WallPeopleTest, NamesWithMarkupAreShownAsTextOnTheClimbersAndTheLeaderboard) {
  signInAs("Ada", "ada@example.org");
  const QString markup = ::dorv::test::kMarkup;
  // The same markup is stored in several places because the screens read different ones: the
  // climbers list takes the name from the user document, the ranking from the name saved with the
  // stat.
  serverWrite(
      {Write::set("walls/w1", Map{{"name", markup}, {"creatorId", "b7"}, {"hidden", false}}),
       Write::set("walls/w1/routes/r1", Map{{"name", "One"}, {"creatorId", "b7"}, {"hidden", false}}),
       Write::set("userRouteStats/b7_r1",
                  Map{{"uid", "b7"}, {"routeId", "r1"}, {"wallId", "w1"}, {"sent", true}, {"userName", markup}}),
       Write::set("users/b7", Map{{"uid", "b7"}, {"displayName", markup}})});
  WallClimbersScreen* climbers = open(new WallClimbersScreen("w1"));
  ASSERT_EQ(climbers->state(), "list");
  QLabel* name = climbers->findChild<QLabel*>("climberName");
  ASSERT_NE(name, nullptr);
  // text() returns the stored string whatever the format, so the format has to be checked as well.
  // Under Qt's default, AutoText, a label may take such a string for rich text and hide the tags.
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  EXPECT_TRUE(name->text().contains("<b>")) << name->text().toStdString();
  EXPECT_GE(::dorv::test::labelsShowingMarkupAsText(climbers), 1);
  WallLeaderboardScreen* board = open(new WallLeaderboardScreen("w1", markup));
  ASSERT_EQ(board->state(), "list");
  // The climber's row, and the title with the wall's name (drawn as text by the app bar).
  EXPECT_GE(::dorv::test::labelsShowingMarkupAsText(board), 1);
  // The title is a TextView and not a QLabel, so it is found by its own type. It is checked by its
  // beginning because more text follows the wall's name.
  auto* title = board->findChild<platform::ui::TextView*>("appBarTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->text().startsWith(markup));
  ::dorv::test::renderToPng(board, "wall_leaderboard_markup", 420, 700);
}

}  // namespace
}  // namespace dorv::walls
