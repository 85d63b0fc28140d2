// The signed-in user as the app shell sees it, and the source of sign-in state changes.
//
// AuthSession is a small stand-in for the accounts layer's sign-in client: it holds the current
// user (none at start: this build keeps no sign-in across runs yet) and tells of every change.
// authStateProvider turns it into the state the router and the screens read.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "platform/async/subscription.h"
#include "platform/state/async_value.h"
#include "platform/state/notifier_provider.h"

namespace dorv::platform::auth {
class AuthClient;
}

namespace dorv::core {

struct AppUser {
  QString uid;
  QString displayName;
  bool operator==(const AppUser&) const = default;
};

class AuthSession : public QObject {
  Q_OBJECT
 public:
  // `resolved` false: the sign-in state is still being read (the router shows the splash page).
  explicit AuthSession(bool resolved = true, QObject* parent = nullptr) : QObject(parent), resolved_(resolved) {}
  // The process's sign-in state.
  static AuthSession& instance();

  bool isResolved() const { return resolved_; }
  const std::optional<AppUser>& currentUser() const { return user_; }
  std::optional<QString> currentUid() const { return user_ ? std::optional<QString>(user_->uid) : std::nullopt; }
  // Sets the state (and marks it resolved); emits userChanged every time, as the backend's
  // stream does, also for an equal value.
  void setUser(std::optional<AppUser> user);
  // Follows the sign-in and sign-out of the backend's authentication client from now on (the
  // state is loading until its first value).
  void follow(platform::auth::AuthClient& client);

 signals:
  void userChanged();

 private:
  bool resolved_;
  std::optional<AppUser> user_;
  platform::async::Subscription subscription_;
};

// The sign-in state: loading until resolved, then the user or none.
class AuthStateNotifier : public platform::state::Notifier<platform::state::AsyncValue<std::optional<AppUser>>> {
 public:
  platform::state::AsyncValue<std::optional<AppUser>> build(platform::state::Ref& ref);
  // Where the notifier reads from; tests hand their own session before the first read.
  static void setSource(AuthSession* session);
  static AuthSession& source();
};

extern const platform::state::NotifierProvider<AuthStateNotifier> authStateProvider;

}  // namespace dorv::core
