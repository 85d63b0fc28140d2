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

// Shows the signing-out screen on the root navigator while `signOut` runs. A failure removes the
// screen and is passed on; after a success the screen goes unless the session has already been
// rebuilt (then the navigator is gone with it).
platform::async::Task<void> signOutWithScreen(QWidget* context, std::function<platform::async::Task<void>()> signOut);

}  // namespace dorv::core
