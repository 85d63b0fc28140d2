/*
 * Edits the holds on one photo that can be zoomed and panned, and reports each edit to its owner
 * as a whole new list. setParams() brings in the points and the tool; gestures from the canvas go
 * to session_ or tapHolds, and a changed list leaves through commit(). The photo arrives in two
 * steps: its size fixes the layout, then its pixels are decoded for the shown width. The
 * controller mirrors the status and triggers actions from outside. While a pointer is down the
 * enclosing scroll view is locked, until the release or the watchdog frees it.
 */
#include "features/routes/presentation/editor/photo_route_editor.h"

#include "features/routes/presentation/editor/photo_crop_button.h"

#include "core/io/image_io.h"
#include "core/io/shown_width_decode.h"
#include "core/localization/app_localizations_x.h"
#include "core/photo_look/photo_adjust.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/photo_look/photo_look_panel.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "features/routes/domain/overlapping_holds.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"
#include "l10n/app_localizations_delegate.h"
#include "core/providers/device_providers.h"
#include "platform/device/haptics.h"
#include "platform/router/pop_scope.h"
#include "platform/async/worker.h"
#include "platform/router/router.h"
#include "platform/ui/blur.h"
#include "platform/ui/icon.h"
#include "platform/ui/scrollable.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

namespace dorv::routes::editor {

namespace {

constexpr int kLookButtonSize = 36;
constexpr double kMagnifierBorder = 3;

// feedback() returns on `none` before it gets here, so the default branch never plays a click for
// an edit without feedback.
platform::device::HapticCue cueOf(editor::EditFeedback f) {
  switch (f) {
    case editor::EditFeedback::lightImpact:
      return platform::device::HapticCue::lightImpact;
    case editor::EditFeedback::mediumImpact:
      return platform::device::HapticCue::mediumImpact;
    default:
      return platform::device::HapticCue::selectionClick;
  }
}

}  // namespace

// The 2x circle over the finger while a hold is dragged; it lets pointers through.
class PhotoRouteEditor::Magnifier final : public QWidget {
 public:
  explicit Magnifier(PhotoRouteEditor* editor) : QWidget(editor), editor_(editor) {
    setObjectName(QStringLiteral("holdMagnifier"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = int(editor::kMagnifierSize);
    setFixedSize(side + 2 * kShadowPad, side + 2 * kShadowPad);  // room for the shadow
    hide();
  }
  // The shadow's blur reaches about three standard deviations (sigma 6.3 for a blur of 10) below
  // its 4 px offset: the widget leaves that much room around the circle.
  static constexpr int kShadowPad = 24;
  static constexpr double kShadowBlur = 10;
  static constexpr double kShadowOpacity = 0.38;

 protected:
  void paintEvent(QPaintEvent*) override {
    // magnifierAt_ holds the finger's place in the editor's coordinates and is empty unless a hold
    // is being dragged.
    if (!editor_->magnifierAt_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = editor::kMagnifierSize;
    const QRectF circle(kShadowPad, kShadowPad, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    QColor shade(Qt::black);
    shade.setAlphaF(kShadowOpacity);
    // A circle is a square with round corners of half its side: the shadow comes from the cache of
    // rounded rectangles instead of a blur on every move of the finger.
    platform::ui::paintShadow(p, circle, side / 2, {shade, QPointF(0, 4), kShadowBlur, 0});
    p.save();
    p.setClipPath(clip);
    p.fillPath(clip, Qt::black);
    // The finger's spot of the canvas at the circle's centre, twice as large as on screen.
    const QPointF finger = *editor_->magnifierAt_ - QPointF(editor_->canvas_->pos());
    // The steps apply in the order written: the canvas's own zoom and pan, the finger to the
    // origin, the enlargement, then the origin to the circle's centre. At a magnification of 2, a
    // point 10 px to the right of the finger lands 20 px to the right of the centre.
    QTransform t = editor_->canvas_->transform();
    t *= QTransform::fromTranslate(-finger.x(), -finger.y());
    t *= QTransform::fromScale(editor::kMagnification, editor::kMagnification);
    t *= QTransform::fromTranslate(circle.center().x(), circle.center().y());
    // This replaces the painter's transform, but the clip keeps its place, because it was set
    // under the previous one.
    p.setTransform(t);
    editor_->paintContent(p);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, kMagnifierBorder));
    // The pen is centred on its path, so the ellipse is drawn half a pen width further in and the
    // ring stays inside the circle.
    p.drawEllipse(
        circle.adjusted(kMagnifierBorder / 2, kMagnifierBorder / 2, -kMagnifierBorder / 2, -kMagnifierBorder / 2));
  }

 private:
  PhotoRouteEditor* editor_;
};

// The order of the steps matters. session_ has its points and tool before rebuildButtons() and
// applyTool() read from it, and decode_ exists before loadPhoto() restarts it. The controller is
// attached before the load starts, so it follows the status from the beginning.
PhotoRouteEditor::PhotoRouteEditor(Params params, QWidget* parent)
    : ConsumerWidget(parent),
      params_(std::move(params)),
      canvas_(new platform::ui::PhotoCanvas(this)),
      stroke_(new detail::LassoStroke(this)),
      magnifier_(nullptr),
      popScope_(new platform::router::PopScope(this, true)) {
  setObjectName(QStringLiteral("photoRouteEditor"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  canvas_->setOwner(this);
  canvas_->setScaleLimits(editor::kMinScale, editor::kMaxScale);
  canvas_->setBoundaryMargin(0);
  // The canvas gets its timers from the shared scheduler; the function returned here cancels the
  // one just started.
  canvas_->setTimerStarter([](int ms, std::function<void()> fire) -> std::function<void()> {
    platform::async::Scheduler& s = platform::async::defaultScheduler();
    const platform::async::TimerId id = s.after(std::chrono::milliseconds(ms), std::move(fire));
    return [&s, id] { s.cancel(id); };
  });
  canvas_->setContentPainter([this](QPainter& p) { paintContent(p); });
  connect(canvas_, &platform::ui::ZoomPanView::transformChanged, this, [this] { onTransformChanged(); });
  connect(stroke_, &detail::LassoStroke::changed, canvas_, qOverload<>(&QWidget::update));
  // Created after the canvas, so it stacks above it.
  magnifier_ = new Magnifier(this);
  decode_ = std::make_unique<core::ShownWidthDecode>(
      this, core::ShownWidthDecode::Hooks{.shownWidth = [this] { return shownWidth(); },
                                          .load = [this](int width) { return decodeAt(width); },
                                          .decoded = [this](QImage image) { photoDecoded(std::move(image)); },
                                          .failed = [this] { photoFailed(); }});
  // A back action that was refused while the photo is zoomed resets the zoom instead of leaving
  // the page.
  popScope_->setOnPopInvoked([this](bool didPop, const std::any&) {
    if (!didPop && zoomed_) resetZoom();
  });
  // Ctrl+Z does what the undo button does.
  core::addPageShortcut(this, QKeySequence::Undo, [this] {
    if (session_.history().canUndo()) undo();
  });
  session_.setPoints(params_.points);
  session_.setTool(tool());
  rebuildButtons();
  applyTool();
  attachController(params_.controller);
  loadPhoto();
}

// The lifetime ends first, so tasks and timers that come later find a dead token. decode_ goes
// early because its hooks call into this object. releasePage() gives the scroll view its scrolling
// back when the editor is destroyed in the middle of a gesture.
PhotoRouteEditor::~PhotoRouteEditor() {
  lifetime_.end();
  decode_.reset();
  watchdog_.cancel();
  releasePage();
  detachController();
}

QWidget* PhotoRouteEditor::magnifier() const { return magnifier_; }

double PhotoRouteEditor::scale() const { return canvas_->scale(); }

editor::HoldTool PhotoRouteEditor::tool() const {
  return {params_.marking, params_.lasso, params_.holdType, params_.holdSize};
}

// Identifies the shown photo; setParams() reloads when it changes. A file takes precedence over a
// URL, and loadPhotoAsync() and decodeAt() have to keep the same precedence, or key and picture
// would not match.
QString PhotoRouteEditor::sourceKey() const {
  if (params_.file) return *params_.file;
  if (params_.imageUrl) return *params_.imageUrl;
  return {};
}

// Null without a controller or while scans are hidden; canvasTap() then works with an empty list.
const QList<holddetect::ScannedHold>* PhotoRouteEditor::scan() const {
  if (!controller_ || !controller_->scansVisible()) return nullptr;
  return controller_->scanFor(sourceKey());
}

// The old key and controller are taken before params_ is replaced, since both comparisons need
// them. Another photo resets the zoom, the history, the size and the pixels before it is loaded;
// new points or another tool for the same photo leave the loaded picture and the zoom alone.
void PhotoRouteEditor::setParams(Params params) {
  const QString oldKey = sourceKey();
  PhotoRouteEditorController* oldController = params_.controller;
  params_ = std::move(params);
  session_.setPoints(params_.points);
  session_.setTool(tool());
  applyTool();
  if (params_.controller != oldController) {
    detachController();
    attachController(params_.controller);
  }
  if (sourceKey() != oldKey) {
    resetZoom();
    session_.clearHistory();
    if (controller_) controller_->updateCanUndo(false);
    photoSize_.reset();
    photo_ = {};
    photoPixmap_ = {};
    photoFailed_ = false;
    updateGeometry();
    reportStatus();
    loadPhoto();
  }
  rebuildButtons();
  widgetRef().scheduleRefresh();
  canvas_->update();
}

// Reads the session's drag and the tool in params_, so it has to run again after a new tool, at
// the start of a drag and at its end.
void PhotoRouteEditor::applyTool() {
  // Panning stops while a hold is dragged or the lasso is on; pinching only while dragging.
  const bool dragging = session_.draggedIndex().has_value();
  canvas_->setDragToOwner(dragging || tool().lassoOn());
  canvas_->setPinchEnabled(!dragging);
}

void PhotoRouteEditor::attachController(PhotoRouteEditorController* controller) {
  controller_ = controller;
  if (!controller_) return;
  connect(controller_, &PhotoRouteEditorController::changed, this, [this] {
    widgetRef().scheduleRefresh();
    canvas_->update();
  });
  const platform::async::AliveToken alive = lifetime_.token();
  // The controller stores this callback, so the token is checked before `this` is used. A hidden
  // editor ignores the call.
  controller_->onOpenModuleInfo = [this, alive] {
    if (!alive || !isVisible()) return;
    if (const auto open = holdDetectionOf(this).openModuleInfo) return open(this);
    if (platform::router::Router* router = platform::router::Router::of(this))
      router->push(QStringLiteral("/hold-module"));
  };
  controller_->attach(
      [this] {
        // Marking overlaps can be switched on only when there are some; switching it off always
        // works.
        overlapsOn_ = !overlapsOn_ && !overlaps_->isEmpty();
        reportStatus();
        canvas_->update();
      },
      [this] {
        overlayVisible_ = !overlayVisible_;
        if (controller_) controller_->updateOverlayVisible(overlayVisible_);
        canvas_->update();
      },
      [this] { stepZoom(); }, overlayVisible_, this);
  controller_->updateCanUndo(session_.history().canUndo());
}

// controller_ is null after the first call, so a second one does nothing.
void PhotoRouteEditor::detachController() {
  if (!controller_) return;
  disconnect(controller_, nullptr, this, nullptr);
  controller_->detach(this);
  controller_ = nullptr;
}

// Each load takes a new number, and loadPhotoAsync() compares it after its awaits. When load 5
// starts before load 4 has answered, the late answer of 4 is dropped.
void PhotoRouteEditor::loadPhoto() {
  const std::uint64_t generation = ++loadGeneration_;
  decode_->restart();
  platform::async::detach(loadPhotoAsync(generation, sourceKey()));
}

// `key` is taken by value, because a reference parameter of a coroutine could dangle after the
// first suspension.
platform::async::Task<void> PhotoRouteEditor::loadPhotoAsync(std::uint64_t generation, QString key) {
  const platform::async::AliveToken alive = lifetime_.token();
  QSize size;
  try {
    // The photo's shape from its file's header; the photo is decoded once laid out.
    if (params_.file) {
      size = co_await core::fileImageSize(*params_.file);
    } else if (params_.imageUrl) {
      const QUrl url = core::cachedImageProvider(*params_.imageUrl).url;
      const int hint = core::deviceWidthOf(this);
      core::ImageLoader* loader = co_await loader_.resolve(this, alive);
      if (!alive) co_return;
      size = co_await loader->size(url, hint);
    }
  } catch (...) {
    // A failure becomes an empty size instead of calling photoFailed() here, so that an outdated
    // load cannot mark the current photo as broken.
    size = {};
  }
  // Loads finish out of order: only the latest one for the photo still shown counts.
  if (!alive || generation != loadGeneration_) co_return;
  if (size.isEmpty()) {
    photoFailed();
    co_return;
  }
  if (key != sourceKey()) co_return;
  photo_ = {};
  photoPixmap_ = {};
  photoSize_ = size;
  updateGeometry();
  if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->invalidate();
  // The parent's layout would take up the new height only in a later event. Resizing now lets
  // layoutCanvas() work with the photo's own shape at once.
  resize(width(), heightForWidth(width()));
  layoutCanvas();  // the size may be the placeholder's, with the photo's box another
  widgetRef().scheduleRefresh();
  canvas_->update();
  // Comes last, because shownWidth() needs both the photo's size and the canvas's layout.
  decodeLater();
}

void PhotoRouteEditor::photoFailed() {
  // The placeholder turns into the broken-image state; a spinner would wait for good.
  photoSize_.reset();
  photoFailed_ = true;
  widgetRef().scheduleRefresh();
  update();
}

void PhotoRouteEditor::decodeLater() {
  if ((params_.file || params_.imageUrl) && photoSize_) decode_->later();
}

// The width to decode for in device pixels, or 0 while nothing is laid out. A canvas 400 px wide
// at scale 2 asks for 800 px times the device's pixel ratio, and a scale below 1 counts as 1. Qt
// sets WA_Resized once a widget has been given a size; before that, the default size would lead to
// a decode at the wrong width.
int PhotoRouteEditor::shownWidth() const {
  const QSizeF size = laidOut();
  if (!photoSize_ || size.isEmpty() || !testAttribute(Qt::WA_Resized)) return 0;
  return core::deviceWidthOf(canvas_, size.width() * std::max(1.0, scale()));
}

platform::async::Task<QImage> PhotoRouteEditor::decodeAt(int width) const {
  if (params_.file) return core::fileImage(*params_.file, width);
  return loader_.get(this).load(core::cachedImageProvider(params_.imageUrl.value_or(QString())).url, width);
}

void PhotoRouteEditor::photoDecoded(QImage image) {
  const bool first = photo_.isNull();
  photo_ = std::move(image);
  // A wider photo makes the same laid-out pixmap and look; only the zoomed detail gains from it.
  if (first) {
    photoPixmap_ = {};
    applyPhotoLook();
  }
  scheduleDetail();
  canvas_->update();
}

// Without a photo size the shape is 4:3, so a width of 400 gives 300. A photo of 3000 x 4000 at a
// width of 300 gives 400. Inside a scrolling page that height is limited to the page's height less
// kFitRoom, and the limit itself is never below kMinFitHeight.
int PhotoRouteEditor::heightForWidth(int width) const {
  if (!photoSize_ || photoSize_->width() <= 0) return int(std::round(width * 3.0 / 4.0));
  const int natural = int(std::round(width * double(photoSize_->height()) / double(photoSize_->width())));
  if (!page_) return natural;
  return std::min(natural, std::max(kMinFitHeight, page_->height() - kFitRoom));
}

QRect PhotoRouteEditor::photoRect() const {
  if (!photoSize_ || photoSize_->isEmpty() || height() <= 0) return rect();
  // The largest box of the photo's aspect ratio in the editor, centred across its width.
  const QSize box = photoSize_->scaled(size(), Qt::KeepAspectRatio);
  // A box at most 1 px narrower than the editor counts as rounding and fills it. Otherwise the
  // photo is centred: a 3:4 photo in an editor of 400 x 300 gives a box of 225 x 300 at x 87.
  if (box.width() >= width() - 1) return rect();
  return {(width() - box.width()) / 2, 0, box.width(), height()};
}

// The canvas's geometry comes first, because the rest depends on it: the laid-out pixmap is
// dropped and made anew for the new size, the buttons sit at the photo's corners, and overlaps are
// computed in laid-out pixels.
void PhotoRouteEditor::layoutCanvas() {
  const QRect box = photoRect();
  if (canvas_->geometry() != box) canvas_->setGeometry(box);
  canvas_->setContentSize(QSizeF(box.size()));
  photoPixmap_ = {};
  applyPhotoLook();
  placeButtons();
  updateOverlaps();
}

// Looks up the nearest enclosing scroll view once and keeps it. From then on heightForWidth()
// limits the height by the page, hence updateGeometry(), and scrolling or resizing the page moves
// the buttons.
void PhotoRouteEditor::findPage() {
  if (page_) return;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<platform::ui::Scrollable*>(w)) {
      page_ = scroll;
      connect(scroll, &platform::ui::Scrollable::positionChanged, this, [this] { placeButtons(); });
      scroll->installEventFilter(this);
      updateGeometry();
      return;
    }
}

// The part of the photo that lies in the page's view and below the global y that coveredDownTo
// returns. When none of it can be seen the whole photo is returned, so that placeButtons() still
// has a usable area.
QRect PhotoRouteEditor::clearArea() const {
  const QRect photo = photoRect();
  if (!page_) return photo;
  QRect view(mapFrom(page_, QPoint(0, 0)), page_->size());
  if (params_.coveredDownTo)
    if (const std::optional<int> covered = params_.coveredDownTo())
      view.setTop(std::max(view.top(), mapFromGlobal(QPoint(0, *covered)).y()));
  const QRect clear = photo & view;
  return clear.isEmpty() ? photo : clear;
}

void PhotoRouteEditor::keepButtonsInView() { placeButtons(); }

QSize PhotoRouteEditor::sizeHint() const { return {400, heightForWidth(400)}; }

QSizeF PhotoRouteEditor::laidOut() const {
  if (!photoSize_) return {};
  return canvas_->contentSize();
}

// A point outside the photo gives nothing, so a tap or long press beside it is ignored. Inside,
// (100, 150) on a layout of 400 x 300 gives (0.25, 0.5).
std::optional<QPointF> PhotoRouteEditor::normalized(QPointF content) const {
  const QSizeF s = laidOut();
  if (s.isEmpty()) return std::nullopt;
  if (content.x() < 0 || content.y() < 0 || content.x() > s.width() || content.y() > s.height()) return std::nullopt;
  return QPointF(content.x() / s.width(), content.y() / s.height());
}

// Unlike normalized(), this pulls an outside point to the nearest edge, so the lasso can go on
// when the finger runs off the photo.
QPointF PhotoRouteEditor::normalizedClamped(QPointF content) const {
  const QSizeF s = laidOut();
  return {std::clamp(content.x() / s.width(), 0.0, 1.0), std::clamp(content.y() / s.height(), 0.0, 1.0)};
}

void PhotoRouteEditor::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  layoutCanvas();
  decodeLater();
}

void PhotoRouteEditor::paintEvent(QPaintEvent*) {
  if (photoSize_) return;
  // The placeholder while the photo's size is unknown: black at 12 % and a small spinner arc.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  p.fillPath(box, QColor(0, 0, 0, int(255 * 0.12)));
  if (photoFailed_) {
    platform::ui::Icon(QStringLiteral("broken_image"), 48, QColor(0, 0, 0, 140)).paint(p, QRectF(rect()));
    return;
  }
  p.setPen(QPen(QColor(0, 0, 0, 110), 2, Qt::SolidLine, Qt::RoundCap));
  const QRectF spinner(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
  p.drawArc(spinner, 90 * 16, -270 * 16);
}

void PhotoRouteEditor::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  // The page must be held before an enclosing scroll view sees the press (it would take the drag
  // over): filters installed last see events first, so this one goes in after the scroll view's.
  canvas_->removeEventFilter(this);
  canvas_->installEventFilter(this);
  // The scroll view can be found only once the editor sits in its page, which the constructor
  // cannot count on.
  findPage();
}

bool PhotoRouteEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && event->type() == QEvent::Resize) {
    // A taller or shorter page fits the photo anew.
    updateGeometry();
    placeButtons();
  }
  if (watched == canvas_ && event->type() == QEvent::Wheel) {
    // In a scrolling form a mouse's wheel over the photo scrolls the form, as everywhere else on
    // the page; Ctrl with the wheel zooms the photo.
    bool inScrollingPage = false;
    for (QWidget* w = parentWidget(); w && !inScrollingPage; w = w->parentWidget())
      inScrollingPage = qobject_cast<platform::ui::Scrollable*>(w) != nullptr;
    // Set anew for each wheel event just before the canvas handles it, so an editor moved to
    // another parent behaves by its new surroundings.
    canvas_->setPlainWheelPassesOn(inScrollingPage);
  }
  // Only the first pointer locks the page. The event itself still goes on to the canvas, where
  // canvasPress() may ask for the lock again; lockPage() ignores a repeated call.
  if (watched == canvas_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) &&
      pointers_.isEmpty())
    lockPage();
  return ConsumerWidget::eventFilter(watched, event);
}

// Brings what depends on the watched look, the controller and the photo's size up to date. The
// canvas is visible only while photoSize_ is set, so code that sets or clears the size has to
// schedule a refresh.
void PhotoRouteEditor::refresh(platform::state::WidgetRef& ref) {
  PhotoRouteEditorController::BuildScope building;
  const core::PhotoLook look = ref.watch(core::photoLookProvider);
  dim_ = core::PhotoViewX::dimPercent(look.view) / 100.0;
  focus_ = look.focus;
  look_ = look;
  applyPhotoLook();
  scheduleDetail();
  if (controller_) {
    const auto catalogue = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(core::l10nOf(this).localeName()));
    controller_->bind(ref.container(), catalogue);
  }
  canvas_->setVisible(photoSize_.has_value());
  if (lookButton_) lookButton_->setVisible(photoSize_.has_value());
  updateOverlaps();
  if (controller_) controller_->updateCanLandscape(false);
  rebuildButtons();
  canvas_->update();
}

// refresh() and each new layout call this, so the overlaps are computed again only when the points
// or the laid-out size differ from the last time. While no photo is laid out, the last known size
// serves. When the last overlap disappears, the marking is switched off too.
void PhotoRouteEditor::updateOverlaps() {
  const QSizeF size = laidOut().isEmpty() ? lastLaidOut_ : laidOut();
  if (!laidOut().isEmpty()) lastLaidOut_ = laidOut();
  if (!size.isEmpty() && (!overlapsComputed_ || !sameList(overlapsFor_, params_.points) || overlapsSize_ != size)) {
    overlaps_ = std::make_shared<const QSet<int>>(overlappingHolds(params_.points, size));
    overlapsFor_ = params_.points;
    overlapsSize_ = size;
    overlapsComputed_ = true;
    if (overlaps_->isEmpty()) overlapsOn_ = false;
  }
  reportStatus();
}

void PhotoRouteEditor::reportStatus() {
  if (controller_) controller_->updateStatus(int(overlaps_->size()), overlapsOn_);
}

void PhotoRouteEditor::feedback(editor::EditFeedback cue) {
  if (cue == editor::EditFeedback::none) return;
  core::hapticsOf(this)->perform(cueOf(cue));
}

// Expects session_ to have recorded the edit already, hence canUndo is set to true without asking.
// params_.points is not touched here: the new list becomes the basis of the next tap only when
// setParams() brings it back.
void PhotoRouteEditor::commit(QList<RoutePoint> next, editor::EditFeedback cue) {
  feedback(cue);
  if (controller_) controller_->updateCanUndo(true);
  if (params_.onChanged) params_.onChanged(std::move(next));
  rebuildButtons();
}

// Does not go through commit(), which would announce another undo even after the last step has
// been taken back.
void PhotoRouteEditor::undo() {
  const std::optional<QList<RoutePoint>> last = session_.undo();
  if (!last) return;
  feedback(editor::EditFeedback::selectionClick);
  if (controller_) controller_->updateCanUndo(session_.history().canUndo());
  if (params_.onChanged) params_.onChanged(*last);
  rebuildButtons();
  widgetRef().scheduleRefresh();
}

// --- gestures ---------------------------------------------------------------------------------

bool PhotoRouteEditor::canvasPress(const platform::ui::CanvasPointer& p) {
  if (pointers_.isEmpty() && !lockedScroll_) lockPage();
  pointers_.insert(p.id);
  armWatchdog();
  // The pointer is in the set before it is counted, so the session sees 1 for the first finger and
  // 2 for a second one.
  session_.lassoDown(p.id, normalizedClamped(p.content), int(pointers_.size()));
  stroke_->setValue(session_.stroke());
  // The lasso's finger draws; it never pans.
  return tool().lassoOn() && pointers_.size() == 1;
}

void PhotoRouteEditor::canvasMove(const platform::ui::CanvasPointer& p) {
  // After the watchdog has cleared the set, moves of the lost pointer are ignored until the next
  // press.
  if (pointers_.isEmpty()) return;
  armWatchdog();
  if (session_.lassoMove(p.id, normalizedClamped(p.content), int(pointers_.size())))
    stroke_->setValue(session_.stroke());
}

void PhotoRouteEditor::canvasRelease(const platform::ui::CanvasPointer& p) {
  // The lasso's end runs before the tap of the same release.
  const editor::EditOutcome outcome = session_.lassoUp(p.id);
  stroke_->setValue(session_.stroke());
  pointers_.remove(p.id);
  if (pointers_.isEmpty()) {
    watchdog_.cancel();
    releasePage();
  }
  // Reported last, once the pointer is removed and the page is free, because onChanged runs the
  // owner's code, which may change this editor.
  if (outcome.points) commit(*outcome.points, outcome.feedback);
}

// A cancelled pointer ends as a released one does, a lasso result included, so the page is
// unlocked on this path too.
void PhotoRouteEditor::canvasCancel(const platform::ui::CanvasPointer& p) { canvasRelease(p); }

void PhotoRouteEditor::canvasTap(const platform::ui::CanvasPointer& p) {
  if (!params_.marking) return zoomIntoTap(p.view);
  const std::optional<QPointF> n = normalized(p.content);
  if (!n) return;
  static const QList<holddetect::ScannedHold> kNone;
  const QList<holddetect::ScannedHold>* scans = scan();
  editor::EditOutcome outcome =
      editor::tapHolds(params_.points, *n, laidOut(), scale(), scans ? *scans : kNone, tool());
  if (!outcome.points) return;
  // session_.commit() records the edit for undo before commit() hands the list to the owner.
  commit(session_.commit(std::move(*outcome.points)), outcome.feedback);
}

bool PhotoRouteEditor::canvasLongPress(const platform::ui::CanvasPointer& p) {
  if (!params_.marking) return false;
  const std::optional<QPointF> n = normalized(p.content);
  if (!n) return false;
  const editor::EditFeedback cue = session_.dragStart(*n, laidOut(), scale());
  // The press may have started no drag; returning false then leaves the magnifier hidden and the
  // tool as it was.
  if (!session_.draggedIndex()) return false;
  feedback(cue);
  // From the canvas's coordinates to the editor's, which differ when the photo is narrower than
  // the editor: with the canvas at x 87, a press at x 10 becomes 97.
  magnifierAt_ = p.view + QPointF(canvas_->pos());
  applyTool();
  rebuildButtons();
  const QPointF at = editor::magnifierTopLeft(*magnifierAt_, QSizeF(size()));
  // magnifierTopLeft gives the corner of the circle, and the widget begins kShadowPad before it: a
  // circle at x 100 needs the widget at 76.
  magnifier_->move(int(std::round(at.x())) - Magnifier::kShadowPad, int(std::round(at.y())) - Magnifier::kShadowPad);
  magnifier_->show();
  magnifier_->raise();
  canvas_->update();
  return true;
}

void PhotoRouteEditor::canvasLongPressMove(const platform::ui::CanvasPointer& p) {
  if (!session_.draggedIndex()) return;
  armWatchdog();
  const QSizeF s = laidOut();
  session_.dragMove(QPointF(p.content.x() / s.width(), p.content.y() / s.height()));
  magnifierAt_ = p.view + QPointF(canvas_->pos());
  const QPointF at = editor::magnifierTopLeft(*magnifierAt_, QSizeF(size()));
  magnifier_->move(int(std::round(at.x())) - Magnifier::kShadowPad, int(std::round(at.y())) - Magnifier::kShadowPad);
  magnifier_->update();
  canvas_->update();
}

void PhotoRouteEditor::canvasLongPressEnd(const platform::ui::CanvasPointer&) {
  // Must come first, because applyTool() and rebuildButtons() read the dragged index to give back
  // panning, pinching and the hidden buttons. The last rebuildButtons() serves a drag that changed
  // nothing and so never reaches commit().
  const editor::EditOutcome outcome = session_.dragEnd();
  magnifierAt_.reset();
  magnifier_->hide();
  applyTool();
  canvas_->update();
  if (outcome.points) commit(*outcome.points, outcome.feedback);
  rebuildButtons();
}

// Locks the nearest enclosing scroll view and remembers whether it could be scrolled, so
// releasePage() does not unlock one that was already locked by others. Without the early return, a
// second call would save the `false` that the first one had set.
void PhotoRouteEditor::lockPage() {
  if (lockedScroll_) return;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* scroll = qobject_cast<platform::ui::Scrollable*>(w)) {
      lockedScroll_ = scroll;
      lockedWasScrollable_ = scroll->isUserScrollable();
      scroll->setUserScrollable(false);
      return;
    }
  }
}

// Takes the pointer out before using it, so a second call does nothing. The QPointer is null if
// the scroll view has been destroyed meanwhile.
void PhotoRouteEditor::releasePage() {
  QPointer<platform::ui::Scrollable> scroll = std::exchange(lockedScroll_, nullptr);
  if (scroll) scroll->setUserScrollable(lockedWasScrollable_);
}

// Started anew by each press and move, so it fires only when a pointer is still counted but has
// been silent for kScrollWatchdog.
void PhotoRouteEditor::armWatchdog() {
  platform::async::Scheduler& s = platform::async::defaultScheduler();
  const platform::async::AliveToken alive = lifetime_.token();
  watchdog_ = platform::async::ScopedTimer(s, s.after(kScrollWatchdog, [this, alive] {
    if (!alive || pointers_.isEmpty()) return;
    // A lost release must not leave the page unscrollable.
    pointers_.clear();
    canvas_->forgetPointers();
    releasePage();
  }));
}

// --- overlay buttons --------------------------------------------------------------------------

void PhotoRouteEditor::rebuildButtons() {
  const bool dragging = session_.draggedIndex().has_value();
  // The buttons are made once; later calls only show, hide and place them. That is why each method
  // that changes the drag or the history can simply call this again.
  if (!lookButton_) {
    lookButton_ = new core::PhotoLookButton(kLookButtonSize, true, true, this);
    lookButton_->setObjectName(QStringLiteral("editorLookButton"));
  }
  if (!undoButton_) {
    undoButton_ = new core::PhotoOverlayButton(
        QStringLiteral("undo"), [this] { undo(); }, this);
    undoButton_->setObjectName(QStringLiteral("editorUndoButton"));
  }
  if (!resetButton_) {
    resetButton_ = new core::PhotoOverlayButton(
        QStringLiteral("zoom_out_map"), [this] { resetZoom(); }, this);
    resetButton_->setObjectName(QStringLiteral("editorZoomResetButton"));
  }
  // Made on the first call that finds onCrop set. The closure reads params_.onCrop at the time of
  // the tap, so a callback replaced by setParams() takes effect without a new button.
  if (!cropButton_ && params_.onCrop) {
    // By default the crop button, which runs one crop at a time: it is handed the crop itself, so it
    // stays busy until the crop has ended.
    auto crop = [this]() -> platform::async::Task<void> {
      if (!params_.onCrop) co_return;
      platform::async::Task<void> cropping = params_.onCrop();
      co_await cropping;
    };
    auto run = [crop] { platform::async::detach(crop()); };
    // A custom button gets a plain callback that starts the crop and returns at once;
    // PhotoCropButton gets the task itself and can wait for its end.
    cropButton_ = params_.cropButton ? params_.cropButton(run) : new PhotoCropButton(crop);
    // Qt hides a widget when its parent is set, so the setVisible() call below has to come after
    // this.
    cropButton_->setParent(this);
    if (cropButton_->objectName().isEmpty()) cropButton_->setObjectName(QStringLiteral("editorCropButton"));
  }
  const bool shown = photoSize_.has_value();
  lookButton_->setVisible(shown);
  undoButton_->setVisible(shown && !dragging && session_.history().canUndo());
  resetButton_->setVisible(shown && zoomed_);
  if (cropButton_) cropButton_->setVisible(shown && !dragging && bool(params_.onCrop));
  placeButtons();
}

void PhotoRouteEditor::placeButtons() {
  // At the photo's corners while the whole photo can be seen; otherwise at the corners of the part
  // that can, so the crop and zoom-reset buttons never wait below the fold and the pinned tools
  // never lie over the look and undo buttons.
  const QRect photo = photoRect();
  const QRect clear = clearArea();
  // A side's upper and lower button; where the part in view is too short for both, the lower one
  // goes under the upper one (or the upper one over it), never on top of it.
  auto placeSide = [&](QWidget* upper, QWidget* lower, bool right) {
    const auto sizeOf = [](QWidget* w) {
      const QSize s = w->size().isEmpty() ? w->sizeHint() : w->size();
      w->resize(s);
      return s;
    };
    // QRect::right() is left + width - 1, so the 1 is added to get the real edge; the same holds
    // for bottom() below.
    const auto x = [&](QSize s) {
      return right ? photo.right() + 1 - kButtonInset - s.width() : photo.left() + kButtonInset;
    };
    const int highest = photo.top() + kButtonInset;
    // Never less than `highest`, even when the photo is lower than the button: std::clamp needs
    // its lower bound to be no greater than its upper one.
    const auto lowestFor = [&](QSize s) { return std::max(highest, photo.bottom() + 1 - kButtonInset - s.height()); };
    std::optional<int> upperY;
    QSize upperSize;
    if (upper) {
      upperSize = sizeOf(upper);
      upperY = std::clamp(clear.top() + kButtonInset, highest, lowestFor(upperSize));
    }
    if (lower) {
      const QSize s = sizeOf(lower);
      const int lowest = lowestFor(s);
      int y = std::clamp(clear.bottom() + 1 - kButtonInset - s.height(), highest, lowest);
      // With an inset of 8, buttons of 36 px and only the top 60 px of a 400 px photo in view, the
      // upper button is at 8 and the lower one would be at 16. It moves to 8 + 36 + 8 = 52, partly
      // out of view but clear of the other.
      if (upperY && y < *upperY + upperSize.height() + kButtonInset) {
        y = std::min(*upperY + upperSize.height() + kButtonInset, lowest);
        // At the photo's lower end there is no room to move down. With only 340 to 400 in view,
        // the upper button starts at 348 and the lower one must stay at 356, so the upper one goes
        // up to 356 - 8 - 36 = 312.
        if (y < *upperY + upperSize.height() + kButtonInset)
          upperY = std::max(highest, y - kButtonInset - upperSize.height());
      }
      lower->move(x(s), y);
      lower->raise();
    }
    if (upper) {
      upper->move(x(upperSize), *upperY);
      upper->raise();
    }
  };
  // Hidden buttons are placed as well, so they are in position as soon as they are shown. The crop
  // button is null until there is a crop callback, and placeSide then skips it.
  placeSide(lookButton_, resetButton_, false);
  placeSide(undoButton_, cropButton_, true);
  // The buttons have just been raised, so the magnifier has to be raised after them to stay on
  // top.
  if (magnifier_) magnifier_->raise();
}

}  // namespace dorv::routes::editor
