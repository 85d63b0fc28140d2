// Haptic feedback and screen orientation requests: a desktop has neither, so the system versions
// do nothing; the fakes record what was asked for.
#pragma once

#include <QList>

namespace dorv::platform::device {

enum class HapticCue { lightImpact, mediumImpact, heavyImpact, selectionClick, vibrate };

class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void perform(HapticCue cue) = 0;
};

class NoHaptics final : public Haptics {
 public:
  void perform(HapticCue) override {}
};

class RecordingHaptics final : public Haptics {
 public:
  QList<HapticCue> performed;
  void perform(HapticCue cue) override { performed.append(cue); }
};

enum class ScreenOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

class OrientationControl {
 public:
  virtual ~OrientationControl() = default;
  // The orientations the application allows; empty allows all.
  virtual void setPreferredOrientations(const QList<ScreenOrientation>& orientations) = 0;
};

class NoOrientationControl final : public OrientationControl {
 public:
  void setPreferredOrientations(const QList<ScreenOrientation>&) override {}
};

class RecordingOrientationControl final : public OrientationControl {
 public:
  QList<QList<ScreenOrientation>> requests;
  void setPreferredOrientations(const QList<ScreenOrientation>& o) override { requests.append(o); }
};

}  // namespace dorv::platform::device
