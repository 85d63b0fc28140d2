/*
 * Declares the app's table of locations and builds the router that serves it. Small helpers turn a
 * screen name and a function for its arguments into a page builder, then wrap the route with what
 * it needs: a page key, an id check, or a place above the shell. Screens are made by name through
 * ScreenRegistry when a page is built, so the table names most of them only as texts.
 * createAppRouter joins the table with the session's redirects, the start location and the
 * transitions, and routerProvider keeps the result. The platform's start location has to be set
 * before that provider is first read.
 */
#include "core/theme/app_theme.h"
#include "core/router/locations.h"
#include "core/widgets/interaction.h"
#include "platform/ui/ui_settings.h"
#include "core/router/app_router.h"

#include <QUrl>

#include "core/app/toolkit_errors.h"
#include "core/auth/user_role.h"
#include "core/navigation/app_recovery.h"
#include "core/router/edit_loaders.h"
#include "core/router/route_report.h"
#include "core/router/screen_registry.h"
#include "core/utils/dorv_link.h"
#include "core/widgets/transitional_screens.h"

namespace dorv::core {

using platform::router::PageTransition;
using platform::router::Route;
using platform::router::RouteState;
using platform::router::ShellBranch;
using platform::router::TransitionCurve;

namespace {

using ArgsFn = std::function<QVariantMap(const RouteState&)>;

// The attached object when it is a text.
std::optional<QString> attachedText(const RouteState& s) {
  if (const QString* text = s.extraAs<QString>()) return *text;
  return std::nullopt;
}

// Whether the attached object is the one of this id, as the screen's feature tells its objects.
bool attachedObjectHasId(const RouteState& s, const QString& screen, const QString& id) {
  // A feature that registered no source or no idOf, or a navigation with nothing attached, counts
  // as no match; the edit pages then load the object by its id.
  const ScreenObjectSource* source = ScreenRegistry::objectSource(screen);
  if (!source || !source->idOf || !s.hasExtra()) return false;
  // idOf may also give no id, which is no match either.
  const std::optional<QString> attached = source->idOf(s.extra);
  return attached && *attached == id;
}

// An absent value becomes an invalid QVariant, while an empty text stays a valid one, so a screen
// can tell the two apart.
QVariant optionalValue(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

// The names must be those of the path pattern and become the argument keys: for
// "/walls/w1/route/r2", asking for wallId and routeId gives {wallId: "w1", routeId: "r2"}.
QVariantMap params(const RouteState& s, std::initializer_list<const char*> names) {
  QVariantMap map;
  for (const char* name : names) map.insert(QString::fromLatin1(name), s.pathParameter(QString::fromLatin1(name)));
  return map;
}

// The builder runs long after appRoutes has returned, so it holds its own copies of the name and
// the argument function. The last field handed to the registry stays empty: a screen built this
// way does not receive the attached object, and a page that needs it goes through widget()
// instead.
platform::router::PageBuilder screen(const QString& name, ArgsFn args = {}) {
  return [name, args](const RouteState& s) -> QWidget* {
    return buildOrErrorView(
        [&] {
          return ScreenRegistry::build(name, {s.uri, args ? args(s) : QVariantMap(), {}});
        },
        QStringLiteral("building %1 at %2").arg(name, s.uri));
  };
}

// For pages that a name and arguments cannot describe: those that pass on the attached object,
// choose between a screen and a loader, or create a widget directly. The name serves only the
// error text.
platform::router::PageBuilder widget(std::function<QWidget*(const RouteState&)> build, const QString& name) {
  return [build = std::move(build), name](const RouteState& s) -> QWidget* {
    return buildOrErrorView([&] { return build(s); }, QStringLiteral("building %1 at %2").arg(name, s.uri));
  };
}

PageTransition fadePage() { return PageTransition::fadeIn(300, 300); }

// The page is not opaque, so what lies below stays visible through the barrier: black with alpha
// 0x8A, which is 138 of 255 or about 54 percent.
PageTransition friendPage() {
  PageTransition t;
  t.forwardMs = 300;
  t.reverseMs = 300;
  t.fade = TransitionCurve{};
  t.scale = PageTransition::Scale{
      0.94, TransitionCurve{QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::OutCubic)}};
  t.opaque = false;
  t.barrierColor = QColor(0, 0, 0, 0x8A);
  return t;
}

// Without a transition the field stays empty, which leaves the page to the defaultTransition set
// in createAppRouter.
Route top(const QString& path, platform::router::PageBuilder builder, std::optional<PageTransition> transition = {}) {
  Route r;
  r.path = path;
  r.builder = std::move(builder);
  r.transition = std::move(transition);
  return r;
}

// Being on the root navigator puts the page over the whole shell, tabs included, instead of inside
// the current tab. The children's paths are relative to this one.
Route covering(const QString& path, platform::router::PageBuilder builder, std::vector<Route> children = {}) {
  Route r = top(path, std::move(builder));
  r.onRootNavigator = true;
  r.routes = std::move(children);
  return r;
}

// Pages whose arguments come from the query: another query builds the page anew.
Route keyedByQuery(Route route) {
  // The key is the whole location, so "/glossary?category=a" and "/glossary?category=b" are two
  // pages, and the second does not reuse the first one's widget and its old arguments.
  route.pageKey = [](const RouteState& s) { return s.uri; };
  return route;
}

// There is no builder, so the hook has to return a location for every state; an empty result would
// leave nothing to show.
Route redirectOnly(const QString& path, platform::router::RedirectHook hook) {
  Route r;
  r.path = path;
  r.redirect = std::move(hook);
  return r;
}

// Pages that name documents by path parameters: an id that is not one plain path segment (the
// router decodes "%2F" into "/") names no document, and the error page shows instead of whatever
// a longer path would reach.
Route checkingIds(Route route, QStringList parameters) {
  // Takes the route's only redirect slot and replaces a hook set earlier, so wrap only routes that
  // have none. For "/comp-panel/a%2Fb" the parameter arrives as "a/b", which is not a single
  // segment, and the redirect applies. The table declares no "/not-found", and that is what brings
  // up the error page; adding such a route would change what these links show.
  route.redirect = [parameters](const RouteState& s) -> std::optional<QString> {
    for (const QString& name : parameters)
      if (!DorvLink::isDocId(s.pathParameter(name))) return QStringLiteral("/not-found");
    return std::nullopt;
  };
  return route;
}

// Read once, when createAppRouter runs; a later change does not move a router that already exists.
std::optional<QString> gPlatformStart;

}  // namespace

// Each tab answers to two exact, case-sensitive words: "cesty" and "moje-cesty" both give 1. An
// absent or unknown word gives the first tab. The profile's page key is built from this number
// too, so a new tab needs its index here before a link can reach it.
int profileTabIndex(const std::optional<QString>& tab) {
  if (!tab) return 0;
  if (*tab == QLatin1String("moje-cesty") || *tab == QLatin1String("cesty")) return 1;
  if (*tab == QLatin1String("prelezene") || *tab == QLatin1String("statistiky")) return 2;
  if (*tab == QLatin1String("istic") || *tab == QLatin1String("podpora")) return 3;
  if (*tab == QLatin1String("dorv") || *tab == QLatin1String("nastavenia")) return 4;
  return 0;
}

// Builds a fresh table on each call. The entry pages, people and competitions stand at the top
// level, outside the shell; the five tabs follow as one shell route. The nested lists are filled
// before their parents because they are moved into them.
std::vector<Route> appRoutes() {
  std::vector<Route> routes;
  // Entry pages.
  routes.push_back(
      top("/splash", widget([](const RouteState&) { return new SplashScreen; }, "SplashScreen"), fadePage()));
  routes.push_back(top("/onboarding", screen("OnboardingScreen"), fadePage()));
  routes.push_back(top("/login", screen("LoginScreen"), fadePage()));
  routes.push_back(top("/trust-disclaimer", screen("TrustDisclaimerScreen"), fadePage()));
  routes.push_back(top("/welcome",
                       screen("WelcomeGuideScreen",
                              [](const RouteState&) {
                                return QVariantMap{{"fromSettings", false}};
                              }),
                       fadePage()));
  // Links and people.
  routes.push_back(
      top("/r/:slug", screen("ShortLinkResolverScreen", [](const RouteState& s) { return params(s, {"slug"}); })));
  // The one route with the see-through friendPage transition.
  routes.push_back(top("/friend/:token",
                       screen("FriendJoinScreen", [](const RouteState& s) { return params(s, {"token"}); }),
                       friendPage()));
  routes.push_back(top("/users", screen("UsersScreen")));
  routes.push_back(
      top("/users/:userId", screen("UserProfileScreen", [](const RouteState& s) { return params(s, {"userId"}); })));
  // Both follow lists share one screen; the fixed "mode" argument tells it which list to show.
  routes.push_back(top("/users/:userId/followers", screen("FollowListScreen", [](const RouteState& s) {
                         QVariantMap m = params(s, {"userId"});
                         m.insert("mode", "followers");
                         return m;
                       })));
  routes.push_back(top("/users/:userId/following", screen("FollowListScreen", [](const RouteState& s) {
                         QVariantMap m = params(s, {"userId"});
                         m.insert("mode", "following");
                         return m;
                       })));
  routes.push_back(top("/home-favorites", screen("HomeFavoriteRoutesScreen")));
  routes.push_back(top("/feedback", screen("FeedbackScreen")));
  routes.push_back(top("/home-latest", screen("HomeLatestRoutesScreen")));
  routes.push_back(top("/home-sends", screen("HomeLatestSendsScreen")));
  // Outdoor areas are walls now; their old links lead to the walls.
  routes.push_back(redirectOnly("/outdoor/:areaId", [](const RouteState& s) -> std::optional<QString> {
    // The old area id is used unchanged as the wall id.
    return wallLocation(s.pathParameter("areaId"));
  }));
  routes.push_back(redirectOnly("/outdoor/:areaId/:problemId", [](const RouteState& s) -> std::optional<QString> {
    // The area id takes the wall's place and the problem id the route's, so their order here
    // matters.
    return routeLocation({s.pathParameter("areaId"), s.pathParameter("problemId")});
  }));
  routes.push_back(top("/notifications", screen("NotificationsScreen")));
  routes.push_back(top("/notification-settings", screen("NotificationSettingsScreen")));
  routes.push_back(top("/blocked-users", screen("BlockedUsersScreen")));
  routes.push_back(top("/hold-module", screen("HoldModuleInfoScreen")));
  // Without a category in the query the argument is present but null.
  routes.push_back(keyedByQuery(top("/glossary", screen("GlossaryScreen", [](const RouteState& s) {
                                      return QVariantMap{{"category", optionalValue(s.queryParameter("category"))}};
                                    }))));
  // Competitions (the panel's routes pass the competition-panel guard).
  // They are the rail's competition organizing, a destination of its own: never kept with a tab.
  const auto organizing = [](Route route) {
    // Sets a field that neither keyedByQuery nor checkingIds touches, so the three wrappers can be
    // nested in whichever order.
    route.ownDestination = true;
    return route;
  };
  routes.push_back(organizing(top("/comp-panel", screen("CompPanelScreen"))));
  // Stands ahead of "/comp-panel/:compId", whose pattern fits "/comp-panel/create" as well. The
  // query calls the value "id" and the screen "draftId"; without it the screen gets a null draft.
  routes.push_back(
      organizing(keyedByQuery(top("/comp-panel/create", screen("CreateCompWizardScreen", [](const RouteState& s) {
                                    return QVariantMap{{"draftId", optionalValue(s.queryParameter("id"))}};
                                  })))));
  routes.push_back(organizing(
      checkingIds(top("/comp-panel/:compId",
                      screen("CompOrganizerDetailScreen", [](const RouteState& s) { return params(s, {"compId"}); })),
                  {"compId"})));
  // The password is always null here and fromLink always false: neither can be set through this
  // location.
  routes.push_back(checkingIds(top("/competitions/:compId/gate", screen("CompGateScreen",
                                                                        [](const RouteState& s) {
                                                                          QVariantMap m = params(s, {"compId"});
                                                                          m.insert("password", QVariant());
                                                                          m.insert("fromLink", false);
                                                                          return m;
                                                                        })),
                               {"compId"}));
  routes.push_back(
      top("/comp/:token", screen("CompJoinLinkScreen", [](const RouteState& s) { return params(s, {"token"}); })));
  routes.push_back(
      checkingIds(top("/competitions/:compId/watch",
                      screen("CompWatchScreen", [](const RouteState& s) { return params(s, {"compId"}); })),
                  {"compId"}));
  routes.push_back(checkingIds(top("/competitions/:compId/live",
                                   screen("CompLiveScreen", [](const RouteState& s) { return params(s, {"compId"}); })),
                               {"compId"}));

  // The main shell: five tabs, each with its own stack; pages below a tab's root cover the shell.
  const auto wallArgs = [](const RouteState& s) { return params(s, {"wallId"}); };
  // Pages further down still see the parameters of the segments above them, so wallId comes from
  // the ":wallId" parent declared below.
  const auto routeArgs = [](const RouteState& s) { return params(s, {"wallId", "routeId"}); };
  // The paths are relative to "/walls/:wallId": "climbers" answers at "/walls/w1/climbers". Each
  // page is a covering one, so the tabs are hidden while it shows.
  std::vector<Route> wallChildren{
      // The wall page hands over the wall it shows; the page takes it when it is a wall.
      covering("info", widget(
                           [](const RouteState& s) -> QWidget* {
                             // Built through widget() because the attached object travels along as
                             // the third field, which screen() leaves empty.
                             return ScreenRegistry::build("WallInfoScreen", {s.uri, params(s, {"wallId"}), s.extra});
                           },
                           "WallInfoScreen")),
      covering("climbers", screen("WallClimbersScreen", wallArgs)),
      covering("edit", widget(
                           [](const RouteState& s) -> QWidget* {
                             const QString wallId = s.pathParameter("wallId");
                             // The attached wall is used only when its id equals the one in the
                             // path. Opened from a plain link, or with another wall attached, the
                             // page goes to the loader, which needs just the id. Without this
                             // comparison the form could edit a different wall from the one the
                             // location names.
                             if (attachedObjectHasId(s, "EditWallScreen", wallId))
                               return ScreenRegistry::build("EditWallScreen", {s.uri, {{"wallId", wallId}}, s.extra});
                             return new EditWallLoader(wallId);
                           },
                           "EditWallScreen")),
      covering("leaderboard", screen("WallLeaderboardScreen",
                                     [](const RouteState& s) {
                                       // The name comes only as attached text; opened from a plain
                                       // link, the screen gets an empty name and has to manage
                                       // with the id.
                                       QVariantMap m = params(s, {"wallId"});
                                       m.insert("wallName", attachedText(s).value_or(QString()));
                                       return m;
                                     })),
      keyedByQuery(covering("add-route", screen("CreateRouteScreen",
                                                [](const RouteState& s) {
                                                  // The sector comes from the query, hence the
                                                  // keyedByQuery around the route: another sector
                                                  // gives a new form.
                                                  QVariantMap m = params(s, {"wallId"});
                                                  m.insert("sector", optionalValue(s.queryParameter("sector")));
                                                  return m;
                                                }))),
      covering("generator", screen("GeneratorLibraryScreen", wallArgs),
               {covering("new", screen("TemplateEditorScreen",
                                       [](const RouteState& s) {
                                         // The editor serves two locations: here the null
                                         // templateId stands for a new template, while
                                         // ":templateId/edit" passes the id of an existing one.
                                         // "new" is listed first because ":templateId" would fit
                                         // that segment too.
                                         QVariantMap m = params(s, {"wallId"});
                                         m.insert("templateId", QVariant());
                                         return m;
                                       })),
                checkingIds(covering(":templateId",
                                     screen("GeneratorScreen",
                                            [](const RouteState& s) {
                                              return params(s, {"wallId", "templateId"});
                                            }),
                                     {covering("edit", screen("TemplateEditorScreen",
                                                              [](const RouteState& s) {
                                                                return params(s, {"wallId", "templateId"});
                                                              }))}),
                            {"templateId"})}),
      checkingIds(covering("route/:routeId", screen("RouteDetailScreen", routeArgs),
                           {covering("edit", widget(
                                                 [](const RouteState& s) -> QWidget* {
                                                   const QString wallId = s.pathParameter("wallId");
                                                   const QString routeId = s.pathParameter("routeId");
                                                   // The same choice as for the wall's edit page, but
                                                   // compared by the route's id alone; the wall id is
                                                   // taken from the path in both cases.
                                                   if (attachedObjectHasId(s, "EditRouteScreen", routeId))
                                                     return ScreenRegistry::build(
                                                         "EditRouteScreen",
                                                         {s.uri, {{"wallId", wallId}, {"routeId", routeId}}, s.extra});
                                                   return new EditRouteLoader(wallId, routeId);
                                                 },
                                                 "EditRouteScreen")),
                            covering("sends", screen("RouteSendsScreen", routeArgs))}),
                  {"routeId"}),
  };
  // The tab roots use no transition, so changing tabs does not animate.
  Route walls = top("/walls", screen("WallsScreen"), PageTransition::none());
  // "create" and "map" stand before ":wallId", whose pattern fits them too. wallChildren is moved
  // away in this list, so a new page below a wall has to be added to it above.
  walls.routes = {
      covering("create", screen("CreateWallScreen")),
      keyedByQuery(covering("map", screen("WallsMapScreen",
                                          [](const RouteState& s) {
                                            // The query says "wall" where the screen's argument is
                                            // "wallId".
                                            return QVariantMap{{"wallId", optionalValue(s.queryParameter("wall"))}};
                                          }))),
      checkingIds(keyedByQuery(covering(":wallId",
                                        screen("WallDetailScreen",
                                               [](const RouteState& s) {
                                                 QVariantMap m = params(s, {"wallId"});
                                                 std::optional<QString> tag = s.queryParameter("tag");
                                                 // The query wins over the attached text: with
                                                 // "?tag=a" and "b" attached the screen gets "a".
                                                 // With neither, the tag is null.
                                                 if (!tag) tag = attachedText(s);
                                                 m.insert("tag", optionalValue(tag));
                                                 m.insert("sector", optionalValue(s.queryParameter("sector")));
                                                 return m;
                                               }),
                                        std::move(wallChildren))),
                  {"wallId"}),
  };
  Route meetups = top("/meetups", screen("MeetupsScreen"), PageTransition::none());
  meetups.routes = {
      covering("new", screen("MeetupEditorScreen",
                             [](const RouteState&) {
                               // A null inviteId opens the shared editor for a new meetup; the
                               // "edit" page below passes the id from the path.
                               return QVariantMap{{"inviteId", QVariant()}};
                             })),
      checkingIds(covering(":inviteId",
                           screen("MeetupDetailScreen", [](const RouteState& s) { return params(s, {"inviteId"}); }),
                           {covering("edit", screen("MeetupEditorScreen",
                                                    [](const RouteState& s) { return params(s, {"inviteId"}); }))}),
                  {"inviteId"}),
  };
  Route profile = top("/profile",
                      screen("ProfileScreen",
                             [](const RouteState& s) {
                               return QVariantMap{{"initialTab", profileTabIndex(s.queryParameter("tab"))}};
                             }),
                      PageTransition::none());
  // Keyed by the tab's index and not by the whole location: "?tab=cesty" and "?tab=moje-cesty"
  // both give "profile-tab-1" and keep the page, while "?tab=dorv" gives "profile-tab-4" and
  // builds it anew with that initial tab.
  profile.pageKey = [](const RouteState& s) {
    return QStringLiteral("profile-tab-%1").arg(profileTabIndex(s.queryParameter("tab")));
  };
  profile.routes = {covering("edit", screen("EditProfileScreen"))};

  // The order of the branches is the order of the tabs. Moving one shifts the positions of those
  // after it, so the main shell's navigation has to change with it.
  routes.push_back(Route::shell(
      {
          ShellBranch{{top("/home", screen("HomeScreen"), PageTransition::none())}, {}},
          ShellBranch{{std::move(walls)}, {}},
          ShellBranch{{top("/training", screen("TrainingScreen"), PageTransition::none())}, {}},
          ShellBranch{{std::move(meetups)}, {}},
          ShellBranch{{std::move(profile)}, {}},
      },
      [](platform::router::NavigationShell* shell) { return ScreenRegistry::buildMainShell(shell); }));
  return routes;
}

// Call this before routerProvider is first read.
void setPlatformStartLocation(std::optional<QString> location) { gPlatformStart = std::move(location); }

// Null, empty and "/" all lead to "/home", since the table has no "/" route; something like
// "/r/abc" is kept as it is.
QString initialAppLocation(const std::optional<QString>& platformStart) {
  if (platformStart && !platformStart->isEmpty() && *platformStart != QLatin1String("/")) return *platformStart;
  return QStringLiteral("/home");
}

// The session and the transition control are watched, so a new instance of either builds a new
// router. The role is only listened to: its change makes the session notify, the router runs its
// redirects again, and the open pages are not lost to a rebuild. The guard is added before the
// router exists, so the first location already passes through it.
std::shared_ptr<platform::router::Router> createAppRouter(platform::state::Ref& ref) {
  const std::shared_ptr<RouterSession> session = ref.watch(routerSessionProvider);
  // A change of role re-runs the redirects (the competition panel's guard reads it).
  ref.listen(currentRoleProvider, [session](const auto*, const auto&) { session->notifyListeners(); });
  session->addGuard(competitionPanelGuard(ref.container()));

  platform::router::RouterConfig config;
  config.routes = appRoutes();
  config.initialLocation = initialAppLocation(gPlatformStart);
  // The config takes plain pointers to the session and, below, to the transition control. Their
  // providers own them, so both must stay alive as long as the router does.
  RouterSession* raw = session.get();
  config.redirect = [raw](const RouteState& state) { return raw->redirect(state); };
  config.refreshListenable = raw;
  config.redirectLimit = 5;
  // Locations that fit no route end here, "/not-found" from checkingIds among them.
  config.errorBuilder = [](const RouteState&) -> QWidget* { return new RouteErrorScreen; };
  // The one observer: a tap that lands just after a navigation is not taken for the new page's.
  config.observers.push_back(std::make_shared<TapGuardObserver>());
  // The animation setting is read once, at creation, and fixed in the config as the default for
  // routes without a transition of their own.
  config.defaultTransition = dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations());
  // The navigators follow it while they live (they hold it weakly); the router goes first.
  const std::shared_ptr<platform::router::TransitionControl> transitions = ref.watch(transitionControlProvider);
  config.transitions = transitions.get();

  auto router = std::make_shared<platform::router::Router>(std::move(config));
  platform::router::Router* routerRaw = router.get();
  // The hook holds a plain pointer to the router, so it has to be cleared when the provider is
  // disposed. The same pointer is given when setting and when clearing, to name whose hook is
  // meant.
  AppRecovery::setResetHook([routerRaw] { routerRaw->go(QStringLiteral("/home")); }, routerRaw);
  ref.onDispose([routerRaw] { AppRecovery::clearResetHook(routerRaw); });
  // With the router as the context object, Qt drops the connection when the router is destroyed,
  // so the lambda's plain pointer is not used afterwards.
  QObject::connect(routerRaw, &platform::router::Router::locationChanged, routerRaw,
                   [routerRaw] { reportRouteChange(routerRaw->location()); });
  // The router was constructed before the connection was made, so its starting location is
  // reported by hand.
  reportRouteChange(routerRaw->location());
  return router;
}

// A provider of its own, so that other code in the container can reach the very control the
// navigators follow.
const platform::state::Provider<std::shared_ptr<platform::router::TransitionControl>> transitionControlProvider(
    [](platform::state::Ref&) {
      return std::make_shared<platform::router::TransitionControl>(platform::router::TransitionControl::Mode::Animated);
    });

const platform::state::Provider<std::shared_ptr<RouterSession>> routerSessionProvider([](platform::state::Ref& ref) {
  return std::make_shared<RouterSession>(ref.container());
});

// Readers in one container share this router, and with it one navigation history, for as long as
// what createAppRouter watches stays the same.
const platform::state::Provider<std::shared_ptr<platform::router::Router>> routerProvider(
    [](platform::state::Ref& ref) { return createAppRouter(ref); });

}  // namespace dorv::core
