/*
 * Bridges callback-style endings to coroutines. In the awaiting functions a completer is copied
 * into the callback, and the coroutine suspends on its future until that callback completes it.
 * Both copies therefore have to refer to the same pending result.
 */
#include "core/widgets/await_completion.h"

#include "core/theme/app_theme.h"
#include "platform/ui/ui_settings.h"

namespace dorv::core {

// The callback is registered before the wait starts, so the coroutine does not suspend with
// nothing set to wake it. An empty optional travels through unchanged as the answer.
platform::async::Task<std::optional<QVariant>> awaitCompletion(platform::ui::CompletionPtr completion) {
  platform::async::Completer<std::optional<QVariant>> done;
  completion->then([done](const std::optional<QVariant>& value) { done.tryComplete(value); });
  platform::async::Task<std::optional<QVariant>> waiting = done.future();
  std::optional<QVariant> value = co_await waiting;
  co_return value;
}

platform::async::Task<void> awaitClosed(platform::ui::CompletionPtr completion) {
  platform::async::Completer<void> done;
  completion->then([done](const std::optional<QVariant>&) { done.tryComplete(); });
  platform::async::Task<void> waiting = done.future();
  co_await waiting;
}

void pushAppPage(platform::router::Navigator* navigator, QWidget* page,
                 platform::router::Navigator::ResultCallback onPopped) {
  navigator->pushPage(page, dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations()),
                      std::move(onPopped));
}

platform::async::Task<void> pushPageUntilPopped(platform::router::Navigator* navigator, QWidget* page) {
  platform::async::Completer<void> popped;
  // The popped value is ignored here, so a page closed without a result ends the wait too.
  pushAppPage(navigator, page, [popped](const std::any&) { popped.tryComplete(); });
  platform::async::Task<void> waiting = popped.future();
  co_await waiting;
}

}  // namespace dorv::core
