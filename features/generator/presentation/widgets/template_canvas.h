// The middle of the template editor: the template photo fitted into the free space with an 8 px
// margin, zoomable (1 to 10) and pannable on the route editor's photo canvas, the overlay painted
// over it in screen space, draggable handles that keep their screen size at any zoom, the
// photo-only switch of the hold steps, the busy veil, and the routing of taps, long presses and
// strokes to the editing operations of the current step.
//
// Three coordinate spaces: normalized photo points (0..1, what the template stores), photo-local
// points (logical pixels in the photo rectangle before zoom, what taps hand over) and canvas points
// (after zoom and pan, where handles live). PhotoMapping converts between the first and the last.
//
// On the desktop the wheel zooms; a drag pans while strokes are off and draws while they are on.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/screens/template_editor_model.h"
#include "features/generator/presentation/widgets/photo_mapping.h"
#include "platform/ui/photo_canvas.h"

class QAbstractButton;
class QPainter;

namespace dorv::core {
class ClimberLoader;
}

namespace dorv::generator {

enum class HoldTool { dot = 0, draw, erase };

// A white disc with a 3 px ring in its colour, a soft shadow and an optional icon.
class DragKnob final : public QWidget {
  Q_OBJECT
 public:
  DragKnob(QColor colour, QString icon, double diameter, QWidget* parent = nullptr);
  void set(QColor colour, QString icon, double diameter);
  double diameter() const { return diameter_; }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor colour_;
  QString icon_;
  double diameter_;
};

// A row as narrow as its content: a 14 x 14 disc in the colour at 30 % with a 2.5 px ring, a
// 5 px gap and the text at 13 px.
class TemplateLegend final : public QWidget {
  Q_OBJECT
 public:
  TemplateLegend(QColor colour, QString text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor colour_;
  QString text_;
};

// One handle of the current step: where it sits, how it looks and what a drag does with the
// normalized point where its centre should now be (not clamped).
struct TemplateHandleSpec {
  QString name;  // its object name
  QPointF at;    // normalized
  QColor colour;
  QString icon;
  double size = 26;
  std::function<void(QPointF)> drag;
};

// Which gestures on the photo reach an operation, by the routing table.
struct CanvasGestures {
  enum class Tap { none, hold, erase, easyGrip, hardGrip };
  Tap tap = Tap::none;
  bool longPress = false;
  bool strokes = false;

  // `areaDrawing`: the zones step edits a zone in area mode that is being drawn (again or first).
  static CanvasGestures of(bool editable, TemplateStep step, HoldTool tool, bool photoOnly, bool areaDrawing);
  bool operator==(const CanvasGestures&) const = default;
};

// The editing operations the canvas routes gestures to; each may be empty.
struct CanvasOperations {
  std::function<void(CanvasGestures::Tap, QPointF photoLocal)> tap;
  std::function<void(QPointF photoLocal)> grab;
  std::function<void(QPointF photoLocal)> moveGrabbed;
  std::function<void()> drop;
  // A finished stroke, flat normalized x, y pairs.
  std::function<void(const Polygon& stroke)> strokeDone;
};

// Paints over the photo in screen space (the template overlay).
using CanvasOverlay = std::function<void(QPainter& painter, const PhotoMapping& mapping, QSize size)>;

// The overlay in two parts. `layer` is kept as a picture at the device's pixel size and drawn
// again only when what it shows changes: the template's drawing, the step, the photo-only switch,
// the zoom or pan, the canvas size, the pixel ratio or `layerKey` (what else the layer depends on,
// such as the zone being edited). `live` is painted over it on every frame (the line being drawn,
// the grabbed hold); handles are widgets over both.
//
// `loose` names the hold the layer leaves out (`live` paints it): its moves leave the layer as it
// is. When only the holds or the loose hold changed, `patch` may bring the kept layer up to date
// from the template and loose hold it was drawn with, repainting what changed (false: it could
// not, and the layer is drawn anew).
struct CanvasOverlayParts {
  CanvasOverlay layer;
  CanvasOverlay live;
  std::function<QString()> layerKey;
  std::function<std::optional<int>()> loose;
  std::function<bool(QPainter& painter, const PhotoMapping& mapping, QSize size, const WallTemplate& before,
                     std::optional<int> looseBefore)>
      patch;
};

class TemplateCanvas final : public QWidget, public platform::ui::PhotoCanvasOwner {
  Q_OBJECT
 public:
  static constexpr double kMargin = 8;
  static constexpr double kMinScale = 1;
  static constexpr double kMaxScale = 10;
  static constexpr int kTouchArea = 56;
  static constexpr double kStrokeStepSquared = 0.000004;

  explicit TemplateCanvas(QWidget* parent = nullptr);
  ~TemplateCanvas() override;

  // The photo rectangle in a box of `size` for a photo of `aspect` (width / height; 0.75 when
  // unknown): the full width less 16, or the full height less 16 when that is too tall; centred.
  static QRectF photoRectIn(QSizeF size, double aspect);

  // What is shown: the template, the photo's bytes when this screen holds them, the step and the
  // state of the hold steps.
  struct Inputs {
    const WallTemplate* tpl = nullptr;
    std::optional<QByteArray> photoBytes;
    TemplateStep step = TemplateStep::photo;
    bool editable = false;
    HoldTool tool = HoldTool::dot;
    bool hideHolds = false;
    bool areaDrawing = false;
    bool busy = false;
  };
  void set(const Inputs& inputs);
  void setHandles(const QList<TemplateHandleSpec>& handles);
  void setOperations(CanvasOperations operations) { operations_ = std::move(operations); }
  void setOverlay(CanvasOverlayParts overlay);
  // How often the overlay's layer was drawn into its picture, and how often a change of holds was
  // repainted into the kept picture instead.
  int layerBuilds() const { return layer_.builds; }
  int layerPatches() const { return layer_.patches; }
  // The photo-only switch was pressed.
  std::function<void()> onTogglePhotoOnly;
  // The photo rectangle moved or changed its size (a new layout), after the handles were placed
  // again at their normalized points.
  std::function<void()> onPhotoRectChanged;

  platform::ui::PhotoCanvas* view() const { return view_; }
  QRectF photoRect() const { return photoRect_; }
  PhotoMapping mapping() const;
  CanvasGestures gestures() const { return gestures_; }
  bool photoOnly() const;
  // The stroke being drawn (flat normalized x, y), none when there is none.
  const std::optional<Polygon>& stroke() const { return stroke_; }
  int pointers() const { return pointers_; }
  // Drops the stroke and forgets the pointers (another zone or tool).
  void resetStroke();
  void resetZoom();
  // The photo as it is painted; null while it loads or when it cannot be read.
  const QImage& photo() const { return photo_; }
  QList<QWidget*> handleWidgets() const;
  // The grab offset of the handle being dragged, in canvas pixels.
  QPointF dragOffset() const { return dragOffset_; }

  // PhotoCanvasOwner
  bool canvasPress(const platform::ui::CanvasPointer& p) override;
  void canvasMove(const platform::ui::CanvasPointer& p) override;
  void canvasRelease(const platform::ui::CanvasPointer& p) override;
  void canvasCancel(const platform::ui::CanvasPointer& p) override;
  void canvasTap(const platform::ui::CanvasPointer& p) override;
  bool canvasLongPress(const platform::ui::CanvasPointer& p) override;
  void canvasLongPressMove(const platform::ui::CanvasPointer& p) override;
  void canvasLongPressEnd(const platform::ui::CanvasPointer& p) override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  class Handle;
  friend class Handle;
  void layoutPhoto();
  void placeHandles();
  void loadPhoto();
  void paintContent(QPainter& painter);
  QPointF photoLocal(QPointF content) const { return content - photoRect_.topLeft(); }
  QPointF norm(QPointF content) const;
  bool onPhoto(QPointF content) const { return photoRect_.contains(content); }
  void strokeDown(QPointF content);
  void strokeMove(QPointF content);
  void strokeUp();
  void updateGestures();
  // The canvas point of a global position; none while the canvas is not laid out.
  std::optional<QPointF> canvasLocal(QPoint global) const;

  platform::ui::PhotoCanvas* view_;
  QAbstractButton* photoOnlyButton_;
  QWidget* veil_;
  core::ClimberLoader* loader_;
  QList<Handle*> handles_;
  CanvasOperations operations_;
  CanvasOverlayParts overlay_;
  // The overlay's layer as last drawn, and what it was drawn from.
  struct LayerCache {
    QImage picture;
    std::optional<WallTemplate> tpl;
    TemplateStep step = TemplateStep::photo;
    bool photoOnly = false;
    PhotoMapping mapping;
    QSize size;
    qreal ratio = 0;
    QString key;
    std::optional<int> loose;
    int builds = 0;
    int patches = 0;
  };
  enum class LayerState { current, holdsChanged, stale };
  LayerState layerState(qreal ratio) const;
  void buildLayer(qreal ratio);
  bool patchLayer();
  std::optional<int> looseHold() const { return overlay_.loose ? overlay_.loose() : std::nullopt; }
  LayerCache layer_;
  CanvasGestures gestures_;
  std::optional<WallTemplate> tpl_;
  TemplateStep step_ = TemplateStep::photo;
  bool editable_ = false;
  HoldTool tool_ = HoldTool::dot;
  bool hideHolds_ = false;
  bool areaDrawing_ = false;
  QString photoUrl_;
  std::optional<QByteArray> photoBytes_;
  QImage photo_;
  quint64 photoGeneration_ = 0;
  QRectF photoRect_;
  std::optional<Polygon> stroke_;
  int pointers_ = 0;
  QPointF dragOffset_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::generator
