// The lines the live scoring screen shows above its body (a pause, the end of the time, a locked
// scorecard, results that could not be sent) and its centred waiting view.
#pragma once

#include <QString>

#include <functional>

#include "core/localization/language_change.h"

class QLabel;
class QWidget;

namespace dorv::competitions {

// An information line: an amber icon and the text, in a full-width tinted box.
QWidget* infoBanner(const QString& objectName, const QString& icon, core::LocalText text);
// The red line that says results could not be sent, with a button that calls `retry`.
QWidget* syncProblemBanner(std::function<void()> retry);
// The centred hourglass over a text.
QWidget* waitingView(const QString& objectName, core::LocalText text);

}  // namespace dorv::competitions
