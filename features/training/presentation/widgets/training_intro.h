// The one-time introduction of the training tab. The flag "training_intro_seen_v1" is stored
// before the dialog opens, so the dialog shows at most once per installation, also when the
// program ends while it is open; a failing store skips it.
#pragma once

#include "platform/async/task.h"

class QWidget;

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::training {

inline constexpr const char* kTrainingIntroSeenKey = "training_intro_seen_v1";

platform::async::Task<void> maybeShowTrainingIntro(QWidget* context, platform::device::PreferencesStore* prefs);

}  // namespace dorv::training
