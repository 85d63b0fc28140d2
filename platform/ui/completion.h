// The result of something that finishes later (a sheet, a dialog, a refresh): completed once, with
// or without a value. Callbacks given before or after completion run exactly once, so the async layer
// can await it as a task.
#pragma once

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorv::platform::ui {

class Completion {
 public:
  using Callback = std::function<void(const std::optional<QVariant>&)>;

  static std::shared_ptr<Completion> create() { return std::make_shared<Completion>(); }

  // The first call wins; later calls are ignored (a sheet closed twice answers once).
  void complete(std::optional<QVariant> value = std::nullopt);
  bool isDone() const { return done_; }
  const std::optional<QVariant>& value() const { return value_; }
  void then(Callback callback);

  template <typename T>
  std::optional<T> valueAs() const {
    if (!value_ || !value_->canConvert<T>()) return std::nullopt;
    return value_->value<T>();
  }

 private:
  bool done_ = false;
  std::optional<QVariant> value_;
  std::vector<Callback> callbacks_;
};

using CompletionPtr = std::shared_ptr<Completion>;

}  // namespace dorv::platform::ui
