// One timer for every relative time on screen ("5 min", "2 h"): it fires once a minute while
// anything listens, and each widget that shows such a time sets its text again on it.
//
//   onMinuteTick(when, [when, at] { when->setText(formatTimeAgo(l10nOf(when), at)); });
#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

namespace dorv::core {

inline constexpr std::chrono::minutes kMinuteTick{1};

// Runs `apply` now and on every minute tick for as long as `owner` lives. All owners share one
// timer on the default scheduler, started by the first and stopped after the last.
void onMinuteTick(QWidget* owner, std::function<void()> apply);

// How many owners listen now (for tests).
int minuteTickListeners();

}  // namespace dorv::core
