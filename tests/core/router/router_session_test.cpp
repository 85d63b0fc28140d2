// The session redirects, the from parameter and the competition-panel guard.
#include <gtest/gtest.h>

#include "core/auth/user_role.h"
#include "core/router/router_session.h"
#include "platform/state/stream_provider.h"
#include "tests/core/app/shell_fixture.h"

namespace dorv::core::test {
namespace {

// The competitions feature's list of the co-authored competitions as the guard reaches it: a
// provider of the session's container behind the registered lookup.
const auto coAuthoredCompetitionsProvider = platform::state::StreamProvider<QStringList>(
    [](platform::state::Ref&) { return platform::async::Stream<QStringList>::value(QStringList()); });

// Installs the lookup for a scope. The lookup is global to the process, so the destructor puts
// back an empty function; otherwise later tests would run as if the competitions feature were
// present.
class CoAuthoredLookup {
 public:
  CoAuthoredLookup() {
    // Reads through the container it is handed, so each fixture's override of the provider decides
    // the answer.
    setCoAuthoredCompetitionsLookup(
        [](platform::state::ProviderContainer& container) { return container.read(coAuthoredCompetitionsProvider); });
  }
  ~CoAuthoredLookup() { setCoAuthoredCompetitionsLookup({}); }
};

// An `expected` of nullopt means that the location is allowed and the router stays where it is.
struct RedirectCase {
  const char* name;
  RedirectInputs in;
  std::optional<QString> expected;
};

// The defaults describe a user with nothing left to do: onboarding seen, no page pending, not
// loading. A case names only what departs from that, but the flags are positional, so setting a
// later one means spelling out those before it.
RedirectInputs at(const char* location, bool signedIn, bool onboardingSeen = true, bool trustPending = false,
                  bool welcomePending = false, bool loading = false) {
  RedirectInputs in;
  in.fullLocation = QString::fromUtf8(location);
  // `path` is cut at the first "?" while `fullLocation` keeps the query: "/login?from=%2Fhome"
  // gives the path "/login", which the rules compare, and still holds the `from` to carry on.
  const qsizetype q = in.fullLocation.indexOf('?');
  in.path = q < 0 ? in.fullLocation : in.fullLocation.left(q);
  in.signedIn = signedIn;
  in.onboardingSeen = onboardingSeen;
  in.trustPending = trustPending;
  in.welcomePending = welcomePending;
  in.loading = loading;
  return in;
}

// An ordinary page that is redirected becomes the `from` itself, while an entry page such as login
// or the splash hands on the `from` it already has. This way the original target survives a chain
// of entry pages, and an entry page never becomes the target.
TEST(RouterSessionTest, ResolveRedirectFollowsTheEntryRules) {
  // `from` is escaped as a whole: "/walls/w1?tag=x" turns into "%2Fwalls%2Fw1%3Ftag%3Dx". Without
  // that, its own "?" and "=" would mix with the query of the page that carries it.
  const RedirectCase cases[] = {
      {"loading elsewhere goes to the splash with from", at("/home", false, false, false, false, true),
       "/splash?from=%2Fhome"},
      {"loading on the splash stays", at("/splash?from=%2Fhome", false, false, false, false, true), std::nullopt},
      {"signed out first run: splash leads to onboarding keeping from", at("/splash?from=%2Fhome", false, false),
       "/onboarding?from=%2Fhome"},
      {"signed out after onboarding: to login keeping from", at("/onboarding?from=%2Fhome", false, true), std::nullopt},
      {"signed out on a page: login with the page as from", at("/walls/w1?tag=x", false, true),
       "/login?from=%2Fwalls%2Fw1%3Ftag%3Dx"},
      {"signed out, first run, on a page: onboarding", at("/walls/w1?tag=x", false, false),
       "/onboarding?from=%2Fwalls%2Fw1%3Ftag%3Dx"},
      {"login before onboarding goes to onboarding keeping from", at("/login?from=%2Fhome", false, false),
       "/onboarding?from=%2Fhome"},
      {"onboarding stays even when it was seen", at("/onboarding", false, true), std::nullopt},
      {"signed in, trust pending: to the disclaimer adding from", at("/walls/w1", true, true, true),
       "/trust-disclaimer?from=%2Fwalls%2Fw1"},
      {"trust pending on the login page keeps from", at("/login?from=%2Fwalls%2Fw1", true, true, true),
       "/trust-disclaimer?from=%2Fwalls%2Fw1"},
      {"on the disclaimer while pending: stay", at("/trust-disclaimer", true, true, true), std::nullopt},
      {"welcome pending: to the welcome guide", at("/home", true, true, false, true), "/welcome?from=%2Fhome"},
      {"welcome pending on the disclaimer keeps from", at("/trust-disclaimer?from=%2Fmeetups", true, true, false, true),
       "/welcome?from=%2Fmeetups"},
      {"nothing pending on an entry page: the from target", at("/login?from=%2Fwalls%2Fw1%3Ftag%3Dx", true),
       "/walls/w1?tag=x"},
      {"nothing pending on login without from: home", at("/login", true), "/home"},
      {"nothing pending on a page: allowed", at("/walls/w1", true), std::nullopt},
      {"root location adds no from", at("/", false, true), "/login"},
      {"an entry page as from is not carried as from", at("/welcome", false, true), "/login"},
  };
  for (const RedirectCase& c : cases) {
    EXPECT_EQ(RouterSession::resolveRedirect(c.in), c.expected) << c.name;
  }
}

// A target must start with a single "/". A scheme leads elsewhere, "//" begins a host name by the
// rules of URLs, and a relative path has no fixed meaning here. Entry pages are refused too, since
// returning to one would only redirect again.
TEST(RouterSessionTest, SafeTargetKeepsOnlyLocationsInsideTheApplication) {
  const struct {
    const char* from;
    std::optional<QString> expected;
  } cases[] = {
      {"/walls/w1?tag=x", "/walls/w1?tag=x"},
      {"/walls/w1#top", "/walls/w1#top"},
      {"", std::nullopt},
      {"https://evil.example/home", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"//evil.example/home", std::nullopt},
      {"walls/w1", std::nullopt},
      {"/login", std::nullopt},
      {"/trust-disclaimer?from=%2Fhome", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RouterSession::safeTarget(QString::fromUtf8(c.from)), c.expected) << c.from;
  }
  // No `from` at all gives the same answer as an empty one.
  EXPECT_EQ(RouterSession::safeTarget(std::nullopt), std::nullopt);
  // A dropped from lands the signed-in user on /home.
  EXPECT_EQ(RouterSession::resolveRedirect(at("/login?from=https%3A%2F%2Fevil.example", true)), "/home");
  // The value is checked after decoding: "%2F%2F" has become "//" by then, so escaping does not
  // get it past the rule.
  EXPECT_EQ(RouterSession::resolveRedirect(at("/login?from=%2F%2Fevil.example%2Fx", true)), "/home");
}

TEST(RouterSessionTest, WithoutStoredConsentASignedInUserAlwaysMeetsTheDisclaimer) {
  // The stored flag says that nothing is pending, but no consent entry exists. The missing consent
  // alone makes trustPending true, whatever the flag says.
  ShellFixture f({{"onboarding_seen", true}, {"trust_disclaimer_pending", false}});
  auto session = f.container->read(routerSessionProvider);
  const RedirectInputs in = session->inputsFor("/home", "/home");
  EXPECT_TRUE(in.trustPending);
  EXPECT_EQ(RouterSession::resolveRedirect(in), "/trust-disclaimer?from=%2Fhome");
}

TEST(RouterSessionTest, ReadsThePendingFlagsFromTheStore) {
  // Consent is stored and the disclaimer flag is absent, which together read as not pending. This
  // is the counterpart of the test above.
  ShellFixture f({{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"welcome_pending", true}});
  auto session = f.container->read(routerSessionProvider);
  RedirectInputs in = session->inputsFor("/home", "/home");
  EXPECT_TRUE(in.signedIn);
  EXPECT_TRUE(in.onboardingSeen);
  EXPECT_FALSE(in.trustPending);
  EXPECT_TRUE(in.welcomePending);
  // The result of the write is not awaited; the next line relies on the store showing the new
  // value at once, and on inputsFor reading the store at each call and not keeping an earlier
  // answer.
  platform::async::detach(f.store.setBool("trust_disclaimer_pending", true));
  EXPECT_TRUE(session->inputsFor("/home", "/home").trustPending);
}

// A notification makes the router decide again, so a change that cannot alter the decision, such
// as a new display name, must stay silent.
TEST(RouterSessionTest, NotifiesOnAUidChangeOrLoadingChangeOnly) {
  ShellFixture f;
  auto session = f.container->read(routerSessionProvider);
  // The auth provider is brought up before the counting starts, so the count covers only the
  // changes made below.
  f.container->read(authStateProvider);
  int notified = 0;
  QObject::connect(session.get(), &RouterSession::changed, [&] { ++notified; });
  f.auth.setUser(AppUser{"u1", "Renamed"});  // same uid: nothing to re-decide
  processEvents();
  EXPECT_EQ(notified, 0);
  // From u1 to nobody is one change of uid, and from nobody to u2 is the next, hence the counts 1
  // and 2.
  f.auth.setUser(std::nullopt);
  processEvents();
  EXPECT_EQ(notified, 1);
  f.auth.setUser(AppUser{"u2", "Other"});
  processEvents();
  EXPECT_EQ(notified, 2);
}

// The full circle without any call to go() after the first: signing out moves the page into
// `from`, and signing in takes it back out, query included.
TEST(RouterSessionTest, TheRouterFollowsSignOutToTheLoginPage) {
  ShellFixture f;
  f.router().go("/walls/w1?tag=x");
  EXPECT_EQ(f.router().location(), "/walls/w1?tag=x");
  f.auth.setUser(std::nullopt);
  processEvents();
  EXPECT_EQ(f.router().location(), "/login?from=%2Fwalls%2Fw1%3Ftag%3Dx");
  f.auth.setUser(AppUser{"u1", "Climber"});
  processEvents();
  EXPECT_EQ(f.router().location(), "/walls/w1?tag=x");
}

TEST(RouterSessionTest, ColdStartWhileLoadingShowsTheSplashWithFrom) {
  // This fixture lends its store, which is empty; the router under test comes from a second
  // container with its own auth source.
  ShellFixture f({}, false);
  AuthSession loading(false);
  // The source must be in place before the router is read below, because the router makes its
  // first decision as it is created.
  AuthStateNotifier::setSource(&loading);
  // The override is cast to the interface pointer so that its type is the one the provider holds.
  // The container is declared after `loading` and so is destroyed before the source it listens to.
  ProviderContainer container({sharedPreferencesProvider.overrideWithValue(static_cast<PreferencesStore*>(&f.store))});
  auto& router = *container.read(routerProvider);
  EXPECT_EQ(router.location(), "/splash?from=%2Fhome");
  // Reporting no user ends the loading. The empty store has no onboarding entry, so the splash
  // leads to onboarding, and the `from` it held goes along.
  loading.setUser(std::nullopt);
  processEvents();
  EXPECT_EQ(router.location(), "/onboarding?from=%2Fhome");
}

TEST(RouterSessionTest, RedirectsInARowStopAtFiveOnTheErrorPage) {
  ShellFixture f;
  // The session is shared through the container, so a guard added here is the one the fixture's
  // router consults.
  auto session = f.container->read(routerSessionProvider);
  // A guard that sends the walls and the meetups tabs to each other forever.
  session->addGuard([](const QString& path) -> std::optional<QString> {
    if (path == "/walls") return QStringLiteral("/meetups");
    if (path == "/meetups") return QStringLiteral("/walls");
    return std::nullopt;
  });
  // Neither tab ever lets the other stand, so without a limit this call would not return. Giving
  // up leaves the error page in place of either tab.
  f.router().go("/walls");
  EXPECT_EQ(f.topPage()->objectName(), "routeErrorScreen");
}

// Each block has its own fixture, because the role and the co-authored list are fixed by overrides
// when the container is made.
TEST(RouterSessionTest, CompetitionPanelGuardSendsOthersToTheProfile) {
  {
    ShellFixture f;  // no competitions feature: nobody co-authors
    f.router().go("/comp-panel/abc");
    EXPECT_EQ(f.router().location(), "/profile");
    f.router().go("/comp-panel");
    EXPECT_EQ(f.router().location(), "/profile");
  }
  // Installed only after the first block, which needs the lookup to be absent, and kept outside
  // the later blocks so that it outlives their fixtures.
  const CoAuthoredLookup lookup;
  {
    ShellFixture f(settledPrefs(), true, {coAuthoredCompetitionsProvider.overrideWith([](platform::state::Ref&) {
                     return platform::async::Stream<QStringList>::value({"c1"});
                   })});
    // Starts the provider and lets its stream deliver before navigating, so the guard finds the
    // list already loaded. The list holds "c1" while the page is "abc": the guard lets in a
    // co-author of some competition without comparing ids.
    f.container->read(coAuthoredCompetitionsProvider);
    processEvents();
    f.router().go("/comp-panel/abc");
    EXPECT_EQ(f.router().location(), "/comp-panel/abc");
  }
  {
    ShellFixture f(
        settledPrefs(), true, {coAuthoredCompetitionsProvider.overrideWith([](platform::state::Ref&) {
          return platform::async::Stream<QStringList>::error(std::make_exception_ptr(std::runtime_error("denied")));
        })});
    // The same preparation as above, so that the guard meets a settled error and not a list that
    // is still loading.
    f.container->read(coAuthoredCompetitionsProvider);
    processEvents();
    f.router().go("/comp-panel/abc");
    EXPECT_EQ(f.router().location(), "/profile") << "a failed list counts as none";
  }
  {
    // The role is held in its loading state for the whole block. The co-authored list keeps its
    // empty default, so it cannot be what opens the panel here.
    ShellFixture f(settledPrefs(), true,
                   {currentRoleProvider.overrideWithValue(platform::state::AsyncValue<UserRole>::loading())});
    f.router().go("/comp-panel/abc");
    EXPECT_EQ(f.router().location(), "/comp-panel/abc") << "while the role loads the panel opens";
  }
}

}  // namespace
}  // namespace dorv::core::test
