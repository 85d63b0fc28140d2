// Providers: named pieces of state, made on first use by a ProviderContainer.
//
//   // greeting.h
//   extern const Provider<QString> greetingProvider;
//   extern const Provider<QString>::family<QString> wallNameProvider;
//   // greeting.cpp
//   const Provider<QString> greetingProvider([](Ref& ref) { return "Hello " + ref.watch(userNameProvider); });
//   const Provider<QString>::family<QString> wallNameProvider(
//       [](Ref& ref, const QString& wallId) { return ref.watch(wallsProvider).nameOf(wallId); });
//   const Provider<int> scratchProvider = Provider<int>::autoDispose([](Ref&) { return 0; });
//
//   ref.watch(wallNameProvider("w1"));
//   ProviderContainer c({greetingProvider.overrideWithValue("Hi")});
//
// A provider object is identified by its address: declare it `extern const` in a header and define
// it once in a .cpp, so that includers compile neither its function nor what that function uses.
// A provider's function runs only when a container builds it, never during static initialisation,
// so the order in which translation units define providers does not matter. A family member is
// identified by its family and key. Keys may be any value with == and std::hash or qHash, and
// tuples and pairs of such values.
#pragma once

#include "platform/state/ref.h"

#include <functional>
#include <memory>

namespace dorv::platform::state {

template <typename Kind, typename K>
class FamilyOf;

namespace detail {

struct NoNotifier;

template <typename Kind, typename K>
class FamilyMember final : public ProviderBase {
 public:
  using State = typename Kind::State;
  using Notifier = typename Kind::Notifier;

  FamilyMember(const FamilyOf<Kind, K>* family, K key)
      : family_(family), key_(std::make_shared<TypedFamilyKey<K>>(std::move(key))), hash_(key_->hash()) {}

  ProviderId id() const override { return {family_, key_, hash_}; }
  std::unique_ptr<ProviderNode> createNode() const override {
    return Kind::template makeFamilyNode<K>(family_->function(), key_->key());
  }
  bool isAutoDispose() const override { return family_->isAutoDispose(); }
  const K& key() const { return key_->key(); }

 private:
  const FamilyOf<Kind, K>* family_;
  std::shared_ptr<const TypedFamilyKey<K>> key_;
  std::size_t hash_;
};

}  // namespace detail

// A family: one provider per key, made when the key is first used.
template <typename Kind, typename K>
class FamilyOf {
 public:
  using FamilyFn = typename Kind::template FamilyFn<K>;
  using Member = detail::FamilyMember<Kind, K>;

  explicit FamilyOf(FamilyFn fn = Kind::template defaultFamilyFn<K>(), bool autoDispose = false)
      : fn_(std::move(fn)), autoDispose_(autoDispose) {}
  FamilyOf(const FamilyOf&) = delete;
  FamilyOf& operator=(const FamilyOf&) = delete;

  static FamilyOf autoDispose(FamilyFn fn = Kind::template defaultFamilyFn<K>()) {
    return FamilyOf(std::move(fn), true);
  }

  Member operator()(K key) const { return Member(this, std::move(key)); }

  // Replaces every member of the family.
  Override overrideWith(FamilyFn fn) const {
    return Override{this, nullptr, [fn](const detail::ProviderBase& p) {
                      return Kind::template makeFamilyNode<K>(fn, static_cast<const Member&>(p).key());
                    }};
  }

  const FamilyFn& function() const { return fn_; }
  bool isAutoDispose() const { return autoDispose_; }

 private:
  FamilyFn fn_;
  bool autoDispose_;
};

// A provider of one kind (plain, future, stream, notifier); see the aliases below.
template <typename Kind>
class ProviderOf final : public detail::ProviderBase {
 public:
  using State = typename Kind::State;
  using Notifier = typename Kind::Notifier;
  using Fn = typename Kind::Fn;
  template <typename K>
  using family = FamilyOf<Kind, K>;

  explicit ProviderOf(Fn fn = Kind::defaultFn(), bool autoDispose = false)
      : fn_(std::move(fn)), autoDispose_(autoDispose) {}
  ProviderOf(const ProviderOf&) = delete;
  ProviderOf& operator=(const ProviderOf&) = delete;

  static ProviderOf autoDispose(Fn fn = Kind::defaultFn()) { return ProviderOf(std::move(fn), true); }

  detail::ProviderId id() const override { return {this, nullptr, 0}; }
  std::unique_ptr<detail::ProviderNode> createNode() const override { return Kind::makeNode(fn_); }
  bool isAutoDispose() const override { return autoDispose_; }

  Override overrideWith(Fn fn) const {
    return Override{this, nullptr, [fn](const detail::ProviderBase&) { return Kind::makeNode(fn); }};
  }
  // A fixed state (for plain providers: the value; for the others: what Kind accepts).
  template <typename V>
  Override overrideWithValue(V value) const {
    return overrideWith(Kind::constant(std::move(value)));
  }

 private:
  Fn fn_;
  bool autoDispose_;
};

namespace detail {

template <typename T>
class ValueNode final : public StateNode<T> {
 public:
  explicit ValueNode(std::function<T(Ref&)> fn) : fn_(std::move(fn)) {}
  void performBuild(Ref& ref) override {
    try {
      this->setState(fn_(ref));
    } catch (...) {
      this->setError(std::current_exception());
    }
  }

 private:
  std::function<T(Ref&)> fn_;
};

template <typename T>
struct ValueKind {
  using State = T;
  using Notifier = NoNotifier;
  using Fn = std::function<T(Ref&)>;
  template <typename K>
  using FamilyFn = std::function<T(Ref&, const K&)>;

  static std::unique_ptr<ProviderNode> makeNode(const Fn& fn) { return std::make_unique<ValueNode<T>>(fn); }
  template <typename K>
  static std::unique_ptr<ProviderNode> makeFamilyNode(const FamilyFn<K>& fn, const K& key) {
    return std::make_unique<ValueNode<T>>([fn, key](Ref& ref) { return fn(ref, key); });
  }
  static Fn constant(T value) {
    return [value = std::move(value)](Ref&) { return value; };
  }
};

}  // namespace detail

// A value computed from other providers: recomputed when a watched one changes. A build that throws
// makes reads rethrow until the next successful build.
template <typename T>
using Provider = ProviderOf<detail::ValueKind<T>>;

}  // namespace dorv::platform::state
