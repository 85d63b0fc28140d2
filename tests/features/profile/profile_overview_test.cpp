// The own profile's overview, sends and projects, the profile's charts and tag counts, and another
// climber's lists, over the embedded backend.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/dismissed_routes_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/constants/grade_scales.h"
#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "core/widgets/list_sort_bar.h"
#include "features/profile/presentation/profile_charts.h"
#include "features/profile/presentation/profile_overview.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/profile/presentation/route_lists.h"
#include "features/profile/presentation/sent_route_item.h"
#include "features/roles/register_roles.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/users/presentation/screens/user_profile_screen.h"
#include "platform/async/completer.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/tab_bar.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"
#include "tests/features/profile/profile_screen_fixture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// The tests on this fixture share one rhythm: sign in, write records to the server, let the UI
// settle, then read the widgets. Without settleUi between a write or tap and the checks, the
// widgets could still show the earlier state.
class ProfileOverviewTest : public test::ProfileScreenTest {};

using test::showsText;

// A tap on what lies under the middle, as far apart from the last as a person's taps are.
void tap(QWidget* target, std::optional<QPoint> at = std::nullopt) {
  // Clears the guard's memory of the previous tap, so that taps the test sends in quick succession
  // aren't dropped as repeats.
  core::TapGuard::reset();
  const QPoint middle = at.value_or(target->rect().center());
  // QTest delivers the event straight to the widget it is given, so the child under the point has
  // to be looked up first. childAt returns null where no child lies there, and then the target
  // itself takes the click.
  QWidget* hit = target->childAt(middle);
  if (!hit) hit = target;
  // The position must be in the hit widget's own coordinates. When hit is the target, mapFrom
  // leaves the point unchanged.
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(target, middle));
}

// Ids in the order the list shows them, unsorted, so that comparing the result checks the sort as
// well as the filter. Without a FilteredSentList under root the result is empty, and the
// comparison fails instead of the test crashing.
QStringList shownSendIds(QWidget* root) {
  QStringList ids;
  auto* list = root->findChild<FilteredSentList*>();
  if (!list) return ids;
  for (const routes::RouteStat& s : list->shown()) ids << s.routeId;
  return ids;
}

// Takes one tab from an empty record to five route records, then through a change of scale and
// theme, the projects sheet and a second session. The later steps build on the records written
// earlier, so their order matters.
TEST_F(ProfileOverviewTest, OverviewFollowsTheRecordAndHidesAProjectFromTheOpenSheet) {
  // The returned uid is part of the user's document path and of each record's id below, which is
  // how the records become Ada's.
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite(
      {Write::set(
           "users/" + a,
           Map{{"uid", a}, {"displayName", "Ada"}, {"email", "ada@example.com"}, {"trainingDurationSeconds", 59}}),
       Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "B"}, {"hidden", false}})});
  // Created before any route record exists, so the same tab has to switch from the empty card to
  // the figures when the records arrive.
  auto* tab = new ProfileOverviewTab(me());
  show(tab);
  // No records at all once both lists loaded: the card instead of the figures.
  EXPECT_NE(tab->findChild<QWidget*>("noActivityCard"), nullptr);
  EXPECT_EQ(tab->findChild<QWidget*>("statSends"), nullptr);
  EXPECT_TRUE(showsText(tab, l().profileNoInProgress()));
  // Comes from trainingDurationSeconds on the user document: 59 seconds. It shows although there
  // are no route records.
  EXPECT_EQ(value(tab, "metricTrainingTime"), "00:00:59");
  EXPECT_EQ(value(tab, "metricTrainings"), "0");
  EXPECT_TRUE(showsText(tab, l().profileTagsEmptyHint()));

  // Three sends and two projects. r1 has 0 attempts and is a flash; r3's grade "?" is no level; r4
  // and r5 have records but no route document here, and they still count as projects and in the
  // attempts.
  serverWrite({Write::set("walls/w1/routes/r1", route("Slab", "B", {"Crimp", "Sloper", "\u2728"})),
               Write::set("walls/w1/routes/r2", route("Roof", "B", {"Crimp", "Pinch"})),
               Write::set("walls/w1/routes/r3", route("Crack", "B", {"Crimp"})),
               Write::set("userRouteStats/" + a + "_r1", stat(a, "r1", 0, true, "6A")),
               Write::set("userRouteStats/" + a + "_r2", stat(a, "r2", 2, true, "7A")),
               Write::set("userRouteStats/" + a + "_r3", stat(a, "r3", 3, true, "?")),
               Write::set("userRouteStats/" + a + "_r4", stat(a, "r4", 4, false)),
               Write::set("userRouteStats/" + a + "_r5", stat(a, "r5", 7, false))});
  settleUi();
  EXPECT_EQ(tab->findChild<QWidget*>("noActivityCard"), nullptr);
  EXPECT_EQ(value(tab, "statSends"), "3");
  // Projects count too: 0 + 2 + 3 from the sends and 4 + 7 from the projects make 16.
  EXPECT_EQ(value(tab, "statAttempts"), "16");
  EXPECT_EQ(value(tab, "statFlashes"), "1");
  // One flash in three sends, 1 / 3, shown as a whole percentage.
  EXPECT_EQ(value(tab, "metricFlashRate"), "33%");
  // All attempts, those on projects included, over the number of sends: 16 / 3 = 5.33, shown as
  // 5.3. The sends' own attempts alone would give 5 / 3 = 1.7.
  EXPECT_EQ(value(tab, "metricAverageAttempts"), "5.3");
  // The average is taken over levels, not over font steps: 6A is V3 and 7A is V6, so (3 + 6) / 2 =
  // 4.5 goes up to 5, which is 6C/6C+ in the font scale. The "?" send has no part in it.
  EXPECT_EQ(value(tab, "metricAverageLevel"), "6C/6C+");
  EXPECT_EQ(value(tab, "metricHardest"), "7A");
  EXPECT_TRUE(showsText(tab, l().profileInProgressCount(2)));
  auto* radar = tab->findChild<RadarPainter*>();
  ASSERT_NE(radar, nullptr);
  EXPECT_EQ(radar->counts(), (TagCounts{{"Crimp", 3}, {"Sloper", 1}, {"Pinch", 1}}));
  auto* columns = tab->findChild<DifficultyColumns*>();
  ASSERT_NE(columns, nullptr);
  // Levels 0 to 6, up to the hardest send; the empty levels in between keep their columns.
  EXPECT_EQ(DifficultyColumns::barHeights(columns->histogram()).size(), 7);
  ::dorv::test::renderToPng(tab, "profile_overview_active", 420, 1700);

  // The V scale relabels the difficulty rows and the columns; the dark theme, at both widths.
  platform::state::Scope<core::GradeScale>::provide(scope_.get(), core::GradeScale::v);
  platform::state::Scope<core::ThemeMode>::provide(scope_.get(), core::ThemeMode::dark);
  settleUi();
  // The same level 5 as 6C/6C+ above, relabelled without any change to the records.
  EXPECT_EQ(value(tab, "metricAverageLevel"), "V5");
  EXPECT_EQ(value(tab, "metricHardest"), "V6");
  for (const int width : {800, 1360}) {
    ::dorv::test::renderToPng(tab, QStringLiteral("profile_overview_dark_v_%1").arg(width), width, 1500);
    auto* bars = tab->findChild<DifficultyColumns*>();
    ASSERT_NE(bars, nullptr);
    // With seven equal columns the middle of the last is at 6.5 / 7 = 13 / 14 of the width. Levels
    // 3 and 6 hold one send each, so level 6's bar is drawn at the full height and the sampled
    // point can fall inside it.
    const QImage image = bars->grab().toImage();
    // Level 6's bar (the last of seven columns) is drawn in the brand blue, in either theme.
    const QColor bar = image.pixelColor(image.width() * 13 / 14, 80);
    EXPECT_TRUE(::dorv::test::coloursNear(bar, QColor::fromRgba(core::kBrandBlue))) << bar.name().toStdString();
  }
  // Back to the font scale and the light theme, so that the sheet is opened and drawn in the state
  // the tab started in.
  platform::state::Scope<core::GradeScale>::provide(scope_.get(), core::GradeScale::font);
  platform::state::Scope<core::ThemeMode>::provide(scope_.get(), core::ThemeMode::light);
  settleUi();

  // The tile opens the sheet, most attempts first; hiding one leaves the open sheet at once.
  QWidget* tile = tab->findChild<QWidget*>("inProgressCard");
  ASSERT_NE(tile, nullptr);
  tap(tile);
  settleUi();
  // Looked up from the window, not from the tab that opened it.
  auto* sheet = scope_->window()->findChild<InProgressSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->shownCount(), 2);
  QList<QWidget*> rows;
  for (QWidget* w : sheet->findChildren<InProgressRow*>()) rows << w;
  // Guards the indexing below. findChildren follows the object tree, not the screen, which is why
  // the rows' positions are compared as well as their names.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_LT(rows[0]->y() + 0 * rows[1]->y(), rows[1]->y());
  // r5 has 7 attempts and r4 has 4, so r5 leads.
  EXPECT_EQ(rows[0]->objectName(), "inProgressRow_r5");
  ::dorv::test::renderToPng(scope_->window(), "profile_projects_sheet", 420, 900);
  auto* hide = rows[0]->findChild<QAbstractButton*>("inProgressHide");
  ASSERT_NE(hide, nullptr);
  QTest::mouseClick(hide, Qt::LeftButton);
  settleUi();
  // Hiding asks first: the route leaves the sheet after the confirmation's yes button is clicked.
  auto* title = scope_->window()->findChild<QLabel*>("confirmTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), l().hideRoute());
  auto* yes = scope_->window()->findChild<QAbstractButton*>("confirmYes");
  ASSERT_NE(yes, nullptr);
  QTest::mouseClick(yes, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(sheet->shownCount(), 1);
  // One confirmation has three effects: the open sheet drops to r4 alone, the provider's set holds
  // r5, and the count on the tab behind the sheet goes from 2 to 1.
  EXPECT_TRUE(c().read(core::dismissedInProgressProvider).contains("r5"));
  EXPECT_TRUE(showsText(tab, l().profileInProgressCount(1)));

  // The set is the device's: a new session on the same preferences still hides it.
  makeScope();
  // r5's record with its 7 attempts is still on the server, so a count of 1 instead of 2 can come
  // only from the stored set.
  auto* again = new ProfileOverviewTab(me());
  show(again);
  EXPECT_TRUE(showsText(again, l().profileInProgressCount(1)));
}

// Each filter is undone before the next check, so that every expectation starts from all three
// sends. The last search and sort are left in place on purpose for the final write.
TEST_F(ProfileOverviewTest, SendsTabSearchesSortsAndFiltersFlashes) {
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "B"}, {"hidden", false}}),
               Write::set("walls/w1/routes/r1", route("Slab", "B", {"\u2728", "Crimp", " "})),
               Write::set("walls/w1/routes/r2", route("Roof", "B")),
               Write::set("walls/w1/routes/r3", route("Crack", "B")),
               Write::set("userRouteStats/" + a + "_r1", stat(a, "r1", 0, true, "6A", 300)),
               Write::set("userRouteStats/" + a + "_r2", stat(a, "r2", 4, true, "7A", 200)),
               Write::set("userRouteStats/" + a + "_r3", stat(a, "r3", 1, true, "5", 100))});
  auto* tab = new ProfileSentRoutesTab;
  show(tab);
  // Newest first by default: the last argument of stat gives the sends the times 300, 200 and 100.
  EXPECT_EQ(shownSendIds(tab), (QStringList{"r1", "r2", "r3"}));
  auto* row = tab->findChild<SentRouteListItem*>("sentRoute_r1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->shownInput().routeName, "Slab");
  EXPECT_EQ(row->shownInput().wallName, "North");
  EXPECT_EQ(row->shownInput().attemptsText, l().ascentFlash());
  EXPECT_EQ(row->shownInput().tags, (QStringList{"\u2728", "Crimp"}));
  // A send with one recorded attempt is no flash: a flash has 0 attempts, and r3 shows its count
  // instead.
  EXPECT_EQ(tab->findChild<SentRouteListItem*>("sentRoute_r3")->shownInput().attemptsText, l().attemptsCount(1));
  ::dorv::test::renderToPng(tab, "profile_sends_tab", 420, 700);

  auto* field = tab->findChild<QLineEdit*>("sortBarSearch");
  ASSERT_NE(field, nullptr);
  // The search ignores case and the spaces around the words, and it knows a grade by its V name:
  // r2 is stored as 7A, which is V6.
  QTest::keyClicks(field, " v6 ");
  settleUi();
  EXPECT_EQ(shownSendIds(tab), QStringList{"r2"});
  field->clear();
  settleUi();
  auto* chip = tab->findChild<QAbstractButton*>("flashChip");
  ASSERT_NE(chip, nullptr);
  QTest::mouseClick(chip, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(shownSendIds(tab), QStringList{"r1"});
  // The second click switches the flash filter off again; the sorts below need all three rows.
  QTest::mouseClick(tab->findChild<QAbstractButton*>("flashChip"), Qt::LeftButton);
  settleUi();
  auto* list = tab->findChild<FilteredSentList*>();
  // By attempts r2 has 4, r3 has 1 and r1 has 0. The argument is the option's position in the sort
  // bar, so reordering the options breaks this line and the next choice.
  list->sortBar()->choose(4);  // "Most attempted"
  settleUi();
  EXPECT_EQ(shownSendIds(tab), (QStringList{"r2", "r3", "r1"}));
  list->sortBar()->choose(1);  // "From oldest"
  settleUi();
  EXPECT_EQ(shownSendIds(tab), (QStringList{"r3", "r2", "r1"}));
  QTest::keyClicks(tab->findChild<QLineEdit*>("sortBarSearch"), "nothing like it");
  settleUi();
  EXPECT_TRUE(showsText(tab, l().wallSearchNoResults()));

  // In Russian and the dark theme, at both widths, with the search cleared.
  {
    // Lives to the end of the block, so the pictures are drawn while Russian is in force.
    const ::dorv::test::ScopedLanguage russian("ru");
    platform::state::Scope<core::ThemeMode>::provide(scope_.get(), core::ThemeMode::dark);
    tab->findChild<QLineEdit*>("sortBarSearch")->clear();
    settleUi();
    for (const int width : {800, 1360})
      ::dorv::test::renderToPng(tab, QStringLiteral("profile_sends_ru_dark_%1").arg(width), width, 600);
    platform::state::Scope<core::ThemeMode>::provide(scope_.get(), core::ThemeMode::light);
    // The search was cleared for the pictures. It is typed again here because the check after the
    // next write needs a query that could be lost.
    QTest::keyClicks(tab->findChild<QLineEdit*>("sortBarSearch"), "nothing like it");
    settleUi();
  }

  // A new send keeps the search and the sort.
  serverWrite({Write::set("userRouteStats/" + a + "_r4", stat(a, "r4", 2, true, "6B", 400))});
  // The new record makes the list take in a fourth send; a list rebuilt from scratch would fall
  // back to an empty search and newest first.
  settleUi();
  EXPECT_EQ(tab->findChild<FilteredSentList*>()->query(), "nothing like it");
  EXPECT_EQ(tab->findChild<FilteredSentList*>()->sort(), RouteListSort::oldest);
}

// Ada looks at the profile of B. r1 was made by C and r2 by B, so blocking C touches one row of
// B's sends and leaves the profile itself open.
TEST_F(ProfileOverviewTest, AnotherClimbersProfileListsSendsAndRouteCardsThatFollowTheRoutes) {
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}}),
               Write::set("users/C", Map{{"uid", "C"}, {"displayName", "Cyril"}}),
               Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "B"}, {"hidden", false}}),
               Write::set("walls/w1/routes/r1", route("Slab", "C")),
               Write::set("walls/w1/routes/r2", route("Roof", "B")),
               Write::set("userRouteStats/B_r1", stat("B", "r1", 0, true, "6A", 300)),
               Write::set("userRouteStats/B_r2", stat("B", "r2", 3, true, "7A", 200))});
  ::dorv::test::ProgramWindow window(*this, "/users/B", 420);
  auto* tabs = window.find<platform::ui::TabBar>("profileTabBar");
  ASSERT_NE(tabs, nullptr);
  // Tabs are chosen by position: 1 holds the sends and 2, further down, the created routes.
  tabs->setCurrentIndex(1);
  settleUi();
  QWidget* sent = window.find<QWidget>("profileSentTab");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(shownSendIds(sent), (QStringList{"r1", "r2"}));
  auto* roof = sent->findChild<SentRouteListItem*>("sentRoute_r2");
  ASSERT_NE(roof, nullptr);
  EXPECT_EQ(roof->shownInput().routeName, "Roof");

  // The route's new name reaches the row.
  serverWrite({Write::update("walls/w1/routes/r2", Map{{"name", "Big Roof"}})});
  settleUi();
  // The send record isn't written again, so the new name must come from the route document that
  // the row follows.
  EXPECT_EQ(sent->findChild<SentRouteListItem*>("sentRoute_r2")->shownInput().routeName, "Big Roof");

  // Blocking the creator of r1 takes its row out without a gap.
  auto* slab = sent->findChild<SentRouteListItem*>("sentRoute_r1");
  ASSERT_NE(slab, nullptr);
  EXPECT_GT(slab->height(), 0);
  // Has to be measured before the block is written. Mapping to the tab's coordinates makes the two
  // positions comparable wherever the row's direct parent lies.
  const int roofTop = sent->findChild<SentRouteListItem*>("sentRoute_r2")->mapTo(sent, QPoint(0, 0)).y();
  serverWrite({Write::set("users/" + a + "/blocks/C", Map{{"blockedAt", Timestamp::fromMicros(1)}})});
  settleUi();
  // The row is fetched anew after the update. It stays in the widget tree, marked as hidden and
  // with height 0, so the check is on its height and not on its absence.
  slab = sent->findChild<SentRouteListItem*>("sentRoute_r1");
  ASSERT_NE(slab, nullptr);
  EXPECT_TRUE(slab->isHiddenByShield());
  EXPECT_EQ(slab->height(), 0);
  // Closing the space of r1 moves r2 up; an equal position would mean that a gap was left.
  EXPECT_LT(sent->findChild<SentRouteListItem*>("sentRoute_r2")->mapTo(sent, QPoint(0, 0)).y(), roofTop);

  ::dorv::test::renderToPng(sent, "other_profile_sends", 420, 700);

  // Tapping a row publishes the shown order and opens the route.
  QWidget* card = sent->findChild<SentRouteListItem*>("sentRoute_r2")->findChild<QWidget*>("sentRouteCard");
  ASSERT_NE(card, nullptr);
  tap(card, QPoint(30, 30));  // on the thumbnail: the middle is the wall's link
  settleUi();
  const auto order = window.container().read(routes::routeOrderProvider);
  ASSERT_TRUE(order.has_value()) << window.router()->location().toStdString();
  // The published order still includes r1, whose row is hidden by the block: it follows the list's
  // sends, not the visible rows.
  EXPECT_EQ(order->routeIds, (QStringList{"r1", "r2"}));
  EXPECT_EQ(window.router()->location(), "/walls/w1/route/r2");

  // The created tab lists B's routes as route cards under the scope bar.
  ::dorv::test::ProgramWindow created(*this, "/users/B", 420);
  // A second window, because the tap has taken the first one away from the profile to the route's
  // page.
  auto* createdTabs = created.find<platform::ui::TabBar>("profileTabBar");
  ASSERT_NE(createdTabs, nullptr);
  createdTabs->setCurrentIndex(2);
  settleUi();
  QWidget* createdTab = created.find<QWidget>("profileCreatedTab");
  ASSERT_NE(createdTab, nullptr);
  EXPECT_NE(createdTab->findChild<QWidget*>("createdRoute_r2"), nullptr);
  EXPECT_EQ(createdTab->findChild<QWidget*>("createdRoute_r1"), nullptr);
  ASSERT_NE(createdTab->findChild<FilteredCreatedList*>(), nullptr);
  // Only r2 has B as its creator; r1 is among B's sends but was made by C.
  EXPECT_EQ(createdTab->findChild<FilteredCreatedList*>()->shownCount(), 1);
  EXPECT_NE(createdTab->findChild<QWidget*>("climbScopeBar"), nullptr);
}

TEST_F(ProfileOverviewTest, MyRouteCountCountsTheRoutesMadeOrCoAuthored) {
  const QString a = signInAs("Ada", "ada@example.com");
  Map coAuthored = route("Shared", "C");
  // Ada is no creator of this route, so it can be counted only through coAuthorIds.
  coAuthored.insert("coAuthorIds", Array{a});
  serverWrite({Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", a}, {"hidden", false}}),
               Write::set("walls/w1/routes/r1", route("Mine", a.toUtf8().constData())),
               Write::set("walls/w1/routes/r2", coAuthored), Write::set("walls/w1/routes/r3", route("Theirs", "C"))});
  // Stays empty until a value arrives, which keeps "nothing loaded" apart from a count of 0.
  std::optional<int> count;
  // The listener is kept in keep_ so that the provider stays listened to while the UI settles.
  // valueOrNull passes over states that carry no value.
  keep_.push_back(c().listen(myRouteCountProvider, [&](const auto*, const auto& v) {
    if (v.valueOrNull()) count = *v.valueOrNull();
  }));
  settleUi();
  ASSERT_TRUE(count.has_value());
  // r1 by creator and r2 by co-author make 2; r3 is neither.
  EXPECT_EQ(*count, 2);
}

// Runs without a backend: the test feeds the snapshots and finishes each route read by hand, so it
// can see how many reads are under way at a time.
TEST(SentTagCountsTest, ReadsUncachedRoutesInGroupsOfTwentyOnce) {
  platform::async::StreamController<platform::docdb::QuerySnapshot> sends;
  std::vector<std::pair<QString, platform::async::Completer<QStringList>>> waiting;
  int reads = 0;
  // Each read is counted and left pending. The completer put in waiting is a handle on the same
  // future that is returned, so completing it later answers this read.
  auto stream = sentTagCounts(sends.stream(), [&](QString, QString routeId) {
    ++reads;
    platform::async::Completer<QStringList> done;
    waiting.push_back({routeId, done});
    return done.future();
  });
  std::vector<TagCounts> results;
  auto sub = stream.listen([&](const TagCounts& v) { results.push_back(v); });

  // Builds a snapshot of n sent records, for routes r0 to r(n-1) on one wall, with distinct ids so
  // that none can share a read.
  const auto snapshotOf = [](int n) {
    platform::docdb::QuerySnapshot::DocumentList list;
    for (int i = 0; i < n; ++i) {
      const QString path = QStringLiteral("userRouteStats/u_r%1").arg(i);
      platform::docdb::LocalDocument doc;
      doc.document.path = path;
      doc.document.data = Map{{"wallId", "w"}, {"routeId", QStringLiteral("r%1").arg(i)}, {"sent", true}};
      list.insert(list.size(), platform::docdb::DocumentSnapshot(path, doc, false));
    }
    return platform::docdb::QuerySnapshot(list, {}, {});
  };
  sends.add(snapshotOf(45));
  const auto completeAll = [&](int failEvery) {
    // The list is moved out before anything is completed: finishing a group starts the next reads
    // at once, and those append to waiting while this loop runs.
    auto now = std::move(waiting);
    waiting.clear();
    int i = 0;
    for (auto& [id, done] : now) {
      // With failEvery 20 the reads at 0, 20, 40 and so on fail. A group has at most 20 reads, so
      // that is its first one.
      if (failEvery > 0 && i++ % failEvery == 0)
        done.completeError(std::make_exception_ptr(std::runtime_error("unreadable")));
      else
        done.complete(QStringList{QStringLiteral("Crimp")});
    }
  };
  // 45 routes are read as 20, 20 and 5; the second group starts when the first is finished,
  // failures included.
  EXPECT_EQ(reads, 20);
  completeAll(20);  // the first read of each group fails
  EXPECT_EQ(reads, 40);
  completeAll(20);
  EXPECT_EQ(reads, 45);
  // No partial counts come out while the last five reads are open.
  EXPECT_TRUE(results.empty());
  completeAll(20);
  ASSERT_EQ(results.size(), 1u);
  // One failed read in each of three groups leaves 45 - 3 = 42 routes with the tag; a failure adds
  // no tags and doesn't end the stream.
  EXPECT_EQ(results[0], (TagCounts{{"Crimp", 42}}));
  // The next snapshot reads nothing again, the failed routes included.
  sends.add(snapshotOf(45));
  EXPECT_EQ(reads, 45);
  ASSERT_EQ(results.size(), 2u);
  // The second result has its own data, not a shared copy of the first. shouldRepaint goes by that
  // sharing, so a new result repaints, and the same one repaints only for another colour.
  EXPECT_FALSE(results[1].isSharedWith(results[0]));
  EXPECT_TRUE(RadarPainter::shouldRepaint(results[0], Qt::black, results[1], Qt::black));
  EXPECT_FALSE(RadarPainter::shouldRepaint(results[0], Qt::black, results[0], Qt::black));
  EXPECT_TRUE(RadarPainter::shouldRepaint(results[0], Qt::black, results[0], Qt::gray));
}

TEST(DifficultyColumnsTest, OneColumnPerLevelWithBarsScaledToTheLargestCount) {
  const QList<double> heights = DifficultyColumns::barHeights({{3, 2}, {6, 1}});
  // Heights are 110 times the count over the largest count: level 3 with 2 gets 110, level 6 with
  // 1 gets 55. Levels without sends get 2, a thin line.
  EXPECT_EQ(heights, (QList<double>{2, 2, 2, 110, 2, 2, 55}));
  // 1 of 40 would be 110 / 40 = 2.75 and comes out as 3, still taller than the 2 of an empty
  // level.
  EXPECT_EQ(DifficultyColumns::barHeights({{0, 40}, {1, 1}}), (QList<double>{110, 3}));
  // With no sends there is no largest count to scale by, and no columns at all.
  EXPECT_TRUE(DifficultyColumns::barHeights({}).isEmpty());
}

}  // namespace
}  // namespace dorv::profile
