// A provider whose value comes from a task: AsyncValue<T> (loading, data or error).
//
//   // wall_providers.h
//   extern const FutureProvider<Wall>::family<QString> wallProvider;
//   // wall_providers.cpp
//   const FutureProvider<Wall>::family<QString> wallProvider = FutureProvider<Wall>::family<QString>::autoDispose(
//       [](Ref& ref, const QString& id) { return ref.watch(wallRepositoryProvider)->load(id); });
//
//   ref.watch(wallProvider("w1")).when(...);
//
// The build may be a coroutine; it watches what it depends on before its first co_await (the Ref
// belongs to this build and must not be used once the build is superseded).
//
// When it rebuilds (a watched provider changed, or it was invalidated) it is loading again with
// the previous data kept; the result of an older, superseded load is dropped, and so is any result
// that arrives after the provider or its container is gone.
#pragma once

#include "platform/async/completer.h"
#include "platform/async/task.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

namespace dorv::platform::state {

namespace detail {

template <typename T>
class FutureNode : public StateNode<AsyncValue<T>> {
 public:
  explicit FutureNode(std::function<async::Task<T>(Ref&)> fn) : fn_(std::move(fn)) {}

  void performBuild(Ref& ref) override {
    const AsyncValue<T>* previous = this->peek();
    this->setState(previous ? previous->toLoading() : AsyncValue<T>::loading());
    async::Task<T> task;
    try {
      task = fn_(ref);
    } catch (...) {
      settleWith(AsyncValue<T>::error(std::current_exception()));
      return;
    }
    async::detach(settle(std::move(task), this->aliveToken(), this, this->generation()));
  }

 protected:
  void settleWith(AsyncValue<T> result) {
    const AsyncValue<T>* current = this->peek();
    this->setState(current ? result.withPrevious(*current) : std::move(result));
  }

 private:
  static async::Task<void> settle(async::Task<T> task, std::shared_ptr<bool> alive, FutureNode* node,
                                  std::uint64_t generation) {
    std::optional<AsyncValue<T>> result;
    try {
      result.emplace(AsyncValue<T>::data(co_await task));
    } catch (...) {
      result.emplace(AsyncValue<T>::error(std::current_exception()));
    }
    // A newer build, or the end of the node, makes this result stale.
    if (!*alive || node->generation() != generation) co_return;
    node->settleWith(std::move(*result));
  }

  std::function<async::Task<T>(Ref&)> fn_;
};

template <typename T>
struct FutureKind {
  using State = AsyncValue<T>;
  using Notifier = NoNotifier;
  using Fn = std::function<async::Task<T>(Ref&)>;
  template <typename K>
  using FamilyFn = std::function<async::Task<T>(Ref&, const K&)>;

  static std::unique_ptr<ProviderNode> makeNode(const Fn& fn) { return std::make_unique<FutureNode<T>>(fn); }
  template <typename K>
  static std::unique_ptr<ProviderNode> makeFamilyNode(const FamilyFn<K>& fn, const K& key) {
    return std::make_unique<FutureNode<T>>([fn, key](Ref& ref) { return fn(ref, key); });
  }
  static Fn constant(T value) {
    return [value = std::move(value)](Ref&) -> async::Task<T> { co_return value; };
  }
};

}  // namespace detail

template <typename T>
using FutureProvider = ProviderOf<detail::FutureKind<T>>;

namespace detail {

template <typename T>
async::Task<T> awaitSettled(ProviderContainer& container, ProviderNode& node) {
  auto& typed = static_cast<StateNode<AsyncValue<T>>&>(node);
  if (!typed.state().isLoading()) co_return typed.state().value();
  async::Completer<T> settled;
  // The listening also keeps an auto-disposing provider alive while it is awaited.
  ProviderSubscription subscription(
      &container, container.listenNode<AsyncValue<T>>(node,
                                                      [settled](const AsyncValue<T>*, const AsyncValue<T>& next) {
                                                        if (next.isLoading()) return;
                                                        if (next.hasError())
                                                          settled.tryCompleteError(next.error());
                                                        else
                                                          settled.tryComplete(*next.valueOrNull());
                                                      },
                                                      false, {}));
  co_return co_await settled.future();
}

}  // namespace detail

// The data of a future, stream or async notifier provider once it is not loading (its error is
// thrown). For code outside providers:  const Wall w = co_await futureOf(container, wallProvider(id));
template <typename P>
auto futureOf(ProviderContainer& container, const P& provider) -> async::Task<typename P::State::ValueType> {
  return detail::awaitSettled<typename P::State::ValueType>(container, container.nodeFor(provider));
}

// Inside a future provider's build: watches the provider and awaits its data, so that this
// provider loads again when that one changes.
//   co_return (co_await watchFuture(ref, userProvider)).name;
template <typename P>
auto watchFuture(Ref& ref, const P& provider) -> async::Task<typename P::State::ValueType> {
  ref.watch(provider);
  return futureOf(ref.container(), provider);
}

}  // namespace dorv::platform::state
