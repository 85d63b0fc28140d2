// The small button at the end of a route name field that writes a random two-word route name into
// it. Disabled (muted icon) until the word lists are loaded, and for good when they fail to load.
#pragma once

#include "platform/state/consumer_widget.h"

#include <QPointer>

#include "core/utils/random_source.h"

#include <functional>

class QLineEdit;

namespace dorv::platform::ui {
class IconButton;
}

namespace dorv::routes::editor {

class RandomNameButton : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kSide = 34;
  static constexpr int kIconSize = 15;

  // `onRolled` runs after a name was written (the forms clear their error line with it).
  RandomNameButton(QLineEdit* field, std::function<void()> onRolled = {}, QWidget* parent = nullptr);
  void setField(QLineEdit* field);
  void setOnRolled(std::function<void()> onRolled) { onRolled_ = std::move(onRolled); }
  // Replaces the random source (tests draw from a seeded one).
  void setRandom(core::RandomSource random) { random_ = random; }
  platform::ui::IconButton* button() const { return button_; }
  bool ready() const { return ready_; }

  // The tap: a new name over the whole text, the caret at its end.
  void roll();

  QSize sizeHint() const override;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QPointer<QLineEdit> field_;
  std::function<void()> onRolled_;
  core::RandomSource random_;
  platform::ui::IconButton* button_;
  bool ready_ = false;
};

}  // namespace dorv::routes::editor
