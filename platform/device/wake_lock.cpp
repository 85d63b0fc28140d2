/*
 * Keeps the screen on through a thread execution state on Windows and a screen-saver inhibit
 * cookie over D-Bus elsewhere. enable() obtains the lock, and disable() and the destructor give it
 * back through release(). On D-Bus the answer arrives later, so wanted_ holds the latest wish and
 * requesting_ keeps a second request from being sent meanwhile.
 */
#include "platform/device/wake_lock.h"

#include "platform/async/completer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dorv::platform::device {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

}  // namespace

SystemWakeLock::SystemWakeLock(QDBusConnection bus, QString applicationName)
    : bus_(std::move(bus)), applicationName_(std::move(applicationName)) {}

SystemWakeLock::~SystemWakeLock() {
  wanted_ = false;
  release();
}

bool SystemWakeLock::isSupported() const {
#ifdef _WIN32
  return true;
#else
  // Tells only that the bus is there; without a screen saver service on it, enable() still answers
  // false.
  return bus_.isConnected();
#endif
}

async::Task<bool> SystemWakeLock::enable() {
  wanted_ = true;
#ifdef _WIN32
  windowsHeld_ = SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) != 0;
  co_return windowsHeld_;
#else
  if (cookie_ != 0) co_return true;
  // A call during a pending request answers false, yet it has set wanted_, so after enable,
  // disable, enable the first request keeps its cookie.
  if (!bus_.isConnected() || requesting_) co_return false;
  requesting_ = true;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
  call << applicationName_ << QStringLiteral("Keeping the screen on");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000));
  async::Completer<void> answered;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [answered](QDBusPendingCallWatcher* w) {
    answered.tryComplete();
    w->deleteLater();
  });
  if (watcher->isFinished()) answered.tryComplete();
  // Taken before the wait because the handler deletes the watcher; the reply shares the pending
  // call and stays readable.
  const QDBusPendingReply<quint32> reply = *watcher;
  auto waiting = answered.future();
  co_await std::move(waiting);
  requesting_ = false;
  // Zero counts as failure because cookie_ uses 0 for "not held".
  if (reply.isError() || reply.value() == 0) co_return false;  // no screen saver service
  cookie_ = reply.value();
  if (!wanted_) {
    release();  // disabled while the request was on its way
    co_return false;
  }
  co_return true;
#endif
}

async::Task<void> SystemWakeLock::disable() {
  wanted_ = false;
  release();
  co_return;
}

void SystemWakeLock::release() {
#ifdef _WIN32
  // ES_CONTINUOUS alone clears the display request. The state belongs to the calling thread, so
  // this must run on the thread that enabled it.
  if (windowsHeld_) SetThreadExecutionState(ES_CONTINUOUS);
  windowsHeld_ = false;
#else
  if (cookie_ == 0 || !bus_.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
  call << cookie_;
  bus_.asyncCall(call);  // fire and forget: the service also drops a cookie when we disconnect
  cookie_ = 0;
#endif
}

async::Task<bool> FakeWakeLock::enable() {
  ++enableCalls;
  // Without support this stays false, though the call is counted.
  enabled_ = supported;
  co_return enabled_;
}

async::Task<void> FakeWakeLock::disable() {
  enabled_ = false;
  co_return;
}

}  // namespace dorv::platform::device
