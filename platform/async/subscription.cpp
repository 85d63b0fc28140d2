#include "platform/async/subscription.h"

namespace dorv::platform::async {

namespace detail {

void SubscriptionLink::cancel() {
  if (!active_) return;
  active_ = false;
  // Taken out first: the cleanup may drop the last reference to whatever holds this link.
  auto cleanup = std::move(cleanup_);
  cleanup_ = nullptr;
  if (cleanup) cleanup();
  ended();
}

void SubscriptionLink::setCleanup(std::function<void()> cleanup) {
  if (!active_) {
    if (cleanup) cleanup();
    return;
  }
  cleanup_ = std::move(cleanup);
}

}  // namespace detail

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    cancel();
    link_ = std::move(other.link_);
  }
  return *this;
}

void Subscription::cancel() {
  if (auto link = std::move(link_)) link->cancel();
}

}  // namespace dorv::platform::async
