// What a provider's build function is given: the way to other providers and to its own lifetime.
//
//   // cart_providers.h: extern const Provider<int> cartTotalProvider;
//   const Provider<int> cartTotalProvider([](Ref& ref) {   // cart_providers.cpp
//     const auto items = ref.watch(cartItemsProvider);   // recompute when the items change
//     const int rate = ref.read(taxRateProvider);        // read once, no dependency
//     ref.listen(userProvider, [](const User* before, const User& now) { ... });
//     ref.onDispose([] { ... });                         // before a rebuild and at disposal
//     return sum(items) * rate;
//   });
#pragma once

#include "platform/state/provider_container.h"

#include <functional>

namespace dorv::platform::state {

// Keeps an auto-disposing provider alive until close() (or destruction of the last copy).
class KeepAliveLink {
 public:
  KeepAliveLink() = default;
  void close();

 private:
  friend class Ref;
  struct Hold;
  std::shared_ptr<Hold> hold_;
};

class Ref {
 public:
  Ref(ProviderContainer& container, detail::ProviderNode& self) : container_(&container), self_(&self) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  // The provider's state; this provider recomputes when it changes.
  template <typename P>
  typename P::State watch(const P& provider) {
    detail::ProviderNode& node = container_->nodeFor(provider);
    container_->watchFrom(*self_, node);
    return static_cast<detail::StateNode<typename P::State>&>(node).state();
  }
  // The provider's state, without a dependency.
  template <typename P>
  typename P::State read(const P& provider) {
    return container_->read(provider);
  }
  // Hears the provider's changes until this provider rebuilds or is disposed.
  template <typename P, typename F>
  void listen(const P& provider, F onChange, bool fireImmediately = false,
              std::function<void(std::exception_ptr)> onError = {}) {
    ownListener(container_->listenNode<typename P::State>(container_->nodeFor(provider), std::move(onChange),
                                                          fireImmediately, std::move(onError)));
  }
  template <typename P>
  void invalidate(const P& provider) {
    container_->invalidate(provider);
  }
  template <typename P>
  typename P::State refresh(const P& provider) {
    return container_->refresh(provider);
  }
  template <typename P>
  typename P::Notifier& notifier(const P& provider) {
    return container_->notifier(provider);
  }
  // Makes this provider build again.
  void invalidateSelf();
  // Runs before this provider's next build and when it is disposed.
  void onDispose(std::function<void()> fn);
  // Keeps this (auto-disposing) provider alive until the link is closed.
  KeepAliveLink keepAlive();

  ProviderContainer& container() const { return *container_; }

 private:
  void ownListener(std::uint64_t id);

  ProviderContainer* container_;
  detail::ProviderNode* self_;
};

}  // namespace dorv::platform::state
