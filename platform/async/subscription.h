// The handle of one listener on a stream. Dropping the handle cancels the listening.
#pragma once

#include <functional>
#include <memory>

namespace dorv::platform::async {

namespace detail {

// The non-typed part of one listen: whether it still runs and what stops its source. The typed
// sink (stream.h) derives from it to drop its callbacks when the listening ends.
class SubscriptionLink : public std::enable_shared_from_this<SubscriptionLink> {
 public:
  virtual ~SubscriptionLink() = default;
  bool isActive() const { return active_; }
  // Stops the listening: no further events, the source's cleanup runs (once).
  void cancel();
  // The source's cleanup; run at once when the listening already ended.
  void setCleanup(std::function<void()> cleanup);

 protected:
  // Called once when the listening ends, after the cleanup.
  virtual void ended() {}

 private:
  bool active_ = true;
  std::function<void()> cleanup_;
};

}  // namespace detail

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::SubscriptionLink> link) : link_(std::move(link)) {}
  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  // Stops the listening; harmless when it already stopped.
  void cancel();
  // True while events can still arrive (not cancelled, the stream not done).
  bool isActive() const { return link_ && link_->isActive(); }

 private:
  std::shared_ptr<detail::SubscriptionLink> link_;
};

}  // namespace dorv::platform::async
