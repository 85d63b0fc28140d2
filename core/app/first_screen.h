// The window opens on the application's first screen: the first location the router settles on
// that is not the splash page (onboarding, sign-in, home, a linked page or the error page). The
// start-up sequence holds the engine's first frame until then, so the window never opens on an
// empty view or on a splash page that is replaced a moment later.
#pragma once

#include <QString>

#include <functional>

namespace dorv::core {

class FirstScreen {
 public:
  // `shown` runs once, on the turn the first screen is in place (or release() is called).
  // Replaces an earlier expectation that has not run yet.
  static void expect(std::function<void()> shown);
  // A location the router shows now.
  static void noteLocation(const QString& location);
  // The window is to open on what it holds now (the start-up error screen, or a splash page
  // held for too long).
  static void release();
  // Whether an expectation is waiting.
  static bool pending();
  // The pages that stand in while the first screen is not known yet.
  static bool isStandIn(const QString& location);
};

}  // namespace dorv::core
