/*
 * Moves between pages on behalf of a widget that may sit under a router, under a bare navigator or
 * under neither. The router is preferred; the parent chain is searched for a navigator only when
 * there is none. The coroutines look up what they need before they wait and hold it in a QPointer,
 * which turns null when its object is destroyed, so the context widget is not touched afterwards.
 */
#include "core/navigation/safe_navigation.h"

#include <QPointer>
#include <QWidget>

#include "core/widgets/transitional_screens.h"
#include "platform/router/navigator.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router.h"

namespace dorv::core {

namespace {
platform::router::Navigator* nearestNavigator(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<platform::router::Navigator*>(w)) return navigator;
  }
  return nullptr;
}
}  // namespace

void SafeNavigation::popOrGo(QWidget* context, const QString& fallback) {
  platform::router::Router* router = platform::router::Router::of(context);
  if (!router) {
    // The last page is never popped, as that would leave the navigator empty, and the fallback is
    // not used because only a router can go to it.
    if (auto* navigator = nearestNavigator(context); navigator && navigator->pages().size() > 1) navigator->pop();
    return;
  }
  if (router->canPop())
    router->pop();
  else
    router->go(fallback);
}

platform::async::Task<void> awaitThenGo(QWidget* context, platform::async::Task<void> work, QString destination) {
  const QPointer<platform::router::Router> router(platform::router::Router::of(context));
  co_await std::move(work);
  if (router) router->go(destination);
}

platform::async::Task<void> signOutWithScreen(QWidget* context, std::function<platform::async::Task<void>()> signOut) {
  platform::router::Router* router = platform::router::Router::of(context);
  QPointer<platform::router::Navigator> navigator = router ? router->rootNavigator() : nearestNavigator(context);
  int pageId = -1;
  if (navigator) {
    auto* screen = new SigningOutScreen;
    new platform::router::PopScope(screen, false);
    pageId = navigator->pushPage(screen, platform::router::PageTransition::fadeIn(300, 300));
  }
  try {
    co_await signOut();
  } catch (...) {
    if (navigator && pageId >= 0 && navigator->containsPage(pageId)) navigator->removePage(pageId);
    throw;
  }
  // Removing by id instead of popping leaves alone any page pushed above the screen during the
  // wait.
  if (navigator && pageId >= 0 && navigator->containsPage(pageId)) navigator->removePage(pageId);
}

}  // namespace dorv::core
