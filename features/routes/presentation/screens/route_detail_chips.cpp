/*
 * Draws the small custom widgets of the route page. Tag chip, grade chip and photo placeholder
 * paint their rounded background in paintEvent() and lay child widgets or an icon glyph on top,
 * while the heart builds on OverlayIconButton and just swaps icon and colour. State comes in
 * through the constructor or a setter; the tag chip reports a tap through its callback.
 */
#include "features/routes/presentation/screens/route_detail_chips.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace dorv::routes {

namespace {

constexpr int kNoPhotoHeight = 260;
constexpr QRgb kHeartRed = 0xFFE53935;

}  // namespace

RouteTagChip::RouteTagChip(const QString& tag, std::function<void()> onTap) : onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("routeTagChip"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 3, 8, 3);
  core::TextStyle style;
  style.size = 11;
  style.weight = 600;
  // The theme's text colour: the tint behind it is too light for the accent to read in small type.
  style.colour = core::AppColorsX::col(this).text;
  label_ = new core::RouteTagLabel(tag, style);
  row->addWidget(label_);
}

void RouteTagChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(routeAccentAt(0x1F)));
  // Half the height as corner radius gives fully round ends: a chip 20 px high gets a radius of
  // 10.
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

void RouteTagChip::mouseReleaseEvent(QMouseEvent* event) {
  // The tap fires on release, and only inside the chip, so a press dragged off it does nothing.
  // The release far outside that RouteDetailScreen sends when a swipe takes over fails this test
  // too.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// Accepting the press keeps it from climbing to the parent widgets.
void RouteTagChip::mousePressEvent(QMouseEvent* event) { event->accept(); }

RouteGradeChip::RouteGradeChip() {
  setObjectName(QStringLiteral("routeGradeChip"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 5, 10, 5);
  row->setSpacing(4);
  label_ = new QLabel;
  label_->setTextFormat(Qt::PlainText);
  label_->setObjectName(QStringLiteral("routeGradeLabel"));
  QFont f = label_->font();
  f.setPixelSize(16);
  f.setWeight(QFont::Black);
  label_->setFont(f);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label_->setPalette(pal);
  row->addWidget(label_);
  edit_ = new core::MaterialIcon(QStringLiteral("edit"), 14, Qt::white);
  row->addWidget(edit_);
}

// The pen shows for an unknown grade alone; the text is set as plain text, so markup in a label is
// not interpreted.
void RouteGradeChip::setGrade(const QString& label, bool unknown) {
  label_->setText(label);
  edit_->setVisible(unknown);
}

void RouteGradeChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kRouteAccent));
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}

RouteFavouriteHeart::RouteFavouriteHeart() : OverlayIconButton(QStringLiteral("favorite_border"), 38, 22, {}) {
  setObjectName(QStringLiteral("routeFavoriteHeart"));
}

void RouteFavouriteHeart::setFavourite(bool favourite) {
  favourite_ = favourite;
  setIcon(favourite ? QStringLiteral("favorite") : QStringLiteral("favorite_border"));
  setIconColour(favourite ? QColor::fromRgba(kHeartRed) : QColor(Qt::white));
}

RouteNoPhotoBox::RouteNoPhotoBox() {
  setObjectName(QStringLiteral("routeNoPhoto"));
  setFixedHeight(kNoPhotoHeight);
}

void RouteNoPhotoBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(routeAccentAt(0x14)));
  p.drawRoundedRect(QRectF(rect()), kRouteDetailPhotoRadius, kRouteDetailPhotoRadius);
  p.setFont(core::materialIconFont(56));
  p.setPen(QColor::fromRgba(routeAccentAt(0xB0)));
  // Drawn in the icon font, so the word names a glyph and must not be translated.
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("route"));
}

void RouteNoPhotoBox::resizeEvent(QResizeEvent*) {
  // The heart sits at the top right, as over a photo.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->move(width() - 12 - child->width(), 10);
}

}  // namespace dorv::routes
