// Where the user may go before every navigation: not signed in -> onboarding and login; signed in
// with the trust disclaimer or the welcome guide pending -> those pages; afterwards back to the
// location first asked for (carried in "from", only ever a location inside the application).
// Extra guards (the competition panel's) come after these rules. Its notifications make the
// router evaluate the redirects again.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "platform/router/refresh_listenable.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"

namespace dorv::platform::router {
struct RouteState;
}

namespace dorv::core {

struct RedirectInputs {
  bool loading = false;
  QString path;
  bool signedIn = false;
  bool onboardingSeen = false;
  bool trustPending = false;
  QString fullLocation;
  bool welcomePending = false;
};

class RouterSession : public platform::router::RefreshListenable {
 public:
  using Guard = std::function<std::optional<QString>(const QString& path)>;

  explicit RouterSession(platform::state::ProviderContainer& container);
  ~RouterSession() override;

  std::optional<QString> redirect(const platform::router::RouteState& state);
  void addGuard(Guard guard) { guards_.push_back(std::move(guard)); }

  // The inputs of a decision as they are now.
  RedirectInputs inputsFor(const QString& path, const QString& fullLocation) const;

  static std::optional<QString> resolveRedirect(const RedirectInputs& in);
  static bool isEntryPage(const QString& path);
  static std::optional<QString> safeTarget(const std::optional<QString>& from);
  static QString carryFrom(const QString& target, const QString& fullLocation);
  static QString withFrom(const QString& target, const QString& fullLocation);

 private:
  platform::state::ProviderContainer& container_;
  platform::state::ProviderSubscription authSubscription_;
  QMetaObject::Connection rescueConnection_;
  std::vector<Guard> guards_;
};

// Sends a user who is no organizer and co-authors no competition from "/comp-panel..." to
// "/profile"; allows while the role or the competitions are still loading.
RouterSession::Guard competitionPanelGuard(platform::state::ProviderContainer& container);

// The ids of the competitions the signed-in user co-authors (at most 50), as the competitions
// feature looks them up in a session's container. Until it gives its lookup nobody co-authors.
using CoAuthoredCompetitionsLookup =
    std::function<platform::state::AsyncValue<QStringList>(platform::state::ProviderContainer& container)>;
void setCoAuthoredCompetitionsLookup(CoAuthoredCompetitionsLookup lookup);

}  // namespace dorv::core
