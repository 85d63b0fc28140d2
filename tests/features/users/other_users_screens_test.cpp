// The screens of other users over the embedded backend: the blocked users list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/localization/app_localizations_x.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/blocked_users_screen.h"
#include "features/users/presentation/users_screen.h"
#include "features/users/presentation/person_picker.h"
#include "platform/ui/overlay_layer.h"
#include "features/users/presentation/screens/user_profile_screen.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "platform/state/scope.h"
#include "platform/router/router.h"
#include "platform/router/navigator.h"
#include <QLineEdit>
#include <QTest>
#include "features/users/presentation/internal/user_avatar.h"
#include "features/roles/register_roles.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/note_host.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/render.h"

namespace dorv::users {
namespace {

using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// Hosts one screen at a time in a 420 by 760 provider scope over the embedded backend that
// ScreenTest brings. The constructor overrides the providers with this fixture's own objects, so a
// document written with serverWrite() reaches the screen through the same providers the screen
// reads. A test signs in first, writes its documents, then calls show(), which settles the
// interface before anything is expected of it.
class OtherUsersScreensTest : public ::dorv::test::ScreenTest {
 protected:
  OtherUsersScreensTest() {
    roles::registerRoles();
    backend_.auth = auth_.get();
    platform::router::RouterConfig config;
    config.initialLocation = "/home";
    // The route builder runs long after stub() has returned, so the inner lambda takes its own
    // copy of the name instead of holding the reference parameter.
    const auto stub = [](const QString& name) {
      return [name](const platform::router::RouteState&) -> QWidget* { return new QLabel(name); };
    };
    // Two routes are enough here: the start location and the own profile, the target of the
    // redirect test. Both build a bare label, since that test reads only the router's location.
    config.routes = {platform::router::Route{"/home", stub("home")},
                     platform::router::Route{"/profile", stub("profile")}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    // The provider wants a shared_ptr, while repository_ stays the owner. Aliasing an empty
    // shared_ptr<void> below yields a pointer without a control block, which never deletes the
    // repository, so the container must be gone before repository_ is.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // The callback does nothing; the subscription itself is the point. It keeps the current user
    // listened to between one screen and the next, when no widget may be watching it.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->resize(420, 760);
    scope_->show();
  }
  // Subscriptions go first, since they belong to the scope's container, then the scope with its
  // widgets, while the router, the preferences and the backend they were given still exist. The
  // members are declared so that their reverse destruction would keep the same order.
  ~OtherUsersScreensTest() override {
    keep_.clear();
    scope_.reset();
  }
  // Puts the screen into the scope in place of the child before it and gives it the scope's size,
  // as setChild() is not relied on to do that. Sign in and write the server documents before
  // calling it, or the first settled state will lack them.
  void show(QWidget* screen) {
    scope_->setChild(screen);
    screen->resize(scope_->size());
    settleUi();
  }
  // Blocks through the real repository, so the test gets whatever documents the program itself
  // writes. The result can be read only after settle(). The assertions leave just this helper when
  // they fail; the calling test is marked as failed but runs on.
  void block(const QString& me, const QString& other) {
    const auto repository = scope_->container().read(moderation::moderationRepositoryProvider);
    auto out = capture(repository->block(me, other));
    settle();
    ASSERT_TRUE(out->done);
    ASSERT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
  }
  ProviderContainer& c() { return scope_->container(); }
  // Expected texts are looked up with the scope's own localizations, so the comparisons hold in
  // whatever language the scope uses.
  const l10n::AppLocalizations& l10n() { return core::l10nOf(scope_.get()); }

  // The container holds plain pointers to prefs_ and backend_, so both are declared before scope_
  // and outlive it.
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  // Declared after scope_, so that the subscriptions are released before the container they listen
  // to.
  std::vector<platform::state::ProviderSubscription> keep_;
};

// Whether any label below the widget reads the text.
bool showsText(QWidget* root, const QString& text) {
  // The whole text must match, not a part of it. isVisibleTo() asks about visibility relative to
  // root, so a label counts even if root's own window is not on screen, but not if something
  // between the two is hidden.
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->text() == text && l->isVisibleTo(root)) return true;
  return false;
}
// Returns the first button whose whole text matches, or null. Hidden buttons count too, unlike in
// showsText(), so a null result means that no such button exists below root at all.
QPushButton* buttonReading(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The blanks around the text are dropped before the first letter is taken, so "  ľubo " gives "Ľ",
// which also needs upper-casing beyond ASCII. A text that is empty or only blanks has no letter
// and gives the question mark.
TEST(AvatarInitialTest, FirstLetterUpperCasedOrQuestionMark) {
  struct Case {
    QString text, letter;
  };
  const Case cases[] = {{"eva", "E"}, {"  ľubo ", "Ľ"}, {"", "?"}, {"   ", "?"}};
  for (const Case& c : cases) EXPECT_EQ(internal::avatarInitial(c.text), c.letter) << c.text.toStdString();
}

TEST_F(OtherUsersScreensTest, BlockedUsersAreListedAndUnblockedOneByOne) {
  const QString a = signInAs("Ada", "ada@example.com");
  // Only B gets a user document. The uid "gone" never has one, so its tile must be built without a
  // name to read.
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea Nováková"}})});
  block(a, "B");
  block(a, "gone");  // an account deleted since
  auto* screen = new BlockedUsersScreen;
  show(screen);
  // Compared as a list, so the order of the tiles counts as well as their uids. It is an assertion
  // because the tiles looked up next depend on it.
  ASSERT_EQ(screen->shownUids(), (QStringList{"B", "gone"}));
  auto* bea = screen->findChild<QWidget*>("blockedTile_B");
  auto* gone = screen->findChild<QWidget*>("blockedTile_gone");
  ASSERT_TRUE(bea && gone);
  EXPECT_EQ(bea->findChild<QLabel*>("blockedName")->text(), "Bea Nováková");
  EXPECT_EQ(gone->findChild<QLabel*>("blockedName")->text(), l10n().blockedUserGone());
  // The avatar's letter comes from the replacement text shown as the name, not from the uid and
  // not from the question mark of an empty name.
  EXPECT_EQ(gone->findChild<internal::UserAvatar*>()->letter(), internal::avatarInitial(l10n().blockedUserGone()));
  test::renderToPng(screen, "blocked_users_screen", 420, 760);

  // Unblocking runs asynchronously, so the note, the shorter list and the deleted server document
  // are read only after the interface has settled.
  gone->findChild<QPushButton*>("unblockButton")->click();
  settleUi();
  EXPECT_EQ(platform::ui::NoteHost::of(scope_.get())->currentText(), l10n().userUnblocked());
  EXPECT_EQ(screen->shownUids(), QStringList{"B"});
  // Reads the backend and not the screen: a tile that merely disappeared would leave the block
  // document behind.
  EXPECT_FALSE(serverDocument("users/" + a + "/blocks/gone"));

  // The tile is looked up afresh instead of through the earlier pointer, so the test does not
  // depend on the tile surviving the list's update after the first unblocking.
  screen->findChild<QWidget*>("blockedTile_B")->findChild<QPushButton*>("unblockButton")->click();
  settleUi();
  EXPECT_TRUE(screen->shownUids().isEmpty());
  EXPECT_NE(screen->findChild<QWidget*>("blockedUsersEmpty"), nullptr);
  test::renderToPng(screen, "blocked_users_screen_empty", 420, 500);
}

// Builds a user with just the fields the directory filter looks at. The names hold letters outside
// ASCII, hence the explicit UTF-8 conversion.
AppUser person(const char* uid, const char* name, const char* email = "") {
  AppUser u;
  u.uid = QString::fromUtf8(uid);
  u.displayName = QString::fromUtf8(name);
  u.email = QString::fromUtf8(email);
  return u;
}

// Keeps order and duplicates, so one comparison with the expected uids covers both the sorting and
// the merging of copies.
QStringList uidsOf(const QList<AppUser>& users) {
  QStringList out;
  for (const AppUser& u : users) out << u.uid;
  return out;
}

// The directory holds uid "a" twice and the remote list holds it a third time, each with another
// name, so the cases can tell which copy wins. Marek matches "ann" only by his e-mail, and in
// capitals.
TEST(UsersFilterTest, FiltersTheDirectoryAndAddsRemoteUsers) {
  const QList<AppUser> directory = {person("z", "Zuzana"), person("a", "Anna Kova", "ak@x.sk"),
                                    person("m", "Marek", "ANN@x.sk"), person("a", "Anna Nová")};
  const QList<AppUser> remote = {person("b", "Annabel"), person("a", "Anna Old"), person("c", "Cyril")};
  struct Case {
    const char* name;
    QString query;
    QStringList uids;
  };
  // With "ann", both Annas and Marek match in the directory and Annabel comes from the remote
  // list, while Cyril stays out. Copies of "a" merge and the rest is sorted: Anna Nová, Annabel,
  // Marek, which gives a, b, m. The empty query skips all of this: "a" stays twice and nobody
  // remote is added. "anna " keeps its blank, so Annabel does not match.
  const Case cases[] = {
      {"empty query keeps the directory in its order", "", {"z", "a", "m", "a"}},
      {"case ignored, name or e-mail, remote added, sorted", "ann", {"a", "b", "m"}},
      {"one letter still filters", "z", {"z"}},
      {"a trailing blank must be in the name", "anna ", {"a"}},
      {"nobody", "qq", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(uidsOf(filterUsers(directory, remote, c.query)), c.uids) << c.name;
  // Of the two directory copies the second wins, and the remote "Anna Old" does not displace it.
  EXPECT_EQ(filterUsers(directory, remote, "ann").front().displayName, "Anna Nová")
      << "the later copy replaces the earlier";
}

TEST_F(OtherUsersScreensTest, UsersScreenListsEveryoneButTheHiddenAndSearchesAfterAPause) {
  const QString a = signInAs("Ada", "ada@example.com");
  // X's block of Ada is written straight into the index, because the test has no session for X.
  // The document's id starts with the blocked user and ends with the blocker.
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea Nováková"}, {"email", "bea@x.sk"}}),
               Write::set("users/C", Map{{"uid", "C"}, {"displayName", "Cyril Horák"}, {"email", "cyril@x.sk"}}),
               Write::set("users/X", Map{{"uid", "X"}, {"displayName", "Xaver"}, {"email", "x@x.sk"}}),
               Write::set("blockIndex/" + a + "__X", Map{{"blocker", "X"}, {"blocked", a}})});
  auto* screen = new UsersScreen;
  show(screen);
  // Three are left: Ada, whose entry the test does not write itself, Bea and Cyril.
  EXPECT_EQ(screen->listedUids().size(), 3) << screen->listedUids().join(',').toStdString();
  EXPECT_TRUE(screen->listedUids().contains(a)) << "the signed-in user is listed too";
  EXPECT_FALSE(screen->listedUids().contains("X")) << "a user who blocked me is not";
  test::renderToPng(screen, "users_screen", 420, 760);

  // Two queries are kept apart: query() follows each keystroke and filters the loaded directory,
  // while searchQuery() drives the remote search and trails until kDebounceMs has passed on the
  // test's clock. Between the two the list must already be down to Cyril.
  auto* field = screen->findChild<QLineEdit*>("usersSearch");
  QTest::keyClicks(field, "cy");
  settle();
  EXPECT_EQ(screen->query(), "cy");
  EXPECT_EQ(screen->searchQuery(), "") << "the remote search waits";
  EXPECT_EQ(screen->listedUids(), QStringList{"C"}) << "the directory is filtered at once";
  advance(std::chrono::milliseconds(UsersScreen::kDebounceMs));
  settleUi();
  EXPECT_EQ(screen->searchQuery(), "cy");
  // The key is appended, so the field now reads "cyq" and matches nobody. The empty text quotes
  // what was typed, hence the query as an argument.
  QTest::keyClicks(field, "q");
  settleUi();
  EXPECT_TRUE(screen->listedUids().isEmpty());
  EXPECT_EQ(screen->findChild<QLabel*>("usersEmpty")->text(), l10n().usersNoResult("cyq"));
}

TEST_F(OtherUsersScreensTest, ProfileOfOneselfGoesToTheOwnProfile) {
  const QString a = signInAs("Ada", "ada@example.com");
  auto* screen = new UserProfileScreen(a);
  show(screen);
  // Moves the clock on by a millisecond before the location is read, so that a redirect put off to
  // a later turn has had its chance to run.
  advance(std::chrono::milliseconds(1));
  EXPECT_EQ(router_->location(), "/profile");
}

// Covers both directions of a block. B is blocked by Ada through the repository; X has blocked
// Ada, which only a server write can set up here. Both lead to the same gone page, but with
// different texts, and only Ada's own block offers a way back.
TEST_F(OtherUsersScreensTest, BlockedEitherWayShowsTheGonePage) {
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}}),
               Write::set("users/X", Map{{"uid", "X"}, {"displayName", "Xaver"}}),
               Write::set("blockIndex/" + a + "__X", Map{{"blocker", "X"}, {"blocked", a}})});
  block(a, "B");
  auto* byMe = new UserProfileScreen("B");
  show(byMe);
  ASSERT_EQ(byMe->shown(), UserProfileScreen::Shown::gone);
  // The message is looked for in its HTML-escaped form, since the label holds it that way, and
  // with contains(), since the label may hold more than the message.
  EXPECT_TRUE(byMe->findChild<QLabel*>("goneBody")->text().contains(l10n().profileBlockedByMe().toHtmlEscaped()));
  ASSERT_NE(buttonReading(byMe, l10n().unblockAction()), nullptr);
  test::renderToPng(byMe, "user_profile_blocked_by_me", 420, 760);
  // The same screen object must turn back into the profile once the block is lifted, without being
  // opened again.
  buttonReading(byMe, l10n().unblockAction())->click();
  settleUi();
  EXPECT_EQ(byMe->shown(), UserProfileScreen::Shown::profile) << "unblocking brings the profile back";

  auto* byThem = new UserProfileScreen("X");
  show(byThem);
  ASSERT_EQ(byThem->shown(), UserProfileScreen::Shown::gone);
  EXPECT_TRUE(byThem->findChild<QLabel*>("goneBody")->text().contains(l10n().profileUnavailable().toHtmlEscaped()));
  // Ada cannot lift a block that X made. As buttonReading() also finds hidden buttons, null means
  // the button was never built.
  EXPECT_EQ(buttonReading(byThem, l10n().unblockAction()), nullptr);
}

TEST_F(OtherUsersScreensTest, ProfileShowsTheClimbersStatistics) {
  signInAs("Ada", "ada@example.com");
  QList<platform::docdb::Write> writes = {Write::set("users/B", Map{{"uid", "B"},
                                                                    {"displayName", "Bea Nováková"},
                                                                    {"bio", "Crimps and coffee"},
                                                                    {"trainingDurationSeconds", 3725},
                                                                    {"completedTrainings", 4}})};
  // Attempts and grades of the four sent routes. The sends give 0 + 2 + 3 + 5 = 10 attempts, and
  // the two unsent routes below add one each, which makes the expected 12. Only the route with 0
  // is a flash, so the rate is 1 of 4, or 25%. The average divides all 12 attempts by the 4 sends,
  // giving 3.0.
  const int attempts[] = {0, 2, 3, 5};
  const char* grades[] = {"6A", "6B", "6B", "7A"};
  for (int i = 0; i < 4; ++i)
    writes.append(Write::set(QStringLiteral("userRouteStats/B_r%1").arg(i),
                             Map{{"uid", "B"},
                                 {"sent", true},
                                 {"attempts", attempts[i]},
                                 {"originalGrade", grades[i]},
                                 {"routeName", QStringLiteral("Route %1").arg(i + 1)}}));
  // Unsent routes with a single attempt: they raise the attempts but must count neither as sends
  // nor as flashes.
  for (int i = 4; i < 6; ++i)
    writes.append(
        Write::set(QStringLiteral("userRouteStats/B_r%1").arg(i), Map{{"uid", "B"}, {"sent", false}, {"attempts", 1}}));
  serverWrite(writes);
  auto* screen = new UserProfileScreen("B");
  show(screen);
  ASSERT_EQ(screen->shown(), UserProfileScreen::Shown::profile);
  const auto value = [&](const char* name) {
    QWidget* w = screen->findChild<QWidget*>(QString::fromLatin1(name));
    if (!w) return QString("<none>");
    QLabel* v = w->findChild<QLabel*>(QString::fromLatin1(name).startsWith("stat") ? "statValue" : "metricValue");
    return v ? v->text() : QString("<none>");
  };
  EXPECT_EQ(value("statSends"), "4");
  EXPECT_EQ(value("statAttempts"), "12");
  EXPECT_EQ(value("statFlashes"), "1");
  EXPECT_EQ(value("metricFlashRate"), "25%") << "written as on the own overview";
  EXPECT_EQ(value("metricAverageAttempts"), "3.0");
  // 3725 seconds are 3600 + 120 + 5, hence one hour, two minutes and five seconds.
  EXPECT_EQ(value("metricTrainingTime"), "01:02:05");
  EXPECT_NE(screen->findChild<QWidget*>("difficultyBars"), nullptr);
  test::renderToPng(screen, "user_profile_screen", 420, 1500);

  // The same page in the dark theme, wide.
  platform::state::Scope<core::ThemeMode>::provide(scope_.get(), core::ThemeMode::dark);
  // Built after the dark theme was provided on the scope, as is the users screen below. These are
  // only rendered to images; nothing is compared.
  auto* dark = new UserProfileScreen("B");
  show(dark);
  test::renderToPng(dark, "user_profile_screen_dark_wide", 1000, 1100);
  auto* users = new UsersScreen;
  show(users);
  test::renderToPng(users, "users_screen_dark", 420, 500);
}

TEST_F(OtherUsersScreensTest, CreatedTabListsTheRoutesTheClimberMadeOrCoAuthors) {
  signInAs("Ada", "ada@example.com");
  // Builds a visible route made by B, then inserts the extra fields over the defaults. That is how
  // r2 and r4 get another creator and r3 becomes hidden.
  const auto route = [](const char* name, Map extra) {
    Map m{{"name", name},
          {"creatorId", "B"},
          {"grade", "6A"},
          {"hidden", false},
          {"createdAt", Timestamp::fromMicros(1'767'000'000'000'000)},
          {"holds", Array{}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) m.insert(it.key(), it.value());
    return m;
  };
  // One route for each rule: r1 is B's own, r2 is C's with B as co-author, r3 is B's but hidden,
  // r4 is C's alone. Only the first two may be listed.
  serverWrite(
      {Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}}),
       Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "B"}, {"routeCount", 3}, {"hidden", false}}),
       Write::set("walls/w1/routes/r1", route("Crimp Line", {})),
       Write::set("walls/w1/routes/r2", route("Shared Arete", {{"creatorId", "C"}, {"coAuthorIds", Array{"B"}}})),
       Write::set("walls/w1/routes/r3", route("Secret", {{"hidden", true}})),
       Write::set("walls/w1/routes/r4", route("Someone Else's", {{"creatorId", "C"}}))});
  auto* screen = new UserProfileScreen("B", 2);
  show(screen);
  QWidget* tab = screen->findChild<QWidget*>("profileCreatedTab");
  ASSERT_NE(tab, nullptr);
  QStringList names;
  for (routes::RouteCard* card : tab->findChildren<routes::RouteCard*>()) names << card->input().name;
  EXPECT_TRUE(names.contains("Crimp Line")) << names.join(", ").toStdString();
  EXPECT_TRUE(names.contains("Shared Arete")) << names.join(", ").toStdString();
  EXPECT_FALSE(names.contains("Secret"));
  EXPECT_FALSE(names.contains("Someone Else's"));
  // Together with the names above, the count rules out a card that is listed twice.
  EXPECT_EQ(names.size(), 2);
}

// Nothing is stored under users/nobody. The page must then say notFound, a state of its own beside
// the gone page that a block leads to.
TEST_F(OtherUsersScreensTest, MissingClimberShowsNotFound) {
  signInAs("Ada", "ada@example.com");
  auto* screen = new UserProfileScreen("nobody");
  show(screen);
  EXPECT_EQ(screen->shown(), UserProfileScreen::Shown::notFound);
  EXPECT_TRUE(showsText(screen, l10n().userProfileNotFound()));
}

// "be" begins a word in the name of all five people, Ada's surname Bell included. Whoever is
// missing from the rows was therefore left out by a rule and not by the search: Ada as oneself, C
// as excluded, D as blocked.
TEST_F(OtherUsersScreensTest, PersonPickerOffersOnlyOthersNotExcludedNorHidden) {
  const QString a = signInAs("Ada Bell", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "bea nováková"}, {"email", "bea@x.sk"}}),
               Write::set("users/C", Map{{"uid", "C"}, {"displayName", "Bedřich"}, {"email", "bed@x.sk"}}),
               Write::set("users/D", Map{{"uid", "D"}, {"displayName", "Bernard"}, {"email", "ber@x.sk"}}),
               Write::set("users/E", Map{{"uid", "E"}, {"displayName", "Betty"}, {"email", "bet@x.sk"}})});
  block(a, "D");
  const QSet<QString> excluded{"C"};
  // The picker's result stays open until a row is clicked or the sheet is closed, so it is
  // captured now and read at the end.
  auto picked = capture(showPersonPicker(scope_.get(), excluded));
  settleUi();
  platform::ui::OverlayLayer* sheet = platform::ui::OverlayLayer::topmost(scope_.get());
  ASSERT_NE(sheet, nullptr);
  auto* field = sheet->findChild<QLineEdit*>("personPickField");
  // A missing label gives an empty text, which differs from the expected hint and makes the
  // comparison fail.
  const auto hint = [&] {
    QLabel* l = sheet->findChild<QLabel*>("personPickHint");
    return l ? l->text() : QString();
  };
  EXPECT_EQ(hint(), l10n().personPickTypeMore());
  field->setText("b");
  advance(std::chrono::milliseconds(kPersonPickerDebounceMs));
  settleUi();
  EXPECT_EQ(hint(), l10n().personPickTypeMore()) << "one letter searches nothing";
  field->setText("be");
  settleUi();
  advance(std::chrono::milliseconds(kPersonPickerDebounceMs));
  settleUi();
  QStringList offered;
  // The prefix "personRow_" has ten characters, so mid(10) leaves the uid. The list is sorted
  // afterwards because the order of the rows is not what is tested.
  for (QWidget* w : sheet->findChildren<QWidget*>())
    if (w->objectName().startsWith("personRow_")) offered << w->objectName().mid(10);
  offered.sort();
  EXPECT_EQ(offered, (QStringList{"B", "E"})) << "not me, not the excluded, not the blocked";
  test::renderToPng(scope_.get(), "person_picker", 420, 760);
  auto* row = sheet->findChild<QWidget*>("personRow_B");
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  settleUi();
  ASSERT_TRUE(picked->done);
  // Two levels: the outer value says that the future delivered a result, the inner one that
  // somebody was picked.
  ASSERT_TRUE(picked->value && *picked->value);
  EXPECT_EQ((*picked->value)->uid, "B");
  EXPECT_EQ((*picked->value)->name.toLower(), QString::fromUtf8("bea nováková"))
      << "the name as the user document gives it";

  auto dismissed = capture(showPersonPicker(scope_.get(), excluded));
  settleUi();
  // Escape must complete the future with an empty choice, so that a caller waiting for it is not
  // left hanging.
  QTest::keyClick(platform::ui::OverlayLayer::topmost(scope_.get()), Qt::Key_Escape);
  settleUi();
  ASSERT_TRUE(dismissed->done);
  EXPECT_FALSE(*dismissed->value);
}

// The picker lives on the window's overlay layer, above the session's scope: after a session change
// it searches nothing and offers nobody, and never reaches into the container it was opened with.
TEST_F(OtherUsersScreensTest, PersonPickerOutlivingItsSessionLeavesTheDisposedContainerAlone) {
  signInAs("Ada Bell", "ada@example.com");
  // Bea would match "be", so a search that still ran after the session change would show up as a
  // row.
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "bea"}, {"email", "bea@x.sk"}})});
  auto picked = capture(showPersonPicker(scope_.get(), {}));
  settleUi();
  platform::ui::OverlayLayer* sheet = platform::ui::OverlayLayer::topmost(scope_.get());
  ASSERT_NE(sheet, nullptr);
  auto* field = sheet->findChild<QLineEdit*>("personPickField");
  field->setText("be");  // the search starts once the debounce has passed, after the session is gone
  // replaceContainer() hands back the old container and reset() destroys it at once, before the
  // debounce has run out. When the timer fires, the container the picker was opened with no longer
  // exists.
  scope_->replaceContainer(std::make_unique<ProviderContainer>()).reset();
  advance(std::chrono::milliseconds(kPersonPickerDebounceMs));
  settleUi();
  QLabel* hint = sheet->findChild<QLabel*>("personPickHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), l10n().personPickTypeMore());
  EXPECT_EQ(sheet->findChild<QWidget*>("personRow_B"), nullptr);
  // The sheet still answers to Escape without its session and completes its future with an empty
  // choice.
  QTest::keyClick(sheet, Qt::Key_Escape);
  settleUi();
  ASSERT_TRUE(picked->done);
  EXPECT_FALSE(*picked->value);
}

}  // namespace
}  // namespace dorv::users
