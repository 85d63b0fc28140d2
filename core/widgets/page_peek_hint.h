// A hint that a page view can be swiped: once per arming, when at least half of it is in view and
// nothing moves, the first page is nudged 20 % aside and back. Scrolling it out of view arms it
// again.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"

#include <QPointer>
#include <QWidget>

namespace dorv::platform::ui {
class PageController;
class PageView;
class Scrollable;
}  // namespace dorv::platform::ui

namespace dorv::core {

class PagePeekHint : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDelay{750};
  static constexpr int kOutMs = 280;
  static constexpr int kPauseMs = 60;
  static constexpr int kBackMs = 220;

  // Wraps the page view (taken) driven by the controller.
  PagePeekHint(platform::ui::PageController* controller, platform::ui::PageView* view, QWidget* parent = nullptr);
  ~PagePeekHint() override;
  void setPageCount(int count);
  bool isArmed() const { return armed_; }
  bool isPlaying() const { return playing_; }
  // The share of the hint's area inside the enclosing scrollable's viewport and the window.
  double visibleShare() const;
  // Checks the conditions and starts the 750 ms timer (also run after layout changes).
  void schedule();

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void play();
  void cancel();
  void attachToScrollable();
  bool canPlay() const;
  platform::ui::Scrollable* enclosing() const;

  QPointer<platform::ui::PageController> controller_;
  platform::ui::PageView* view_;
  QPointer<platform::ui::Scrollable> scrollable_;
  int pages_ = 0;
  bool armed_ = true;
  bool playing_ = false;
  bool interrupted_ = false;
  quint64 generation_ = 0;
  platform::async::LifetimeGuard lifetime_;
  double start_ = 0;
  platform::async::ScopedTimer timer_;
  platform::async::ScopedTimer step_;
};

}  // namespace dorv::core
