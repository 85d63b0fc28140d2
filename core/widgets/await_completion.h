// Awaiting what something shown over the view answers, as a task: a sheet, dialog or overlay that
// finishes with a Completion, or a page pushed on a navigator until it is popped. The awaiting
// coroutine resumes inside the call that closes it.
//
//   const std::optional<QVariant> answer = co_await core::awaitCompletion(platform::ui::showModalSheet(...));
//   const std::optional<CropRect> rect = co_await core::pushPageForResult<CropRect>(navigator, screen);
#pragma once

#include "platform/async/completer.h"
#include "platform/async/task.h"
#include "platform/router/navigator.h"
#include "platform/ui/completion.h"

#include <QVariant>

#include <any>
#include <optional>

class QWidget;

namespace dorv::core {

// The value the completion finishes with; none when it was dismissed without one.
platform::async::Task<std::optional<QVariant>> awaitCompletion(platform::ui::CompletionPtr completion);
// Only that it finished.
platform::async::Task<void> awaitClosed(platform::ui::CompletionPtr completion);

// Pushes `page` on `navigator` with the application's page transition; `onPopped` gets what the
// page was popped with.
void pushAppPage(platform::router::Navigator* navigator, QWidget* page,
                 platform::router::Navigator::ResultCallback onPopped);

// What the pushed page was popped with, as a T; none when it was popped with anything else.
template <typename T>
platform::async::Task<std::optional<T>> pushPageForResult(platform::router::Navigator* navigator, QWidget* page) {
  platform::async::Completer<std::optional<T>> popped;
  pushAppPage(navigator, page, [popped](const std::any& result) {
    const T* value = std::any_cast<T>(&result);
    popped.tryComplete(value ? std::optional<T>(*value) : std::nullopt);
  });
  platform::async::Task<std::optional<T>> waiting = popped.future();
  std::optional<T> result = co_await waiting;
  co_return result;
}

// Only that the pushed page was popped.
platform::async::Task<void> pushPageUntilPopped(platform::router::Navigator* navigator, QWidget* page);

}  // namespace dorv::core
