/*
 * Reduces Qt's application state, the visibility of the top-level windows and the quit signal to
 * one lifecycle value. Signals and window events in QtAppLifecycle only trigger update(), which
 * reads the inputs afresh, runs them through the pure mapLifecycleState() and publishes the result
 * when it differs from current_. FakeAppLifecycle skips the mapping and publishes the state it is
 * given.
 */
#include "platform/device/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace dorv::platform::device {

QString appLifecycleStateName(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
      return QStringLiteral("inactive");
    case AppLifecycleState::hidden:
      return QStringLiteral("hidden");
    case AppLifecycleState::paused:
      return QStringLiteral("paused");
    case AppLifecycleState::detached:
      return QStringLiteral("detached");
  }
  return {};
}

AppLifecycleState mapLifecycleState(Qt::ApplicationState state, bool anyWindowShown, bool quitting) {
  if (quitting) return AppLifecycleState::detached;
  switch (state) {
    case Qt::ApplicationSuspended:
      return AppLifecycleState::paused;
    case Qt::ApplicationHidden:
      return AppLifecycleState::hidden;
    case Qt::ApplicationInactive:
      return anyWindowShown ? AppLifecycleState::inactive : AppLifecycleState::hidden;
    case Qt::ApplicationActive:
      // Focus without a visible window happens briefly while the last one is minimised.
      return anyWindowShown ? AppLifecycleState::resumed : AppLifecycleState::hidden;
  }
  return AppLifecycleState::resumed;
}

namespace {

// Tooltips and popups do not count, so a lingering one cannot keep the state from becoming hidden
// once the last real window is minimised.
bool anyWindowShown() {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (w->isVisible() && w->visibility() != QWindow::Minimized && w->visibility() != QWindow::Hidden &&
        w->type() != Qt::ToolTip && w->type() != Qt::Popup)
      return true;
  }
  return false;
}

}  // namespace

QtAppLifecycle::QtAppLifecycle(QObject* parent) : QObject(parent) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without a QGuiApplication nothing is connected and current_ keeps its initial resumed.
  if (!app) return;
  connect(app, &QGuiApplication::applicationStateChanged, this, [this] { update(); });
  connect(app, &QCoreApplication::aboutToQuit, this, [this] {
    quitting_ = true;
    update();
  });
  // Window shows, hides and minimising change the state without an application state change.
  app->installEventFilter(this);
  // Assigned directly instead of through update(), so the starting state is not published as a
  // change.
  current_ = mapLifecycleState(QGuiApplication::applicationState(), anyWindowShown(), false);
}

QtAppLifecycle::~QtAppLifecycle() = default;

bool QtAppLifecycle::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
      // Queued: a window's visibility settles after its own event.
      if (watched->isWindowType())
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
      break;
    default:
      break;
  }
  // The filter sees the events of the application's other objects too; false lets them reach their
  // targets.
  return false;
}

void QtAppLifecycle::update() {
  if (current_ == AppLifecycleState::detached) return;
  const AppLifecycleState next = mapLifecycleState(QGuiApplication::applicationState(), anyWindowShown(), quitting_);
  // One minimise can queue several updates; the repeats end here.
  if (next == current_) return;
  // Stored before publishing, so a listener that calls current() already gets the new state.
  current_ = next;
  controller_.add(next);
}

// Unlike update(), this can leave detached again.
void FakeAppLifecycle::set(AppLifecycleState state) {
  if (state == current_) return;
  current_ = state;
  controller_.add(state);
}

}  // namespace dorv::platform::device
