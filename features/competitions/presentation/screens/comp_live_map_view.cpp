/*
 * Draws a zoomable competition map with a numbered pin widget for each boulder that has a valid
 * position. True spots and shown positions are kept in the coordinates of the unzoomed map box,
 * and the zoom view places the pins from them. Size, pin set and zoom decide when the pins are
 * spread apart again; from_ and to_ hold the ends of the glide, and currentPositions gives the
 * point between them to both the pins and the leader lines. Results arrive through refresh and
 * change pin colours only. The picture is loaded separately, and pins work without it.
 */
#include "features/competitions/presentation/screens/comp_live_map_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/photo_look/photo_look_panel.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "features/competitions/presentation/providers/scorecard_sync.h"
#include "features/walls/domain/wall_map_markers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/blur.h"
#include "platform/ui/zoom_pan_view.h"

namespace dorv::competitions {

namespace {

constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 6;
constexpr double kMaxPinScale = 10;
// A little above 1, so that a scale of 1.01 still counts as unzoomed and does not bring up the
// reset button.
constexpr double kZoomedAbove = 1.02;
constexpr double kFrameRadius = 20;
constexpr int kTopSpace = 12;
constexpr int kBottomSpace = 24;
constexpr int kUnboundedHeight = 420;
constexpr int kResetInset = 8;
// A widget cannot paint outside its own rectangle, so the shadow needs this margin. With it a pin
// widget measures 28 + 2 * 4 = 36 px.
constexpr int kPinShadowRoom = 4;
const QColor kMissingImage(0, 0, 0, 31);  // black at 12 %

// The map's own rules of motion: re-spread after an 8 % zoom step, a leader from 2 screen pixels,
// a 220 ms glide.
const walls::MarkerMotion kMotion{0.08, 2, 220};

// Both edges belong to the map; a missing or NaN coordinate does not.
bool onMap(const std::optional<double>& v) { return v && !std::isnan(*v) && *v >= 0 && *v <= 1; }

// One boulder's pin: its number on the result's colour, 28 px whatever the zoom.
class MapPin final : public core::KeyTapDetector {
 public:
  // The order counts from 0 and the label from 1: order 2 with the name "Slab" shows 3 and has the
  // tooltip "3. Slab".
  MapPin(const CompetitionBoulder& boulder, std::function<void()> onTap, QWidget* parent)
      : KeyTapDetector(nullptr, std::move(onTap), parent), number_(QString::number(boulder.order + 1)) {
    setObjectName(QStringLiteral("comp_map_pin_") + boulder.id);
    const int side = int(CompLiveMapView::kPin) + 2 * kPinShadowRoom;
    setFixedSize(side, side);
    setRingRadius(CompLiveMapView::kPin / 2 + 2);
    setToolTip(number_ + QStringLiteral(". ") + boulder.name);
    setAccessibleName(toolTip());
  }
  // refresh sets every pin on each change of the scorecard, so an unchanged colour must not cost a
  // repaint.
  void setColour(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    update();
  }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(kPinShadowRoom, kPinShadowRoom, CompLiveMapView::kPin, CompLiveMapView::kPin);
    QPainterPath path;
    path.addEllipse(circle);
    platform::ui::paintShadow(p, path, platform::ui::Shadow{QColor(0, 0, 0, 97), QPointF(0, 1.5), 4, 0});
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(colour_);
    // The 2 px pen is centred on its path, so insetting the ellipse by 1 puts the ring's outer
    // edge exactly on the 28 px circle.
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::ExtraBold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, number_);
  }

 private:
  QString number_;
  QColor colour_ = QColor::fromRgba(kCompBlue);
};

}  // namespace

// ----- the leader lines

CompMapLeaderPainter::CompMapLeaderPainter(QList<QPointF> spots, QList<QPointF> shown, double pinScale)
    : spots_(std::move(spots)), shown_(std::move(shown)), scale_(std::clamp(pinScale, 1.0, kMaxPinScale)) {}

// Returns indices that are valid in both lists; spots and shown positions match by index, and a
// surplus in either is ignored.
QList<int> CompMapLeaderPainter::leaders() const {
  QList<int> out;
  for (int i = 0; i < spots_.size() && i < shown_.size(); ++i)
    if (walls::drawsLeader(spots_[i], shown_[i], scale_, kMotion)) out.append(i);
  return out;
}

void CompMapLeaderPainter::paint(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor line(255, 255, 255, 217);  // white at 85 %
  for (int i : leaders()) {
    // The painter is already zoomed, so widths are divided by the scale: at zoom 3 the line is 0.5
    // units wide and appears as 1.5 px. The clamp in the constructor keeps the divisor at 1 or
    // more.
    p.setPen(QPen(line, 1.5 / scale_, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(spots_[i], shown_[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(spots_[i], 2.2 / scale_, 2.2 / scale_);
  }
  p.restore();
}

// ----- the view

CompLiveMapView::CompLiveMapView(QString mapUrl, QList<CompetitionBoulder> boulders, ClimberAttemptsArgs args,
                                 bool showGrades, OpenAction open, QWidget* parent)
    : ConsumerWidget(parent),
      mapUrl_(std::move(mapUrl)),
      boulders_(std::move(boulders)),
      pinned_(pinnedOf(boulders_)),
      args_(std::move(args)),
      showGrades_(showGrades),
      open_(std::move(open)) {
  setObjectName(QStringLiteral("compLiveMapView"));
  auto* column = new QVBoxLayout(this);
  const int side = int(std::lround(core::contentSidePadding(this)));
  column->setContentsMargins(side, kTopSpace, side, kBottomSpace);
  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("compMapFrame"));
  frame_->setMinimumHeight(120);
  column->addWidget(frame_, 1);
  view_ = new platform::ui::ZoomPanView(frame_);
  view_->setObjectName(QStringLiteral("compMapZoom"));
  view_->setScaleLimits(kMinZoom, kMaxZoom);
  view_->setContentPainter([this](QPainter& p) { paintContent(p); });
  connect(view_, &platform::ui::ZoomPanView::transformChanged, this, [this] { onTransform(); });
  glide_ = new platform::ui::Animation(this);
  // A glide step has to move two things: the pins are child widgets and are placed again, while
  // the leader lines are part of the painted content and need a repaint.
  connect(glide_, &platform::ui::Animation::valueChanged, this, [this] {
    placePins();
    view_->update();
  });
  // A child of the frame, not of the zoom view, so that it stays in its corner while the map is
  // zoomed and moved.
  reset_ = new core::PhotoOverlayButton(
      QStringLiteral("zoom_out_map"), [this] { resetZoom(); }, frame_);
  reset_->setObjectName(QStringLiteral("compMapReset"));
  reset_->hide();
  // Comes last because the pins are created as children of view_.
  rebuildPins();
}

// Ends the token that loadImage checks after each wait, so a load finishing later does not touch
// the destroyed view.
CompLiveMapView::~CompLiveMapView() { lifetime_.end(); }

// The order matters: pins are made from pinned_, layoutMap positions them, and the scheduled
// refresh gives them back their result colours, since new pins start without a result.
void CompLiveMapView::setBoulders(QList<CompetitionBoulder> boulders) {
  boulders_ = std::move(boulders);
  pinned_ = pinnedOf(boulders_);
  rebuildPins();
  layoutMap();
  scheduleRefresh();
}

QList<CompetitionBoulder> CompLiveMapView::pinnedOf(const QList<CompetitionBoulder>& boulders) {
  QList<CompetitionBoulder> out;
  for (const CompetitionBoulder& b : boulders)
    if (onMap(b.mapX) && onMap(b.mapY)) out.append(b);
  return out;
}

// The first match wins: top, then zone, then failed attempts, then grade. One top with no failed
// attempts gives the flash colour, one top after two failures gives green, and two failures
// without a zone give amber. The grade colour is used only when grades are shown and the grade is
// not blank; otherwise the pin is blue.
QColor CompLiveMapView::pinColor(const CompetitionBoulder& boulder, const std::optional<BoulderAttempt>& result,
                                 bool showGrades) {
  if (result && result->tops > 0) return QColor::fromRgba(result->failedAttempts == 0 ? kCompFlashPin : kCompGreen);
  if (result && result->attemptsToZone.value_or(0) > 0) return QColor::fromRgba(kCompBlue);
  if (result && result->failedAttempts > 0) return QColor::fromRgba(kCompAmber);
  const QString grade = boulder.grade.value_or(QString()).trimmed();
  if (showGrades && !grade.isEmpty()) return walls::gradeMarkerColor(grade);
  return QColor::fromRgba(kCompBlue);
}

QList<QPointF> CompLiveMapView::spots() const {
  QList<QPointF> out;
  // Reading the coordinates unchecked is allowed because pinnedOf has dropped boulders without
  // them. A mapX of 0.25 on a box 400 wide gives 100.
  for (const CompetitionBoulder& b : pinned_)
    out.append(QPointF(*b.mapX * lastSize_.width(), *b.mapY * lastSize_.height()));
  return out;
}

// Pins keep their screen size, so they cover less of the map as it grows: at scale 2 a pin takes
// 28 / 2 = 14 units, and neighbours need less pushing apart.
QList<QPointF> CompLiveMapView::spread(double scale) {
  ++spreads_;
  return walls::spreadMarkers(spots(), lastSize_, kPin / scale);
}

bool CompLiveMapView::isGliding() const { return glide_->isRunning(); }

// When no glide runs the progress counts as 1, which gives the target positions.
QList<QPointF> CompLiveMapView::currentPositions() const {
  return walls::glidePositions(from_, to_, glide_->isRunning() ? glide_->value() : 1.0);
}

void CompLiveMapView::refresh(platform::state::WidgetRef& ref) {
  const ScorecardSyncState state = ref.watch(scorecardSyncProvider(args_));
  results_.clear();
  for (auto it = state.scorecard.results.constBegin(); it != state.scorecard.results.constEnd(); ++it)
    results_.insert(it.key(), it.value());
  // pins_ and pinned_ run in parallel, as rebuildPins makes one pin per pinned boulder in the same
  // order. It adds nothing but MapPin objects, which the cast relies on.
  for (int i = 0; i < pins_.size() && i < pinned_.size(); ++i) {
    const auto found = results_.constFind(pinned_[i].id);
    static_cast<MapPin*>(pins_[i])->setColour(pinColor(
        pinned_[i], found == results_.constEnd() ? std::nullopt : std::optional<BoulderAttempt>(*found), showGrades_));
  }
}

void CompLiveMapView::rebuildPins() {
  // Deleting later keeps a pin alive until control returns to the event loop, in case its own tap
  // led to this rebuild.
  for (QWidget* pin : pins_) pin->deleteLater();
  pins_.clear();
  for (const CompetitionBoulder& b : pinned_) {
    auto* pin = new MapPin(
        b,
        [this, b] {
          if (open_) open_(b);
        },
        view_);
    pin->setColour(pinColor(b, std::nullopt, showGrades_));
    // A child added to a parent that is already visible stays hidden until it is shown.
    pin->show();
    pins_.append(pin);
  }
}

void CompLiveMapView::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  layoutMap();
}

// Runs on each resize and after new boulders. It fits the zoom view to the frame, spreads the pins
// again if needed and requests a sharper picture if the box now calls for one.
void CompLiveMapView::layoutMap() {
  QSize size = frame_->size();
  if (size.height() <= 0) size.setHeight(kUnboundedHeight);
  view_->setGeometry(QRect(QPoint(0, 0), size));
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kFrameRadius, kFrameRadius);
  // The mask cuts the frame's children too, so the picture and pins cannot stick out past the
  // rounded corners.
  frame_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
  view_->setContentSize(QSizeF(size));
  reset_->move(kResetInset, size.height() - kResetInset - reset_->height());
  reset_->raise();
  QStringList ids;
  for (const CompetitionBoulder& b : pinned_) ids.append(b.id);
  // Spreading is costly, so it is skipped when neither the size nor the list of pinned ids has
  // changed. A running glide is stopped because its positions belong to the old layout, and equal
  // ends make the pins jump to their places without gliding.
  if (QSizeF(size) != lastSize_ || ids != pinnedIds_) {
    lastSize_ = QSizeF(size);
    pinnedIds_ = ids;
    glide_->stop();
    to_ = spread(spreadScale_);
    from_ = to_;
  }
  const int wanted = core::deviceWidthOf(this, size.width());
  if (!mapUrl_.trimmed().isEmpty() && core::needsWiderDecode(loadedWidth_, wanted)) {
    // Noted before the load finishes, so resizes in the meantime are measured against the width
    // already requested.
    loadedWidth_ = wanted;
    platform::async::detach(loadImage(wanted));
  }
  placePins();
}

platform::async::Task<void> CompLiveMapView::loadImage(int width) {
  // Taken before the first wait; after each wait it must be checked before any member is used.
  const platform::async::AliveToken alive = lifetime_.token();
  core::ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive) co_return;
  QImage image;
  try {
    platform::async::Task<QImage> loading = loader->load(QUrl(mapUrl_), width);
    image = co_await loading;
  } catch (...) {
    // The grey box stays; the pins stay usable.
  }
  if (!alive || image.isNull()) co_return;
  // Loads for different widths can overlap and finish in any order. If a picture 1600 px wide is
  // in place, a late one of 800 px is dropped.
  if (!image_.isNull() && image.width() <= image_.width()) co_return;
  image_ = std::move(image);
  view_->update();
}

void CompLiveMapView::onTransform() {
  const double scale = walls::transformZoom(view_->transform());
  const bool zoomed = scale > kZoomedAbove;
  // The button is touched only when the zoom crosses the threshold, not on every step of a pinch
  // or pan.
  if (zoomed != zoomed_) {
    zoomed_ = zoomed;
    reset_->setVisible(zoomed_);
  }
  if (lastSize_.width() > 0 && lastSize_.height() > 0 && walls::needsRespread(scale, spreadScale_, kMotion)) {
    spreadScale_ = scale;
    // Must be read before to_ is replaced, because it is computed from both ends. If a glide is
    // still running, the new one starts where the pins are now, so they do not jump.
    from_ = currentPositions();
    to_ = spread(scale);
    glide_->start(0, 1, kMotion.glideMs, QEasingCurve::Linear);
  }
  placePins();
}

// The button is not hidden here; onTransform does that once the view reports the new scale.
void CompLiveMapView::resetZoom() { view_->reset(); }

void CompLiveMapView::placePins() {
  const QList<QPointF> at = currentPositions();
  // Stops at the shorter list, since there may be pins before the first spread has given them
  // positions.
  for (int i = 0; i < pins_.size() && i < at.size(); ++i) view_->placeChild(pins_[i], at[i]);
}

void CompLiveMapView::paintContent(QPainter& p) {
  const QRectF box(QPointF(0, 0), lastSize_);
  if (image_.isNull()) {
    p.fillRect(box, kMissingImage);
  } else {
    // Contain: the whole picture, centred.
    QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    // A picture of 1000 x 500 in a box of 400 x 300 is fitted to 400 x 200 and drawn 50 units
    // down, leaving equal strips above and below.
    const QRectF target(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image_);
  }
  // Painted after the picture to lie on top of it; the pins, being child widgets, cover the line
  // ends.
  CompMapLeaderPainter(spots(), currentPositions(), walls::transformZoom(view_->transform())).paint(p);
}

}  // namespace dorv::competitions
