// The glow of the training's cards: PhasePulse gives its child a glow and a thin rim in the phase
// colour that swell and fade once per period, and shows its child alone when disabled, when
// animation is off or when the platform asks to reduce animations. PulseClock is the repeating
// period it and the backdrop (widgets/disco.h) share.
#pragma once

#include <QColor>
#include <QWidget>

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::training {

// Runs the 0..1 position of a repeating period while active; p = 0.5 - 0.5 cos(2 pi position).
class PulseClock final : public QObject {
  Q_OBJECT
 public:
  explicit PulseClock(QWidget* owner);
  void setPeriod(int periodMs);
  void setWanted(bool wanted);
  // Whether it runs: wanted, animation on and not reduced.
  bool active() const { return active_; }
  double pulse() const;

 private:
  void sync();
  QWidget* owner_;
  platform::ui::Animation* animation_;
  int periodMs_ = 1000;
  bool wanted_ = true;
  bool active_ = false;
};

class PhasePulse final : public QWidget {
  Q_OBJECT
 public:
  explicit PhasePulse(QWidget* child, int cornerRadius, QWidget* parent = nullptr);
  void setPhase(const QColor& colour, int periodMs, double intensity);
  void setEnabledLook(bool enabled);
  bool isActive() const { return clock_->active(); }
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QWidget* child_;
  PulseClock* clock_;
  QColor colour_;
  double intensity_ = 0.5;
  int radius_;
  bool enabled_ = true;
};

}  // namespace dorv::training
