#include "features/auth/accounts_backend.h"

#include <memory>

#include "features/auth/data/windows_google_auth.h"
#include "platform/async/scheduler.h"

namespace dorv::auth {

namespace {
std::function<bool(AccountsBackend&)>& connector() {
  static std::function<bool(AccountsBackend&)> fn;
  return fn;
}
}  // namespace

AccountsBackend& AccountsBackend::process() {
  static AccountsBackend backend;
  if (!backend.auth && connector()) connector()(backend);
  return backend;
}

void AccountsBackend::setConnector(std::function<bool(AccountsBackend&)> fn) { connector() = std::move(fn); }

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
