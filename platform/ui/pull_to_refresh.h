// Pull-to-refresh around a scrolling view, in its desktop form: dragging past the top (mouse or
// touch) or turning the wheel on at the top pulls the indicator down; let go beyond the threshold and
// the refresh action runs once, the indicator spinning until its completion answers.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/ui/completion.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace dorv::platform::ui {

class Animation;
class Scrollable;

class PullToRefresh final : public QWidget {
  Q_OBJECT
 public:
  using RefreshAction = std::function<CompletionPtr()>;

  explicit PullToRefresh(QWidget* parent = nullptr);
  ~PullToRefresh() override { lifetime_.end(); }

  // The view (takes ownership); the indicator uses its delta consumer.
  void setScrollable(Scrollable* view);
  Scrollable* scrollable() const { return view_; }
  void setRefreshAction(RefreshAction action) { action_ = std::move(action); }

  void setEdgeOffset(int pixels);  // where the indicator rests while refreshing
  void setStrokeWidth(double width) {
    stroke_ = width;
    update();
  }
  void setColours(QColor indicator, QColor background);

  bool isRefreshing() const { return refreshing_; }
  double pullDistance() const { return pull_; }
  // Shows the indicator and runs the action, as a pull would.
  void refresh();

  static constexpr double kThreshold = 80.0;  // pull distance that arms the refresh
  static constexpr double kMaxPull = 140.0;

 signals:
  void refreshStarted();
  void refreshFinished();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  double consume(double delta);
  void release();
  void finish();

  Scrollable* view_ = nullptr;
  QWidget* indicator_;
  RefreshAction action_;
  Animation* settle_;
  Animation* spin_;
  double pull_ = 0;
  bool refreshing_ = false;
  int edgeOffset_ = 0;
  double stroke_ = 2.5;
  QColor colour_{0x17, 0x69, 0xCC};
  QColor background_ = Qt::white;
  async::LifetimeGuard lifetime_;

  friend class RefreshIndicator;
};

}  // namespace dorv::platform::ui
