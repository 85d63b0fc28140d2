// The platform's accessibility requests that transitions, helpers and layouts read: whether to reduce
// animations and how much to scale text. Desktop defaults are off and 1.0; tests set them.
#pragma once

#include <QObject>

namespace dorv::platform::ui {

class UiSettings final : public QObject {
  Q_OBJECT
 public:
  static UiSettings& instance();

  bool reduceAnimations() const { return reduceAnimations_; }
  void setReduceAnimations(bool reduce);
  double textScaleFactor() const { return textScale_; }
  void setTextScaleFactor(double factor);  // kept within 0.5..4

  // A point or pixel size scaled by the text scale factor.
  double scaled(double size) const { return size * textScale_; }

 signals:
  void changed();

 private:
  UiSettings() = default;
  bool reduceAnimations_ = false;
  double textScale_ = 1.0;
};

}  // namespace dorv::platform::ui
