/*
 * Runs the graph of provider states: nodeFor makes or finds a node, ensureFresh builds it when
 * needed, and edges recorded by watchFrom carry later changes on to dependents. A change marks
 * direct dependents dirty and queues them; flush then rebuilds by depth and calls listeners once
 * the queue is empty. Nested builds and flushes only add to the queues, which the outermost call
 * drains. Auto-disposing nodes that lose their last use are checked again from the Qt event loop,
 * so that needs a running loop in the container's thread.
 */
#include "platform/state/provider_container.h"

#include "platform/async/task.h"
#include "platform/state/ref.h"

#include <QMetaObject>

#include <algorithm>
#include <stdexcept>

namespace dorv::platform::state {

using detail::ProviderNode;

namespace detail {

ProviderNode::~ProviderNode() = default;

// container_ is set by nodeFor after the node is made, so a change reported from a node's
// constructor goes nowhere.
void ProviderNode::changed() {
  if (container_) container_->nodeChanged(*this);
}

}  // namespace detail

namespace {

// Keeps a throwing listener or disposer from stopping those after it, or from escaping the
// container's destructor.
void runGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    async::reportUncaughtError(std::current_exception());
  }
}

}  // namespace

// ----- ProviderSubscription -----

ProviderSubscription::ProviderSubscription(ProviderContainer* container, std::uint64_t id)
    : containerAlive_(container->aliveToken()), container_(container), id_(id) {}

// The source loses its container pointer, so its close() does nothing and the listener is removed
// only through the new owner.
ProviderSubscription::ProviderSubscription(ProviderSubscription&& other) noexcept
    : containerAlive_(std::move(other.containerAlive_)),
      container_(std::exchange(other.container_, nullptr)),
      id_(other.id_) {}

ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& other) noexcept {
  if (this != &other) {
    close();
    containerAlive_ = std::move(other.containerAlive_);
    container_ = std::exchange(other.container_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

// The token must lock and read true before container_ is touched: during the container's
// destruction the flag is already false though the token still exists.
bool ProviderSubscription::isActive() const {
  auto alive = containerAlive_.lock();
  return container_ && alive && *alive && container_->hasListener(id_);
}

void ProviderSubscription::close() {
  auto* container = std::exchange(container_, nullptr);
  if (!container) return;
  auto alive = containerAlive_.lock();
  if (alive && *alive) container->removeListener(id_);
}

// ----- ProviderContainer -----

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : overrides_(std::move(overrides)), postTarget_(std::make_unique<QObject>()) {}

// disposing_ is set first, so disposers that call back cannot make nodes or start rebuilds. Every
// disposer runs before any node is destroyed, which keeps the raw pointers between nodes valid
// meanwhile.
ProviderContainer::~ProviderContainer() {
  disposing_ = true;
  *alive_ = false;
  for (auto it = byOrder_.rbegin(); it != byOrder_.rend(); ++it) {
    ProviderNode& node = *it->second;
    *node.alive_ = false;
    runDisposers(node);
  }
  queue_.clear();
  listeners_.clear();
  byId_.clear();
  // Destroyed in reverse order of creation too: a notifier may still hold resources.
  while (!byOrder_.empty()) byOrder_.erase(std::prev(byOrder_.end()));
}

ProviderNode* ProviderContainer::findNode(const detail::ProviderId& id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

ProviderNode& ProviderContainer::nodeFor(const detail::ProviderBase& provider) {
  if (disposing_) throw std::logic_error("the provider container is being disposed");
  detail::ProviderId id = provider.id();
  ProviderNode* node = findNode(id);
  if (!node) {
    std::unique_ptr<ProviderNode> made;
    for (const Override& o : overrides_) {
      // The first match in the list wins. Without a key the owner alone decides, so overriding a
      // family replaces its members "w1" and "w2" alike.
      if (o.owner == id.owner && (!o.key || (id.key && o.key->equals(*id.key)))) {
        made = o.makeNode(provider);
        break;
      }
    }
    if (!made) made = provider.createNode();
    made->container_ = this;
    made->id_ = id;
    made->order_ = nextOrder_++;
    made->autoDispose_ = provider.isAutoDispose();
    made->ref_ = std::make_unique<Ref>(*this, *made);
    node = made.get();
    // Registered before it is built: a build that comes back to this provider finds the node with
    // building_ set, and ensureFresh throws instead of recursing forever.
    byId_.emplace(std::move(id), node);
    byOrder_.emplace(node->order_, std::move(made));
    // An auto-disposing state that is only read, never listened to, goes at the end of the event.
    scheduleDisposeCheck(*node);
  }
  ensureFresh(*node);
  return *node;
}

void ProviderContainer::ensureFresh(ProviderNode& node) {
  if (node.building_) throw std::logic_error("circular dependency between providers");
  if (!node.built_ || node.dirty_) rebuild(node);
}

void ProviderContainer::rebuild(ProviderNode& node) {
  // Cleared before the build, so an invalidation made during the build stays and leads to another
  // one.
  node.dirty_ = false;
  if (node.queued_) {
    queue_.erase(node.queuedKey_);
    node.queued_ = false;
  }
  runDisposers(node);
  for (std::uint64_t id : std::exchange(node.ownedListenIds_, {})) removeListener(id);
  // The old edges stay in the dependencies' dependents_ until the build ends, so a dependency
  // watched again never counts as unused in between.
  std::vector<ProviderNode*> before = std::move(node.dependencies_);
  node.dependencies_.clear();
  node.depth_ = 0;
  ++node.generation_;
  node.building_ = true;
  ++building_;
  try {
    node.performBuild(*node.ref_);
  } catch (...) {
    // The marks are undone before rethrowing; left set, they would make later reads look circular
    // and hold back flush.
    node.building_ = false;
    --building_;
    node.built_ = true;
    dropUnusedDependencies(node, before);
    throw;
  }
  node.building_ = false;
  --building_;
  node.built_ = true;
  dropUnusedDependencies(node, before);
  if (building_ == 0 && !flushing_) flush();
}

// If the last build watched A and B and this one B and C, only A loses its edge; watchFrom has
// already added C.
void ProviderContainer::dropUnusedDependencies(ProviderNode& node, const std::vector<ProviderNode*>& before) {
  for (ProviderNode* d : before) {
    if (std::find(node.dependencies_.begin(), node.dependencies_.end(), d) != node.dependencies_.end()) continue;
    d->dependents_.erase(&node);
    if (!isUsed(*d)) scheduleDisposeCheck(*d);
  }
}

void ProviderContainer::watchFrom(ProviderNode& watcher, ProviderNode& dependency) {
  if (&watcher == &dependency) throw std::logic_error("a provider cannot watch itself");
  if (std::find(watcher.dependencies_.begin(), watcher.dependencies_.end(), &dependency) ==
      watcher.dependencies_.end()) {
    watcher.dependencies_.push_back(&dependency);
    dependency.dependents_.insert(&watcher);
  }
  // One more than the deepest dependency: watching depths 0 and 2 gives 3. rebuild resets it to 0
  // first, so dropped dependencies no longer count.
  watcher.depth_ = std::max(watcher.depth_, dependency.depth_ + 1);
}

std::uint64_t ProviderContainer::addListener(ProviderNode& node, std::function<void()> onChange) {
  const std::uint64_t id = nextListenerId_++;
  listeners_.emplace(id, ListenerEntry{&node, std::move(onChange)});
  node.listenerIds_.push_back(id);
  return id;
}

// An unknown id is ignored, since dispose may have erased the listener before its subscription
// closes.
void ProviderContainer::removeListener(std::uint64_t id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  ProviderNode* node = it->second.node;
  listeners_.erase(it);
  auto& ids = node->listenerIds_;
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  if (!isUsed(*node)) scheduleDisposeCheck(*node);
}

bool ProviderContainer::isUsed(const ProviderNode& node) const {
  return !node.listenerIds_.empty() || !node.dependents_.empty() || node.keepAlive_ > 0;
}

void ProviderContainer::invalidateNode(ProviderNode& node) {
  if (disposing_ || node.isDisposed()) return;
  node.dirty_ = true;
  if (!isUsed(node)) return;  // made again on the next read
  if (!node.queued_) {
    // The key is stored because depth_ can change while the node is queued, and erasing needs the
    // key it was inserted under.
    node.queuedKey_ = {node.depth_, node.order_};
    queue_.emplace(node.queuedKey_, &node);
    node.queued_ = true;
  }
  if (building_ == 0 && !flushing_) flush();
}

// Marks direct dependents only. Those further away are reached when a rebuilt dependent reports a
// change of its own.
void ProviderContainer::nodeChanged(ProviderNode& node) {
  if (disposing_) return;
  for (ProviderNode* dependent : node.dependents_) {
    // A provider that is building right now already reads the new state.
    if (dependent->building_) continue;
    dependent->dirty_ = true;
    if (!dependent->queued_) {
      dependent->queuedKey_ = {dependent->depth_, dependent->order_};
      queue_.emplace(dependent->queuedKey_, dependent);
      dependent->queued_ = true;
    }
  }
  if (!node.notifyQueued_ && !node.listenerIds_.empty()) {
    node.notifyQueued_ = true;
    // Stored by order number, not by pointer, because the node may be disposed before its
    // listeners are called.
    toNotify_.push_back(node.order_);
  }
  if (building_ == 0 && !flushing_) flush();
}

void ProviderContainer::flush() {
  if (flushing_) return;
  flushing_ = true;
  try {
    for (;;) {
      // If B and C watch A, and D watches both, a change of A queues B and C at depth 1. B's
      // change queues D at depth 2, C's finds it already queued, and D is rebuilt once, after
      // both.
      while (!queue_.empty()) {
        auto it = queue_.begin();
        ProviderNode* node = it->second;
        queue_.erase(it);
        node->queued_ = false;
        // A state nobody uses stays dirty and is made again when it is next read.
        if (!node->dirty_ || !isUsed(*node)) continue;
        rebuild(*node);
      }
      if (toNotify_.empty()) break;
      // Listeners hear of changes only once the graph has settled, so that what they read is
      // consistent.
      const std::vector<std::uint64_t> batch = std::exchange(toNotify_, {});
      for (std::uint64_t order : batch) {
        auto n = byOrder_.find(order);
        if (n == byOrder_.end()) continue;
        // Cleared before the calls, so a change made by a listener queues the node for another
        // round of the outer loop.
        n->second->notifyQueued_ = false;
        // Listeners may add or remove listeners, so the ids are copied and each is looked up again
        // before its call.
        const std::vector<std::uint64_t> ids = n->second->listenerIds_;
        for (std::uint64_t id : ids) {
          auto l = listeners_.find(id);
          if (l == listeners_.end()) continue;
          // A copy, because a listener that closes its own subscription erases the entry holding
          // the function being run.
          const std::function<void()> fn = l->second.onChange;
          runGuarded(fn);
        }
      }
    }
  } catch (...) {
    flushing_ = false;
    throw;
  }
  flushing_ = false;
}

void ProviderContainer::addKeepAlive(ProviderNode& node) { ++node.keepAlive_; }

void ProviderContainer::releaseKeepAlive(ProviderNode& node) {
  if (--node.keepAlive_ <= 0 && !isUsed(node)) scheduleDisposeCheck(node);
}

// At most one check is pending per node. It carries the order number, which is never reused, so it
// cannot hit a later node of the same provider.
void ProviderContainer::scheduleDisposeCheck(ProviderNode& node) {
  if (!node.autoDispose_ || node.disposeCheckQueued_ || disposing_) return;
  node.disposeCheckQueued_ = true;
  const std::uint64_t order = node.order_;
  // "At the end of the current event": a screen that replaces one listener by another in the same
  // event keeps the state.
  QMetaObject::invokeMethod(
      postTarget_.get(), [this, order] { disposeCheck(order); }, Qt::QueuedConnection);
}

void ProviderContainer::disposeCheck(std::uint64_t order) {
  auto it = byOrder_.find(order);
  if (it == byOrder_.end()) return;
  ProviderNode& node = *it->second;
  node.disposeCheckQueued_ = false;
  // Use is tested again here because a listener or watcher may have arrived since the check was
  // posted.
  if (!isUsed(node)) dispose(node);
}

void ProviderContainer::dispose(ProviderNode& node) {
  *node.alive_ = false;
  if (node.queued_) {
    queue_.erase(node.queuedKey_);
    node.queued_ = false;
  }
  runDisposers(node);
  for (std::uint64_t id : std::exchange(node.ownedListenIds_, {})) removeListener(id);
  for (std::uint64_t id : std::exchange(node.listenerIds_, {})) listeners_.erase(id);
  for (ProviderNode* d : std::exchange(node.dependencies_, {})) {
    d->dependents_.erase(&node);
    if (!isUsed(*d)) scheduleDisposeCheck(*d);
  }
  byId_.erase(node.id_);
  // Takes the node out of the map first and destroys it on return, when nothing in the container
  // refers to it any more.
  auto owned = byOrder_.extract(node.order_);
}

// The list is emptied before the calls, so each function runs once and one registered meanwhile
// does not disturb the loop.
void ProviderContainer::runDisposers(ProviderNode& node) {
  for (auto& fn : std::exchange(node.disposers_, {})) runGuarded(fn);
}

// ----- Ref -----

struct KeepAliveLink::Hold {
  std::weak_ptr<bool> nodeAlive;
  ProviderContainer* container = nullptr;
  ProviderNode* node = nullptr;
  // The container clears every node's token before destroying it, so this one check covers both
  // raw pointers.
  ~Hold() {
    auto alive = nodeAlive.lock();
    if (alive && *alive) container->releaseKeepAlive(*node);
  }
};

void KeepAliveLink::close() { hold_.reset(); }

void Ref::invalidateSelf() { container_->invalidateNode(*self_); }

// Runs before the next rebuild as well as on disposal, so a build registers its clean-up afresh
// each time.
void Ref::onDispose(std::function<void()> fn) { self_->disposers_.push_back(std::move(fn)); }

// Each call adds one to the count, which rebuilds do not reset; it is given back when the link's
// Hold is destroyed.
KeepAliveLink Ref::keepAlive() {
  container_->addKeepAlive(*self_);
  KeepAliveLink link;
  link.hold_ = std::make_shared<KeepAliveLink::Hold>();
  link.hold_->nodeAlive = self_->aliveToken();
  link.hold_->container = container_;
  link.hold_->node = self_;
  return link;
}

void Ref::ownListener(std::uint64_t id) { self_->ownedListenIds_.push_back(id); }

}  // namespace dorv::platform::state
