/*
 * Decides, for each navigation, whether the user must go elsewhere first. A redirect gathers the
 * sign-in state, the rescue state and the stored flags into one plain struct, lets a pure function
 * apply the session rules to it, and asks the added guards only when those rules have no
 * objection. The session notifies its listeners when the user, the first loading of the sign-in
 * state or the rescue state changes. The target first asked for travels along in the "from"
 * parameter.
 */
#include "core/router/router_session.h"

#include <QUrl>

#include "core/auth/auth_state.h"
#include "core/auth/user_role.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/session/session_rescue.h"
#include "platform/router/route_state.h"

namespace dorv::core {

using platform::router::buildLocation;
using platform::router::Location;
using AuthValue = platform::state::AsyncValue<std::optional<AppUser>>;

namespace {

// Signed out and no value yet both give an empty result, so comparing uids alone cannot tell them
// apart; the listener therefore compares the loading state too.
std::optional<QString> uidOf(const AuthValue* value) {
  if (!value) return std::nullopt;
  const std::optional<AppUser>* user = value->valueOrNull();
  if (!user || !*user) return std::nullopt;
  return (*user)->uid;
}

bool loadingWithoutValue(const AuthValue* value) { return !value || (value->isLoading() && !value->hasValue()); }

// The location's path, or the text itself when it does not parse as a location.
QString pathOf(const QString& fullLocation) {
  try {
    return Location::parse(fullLocation).path;
  } catch (const std::exception&) {
    const qsizetype query = fullLocation.indexOf(QLatin1Char('?'));
    return query < 0 ? fullLocation : fullLocation.left(query);
  }
}

// The first "from" wins, and a location that does not parse counts as having none.
std::optional<QString> fromOf(const QString& fullLocation) {
  try {
    for (const auto& [name, value] : Location::parse(fullLocation).query) {
      if (name == QLatin1String("from")) return value;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

RouterSession::RouterSession(platform::state::ProviderContainer& container) : container_(container) {
  authSubscription_ = container_.listen(authStateProvider, [this](const AuthValue* previous, const AuthValue& next) {
    // A new value for the same uid stays silent, so changes to other fields of the user do not run
    // the redirects again.
    if (uidOf(previous) != uidOf(&next) || loadingWithoutValue(previous) != loadingWithoutValue(&next))
      notifyListeners();
  });
  rescueConnection_ =
      QObject::connect(&SessionRescue::active(), &BoolNotifier::changed, this, [this] { notifyListeners(); });
}

// Cut before the members are destroyed, so a late rescue change cannot reach a session that is
// half gone.
RouterSession::~RouterSession() { QObject::disconnect(rescueConnection_); }

RedirectInputs RouterSession::inputsFor(const QString& path, const QString& fullLocation) const {
  RedirectInputs in;
  in.path = path;
  in.fullLocation = fullLocation;
  const AuthValue auth = container_.read(authStateProvider);
  // A running rescue counts as loading even when a user is already known, which holds the user on
  // the splash page.
  in.loading = (auth.isLoading() && !auth.hasValue()) || SessionRescue::active().value();
  const std::optional<AppUser>* user = auth.valueOrNull();
  in.signedIn = user && user->has_value();
  const auto store = container_.read(sharedPreferencesProvider);
  // A flag that was never stored reads as false.
  const auto flag = [&store](const char* key) { return store->getBool(QString::fromLatin1(key)).value_or(false); };
  in.onboardingSeen = flag("onboarding_seen");
  in.welcomePending = flag("welcome_pending");
  // The consent flag counts the other way round: with neither flag stored, the disclaimer is still
  // pending.
  in.trustPending = flag("trust_disclaimer_pending") || !flag("analytics_consent_v1");
  return in;
}

std::optional<QString> RouterSession::redirect(const platform::router::RouteState& state) {
  const RedirectInputs in = inputsFor(state.path, state.uri);
  if (auto target = resolveRedirect(in)) return target;
  // Guards are not asked about entry pages, so they cannot pull the user out of the sign-in steps.
  if (isEntryPage(state.path)) return std::nullopt;
  // Guards are asked in the order they were added, and the first one with a target wins.
  for (const Guard& guard : guards_) {
    if (auto target = guard(state.path)) return target;
  }
  return std::nullopt;
}

bool RouterSession::isEntryPage(const QString& path) {
  return path == QLatin1String("/splash") || path == QLatin1String("/onboarding") || path == QLatin1String("/login") ||
         path == QLatin1String("/trust-disclaimer") || path == QLatin1String("/welcome");
}

// The order of the checks is the order of the steps, and each step returns nothing on its own
// page, which ends the chain of redirects. Signed out with onboarding seen, "/walls/w1" leads to
// "/login" with "/walls/w1" as from; once signed in with nothing pending, the login page leads
// back to "/walls/w1".
std::optional<QString> RouterSession::resolveRedirect(const RedirectInputs& in) {
  const QString& path = in.path;
  const bool onEntry = isEntryPage(path);
  // On an entry page the from parameter is kept; from any other page the page itself becomes it.
  const auto lead = [&](const QString& target) {
    return onEntry ? carryFrom(target, in.fullLocation) : withFrom(target, in.fullLocation);
  };

  if (in.loading) {
    if (path == QLatin1String("/splash")) return std::nullopt;
    return lead(QStringLiteral("/splash"));
  }
  if (!in.signedIn) {
    // Onboarding stays open to a signed-out user even after it was seen; only login depends on
    // that flag.
    if (path != QLatin1String("/onboarding") && path != QLatin1String("/login"))
      return lead(in.onboardingSeen ? QStringLiteral("/login") : QStringLiteral("/onboarding"));
    if (path == QLatin1String("/login") && !in.onboardingSeen)
      return carryFrom(QStringLiteral("/onboarding"), in.fullLocation);
    return std::nullopt;
  }
  if (in.trustPending) {
    if (path == QLatin1String("/trust-disclaimer")) return std::nullopt;
    return lead(QStringLiteral("/trust-disclaimer"));
  }
  if (in.welcomePending) {
    if (path == QLatin1String("/welcome")) return std::nullopt;
    return lead(QStringLiteral("/welcome"));
  }
  if (!onEntry) return std::nullopt;
  // All steps are done, so an entry page has to be left: for the carried location if it passes the
  // checks, otherwise for "/home".
  return safeTarget(fromOf(in.fullLocation)).value_or(QStringLiteral("/home"));
}

QString RouterSession::withFrom(const QString& target, const QString& fullLocation) {
  // An entry page is never recorded as from, since it would only lead back into the steps; "/"
  // adds nothing over the default target.
  if (fullLocation.isEmpty() || fullLocation == QLatin1String("/") || isEntryPage(pathOf(fullLocation))) return target;
  return buildLocation(target, {{QStringLiteral("from"), fullLocation}});
}

// Takes over the inner value and not the whole location, so from parameters do not nest as the
// user moves from one entry page to the next.
QString RouterSession::carryFrom(const QString& target, const QString& fullLocation) {
  const std::optional<QString> from = fromOf(fullLocation);
  if (!from || from->isEmpty()) return target;
  return buildLocation(target, {{QStringLiteral("from"), *from}});
}

std::optional<QString> RouterSession::safeTarget(const std::optional<QString>& from) {
  if (!from || from->isEmpty()) return std::nullopt;
  // "//host/..." names another site even without a scheme.
  if (from->startsWith(QLatin1String("//")) || from->startsWith(QLatin1String("/\\"))) return std::nullopt;
  const QUrl url(*from, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  if (!url.scheme().isEmpty() || !url.authority().isEmpty()) return std::nullopt;
  const QString path = url.path(QUrl::FullyEncoded);
  if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
  // Going back to an entry page would only start the redirect again.
  if (isEntryPage(path)) return std::nullopt;
  return url.toString(QUrl::FullyEncoded);
}

namespace {
// Created at first use, so the lookup can be set whatever the order of static initialization; one
// lookup serves all containers.
CoAuthoredCompetitionsLookup& coAuthoredLookup() {
  static CoAuthoredCompetitionsLookup lookup;
  return lookup;
}
}  // namespace

void setCoAuthoredCompetitionsLookup(CoAuthoredCompetitionsLookup lookup) { coAuthoredLookup() = std::move(lookup); }

// The guard keeps a reference to the container, which must outlive it.
RouterSession::Guard competitionPanelGuard(platform::state::ProviderContainer& container) {
  return [&container](const QString& path) -> std::optional<QString> {
    if (!path.startsWith(QLatin1String("/comp-panel"))) return std::nullopt;
    const auto role = container.read(currentRoleProvider);
    if (role.isLoading() && !role.hasValue()) return std::nullopt;
    if (container.read(isOrganizerProvider)) return std::nullopt;
    // Without a lookup the list counts as loaded and empty, so a user who is no organizer is sent
    // away instead of waiting.
    const auto coAuthored = coAuthoredLookup() ? coAuthoredLookup()(container)
                                               : platform::state::AsyncValue<QStringList>::data(QStringList());
    // Tested before loading and before the list, so a failed lookup refuses even if an earlier
    // list is still held.
    if (coAuthored.hasError()) return QStringLiteral("/profile");
    if (coAuthored.isLoading() && !coAuthored.hasValue()) return std::nullopt;
    if (const QStringList* list = coAuthored.valueOrNull(); list && !list->isEmpty()) return std::nullopt;
    return QStringLiteral("/profile");
  };
}

}  // namespace dorv::core
