// The route table: every location opens its screen with the right arguments, the attached
// objects, the profile tabs, the edit loaders and the route-change report.
#include <gtest/gtest.h>

#include "core/router/edit_loaders.h"
#include "core/router/route_report.h"
#include "core/router/screen_registry.h"
#include "platform/state/stream_provider.h"
#include "tests/core/app/shell_fixture.h"

namespace dorv::core::test {
namespace {

// Walls and routes as a feature gives them to the edit pages: its own types, its lookups by id
// (which fail until a test overrides them, as a build without the feature does) and the object
// sources of the two edit screens, registered while a test runs.
struct WallEntity {
  QString id;
  QString name;
};

// The object source registered below matches an attached route by its own id alone; `wallId` takes
// no part in that comparison.
struct ClimbingRoute {
  QString id;
  QString wallId;
  QString name;
};

// A family keyed by the wall's id, so each id has a stream of its own. The default stream ends in
// an error instead of a null wall, which lets a test without an override exercise the failure
// path.
const auto wallByIdProvider = platform::state::StreamProvider<std::optional<WallEntity>>::family<QString>::autoDispose(
    [](platform::state::Ref&, const QString&) {
      return platform::async::Stream<std::optional<WallEntity>>::error(
          std::make_exception_ptr(std::runtime_error("walls are not available in this build yet")));
    });

// The key is the pair (wall id, route id) in that order. Both halves are QStrings, so a swapped
// pair would still compile and look up the wrong route.
const auto routeByIdProvider =
    platform::state::StreamProvider<std::optional<ClimbingRoute>>::family<std::pair<QString, QString>>::autoDispose(
        [](platform::state::Ref&, const std::pair<QString, QString>&) {
          return platform::async::Stream<std::optional<ClimbingRoute>>::error(
              std::make_exception_ptr(std::runtime_error("routes are not available in this build yet")));
        });

// Registration tied to a scope: ScreenRegistry is reached through static functions, so what is set
// here would outlast the test without the destructor. Tests declare this object before their
// ShellFixture; locals are destroyed in reverse order, so the sources remain registered until the
// fixture is gone.
class WallAndRouteSources {
 public:
  WallAndRouteSources() {
    // A source is a pair of functions. The first takes the id out of an attached object, to be
    // compared with the id in the path; the second watches the lookup by id for when no attached
    // object fits.
    ScreenRegistry::setObjectSource("EditWallScreen",
                                    {[](const std::any& attached) -> std::optional<QString> {
                                       // The pointer form of any_cast yields null for an empty any
                                       // or one of another type, where the value form would throw.
                                       // An attached QString therefore simply counts as no wall.
                                       if (const auto* wall = std::any_cast<WallEntity>(&attached)) return wall->id;
                                       return std::nullopt;
                                     },
                                     [](platform::state::WidgetRef& ref, const QVariantMap& arguments) {
                                       // The lookup is watched, not read once, so the loader
                                       // follows the stream from loading to its value or error.
                                       return ScreenObjectLookup::of(
                                           ref.watch(wallByIdProvider(arguments.value("wallId").toString())),
                                           [](const WallEntity& wall) {
                                             // The entity itself travels as the third member; the
                                             // tests get it back with any_cast<WallEntity>, so its
                                             // type here must stay exactly WallEntity.
                                             return ScreenObject{wall.id, wall.name, wall};
                                           });
                                     }});
    ScreenRegistry::setObjectSource("EditRouteScreen",
                                    {[](const std::any& attached) -> std::optional<QString> {
                                       if (const auto* route = std::any_cast<ClimbingRoute>(&attached))
                                         return route->id;
                                       return std::nullopt;
                                     },
                                     [](platform::state::WidgetRef& ref, const QVariantMap& arguments) {
                                       // Built in the order the family's key expects: wall first,
                                       // then route.
                                       const std::pair<QString, QString> key{arguments.value("wallId").toString(),
                                                                             arguments.value("routeId").toString()};
                                       return ScreenObjectLookup::of(ref.watch(routeByIdProvider(key)),
                                                                     [](const ClimbingRoute& route) {
                                                                       return ScreenObject{route.id, route.name, route};
                                                                     });
                                     }});
  }
  ~WallAndRouteSources() {
    // The names must equal those used in the constructor, or an entry would stay registered for
    // the tests that follow.
    ScreenRegistry::removeObjectSource("EditWallScreen");
    ScreenRegistry::removeObjectSource("EditRouteScreen");
  }
};

// One fixture walks through the whole table, so each location is opened from the screen before it
// and not from a fresh start.
TEST(AppRouterTest, EveryLocationOpensItsScreen) {
  ShellFixture f;
  const struct {
    const char* location;
    const char* screen;
    // Split at the first "=": "slug=abc" checks that argument `slug` reads "abc". "wallName=" is
    // not empty as a whole, so it is still checked, and expects an empty name because no object
    // was attached.
    const char* argument;  // "name=value" of one argument, or empty
  } cases[] = {
      {"/home", "HomeScreen", ""},
      {"/walls", "WallsScreen", ""},
      {"/training", "TrainingScreen", ""},
      {"/meetups", "MeetupsScreen", ""},
      {"/profile", "ProfileScreen", "initialTab=0"},
      {"/r/abc", "ShortLinkResolverScreen", "slug=abc"},
      {"/friend/t.k", "FriendJoinScreen", "token=t.k"},
      {"/users", "UsersScreen", ""},
      {"/users/u9", "UserProfileScreen", "userId=u9"},
      {"/users/u9/followers", "FollowListScreen", "mode=followers"},
      {"/users/u9/following", "FollowListScreen", "mode=following"},
      {"/home-favorites", "HomeFavoriteRoutesScreen", ""},
      {"/feedback", "FeedbackScreen", ""},
      {"/home-latest", "HomeLatestRoutesScreen", ""},
      {"/home-sends", "HomeLatestSendsScreen", ""},
      {"/notifications", "NotificationsScreen", ""},
      {"/notification-settings", "NotificationSettingsScreen", ""},
      {"/blocked-users", "BlockedUsersScreen", ""},
      {"/hold-module", "HoldModuleInfoScreen", ""},
      {"/glossary?category=grades", "GlossaryScreen", "category=grades"},
      {"/competitions/c1/gate", "CompGateScreen", "fromLink=false"},
      {"/comp/c1.pw", "CompJoinLinkScreen", "token=c1.pw"},
      {"/competitions/c1/watch", "CompWatchScreen", "compId=c1"},
      {"/competitions/c1/live", "CompLiveScreen", "compId=c1"},
      {"/walls/create", "CreateWallScreen", ""},
      {"/walls/map?wall=w3", "WallsMapScreen", "wallId=w3"},
      {"/walls/w1", "WallDetailScreen", "wallId=w1"},
      {"/walls/w1?tag=crimp&sector=s2", "WallDetailScreen", "tag=crimp"},
      {"/walls/w1/info", "WallInfoScreen", "wallId=w1"},
      {"/walls/w1/climbers", "WallClimbersScreen", "wallId=w1"},
      {"/walls/w1/leaderboard", "WallLeaderboardScreen", "wallName="},
      {"/walls/w1/add-route?sector=s1", "CreateRouteScreen", "sector=s1"},
      {"/walls/w1/generator", "GeneratorLibraryScreen", "wallId=w1"},
      {"/walls/w1/generator/new", "TemplateEditorScreen", "wallId=w1"},
      {"/walls/w1/generator/t1", "GeneratorScreen", "templateId=t1"},
      {"/walls/w1/generator/t1/edit", "TemplateEditorScreen", "templateId=t1"},
      {"/walls/w1/route/r1", "RouteDetailScreen", "routeId=r1"},
      {"/walls/w1/route/r1/sends", "RouteSendsScreen", "routeId=r1"},
      {"/meetups/new", "MeetupEditorScreen", ""},
      {"/meetups/m1", "MeetupDetailScreen", "inviteId=m1"},
      {"/meetups/m1/edit", "MeetupEditorScreen", "inviteId=m1"},
      {"/profile/edit", "EditProfileScreen", ""},
  };
  for (const auto& c : cases) {
    // go() takes the location as it would arrive from a link, query included; the events are then
    // run so the screen is in place before it is inspected.
    f.router().go(QString::fromUtf8(c.location));
    processEvents();
    // An assertion that stops the test, because the arguments read below would belong to the wrong
    // screen if this failed.
    ASSERT_EQ(f.topScreen(), QString::fromUtf8(c.screen))
        << c.location << " shows " << f.topScreen().toStdString() << " at " << f.router().location().toStdString();
    const QString argument = QString::fromUtf8(c.argument);
    if (argument.isEmpty()) continue;
    const QString name = argument.section('=', 0, 0);
    // Comparing as text lets one column cover several types: the integer tab 0 reads "0" and the
    // boolean fromLink reads "false". Section 1 onward keeps any further "=" inside the expected
    // value.
    EXPECT_EQ(f.placeholder()->arguments().values.value(name).toString().toStdString(),
              argument.section('=', 1).toStdString())
        << c.location;
  }
}

// A tab's root page lives in the navigator of its shell branch, while a page pushed from it goes
// to the root navigator and so lies over the shell.
TEST(AppRouterTest, PagesInsideATabCoverTheShell) {
  ShellFixture f;
  f.router().go("/walls");
  EXPECT_NE(f.router().shell(), nullptr);
  // Branch 1 is the walls tab; reordering the shell's branches would break this index.
  EXPECT_EQ(f.router().currentNavigator(), f.router().shell()->branchNavigator(1));
  f.router().push("/walls/w1");
  // With the detail page on the root navigator, the pop that follows removes that page and
  // uncovers the walls tab beneath it.
  EXPECT_EQ(f.router().currentNavigator(), f.router().rootNavigator());
  f.router().pop();
  EXPECT_EQ(f.topScreen(), "WallsScreen");
}

// The old path is rewritten, not just served: location() reports the new one. The first segment
// becomes the wall and the second the route, so "/outdoor/a1/p2" ends at wall a1, route p2.
TEST(AppRouterTest, OutdoorLinksLeadToTheWalls) {
  ShellFixture f;
  f.router().go("/outdoor/a1/p2");
  EXPECT_EQ(f.router().location(), "/walls/a1/route/p2");
  EXPECT_EQ(f.topScreen(), "RouteDetailScreen");
  f.router().go("/outdoor/a1");
  EXPECT_EQ(f.router().location(), "/walls/a1");
  EXPECT_EQ(f.topScreen(), "WallDetailScreen");
}

// Several slugs share one index, and anything unrecognised falls back to 0, as the capitalised
// "Cesty" and the unknown "settings" show.
TEST(AppRouterTest, ProfileTabComesFromTheQueryCaseSensitively) {
  const struct {
    const char* tab;
    int index;
  } cases[] = {{"moje-cesty", 1}, {"cesty", 1}, {"Cesty", 0},      {"prelezene", 2}, {"statistiky", 2}, {"istic", 3},
               {"podpora", 3},    {"dorv", 4},  {"nastavenia", 4}, {"", 0},          {"settings", 0}};
  for (const auto& c : cases) EXPECT_EQ(profileTabIndex(QString::fromUtf8(c.tab)), c.index) << c.tab;
  // A location without the parameter gives nullopt, a different input from the empty string in the
  // table, with the same result.
  EXPECT_EQ(profileTabIndex(std::nullopt), 0);

  ShellFixture f;
  f.router().go("/profile?tab=cesty");
  EXPECT_EQ(f.placeholder()->arguments().values.value("initialTab").toInt(), 1);
  // The pointer is kept to compare identity: "cesty" and "moje-cesty" both map to 1, so moving
  // between them must not rebuild the page and lose its state.
  QWidget* onTab1 = f.topPage();
  f.router().go("/profile?tab=moje-cesty");
  EXPECT_EQ(f.topPage(), onTab1) << "the same tab keeps the profile screen";
  f.router().go("/profile?tab=Cesty");
  EXPECT_EQ(f.placeholder()->arguments().values.value("initialTab").toInt(), 0);
}

TEST(AppRouterTest, AttachedObjectsReachTheirScreens) {
  const WallAndRouteSources sources;
  ShellFixture f;
  // A plain string attached to a wall becomes its `tag` argument, the same one that "?tag=crimp"
  // fills from the query.
  f.router().push("/walls/w1", QStringLiteral("crimp"));
  EXPECT_EQ(f.placeholder()->arguments().values.value("tag").toString(), "crimp");
  f.router().push("/walls/w1/leaderboard", QStringLiteral("Boulder Bar"));
  EXPECT_EQ(f.placeholder()->arguments().values.value("wallName").toString(), "Boulder Bar");
  // The attached id equals the one in the path, so the form opens directly with no loader. The
  // wall lookup is not overridden here and would fail, so the name checked below can come only
  // from the attached object.
  f.router().push("/walls/w1/edit", WallEntity{"w1", "Wall one"});
  ASSERT_EQ(f.topScreen(), "EditWallScreen");
  EXPECT_EQ(std::any_cast<WallEntity>(f.placeholder()->arguments().object).name, "Wall one");
}

TEST(AppRouterTest, EditLoadersLoadByIdWithoutAMatchingObject) {
  const WallAndRouteSources sources;
  // Declared before the fixture because the override holds it by reference and must not outlive
  // it.
  int reads = 0;
  ShellFixture f(settledPrefs(), true,
                 {wallByIdProvider.overrideWith([&reads](platform::state::Ref&, const QString& id) {
                   // Counts how often the provider is built, which is once per id as long as its
                   // stream is kept.
                   ++reads;
                   // A null wall is a successful answer meaning the wall does not exist; it takes
                   // another path than the error stream of the default provider.
                   if (id == "gone") return platform::async::Stream<std::optional<WallEntity>>::value(std::nullopt);
                   return platform::async::Stream<std::optional<WallEntity>>::value(WallEntity{id, "Loaded " + id});
                 })});
  // The path says w1 and the object says w2. Using the object would edit the wrong wall, so the
  // loader must fetch w1 by id.
  f.router().go("/walls/w1/edit", WallEntity{"w2", "Another wall"});
  auto* loader = dynamic_cast<EditWallLoader*>(f.topPage());
  ASSERT_NE(loader, nullptr) << "an object of another id is ignored";
  processEvents();
  // The form is built inside the loader once the value has arrived, so it is searched for among
  // the loader's children and is not the top page itself.
  auto* form = loader->findChild<PlaceholderScreen*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->screen(), "EditWallScreen");
  EXPECT_EQ(std::any_cast<WallEntity>(form->arguments().object).name, "Loaded w1");
  // Showing the form must not start a second lookup for the same wall.
  EXPECT_EQ(reads, 1);

  f.router().go("/walls/gone/edit");
  processEvents();
  EXPECT_NE(f.topPage()->findChild<QWidget*>("notAvailableScaffold"), nullptr);
}

TEST(AppRouterTest, EditLoaderShowsTheNotAvailablePageOnAnError) {
  const WallAndRouteSources sources;
  ShellFixture f;  // the walls lookup of this build fails: not available yet
  // With no object attached, the loader watches the route lookup under the key {w1, r1}, whose
  // default stream is an error.
  f.router().go("/walls/w1/route/r1/edit");
  auto* loader = dynamic_cast<EditRouteLoader*>(f.topPage());
  ASSERT_NE(loader, nullptr);
  processEvents();
  // The same page serves a failed lookup and a wall that does not exist.
  EXPECT_NE(loader->findChild<QWidget*>("notAvailableScaffold"), nullptr);
}

TEST(AppRouterTest, UnknownLocationsShowTheRouteErrorPage) {
  ShellFixture f;
  f.router().go("/nowhere");
  EXPECT_EQ(f.topPage()->objectName(), "routeErrorScreen");
}

// "%2F" is decoded to "/" inside a parameter, so "/walls/a%2Fb/info" carries the wall id "a/b".
// The route table does match such a path, as the location tests show; the refusal comes after
// matching, before a screen gets an id that would span several segments of a document path.
TEST(AppRouterTest, IdsThatAreNotOnePathSegmentShowTheRouteErrorPage) {
  ShellFixture f;
  for (const char* location :
       {"/walls/a%2Froutes%2Fb", "/walls/a%2Fb/info", "/walls/w1/route/r%2F1", "/walls/..%2Fx/edit",
        "/walls/w1/route/a%2Fcomments%2Fc/sends", "/walls/w1/generator/t%2F1",
        "/walls/w1/generator/..%2F..%2Fusers/edit", "/competitions/c%2Fscorecards%2Fu1/live",
        "/competitions/..%2Fc2/gate", "/competitions/c%2F1/watch"}) {
    f.router().go(QString::fromUtf8(location));
    EXPECT_EQ(f.topPage()->objectName(), "routeErrorScreen") << location;
  }
  // An ordinary id with "_", "-" and capitals still opens, and the router leaves the error page
  // for it.
  f.router().go("/walls/w_1-A");
  EXPECT_EQ(f.topScreen(), "WallDetailScreen");
  // A join token is no document id: its password may hold an encoded "/".
  f.router().go("/comp/c1.a%2Fb");
  EXPECT_EQ(f.topScreen(), "CompJoinLinkScreen");
  EXPECT_EQ(f.placeholder()->arguments().values.value("token").toString(), "c1.a/b");
}

// The hook is static state, so the inner scope is needed: the fixture, and its router, must be
// gone before the second check. A hook left set could call into a destroyed router.
TEST(AppRouterTest, RouterSetsAndClearsTheRecoveryResetHook) {
  {
    ShellFixture f;
    f.router().go("/walls/w1");
    EXPECT_TRUE(AppRecovery::hasResetHook());
  }
  EXPECT_FALSE(AppRecovery::hasResetHook());
}

// What follows the first "." of a join token is replaced up to the next "/", "?" or the end, so
// "/comp/id.a.b?x=1" becomes "/comp/id.…?x=1". It also works on the encoded form inside `from`. A
// token without a dot and the dots of other paths are left alone.
TEST(AppRouterTest, JoinTokensAreMaskedInReports) {
  const struct {
    const char* location;
    const char* reported;
  } cases[] = {
      {"/comp/id.pass", "/comp/id.…"},
      {"/comp/id", "/comp/id"},
      {"/comp/id.a.b?x=1", "/comp/id.…?x=1"},
      {"/friend/u1.secret/more", "/friend/u1.…/more"},
      {"/login?from=%2Fcomp%2Fab.cd", "/login?from=%2Fcomp%2Fab.…"},
      {"/comp-panel/x.y", "/comp-panel/x.y"},
      {"/walls/w.1", "/walls/w.1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(maskJoinTokens(QString::fromUtf8(c.location)), QString::fromUtf8(c.reported)) << c.location;

  // The second half checks that the router's own reports pass through the mask, for both crash
  // reports and analytics. The analytics key has no leading "/".
  ShellFixture f;
  f.router().go("/comp/id.pass");
  processEvents();
  EXPECT_EQ(CrashReporter::instance().route(), QStringLiteral("/comp/id.…"));
  EXPECT_EQ(Analytics::instance().lastScreenKey(), QStringLiteral("comp/id.…"));
}

}  // namespace
}  // namespace dorv::core::test
