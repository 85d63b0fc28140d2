// The crop action over a photo in the hold editor: the light translucent photo button with the crop
// icon, usable from the keyboard, with the tooltip cropTooltip. One crop at a time: while the
// action's task runs, taps are ignored and the button is drawn at half opacity.
//
//   auto* crop = new PhotoCropButton([this] { return cropCurrent(); }, photoArea);
#pragma once

#include "core/widgets/interaction.h"
#include "platform/async/task.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace dorv::core {
class PhotoOverlayButton;
}

namespace dorv::routes::editor {

class PhotoCropButton final : public QWidget {
  Q_OBJECT
 public:
  using Action = std::function<platform::async::Task<void>()>;
  static constexpr double kBusyOpacity = 0.5;

  explicit PhotoCropButton(Action action = {}, QWidget* parent = nullptr);
  // No action: the button does nothing.
  void setAction(Action action);
  bool isBusy() const { return once_.busy(); }
  // Runs the action as a tap does.
  void activate();
  QSize sizeHint() const override { return {36, 36}; }

 signals:
  // A tap that started the action.
  void cropStarted();

 private:
  void applyBusy();

  Action action_;
  core::Once once_;
  std::function<void()> run_;
  core::PhotoOverlayButton* button_;
  QGraphicsOpacityEffect* opacity_;
};

}  // namespace dorv::routes::editor
