// The small controls around the hold editor: the tool bar (detection, lasso, three marker sizes,
// loupe) with its tile, the hold-type and marker-size choosers, the row of photo numbers, the
// status block (detection progress card, overlapping-holds note), the rotate tile and the
// add-photos icon. None keeps a choice of its own: each draws what its owner passes in (again,
// through setParams, on the owner's next build) and reports taps; those that show the hold
// editor's state redraw on every notification of the shared PhotoRouteEditorController.
//
//   auto* bar = new HoldToolBar({.controller = controller, .size = tool.size, .lasso = tool.lasso,
//                                .onSize = ..., .onLasso = ..., .onLoupe = ..., .boxed = true});
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/editor/photo_route_editor_controller.h"
#include "features/routes/domain/hold_colours.h"
#include "platform/state/consumer_widget.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPainter;
class QRectF;
class QLabel;
class QVBoxLayout;

namespace dorv::core {
class KeyTapDetector;
}
namespace dorv::platform::ui {
class FlowLayout;
class ScrollView;
}  // namespace dorv::platform::ui

namespace dorv::routes {

// The brand blue of selections, fixed in both themes.
inline constexpr QRgb kHoldToolBlue = 0xFF1769CC;
// The hold types in the order every chooser lists them.
const QList<HoldType>& holdTypesInOrder();
// "S", "M", "L".
QString holdSizeLetter(HoldMarkerSize size);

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

class HoldToolBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kInset = 4;

  struct Params {
    PhotoRouteEditorController* controller = nullptr;
    std::optional<HoldMarkerSize> size;  // none: the loupe (unless the lasso is on)
    bool lasso = false;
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

// One chip per hold type: a wrapping flow, a single filled row of natural width, or a 40 px strip
// that scrolls sideways.
class HoldTypeSelector : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStripHeight = 40;

  struct Params {
    HoldType type = HoldType::movement;
    std::function<void(HoldType)> onChanged;
    bool wrapping = false;
    bool filled = false;
  };

  explicit HoldTypeSelector(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  // The chip of a type (its tap target), for tests and focus.
  QWidget* chip(HoldType type) const;

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  class Chip;
  void build();
  Params params_;
  QList<Chip*> chips_;
  QWidget* body_ = nullptr;
  platform::ui::ScrollView* strip_ = nullptr;
};

// The edit form's marker-size chooser: a 40 px strip of the chips S, M and L.
class HoldSizeSelector : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    HoldMarkerSize size = HoldMarkerSize::medium;
    std::function<void(HoldMarkerSize)> onChanged;
  };

  explicit HoldSizeSelector(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* chip(HoldMarkerSize size) const;
  QSize sizeHint() const override;

 private:
  class Chip;
  Params params_;
  QList<Chip*> chips_;
};

// The chips "1" to n of a route's photos; nothing for one photo or none.
class HoldPhotoRow : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    int count = 0;
    int selected = 0;
    std::function<void(int)> onSelect;
    PhotoRouteEditorController* controller = nullptr;
    int topGap = 8;
  };

  explicit HoldPhotoRow(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* chip(int index) const;
  int chipCount() const;
  QSize sizeHint() const override;

 private:
  class Chip;
  void rebuild();
  Params params_;
  QMetaObject::Connection connection_;
  platform::ui::ScrollView* scroll_;
  QWidget* strip_;
  QList<Chip*> chips_;
};

// The detection progress card: a spinner, the stage text and the elapsed seconds with a progress
// bar while a run goes on; a check and the done text after it.
class ScanStatusCard : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    std::optional<QString> stageText;
    std::optional<QString> doneText;
    double progress = 0;
    double elapsed = 0;
  };

  explicit ScanStatusCard(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  bool running() const { return params_.stageText.has_value(); }
  // The shown line and time ("12.3 s", empty when not running).
  QString lineText() const;
  QString elapsedText() const;
  bool progressShown() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params params_;
};

// The note of overlapping marked holds; a tap shows or hides them.
class OverlapNoteChip : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    int count = 0;
    bool highlighted = false;
    std::function<void()> onTap;
  };

  explicit OverlapNoteChip(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QString text() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Params params_;
};

// The detection card and the overlap note, as the controller reports them; nothing when neither
// applies.
class HoldEditorStatus : public QWidget {
  Q_OBJECT
 public:
  explicit HoldEditorStatus(PhotoRouteEditorController* controller, QWidget* parent = nullptr);
  void setController(PhotoRouteEditorController* controller);
  ScanStatusCard* card() const { return card_; }
  OverlapNoteChip* overlapNote() const { return note_; }

 private:
  void sync();
  QPointer<PhotoRouteEditorController> controller_;
  QMetaObject::Connection connection_;
  QVBoxLayout* column_;
  ScanStatusCard* card_;
  QWidget* gap_;
  OverlapNoteChip* note_;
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

// "assets/images/add_photos_icon.svg" tinted with one colour; the artwork is drawn at 25.6 / 17.6
// of `size` (25.6 px for the usual 17.6), centred.
class AddPhotosIcon : public QWidget {
  Q_OBJECT
 public:
  AddPhotosIcon(QColor colour, double size = 17.6, QWidget* parent = nullptr);
  void setColour(QColor colour);
  QColor colour() const { return colour_; }
  // The drawn artwork's side.
  double artSide() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  double size_;
};

}  // namespace dorv::routes
