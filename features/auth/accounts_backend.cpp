#include "features/auth/accounts_backend.h"

#include <memory>

#include "features/auth/data/windows_google_auth.h"
#include "platform/async/scheduler.h"

namespace dorv::auth {

AccountsBackend& AccountsBackend::process() {
  static AccountsBackend backend;
  return backend;
}

AuthEnvironment AccountsBackend::environment() const {
  AuthEnvironment env;
  env.auth = auth;
  env.db = db;
  if (launcher) {
    auto relay = std::make_shared<WindowsGoogleAuth>(relayBase, *launcher,
                                                     scheduler ? *scheduler : platform::async::defaultScheduler());
    env.googleCredential = [relay] { return relay->credential(); };
  }
  env.noteSignInAttempt = noteSignInAttempt;
  env.markSignedOut = markSignedOut;
  env.track = track;
  return env;
}

}  // namespace dorv::auth
