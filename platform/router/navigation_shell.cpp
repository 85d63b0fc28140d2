/*
 * Gives each branch a Navigator of its own, built when the branch is first made current and then
 * kept in a stacked layout. goBranch() only passes the request to the router; the switch itself is
 * setCurrent(), private and open to the router as a friend.
 */
#include "platform/router/navigation_shell.h"

#include <QStackedLayout>

#include "platform/router/navigator.h"
#include "platform/router/router.h"

namespace dorv::platform::router {

NavigationShell::NavigationShell(Router* router, int shellNode, int branchCount)
    : router_(router),
      shellNode_(shellNode),
      stack_(new QStackedLayout(this)),
      navigators_(static_cast<size_t>(branchCount), nullptr) {
  setObjectName(QStringLiteral("navigationShell"));
  stack_->setContentsMargins(0, 0, 0, 0);
}

void NavigationShell::goBranch(int index, bool initialLocation) { router_->goBranch(index, initialLocation); }

Navigator* NavigationShell::branchNavigator(int index) const {
  if (index < 0 || index >= branchCount()) return nullptr;
  return navigators_[static_cast<size_t>(index)];
}

Navigator* NavigationShell::ensureNavigator(int index) {
  // Throws std::out_of_range for a bad index; setCurrent() checks the range first.
  auto*& navigator = navigators_.at(static_cast<size_t>(index));
  if (!navigator) {
    navigator =
        new Navigator(QStringLiteral("branch-%1").arg(index), router_->rootNavigator()->transitionControl(), this);
    stack_->addWidget(navigator);
    router_->watch(navigator);
  }
  return navigator;
}

void NavigationShell::setCurrent(int index) {
  if (index < 0 || index >= branchCount()) return;
  stack_->setCurrentWidget(ensureNavigator(index));
  // A repeated index emits nothing; current_ starts at -1, so a first switch to branch 0 does.
  if (current_ == index) return;
  current_ = index;
  emit currentIndexChanged(index);
}

}  // namespace dorv::platform::router
