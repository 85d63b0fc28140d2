/*
 * Keeps a widget in step with the providers it reads. Watching a provider subscribes to it; a
 * change queues one call on the owner's event loop, which runs the refresh callback again. Watches
 * are marked stale before the callback and swept after it, so they follow what the latest
 * completed refresh read.
 */
#include "platform/state/consumer_widget.h"

#include "platform/async/task.h"
#include "platform/state/provider_scope.h"

#include <QEvent>
#include <QMetaObject>

#include <stdexcept>

namespace dorv::platform::state {

WidgetRef::WidgetRef(QWidget* owner, std::function<void()> onRefresh)
    : owner_(owner), onRefresh_(std::move(onRefresh)) {}

WidgetRef::~WidgetRef() { *alive_ = false; }

ProviderContainer* WidgetRef::container() const { return ProviderScope::containerOf(owner_); }

ProviderContainer& WidgetRef::requireContainer() const {
  ProviderContainer* c = container();
  if (!c) throw std::logic_error("no ProviderScope above this widget");
  return *c;
}

void WidgetRef::forgetContainer() {
  watches_.clear();
  manual_.clear();
  boundContainer_ = nullptr;
}

void WidgetRef::bindTo(ProviderContainer& c) {
  // The address alone is not enough: a new container may be allocated where a destroyed one stood,
  // and the expired token reveals that.
  if (boundContainer_ != &c || boundAlive_.expired()) {
    forgetContainer();
    boundContainer_ = &c;
    boundAlive_ = c.aliveToken();
  }
}

void WidgetRef::markWatched(const detail::ProviderId& id, detail::ProviderNode& node) {
  ProviderContainer& c = node.container();
  bindTo(c);
  auto it = watches_.find(id);
  if (it != watches_.end()) {
    it->second.renewed = true;
    return;
  }
  // A new Watch starts out renewed, so it survives the sweep after this refresh.
  Watch watch;
  watch.subscription = ProviderSubscription(&c, c.addListener(node, [this] { scheduleRefresh(); }));
  watches_.emplace(id, std::move(watch));
}

void WidgetRef::scheduleRefresh() {
  if (pending_) return;
  pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  QMetaObject::invokeMethod(
      owner_,
      [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        // A direct refreshNow() in the meantime has cleared pending_, leaving this queued call
        // nothing to do.
        if (!pending_) return;
        try {
          refreshNow();
        } catch (...) {
          // A failing refresh must not escape into the event loop.
          async::reportUncaughtError(std::current_exception());
        }
      },
      Qt::QueuedConnection);
}

void WidgetRef::refreshNow() {
  // Cleared before the callback, so a change arriving during it can queue another refresh.
  pending_ = false;
  if (refreshing_) return;
  ProviderContainer* c = container();
  if (!c) return;  // refreshed once the widget is placed below a scope
  if (boundContainer_ && (boundContainer_ != c || boundAlive_.expired())) forgetContainer();
  for (auto& [id, watch] : watches_) watch.renewed = false;
  refreshing_ = true;
  try {
    onRefresh_();
  } catch (...) {
    // Left set, it would make every later refresh return early. The throw also skips the sweep, so
    // earlier watches stay and can still trigger a refresh.
    refreshing_ = false;
    throw;
  }
  refreshing_ = false;
  // If the last refresh watched A and B and this one only A, B is erased here.
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (it->second.renewed)
      ++it;
    else
      it = watches_.erase(it);
  }
}

ConsumerWidget::ConsumerWidget(QWidget* parent) : QWidget(parent), ref_(this, [this] { runRefresh(); }) {
  // The first refresh runs once construction is complete (refresh is virtual).
  ref_.scheduleRefresh();
}

ConsumerWidget::~ConsumerWidget() = default;

void ConsumerWidget::runRefresh() {
  ++refreshCount_;
  refresh(ref_);
}

bool ConsumerWidget::event(QEvent* event) {
  // Moved below a (different) scope: refresh against its container.
  if (event->type() == QEvent::ParentChange && ProviderScope::containerOf(this)) ref_.scheduleRefresh();
  return QWidget::event(event);
}

}  // namespace dorv::platform::state
