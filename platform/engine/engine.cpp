#include "platform/engine/engine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QTimer>
#include <QWindow>

namespace dorv::platform::engine {

Engine::Engine(EngineOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), messenger_(new Messenger(this)) {}

Engine::~Engine() {
  // The application's widgets live in the view; they must go before the code that made them.
  if (view_) {
    const auto children = view_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
  }
  // The library stays loaded until the process ends: objects it created (statics, Qt metatypes)
  // may still be referenced while Qt shuts down.
}

bool Engine::load() {
  const QFileInfo info(options_.applicationLibrary);
  if (!info.exists()) {
    error_ = QStringLiteral("application library not found: %1").arg(options_.applicationLibrary);
    return false;
  }
  library_.setFileName(info.absoluteFilePath());
  library_.setLoadHints(QLibrary::ExportExternalSymbolsHint);
  if (!library_.load()) {
    error_ = library_.errorString();
    return false;
  }
  entry_ = reinterpret_cast<EntryPoint>(library_.resolve(kEntryPointSymbol));
  if (!entry_) {
    error_ = QStringLiteral("entry point %1 not found in %2")
                 .arg(QLatin1String(kEntryPointSymbol), options_.applicationLibrary);
    return false;
  }
  return true;
}

bool Engine::run(QWidget* view) {
  if (!entry_ || !view) {
    error_ = QStringLiteral("engine not loaded");
    return false;
  }
  view_ = view;
  const int rc = entry_(this);
  if (rc != 0) {
    error_ = QStringLiteral("application entry point failed with %1").arg(rc);
    return false;
  }
  running_ = true;
  if (firstFrameDeferrals_ == 0) produceFirstFrameSoon();
  return true;
}

void Engine::produceFirstFrameSoon() {
  // On a later turn, so that what the application posted on this one is in place.
  QTimer::singleShot(0, this, &Engine::produceFirstFrame);
}

void Engine::deferFirstFrame() {
  if (!firstFrameProduced_) ++firstFrameDeferrals_;
}

void Engine::allowFirstFrame() {
  if (firstFrameProduced_ || firstFrameDeferrals_ == 0) return;
  if (--firstFrameDeferrals_ == 0 && running_) produceFirstFrameSoon();
}

void Engine::produceFirstFrame() {
  if (firstFrameProduced_ || !view_ || firstFrameDeferrals_ > 0) return;
  // Laid out before the window is shown, so that its first paint (in the window itself) draws the
  // view at its size; nothing is rendered off screen to be thrown away.
  view_->ensurePolished();
  if (view_->layout()) view_->layout()->activate();
  firstFrameProduced_ = true;
  watchWindow();
  emit firstFrameReady();
}

void Engine::watchWindow() {
  if (!view_) return;
  // An application-wide filter sees a window's events before the window's own filters, so a
  // filter that handles and consumes the window's updates (a frame-timing monitor) cannot hide
  // frames from the engine.
  if (!watchedTopLevel_ && !watchedWindow_) QCoreApplication::instance()->installEventFilter(this);
  watchedTopLevel_ = view_->window();
  if (QWindow* handle = view_->window()->windowHandle()) watchedWindow_ = handle;
}

bool Engine::eventFilter(QObject* watched, QEvent* event) {
  if (watched != watchedTopLevel_ && watched != watchedWindow_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::UpdateRequest:
      onFramePainted();
      break;
    case QEvent::Expose:
      if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) onFramePainted();
      break;
    case QEvent::Show:
    case QEvent::WinIdChange:
      QTimer::singleShot(0, this, &Engine::watchWindow);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void Engine::onFramePainted() {
  // The filter sees the event before the window paints; the callbacks run on the next turn,
  // after the frame is on screen.
  if (frameCallbacksQueued_) return;
  frameCallbacksQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    frameCallbacksQueued_ = false;
    auto callbacks = std::move(postFrameCallbacks_);
    postFrameCallbacks_.clear();
    for (auto& callback : callbacks) callback();
    emit frameDrawn();
  });
}

void Engine::addPostFrameCallback(std::function<void()> callback) {
  postFrameCallbacks_.push_back(std::move(callback));
  scheduleFrame();
}

void Engine::scheduleFrame() {
  if (view_ && firstFrameProduced_) view_->window()->update();
}

}  // namespace dorv::platform::engine
