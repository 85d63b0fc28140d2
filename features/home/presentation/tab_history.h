// The main shell's memory of visited tabs for the back request: which tab a back returns to, when it
// falls back to home and when it asks whether to leave. Pure logic; the shell carries out the steps.
#pragma once

#include <QList>

namespace dorv::home {

class TabHistory {
 public:
  static constexpr int kMaxEntries = 12;

  // What a back request should do.
  struct BackStep {
    enum class Kind { SwitchTab, AskToLeave, Ignore };
    Kind kind = Kind::Ignore;
    int tab = -1;  // for SwitchTab
    bool operator==(const BackStep&) const = default;
  };

  explicit TabHistory(int startTab = 0) : lastTab_(startTab) {}

  // The shell now shows `tab` (after a tap, a back step, a deep link or a redirect). True when it
  // differs from the tab shown before. The tab left behind is remembered, once, as the most recent
  // entry, unless the change was a back step.
  bool track(int tab);

  // A back request that nothing else carried out, on the tab `currentTab`: return to the most
  // recent entry, else to home, else ask whether to leave; ignored while that question is open.
  BackStep back(int currentTab);
  // The leave question was answered or dismissed.
  void leaveQuestionClosed() { askingLeave_ = false; }

  bool isAskingLeave() const { return askingLeave_; }
  // Most recent last; each tab at most once.
  const QList<int>& entries() const { return entries_; }
  int lastTab() const { return lastTab_; }

 private:
  QList<int> entries_;
  int lastTab_;
  bool fromBack_ = false;
  bool askingLeave_ = false;
};

}  // namespace dorv::home
