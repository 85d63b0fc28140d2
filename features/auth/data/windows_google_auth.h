// The desktop Google sign-in: the user's own browser opens the relay page with a loopback port and
// a random state, and the relay page answers on a short-lived listener on 127.0.0.1. The browser is
// opened on a one-time address of the listener that redirects to the relay page, so that the state
// never stands on a command line. The answer's state, and the state claim of its token, are
// compared (in constant time) before anything else: an answer without this attempt's state, also
// an "error" one, ends nothing and the wait goes on, so that no other local page or process can
// end or steer a sign-in.
#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/backend/rule_helpers.h"
#include "platform/async/task.h"
#include "platform/auth/user.h"

namespace dorv::platform::async {
class Scheduler;
}
namespace dorv::platform::device {
class UrlLauncher;
}

namespace dorv::auth {

class RelayListener;

class WindowsGoogleAuth {
 public:
  static constexpr std::chrono::seconds kWaitLimit{240};
  static constexpr int kStateLength = 32;

  // Tells the relay site of an attempt (its listener's port and state) before the browser opens:
  // the relay page serves registered attempts only. Awaited before the browser opens; its failure
  // ends the attempt.
  using RegisterAttempt = std::function<platform::async::Task<void>(quint16 port, const QString& state)>;

  // `relayBase` is the web site that serves "/desktop-login/" (its scheme, host and port).
  WindowsGoogleAuth(QUrl relayBase, platform::device::UrlLauncher& launcher, platform::async::Scheduler& scheduler,
                    RegisterAttempt registerAttempt = {});

  // The Google credential of one attempt, or none when the user refused or the wait ended.
  // Throws AuthProviderUnavailableFailure (no browser), AuthUnknownFailure ("error" answers) or
  // AuthConfigurationFailure (no idToken).
  platform::async::Task<std::optional<platform::auth::AuthCredential>> credential();

  // The program's language, for the relay page (its two-letter code; none leaves it to the page).
  void setLanguage(std::function<QString()> language) { language_ = std::move(language); }

  // <base>/desktop-login/?port=<port>&state=<state>, then &hl=<language> when one is given.
  static QUrl relayUrl(const QUrl& base, quint16 port, const QString& state, const QString& language = {});
  // `length` characters drawn uniformly by the system's secure generator from A-Z a-z 0-9 - . _ ~.
  static QString randomString(int length);
  // The listener of the attempt in progress, or null (tests).
  static RelayListener* currentListener();

 private:
  QUrl relayBase_;
  platform::device::UrlLauncher& launcher_;
  platform::async::Scheduler& scheduler_;
  RegisterAttempt registerAttempt_;
  std::function<QString()> language_;
};

// Whether two texts are equal, in time that depends only on their lengths (the rules' own).
using core::constantTimeEquals;

}  // namespace dorv::auth
