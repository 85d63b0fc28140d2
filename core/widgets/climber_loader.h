// The waiting views: the climbing figure every screen shows while it waits, grey placeholder cards
// under a moving sheen, and the friendly empty state of a list.
#pragma once
#include "core/localization/language_change.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <functional>

namespace dorv::platform::ui {
class Animation;
}

class QLabel;

namespace dorv::core {

// One frame of the climber, in units of a hundredth of the loader's side (y grows downward).
struct ClimberPose {
  struct Hold {
    QPointF centre;
    double opacity;  // of the loader colour
  };
  int lead = 1;  // +1 in the first half of the cycle, -1 in the second
  double bob = 0;
  QPointF hip, shoulder, head;
  QPointF handA, handB, footA, footB;
  QList<Hold> holds;

  static ClimberPose at(double v);
};

class ClimberLoader final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCycleMs = 1600;
  static constexpr int kReducedCycleMs = 3200;

  // An invalid colour follows the theme's primary colour (the brand blue in both themes). `stroke`
  // is not used (the figure's strokes scale with the size).
  explicit ClimberLoader(int size = 56, QWidget* parent = nullptr, qreal stroke = 0, QColor color = QColor());
  double value() const { return value_; }
  int cycleMs() const { return cycle_; }
  QColor colour() const;
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void restart();
  void syncDuration();
  int size_;
  QColor colour_;
  int cycle_ = kCycleMs;
  double value_ = 0;
  platform::ui::Animation* animation_;
};

// A placeholder block as wide as its parent, white with radius 20, under the sheen.
class SkeletonBox final : public QWidget {
  Q_OBJECT
 public:
  explicit SkeletonBox(int height, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The outline of a wall card: a 180 px photo block and two bars, under the sheen.
class SkeletonWallCard final : public QWidget {
  Q_OBJECT
 public:
  explicit SkeletonWallCard(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Exactly three skeleton wall cards with 16 px padding, not scrolling.
class SkeletonWallList final : public QWidget {
  Q_OBJECT
 public:
  explicit SkeletonWallList(QWidget* parent = nullptr);
  int cardCount() const { return 3; }
};

// The empty state of a list: an 88 px tinted circle with the icon, the message, and a tonal button
// when both an action label and an action are given.
class DorvEmptyState final : public QWidget {
  Q_OBJECT
 public:
  DorvEmptyState(const QString& icon, const QString& message, const QString& actionLabel = {},
                 std::function<void()> action = {}, QWidget* parent = nullptr);
  // The message from the catalogue, said again when the language changes.
  DorvEmptyState(const QString& icon, LocalText message, QWidget* parent = nullptr);
  bool hasButton() const { return button_ != nullptr; }

 private:
  QWidget* button_ = nullptr;
  QLabel* message_ = nullptr;
};

}  // namespace dorv::core
