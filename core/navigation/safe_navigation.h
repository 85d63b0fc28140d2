// The back action of pages that may have been opened by URL, and the sign-out with its screen.
#pragma once

#include <QString>

#include <functional>

#include "platform/async/task.h"

class QWidget;

namespace dorv::core {

class SafeNavigation {
 public:
  SafeNavigation() = delete;
  // Goes back when there is a page to go back to, else to `fallback`.
  static void popOrGo(QWidget* context, const QString& fallback = QStringLiteral("/home"));
};

// Awaits `work` (deleting what the page of `context` shows), then goes to `destination`. The router
// is taken before the wait: the page and the part of it that asked may be gone when the work ends
// (the lists drop what is being deleted while it is awaited, and a page of it shows "not found"),
// and the user still lands on `destination`. A failure is passed on, and nothing navigates then.
platform::async::Task<void> awaitThenGo(QWidget* context, platform::async::Task<void> work, QString destination);

// Shows the signing-out screen on the root navigator while `signOut` runs. A failure removes the
// screen and is passed on; after a success the screen goes unless the session has already been
// rebuilt (then the navigator is gone with it).
platform::async::Task<void> signOutWithScreen(QWidget* context, std::function<platform::async::Task<void>()> signOut);

}  // namespace dorv::core
