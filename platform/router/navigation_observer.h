// Watchers of every navigator of a router: told of each page pushed, popped, replaced or removed.
#pragma once

#include <QString>

class QWidget;

namespace dorv::platform::router {

struct RouteState;

// A page as observers see it. `state` is null for a page pushed without a location; both pointers
// are valid during the call only.
struct PageInfo {
  QString navigator;  // "root", or "branch-<index>" for a shell's tab
  int id = 0;         // unique within the router's life
  const RouteState* state = nullptr;
  QWidget* widget = nullptr;
};

class NavigationObserver {
 public:
  virtual ~NavigationObserver() = default;
  // `previous` is the page that was on top before, null when there was none.
  virtual void didPush(const PageInfo& /*page*/, const PageInfo* /*previous*/) {}
  // `previous` is the page that is on top again.
  virtual void didPop(const PageInfo& /*page*/, const PageInfo* /*previous*/) {}
  virtual void didReplace(const PageInfo& /*newPage*/, const PageInfo& /*oldPage*/) {}
  // A page taken away without a pop (go() replacing a stack).
  virtual void didRemove(const PageInfo& /*page*/, const PageInfo* /*previous*/) {}
};

}  // namespace dorv::platform::router
