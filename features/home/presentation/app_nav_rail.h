// The desktop navigation rail, 92 pixels wide, that the desktop frame shows at the window's left
// while a main shell has published its tab: the logo, the five destinations with competition
// organizing before profile, and at the foot the frame's back-to-site place. Without a published
// tab it shows nothing and takes no width.
#pragma once

#include <QList>

#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::home {

class LitNavBuilder;
class RailItem;

class AppNavRail final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 92;

  explicit AppNavRail(QWidget* parent = nullptr);

  // The frame's back-to-site button, placed at the rail's foot (the rail takes it).
  void setFooter(QWidget* footer);
  // The entry lit now (a tab index, or 5 for competition organizing); -1 while hidden.
  int litEntry() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void applyLit(int lit);

  QWidget* logo_;
  QWidget* column_;
  QVBoxLayout* footerSlot_;
  QList<RailItem*> items_;  // home, walls, training, meetups, profile
  RailItem* compPanel_;
  LitNavBuilder* lit_;
  bool shown_ = false;
};

}  // namespace dorv::home
