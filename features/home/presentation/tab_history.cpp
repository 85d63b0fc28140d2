#include "features/home/presentation/tab_history.h"

#include "features/home/presentation/app_nav_destinations.h"

namespace dorv::home {

bool TabHistory::track(int tab) {
  if (tab == lastTab_) return false;
  if (fromBack_) {
    fromBack_ = false;
  } else {
    entries_.removeOne(lastTab_);
    entries_.append(lastTab_);
    while (entries_.size() > kMaxEntries) entries_.removeFirst();
  }
  lastTab_ = tab;
  return true;
}

TabHistory::BackStep TabHistory::back(int currentTab) {
  if (askingLeave_) return {BackStep::Kind::Ignore, -1};
  // An entry equal to the tab on screen would be a step that changes nothing (and would leave the
  // next real change unrecorded); it cannot arise from tracking, but a change not yet tracked could.
  while (!entries_.isEmpty()) {
    const int tab = entries_.takeLast();
    if (tab == currentTab) continue;
    fromBack_ = true;
    return {BackStep::Kind::SwitchTab, tab};
  }
  if (currentTab != kHomeTab) {
    fromBack_ = true;
    return {BackStep::Kind::SwitchTab, kHomeTab};
  }
  askingLeave_ = true;
  return {BackStep::Kind::AskToLeave, -1};
}

}  // namespace dorv::home
