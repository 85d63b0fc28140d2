#include "core/app/toolkit_errors.h"

#include "core/widgets/friendly_error_widget.h"
#include "platform/async/task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>

namespace dorv::core {

namespace {
ToolkitErrorHandler& handler() {
  static ToolkitErrorHandler h;
  return h;
}
}  // namespace

ToolkitErrorHandler setToolkitErrorHandler(ToolkitErrorHandler next) {
  return std::exchange(handler(), std::move(next));
}

void reportToolkitError(std::exception_ptr error, const QString& details) noexcept {
  try {
    if (handler()) handler()(error, details);
  } catch (...) {
  }
}

namespace {

QThread*& guardedThread() {
  static QThread* thread = nullptr;
  return thread;
}

QString eventName(QEvent::Type type) {
  const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
  return key ? QString::fromLatin1(key) : QString::number(int(type));
}

// Qt's hook at the start of every event delivery (QCoreApplication::notifyInternal2), which runs
// before the application object's notify and so also before any subclass of it the host made.
// It delivers the event itself through the application's notify, inside a try block: an exception
// that escapes an event handler, a paint, a queued slot or a timer callback would otherwise unwind
// through Qt's event loop and end the program without a report.
bool deliverGuarded(void** data) {
  if (QThread::currentThread() != guardedThread()) return false;  // other threads: Qt as usual
  auto* receiver = static_cast<QObject*>(data[0]);
  auto* event = static_cast<QEvent*>(data[1]);
  auto* result = static_cast<bool*>(data[2]);
  QCoreApplication* application = QCoreApplication::instance();
  if (!receiver || !event || !application) return false;
  // Named before the delivery: the receiver may be gone when it throws.
  const char* receiverClass = receiver->metaObject()->className();
  const QString receiverName = receiver->objectName();
  const QEvent::Type type = event->type();
  try {
    *result = application->notify(receiver, event);
  } catch (...) {
    *result = false;
    const std::exception_ptr error = std::current_exception();
    QString target = QString::fromLatin1(receiverClass);
    if (!receiverName.isEmpty()) target += QStringLiteral(" \"%1\"").arg(receiverName);
    reportToolkitError(
        error,
        QStringLiteral("delivering %1 to %2: %3").arg(eventName(type), target, platform::async::describeError(error)));
  }
  return true;
}

}  // namespace

void installEventErrorGuard() {
  if (guardedThread()) return;
  guardedThread() = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();
  QInternal::registerCallback(QInternal::EventNotifyCallback, deliverGuarded);
}

void removeEventErrorGuard() {
  if (!guardedThread()) return;
  QInternal::unregisterCallback(QInternal::EventNotifyCallback, deliverGuarded);
  guardedThread() = nullptr;
}

QWidget* buildOrErrorView(const std::function<QWidget*()>& build, const QString& what) {
  try {
    return build();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const QString details = what + QStringLiteral(": ") + platform::async::describeError(error);
    reportToolkitError(error, details);
    return new FriendlyErrorWidget(details);
  }
}

}  // namespace dorv::core
