/*
 * Stores one result and passes it to each waiting or later callback.
 */
#include "platform/ui/completion.h"

namespace dorv::platform::ui {

void Completion::complete(std::optional<QVariant> value) {
  if (done_) return;
  // Set before the callbacks run, so a nested complete() is ignored.
  done_ = true;
  value_ = std::move(value);
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& callback : callbacks) callback(value_);
}

void Completion::then(Callback callback) {
  if (!callback) return;
  if (done_)
    callback(value_);
  else
    callbacks_.push_back(std::move(callback));
}

}  // namespace dorv::platform::ui
