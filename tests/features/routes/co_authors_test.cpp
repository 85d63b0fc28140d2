// The authors row of the route forms and its friends picker over the embedded backend: chips, the
// add chip's limit, removal, whom the picker offers and finds, a refused person, a refusal check
// that cannot be made (nobody added), and pictures of the sheet.
#include "core/data/database_provider.h"
#include "features/routes/presentation/editor/co_author_friends.h"
#include "features/routes/presentation/editor/co_author_picker.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/editor/co_authors_editor.h"

#include "core/localization/app_localizations_x.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/session/session_overrides.h"
#include "core/theme/app_theme.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/roles/register_roles.h"
#include "features/routes/register_routes.h"
#include "features/routes/domain/route_repository.h"
#include "platform/async/completer.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace dorv::routes::editor {
namespace {

using platform::async::Stream;
using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// A repository whose refusal check the test answers; every other call is not used here.
class PendingChecks final : public RouteRepository {
 public:
  // One question put to the repository, with the completer that lets the test answer it whenever
  // it likes.
  struct Check {
    QString blocker, blocked;
    std::shared_ptr<platform::async::Completer<bool>> answer;
  };
  std::vector<Check> checks;
  // Records the question, then suspends until the test completes the answer, which keeps a check
  // running for as long as a test needs. The completer is shared between the list and this
  // coroutine, so it stays valid when the vector grows and moves its entries.
  platform::async::Task<bool> refusesCoAuthorship(QString blockerId, QString blockedId) override {
    auto answer = std::make_shared<platform::async::Completer<bool>>();
    checks.push_back({blockerId, blockedId, answer});
    co_return co_await answer->future();
  }
  platform::async::Task<std::optional<ClimbingRoute>> getById(QString, QString) override { co_return std::nullopt; }
  platform::async::Stream<std::optional<ClimbingRoute>> watchById(QString, QString) override {
    return Stream<std::optional<ClimbingRoute>>::value(std::nullopt);
  }
  platform::async::Task<QString> create(ClimbingRoute, ProgressCallback, std::optional<QString>, QStringList,
                                        QStringList) override {
    co_return QString();
  }
  platform::async::Task<void> update(ClimbingRoute, ClimbingRoute, QString, QList<PhotoBackupDraft>, QStringList,
                                     ProgressCallback) override {
    co_return;
  }
  platform::async::Task<void> deleteRoute(QString, QString) override { co_return; }
  platform::async::Task<void> setHidden(QString, QString, bool) override { co_return; }
  platform::async::Task<void> publishIfHidden(QString, QString) override { co_return; }
  platform::async::Task<void> leaveCoAuthorship(QString, QString, bool, QString) override { co_return; }
  platform::async::Task<bool> canCreateRoute(QString) override { co_return true; }
  platform::async::Stream<QList<ClimbingRoute>> watchByWall(QString) override {
    return Stream<QList<ClimbingRoute>>::value({});
  }
  platform::async::Stream<bool> watchClimbed(QString, QString) override { return Stream<bool>::value(false); }
  platform::async::Task<void> setGrade(QString, QString, QString, bool) override { co_return; }
};

// Puts the picker and the editor in a provider scope over the base fixture's database and
// accounts. Tests sign in, write users and fill the follow lists first, and then open the sheet,
// which is looked up in the overlay above the scope.
class CoAuthorsTest : public ::dorv::test::ScreenTest {
 protected:
  CoAuthorsTest() {
    roles::registerRoles();
    backend_.auth = auth_.get();
    platform::router::RouterConfig config;
    config.initialLocation = "/home";
    config.routes = {
        platform::router::Route{"/home", [](const platform::router::RouteState&) -> QWidget* { return new QLabel; }}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    auth::AuthRepository* repository = repository_.get();
    // Makes both follow-list overrides. The lambda captures the fixture and reads the lists and
    // followsFail_ when a provider runs, so tests can set them after construction; a provider that
    // has already run must be invalidated to see a change.
    auto follows = [this](bool following) {
      return [this, following](platform::state::Ref&, const QString&) -> Stream<QStringList> {
        if (followsFail_) return Stream<QStringList>::error(std::make_exception_ptr(std::runtime_error("offline")));
        return Stream<QStringList>::value(following ? following_ : followers_);
      };
    };
    // The auth repository stays owned by the base fixture: the shared_ptr made from an empty owner
    // points at it without ever deleting it. The backend, database and preferences are passed as
    // plain pointers, so they have to outlive the container.
    auto container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_),
        followingIdsProvider.overrideWith(follows(true)), followerIdsProvider.overrideWith(follows(false)),
        coAuthorRepositoryProvider.overrideWith(
            [](platform::state::Ref& ref) { return ref.watch(routeRepositoryProvider); })});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // The callback does nothing; what matters is the subscription, which keeps the signed-in user
    // listened to for the whole test.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->resize(420, 760);
    scope_->show();
  }
  // Subscriptions go before the container they belong to, and the scope before the members its
  // overrides point at.
  ~CoAuthorsTest() override {
    keep_.clear();
    scope_.reset();
  }
  // Names are stored just as given, in lower case in these tests, so a capital seen later in a row
  // or a result comes from reading the document.
  void users(const QList<std::pair<QString, QString>>& people) {
    QList<Write> writes;
    for (const auto& [uid, name] : people)
      writes.append(Write::set("users/" + uid, Map{{"uid", uid}, {"displayName", name}, {"email", uid + "@x.sk"}}));
    serverWrite(writes);
  }
  // Looks the sheet up afresh on each call, since opening and closing replaces it. Returns null
  // when there is no overlay or no sheet in it; the helpers below use the result unchecked, so
  // they need an open sheet.
  CoAuthorPickerSheet* sheet() {
    platform::ui::OverlayLayer* layer = platform::ui::OverlayLayer::topmost(scope_.get());
    return layer ? layer->findChild<CoAuthorPickerSheet*>() : nullptr;
  }
  // Searching hides rows and keeps them in rows(), so the shown ones have to be picked out here.
  QStringList shownRows() {
    QStringList out;
    for (CoAuthorFriendRow* row : sheet()->rows())
      if (row->shown()) out << row->uid();
    return out;
  }
  // Finds hidden rows as well, and returns null for a person without a row.
  CoAuthorFriendRow* row(const QString& uid) {
    for (CoAuthorFriendRow* r : sheet()->rows())
      if (r->uid() == uid) return r;
    return nullptr;
  }
  const l10n::AppLocalizations& l10n() { return core::l10nOf(scope_.get()); }

  const ::dorv::test::ScopedLanguage english_{"en"};
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
  QStringList following_, followers_;
  bool followsFail_ = false;
};

// Changes are reported through onChanged as complete new lists; the test passes lists back with
// setParams, as a form holding the editor would.
TEST_F(CoAuthorsTest, TheEditorShowsTheOwnerAndAtMostThreeCoAuthors) {
  QList<std::pair<QStringList, QStringList>> changes;
  CoAuthorsEditor::Params params;
  params.ownerId = "owner";
  params.ownerName = "Olga";
  params.coAuthorIds = {"a", "b", "c"};
  params.coAuthorNames = {"Ann", "Ben"};  // shorter: the third has no name
  params.onChanged = [&](QStringList ids, QStringList names) { changes.append({ids, names}); };
  // Captured by reference and read when the picker runs, so it can be set just before the add chip
  // is clicked.
  std::optional<core::AuthorRef> next;
  params.picker = [&](QWidget*, QString ownerId,
                      QSet<QString> leaveOut) -> platform::async::Task<std::optional<core::AuthorRef>> {
    EXPECT_EQ(ownerId, "owner");
    // The picker is not opened until the co-authors are down to a and b, which is why c is not
    // among the people left out.
    EXPECT_EQ(leaveOut, (QSet<QString>{"owner", "a", "b"}));
    co_return next;
  };
  auto* editor = new CoAuthorsEditor(params);
  scope_->setChild(editor);
  settleUi();
  EXPECT_EQ(editor->chips().size(), 4) << "the owner and three co-authors";
  EXPECT_EQ(editor->addChip(), nullptr) << "at the maximum";
  // The index counts chips with the owner at 0, so 1 is a. Ids go from a, b, c to b, c and names
  // from Ann, Ben to Ben; removing from the ids alone would have given Ann's name to b.
  editor->removeAt(1);
  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0].first, (QStringList{"b", "c"}));
  EXPECT_EQ(changes[0].second, (QStringList{"Ben"})) << "the first id and name go together";

  params.coAuthorIds = {"a", "b"};
  editor->setParams(params);
  ASSERT_NE(editor->addChip(), nullptr) << "below the maximum the add chip is back";
  next = core::AuthorRef{"d", "Dora"};
  QTest::mouseClick(editor->addChip(), Qt::LeftButton, {}, editor->addChip()->rect().center());
  settleUi();
  ASSERT_EQ(changes.size(), 2);
  EXPECT_EQ(changes[1].first, (QStringList{"a", "b", "d"}));
  EXPECT_EQ(changes[1].second, (QStringList{"Ann", "Ben", "Dora"}));

  params.showOwner = false;
  params.editable = false;
  editor->setParams(params);
  // The two chips are a and b: d was reported through onChanged but not put into params.
  EXPECT_EQ(editor->chips().size(), 2) << "owner hidden";
  EXPECT_EQ(editor->addChip(), nullptr) << "not editable";
}

TEST_F(CoAuthorsTest, ThePickerOffersFriendsOnceFindsThemAndRefusesABlock) {
  const QString me = signInAs("Ada Bell", "ada@example.com");
  users({{"B", "bea nováková"}, {"C", "cyril"}, {"D", "dana"}, {"E", "emil"}});
  // Followed people come first: B, me, C, then C, D, E. Without me, the repeated C and the
  // left-out E, the picker offers B, C, D. The lists must be filled before the sheet opens,
  // because that is when they are read.
  following_ = {"B", me, "C"};
  followers_ = {"C", "D", "E"};
  // B has refused co-authorship with the owner (the signed-in user).
  serverWrite({Write::set("coAuthorBlocks/B_" + me,
                          Map{{"blockerId", "B"},
                              {"blockedId", me},
                              {"createdAt", platform::docdb::Timestamp::fromMicros(1'767'000'000'000'000)}})});
  // The task ends when the sheet closes, so it is captured and not awaited; the test goes on and
  // looks at done later.
  auto picked = capture(showCoAuthorPicker(scope_.get(), me, {me, "E"}));
  settleUi();
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->offered(), (QStringList{"B", "C", "D"})) << "followed first, C once, never me or a co-author";
  EXPECT_EQ(shownRows(), (QStringList{"B", "C", "D"}));
  EXPECT_EQ(row("B")->shownName(), QString::fromUtf8("Bea Nováková"));

  // The spaces around the text are ignored, and "NOV" is found inside "Bea Nováková", at the start
  // of the second word.
  sheet()->searchField()->setText("  NOV ");
  settleUi();
  EXPECT_EQ(shownRows(), QStringList{"B"}) << "anywhere in the capitalised name, any case";
  sheet()->searchField()->setText("zzz");
  settleUi();
  EXPECT_TRUE(shownRows().isEmpty());
  EXPECT_TRUE(sheet()->placeholderText().isEmpty()) << "rows hidden by the search bring no empty-list text";
  sheet()->searchField()->clear();
  settleUi();

  // The block document's id is the refusing person, an underscore and the refused one, so B_ plus
  // my id makes this tap end in a refusal.
  QTest::mouseClick(row("B"), Qt::LeftButton, {}, row("B")->rect().center());
  settleUi();
  EXPECT_EQ(sheet()->errorText(), l10n().coAuthorsRefused());
  EXPECT_FALSE(picked->done) << "the sheet stays open";
  // A sheet left busy would ignore the tap on C that follows.
  EXPECT_FALSE(sheet()->busy());
  ::dorv::test::renderToPng(scope_.get(), "co_author_picker_refused_light_420", 420, 760);

  QTest::mouseClick(row("C"), Qt::LeftButton, {}, row("C")->rect().center());
  settleUi();
  ASSERT_TRUE(picked->done);
  // Two layers of optional: the outer one tells whether the task gave a result, the inner one
  // whether that result is a person.
  ASSERT_TRUE(picked->value && *picked->value);
  EXPECT_EQ((*picked->value)->uid, "C");
  EXPECT_EQ((*picked->value)->name, "Cyril") << "the name as the user document decodes it";
}

// A co-author editing someone else's route may not read that owner's blocks: the check fails, and
// a person the backend might refuse (which would fail the whole saved edit) is not added.
TEST_F(CoAuthorsTest, ARefusalCheckThatCannotBeMadeAddsNobody) {
  signInAs("Ada Bell", "ada@example.com");
  users({{"C", "cyril"}});
  following_ = {"C"};
  auto picked = capture(showCoAuthorPicker(scope_.get(), "someOwner", {"someOwner"}));
  settleUi();
  // row() returns null for an unknown person, and the click below dereferences it.
  ASSERT_NE(row("C"), nullptr);
  QTest::mouseClick(row("C"), Qt::LeftButton, {}, row("C")->rect().center());
  settleUi();
  EXPECT_FALSE(picked->done);
  // A failed check counts neither as consent nor as a refusal: the sheet stays open and shows the
  // general error, not the text for a person who refused.
  EXPECT_EQ(sheet()->errorText(), l10n().commonUnknownError());
  EXPECT_FALSE(sheet()->busy()) << "a second try is possible";
}

// The picker of a session's screens asks the session's route repository whether a person refuses.
TEST(CoAuthorRepositoryTest, ASessionChecksWithItsRouteRepository) {
  // Comes before collect(), so that what the routes feature registers for a session is among the
  // overrides gathered.
  registerRoutes();
  auto checks = std::make_shared<PendingChecks>();
  std::vector<platform::state::Override> overrides = core::SessionOverrides::collect();
  overrides.push_back(routeRepositoryProvider.overrideWithValue(std::shared_ptr<RouteRepository>(checks)));
  ProviderContainer session(std::move(overrides));
  // Compares addresses: the picker's provider must hand out this very object, not another
  // repository of the same type.
  EXPECT_EQ(session.read(coAuthorRepositoryProvider).get(), checks.get());
}

TEST_F(CoAuthorsTest, ASecondTapWhileTheCheckRunsDoesNothing) {
  const QString me = signInAs("Ada Bell", "ada@example.com");
  users({{"B", "bea"}, {"C", "cyril"}});
  following_ = {"B", "C"};
  auto checks = std::make_shared<PendingChecks>();
  auto picked = capture(showCoAuthorPicker(scope_.get(), me, {me}));
  settleUi();
  // Swapped in once the sheet exists and before the first tap, so the checks below wait for the
  // test and do not go to the database.
  sheet()->setRepository(checks);
  QTest::mouseClick(row("B"), Qt::LeftButton, {}, row("B")->rect().center());
  // No settleUi() between the two clicks: this one arrives while the check for B is still
  // unanswered.
  QTest::mouseClick(row("C"), Qt::LeftButton, {}, row("C")->rect().center());
  settleUi();
  // A single check shows that the second tap was dropped. After settling, a queued one would have
  // appeared here too.
  ASSERT_EQ(checks->checks.size(), 1u);
  // The person tapped is the one who might refuse, and the owner id given to the picker is the one
  // refused.
  EXPECT_EQ(checks->checks[0].blocker, "B");
  EXPECT_EQ(checks->checks[0].blocked, me);
  EXPECT_TRUE(sheet()->busy());
  // false means that B does not refuse; the waiting coroutine resumes, and the sheet closes with B
  // as its result.
  checks->checks[0].answer->complete(false);
  settleUi();
  ASSERT_TRUE(picked->done);
  ASSERT_TRUE(picked->value && *picked->value);
  EXPECT_EQ((*picked->value)->uid, "B");
}

TEST_F(CoAuthorsTest, NobodyToAddAndFailingFollowLists) {
  const QString me = signInAs("Ada Bell", "ada@example.com");
  // Neither follow list has anybody, so the sheet opens with a text in place of rows.
  auto picked = capture(showCoAuthorPicker(scope_.get(), "x", {}));
  settleUi();
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->placeholderText(), l10n().coAuthorsNoFriends());
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    // Lets the widgets take up the new theme before they are drawn.
    settleUi();
    for (const int width : {360, 900})
      ::dorv::test::renderToPng(scope_.get(),
                                QStringLiteral("co_author_picker_empty_%1_%2").arg(dark ? "dark" : "light").arg(width),
                                width, 760);
  }
  // The theme is set for the whole program and the loop ends on dark, so without this the rest of
  // the test, and tests after it, would run in the dark theme.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  QTest::keyClick(platform::ui::OverlayLayer::topmost(scope_.get()), Qt::Key_Escape);
  settleUi();
  ASSERT_TRUE(picked->done);
  // The task did finish, so the outer optional is set; the person inside it is what is missing.
  EXPECT_FALSE(*picked->value) << "dismissed: nobody";

  // Set before the invalidation, so that the providers meet the failure when they run again.
  followsFail_ = true;
  // Both lists have already been read as empty for this user, and a second sheet could be given
  // those results again. The key is the signed-in user and not the owner "x" or "y": friends
  // belong to whoever is picking.
  scope_->container().invalidate(followingIdsProvider(me));
  scope_->container().invalidate(followerIdsProvider(me));
  auto again = capture(showCoAuthorPicker(scope_.get(), "y", {}));
  settleUi();
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->placeholderText(), l10n().commonUnknownError());
  EXPECT_TRUE(sheet()->searchField()->isEnabled()) << "the search and the QR buttons stay usable";
}

}  // namespace
}  // namespace dorv::routes::editor
