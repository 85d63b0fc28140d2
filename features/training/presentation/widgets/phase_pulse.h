// The training's two animated decorations: PhasePulse gives its child a glow and a thin rim in the
// phase colour that swell and fade once per period; DiscoBackdrop paints, beneath its child, a
// grid in the phase colour that breathes with the same pulse, a band sweeping across it, a few
// twinkling crossings and a vignette. Both show their child alone when disabled, when animation is
// off or when the platform asks to reduce animations.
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

class DiscoBackdrop final : public QWidget {
  Q_OBJECT
 public:
  explicit DiscoBackdrop(QWidget* child, QWidget* parent = nullptr);
  void setPhase(const QColor& colour, int periodMs, double intensity);
  void setEnabledLook(bool enabled);
  bool isActive() const { return clock_->active(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  PulseClock* clock_;
  QColor colour_;
  double intensity_ = 0.3;
  bool enabled_ = true;
  qint64 createdMs_;
};

}  // namespace dorv::training
