/*
 * Builds the square tiles of the hold tools: a base tile that draws a gliding face under its
 * content and filters taps, and two ready-made tiles on top of it. What an owner passes in is
 * stored, and the face derives its look from it only while painting, handing that look to a tween
 * that blends and asks for repaints. The detection button also listens to a provider and a
 * controller, and funnels every change into one rebuild that creates, updates or drops its tile.
 */
#include "features/routes/presentation/editor/hold_tool_tile.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "core/widgets/progress_indicator.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "features/routes/presentation/editor/hold_tool_kit.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dorv::routes::editor {

using core::AppColors;
using core::AppColorsX;
using core::withOpacity;

// ---- HoldToolTile ----

class HoldToolTile::Face final : public QWidget {
 public:
  explicit Face(HoldToolTile* tile) : QWidget(tile), tile_(tile), tween_(this, HoldToolTile::kAnimationMs) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  holdkit::Tween::Look target() const {
    const AppColors c = AppColorsX::col(this);
    const HoldToolTile::Params& p = tile_->params();
    holdkit::Tween::Look look;
    const QColor tint = withOpacity(holdkit::kBlue, 0.14);
    // On a filled tile the tint is blended into the card colour first, so the face stays as opaque
    // as the card: over an opaque card the alpha is 0.14 + 1 × 0.86 = 1. An unfilled tile lets
    // whatever lies behind it show through.
    if (p.filled)
      look.fill = p.selected ? holdkit::over(tint, c.card) : c.card;
    else
      look.fill = p.selected ? tint : QColor(Qt::transparent);
    look.outline = p.selected ? withOpacity(holdkit::kBlue, 0.70) : c.border;
    look.width = p.selected ? 1.5 : 1;
    return look;
  }
  holdkit::Tween& tween() { return tween_; }

 protected:
  // The look is worked out on each paint, so a theme change needs only a repaint. The tween takes
  // the first look without animating and ignores an unchanged one, which keeps its own repaints
  // from restarting the glide.
  void paintEvent(QPaintEvent*) override {
    tween_.retarget(target());
    QPainter p(this);
    // The corner follows the tile's size: 12 at side 32, 6 at side 16.
    const double radius = HoldToolTile::kRadius * height() / double(HoldToolTile::kSide);
    holdkit::paintFace(p, rect(), std::min(radius, height() / 2.0), tween_.current());
  }
  void resizeEvent(QResizeEvent*) override {
    // The content sits in no layout here, so it has to be stretched over the face by hand.
    if (tile_->content()) tile_->content()->setGeometry(rect());
  }

 private:
  HoldToolTile* tile_;
  holdkit::Tween tween_;
};

HoldToolTile::HoldToolTile(QWidget* content, Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), content_(content) {
  face_ = new Face(this);
  if (content_) content_->setParent(face_);
  tap_ = new core::KeyTapDetector(
      face_, [this] { tapped(); }, this);
  tap_->setObjectName(QStringLiteral("holdToolTileTap"));
  tap_->setRingRadius(kRadius);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kMargin, 0, kMargin, 0);
  layout->setSpacing(0);
  layout->addWidget(tap_);
  // Runs last because it sizes face_ and tap_, which must exist by then.
  setParams(params_);
}

void HoldToolTile::setParams(Params params) {
  params_ = std::move(params);
  tap_->setFixedSize(params_.side, params_.side);
  face_->setFixedSize(params_.side, params_.side);
  if (content_) content_->setGeometry(face_->rect());
  tap_->setToolTip(params_.tooltip.value_or(QString()));
  // The tooltip belongs to the tap target; the outer widget, which includes the side margins,
  // carries none.
  setToolTip(QString());
  tap_->setCursor(params_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  updateGeometry();
  face_->update();
  if (content_) content_->update();
}

void HoldToolTile::tapped() {
  if (!params_.enabled || !params_.onTap) return;
  // The handler is copied before the call because it may lead the owner to call setParams, which
  // replaces params_.onTap while it is still running.
  auto onTap = params_.onTap;
  onTap();
}

// These three report the look the face is heading for, not the blended one a running animation
// shows.
QColor HoldToolTile::fillColour() const { return face_->target().fill; }
QColor HoldToolTile::outlineColour() const { return face_->target().outline; }
double HoldToolTile::outlineWidth() const { return face_->target().width; }

QSize HoldToolTile::sizeHint() const { return {params_.side + 2 * kMargin, params_.side}; }

// ---- HoldDetectToolButton ----

HoldDetectToolButton::HoldDetectToolButton(PhotoRouteEditorController* controller, bool filled, QWidget* parent)
    : ConsumerWidget(parent), filled_(filled) {
  setObjectName(QStringLiteral("holdDetectTool"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Starts with no size, since supported_ is false until the first refresh says otherwise.
  setFixedSize(0, 0);
  setController(controller);
}

void HoldDetectToolButton::setController(PhotoRouteEditorController* controller) {
  if (controller_ == controller) return;
  // The old controller must be let go first, or its notifications would go on rebuilding a tile
  // that shows another one.
  QObject::disconnect(connection_);
  controller_ = controller;
  if (controller_)
    connection_ = connect(controller_, &PhotoRouteEditorController::changed, this, [this] { rebuild(); });
  rebuild();
}

void HoldDetectToolButton::setFilled(bool filled) {
  if (filled_ == filled) return;
  filled_ = filled;
  rebuild();
}

void HoldDetectToolButton::refresh(platform::state::WidgetRef& ref) {
  const HoldDetection detection = ref.read(holdDetectionProvider);
  paintIcon_ = detection.paintIcon;
  // Three answers are told apart: no value means unsupported and no tile, false gives a tile with
  // a muted icon, true one in the normal colour. A detection without the function counts as
  // unsupported.
  const std::optional<bool> ready = detection.watchModuleReady ? detection.watchModuleReady(ref) : std::nullopt;
  supported_ = ready.has_value();
  ready_ = ready.value_or(false);
  rebuild();
}

void HoldDetectToolButton::rebuild() {
  if (!supported_) {
    if (tile_) {
      // Destruction waits for the event loop, so the tile is hidden and forgotten at once; tile()
      // reports none from here on.
      tile_->deleteLater();
      tile_->hide();
      tile_ = nullptr;
    }
    setFixedSize(0, 0);
    updateGeometry();
    return;
  }
  if (maximumWidth() == 0) {
    // Shown again after it had nothing to show: the bar sizes it when it places the row.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    updateGeometry();
  }
  const bool busy = controller_ && controller_->busy();
  const bool shown = controller_ && controller_->detectShown();
  HoldToolTile::Params params;
  params.selected = shown;
  params.enabled = !busy;
  params.filled = filled_;
  // Keeps the side the existing tile was given, so a controller notification does not snap a tile
  // scaled down by the bar back to 32.
  params.side = height() > 0 && tile_ ? tile_->params().side : HoldToolTile::kSide;
  const auto& l = core::l10nOf(this);
  params.tooltip = shown ? l.holdScanHide() : l.holdDetectTooltip();
  // Held weakly, so a tap after the controller is gone does nothing.
  QPointer<PhotoRouteEditorController> controller = controller_;
  params.onTap = [controller] {
    if (controller) platform::async::detach(controller->detectHolds());
  };
  if (!tile_) {
    // The content holds both looks; the run decides which one shows.
    auto* content = new QWidget;
    auto* box = new QHBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new core::CircularProgressIndicator(holdkit::kSpinner, 2.2, holdkit::kBlue);
    spinner->setObjectName(QStringLiteral("holdDetectSpinner"));
    box->addWidget(spinner, 0, Qt::AlignCenter);
    auto* glyph = new holdkit::Glyph({});
    glyph->setObjectName(QStringLiteral("holdDetectIcon"));
    box->addWidget(glyph, 1);
    tile_ = new HoldToolTile(content, params, this);
    tile_->tapTarget()->setObjectName(QStringLiteral("holdDetectTile"));
    layout()->addWidget(tile_);
  }
  QWidget* content = tile_->content();
  // Both children are looked up by the object names given at creation; the names must stay in
  // step, as the results are used unchecked.
  auto* spinner = content->findChild<core::CircularProgressIndicator*>(QStringLiteral("holdDetectSpinner"));
  auto* glyph = content->findChild<holdkit::Glyph*>(QStringLiteral("holdDetectIcon"));
  spinner->setVisible(busy);
  glyph->setVisible(!busy);
  const bool isReady = ready_;
  // The painter holds copies of the state, so each rebuild has to install a new one. The unit is
  // the tile's height over 32: at side 24 it is 0.75 and the icon is 22 × 0.75 = 16.5 wide.
  glyph->setPainter([shown, isReady, paint = paintIcon_, owner = QPointer<QWidget>(content)](
                        QPainter& p, const QRectF& r, double unit) {
    const AppColors c = AppColorsX::col(owner);
    const QColor colour = shown ? c.accent : (isReady ? c.textSecondary : c.textMuted);
    const double side = holdkit::kDetectIcon * unit;
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    if (paint) paint(p, box, colour);
  });
  tile_->setParams(params);
  tile_->show();
  setFixedSize(tile_->sizeHint());
  updateGeometry();
}

QSize HoldDetectToolButton::sizeHint() const { return tile_ ? tile_->sizeHint() : QSize(0, 0); }

// ---- RotateScreenTile ----

RotateScreenTile::RotateScreenTile(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("rotateScreenTile"));
  // The painter reads params_ when it runs, so a new scale shows with the repaint that apply()
  // causes.
  tile_ =
      new HoldToolTile(new holdkit::Glyph([this](QPainter& p, const QRectF& r, double) {
                         holdkit::paintIcon(p, r, QStringLiteral("screen_rotation"),
                                            holdkit::kRotateIcon * params_.scale, AppColorsX::col(this).textSecondary);
                       }),
                       {}, this);
  tile_->tapTarget()->setObjectName(QStringLiteral("rotateScreenTap"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tile_);
  core::onLanguageChange(this, [this] { apply(); });
}

void RotateScreenTile::setParams(Params params) {
  params_ = std::move(params);
  apply();
}

void RotateScreenTile::apply() {
  HoldToolTile::Params p;
  // At scale 1.2 this is 32 × 1.2 = 38.4, rounded to 38.
  p.side = int(std::lround(HoldToolTile::kSide * params_.scale));
  p.selected = false;
  p.filled = false;
  p.tooltip = params_.label.value_or(core::l10nOf(this).routeLandscapeOpen());
  p.onTap = [this] {
    if (auto f = params_.onTap) f();
  };
  tile_->setParams(p);
  updateGeometry();
}

QSize RotateScreenTile::sizeHint() const { return tile_->sizeHint(); }

}  // namespace dorv::routes::editor
