// The hold editor over one photo of a route: the photo at its own aspect ratio, zoomed 1 to 6 and
// panned on a PhotoCanvas, with the marked holds, the detected outlines and the lasso stroke
// drawn over it in cached layers. A tap adds, retypes, resizes or removes a hold or adopts a
// detected one; a long press drags a hold under a 2x magnifier; the lasso traces a hold's
// outline; an undo button takes back up to 60 changes. The editor owns no holds: every change
// goes to `onChanged` as the photo's complete new list, and the owner builds it again with it.
//
// While a pointer is down, the scroll view around the editor does not scroll; a watchdog gives the
// scroll back 2.5 s after the last pointer event should a release get lost. A back request while
// zoomed resets the zoom instead of leaving.
#pragma once

#include "core/photo_look/photo_look.h"
#include "core/widgets/network_images.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/hold_tool_choice.h"
#include "features/routes/domain/editor/hold_edit_model.h"
#include "features/routes/presentation/editor/photo_route_editor_controller.h"
#include "features/routes/presentation/editor/hold_editor_painters.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/ui/photo_canvas.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTransform>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace dorv::core {
class ShownWidthDecode;
}
namespace dorv::platform::device {
class Haptics;
}
namespace dorv::platform::router {
class PopScope;
}
namespace dorv::platform::ui {
class Scrollable;
}

namespace dorv::routes::editor {

class PhotoRouteEditor final : public platform::state::ConsumerWidget, private platform::ui::PhotoCanvasOwner {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kScrollWatchdog{2500};
  static constexpr double kCornerRadius = 20;
  static constexpr int kButtonInset = 8;
  // In a scrolling page the photo is never taller than the page's visible height less this room
  // (for the type chooser above it or the tool bar below), nor lower than kMinFitHeight: the whole
  // photo with its four corner buttons can be seen at once. A photo made lower this way is as
  // wide as its aspect ratio gives, centred.
  static constexpr int kFitRoom = 96;
  static constexpr int kMinFitHeight = 240;

  struct Params {
    std::optional<QString> file;      // a new, local photo
    std::optional<QString> imageUrl;  // a stored photo, when there is no file
    PhotoRouteEditorController* controller = nullptr;
    bool marking = true;
    bool lasso = false;
    // The crop of the shown photo; the crop button stays dimmed and ignores taps until it ends.
    std::function<platform::async::Task<void>()> onCrop;
    QList<RoutePoint> points;
    HoldType holdType = HoldType::movement;
    HoldMarkerSize holdSize = HoldMarkerSize::medium;
    std::function<void(QList<RoutePoint>)> onChanged;
    // Marks with the tool its owner's bar and chooser show: its type and size, the lasso; the
    // loupe only moves and zooms the photo.
    void markWith(const HoldToolChoice& tool) {
      holdType = tool.type;
      holdSize = tool.editorSize();
      marking = tool.marking();
      lasso = tool.lasso;
    }
    // The button of the crop slot (bottom right); by default the photo crop button.
    std::function<QWidget*(std::function<void()> onCrop)> cropButton;
    // Where the owner's pinned tools end over the top of the scrolling page (a y in global
    // coordinates), none while nothing is pinned there: the photo's buttons stay below it.
    std::function<std::optional<int>()> coveredDownTo;
  };

  explicit PhotoRouteEditor(Params params, QWidget* parent = nullptr);
  ~PhotoRouteEditor() override;

  // The owner's new parameters (its next build).
  void setParams(Params params);
  const Params& params() const { return params_; }

  platform::ui::PhotoCanvas* canvas() const { return canvas_; }
  // The photo's own pixel size (from its file's header), none while it loads.
  std::optional<QSize> photoSize() const { return photoSize_; }
  // The width the photo in memory was decoded at (0 before its first decode).
  int decodedPhotoWidth() const { return photo_.width(); }
  double scale() const;
  bool zoomed() const { return zoomed_; }
  bool overlayVisible() const { return overlayVisible_; }
  bool overlapsHighlighted() const { return overlapsOn_; }
  const editor::HoldEditSession& session() const { return session_; }
  QWidget* magnifier() const;
  // How often what the hold layer shows changed since creation (holds, the dragged hold, the
  // overlaps, the zoom or the size); moving the dragged hold changes none of it.
  int layerRecordings() const { return recordings_; }
  // How often the hold layer was drawn into the canvas's pixmap of it (at the canvas's device size
  // and transform): a paint that changes no hold, no zoom or pan and no size draws none.
  int layerRenders() const { return layerRenders_; }
  // How often a zoomed paint drew the part in view at the zoom's resolution, and how many of those
  // parts were made (each from the photo decoded once, on a worker).
  int detailDraws() const { return detailDraws_; }
  int detailBuilds() const { return detailBuilds_; }
  // The zoom waits this long for the view to settle before the detail is made.
  static constexpr std::chrono::milliseconds kDetailDelay{120};
  // How often the photo was put through the photo look (once per photo, size and look: never by a
  // repaint), and whether the photo on the canvas is the looked one of the current look.
  int lookProcessings() const { return lookProcessings_; }
  bool photoLookShown() const;

  void stepZoom();
  void resetZoom();
  void undo();

  // Where the photo lies in the editor (all of it, unless the photo is fitted to a short page).
  QRect photoRect() const;
  // Moves the photo's buttons into the part of the photo that can be seen: inside the scrolling
  // page's view and below the owner's pinned tools, never out of the photo (the owner calls it when
  // its pinned tools come or go; the page's scrolling calls it by itself).
  void keepButtonsInView();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Magnifier;
  friend class Magnifier;
  // What a looked photo was made from.
  struct LookKey {
    QSize pixels;
    int saturation = 0, sharpness = 0, shadows = 0, brightness = 0;
    std::uint64_t photo = 0;  // the load generation
    bool operator==(const LookKey&) const = default;
  };

  // The part of the photo in view at the zoom's resolution, made on a worker from the decoded photo.
  struct DetailKey {
    QRect source;    // in photo pixels
    QSize pixels;    // on the screen
    QRectF content;  // where it lies, in laid-out coordinates
    LookKey look;
    bool operator==(const DetailKey&) const = default;
  };

  // PhotoCanvasOwner
  bool canvasPress(const platform::ui::CanvasPointer& p) override;
  void canvasMove(const platform::ui::CanvasPointer& p) override;
  void canvasRelease(const platform::ui::CanvasPointer& p) override;
  void canvasCancel(const platform::ui::CanvasPointer& p) override;
  void canvasTap(const platform::ui::CanvasPointer& p) override;
  bool canvasLongPress(const platform::ui::CanvasPointer& p) override;
  void canvasLongPressMove(const platform::ui::CanvasPointer& p) override;
  void canvasLongPressEnd(const platform::ui::CanvasPointer& p) override;

  void attachController(PhotoRouteEditorController* controller);
  void detachController();
  void scheduleDetail();
  std::optional<DetailKey> wantedDetail() const;
  platform::async::Task<void> makeDetail(DetailKey key);
  void loadPhoto();
  platform::async::Task<void> loadPhotoAsync(std::uint64_t generation, QString key);
  // The photo, stored or a local file, is decoded at the width it is shown at: laid out, and zoomed
  // in, the zoomed width (once the zoom shows it well larger than the decoded one).
  void decodeLater();
  int shownWidth() const;
  platform::async::Task<QImage> decodeAt(int width) const;
  void photoDecoded(QImage image);
  void photoFailed();
  QString sourceKey() const;
  const QList<holddetect::ScannedHold>* scan() const;
  editor::HoldTool tool() const;
  QSizeF laidOut() const;
  std::optional<QPointF> normalized(QPointF content) const;
  QPointF normalizedClamped(QPointF content) const;
  void commit(QList<RoutePoint> next, editor::EditFeedback feedback);
  void feedback(editor::EditFeedback cue);
  void applyTool();
  void updateOverlaps();
  void reportStatus();
  void onTransformChanged();
  void zoomIntoTap(QPointF view);
  void lockPage();
  void releasePage();
  void armWatchdog();
  void placeButtons();
  void rebuildButtons();
  void layoutCanvas();
  void findPage();
  // The part of the photo inside the page's view and below the owner's pinned tools.
  QRect clearArea() const;
  // The content of the canvas in content coordinates (also drawn by the magnifier).
  void paintContent(QPainter& painter) const;
  // The photo at the laid-out size through the photo look, made on a worker when any of them changed.
  void applyPhotoLook();
  platform::async::Task<void> processPhotoLook(LookKey key);
  // Whether the kept hold layer shows the holds, dragged hold, overlaps, zoom and size of now.
  bool holdLayerCurrent() const;
  // The hold layer in canvas device pixels through the painter's transform, without the dragged
  // hold; drawn again when what it shows, the transform or the size changed.
  const QPixmap& holdLayerPixmap(const QPainter& painter) const;

  Params params_;
  editor::HoldEditSession session_;
  QPointer<PhotoRouteEditorController> controller_;
  platform::ui::PhotoCanvas* canvas_;
  detail::LassoStroke* stroke_;
  Magnifier* magnifier_;
  QWidget* lookButton_ = nullptr;
  QWidget* undoButton_ = nullptr;
  QWidget* resetButton_ = nullptr;
  QWidget* cropButton_ = nullptr;
  platform::router::PopScope* popScope_;

  std::optional<QSize> photoSize_;
  QImage photo_;
  mutable QPixmap photoPixmap_;  // the photo at the laid-out size
  bool photoFailed_ = false;
  std::uint64_t loadGeneration_ = 0;
  bool overlayVisible_ = true;
  bool zoomed_ = false;
  bool overlapsOn_ = false;
  std::shared_ptr<const QSet<int>> overlaps_ = std::make_shared<const QSet<int>>();
  QList<RoutePoint> overlapsFor_;
  QSizeF overlapsSize_;
  bool overlapsComputed_ = false;
  QSizeF lastLaidOut_;
  double dim_ = 0;
  bool focus_ = false;
  core::PhotoLook look_;
  std::optional<LookKey> lookStarted_;  // the latest processing asked for
  std::optional<LookKey> lookedKey_;    // what looked_ shows
  QImage looked_;
  mutable std::optional<LookKey> pixmapKey_;  // what photoPixmap_ shows; none: the plain photo
  int lookProcessings_ = 0;
  std::optional<QPointF> magnifierAt_;  // the finger in the editor while a hold is dragged

  QSet<int> pointers_;
  QPointer<platform::ui::Scrollable> lockedScroll_;
  QPointer<platform::ui::Scrollable> page_;  // the scrolling page the editor lies in, once shown
  bool lockedWasScrollable_ = true;
  platform::async::ScopedTimer watchdog_;

  // What the kept hold layer shows.
  struct HoldLayerKey {
    QList<RoutePoint> holds;
    std::optional<int> dragged;
    std::shared_ptr<const QSet<int>> overlaps;
    double scale = 0;
    QSizeF size;
  };
  mutable std::optional<HoldLayerKey> holdLayerKey_;
  mutable int recordings_ = 0;
  struct LayerPixmapKey {
    int recording = -1;
    QTransform transform;
    QSize pixels;
    qreal dpr = 1;
    bool operator==(const LayerPixmapKey&) const = default;
  };
  mutable LayerPixmapKey layerPixmapKey_;
  mutable QPixmap layerPixmap_;
  mutable int layerRenders_ = 0;
  mutable int detailDraws_ = 0;
  int detailBuilds_ = 0;
  QImage detail_;
  std::optional<DetailKey> detailKey_, detailWanted_;
  platform::async::ScopedTimer detailTimer_;
  mutable core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
  std::unique_ptr<core::ShownWidthDecode> decode_;
};

}  // namespace dorv::routes::editor
