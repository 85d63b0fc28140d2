// The container's bookkeeping of one provider's state. Internal to platform/state: features use
// Provider<T> and friends (provider.h) and never see nodes.
#pragma once

#include "platform/state/family_key.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace dorv::platform::state {

class ProviderContainer;
class Ref;

namespace detail {

class ProviderNode;

// What every provider and family member is: something the container can make a node for.
class ProviderBase {
 public:
  virtual ~ProviderBase() = default;
  virtual ProviderId id() const = 0;
  virtual std::unique_ptr<ProviderNode> createNode() const = 0;
  // Disposed after the current event once nothing listens to it.
  virtual bool isAutoDispose() const = 0;
};

// A replacement of a provider (or of every member of a family) given to a container at construction.
struct Override {
  const void* owner = nullptr;
  std::shared_ptr<const FamilyKey> key;  // null: the plain provider, or every member of the family
  std::function<std::unique_ptr<ProviderNode>(const ProviderBase&)> makeNode;
};

class ProviderNode {
 public:
  virtual ~ProviderNode();

  // Computes the state (first build, after a watched provider changed, after invalidation).
  virtual void performBuild(Ref& ref) = 0;

  ProviderContainer& container() const { return *container_; }
  bool isDisposed() const { return !*alive_; }
  // Shared with asynchronous work of the node: false once the node is disposed.
  const std::shared_ptr<bool>& aliveToken() const { return alive_; }
  // Increases on every build; asynchronous results of an older build are dropped by comparing it.
  std::uint64_t generation() const { return generation_; }

 protected:
  // The state changed (it is not equal to the previous one): dependants recompute, listeners hear.
  void changed();

 private:
  friend class dorv::platform::state::ProviderContainer;
  friend class dorv::platform::state::Ref;

  ProviderContainer* container_ = nullptr;
  ProviderId id_;
  std::uint64_t order_ = 0;
  bool autoDispose_ = false;
  int depth_ = 0;
  bool built_ = false;
  bool dirty_ = false;
  bool building_ = false;
  bool queued_ = false;
  std::pair<int, std::uint64_t> queuedKey_{0, 0};
  bool notifyQueued_ = false;
  bool disposeCheckQueued_ = false;
  int keepAlive_ = 0;
  std::uint64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<Ref> ref_;
  std::vector<ProviderNode*> dependencies_;
  std::vector<ProviderNode*> previousDependencies_;
  std::unordered_set<ProviderNode*> dependents_;
  std::vector<std::uint64_t> listenerIds_;     // listeners on this node
  std::vector<std::uint64_t> ownedListenIds_;  // listeners this node's build made elsewhere
  std::vector<std::function<void()>> disposers_;
};

template <typename S>
bool equalStates(const S& a, const S& b) {
  if constexpr (std::equality_comparable<S>) {
    return a == b;
  } else {
    return false;
  }
}

// A node with a state of type S (or the error its build threw).
template <typename S>
class StateNode : public ProviderNode {
 public:
  // The state; rethrows the error of a failed build.
  const S& state() const {
    if (error_) std::rethrow_exception(error_);
    if (!state_) throw std::logic_error("provider read before its state was set");
    return *state_;
  }
  const S* peek() const { return state_ ? &*state_ : nullptr; }
  std::exception_ptr buildError() const { return error_; }

  void setState(S next) {
    if (state_ && !error_ && equalStates(*state_, next)) return;
    state_.emplace(std::move(next));
    error_ = nullptr;
    changed();
  }
  void setError(std::exception_ptr e) {
    state_.reset();
    error_ = std::move(e);
    changed();
  }

 private:
  std::optional<S> state_;
  std::exception_ptr error_;
};

}  // namespace detail
}  // namespace dorv::platform::state

namespace dorv::platform::state::detail {

// Nodes of notifier providers hand out their notifier through this.
template <typename N>
class NotifierAccess {
 public:
  virtual ~NotifierAccess() = default;
  virtual N& notifier() = 0;
};

}  // namespace dorv::platform::state::detail
