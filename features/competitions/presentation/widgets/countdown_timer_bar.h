// The coloured bar at the top of the live scoring screen: the time left until the planned end on
// the server clock, or the time beyond it while the competition runs over time.
#pragma once

#include <QDateTime>
#include <QWidget>

#include <chrono>
#include <optional>

#include "platform/async/scheduler.h"

class QLabel;

namespace dorv::competitions {

// "1:05:09" from one hour on, else "05:09"; a negative span begins with U+2212.
QString formatCountdown(std::chrono::milliseconds span);

class CountdownTimerBar final : public QWidget {
  Q_OBJECT
 public:
  enum class Phase { counting, lastMinute, timeUp, overTime };

  // `fixedNow`: the moment to count from instead of the server clock (a paused competition).
  CountdownTimerBar(QDateTime endsAt, bool overtime, std::optional<QDateTime> fixedNow = std::nullopt,
                    QWidget* parent = nullptr);
  // New inputs restart the count; the same ones change nothing.
  void setInputs(QDateTime endsAt, bool overtime, std::optional<QDateTime> fixedNow);

  std::chrono::milliseconds remaining() const { return remaining_; }
  Phase phase() const;
  QColor colour() const;
  bool isTicking() const { return timer_.isSet(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QDateTime now() const;
  void tick();
  void show();
  QDateTime endsAt_;
  bool overtime_;
  std::optional<QDateTime> fixedNow_;
  std::chrono::milliseconds remaining_{0};
  platform::async::ScopedTimer timer_;
  QLabel* label_;
  QLabel* time_;
};

}  // namespace dorv::competitions
