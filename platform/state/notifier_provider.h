// Providers with a state and methods that change it.
//
//   class CounterNotifier : public Notifier<int> {
//    public:
//     int build(Ref& ref) { return ref.watch(startProvider); }   // family: build(Ref&, const K&)
//     void increment() { setState(state() + 1); }
//   };
//   extern const NotifierProvider<CounterNotifier> counterProvider;       // in the header
//   const NotifierProvider<CounterNotifier> counterProvider{};            // in the .cpp
//   container.notifier(counterProvider).increment();          // ref.notifier(...) in providers
//
//   class WallsNotifier : public AsyncNotifier<QList<Wall>> {
//    public:
//     Task<QList<Wall>> build(Ref& ref);
//     Task<void> reload();
//   };
//   extern const AsyncNotifierProvider<WallsNotifier> wallsProvider;      // defined once in the .cpp
//
// The notifier object is made once per provider state and kept across rebuilds (build runs again
// when a watched provider changes). Tests override it with a factory of a fake:
//   counterProvider.overrideWith([] { return std::make_unique<FakeCounter>(); })
#pragma once

#include "platform/state/future_provider.h"
#include "platform/state/provider.h"

namespace dorv::platform::state {

namespace detail {
template <typename N, typename Build>
class NotifierNode;
template <typename N, typename Build>
class AsyncNotifierNode;
}  // namespace detail

// Whether a notifier (or provider state) still exists. Asynchronous methods take it before their
// first co_await and check it after each one: once it reads false, `this` is gone.
//   auto mounted = this->mounted();
//   auto walls = co_await repository.load();
//   if (!mounted) co_return;
//   setState(AsyncValue<QList<Wall>>::data(walls));
class Mounted {
 public:
  Mounted() = default;
  explicit Mounted(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
  explicit operator bool() const { return alive_ && *alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

template <typename S>
class Notifier {
 public:
  using StateType = S;
  virtual ~Notifier() = default;

  // The current state; rethrows the error of a failed build.
  const S& state() const { return node_->state(); }
  // Replaces the state; listeners hear of it unless it equals the current one.
  void setState(S next) { node_->setState(std::move(next)); }
  Ref& ref() const { return *ref_; }
  Mounted mounted() const { return Mounted(node_->aliveToken()); }

 private:
  template <typename, typename>
  friend class detail::NotifierNode;
  detail::StateNode<S>* node_ = nullptr;
  Ref* ref_ = nullptr;
};

template <typename T>
class AsyncNotifier {
 public:
  using StateType = AsyncValue<T>;
  using ValueType = T;
  virtual ~AsyncNotifier() = default;

  const AsyncValue<T>& state() const { return node_->state(); }
  void setState(AsyncValue<T> next) { node_->setState(std::move(next)); }
  Ref& ref() const { return *ref_; }
  Mounted mounted() const { return Mounted(node_->aliveToken()); }

 private:
  template <typename, typename>
  friend class detail::AsyncNotifierNode;
  detail::StateNode<AsyncValue<T>>* node_ = nullptr;
  Ref* ref_ = nullptr;
};

namespace detail {

// Build: S(N&, Ref&), calling the notifier's build (with the family key when there is one).
template <typename N, typename Build>
class NotifierNode final : public StateNode<typename N::StateType>, public NotifierAccess<N> {
 public:
  NotifierNode(std::function<std::unique_ptr<N>()> factory, Build build)
      : factory_(std::move(factory)), build_(std::move(build)) {}

  void performBuild(Ref& ref) override {
    try {
      ensureNotifier(ref);
      this->setState(build_(*notifier_, ref));
    } catch (...) {
      this->setError(std::current_exception());
    }
  }
  N& notifier() override { return *notifier_; }

 private:
  void ensureNotifier(Ref& ref) {
    if (notifier_) return;
    notifier_ = factory_();
    notifier_->node_ = this;
    notifier_->ref_ = &ref;
  }

  std::function<std::unique_ptr<N>()> factory_;
  Build build_;
  std::unique_ptr<N> notifier_;
};

template <typename N, typename Build>
class AsyncNotifierNode final : public FutureNode<typename N::ValueType>, public NotifierAccess<N> {
 public:
  using T = typename N::ValueType;
  AsyncNotifierNode(std::function<std::unique_ptr<N>()> factory, Build build)
      : FutureNode<T>([this](Ref& ref) {
          ensureNotifier(ref);
          return build_(*notifier_, ref);
        }),
        factory_(std::move(factory)),
        build_(std::move(build)) {}

  N& notifier() override { return *notifier_; }

 private:
  void ensureNotifier(Ref& ref) {
    if (notifier_) return;
    notifier_ = factory_();
    notifier_->node_ = this;
    notifier_->ref_ = &ref;
  }

  std::function<std::unique_ptr<N>()> factory_;
  Build build_;
  std::unique_ptr<N> notifier_;
};

template <typename N, template <typename, typename> class Node>
struct NotifierKindBase {
  using State = typename N::StateType;
  using Notifier = N;
  using Fn = std::function<std::unique_ptr<N>()>;
  template <typename K>
  using FamilyFn = Fn;

  static Fn defaultFn() {
    return [] { return std::make_unique<N>(); };
  }
  template <typename K>
  static Fn defaultFamilyFn() {
    return defaultFn();
  }
  static std::unique_ptr<ProviderNode> makeNode(const Fn& factory) {
    auto build = [](N& n, Ref& ref) { return n.build(ref); };
    return std::make_unique<Node<N, decltype(build)>>(factory, build);
  }
  template <typename K>
  static std::unique_ptr<ProviderNode> makeFamilyNode(const Fn& factory, const K& key) {
    auto build = [key](N& n, Ref& ref) { return n.build(ref, key); };
    return std::make_unique<Node<N, decltype(build)>>(factory, build);
  }
};

template <typename N>
using NotifierKind = NotifierKindBase<N, NotifierNode>;
template <typename N>
using AsyncNotifierKind = NotifierKindBase<N, AsyncNotifierNode>;

}  // namespace detail

// State: N's state type. N derives from Notifier<S> and has `S build(Ref&)`.
template <typename N>
using NotifierProvider = ProviderOf<detail::NotifierKind<N>>;

// State: AsyncValue<V>. N derives from AsyncNotifier<V> and has `Task<V> build(Ref&)`.
template <typename N>
using AsyncNotifierProvider = ProviderOf<detail::AsyncNotifierKind<N>>;

}  // namespace dorv::platform::state
