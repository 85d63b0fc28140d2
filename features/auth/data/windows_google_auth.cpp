/*
 * Runs one browser sign-in as a single coroutine: it opens a loopback listener, registers that
 * listener's port and state, launches the browser, then turns the answer into a credential, an
 * empty result or an exception. A process-wide slot links the attempts, so starting a new one ends
 * the one before. Cleanup hangs on scope exit, so the listener is closed whichever way the attempt
 * ends.
 */
#include "features/auth/data/windows_google_auth.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include "features/auth/data/relay_listener.h"
#include "features/auth/domain/auth_failure.h"
#include "platform/async/scheduler.h"
#include "platform/device/url_launcher.h"

namespace dorv::auth {

using platform::async::Task;

namespace {

// The single process-wide slot: at most one listener is open at any time.
QPointer<RelayListener>& slot() {
  // Does not own the listener: credential() does, and the pointer turns null by itself once the
  // listener is deleted.
  static QPointer<RelayListener> listener;
  return listener;
}

}  // namespace

WindowsGoogleAuth::WindowsGoogleAuth(QUrl relayBase, platform::device::UrlLauncher& launcher,
                                     platform::async::Scheduler& scheduler, RegisterAttempt registerAttempt)
    : relayBase_(std::move(relayBase)),
      launcher_(launcher),
      scheduler_(scheduler),
      registerAttempt_(std::move(registerAttempt)) {}

QUrl WindowsGoogleAuth::relayUrl(const QUrl& base, quint16 port, const QString& state, const QString& language) {
  QUrl url = base;
  url.setPath(QStringLiteral("/desktop-login/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("port"), QString::number(port));
  query.addQueryItem(QStringLiteral("state"), state);
  if (!language.isEmpty()) query.addQueryItem(QStringLiteral("hl"), language);
  url.setQuery(query);
  return url;
}

QString WindowsGoogleAuth::randomString(int length) {
  // These 66 characters need no percent-encoding in a URL, so a state or start path reads the same
  // after its trip through the browser. The index drawn runs from 0 to 65.
  static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
  QString out;
  out.reserve(length);
  for (int i = 0; i < length; ++i)
    out.append(kAlphabet[int(QRandomGenerator::system()->bounded(quint32(kAlphabet.size())))]);
  return out;
}

RelayListener* WindowsGoogleAuth::currentListener() { return slot().data(); }

Task<std::optional<platform::auth::AuthCredential>> WindowsGoogleAuth::credential() {
  // A listener left from an earlier attempt goes first; that attempt then ends with none.
  if (RelayListener* earlier = slot().data()) {
    slot().clear();
    earlier->close();
  }

  const QString state = randomString(kStateLength);
  std::unique_ptr<RelayListener> listener = std::make_unique<RelayListener>(state, scheduler_);
  if (!listener->listen()) throw std::runtime_error("the sign-in listener cannot listen on 127.0.0.1");
  slot() = listener.get();
  QPointer<RelayListener> mine = listener.get();
  // Closed and released in every case, also when this coroutine is dropped.
  struct Release {
    // A reference to the owner itself: release() below empties it, so the listener is not deleted
    // a second time when the owner goes out of scope.
    std::unique_ptr<RelayListener>& listener;
    ~Release() {
      // A newer attempt may already hold the slot, and its entry must stay.
      if (slot().data() == listener.get()) slot().clear();
      listener->close();
      // Released on a later turn: this may run inside one of the listener's own callbacks.
      listener.release()->deleteLater();
    }
  } release{listener};

  // Runs after listen() because the port is known only then. A failure leaves through Release,
  // before any browser opens.
  if (registerAttempt_) {
    Task<void> registering = registerAttempt_(listener->port(), state);
    co_await registering;
  }
  // The browser's command line shows only the listener's one-time address, never the state.
  Task<bool> launching = launcher_.launch(
      listener->startUrl(relayUrl(relayBase_, listener->port(), state, language_ ? language_() : QString())));
  const bool opened = co_await launching;
  if (!opened) throw AuthProviderUnavailableFailure(QStringLiteral("Prehliadač sa nepodarilo otvoriť."));

  // The 240 seconds start once the browser has opened. On expiry close() completes the wait with
  // none, so a timeout returns just as a refusal does.
  platform::async::ScopedTimer limit(scheduler_, scheduler_.after(kWaitLimit, [mine] {
    if (mine) mine->close();
  }));
  Task<std::optional<RelayAnswer>> waiting = listener->answer();
  const std::optional<RelayAnswer> answer = co_await waiting;
  if (!answer) co_return std::nullopt;

  // Checked before the token, so an answer carrying both signs nothing in.
  if (answer->contains(QStringLiteral("error"))) {
    const QString error = answer->value(QStringLiteral("error"));
    if (error == QLatin1String("access_denied")) co_return std::nullopt;
    throw AuthUnknownFailure(QStringLiteral("Google: ") + error);
  }
  const QString idToken = answer->value(QStringLiteral("idToken"));
  // The listener accepts an empty token as an answer, so the attempt fails here at once instead of
  // waiting out the limit.
  if (idToken.isEmpty()) throw AuthConfigurationFailure(QStringLiteral("Google nevrátil idToken."));
  co_return platform::auth::GoogleAuthProvider::credential(idToken, answer->value(QStringLiteral("accessToken")));
}

}  // namespace dorv::auth
