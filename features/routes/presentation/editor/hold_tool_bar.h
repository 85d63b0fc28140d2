// The tool bar over the hold editor: detection, lasso, three marker sizes and the loupe, packed
// and scaled down to fit or spread over the width. // None keeps a choice of its own: each draws what its owner passes
// in (again, through setParams, on the owner's next build) and reports taps. The detection tile redraws on every
// notification of the shared PhotoRouteEditorController.
//
//   auto* bar = new HoldToolBar({.controller = controller, .tool = tool,
//                                .onSize = ..., .onLasso = ..., .onLoupe = ..., .boxed = true});
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/hold_tool_choice.h"
#include "features/routes/presentation/editor/photo_route_editor_controller.h"
#include "features/routes/domain/hold_colours.h"
#include "platform/state/consumer_widget.h"
#include "features/routes/presentation/editor/hold_tool_tile.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace dorv::routes::editor {

class HoldToolBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kInset = 4;

  struct Params {
    PhotoRouteEditorController* controller = nullptr;
    HoldToolChoice tool;  // the bar shows its size, lasso or loupe (the type is the chooser's)
    std::function<void(HoldMarkerSize)> onSize;
    std::function<void()> onLasso;
    std::function<void()> onLoupe;
    bool boxed = false;   // on a card
    bool spread = false;  // tiles spaced over the full width; else packed and scaled down to fit
  };

  explicit HoldToolBar(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  HoldDetectToolButton* detectButton() const { return detect_; }
  HoldToolTile* lassoTile() const { return lasso_; }
  HoldToolTile* sizeTile(HoldMarkerSize size) const;
  HoldToolTile* loupeTile() const { return loupe_; }
  // The factor the packed bar is drawn at to fit its width (1 when it fits or is spread).
  double fitScale() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Row;
  void apply();
  void placeRow();
  Params params_;
  Row* row_;
  HoldDetectToolButton* detect_;
  HoldToolTile* lasso_;
  HoldToolTile* sizes_[3];
  HoldToolTile* loupe_;
};

}  // namespace dorv::routes::editor
