#include "core/app/first_screen.h"

#include <utility>

namespace dorv::core {

namespace {

std::function<void()>& waiting() {
  static std::function<void()> callback;
  return callback;
}

}  // namespace

void FirstScreen::expect(std::function<void()> shown) { waiting() = std::move(shown); }

bool FirstScreen::pending() { return bool(waiting()); }

bool FirstScreen::isStandIn(const QString& location) {
  // Only the part before the query is compared, so "/splash?a=1" still stands in while "/splash/a"
  // counts as a first screen.
  const QString path = location.section(QLatin1Char('?'), 0, 0);
  return path.isEmpty() || path == QLatin1String("/splash");
}

void FirstScreen::noteLocation(const QString& location) {
  if (!pending() || isStandIn(location)) return;
  release();
}

void FirstScreen::release() {
  // Taken out first: the callback may expect again.
  std::function<void()> shown = std::exchange(waiting(), {});
  if (shown) shown();
}

}  // namespace dorv::core
