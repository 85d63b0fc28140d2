/*
 * Shows a wall map at its own proportions, with the start dot on top and presses reported as
 * fractions of the box. Loading has two stages: setImageUrl starts resolve, which reads the aspect
 * ratio and so settles the height, then loadPhoto asks for the picture at the width the box has by
 * then. A resize enters at loadPhoto again, so a box that grew can get a wider decode. Each new
 * address raises generation_, and a task that wakes up with an older number drops its result.
 */
#include "features/routes/presentation/editor/route_map_position.h"

#include "core/theme/app_colors.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "platform/ui/blur.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dorv::routes::editor {

namespace {

QColor accentAt(double alpha) { return core::withOpacity(QColor::fromRgba(core::kBrandBlue), alpha); }

// Both radii are capped at half the shorter side so the arcs never overlap: a radius of 16 on a
// 100 x 20 box becomes 10. The outline runs clockwise from the top left, hence the negative
// sweeps, as Qt counts angles counter-clockwise.
QPainterPath cornerPath(const QRectF& r, double top, double bottom) {
  QPainterPath path;
  top = std::min({top, r.width() / 2, r.height() / 2});
  bottom = std::min({bottom, r.width() / 2, r.height() / 2});
  path.moveTo(r.left() + top, r.top());
  path.lineTo(r.right() - top, r.top());
  path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
  path.lineTo(r.right(), r.bottom() - bottom);
  path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
  path.lineTo(r.left() + bottom, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
  path.lineTo(r.left(), r.top() + top);
  path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace

void RouteMapDotPainter::paint(QPainter& p, QSizeF area) const {
  const QPointF c = centre(area);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shadow;
  shadow.addEllipse(c + QPointF(0, 1), kShadowRadius, kShadowRadius);
  // A normal blur of sigma 3 expressed as the shadow helper's blur radius.
  platform::ui::paintShadow(p, shadow, {QColor(0, 0, 0, 77), QPointF(), (3 - 0.5) / 0.57735, 0});
  p.setPen(Qt::NoPen);
  QColor blue = QColor::fromRgba(kBlue);
  blue.setAlphaF(0.9);
  p.setBrush(blue);
  p.drawEllipse(c, kRadius, kRadius);
  p.setBrush(Qt::NoBrush);
  // The pen is centred on the outline, so the 2.5 wide ring covers radii 8.75 to 11.25 and
  // overlaps the edge of the blue.
  p.setPen(QPen(Qt::white, kRing));
  p.drawEllipse(c, kRadius, kRadius);
  p.restore();
}

// ---------------------------------------------------------------------------------------------

RouteMapPositionImage::RouteMapPositionImage(QString imageUrl, std::optional<double> x, std::optional<double> y,
                                             OnTap onTap, QWidget* parent)
    : QWidget(parent), x_(x), y_(y), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("routeMapPositionImage"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (onTap_) setCursor(Qt::CrossCursor);
  // Has to exist before setImageUrl, which shows it.
  spinner_ = new core::CircularProgressIndicator(22, 2, QColor::fromRgba(core::kBrandBlue), this);
  setImageUrl(imageUrl);
}

// Tasks still waiting check their token after each wait and leave before touching a member.
RouteMapPositionImage::~RouteMapPositionImage() { lifetime_.end(); }

void RouteMapPositionImage::setImageUrl(const QString& url) {
  // The generation test lets the constructor's first call through even for an empty address, which
  // equals the initial url_.
  if (url == url_ && generation_ > 0) return;
  url_ = url;
  ratio_.reset();
  image_ = QImage();
  failed_ = false;
  loadedWidth_ = 0;
  spinner_->show();
  platform::async::detach(resolve(url, ++generation_));
  updateGeometry();
  update();
}

platform::async::Task<void> RouteMapPositionImage::resolve(QString url, quint64 generation) {
  const platform::async::AliveToken alive = lifetime_.token();
  core::ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive) co_return;
  // The proportions from the file's header; the picture at the box's width once laid out.
  const std::optional<double> ratio = co_await core::imageAspectRatio(*loader, core::cachedImageProvider(url).url);
  if (!alive || generation != generation_) co_return;
  // Without a ratio the map counts as failed but still gets 1.0, which gives a square box and lets
  // the dot be drawn.
  failed_ = !ratio;
  ratio_ = ratio.value_or(1.0);
  if (failed_) spinner_->hide();
  updateGeometry();
  update();
  loadPhoto();
}

void RouteMapPositionImage::loadPhoto() {
  if (!ratio_ || failed_) return;
  const int width = core::deviceWidthOf(this);
  // A width of 0 is left for a later resize. Once a width was requested, only one that needs a
  // wider decode starts another load.
  if (width <= 0 || (loadedWidth_ > 0 && !core::needsWiderDecode(loadedWidth_, width))) return;
  loadedWidth_ = width;
  platform::async::detach(loadAt(width, generation_));
}

platform::async::Task<void> RouteMapPositionImage::loadAt(int width, quint64 generation) {
  const platform::async::AliveToken alive = lifetime_.token();
  QImage image;
  // An exception leaves the image null, so it is handled below like an empty result.
  try {
    image = co_await loader_.get(this).load(core::cachedImageProvider(url_).url, width);
  } catch (...) {
  }
  if (!alive || generation != generation_) co_return;
  if (image.isNull() && !image_.isNull()) co_return;  // a wider load that failed keeps the map shown
  failed_ = image.isNull();
  image_ = image;
  spinner_->hide();
  update();
}

void RouteMapPositionImage::resizeEvent(QResizeEvent*) {
  boxLoad_.post(this, [this] { loadPhoto(); });
}

void RouteMapPositionImage::setPosition(std::optional<double> x, std::optional<double> y) {
  const auto before = dotPainter();
  x_ = x;
  y_ = y;
  const auto after = dotPainter();
  // Setting only one coordinate where there was no dot changes nothing visible and skips the
  // repaint.
  if (before.has_value() != after.has_value() || (after && after->shouldRepaint(*before))) update();
}

void RouteMapPositionImage::setCornerRadii(double top, double bottom) {
  topRadius_ = top;
  bottomRadius_ = bottom;
  update();
}

// Needs 0 < minRatio <= maxRatio: std::clamp requires the order, and heightForWidth divides by the
// result.
void RouteMapPositionImage::setAspectLimits(double minRatio, double maxRatio) {
  minRatio_ = minRatio;
  maxRatio_ = maxRatio;
  updateGeometry();
}

double RouteMapPositionImage::shownRatio() const { return std::clamp(ratio_.value_or(1.0), minRatio_, maxRatio_); }

std::optional<RouteMapDotPainter> RouteMapPositionImage::dotPainter() const {
  if (!x_ || !y_) return std::nullopt;
  return RouteMapDotPainter{*x_, *y_};
}

QPointF RouteMapPositionImage::positionAt(QPointF local) const {
  // The floor of 1 avoids dividing by zero in an empty box. A press at (150, 50) in a 300 x 200
  // box gives (0.5, 0.25).
  const double w = std::max(1, width()), h = std::max(1, height());
  return {std::clamp(local.x() / w, 0.0, 1.0), std::clamp(local.y() / h, 0.0, 1.0)};
}

int RouteMapPositionImage::heightForWidth(int width) const {
  if (!ratio_) return kLoadingHeight;
  // At the default limits a ratio of 5 counts as 3, so a width of 300 gives a height of 100.
  return int(std::lround(width / shownRatio()));
}

QSize RouteMapPositionImage::sizeHint() const {
  const int w = std::max(200, width());
  return {w, heightForWidth(w)};
}

void RouteMapPositionImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(rect());
  p.setClipPath(cornerPath(box, topRadius_, bottomRadius_));
  if (!ratio_ || failed_ || image_.isNull()) {
    p.fillRect(box, accentAt(0.06));
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    if (ratio_ && failed_) {
      // The broken map: a square box with the icon; the dot and the taps still work on it.
      QFont f = core::materialIconFont(36);
      p.setFont(f);
      p.setPen(QColor::fromRgba(core::kBrandBlue));
      p.drawText(box, Qt::AlignCenter, QStringLiteral("broken_image"));
    }
  } else {
    // Where the ratio was clamped, covering the box crops the photo; the dot's fractions refer to
    // the box, not to the whole picture.
    core::paintImageFitted(p, box, image_, core::ImageFit::cover);
  }
  // Held back until the ratio is known, because the height is provisional before that and the dot
  // would jump.
  if (const auto dot = dotPainter(); dot && ratio_) dot->paint(p, box.size());
}

void RouteMapPositionImage::mousePressEvent(QMouseEvent* event) {
  if (!onTap_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Reported on touch-down, without waiting for the release.
  const QPointF at = positionAt(event->position());
  event->accept();
  // The dot doesn't move by itself; it follows once setPosition is called with the new place.
  onTap_(at.x(), at.y());
}

}  // namespace dorv::routes::editor
