/*
 * Draws and wires the controls of the hold editor: the tool bar with its square tiles, the type,
 * size and photo choosers, the scan status, the overlap note and two small icon widgets. The bar,
 * the choosers, the card and the note keep a whole Params value, paint from it and report taps
 * through its callbacks, so a choice shows once the owner hands back new Params. The detection
 * tile, the photo row and the status block also follow a PhotoRouteEditorController's changed
 * signal. Tiles and chips work out their colours while painting and glide to them through a Tween.
 */
#include "features/routes/presentation/widgets/hold_tool_bar.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "core/widgets/progress_indicator.h"
#include "features/routes/domain/hold_marks.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "features/routes/presentation/widgets/hold_type_labels.h"
#include "features/routes/presentation/widgets/route_names_provider.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorv::routes {

using core::AppColors;
using core::AppColorsX;
using core::withOpacity;

namespace {

constexpr int kChipAnimationMs = 150;
constexpr int kOverlapAnimationMs = 200;
constexpr int kTypeChipRadius = 16;
constexpr int kTypeChipPadX = 10;
constexpr int kTypeChipPadY = 5;
constexpr int kChipGap = 8;
constexpr int kTypeDot = 8;
constexpr int kTypeDotGap = 5;
constexpr int kLabelPixels = 12;
constexpr int kSizeChipRadius = 12;
constexpr int kSizeChipPadX = 12;
constexpr int kSizeChipPadY = 6;
constexpr int kSizeDotGap = 6;
constexpr int kPhotoChipRadius = 12;
constexpr int kPhotoChipPadX = 14;
constexpr int kPhotoChipPadY = 8;
constexpr int kPhotoLabelPixels = 13;
constexpr int kToolIcon = 19;
constexpr int kDetectIcon = 22;
constexpr int kSpinner = 16;
constexpr int kCardRadius = 12;
constexpr int kStatusGap = 8;
constexpr int kStatusInnerGap = 6;
constexpr int kRotateIcon = 19;
constexpr double kAddPhotosArt = 25.6;
constexpr double kAddPhotosUsualSize = 17.6;

const QColor kBlue = QColor::fromRgba(kHoldToolBlue);

// Lays a translucent colour over another and gives the single colour that results. A tint of alpha
// 0.14 over an opaque card gives alpha 1 and channels of 0.14 * tint + 0.86 * card. Two fully
// transparent colours return early, since the mix divides by the resulting alpha.
QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
  if (a <= 0) return Qt::transparent;
  auto mix = [&](double t, double b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
  return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                          float(mix(top.blueF(), bottom.blueF())), float(a));
}

// Blends the four channels, alpha included, in a straight line: t = 0 gives a and t = 1 gives b. t
// is not clamped here.
QColor lerp(const QColor& a, const QColor& b, double t) {
  auto m = [t](double x, double y) { return float(x + (y - x) * t); };
  return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                          m(a.alphaF(), b.alphaF()));
}

QFont pixelFont(int pixels, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// A face whose fill and outline glide to new values over a fixed duration.
class Tween {
 public:
  Tween(QWidget* owner, int durationMs)
      : owner_(owner), duration_(durationMs), animation_(new platform::ui::Animation(owner)) {
    // Each animation step just repaints the owner, whose paint code then asks current() for the
    // blend.
    QObject::connect(animation_, &platform::ui::Animation::valueChanged, owner, [this](double) { owner_->update(); });
  }
  struct Look {
    QColor fill;
    QColor outline;
    double width = 1;
    bool operator==(const Look&) const = default;
  };
  // `target` is computed at paint time from the theme; the tween blends from what was shown.
  void retarget(const Look& target) {
    // The first look is taken over at once, so a new widget does not fade in from unset colours.
    if (!shownOnce_) {
      from_ = to_ = target;
      shownOnce_ = true;
      return;
    }
    // Owners call this at every paint, also during the animation. Without this return each frame
    // would start the animation again and it would not finish.
    if (target == to_) return;
    // Read before to_ changes: a target that changes halfway then continues from the blend on
    // screen instead of jumping.
    from_ = current();
    to_ = target;
    animation_->start(0, 1, duration_, QEasingCurve::InOutCubic);
  }
  Look current() const {
    if (!animation_->isRunning()) return to_;
    const double t = animation_->value();
    return {lerp(from_.fill, to_.fill, t), lerp(from_.outline, to_.outline, t),
            from_.width + (to_.width - from_.width) * t};
  }
  const Look& target() const { return to_; }

 private:
  QWidget* owner_;
  int duration_;
  platform::ui::Animation* animation_;
  Look from_, to_;
  bool shownOnce_ = false;
};

void paintFace(QPainter& p, const QRectF& rect, double radius, const Tween::Look& look) {
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so the rectangle is pulled in by half the line: an outline 2
  // wide moves in by 1 and stays inside the widget.
  const QRectF r = rect.adjusted(look.width / 2, look.width / 2, -look.width / 2, -look.width / 2);
  p.setPen(QPen(look.outline, look.width));
  p.setBrush(look.fill);
  p.drawRoundedRect(r, radius, radius);
}

// A chip of the choosers and of the photo row: a tap target (Enter and Space too) over a face that
// glides between looks. Each chip paints its face in paintChip, through the face's tween.
class TweenChip : public core::KeyTapDetector {
 public:
  TweenChip(int ringRadius, const QString& name, std::function<void()> onTap) : KeyTapDetector(nullptr, {}, nullptr) {
    // The face needs the chip as its parent, so the detector starts without a child and receives
    // the face here.
    face_ = new Face(this);
    setChild(face_);
    setRingRadius(ringRadius);
    setOnTap(std::move(onTap));
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The face has no layout, so it and the chip get the same fixed size together.
  void setChipSize(QSize size) {
    face_->setFixedSize(size);
    setFixedSize(size);
    face_->update();
  }
  // Called from the face's paint event. An implementation first passes its look to
  // tween.retarget() and then paints tween.current(); this is how a changed choice or theme
  // reaches the animation.
  virtual void paintChip(QPainter& p, const QRectF& rect, Tween& tween) = 0;

 private:
  class Face final : public QWidget {
   public:
    explicit Face(TweenChip* chip) : QWidget(chip), chip_(chip), tween_(this, kChipAnimationMs) {
      // The face lets the mouse through, so presses land on the chip's detector.
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      chip_->paintChip(p, rect(), tween_);
    }

   private:
    TweenChip* chip_;
    Tween tween_;
  };
  Face* face_;
};

// The painted content of the bar's own tiles, drawn in proportion to the tile so that the packed
// bar can shrink as a whole.
class Glyph final : public QWidget {
 public:
  using Painter = std::function<void(QPainter&, const QRectF&, double unit)>;
  explicit Glyph(Painter painter, QWidget* parent = nullptr) : QWidget(parent), painter_(std::move(painter)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // unit is the tile's height as a share of the full side. At half size it is 0.5, so a 19 px
    // icon is asked for at 9.5, which paintIcon() rounds to 10.
    if (painter_) painter_(p, rect(), height() / double(HoldToolTile::kSide));
  }

 private:
  Painter painter_;
};

void paintDot(QPainter& p, const QRectF& rect, double diameter, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(rect.center(), diameter / 2, diameter / 2);
}

void paintIcon(QPainter& p, const QRectF& rect, const QString& name, double pixels, const QColor& colour) {
  // At least 1 px, because in a strongly shrunk tile the size could round to 0.
  platform::ui::Icon(name, std::max(1, int(std::lround(pixels))), colour).paint(p, rect);
}

// Dot diameters for a full-size tile; the caller multiplies them by the tile's unit. Medium leaves
// the switch and takes the shared return of 9.
double sizeDot(HoldMarkerSize size) {
  switch (size) {
    case HoldMarkerSize::small:
      return 5;
    case HoldMarkerSize::large:
      return 17;
    case HoldMarkerSize::medium:
      break;
  }
  return 9;
}

// This order is also the index order of HoldToolBar::sizes_: sizeTile() looks a size up here and
// uses its position there.
const QList<HoldMarkerSize>& sizesInOrder() {
  static const QList<HoldMarkerSize> sizes{HoldMarkerSize::small, HoldMarkerSize::medium, HoldMarkerSize::large};
  return sizes;
}

}  // namespace

// The order in which the type chooser lays out its chips.
const QList<HoldType>& holdTypesInOrder() {
  static const QList<HoldType> types{HoldType::start, HoldType::movement, HoldType::top,
                                     HoldType::feet,  HoldType::zone,     HoldType::forbidden};
  return types;
}

QString holdSizeLetter(HoldMarkerSize size) {
  switch (size) {
    case HoldMarkerSize::small:
      return QStringLiteral("S");
    case HoldMarkerSize::large:
      return QStringLiteral("L");
    case HoldMarkerSize::medium:
      break;
  }
  return QStringLiteral("M");
}

// ---- HoldToolTile ----

class HoldToolTile::Face final : public QWidget {
 public:
  explicit Face(HoldToolTile* tile) : QWidget(tile), tile_(tile), tween_(this, HoldToolTile::kAnimationMs) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Worked out anew from the tile's params and the theme. The tile's colour getters use it as
  // well, so they report the look being glided to, not the blend on screen.
  Tween::Look target() const {
    const AppColors c = AppColorsX::col(this);
    const HoldToolTile::Params& p = tile_->params();
    Tween::Look look;
    const QColor tint = withOpacity(kBlue, 0.14);
    if (p.filled)
      look.fill = p.selected ? over(tint, c.card) : c.card;
    else
      look.fill = p.selected ? tint : QColor(Qt::transparent);
    look.outline = p.selected ? withOpacity(kBlue, 0.70) : c.border;
    look.width = p.selected ? 1.5 : 1;
    return look;
  }
  Tween& tween() { return tween_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Setting the target while painting means a theme change or new params need no more than a
    // repaint.
    tween_.retarget(target());
    QPainter p(this);
    // The corners shrink with the tile: at half the side the radius is half of kRadius. It is
    // capped at half the height.
    const double radius = HoldToolTile::kRadius * height() / double(HoldToolTile::kSide);
    paintFace(p, rect(), std::min(radius, height() / 2.0), tween_.current());
  }
  void resizeEvent(QResizeEvent*) override {
    // The content is in no layout, so it follows the face's size from here.
    if (tile_->content()) tile_->content()->setGeometry(rect());
  }

 private:
  HoldToolTile* tile_;
  Tween tween_;
};

HoldToolTile::HoldToolTile(QWidget* content, Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), content_(content) {
  face_ = new Face(this);
  // The content becomes a child of the face and the detector takes the face as its own child, so a
  // tap on the content counts as a tap on the tile.
  if (content_) content_->setParent(face_);
  tap_ = new core::KeyTapDetector(
      face_, [this] { tapped(); }, this);
  tap_->setObjectName(QStringLiteral("holdToolTileTap"));
  tap_->setRingRadius(kRadius);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kMargin, 0, kMargin, 0);
  layout->setSpacing(0);
  layout->addWidget(tap_);
  // The argument is taken by value, so passing the member hands over a copy that is then moved
  // back into it.
  setParams(params_);
}

void HoldToolTile::setParams(Params params) {
  params_ = std::move(params);
  tap_->setFixedSize(params_.side, params_.side);
  face_->setFixedSize(params_.side, params_.side);
  if (content_) content_->setGeometry(face_->rect());
  tap_->setToolTip(params_.tooltip.value_or(QString()));
  setToolTip(QString());
  tap_->setCursor(params_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  updateGeometry();
  face_->update();
  if (content_) content_->update();
}

void HoldToolTile::tapped() {
  if (!params_.enabled || !params_.onTap) return;
  // Called through a copy: the action may lead to setParams(), which would replace the stored
  // function while it is still running.
  auto onTap = params_.onTap;
  onTap();
}

QColor HoldToolTile::fillColour() const { return face_->target().fill; }
QColor HoldToolTile::outlineColour() const { return face_->target().outline; }
double HoldToolTile::outlineWidth() const { return face_->target().width; }

// The margin is counted at the left and right but not in the height.
QSize HoldToolTile::sizeHint() const { return {params_.side + 2 * kMargin, params_.side}; }

// ---- HoldDetectToolButton ----

HoldDetectToolButton::HoldDetectToolButton(PhotoRouteEditorController* controller, bool filled, QWidget* parent)
    : ConsumerWidget(parent), filled_(filled) {
  setObjectName(QStringLiteral("holdDetectTool"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Takes no room until refresh() reports that detection is supported.
  setFixedSize(0, 0);
  setController(controller);
}

void HoldDetectToolButton::setController(PhotoRouteEditorController* controller) {
  if (controller_ == controller) return;
  // The old controller is let go first, so its changes no longer rebuild this button.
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
  // Three answers are told apart: no value means detection is unsupported and the button
  // disappears, false means supported but not ready, true means ready. Not being ready changes the
  // icon's colour and leaves the tap enabled.
  const std::optional<bool> ready = detection.watchModuleReady ? detection.watchModuleReady(ref) : std::nullopt;
  supported_ = ready.has_value();
  ready_ = ready.value_or(false);
  rebuild();
}

void HoldDetectToolButton::rebuild() {
  if (!supported_) {
    if (tile_) {
      tile_->deleteLater();
      // Deletion waits for the event loop, so the tile is hidden now, and the pointer is cleared
      // so that a later rebuild makes a new one.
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
  // While the controller is busy the tile ignores taps and shows the spinner in place of the icon.
  params.enabled = !busy;
  params.filled = filled_;
  // Keeps the side that the bar gave the tile; otherwise each controller change would bring it
  // back to full size inside a shrunken bar.
  params.side = height() > 0 && tile_ ? tile_->params().side : HoldToolTile::kSide;
  const auto& l = core::l10nOf(this);
  params.tooltip = shown ? l.holdScanHide() : l.holdDetectTooltip();
  // The action holds a weak pointer, since a tap can come after the controller is gone.
  QPointer<PhotoRouteEditorController> controller = controller_;
  params.onTap = [controller] {
    if (controller) platform::async::detach(controller->detectHolds());
  };
  // The tile is made once and reused. Later calls find the spinner and the glyph by object name,
  // so the names here and in the lookups below must stay the same.
  if (!tile_) {
    // The content holds both looks; the run decides which one shows.
    auto* content = new QWidget;
    auto* box = new QHBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new core::CircularProgressIndicator(kSpinner, 2.2, kBlue);
    spinner->setObjectName(QStringLiteral("holdDetectSpinner"));
    box->addWidget(spinner, 0, Qt::AlignCenter);
    auto* glyph = new Glyph({});
    glyph->setObjectName(QStringLiteral("holdDetectIcon"));
    box->addWidget(glyph, 1);
    tile_ = new HoldToolTile(content, params, this);
    tile_->tapTarget()->setObjectName(QStringLiteral("holdDetectTile"));
    layout()->addWidget(tile_);
  }
  QWidget* content = tile_->content();
  auto* spinner = content->findChild<core::CircularProgressIndicator*>(QStringLiteral("holdDetectSpinner"));
  auto* glyph = content->findChild<Glyph*>(QStringLiteral("holdDetectIcon"));
  spinner->setVisible(busy);
  glyph->setVisible(!busy);
  const bool isReady = ready_;
  // The painter captures the current state by value, so it is set again at each rebuild. The
  // colours are still read from the theme while painting.
  glyph->setPainter([shown, isReady, paint = paintIcon_, owner = QPointer<QWidget>(content)](
                        QPainter& p, const QRectF& r, double unit) {
    const AppColors c = AppColorsX::col(owner);
    // Accent while the detected holds are shown; otherwise the secondary colour when ready and the
    // muted one when not.
    const QColor colour = shown ? c.accent : (isReady ? c.textSecondary : c.textMuted);
    const double side = kDetectIcon * unit;
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    if (paint) paint(p, box, colour);
  });
  tile_->setParams(params);
  tile_->show();
  setFixedSize(tile_->sizeHint());
  updateGeometry();
}

QSize HoldDetectToolButton::sizeHint() const { return tile_ ? tile_->sizeHint() : QSize(0, 0); }

// ---- HoldToolBar ----

// The tiles' parent, placed by hand: a tile asking for another size (the detection tile showing
// once the module answers) has the bar place the row again.
class HoldToolBar::Row final : public QWidget {
 public:
  Row(QWidget* parent, std::function<void()> onLayoutRequest)
      : QWidget(parent), onLayoutRequest_(std::move(onLayoutRequest)) {}

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest && onLayoutRequest_) onLayoutRequest_();
    return QWidget::event(event);
  }

 private:
  std::function<void()> onLayoutRequest_;
};

HoldToolBar::HoldToolBar(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdToolBar"));
  // Row calls back as soon as one of its tiles asks for another layout, and placeRow() then works
  // out all the positions again.
  row_ = new Row(this, [this] { placeRow(); });
  detect_ = new HoldDetectToolButton(params_.controller, !params_.boxed, row_);
  auto makeGlyphTile = [this](Glyph::Painter painter, const char* name) {
    auto* tile = new HoldToolTile(new Glyph(std::move(painter)), {}, row_);
    tile->tapTarget()->setObjectName(QString::fromLatin1(name));
    return tile;
  };
  // The painters read params_ through the bar at paint time, so after a change of tool a repaint
  // of the content is enough.
  lasso_ = makeGlyphTile(
      [this](QPainter& p, const QRectF& r, double unit) {
        const AppColors c = AppColorsX::col(this);
        paintIcon(p, r, QStringLiteral("gesture"), kToolIcon * unit, params_.lasso ? c.accent : c.textSecondary);
      },
      "holdToolLasso");
  const char* sizeNames[3] = {"holdToolSizeSmall", "holdToolSizeMedium", "holdToolSizeLarge"};
  for (int i = 0; i < 3; ++i) {
    const HoldMarkerSize size = sizesInOrder()[i];
    sizes_[i] = makeGlyphTile(
        [this, size](QPainter& p, const QRectF& r, double unit) {
          const bool chosen = !params_.lasso && params_.size == size;
          paintDot(p, r, sizeDot(size) * unit, chosen ? kBlue : AppColorsX::col(this).textSecondary);
        },
        sizeNames[i]);
  }
  loupe_ = makeGlyphTile(
      [this](QPainter& p, const QRectF& r, double unit) {
        const AppColors c = AppColorsX::col(this);
        const bool loupe = !params_.size && !params_.lasso;
        paintIcon(p, r, QStringLiteral("zoom_in"), kToolIcon * unit, loupe ? c.accent : c.textSecondary);
      },
      "holdToolLoupe");
  core::onLanguageChange(this, [this] { apply(); });
  apply();
}

void HoldToolBar::setParams(Params params) {
  params_ = std::move(params);
  apply();
}

HoldToolTile* HoldToolBar::sizeTile(HoldMarkerSize size) const { return sizes_[sizesInOrder().indexOf(size)]; }

void HoldToolBar::apply() {
  detect_->setController(params_.controller);
  detect_->setFilled(!params_.boxed);
  const auto& l = core::l10nOf(this);
  // Without the box around the bar the tiles bring their own card fill; with it, the card painted
  // behind them serves for all.
  const bool filled = !params_.boxed;
  // Exactly one of the five tools is selected: the lasso wins over a size, a size counts without
  // the lasso, and the loupe stands for neither.
  const bool loupe = !params_.size && !params_.lasso;
  const int side = std::max(1, int(std::lround(HoldToolTile::kSide * fitScale())));

  const auto tileParams = [filled, side](bool selected, std::optional<QString> tooltip, std::function<void()> onTap) {
    HoldToolTile::Params p;
    p.selected = selected;
    p.filled = filled;
    p.side = side;
    p.tooltip = std::move(tooltip);
    p.onTap = std::move(onTap);
    return p;
  };
  lasso_->setParams(tileParams(params_.lasso, l.holdToolLasso(), [this] {
    // The callback is copied before the call because the owner usually answers with setParams(),
    // which replaces params_.
    if (auto f = params_.onLasso) f();
  }));
  for (int i = 0; i < 3; ++i) {
    const HoldMarkerSize size = sizesInOrder()[i];
    sizes_[i]->setParams(tileParams(!params_.lasso && params_.size == size, std::nullopt, [this, size] {
      if (auto f = params_.onSize) f(size);
    }));
  }
  loupe_->setParams(tileParams(loupe, l.holdToolLoupe(), [this] {
    if (auto f = params_.onLoupe) f();
  }));
  for (HoldToolTile* t : {lasso_, sizes_[0], sizes_[1], sizes_[2], loupe_}) {
    t->update();
    t->content()->update();
  }
  updateGeometry();
  placeRow();
  update();
}

// How far a packed bar shrinks: a natural width of 300 in 240 gives 0.8, and a wider bar stays at
// 1. A spread bar is not scaled, nor is one without a width yet.
double HoldToolBar::fitScale() const {
  if (params_.spread || width() <= 0) return 1;
  const double natural = sizeHint().width();
  return std::min(1.0, width() / natural);
}

QSize HoldToolBar::sizeHint() const {
  int w = 0;
  // Asks whether the detection tile would show within the row, which also works while the bar
  // itself is still hidden.
  w += detect_->isVisibleTo(row_) ? detect_->sizeHint().width() : 0;
  // The five tiles are the lasso, the three sizes and the loupe.
  w += 5 * (HoldToolTile::kSide + 2 * HoldToolTile::kMargin);
  return {w + 2 * kInset, HoldToolTile::kSide + 2 * kInset};
}

QSize HoldToolBar::minimumSizeHint() const {
  if (params_.spread) return sizeHint();
  // A packed bar may be squeezed to a third of its natural size, as its tiles shrink with it. A
  // spread bar insists on the full size.
  return {sizeHint().width() / 3, sizeHint().height() / 3};
}

void HoldToolBar::placeRow() {
  const double scale = fitScale();
  // Sides, margins and insets shrink together and round down, so a packed bar never cuts a tile.
  const int side = std::max(1, int(std::floor(HoldToolTile::kSide * scale)));
  const int margin = scale < 1 ? int(std::floor(HoldToolTile::kMargin * scale)) : HoldToolTile::kMargin;
  QList<QWidget*> tiles;
  // An unsupported detection tile has zero width and is left out, so it leaves no gap at the start
  // of the row.
  if (detect_->sizeHint().width() > 0) tiles.append(detect_);
  tiles.append(lasso_);
  for (HoldToolTile* t : sizes_) tiles.append(t);
  tiles.append(loupe_);
  const int inset = int(std::floor(kInset * scale));
  row_->setGeometry(rect());
  const int natural = int(tiles.size()) * (side + 2 * margin);
  const int available = width() - 2 * inset;
  double x = inset;
  double gap = 0;
  // A spread bar shares the spare width between the tiles: 20 px left over with five tiles makes
  // four gaps of 5. When the tiles do not fit, the gap stays 0 instead of turning negative.
  if (params_.spread && tiles.size() > 1) gap = std::max(0.0, double(available - natural) / (tiles.size() - 1));
  for (QWidget* t : tiles) {
    const int w = side + 2 * margin;
    if (t == detect_) {
      if (HoldToolTile* tile = detect_->tile()) {
        HoldToolTile::Params p = tile->params();
        // setParams() asks for a new layout, and that request can lead back here through Row, so
        // it is called just for a side that differs.
        if (p.side != side) {
          p.side = side;
          tile->setParams(p);
        }
      }
      detect_->setFixedSize(w, side);
    }
    // x stays fractional and is rounded per tile, so rounding errors do not add up along the row.
    t->setGeometry(int(std::lround(x)), inset, w, side);
    x += w + gap;
  }
  if (detect_->sizeHint().width() == 0) detect_->setGeometry(0, 0, 0, 0);
}

// The width decides the scale and with it the side of the tiles, so a resize goes through the
// whole of apply().
void HoldToolBar::resizeEvent(QResizeEvent*) { apply(); }

void HoldToolBar::paintEvent(QPaintEvent*) {
  if (!params_.boxed) return;
  QPainter p(this);
  const AppColors c = AppColorsX::col(this);
  paintFace(p, rect(), kCardRadius, {c.card, c.border, 1});
}

// ---- HoldTypeSelector ----

class HoldTypeSelector::Chip final : public TweenChip {
 public:
  Chip(HoldTypeSelector* owner, HoldType type)
      : TweenChip(kTypeChipRadius, QStringLiteral("holdTypeChip_") + holdTypeName(type),
                  [this] {
                    // owner_ and type_ are set after the base class has received this lambda. It
                    // reads them at the tap, when they are in place.
                    if (auto f = owner_->params().onChanged) f(type_);
                  }),
        owner_(owner),
        type_(type) {}
  QSize chipSize() const {
    const QString label = HoldTypeX::localizedLabel(type_, owner_);
    // Measured in bold, the weight of the selected chip, so that choosing a type does not change
    // the chip's width and shift its neighbours.
    const QFontMetricsF m(pixelFont(kLabelPixels, QFont::Bold));
    // A label 40 wide gives 20 + 8 + 5 + 40 + 2 = 75.
    const double w = 2 * kTypeChipPadX + kTypeDot + kTypeDotGap + m.horizontalAdvance(label) + 2;
    const double h = 2 * kTypeChipPadY + std::max<double>(kTypeDot, m.height()) + 4;
    return {int(std::ceil(w)), int(std::ceil(h))};
  }
  void relayout() { setChipSize(chipSize()); }
  HoldType type() const { return type_; }

 protected:
  void paintChip(QPainter& p, const QRectF& rect, Tween& tween) override {
    const HoldTypeSelector::Params& params = owner_->params();
    const bool selected = params.type == type_;
    const AppColors c = AppColorsX::col(this);
    const QColor colour = holdTypeColour(type_);
    Tween::Look look;
    if (selected) {
      look.fill = params.filled ? over(withOpacity(colour, 0.15), c.card) : withOpacity(colour, 0.15);
      look.outline = colour;
      look.width = 2;
    } else {
      look.fill = params.filled ? c.card : QColor(Qt::transparent);
      look.outline = c.border;
      look.width = 1;
    }
    tween.retarget(look);
    paintFace(p, rect, kTypeChipRadius, tween.current());
    const QRectF dot(kTypeChipPadX, (rect.height() - kTypeDot) / 2.0, kTypeDot, kTypeDot);
    p.setBrush(withOpacity(colour, 0.55));
    p.setPen(QPen(colour, 1.5));
    // Pulled in by half of the 1.5 outline, so the drawn dot stays within its 8 px.
    p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    p.setFont(pixelFont(kLabelPixels, selected ? QFont::Bold : QFont::Medium));
    p.setPen(selected ? colour : c.textSecondary);
    // For a label 40 wide in a chip of 75 this leaves 75 - 18 - 5 - 10 + 2 = 44, a little more
    // than the text needs.
    const QRectF text(dot.right() + kTypeDotGap, 0, rect.width() - dot.right() - kTypeDotGap - kTypeChipPadX + 2,
                      rect.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, HoldTypeX::localizedLabel(type_, owner_));
  }

 private:
  HoldTypeSelector* owner_;
  HoldType type_;
};

HoldTypeSelector::HoldTypeSelector(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdTypeSelector"));
  for (HoldType type : holdTypesInOrder()) chips_.append(new Chip(this, type));
  build();
  core::onLanguageChange(this, [this] {
    // Labels differ in length between languages, so the chips are sized again first and the layout
    // then drops its cached sizes.
    for (Chip* chip : chips_) chip->relayout();
    if (body_ && body_->layout()) body_->layout()->invalidate();
    updateGeometry();
  });
}

// Builds one of three arrangements: chips that wrap onto more lines, a filled row at its natural
// width, or a sideways scrolling strip of fixed height. strip_ is set in the last case alone, and
// the size methods use it to tell that case apart.
void HoldTypeSelector::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  body_ = new QWidget;
  if (params_.wrapping) {
    auto* flow = new platform::ui::FlowLayout(body_, 0, kChipGap);
    flow->setContentsMargins(0, 0, 0, 0);
    for (Chip* chip : chips_) {
      auto* slot = new QWidget;
      auto* box = new QHBoxLayout(slot);
      // The horizontal gap is part of each chip's slot, as a right margin.
      box->setContentsMargins(0, 0, kChipGap, 0);
      box->addWidget(chip);
      flow->addWidget(slot);
    }
    outer->addWidget(body_);
  } else {
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kChipGap);
    for (Chip* chip : chips_) row->addWidget(chip, 0, Qt::AlignVCenter);
    if (params_.filled) {
      row->addStretch(0);
      outer->addWidget(body_, 0, Qt::AlignLeft);
    } else {
      row->addStretch(1);
      strip_ = new platform::ui::ScrollView(Qt::Horizontal);
      strip_->setObjectName(QStringLiteral("holdTypeStrip"));
      strip_->setWidget(body_);
      strip_->setFixedHeight(kStripHeight);
      outer->addWidget(strip_);
    }
  }
  // The chips get their first size here, as their constructor sets none.
  for (Chip* chip : chips_) chip->relayout();
}

void HoldTypeSelector::setParams(Params params) {
  // The layout is chosen once: the owners never switch a chooser between layouts.
  params.wrapping = params_.wrapping;
  params.filled = params_.filled;
  params_ = std::move(params);
  // A chip paints through its face, so it is the face that has to be repainted.
  for (Chip* chip : chips_) chip->child()->update();
}

QWidget* HoldTypeSelector::chip(HoldType type) const {
  for (Chip* c : chips_)
    if (c->type() == type) return c;
  return nullptr;
}

bool HoldTypeSelector::hasHeightForWidth() const { return params_.wrapping; }

int HoldTypeSelector::heightForWidth(int width) const {
  // The number of lines, and so the height, depends on the width just for the wrapping layout.
  if (params_.wrapping && body_ && body_->layout()) return body_->layout()->heightForWidth(width);
  return sizeHint().height();
}

QSize HoldTypeSelector::sizeHint() const {
  if (strip_) return {strip_->sizeHint().width(), kStripHeight};
  if (body_ && body_->layout()) return body_->layout()->sizeHint();
  return {0, 0};
}

QSize HoldTypeSelector::minimumSizeHint() const {
  if (strip_) return {0, kStripHeight};
  // A wrapping chooser can get as narrow as its first chip with its gap.
  if (params_.wrapping && !chips_.isEmpty()) return {chips_.front()->width() + kChipGap, chips_.front()->height()};
  return sizeHint();
}

// ---- HoldSizeSelector ----

class HoldSizeSelector::Chip final : public TweenChip {
 public:
  Chip(HoldSizeSelector* owner, HoldMarkerSize size)
      : TweenChip(kSizeChipRadius, QStringLiteral("holdSizeChip_") + holdMarkerSizeName(size),
                  [this] {
                    if (auto f = owner_->params().onChanged) f(size_);
                  }),
        owner_(owner),
        size_(size) {
    const QFontMetricsF m(pixelFont(kLabelPixels, QFont::Bold));
    // The dot grows with the size's factor, so a factor of 1.5 would make it 12 px. paintChip()
    // uses the same formula and the two must agree, or the letter would not fit. The letters are
    // not translated, so the chip is sized once.
    const double dot = 8 * holdSizeFactor(size_);
    setChipSize(
        QSize(int(std::ceil(2 * kSizeChipPadX + dot + kSizeDotGap + m.horizontalAdvance(holdSizeLetter(size_)) + 2)),
              int(std::ceil(2 * kSizeChipPadY + m.height() + 2))));
  }
  HoldMarkerSize size() const { return size_; }

 protected:
  void paintChip(QPainter& p, const QRectF& rect, Tween& tween) override {
    const bool chosen = owner_->params().size == size_;
    const AppColors c = AppColorsX::col(this);
    tween.retarget(chosen ? Tween::Look{withOpacity(kBlue, 0.12), kBlue, 2}
                          : Tween::Look{QColor(Qt::transparent), c.border, 1});
    paintFace(p, rect, kSizeChipRadius, tween.current());
    const double d = 8 * holdSizeFactor(size_);
    const QRectF dot(kSizeChipPadX, (rect.height() - d) / 2.0, d, d);
    p.setBrush(withOpacity(kBlue, 0.45));
    p.setPen(QPen(kBlue, 1.5));
    p.drawEllipse(dot);
    p.setFont(pixelFont(kLabelPixels, chosen ? QFont::Bold : QFont::Medium));
    p.setPen(chosen ? c.accent : c.textSecondary);
    p.drawText(QRectF(dot.right() + kSizeDotGap, 0, rect.width(), rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
               holdSizeLetter(size_));
  }

 private:
  HoldSizeSelector* owner_;
  HoldMarkerSize size_;
};

HoldSizeSelector::HoldSizeSelector(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdSizeSelector"));
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kChipGap);
  for (HoldMarkerSize size : sizesInOrder()) {
    auto* chip = new Chip(this, size);
    chips_.append(chip);
    row->addWidget(chip, 0, Qt::AlignVCenter);
  }
  // The stretch takes up the spare width and keeps the chips at the left.
  row->addStretch(1);
  auto* strip = new platform::ui::ScrollView(Qt::Horizontal);
  strip->setWidget(body);
  // The same height as the strip of hold types.
  strip->setFixedHeight(HoldTypeSelector::kStripHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(strip);
}

void HoldSizeSelector::setParams(Params params) {
  params_ = std::move(params);
  for (Chip* chip : chips_) chip->child()->update();
}

QWidget* HoldSizeSelector::chip(HoldMarkerSize size) const {
  for (Chip* c : chips_)
    if (c->size() == size) return c;
  return nullptr;
}

QSize HoldSizeSelector::sizeHint() const { return {200, HoldTypeSelector::kStripHeight}; }

// ---- HoldPhotoRow ----

class HoldPhotoRow::Chip final : public TweenChip {
 public:
  Chip(HoldPhotoRow* owner, int index)
      : TweenChip(kPhotoChipRadius, QStringLiteral("holdPhotoChip_%1").arg(index),
                  [this] {
                    if (auto f = owner_->params().onSelect) f(index_);
                  }),
        owner_(owner),
        index_(index) {
    const QFontMetricsF m(pixelFont(kPhotoLabelPixels, QFont::Bold));
    // Photos are counted from 0 in the code and from 1 on the chip: index 0 shows "1", while
    // onSelect receives 0.
    setChipSize(QSize(int(std::ceil(2 * kPhotoChipPadX + m.horizontalAdvance(QString::number(index + 1)))),
                      int(std::ceil(2 * kPhotoChipPadY + m.height()))));
  }

 protected:
  void paintChip(QPainter& p, const QRectF& rect, Tween& tween) override {
    const bool selected = owner_->params().selected == index_;
    const AppColors c = AppColorsX::col(this);
    const QColor fill = selected ? kBlue : c.border;
    // Just the fill of this look is painted, so the outline repeats the fill and has no width.
    tween.retarget({fill, fill, 0});
    p.setPen(Qt::NoPen);
    p.setBrush(tween.current().fill);
    p.drawRoundedRect(rect, kPhotoChipRadius, kPhotoChipRadius);
    p.setFont(pixelFont(kPhotoLabelPixels, QFont::Bold));
    p.setPen(selected ? QColor(Qt::white) : c.textSecondary);
    p.drawText(rect, Qt::AlignCenter, QString::number(index_ + 1));
  }

 private:
  HoldPhotoRow* owner_;
  int index_;
};

HoldPhotoRow::HoldPhotoRow(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdPhotoRow"));
  scroll_ = new platform::ui::ScrollView(Qt::Horizontal, this);
  strip_ = new QWidget;
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kChipGap);
  row->addStretch(1);
  scroll_->setWidget(strip_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(scroll_);
  rebuild();
  setParams(params_);
}

void HoldPhotoRow::setParams(Params params) {
  // Chips exist from two photos on. The second test catches chips that are missing or left over
  // for the new count, so a mere change of selection keeps the existing ones.
  const bool countChanged = params.count != params_.count || chips_.isEmpty() != (params.count <= 1);
  QObject::disconnect(connection_);
  params_ = std::move(params);
  if (params_.controller)
    connection_ = connect(params_.controller, &PhotoRouteEditorController::changed, this, [this] {
      // chips_ is read when the signal arrives, so the connection stays right after a rebuild.
      for (Chip* chip : chips_) chip->child()->update();
    });
  if (countChanged || chips_.size() != (params_.count > 1 ? params_.count : 0)) rebuild();
  for (Chip* chip : chips_) chip->child()->update();
  static_cast<QVBoxLayout*>(layout())->setContentsMargins(0, params_.topGap, 0, 0);
  setVisible(params_.count > 1);
  updateGeometry();
}

void HoldPhotoRow::rebuild() {
  // Later, not now: the owner may hand in a new count from a chip's own tap.
  for (Chip* chip : chips_) {
    chip->hide();
    chip->deleteLater();
  }
  chips_.clear();
  if (params_.count <= 1) return;
  auto* row = static_cast<QHBoxLayout*>(strip_->layout());
  for (int i = 0; i < params_.count; ++i) {
    auto* chip = new Chip(this, i);
    chips_.append(chip);
    // Inserting at i puts the new chips ahead of the closing stretch and of old chips still
    // waiting for deletion.
    row->insertWidget(i, chip, 0, Qt::AlignVCenter);
  }
  // The chips share one font and padding, so the first one's height stands for all of them.
  scroll_->setFixedHeight(chips_.front()->height() + 4);
}

// An index out of range gives a null pointer.
QWidget* HoldPhotoRow::chip(int index) const { return chips_.value(index); }
int HoldPhotoRow::chipCount() const { return int(chips_.size()); }

QSize HoldPhotoRow::sizeHint() const {
  if (params_.count <= 1) return {0, 0};
  return {strip_->sizeHint().width(), params_.topGap + scroll_->height()};
}

// ---- ScanStatusCard ----

namespace {
constexpr int kCardPadX = 12;
constexpr int kCardPadY = 10;
constexpr int kCheckIcon = 18;
constexpr int kLineGap = 10;
constexpr int kLinePixels = 13;
constexpr int kTimePixels = 12;
constexpr int kBarGap = 8;
constexpr int kBarHeight = 4;
}  // namespace

namespace {

// Tabular figures: every digit in a cell as wide as the widest digit, so that the running time
// does not shake while it counts (the font feature itself is not reachable from this toolkit).
double digitCell(const QFont& font) {
  const QFontMetricsF m(font);
  double cell = 0;
  for (char d = '0'; d <= '9'; ++d) cell = std::max(cell, m.horizontalAdvance(QChar(d)));
  return cell;
}

double tabularWidth(const QFont& font, const QString& text) {
  const QFontMetricsF m(font);
  const double cell = digitCell(font);
  double w = 0;
  // "12.5" takes three digit cells plus the width of the point. The width changes when the number
  // gains a digit, as from 9.9 to 10.0, but not from one digit to another.
  for (QChar ch : text) w += ch.isDigit() ? cell : m.horizontalAdvance(ch);
  return w;
}

void drawTabular(QPainter& p, const QFont& font, const QRectF& rect, const QString& text) {
  const QFontMetricsF m(font);
  const double cell = digitCell(font);
  double x = rect.left();
  for (QChar ch : text) {
    const double w = ch.isDigit() ? cell : m.horizontalAdvance(ch);
    // Each character is centred in its cell, so a narrow 1 sits in the middle of the room kept for
    // the widest digit.
    p.drawText(QRectF(x, rect.top(), w, rect.height()), Qt::AlignVCenter | Qt::AlignHCenter, QString(ch));
    x += w;
  }
}

}  // namespace

ScanStatusCard::ScanStatusCard(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("scanStatusCard"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* spinner = new core::CircularProgressIndicator(kSpinner, 2, kBlue, this);
  spinner->setObjectName(QStringLiteral("scanStatusSpinner"));
  // The spinner is placed by hand at the card's padding, where paintEvent() draws the check mark
  // once the run is over.
  spinner->move(kCardPadX, kCardPadY + 1);
  setParams(params_);
}

void ScanStatusCard::setParams(Params params) {
  params_ = std::move(params);
  if (auto* spinner = findChild<core::CircularProgressIndicator*>()) spinner->setVisible(running());
  updateGeometry();
  update();
}

QString ScanStatusCard::lineText() const {
  // The text of a running stage wins over the text of a finished run; with neither the line is
  // empty.
  if (params_.stageText) return *params_.stageText;
  return params_.doneText.value_or(QString());
}

QString ScanStatusCard::elapsedText() const {
  if (!running()) return {};
  // One decimal: 12.34 seconds read "12.3 s".
  return QString::number(params_.elapsed, 'f', 1) + QStringLiteral(" s");
}

bool ScanStatusCard::progressShown() const { return running(); }

// Repeats the measures of paintEvent(), and the two must change together or the text would be cut.
// A finished card 300 wide leaves 300 - 24 - 18 - 10 = 248 for the text; a running one also gives
// up the time and its 8 px gap. At least 20 is kept, so a very narrow card still has a width to
// wrap in.
int ScanStatusCard::heightForWidth(int width) const {
  const QFontMetricsF m(pixelFont(kLinePixels, QFont::DemiBold));
  const double lead = running() ? kSpinner : kCheckIcon;
  const double textWidth =
      std::max(20.0, width - 2 * kCardPadX - lead - kLineGap -
                         (running() ? tabularWidth(pixelFont(kTimePixels, QFont::Normal), elapsedText()) + 8 : 0));
  const QRectF text = m.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, lineText());
  double h = std::max(lead, text.height());
  // The progress bar and its gap add 8 + 4 = 12 to the height.
  if (running()) h += kBarGap + kBarHeight;
  return int(std::ceil(h + 2 * kCardPadY));
}

QSize ScanStatusCard::sizeHint() const { return {300, heightForWidth(300)}; }

void ScanStatusCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  paintFace(p, rect(), kCardRadius, {withOpacity(kBlue, 0.08), withOpacity(kBlue, 0.25), 1});
  const double lead = running() ? kSpinner : kCheckIcon;
  if (!running())
    paintIcon(p, QRectF(kCardPadX, kCardPadY, kCheckIcon, kCheckIcon), QStringLiteral("check_circle"), kCheckIcon,
              c.accent);
  const QFont timeFont = pixelFont(kTimePixels, QFont::Normal);
  double right = width() - kCardPadX;
  if (running()) {
    p.setFont(timeFont);
    p.setPen(c.textSecondary);
    const double tw = tabularWidth(timeFont, elapsedText());
    drawTabular(p, timeFont, QRectF(right - tw, kCardPadY, tw, lead), elapsedText());
    // The time is drawn first, because the line of text ends 8 px to the left of it.
    right -= tw + 8;
  }
  p.setFont(pixelFont(kLinePixels, QFont::DemiBold));
  p.setPen(c.text);
  const double textLeft = kCardPadX + lead + kLineGap;
  const double barSpace = running() ? kBarGap + kBarHeight : 0;
  p.drawText(QRectF(textLeft, kCardPadY, right - textLeft, height() - 2 * kCardPadY - barSpace),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, lineText());
  if (running()) {
    const QRectF bar(kCardPadX, height() - kCardPadY - kBarHeight, width() - 2 * kCardPadX, kBarHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(kBlue, 0.15));
    p.drawRoundedRect(bar, kBarHeight / 2.0, kBarHeight / 2.0);
    QRectF done = bar;
    // Progress is held between 0 and 1, so the filled part stays within the bar: 0.25 of a bar 276
    // wide is 69.
    done.setWidth(bar.width() * std::clamp(params_.progress, 0.0, 1.0));
    p.setBrush(kBlue);
    if (done.width() > 0) p.drawRoundedRect(done, kBarHeight / 2.0, kBarHeight / 2.0);
  }
}

// ---- OverlapNoteChip ----

namespace {
constexpr int kNotePadX = 12;
constexpr int kNotePadY = 9;
constexpr int kNoteIcon = 18;
constexpr int kNoteGap = 9;
constexpr int kNotePixels = 13;
}  // namespace

OverlapNoteChip::OverlapNoteChip(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("overlapNoteChip"));
  // Lets the chip take the focus by Tab or click, without which keyPressEvent() would not be
  // reached.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* tween = new platform::ui::Animation(this);
  // The animation is kept in no member: setParams() and paintEvent() find it by this name, so the
  // three places have to match.
  tween->setObjectName(QStringLiteral("overlapFill"));
  connect(tween, &platform::ui::Animation::valueChanged, this, [this](double) { update(); });
  core::onLanguageChange(this, [this] {
    updateGeometry();
    update();
  });
}

void OverlapNoteChip::setParams(Params params) {
  // Compared before params_ is replaced, since the fill should glide on a real change and not when
  // just the count differs.
  const bool flip = params.highlighted != params_.highlighted;
  params_ = std::move(params);
  if (flip)
    if (auto* tween = findChild<platform::ui::Animation*>(QStringLiteral("overlapFill")))
      tween->start(params_.highlighted ? 0 : 1, params_.highlighted ? 1 : 0, kOverlapAnimationMs);
  updateGeometry();
  update();
}

QString OverlapNoteChip::text() const { return core::l10nOf(this).holdOverlapNote(params_.count); }

int OverlapNoteChip::heightForWidth(int width) const {
  QFont font = pixelFont(kNotePixels, QFont::DemiBold);
  const QFontMetricsF m(font);
  const double w = std::max(20.0, double(width - 2 * kNotePadX - kNoteIcon - kNoteGap));
  const QRectF r = m.boundingRect(QRectF(0, 0, w, 10000), Qt::TextWordWrap, text());
  // Turns the measured height into a number of lines and gives each 13 * 1.3 = 16.9 px. One line
  // is lower than the icon, so the chip is 18 + 18 = 36 high; two lines make 33.8 + 18, rounded up
  // to 52.
  const int lines = std::max(1, int(std::lround(r.height() / m.height())));
  const double textHeight = lines * kNotePixels * 1.3;
  return int(std::ceil(std::max<double>(kNoteIcon, textHeight) + 2 * kNotePadY));
}

QSize OverlapNoteChip::sizeHint() const { return {300, heightForWidth(300)}; }

void OverlapNoteChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  const QColor red = QColor::fromRgba(kOverlapRgb);
  auto* tween = findChild<platform::ui::Animation*>(QStringLiteral("overlapFill"));
  // When no animation runs, the state itself gives the end value, which also covers the first
  // paint.
  const double t = tween && tween->isRunning() ? tween->value() : (params_.highlighted ? 1 : 0);
  // Just the fill glides; the outline and the icon below change colour at once.
  const QColor fill = lerp(c.card, withOpacity(red, 0.10), t);
  paintFace(p, rect(), kCardRadius, {fill, params_.highlighted ? red : c.border, 1});
  paintIcon(p, QRectF(kNotePadX, (height() - kNoteIcon) / 2.0, kNoteIcon, kNoteIcon), QStringLiteral("layers"),
            kNoteIcon, params_.highlighted ? red : c.textSecondary);
  p.setFont(pixelFont(kNotePixels, QFont::DemiBold));
  p.setPen(c.text);
  const double left = kNotePadX + kNoteIcon + kNoteGap;
  p.drawText(QRectF(left, kNotePadY, width() - left - kNotePadX, height() - 2 * kNotePadY),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
  // Drawn 1 px inside the edge so that the ring is not cut off by the widget.
  if (hasFocus()) platform::ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), kCardRadius, c.accent);
}

void OverlapNoteChip::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the chip does nothing, so a press can be taken back by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    if (auto f = params_.onTap) f();
}

void OverlapNoteChip::keyPressEvent(QKeyEvent* event) {
  if (platform::ui::isActivationKey(event)) {
    if (auto f = params_.onTap) f();
    return;
  }
  // Other keys go on to the base class, so the surrounding widgets can still use them.
  QWidget::keyPressEvent(event);
}

// ---- HoldEditorStatus ----

HoldEditorStatus::HoldEditorStatus(PhotoRouteEditorController* controller, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("holdEditorStatus"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, kStatusGap, 0, 0);
  column_->setSpacing(0);
  card_ = new ScanStatusCard({}, this);
  // The gap is a widget of its own so that it can be hidden along with the parts around it.
  gap_ = new QWidget(this);
  gap_->setFixedHeight(kStatusInnerGap);
  note_ = new OverlapNoteChip({}, this);
  column_->addWidget(card_);
  column_->addWidget(gap_);
  column_->addWidget(note_);
  setController(controller);
}

void HoldEditorStatus::setController(PhotoRouteEditorController* controller) {
  // The same controller needs no work, but null goes on: the constructor may pass null, and sync()
  // must then run to hide the block.
  if (controller_ == controller && controller) return;
  QObject::disconnect(connection_);
  controller_ = controller;
  if (controller_) connection_ = connect(controller_, &PhotoRouteEditorController::changed, this, [this] { sync(); });
  sync();
}

void HoldEditorStatus::sync() {
  PhotoRouteEditorController* c = controller_;
  // The card stays after a run for as long as the controller keeps a finishing text.
  const bool scan = c && (c->stageText() || c->doneText());
  const bool overlaps = c && c->overlapCount() > 0;
  if (scan) card_->setParams({c->stageText(), c->doneText(), c->progress(), c->elapsed()});
  if (overlaps) {
    // A weak pointer again, as the note can outlive the controller whose overlaps it toggles.
    QPointer<PhotoRouteEditorController> target = c;
    note_->setParams({c->overlapCount(), c->overlapsShown(), [target] {
                        if (target) target->toggleOverlaps();
                      }});
  }
  card_->setVisible(scan);
  note_->setVisible(overlaps);
  // The space between the card and the note is needed just when both show.
  gap_->setVisible(scan && overlaps);
  // With nothing to show the whole block hides, so its top margin of 8 takes no room either.
  setVisible(scan || overlaps);
  updateGeometry();
}

// ---- RotateScreenTile ----

RotateScreenTile::RotateScreenTile(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("rotateScreenTile"));
  tile_ = new HoldToolTile(new Glyph([this](QPainter& p, const QRectF& r, double) {
                             // This glyph is sized by the params' scale and leaves its unit
                             // argument unused, because the tile's side below follows the same
                             // scale.
                             paintIcon(p, r, QStringLiteral("screen_rotation"), kRotateIcon * params_.scale,
                                       AppColorsX::col(this).textSecondary);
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
  p.side = int(std::lround(HoldToolTile::kSide * params_.scale));
  p.selected = false;
  p.filled = false;
  // The owner's label wins, and without one the translated default is used, which is why a
  // language change runs apply() again.
  p.tooltip = params_.label.value_or(core::l10nOf(this).routeLandscapeOpen());
  p.onTap = [this] {
    if (auto f = params_.onTap) f();
  };
  tile_->setParams(p);
  updateGeometry();
}

QSize RotateScreenTile::sizeHint() const { return tile_->sizeHint(); }

// ---- AddPhotosIcon ----

AddPhotosIcon::AddPhotosIcon(QColor colour, double size, QWidget* parent)
    : QWidget(parent), colour_(colour), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const int side = int(std::ceil(artSide()));
  setFixedSize(side, side);
}

void AddPhotosIcon::setColour(QColor colour) {
  colour_ = colour;
  update();
}

// The artwork is larger than the nominal size by 25.6 / 17.6, so a size of 17.6 gives 25.6 and one
// of 22 gives 32.
double AddPhotosIcon::artSide() const { return size_ * kAddPhotosArt / kAddPhotosUsualSize; }

QSize AddPhotosIcon::sizeHint() const {
  const int side = int(std::ceil(artSide()));
  return {side, side};
}

void AddPhotosIcon::paintEvent(QPaintEvent*) {
  // Has to come before the static renderer below, which loads its path a single time: if that load
  // failed, the renderer would stay invalid for the whole run and nothing would be drawn.
  ensureRouteWidgetAssets();
  static QSvgRenderer renderer(QStringLiteral(":/dorv/routes/images/add_photos_icon.svg"));
  if (!renderer.isValid()) return;
  const double side = artSide();
  const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
  // Drawn on its own layer and tinted where the artwork is opaque, whatever its own colours.
  const qreal dpr = devicePixelRatioF();
  // The layer is made in device pixels so that it stays sharp: 26 px at a ratio of 1.5 makes 39.
  // Setting the ratio on the image lets the drawing below keep using widget coordinates.
  QImage layer(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    // The inner block ends this painter before the layer is drawn onto the widget.
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    renderer.render(&lp, target);
    // SourceIn keeps the alpha already in the layer and replaces the colour, so soft edges stay
    // soft.
    lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    lp.fillRect(QRectF(0, 0, width(), height()), colour_);
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), layer);
}

}  // namespace dorv::routes
