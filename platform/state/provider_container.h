// The owner of every provider's state for one session.
//
//   ProviderContainer container({preferencesProvider.overrideWithValue(prefs)});
//   int n = container.read(counterProvider);
//   container.notifier(counterProvider).increment();
//   auto sub = container.listen(counterProvider, [](const int* previous, const int& next) { ... });
//   container.invalidate(wallsProvider);
//
// A provider's state is made the first time it is read or watched, kept until the container goes
// (or, for auto-disposing providers, until nothing listens to it at the end of an event), and
// recomputed when a provider it watches changes. Recomputation is glitch-free: every provider
// recomputes at most once per change, after all the providers it watches are up to date, and a
// listener hears of a change only after the whole graph has settled. Destroying the container
// disposes every state in the reverse order of creation; results of tasks that finish later are
// dropped.
#pragma once

#include "platform/state/provider_node.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace dorv::platform::state {

using Override = detail::Override;

// One listening on a provider; dropping it (or close()) ends the listening.
class ProviderSubscription {
 public:
  ProviderSubscription() = default;
  ProviderSubscription(ProviderContainer* container, std::uint64_t id);
  ProviderSubscription(ProviderSubscription&& other) noexcept;
  ProviderSubscription& operator=(ProviderSubscription&& other) noexcept;
  ProviderSubscription(const ProviderSubscription&) = delete;
  ProviderSubscription& operator=(const ProviderSubscription&) = delete;
  ~ProviderSubscription() { close(); }
  void close();
  bool isActive() const;

 private:
  std::weak_ptr<bool> containerAlive_;
  ProviderContainer* container_ = nullptr;
  std::uint64_t id_ = 0;
};

class ProviderContainer {
 public:
  explicit ProviderContainer(std::vector<Override> overrides = {});
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  template <typename P>
  typename P::State read(const P& provider) {
    return stateNode<P>(provider).state();
  }

  // Calls onChange(previous or nullptr, next) after each change of the provider's state.
  // onError hears a failed rebuild of a plain provider.
  template <typename P, typename F>
  ProviderSubscription listen(const P& provider, F onChange, bool fireImmediately = false,
                              std::function<void(std::exception_ptr)> onError = {}) {
    return ProviderSubscription(this, listenNode<typename P::State>(nodeFor(provider), std::move(onChange),
                                                                    fireImmediately, std::move(onError)));
  }

  // Throws the state away; it is made again now when something listens, else on the next read.
  template <typename P>
  void invalidate(const P& provider) {
    if (detail::ProviderNode* node = findNode(provider.id())) invalidateNode(*node);
  }
  template <typename P>
  typename P::State refresh(const P& provider) {
    invalidate(provider);
    return read(provider);
  }

  template <typename P>
  typename P::Notifier& notifier(const P& provider) {
    return notifierOf<typename P::Notifier>(nodeFor(provider));
  }

  // Whether the provider currently has a state in this container.
  template <typename P>
  bool exists(const P& provider) const {
    return findNode(provider.id()) != nullptr;
  }
  int stateCount() const { return static_cast<int>(byOrder_.size()); }

  // ----- for the typed layer (Ref, WidgetRef, provider kinds) -----
  detail::ProviderNode& nodeFor(const detail::ProviderBase& provider);
  detail::ProviderNode* findNode(const detail::ProviderId& id) const;
  void watchFrom(detail::ProviderNode& watcher, detail::ProviderNode& dependency);
  std::uint64_t addListener(detail::ProviderNode& node, std::function<void()> onChange);
  void removeListener(std::uint64_t id);
  bool hasListener(std::uint64_t id) const { return listeners_.count(id) != 0; }
  void invalidateNode(detail::ProviderNode& node);
  void addKeepAlive(detail::ProviderNode& node);
  void releaseKeepAlive(detail::ProviderNode& node);
  void nodeChanged(detail::ProviderNode& node);
  const std::shared_ptr<bool>& aliveToken() const { return alive_; }

  template <typename S, typename F>
  std::uint64_t listenNode(detail::ProviderNode& node, F onChange, bool fireImmediately,
                           std::function<void(std::exception_ptr)> onError) {
    auto& typed = static_cast<detail::StateNode<S>&>(node);
    auto last = std::make_shared<std::optional<S>>();
    if (const S* s = typed.peek()) *last = *s;
    const std::uint64_t id = addListener(node, [&typed, last, onChange, onError] {
      if (const S* s = typed.peek()) {
        // Changed and changed back within one update: nothing to tell.
        if (*last && detail::equalStates(**last, *s)) return;
        std::optional<S> previous = std::exchange(*last, *s);
        onChange(previous ? &*previous : nullptr, *s);
      } else if (onError && typed.buildError()) {
        onError(typed.buildError());
      }
    });
    if (fireImmediately) {
      if (const S* s = typed.peek())
        onChange(static_cast<const S*>(nullptr), *s);
      else if (onError && typed.buildError())
        onError(typed.buildError());
    }
    return id;
  }

  template <typename N>
  static N& notifierOf(detail::ProviderNode& node) {
    return dynamic_cast<detail::NotifierAccess<N>&>(node).notifier();
  }

 private:
  template <typename P>
  detail::StateNode<typename P::State>& stateNode(const P& provider) {
    return static_cast<detail::StateNode<typename P::State>&>(nodeFor(provider));
  }

  void ensureFresh(detail::ProviderNode& node);
  void rebuild(detail::ProviderNode& node);
  void flush();
  void scheduleDisposeCheck(detail::ProviderNode& node);
  void disposeCheck(std::uint64_t order);
  void dispose(detail::ProviderNode& node);
  void runDisposers(detail::ProviderNode& node);
  void dropUnusedDependencies(detail::ProviderNode& node, const std::vector<detail::ProviderNode*>& before);
  bool isUsed(const detail::ProviderNode& node) const;

  struct ListenerEntry {
    detail::ProviderNode* node;
    std::function<void()> onChange;
  };

  std::vector<Override> overrides_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<QObject> postTarget_;
  std::uint64_t nextOrder_ = 1;
  std::uint64_t nextListenerId_ = 1;
  std::map<std::uint64_t, std::unique_ptr<detail::ProviderNode>> byOrder_;
  std::unordered_map<detail::ProviderId, detail::ProviderNode*, detail::ProviderIdHash> byId_;
  std::unordered_map<std::uint64_t, ListenerEntry> listeners_;
  // Nodes to recompute, by (depth, creation order): a provider recomputes after those it watches.
  std::map<std::pair<int, std::uint64_t>, detail::ProviderNode*> queue_;
  std::vector<std::uint64_t> toNotify_;
  int building_ = 0;
  bool flushing_ = false;
  bool disposing_ = false;
};

}  // namespace dorv::platform::state
