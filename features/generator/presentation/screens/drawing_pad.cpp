#include "features/generator/presentation/screens/drawing_pad.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/form_buttons.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/route_generator.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/widgets/route_photo.h"
#include "l10n/app_localizations.h"
#include "platform/ui/icon.h"

namespace dorv::generator {

namespace {
constexpr double kPadMargin = 8;
constexpr double kPadRadius = 12;
constexpr double kProbe = 0.03;
constexpr double kKeepSquared = 9e-4;  // (3 cm)²
}  // namespace

QRectF fitRect(QSizeF box, double aspect, double margin) {
  const double w = std::max(box.width() - 2 * margin, 1.0), h = std::max(box.height() - 2 * margin, 1.0);
  if (!(aspect > 0)) aspect = 0.75;
  const QSizeF size = w / aspect > h ? QSizeF(aspect * h, h) : QSizeF(w, w / aspect);
  return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

double templateAspect(const WallTemplate& tpl) {
  if (tpl.photoW < 1 || tpl.photoH < 1) return 0.75;
  return double(tpl.photoW) / tpl.photoH;
}

QPointF normOf(QPointF position, QSizeF size) { return {position.x() / size.width(), position.y() / size.height()}; }

QList<QPointF> drawnMeters(const WallGeometry& geometry, const QList<QPointF>& points) {
  QList<QPointF> kept;
  for (const QPointF& p : points) {
    const auto [s, mx] = geometry.toMeters(std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0));
    const QPointF m(mx, s);
    if (kept.isEmpty()) {
      kept.append(m);
      continue;
    }
    const QPointF d = m - kept.last();
    if (d.x() * d.x() + d.y() * d.y() >= kKeepSquared) kept.append(m);
  }
  return kept;
}

bool hasStartZone(const WallTemplate& tpl) { return (tpl.startLo && tpl.startHi) || tpl.startArea.has_value(); }

namespace {
template <typename Test>
bool anyProbe(QPointF p, Test test) {
  const QPointF probes[] = {p, p + QPointF(kProbe, 0), p - QPointF(kProbe, 0), p + QPointF(0, kProbe),
                            p - QPointF(0, kProbe)};
  return std::any_of(std::begin(probes), std::end(probes), [&](QPointF q) { return test(q.x(), q.y()); });
}
}  // namespace

bool inStartProbe(const WallTemplate& tpl, QPointF p) {
  if (!hasStartZone(tpl)) return true;
  return anyProbe(p, [&](double x, double y) { return tpl.inStartZone(x, y); });
}

bool inTopProbe(const WallTemplate& tpl, QPointF p) {
  return anyProbe(p, [&](double x, double y) { return tpl.inTopZone(x, y); });
}

std::optional<RouteBand> drawnBand(const WallGeometry& geometry, const PreparedWall& wall,
                                   const GeneratorOptions& options, const QList<QPointF>& drawn) {
  if (drawn.size() < 2) return std::nullopt;
  const double reach = wall.reachM;
  return RouteBand::of(geometry, drawnMeters(geometry, drawn),
                       [options, reach](double s) { return RouteGenerator::bandHalf(options, reach, s); });
}

std::optional<QList<QPointF>> acceptedStroke(const WallTemplate& tpl, const WallGeometry& geometry,
                                             const QList<QPointF>& drawn) {
  if (drawn.size() < 3 || !inStartProbe(tpl, drawn.first()) || !inTopProbe(tpl, drawn.last())) return std::nullopt;
  return drawnMeters(geometry, drawn);
}

// ---- The pad ----

// What is drawn over the photo, clipped by its rounded corners: the zones, the corridor and the
// stroke. It takes every press inside the photo rectangle, painted or not.
class DrawingPad::Overlay final : public QWidget {
 public:
  Overlay(DrawingPad* pad, QWidget* parent) : QWidget(parent), pad_(pad) {
    setObjectName(QStringLiteral("genDrawSurface"));
    setCursor(Qt::CrossCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kPadRadius, kPadRadius);
    p.setClipPath(clip);
    pad_->paintOverlay(p, QSizeF(size()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    pad_->dragStart(e->position());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (pressed_) pad_->dragUpdate(e->position());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    pad_->dragEnd();
  }

 private:
  DrawingPad* pad_;
  bool pressed_ = false;
};

// The drawing area: the photo fitted with a margin of 8 and the overlay on it.
class DrawingPad::Area final : public QWidget {
 public:
  Area(DrawingPad* pad, const Inputs& in) : QWidget(pad), pad_(pad) {
    setObjectName(QStringLiteral("genDrawArea"));
    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("genDrawPhotoFrame"));
    // Black under the photo while it loads or when it cannot be shown, as on the route pages.
    frame_->setAutoFillBackground(true);
    QPalette pal = frame_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    frame_->setPalette(pal);
    if (in.photo && in.tpl) photo_ = in.photo(in.tpl->photoUrl, frame_);
    overlay_ = new Overlay(pad, frame_);
    aspect_ = in.tpl ? templateAspect(*in.tpl) : 0.75;
  }
  QRect photoRect() const { return fitRect(QSizeF(size()), aspect_, kPadMargin).toAlignedRect(); }
  Overlay* overlay() const { return overlay_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QRect r = photoRect();
    frame_->setGeometry(r);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, r.width(), r.height()), kPadRadius, kPadRadius);
    frame_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    if (photo_) photo_->setGeometry(0, 0, r.width(), r.height());
    overlay_->setGeometry(0, 0, r.width(), r.height());
    overlay_->raise();
  }

 private:
  DrawingPad* pad_;
  QWidget* frame_;
  QWidget* photo_ = nullptr;
  Overlay* overlay_;
  double aspect_;
};

DrawingPad::DrawingPad(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("genDrawPad"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(12, 12, 12, 8);
  col->setSpacing(8);

  help_ = new QWidget;
  help_->setObjectName(QStringLiteral("genDrawHelpBox"));
  help_->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(help_);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("genDrawHelpIcon"));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QLabel;
  text->setObjectName(QStringLiteral("genDrawHelp"));
  text->setWordWrap(true);
  QFont f = text->font();
  f.setPixelSize(13);
  text->setFont(f);
  row->addWidget(text, 1);
  col->addWidget(help_);

  area_ = new Area(this, inputs_);
  col->addWidget(area_, 1);

  auto* cancel = new core::DorvTextButton(QString());
  cancel->setObjectName(QStringLiteral("genDrawCancel"));
  connect(cancel, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onCancel) inputs_.onCancel();
  });
  col->addWidget(cancel, 0, Qt::AlignRight);

  core::onLanguageOrThemeChange(this, [this] { retext(); });
  retext();
}

void DrawingPad::retext() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  QColor tint = c.accent;
  tint.setAlphaF(0.10f);
  help_->setStyleSheet(
      QStringLiteral("#genDrawHelpBox { background: %1; border-radius: 12px; }").arg(tint.name(QColor::HexArgb)));
  auto* icon = help_->findChild<QLabel*>(QStringLiteral("genDrawHelpIcon"));
  icon->setPixmap(platform::ui::Icon(QStringLiteral("gesture"), 22, c.accent).pixmap(1));
  auto* text = help_->findChild<QLabel*>(QStringLiteral("genDrawHelp"));
  text->setText(l.genDrawHelp());
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, c.text);
  text->setPalette(pal);
  findChild<QAbstractButton*>(QStringLiteral("genDrawCancel"))->setText(l.commonCancel());
}

QRect DrawingPad::photoRect() const { return area_->photoRect().translated(area_->pos()); }

void DrawingPad::clearStroke() {
  drawn_.clear();
  bandDirty_ = true;
  area_->overlay()->update();
}

void DrawingPad::dragStart(QPointF local) {
  drawn_.clear();
  drawn_.append(normOf(local, QSizeF(area_->overlay()->size())));
  bandDirty_ = true;
  area_->overlay()->update();
}

void DrawingPad::dragUpdate(QPointF local) {
  drawn_.append(normOf(local, QSizeF(area_->overlay()->size())));
  bandDirty_ = true;
  area_->overlay()->update();
}

void DrawingPad::dragEnd() {
  if (inputs_.onFinish) inputs_.onFinish(drawn_);
}

void DrawingPad::paintOverlay(QPainter& p, QSizeF size) {
  if (inputs_.tpl) ZonesPainter{inputs_.tpl}.paint(p, size);
  if (bandDirty_) {
    bandDirty_ = false;
    band_.reset();
    const WallGeometry* geometry = inputs_.geometry ? inputs_.geometry() : nullptr;
    const PreparedWall* wall = inputs_.wall ? inputs_.wall() : nullptr;
    if (geometry && wall && drawn_.size() >= 2) {
      ++bandBuilds_;
      band_ = drawnBand(*geometry, *wall, inputs_.options ? inputs_.options() : GeneratorOptions{}, drawn_);
    }
  }
  if (band_)
    RouteBandPainter{std::make_shared<const RouteBand>(*band_), QColor::fromRgba(kBandCorridor)}.paint(p, size);
  PathPainter{&drawn_}.paint(p, size);
}

}  // namespace dorv::generator
