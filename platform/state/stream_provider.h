// A provider that listens to a stream: AsyncValue<T> with the latest event.
//
//   // wall_providers.h
//   extern const StreamProvider<std::optional<WallEntity>>::family<QString> wallByIdProvider;
//   // wall_providers.cpp
//   const StreamProvider<std::optional<WallEntity>>::family<QString> wallByIdProvider =
//       StreamProvider<std::optional<WallEntity>>::family<QString>::autoDispose(
//           [](Ref& ref, const QString& id) { return ref.watch(wallRepositoryProvider)->watch(id); });
//
// The subscription is cancelled when the provider rebuilds (a new stream is listened to, the
// previous data kept while it is loading) and when it is disposed.
#pragma once

#include "platform/async/stream.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

namespace dorv::platform::state {

namespace detail {

template <typename T>
class StreamNode final : public StateNode<AsyncValue<T>> {
 public:
  explicit StreamNode(std::function<async::Stream<T>(Ref&)> fn) : fn_(std::move(fn)) {}

  void performBuild(Ref& ref) override {
    const AsyncValue<T>* previous = this->peek();
    this->setState(previous ? previous->toLoading() : AsyncValue<T>::loading());
    auto subscription = std::make_shared<async::Subscription>();
    ref.onDispose([subscription] { subscription->cancel(); });
    try {
      async::Stream<T> stream = fn_(ref);
      auto alive = this->aliveToken();
      const std::uint64_t generation = this->generation();
      *subscription = stream.listen(
          [this, alive, generation](const T& value) {
            if (*alive && this->generation() == generation) this->setState(AsyncValue<T>::data(value));
          },
          [this, alive, generation](std::exception_ptr error) {
            if (*alive && this->generation() == generation) settleWith(AsyncValue<T>::error(std::move(error)));
          });
    } catch (...) {
      settleWith(AsyncValue<T>::error(std::current_exception()));
    }
  }

 private:
  void settleWith(AsyncValue<T> result) {
    const AsyncValue<T>* current = this->peek();
    this->setState(current ? result.withPrevious(*current) : std::move(result));
  }

  std::function<async::Stream<T>(Ref&)> fn_;
};

template <typename T>
struct StreamKind {
  using State = AsyncValue<T>;
  using Notifier = NoNotifier;
  using Fn = std::function<async::Stream<T>(Ref&)>;
  template <typename K>
  using FamilyFn = std::function<async::Stream<T>(Ref&, const K&)>;

  static std::unique_ptr<ProviderNode> makeNode(const Fn& fn) { return std::make_unique<StreamNode<T>>(fn); }
  template <typename K>
  static std::unique_ptr<ProviderNode> makeFamilyNode(const FamilyFn<K>& fn, const K& key) {
    return std::make_unique<StreamNode<T>>([fn, key](Ref& ref) { return fn(ref, key); });
  }
  static Fn constant(T value) {
    return [value = std::move(value)](Ref&) { return async::Stream<T>::value(value); };
  }
};

}  // namespace detail

template <typename T>
using StreamProvider = ProviderOf<detail::StreamKind<T>>;

}  // namespace dorv::platform::state
