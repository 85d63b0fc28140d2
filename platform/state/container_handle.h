// A reference to a provider container that knows when the container is gone. Widgets that can
// outlive the session's container (a sheet opened on the window's overlay layer above the session
// scope, a callback that runs after a session change) hold one instead of a raw pointer, and get
// null once the container has been disposed.
//
//   ContainerHandle container_(ProviderScope::containerOf(context));
//   if (ProviderContainer* c = container_.get()) c->read(currentUserProvider);
#pragma once

#include <memory>

#include "platform/state/provider_container.h"

namespace dorv::platform::state {

class ContainerHandle {
 public:
  ContainerHandle() = default;
  explicit ContainerHandle(ProviderContainer* container)
      : container_(container),
        alive_(container ? std::weak_ptr<bool>(container->aliveToken()) : std::weak_ptr<bool>()) {}

  // The container, or null when there was none or it has been disposed (or is being disposed).
  ProviderContainer* get() const {
    const auto alive = alive_.lock();
    return alive && *alive ? container_ : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  ProviderContainer* container_ = nullptr;
  std::weak_ptr<bool> alive_;
};

}  // namespace dorv::platform::state
