// The training's backdrop: beneath its child, a grid in the phase colour that breathes with the
// phase's pulse (stronger the higher the intensity), a brighter band sweeping across it at its own
// pace, a few twinkling crossings and a vignette at the edges. Inactive (disabled, animation off or
// reduced) it shows its child on the page's background alone.
#pragma once

#include <QColor>
#include <QWidget>

#include "features/training/presentation/widgets/phase_pulse.h"

namespace dorv::training {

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
