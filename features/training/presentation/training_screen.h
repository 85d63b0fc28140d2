// The training tab's page ("/training"): the interval timer that TrainingEngine drives, shown as a
// ring in the phase's colour with the time left, the coming phase, the phase's instruction, the
// round and set counters and the three controls; a settings sheet to choose the workout, an
// information sheet with its texts and sources, a one-time introduction, and a full-page view
// while the platform shows the timer in picture-in-picture. It keeps no state beyond the engine's:
// each new screen starts idle with the warm-up at medium.
#pragma once

#include <QPointer>

#include <memory>

#include "features/training/domain/training_engine.h"
#include "features/training/presentation/training_style.h"
#include "platform/state/consumer_widget.h"

class QColor;
class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace dorv::core {
class DorvCard;
class FrostedAppBar;
class GradientButton;
}  // namespace dorv::core

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::training {

class DiscoBackdrop;
class PhasePulse;
class TrainingRing;

class TrainingScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit TrainingScreen(QWidget* parent = nullptr);
  ~TrainingScreen() override;

  // The engine, once the screen has found its services (after its first refresh).
  TrainingEngine* engine() const { return engine_.get(); }
  BodyLayout bodyLayout() const { return layout_; }

  // The sheets, as their buttons open them.
  void openSettings();
  void openInfo(bool showAcknowledgeButton = false);
  // The language code of the view ("sk", "en", ...).
  QString languageCode() const;
  // Why the training sounds are not heard; empty while nothing says they cannot be.
  QString soundsSilentReason() const { return sounds_ ? sounds_->silentReason() : QString(); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createEngine(platform::state::WidgetRef& ref);
  QWidget* buildBar();
  QWidget* buildInstructionCard();
  QHBoxLayout* buildCounters();
  QWidget* buildControls();
  QWidget* buildPip();
  void updateView();
  void updatePip(const QColor& colour);
  void updateCountersAndControls();
  void applyLayout();
  void showInstruction(bool show);
  QString instructionText() const;

  std::shared_ptr<TrainingSoundSink> sounds_;  // the engine's, asked why it is silent
  std::unique_ptr<TrainingEngine> engine_;
  BodyLayout layout_;
  bool introAsked_ = false;

  QWidget* page_ = nullptr;
  QWidget* pip_ = nullptr;
  QLabel* pipLabel_ = nullptr;
  QLabel* pipTime_ = nullptr;
  QLabel* pipTotal_ = nullptr;
  core::FrostedAppBar* bar_ = nullptr;
  QPushButton* infoButton_ = nullptr;
  QPushButton* settingsButton_ = nullptr;
  DiscoBackdrop* backdrop_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
  PhasePulse* ringPulse_ = nullptr;
  TrainingRing* ring_ = nullptr;
  PhasePulse* instructionGlow_ = nullptr;
  platform::ui::Animation* instructionAnimation_ = nullptr;
  bool instructionShown_ = false;
  QLabel* instructionIcon_ = nullptr;
  QLabel* instruction_ = nullptr;
  QLabel* warning_ = nullptr;
  PhasePulse* roundGlow_ = nullptr;
  PhasePulse* setGlow_ = nullptr;
  QLabel* roundLabel_ = nullptr;
  QLabel* roundValue_ = nullptr;
  QLabel* setLabel_ = nullptr;
  QLabel* setValue_ = nullptr;
  PhasePulse* controlsGlow_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  core::GradientButton* mainButton_ = nullptr;
  QPushButton* skipButton_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

// The ring area of the ring card: the ring with the phase pill, the time and the total inside,
// and the next-phase line below, sized by ringLayoutFor.
class TrainingRing final : public QWidget {
  Q_OBJECT
 public:
  explicit TrainingRing(QWidget* parent = nullptr);
  void setState(double fraction, const QColor& colour, const QString& label, const QString& time, const QString& total,
                const QString& next, bool shortHeight);
  const RingLayout& ringLayout() const { return layout_; }
  double shownFraction() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  RingLayout layout_;
  bool shortHeight_ = false;
  bool hasNext_ = false;
  QColor colour_;
  QLabel* pill_;
  QLabel* time_;
  QLabel* total_;
  QLabel* next_;
  platform::ui::Animation* animation_;
};

}  // namespace dorv::training
