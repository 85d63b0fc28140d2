// The tiles of the hold tools: the square tool tile with its selection face, the detection tile
// and the rotate tile. // None keeps a choice of its own: each draws what its owner passes in (again, through
// setParams, on the owner's next build) and reports taps.
#pragma once

#include "features/routes/presentation/editor/photo_route_editor_controller.h"
#include "core/theme/app_colors.h"
#include "platform/state/consumer_widget.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace dorv::core {
class KeyTapDetector;
}

namespace dorv::routes::editor {

// The brand blue of selections, fixed in both themes.
inline constexpr QRgb kHoldToolBlue = core::kBrandBlue;

// A square tool tile: its content centred on a rounded face that shows selection, a tap target
// that Enter and Space also run while it has focus; a disabled tile ignores every activation.
class HoldToolTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSide = 32;
  static constexpr int kRadius = 12;
  static constexpr int kMargin = 1;
  static constexpr int kAnimationMs = 170;

  struct Params {
    std::function<void()> onTap;
    bool selected = false;
    bool enabled = true;
    int side = kSide;
    bool filled = false;
    std::optional<QString> tooltip;
  };

  // Takes ownership of `content`.
  HoldToolTile(QWidget* content, Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* content() const { return content_; }
  core::KeyTapDetector* tapTarget() const { return tap_; }
  // The face's fill and outline as drawn once the animation has settled.
  QColor fillColour() const;
  QColor outlineColour() const;
  double outlineWidth() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  class Face;
  void tapped();
  Params params_;
  QWidget* content_;
  Face* face_;
  core::KeyTapDetector* tap_;
};

// The detection tile: absent (zero size) while the hold module cannot be had on this platform,
// which is always so on this desktop; otherwise a spinner while a run goes on, the detection icon
// in the accent while the found outlines show.
class HoldDetectToolButton : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  HoldDetectToolButton(PhotoRouteEditorController* controller, bool filled, QWidget* parent = nullptr);
  void setController(PhotoRouteEditorController* controller);
  void setFilled(bool filled);
  // The tile, none while the module is unsupported.
  HoldToolTile* tile() const { return tile_; }
  QSize sizeHint() const override;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  QPointer<PhotoRouteEditorController> controller_;
  QMetaObject::Connection connection_;
  bool filled_;
  bool supported_ = false;
  bool ready_ = false;
  // The session's icon of hold detection, taken on each refresh.
  std::function<void(QPainter&, const QRectF&, const QColor&)> paintIcon_;
  HoldToolTile* tile_ = nullptr;
};

// The tile that turns the editing sideways or back; the landscape editor shows it at 1.2.
class RotateScreenTile : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    double scale = 1;
    std::function<void()> onTap;
    std::optional<QString> label;  // default: "Edit sideways"
  };

  explicit RotateScreenTile(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  HoldToolTile* tile() const { return tile_; }
  QSize sizeHint() const override;

 private:
  void apply();
  Params params_;
  HoldToolTile* tile_;
};

}  // namespace dorv::routes::editor
