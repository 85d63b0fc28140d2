// The two-tab switch, "Font" and "V", that changes the grade scale of the whole application.
#pragma once

#include "platform/state/consumer_widget.h"

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::core {

class KeyTapDetector;

class GradeScaleToggle final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kSwitchMs = 150;
  // With `withInfo`, an info button with the scale's explanation follows the pill.
  explicit GradeScaleToggle(bool withInfo = false, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QRect tabRect(int index) const;
  bool withInfo_;
  int selected_ = 0;  // 0 Font, 1 V
  platform::ui::Animation* slide_;
  QWidget* tabs_[2] = {nullptr, nullptr};
};

}  // namespace dorv::core
