/*
 * Shows a wall template's photo, paints the editor's overlay over it and turns pointer input into
 * calls on the operations it was given. set() copies its inputs into members, then reloads the
 * photo if needed, lays it out and derives the gesture table. The inner view calls back for
 * painting and pointers, so paintContent() and the canvas methods work from that stored state.
 * photoRect_ and mapping() tie drawing, handles and strokes together, which is why the layout must
 * be current before they are used. The overlay's costly part is cached as a picture and is reused,
 * patched or rebuilt according to layerState().
 */
#include "features/generator/presentation/widgets/template_canvas.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/network_images.h"
#include "features/generator/presentation/generator_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/device/image_picker.h"
#include "platform/ui/blur.h"
#include "platform/ui/icon.h"

namespace dorv::generator {

namespace {

constexpr double kPhotoRadius = 12;
constexpr double kKnobRing = 3;
constexpr QRgb kKnobShadow = kTemplateKnobShadow;
constexpr QRgb kVeil = kTemplateBusyVeil;
// layoutPhoto() uses the size and inset too when it looks for a free spot, so the switch and its
// placement change together.
constexpr int kSwitchSize = 40;
constexpr int kSwitchIcon = 20;
constexpr int kSwitchInset = 10;

// Coordinates are compared exactly, so the slightest move counts as a change and gets the hold
// repainted.
bool sameHold(const TemplateHold& a, const TemplateHold& b) {
  return a.x == b.x && a.y == b.y && a.grip == b.grip && a.size == b.size && a.outline == b.outline;
}

bool sameLine(const std::optional<ZoneLine>& a, const std::optional<ZoneLine>& b) { return a == b; }

// Whether two templates draw the same overlay apart from their holds: the photo, the profile, the
// reach and the zones.
bool sameDrawingButHolds(const WallTemplate& a, const WallTemplate& b) {
  // A difference found in this function forces a full rebuild of the layer. Anything else the
  // overlay draws from the template must be compared here, or the cached picture would keep
  // showing the old state.
  if (a.photoUrl != b.photoUrl || a.bounds != b.bounds) return false;
  if (a.reach.x != b.reach.x || a.reach.y != b.reach.y || a.reach.r != b.reach.r) return false;
  if (!sameLine(a.startLo, b.startLo) || !sameLine(a.startHi, b.startHi) || !(a.feet == b.feet) || !(a.top == b.top))
    return false;
  if (a.startArea != b.startArea || a.feetArea != b.feetArea || a.topArea != b.topArea) return false;
  // The counts must match before the loop, which indexes both lists with the same i.
  if (a.sections.size() != b.sections.size()) return false;
  for (qsizetype i = 0; i < a.sections.size(); ++i)
    if (a.sections[i].length != b.sections[i].length || a.sections[i].angleDeg != b.sections[i].angleDeg) return false;
  return true;
}

// Whether two templates hold the same holds. Lists shared between the two (the usual case: a copy)
// are not walked.
bool sameHolds(const WallTemplate& a, const WallTemplate& b) {
  if (a.holds.size() != b.holds.size()) return false;
  // QList shares its data between copies until one of them is written to, so equal data pointers
  // mean equal contents without comparing holds one by one.
  if (a.holds.constData() == b.holds.constData()) return true;
  for (qsizetype i = 0; i < a.holds.size(); ++i)
    if (!sameHold(a.holds[i], b.holds[i])) return false;
  return true;
}

// Decides both where the photo-only switch is shown and where hiding the holds has an effect.
bool isHoldStep(TemplateStep s) {
  return s == TemplateStep::holds || s == TemplateStep::easyHolds || s == TemplateStep::hardHolds;
}

// The round photo-only switch: black at 45 % with a white icon.
class PhotoOnlySwitch final : public QAbstractButton {
 public:
  explicit PhotoOnlySwitch(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("tedPhotoOnly"));
    setFixedSize(kSwitchSize, kSwitchSize);
    setCursor(Qt::PointingHandCursor);
  }
  void setOn(bool on) {
    on_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // An alpha of 115 out of 255 gives the 45 %.
    p.setBrush(QColor(0, 0, 0, 115));
    p.drawEllipse(QRectF(rect()));
    const QRectF icon((width() - kSwitchIcon) / 2.0, (height() - kSwitchIcon) / 2.0, kSwitchIcon, kSwitchIcon);
    platform::ui::Icon(on_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), kSwitchIcon, Qt::white)
        .paint(p, icon);
  }

 private:
  bool on_ = false;
};

}  // namespace

// ---- Knob and legend ----

DragKnob::DragKnob(QColor colour, QString icon, double diameter, QWidget* parent)
    : QWidget(parent), colour_(colour), icon_(std::move(icon)), diameter_(diameter) {
  // The knob is only a picture: presses pass through it to the Handle around it, which does the
  // dragging.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("dragKnob"));
}

void DragKnob::set(QColor colour, QString icon, double diameter) {
  colour_ = colour;
  icon_ = std::move(icon);
  diameter_ = diameter;
  update();
}

void DragKnob::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc((width() - diameter_) / 2.0, (height() - diameter_) / 2.0, diameter_, diameter_);
  QPainterPath path;
  path.addEllipse(disc);
  platform::ui::paintShadow(p, path, platform::ui::Shadow{QColor::fromRgba(kKnobShadow), QPointF(0, 1), 4, 0});
  p.setPen(QPen(colour_, kKnobRing));
  p.setBrush(Qt::white);
  // The pen is centred on the ellipse's edge, so the ellipse is inset by half the ring to keep the
  // ring inside the disc. With a diameter of 26 and a ring of 3 the ellipse is 23 wide, and the
  // ring covers the diameters from 20 to 26.
  p.drawEllipse(disc.adjusted(kKnobRing / 2, kKnobRing / 2, -kKnobRing / 2, -kKnobRing / 2));
  if (!icon_.isEmpty()) {
    // The icon takes 60 % of the disc: 15.6 px for a 26 px knob, requested as a 16 px icon and
    // painted into the 15.6 px square.
    const double s = diameter_ * 0.6;
    platform::ui::Icon(icon_, int(std::round(s)), colour_)
        .paint(p, QRectF(disc.center().x() - s / 2, disc.center().y() - s / 2, s, s));
  }
}

TemplateLegend::TemplateLegend(QColor colour, QString text, QWidget* parent)
    : QWidget(parent), colour_(colour), text_(std::move(text)) {
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The 14 and 5 add up to the 19 px at which paintEvent() starts the text. The 2 spare pixels keep
// the text rectangle wider than the text, so at this width nothing is elided.
QSize TemplateLegend::sizeHint() const { return {14 + 5 + fontMetrics().horizontalAdvance(text_) + 2, 20}; }

void TemplateLegend::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half the 2.5 px ring: 11.5 plus 2.5 makes the full 14 px, starting at the widget's
  // left edge.
  const QRectF disc(1.25, (height() - 14) / 2.0 + 1.25, 11.5, 11.5);
  QColor fill = colour_;
  fill.setAlphaF(0.3);
  p.setBrush(fill);
  p.setPen(QPen(colour_, 2.5));
  p.drawEllipse(disc);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  const QRectF text(19, 0, width() - 19, height());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             fontMetrics().elidedText(text_, Qt::ElideRight, int(text.width())));
}

// ---- Gestures ----

CanvasGestures CanvasGestures::of(bool editable, TemplateStep step, HoldTool tool, bool photoOnly, bool areaDrawing) {
  // Starts with no gestures at all; the cases below switch on what a step needs, so a step without
  // a case cannot edit through the photo.
  CanvasGestures g;
  if (!editable) return g;
  switch (step) {
    case TemplateStep::holds:
      // While the holds are hidden no gesture may change them, since the user would be editing
      // what is not on screen.
      if (photoOnly) return g;
      if (tool == HoldTool::dot) {
        g.tap = Tap::hold;
        g.longPress = true;
      } else if (tool == HoldTool::erase) {
        g.tap = Tap::erase;
      } else {
        g.strokes = true;
      }
      return g;
    case TemplateStep::easyHolds:
      if (!photoOnly) g.tap = Tap::easyGrip;
      return g;
    case TemplateStep::hardHolds:
      if (!photoOnly) g.tap = Tap::hardGrip;
      return g;
    case TemplateStep::zones:
      // Outside area drawing, strokes stay off so that a drag still pans the photo.
      g.strokes = areaDrawing;
      return g;
    default:
      return g;
  }
}

// ---- Handles ----

// A 56 x 56 touch area centred on its point that takes drags for itself, the knob in its centre.
class TemplateCanvas::Handle final : public QWidget {
 public:
  Handle(TemplateCanvas* canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
    setFixedSize(kTouchArea, kTouchArea);
    setCursor(Qt::SizeAllCursor);
    knob_ = new DragKnob(QColor(), QString(), 26, this);
    knob_->setGeometry(rect());
  }
  // Leaves dragging_ and the grab offset alone, so a drag goes on when the handles are set again
  // with new positions.
  void set(const TemplateHandleSpec& spec) {
    spec_ = spec;
    setObjectName(spec.name);
    knob_->set(spec.colour, spec.icon, spec.size);
  }
  const TemplateHandleSpec& spec() const { return spec_; }
  DragKnob* knob() const { return knob_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const std::optional<QPointF> at = canvas_->canvasLocal(e->globalPosition().toPoint());
    const QPointF centre = canvas_->mapping().toScreen(spec_.at.x(), spec_.at.y());
    // Remembers how far from the centre the handle was grabbed, so it does not jump under the
    // pointer. Grabbed at (110, 100) with its centre at (100, 100), the offset is (10, 0); a move
    // to (150, 100) then reports the centre as (140, 100), converted to a normalized point.
    canvas_->dragOffset_ = at ? *at - centre : QPointF();
    dragging_ = true;
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_) return;
    const std::optional<QPointF> at = canvas_->canvasLocal(e->globalPosition().toPoint());
    if (!at || !spec_.drag) return;
    spec_.drag(canvas_->mapping().toNormalized(*at - canvas_->dragOffset_));
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

 private:
  TemplateCanvas* canvas_;
  DragKnob* knob_;
  TemplateHandleSpec spec_;
  bool dragging_ = false;
};

// ---- The canvas ----

TemplateCanvas::TemplateCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tedCanvas"));
  view_ = new platform::ui::PhotoCanvas(this);
  view_->setObjectName(QStringLiteral("tedCanvasView"));
  view_->setOwner(this);
  view_->setScaleLimits(kMinScale, kMaxScale);
  view_->setContentPainter([this](QPainter& p) { paintContent(p); });
  // Lets the view run its timers on the app's scheduler. The returned function cancels the timer
  // by its id.
  view_->setTimerStarter([](int ms, std::function<void()> fire) -> std::function<void()> {
    platform::async::Scheduler& s = platform::async::defaultScheduler();
    const platform::async::TimerId id = s.after(std::chrono::milliseconds(ms), std::move(fire));
    return [id] { platform::async::defaultScheduler().cancel(id); };
  });
  // The overlay is painted in screen space, so a zoom or pan has to repaint it with the new
  // mapping.
  connect(view_, &platform::ui::ZoomPanView::transformChanged, this, [this] { view_->update(); });

  auto* photoOnly = new PhotoOnlySwitch(this);
  photoOnlyButton_ = photoOnly;
  photoOnly->hide();
  // The click only reports the wish. The switch changes its look when the owner passes the new
  // hideHolds to set().
  connect(photoOnly, &QAbstractButton::clicked, this, [this] {
    if (onTogglePhotoOnly) onTogglePhotoOnly();
  });

  veil_ = new QWidget(this);
  veil_->setObjectName(QStringLiteral("tedBusyVeil"));
  veil_->setAutoFillBackground(true);
  QPalette pal = veil_->palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(kVeil));
  veil_->setPalette(pal);
  auto* veilLayout = new QGridLayout(veil_);
  loader_ = new core::ClimberLoader(56, veil_);
  veilLayout->addWidget(loader_, 0, 0, Qt::AlignCenter);
  veil_->hide();
}

// Ends the token that a running photo load checks, so a load finishing later does not touch the
// destroyed canvas.
TemplateCanvas::~TemplateCanvas() { lifetime_.end(); }

QRectF TemplateCanvas::photoRectIn(QSizeF size, double aspect) {
  const double a = aspect > 0 ? aspect : 0.75;
  double w = size.width() - 2 * kMargin;
  double h = w / a;
  if (h > size.height() - 2 * kMargin) {
    h = size.height() - 2 * kMargin;
    w = a * h;
  }
  // A box smaller than its two margins would give negative sides; they become an empty rectangle
  // instead.
  w = std::max(0.0, w);
  h = std::max(0.0, h);
  return QRectF((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

void TemplateCanvas::set(const Inputs& in) {
  const QString url = in.tpl ? in.tpl->photoUrl : QString();
  // Compared with the members before they are overwritten below. The photo is loaded again when
  // its URL changes or when its bytes appear or go away.
  const bool newPhoto = url != photoUrl_ || (in.photoBytes.has_value() != photoBytes_.has_value());
  // The template is copied, so the caller's pointer has to be valid only during this call.
  tpl_ = in.tpl ? std::optional<WallTemplate>(*in.tpl) : std::nullopt;
  step_ = in.step;
  editable_ = in.editable;
  tool_ = in.tool;
  hideHolds_ = in.hideHolds;
  areaDrawing_ = in.areaDrawing;
  photoBytes_ = in.photoBytes;
  photoUrl_ = url;
  // From here on the steps read the members just stored: loading needs the URL and bytes, the
  // layout the template's photo size, and the gestures the step and tool.
  if (newPhoto) loadPhoto();
  layoutPhoto();
  updateGestures();
  auto* toggle = static_cast<PhotoOnlySwitch*>(photoOnlyButton_);
  toggle->setVisible(isHoldStep(step_));
  toggle->setOn(photoOnly());
  const auto& l = core::l10nOf(this);
  toggle->setToolTip(photoOnly() ? l.tedShowHolds() : l.tedHideHolds());
  toggle->setAccessibleName(toggle->toolTip());
  veil_->setVisible(in.busy);
  // Puts the veil above the photo-only switch, so that it covers the switch as well.
  if (in.busy) veil_->raise();
  for (Handle* h : handles_) h->setVisible(editable_ && !photoOnly());
  view_->update();
}

// hideHolds_ may stay set while the user moves to another step; it counts only in the hold steps.
bool TemplateCanvas::photoOnly() const { return hideHolds_ && isHoldStep(step_); }

void TemplateCanvas::updateGestures() {
  gestures_ = CanvasGestures::of(editable_, step_, tool_, photoOnly(), areaDrawing_);
  view_->setDragToOwner(gestures_.strokes);
  // A step or tool change can switch strokes off in the middle of one. The unfinished stroke is
  // dropped rather than handed over later.
  if (!gestures_.strokes && stroke_) resetStroke();
}

void TemplateCanvas::setHandles(const QList<TemplateHandleSpec>& specs) {
  // Handles are kept by position so that the one being dragged keeps its mouse grab.
  while (handles_.size() > specs.size()) delete handles_.takeLast();
  while (handles_.size() < specs.size()) handles_.append(new Handle(this, view_));
  for (qsizetype i = 0; i < specs.size(); ++i) handles_[i]->set(specs[i]);
  placeHandles();
  for (Handle* h : handles_) h->setVisible(editable_ && !photoOnly());
}

QList<QWidget*> TemplateCanvas::handleWidgets() const {
  QList<QWidget*> out;
  for (Handle* h : handles_) out.append(h);
  return out;
}

void TemplateCanvas::setOverlay(CanvasOverlayParts overlay) {
  overlay_ = std::move(overlay);
  // The new painting functions cannot be compared with the old ones. Without a cached template
  // layerState() reports stale, which forces a fresh layer.
  layer_.tpl.reset();
  view_->update();
}

PhotoMapping TemplateCanvas::mapping() const {
  return PhotoMapping{PhotoMapping::viewMatrix(view_->scale(), view_->translation()), photoRect_};
}

void TemplateCanvas::resetStroke() {
  stroke_.reset();
  pointers_ = 0;
  view_->update();
}

void TemplateCanvas::resetZoom() { view_->reset(); }

void TemplateCanvas::resizeEvent(QResizeEvent*) {
  view_->setGeometry(rect());
  veil_->setGeometry(rect());
  // The switch goes above the view first and the veil above the switch after it; the other order
  // would leave the switch on top of a visible veil.
  photoOnlyButton_->raise();
  if (veil_->isVisible()) veil_->raise();
  const QRectF before = photoRect_;
  layoutPhoto();
  // Reported after layoutPhoto(), so a listener sees the new rectangle and handles already in
  // place.
  if (photoRect_ != before && onPhotoRectChanged) onPhotoRectChanged();
}

// Paints nothing itself: the photo and overlay are drawn by the inner view through paintContent().
void TemplateCanvas::paintEvent(QPaintEvent*) {}

void TemplateCanvas::layoutPhoto() {
  const double aspect = tpl_ && tpl_->photoW >= 1 && tpl_->photoH >= 1 ? double(tpl_->photoW) / tpl_->photoH : 0.75;
  // The content is as large as the canvas, so at scale 1 without a pan, content points and canvas
  // points coincide.
  view_->setContentSize(size());
  photoRect_ = photoRectIn(size(), aspect);
  placeHandles();
  // The switch sits 10 px from the canvas's top right corner unless the photo is there: then in
  // the free band beside the photo or above it, so that it covers no hold; over the photo only
  // when there is no room off it.
  QPoint corner(width() - kSwitchInset - kSwitchSize, kSwitchInset);
  const QRectF photo = photoRect_;
  if (QRectF(corner, QSizeF(kSwitchSize, kSwitchSize)).intersects(photo)) {
    // The band needs the switch's 40 px plus 4. A photo top at 44 puts the switch at y = 2. With
    // too little room above, a 400 px wide canvas and a photo ending at 350 put it at x = 355.
    if (photo.top() >= kSwitchSize + 4)
      corner.setY(int(std::floor((photo.top() - kSwitchSize) / 2)));
    else if (width() - photo.right() >= kSwitchSize + 4)
      corner.setX(int(std::ceil(photo.right() + (width() - photo.right() - kSwitchSize) / 2)));
  }
  photoOnlyButton_->move(corner);
}

void TemplateCanvas::placeHandles() {
  for (Handle* h : handles_) {
    const QPointF at = h->spec().at;
    // The point passed on is in content coordinates, before zoom and pan.
    view_->placeHandle(h, photoRect_.topLeft() + QPointF(at.x() * photoRect_.width(), at.y() * photoRect_.height()));
  }
}

void TemplateCanvas::loadPhoto() {
  // Makes a load still under way outdated, so its late result cannot replace the photo asked for
  // now.
  const quint64 generation = ++photoGeneration_;
  if (photoBytes_) {
    const QImage decoded = platform::device::readPhotoBytes(*photoBytes_);
    if (!decoded.isNull()) photo_ = decoded;
    view_->update();
    return;
  }
  if (photoUrl_.isEmpty()) {
    photo_ = QImage();
    return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  // Everything the coroutine needs comes in as parameters, which are kept in its frame. Captures
  // would sit in the lambda object, which is gone once loadPhoto() returns while the load is still
  // waiting.
  auto load = [](TemplateCanvas* self, platform::async::AliveToken alive, QUrl url,
                 quint64 generation) -> platform::async::Task<void> {
    QImage image;
    try {
      platform::async::Task<QImage> loading = core::imageLoaderOf(self)->load(url, 0);
      image = co_await loading;
    } catch (...) {
    }
    // The token must be tested first, because reading the generation through self requires a
    // living canvas.
    if (!alive || generation != self->photoGeneration_) co_return;
    self->photo_ = image;
    self->view_->update();
  };
  platform::async::detach(load(this, alive, QUrl(photoUrl_), generation));
}

void TemplateCanvas::paintContent(QPainter& p) {
  if (!photo_.isNull() && photoRect_.width() > 0) {
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(photoRect_, kPhotoRadius, kPhotoRadius);
    p.setClipPath(clip);
    p.drawImage(photoRect_, photo_);
    p.restore();
  }
  if (!overlay_.layer && !overlay_.live) return;
  p.save();
  // The view's painter carries its zoom and pan. The overlay applies the mapping itself, so the
  // painter goes back to plain widget coordinates.
  p.resetTransform();
  p.setClipRect(QRect(QPoint(), view_->size()));
  if (overlay_.layer) {
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const LayerState state = layerState(ratio);
    // Patching is tried only when nothing but holds changed; if it is refused, the layer is built
    // anew.
    if (state == LayerState::stale || (state == LayerState::holdsChanged && !patchLayer())) buildLayer(ratio);
    p.drawImage(QPointF(0, 0), layer_.picture);
  }
  if (overlay_.live) overlay_.live(p, mapping(), view_->size());
  p.restore();
}

TemplateCanvas::LayerState TemplateCanvas::layerState(qreal ratio) const {
  // The conditions that need a rebuild come before the check for changed holds, so holdsChanged
  // implies that the cached step, mapping, size and ratio still apply. patchLayer() relies on this
  // order.
  if (!layer_.tpl || !tpl_ || layer_.step != step_ || layer_.photoOnly != photoOnly() || layer_.size != view_->size() ||
      layer_.ratio != ratio)
    return LayerState::stale;
  const PhotoMapping now = mapping();
  if (layer_.mapping.matrix != now.matrix || layer_.mapping.photoRect != now.photoRect) return LayerState::stale;
  if (!sameDrawingButHolds(*layer_.tpl, *tpl_)) return LayerState::stale;
  if (overlay_.layerKey && layer_.key != overlay_.layerKey()) return LayerState::stale;
  if (layer_.loose != looseHold() || !sameHolds(*layer_.tpl, *tpl_)) return LayerState::holdsChanged;
  return LayerState::current;
}

bool TemplateCanvas::patchLayer() {
  if (!overlay_.patch || layer_.picture.isNull()) return false;
  QPainter painter(&layer_.picture);
  const bool done = overlay_.patch(painter, layer_.mapping, layer_.size, *layer_.tpl, layer_.loose);
  painter.end();
  // The cached template and loose hold stay as they were. Whatever the patch already painted is
  // wiped by the rebuild that follows.
  if (!done) return false;
  layer_.tpl = tpl_;
  layer_.loose = looseHold();
  layer_.patches += 1;
  return true;
}

void TemplateCanvas::buildLayer(qreal ratio) {
  const QSize size = view_->size();
  // Rounded up so that no edge is cut off at fractional ratios: 401 px at 1.25 is 501.25, which
  // becomes 502.
  const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
  if (layer_.picture.size() != pixels) layer_.picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set on the picture, the overlay paints in logical pixels and paintContent() can
  // draw the result at (0, 0) without scaling.
  layer_.picture.setDevicePixelRatio(ratio);
  // The picture's memory is reused while its size stays the same, so the previous drawing has to
  // be cleared.
  layer_.picture.fill(Qt::transparent);
  layer_.tpl = tpl_;
  layer_.step = step_;
  layer_.photoOnly = photoOnly();
  layer_.mapping = mapping();
  layer_.size = size;
  layer_.ratio = ratio;
  layer_.key = overlay_.layerKey ? overlay_.layerKey() : QString();
  layer_.loose = looseHold();
  layer_.builds += 1;
  if (!tpl_) return;
  QPainter painter(&layer_.picture);
  overlay_.layer(painter, layer_.mapping, size);
}

QPointF TemplateCanvas::norm(QPointF content) const {
  const QPointF local = photoLocal(content);
  const double w = photoRect_.width(), h = photoRect_.height();
  // Clamping makes a stroke that leaves the photo run along its edge. With the photo 384 x 512 at
  // (8, 44), the point (200, 300) becomes (0.5, 0.5); an empty photo rectangle gives 0 instead of
  // a division by zero.
  return {std::clamp(w > 0 ? local.x() / w : 0.0, 0.0, 1.0), std::clamp(h > 0 ? local.y() / h : 0.0, 0.0, 1.0)};
}

std::optional<QPointF> TemplateCanvas::canvasLocal(QPoint global) const {
  if (view_->width() <= 0 || view_->height() <= 0) return std::nullopt;
  return QPointF(view_->mapFromGlobal(global));
}

void TemplateCanvas::strokeDown(QPointF content) {
  const int before = pointers_;
  pointers_ += 1;
  if (before == 0) {
    const QPointF n = norm(content);
    stroke_ = Polygon{n.x(), n.y()};
  } else if (stroke_) {
    // A second finger ends drawing; the fingers then zoom.
    stroke_.reset();
  }
  view_->update();
}

void TemplateCanvas::strokeMove(QPointF content) {
  if (!stroke_ || pointers_ != 1) return;
  const QPointF n = norm(content);
  const double dx = n.x() - stroke_->at(stroke_->size() - 2), dy = n.y() - stroke_->last();
  // The limit is the square of 0.002, in photo fractions. A step of 0.001 both ways gives 0.000002
  // and is skipped. The distance is taken from the last kept point, so a slow drag still adds
  // points once it has gone far enough.
  if (dx * dx + dy * dy < kStrokeStepSquared) return;
  Polygon next = *stroke_;
  next.append(n.x());
  next.append(n.y());
  stroke_ = std::move(next);
  view_->update();
}

void TemplateCanvas::strokeUp() {
  // resetStroke() may have zeroed the count while a finger was still down, so its release must not
  // take the count below zero.
  pointers_ = std::max(pointers_ - 1, 0);
  if (pointers_ > 0 || !stroke_) return;
  // The stroke is copied and cleared before the callback, which therefore finds no stroke in
  // progress. A press without a move hands over a single x, y pair.
  const Polygon done = *stroke_;
  stroke_.reset();
  view_->update();
  if (operations_.strokeDone) operations_.strokeDone(done);
}

bool TemplateCanvas::canvasPress(const platform::ui::CanvasPointer& p) {
  if (!gestures_.strokes) return false;
  strokeDown(p.content);
  return true;
}

void TemplateCanvas::canvasMove(const platform::ui::CanvasPointer& p) {
  if (gestures_.strokes) strokeMove(p.content);
}

void TemplateCanvas::canvasRelease(const platform::ui::CanvasPointer&) {
  // The count is checked too, because strokes can be switched off after a second finger has
  // already dropped the stroke. The remaining releases must still bring the count back to zero.
  if (gestures_.strokes || pointers_ > 0) strokeUp();
}

void TemplateCanvas::canvasCancel(const platform::ui::CanvasPointer&) {
  // A cancelled pointer is counted down just like a released one; otherwise the next press would
  // be taken for a second finger.
  if (gestures_.strokes || pointers_ > 0) strokeUp();
}

void TemplateCanvas::canvasTap(const platform::ui::CanvasPointer& p) {
  // Taps on the margin around the photo are ignored.
  if (gestures_.tap == CanvasGestures::Tap::none || !onPhoto(p.content)) return;
  if (operations_.tap) operations_.tap(gestures_.tap, photoLocal(p.content));
}

bool TemplateCanvas::canvasLongPress(const platform::ui::CanvasPointer& p) {
  if (!gestures_.longPress || !onPhoto(p.content)) return false;
  if (operations_.grab) operations_.grab(photoLocal(p.content));
  return true;
}

void TemplateCanvas::canvasLongPressMove(const platform::ui::CanvasPointer& p) {
  // Unlike the grab, a move is not checked against the photo, so the point may be negative or
  // beyond its far edges.
  if (operations_.moveGrabbed) operations_.moveGrabbed(photoLocal(p.content));
}

void TemplateCanvas::canvasLongPressEnd(const platform::ui::CanvasPointer&) {
  // The drop carries no position; the last one was passed on by the grab or a move.
  if (operations_.drop) operations_.drop();
}

}  // namespace dorv::generator
