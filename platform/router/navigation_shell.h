// The widget of a shell route: shows the navigator of the current branch (tab) and keeps the
// navigators of the tabs already shown, each with its own page stack.
#pragma once

#include <QWidget>
#include <vector>

class QStackedLayout;

namespace dorv::platform::router {

class Navigator;
class Router;

class NavigationShell : public QWidget {
  Q_OBJECT
 public:
  int currentIndex() const { return current_; }
  int branchCount() const { return static_cast<int>(navigators_.size()); }
  // Shows the branch `index`: with its kept stack, or at its initial location when it was never
  // shown or `initialLocation` is set (tapping the tab already shown). Redirects apply.
  void goBranch(int index, bool initialLocation = false);
  // The navigator of a branch, null until the branch was first shown.
  Navigator* branchNavigator(int index) const;

 signals:
  void currentIndexChanged(int index);

 private:
  friend class Router;
  NavigationShell(Router* router, int shellNode, int branchCount);
  Navigator* ensureNavigator(int index);
  void setCurrent(int index);

  Router* router_;
  int shellNode_;
  int current_ = -1;
  QStackedLayout* stack_;
  std::vector<Navigator*> navigators_;
};

}  // namespace dorv::platform::router
