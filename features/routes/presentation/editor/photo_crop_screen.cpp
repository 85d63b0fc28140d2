/*
 * Shows one photo with four draggable crop edges and answers the chosen rectangle through the
 * navigator. load() measures and decodes the photo in a detached task. A handle's movement in
 * pixels becomes a fraction of the photo in CropStage, goes through drag() to dragCropEdge, and
 * comes back to the stage by applyState(). The rectangle, the held-back flag, the size and the
 * failure flag decide what is shown, so a change to one of them has to be followed by
 * applyState(). Done, back and the leave question meet in close(), which pops the page once.
 */
#include "features/routes/presentation/editor/photo_crop_screen.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/text_styles.h"
#include "features/routes/domain/editor/photo_cropper.h"
#include "features/routes/presentation/editor/crop_painter.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/async/worker.h"
#include "platform/router/navigator.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router.h"
#include "platform/ui/icon.h"
#include "platform/ui/ui_settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <numbers>

namespace dorv::routes::editor {

namespace async = platform::async;

namespace {

constexpr int kAppBarHeight = 56;
constexpr int kTitlePixels = 18;
constexpr int kButtonPixels = 15;
constexpr int kHintPixels = 13;
constexpr double kHintLineHeight = 1.35;
constexpr int kFailurePixels = 15;
constexpr int kKnobIconSize = 20;
constexpr double kKnobOpacity = 0.92;
constexpr double kShadowBlur = 6;
constexpr double kShadowOpacity = 0.45;
constexpr double kDisabledOpacity = 0.38;
constexpr double kSoftTextOpacity = 0.70;

const char* sideName(CropSide side) {
  switch (side) {
    case CropSide::left:
      return "Left";
    case CropSide::top:
      return "Top";
    case CropSide::right:
      return "Right";
    case CropSide::bottom:
      return "Bottom";
  }
  return "";
}

// The stage uses these values as indexes into its arrays of four handles, so the enum has to stay
// within 0 to 3.
constexpr std::array<CropSide, 4> kSides{CropSide::left, CropSide::top, CropSide::right, CropSide::bottom};

bool horizontal(CropSide side) { return side == CropSide::left || side == CropSide::right; }

// Labels take their text colour from WindowText and buttons from ButtonText, so setting both
// serves either kind of widget.
void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  widget->setPalette(p);
}

QColor white(double opacity) { return core::withOpacity(Qt::white, opacity); }

}  // namespace

namespace detail {

// An edge band or a knob: it takes the drags of one edge and hands on each movement in pixels.
class CropHandle final : public QWidget {
 public:
  CropHandle(CropSide side, bool knob, std::function<void(CropSide, QPointF)> onMove, QWidget* parent)
      : QWidget(parent), side_(side), knob_(knob), onMove_(std::move(onMove)) {
    setObjectName(QStringLiteral("crop%1%2")
                      .arg(knob ? QStringLiteral("Knob") : QStringLiteral("Band"), QLatin1String(sideName(side))));
    setCursor(horizontal(side) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    if (!knob) setAttribute(Qt::WA_TranslucentBackground);
  }
  CropSide side() const { return side_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // The position is global because the handle itself moves along with the edge; a position local
    // to the widget would shift during the drag.
    last_ = e->globalPosition();
    dragging_ = true;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_) return;
    const QPointF now = e->globalPosition();
    const QPointF moved = now - last_;
    // Each move reports the step since the previous move, not since the press, because drag()
    // starts from the rectangle that the previous step left.
    last_ = now;
    onMove_(side_, moved);
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }
  void paintEvent(QPaintEvent*) override {
    // A band stays invisible and only takes the mouse; the drawing is left to the stage below it.
    if (!knob_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double r = kCropKnobSize / 2;
    // A soft shadow: rings of falling opacity out to the blur's reach.
    p.setPen(Qt::NoPen);
    // Six overlapping discs, from 3 px down to 0.5 px beyond the knob, each with an alpha of 255 *
    // 0.45 / 7, about 16. Where they overlap the shade adds up, so it is darkest next to the knob.
    for (int i = int(kShadowBlur); i >= 1; --i) {
      p.setBrush(QColor(0, 0, 0, qRound(255 * kShadowOpacity / (kShadowBlur + 1))));
      p.drawEllipse(c + QPointF(0, 1), r + i * 0.5, r + i * 0.5);
    }
    p.setBrush(white(kKnobOpacity));
    p.drawEllipse(c, r, r);
    // The arrows of this icon point up and down, so the knobs of the left and right edges turn it
    // by 90 degrees.
    const double turn = horizontal(side_) ? std::numbers::pi / 2 : 0.0;
    platform::ui::Icon(QStringLiteral("unfold_more"), kKnobIconSize, core::AppColorsX::col(this).accent, turn)
        .paint(p, QRectF(c.x() - kKnobIconSize / 2.0, c.y() - kKnobIconSize / 2.0, kKnobIconSize, kKnobIconSize));
  }

 private:
  CropSide side_;
  bool knob_;
  std::function<void(CropSide, QPointF)> onMove_;
  QPointF last_;
  bool dragging_ = false;
};

// The photo with its holds and the crop over it; the bands and knobs lie on top in side order.
class CropStage final : public QWidget {
 public:
  explicit CropStage(std::function<void(CropSide, double)> onDrag, QWidget* parent)
      : QWidget(parent), onDrag_(std::move(onDrag)) {
    setObjectName(QStringLiteral("cropStage"));
    // Turns a step in pixels into a fraction of the shown photo: 30 px to the right on a photo 600
    // px wide gives 0.05. Without a laid-out photo there is nothing to divide by and the step is
    // dropped.
    const auto move = [this](CropSide side, QPointF moved) {
      const QRectF photo = geometry_.photo;
      if (photo.width() <= 0 || photo.height() <= 0) return;
      onDrag_(side, horizontal(side) ? moved.x() / photo.width() : moved.y() / photo.height());
    };
    // Sibling widgets stack in the order of their creation, so making the four bands first keeps
    // every knob above every band where they overlap.
    for (const CropSide side : kSides) bands_[std::size_t(side)] = new CropHandle(side, false, move, this);
    for (const CropSide side : kSides) knobs_[std::size_t(side)] = new CropHandle(side, true, move, this);
  }

  // `pixels` is the size of the full photo, while `shown` may be a smaller copy. The geometry
  // follows the full size, and painting stretches the copy into the resulting rectangle.
  void setPhoto(QImage shown, QSizeF pixels, QList<RoutePoint> holds) {
    shown_ = std::move(shown);
    pixels_ = pixels;
    holds_.points = std::move(holds);
    holds_.grow = 1;
    holds_.glow = false;
    place();
  }
  // applyState() calls this even before setPhoto() has run, so place() also has to work while no
  // photo size is known.
  void setCrop(const CropRect& rect, bool heldBack) {
    rect_ = rect;
    heldBack_ = heldBack;
    place();
  }
  const CropStageGeometry& stageGeometry() const { return geometry_; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void paintEvent(QPaintEvent*) override {
    if (geometry_.photo.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!shown_.isNull()) p.drawImage(geometry_.photo, shown_);
    // The holds are painted from the photo's top-left corner, so the origin moves there for them
    // only. The crop painter gets rectangles in stage coordinates and must come after the restore.
    p.save();
    p.translate(geometry_.photo.topLeft());
    holds_.paint(p, geometry_.photo.size());
    p.restore();
    CropPainter{geometry_.photo, geometry_.crop, heldBack_}.paint(p);
  }

 private:
  // Computes the geometry from the stage's size, the photo's size and the crop, then puts the
  // handles on it. A change to one of these three has to end here, or the handles no longer lie on
  // the painted crop.
  void place() {
    geometry_ = cropStageGeometry(QSizeF(size()), pixels_, rect_);
    const bool shown = !geometry_.photo.isEmpty();
    for (const CropSide side : kSides) {
      CropHandle* band = bands_[std::size_t(side)];
      CropHandle* knob = knobs_[std::size_t(side)];
      band->setVisible(shown);
      knob->setVisible(shown);
      if (!shown) continue;
      // toAlignedRect() rounds outwards, so the handle covers the whole of a fractional rectangle.
      band->setGeometry(cropBandRect(side, geometry_.crop).toAlignedRect());
      const QPointF c = cropKnobCentre(side, geometry_.crop);
      // A little room around the knob for its shadow.
      const double reach = kCropKnobSize / 2 + kShadowBlur;
      knob->setGeometry(QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach).toAlignedRect());
    }
    update();
  }

  std::function<void(CropSide, double)> onDrag_;
  std::array<CropHandle*, 4> bands_{};
  std::array<CropHandle*, 4> knobs_{};
  QImage shown_;
  QSizeF pixels_;
  ReadOnlyHoldOverlayPainter holds_;
  CropRect rect_;
  bool heldBack_ = false;
  CropStageGeometry geometry_;
};

}  // namespace detail

// The initial crop is normalised before start_ and rect_ take it. isChanged() compares the two, so
// a stored crop in an odd form does not count as a change of the user's. rect_ is copied from
// start_ and must stay declared after it. applyState() writes to the child widgets and can run
// only once they exist; load() comes last because it ends in the same method.
PhotoCropScreen::PhotoCropScreen(PhotoCropRequest request, QWidget* parent)
    : QWidget(parent),
      photo_(std::move(request.photo)),
      note_(std::move(request.note)),
      start_(request.initial.value_or(CropRect::full()).normalized()),
      rect_(start_) {
  setObjectName(QStringLiteral("photoCropScreen"));
  holds_ = holdsOfPhoto(request.holds, request.photoIndex);
  // drag() hands this area to dragCropEdge as the part to keep, and hintText() chooses its default
  // text by whether there is one.
  needed_ = holdsBounds(holds_, request.photoIndex);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("cropAppBar"));
  bar->setFixedHeight(kAppBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 8, 0);
  row->setSpacing(4);
  backButton_ = new QToolButton(bar);
  backButton_->setObjectName(QStringLiteral("cropBackButton"));
  backButton_->setAutoRaise(true);
  backButton_->setIcon(platform::ui::Icon(QStringLiteral("arrow_back"), 24, Qt::white).toQIcon());
  backButton_->setIconSize(QSize(24, 24));
  backButton_->setFixedSize(48, 48);
  connect(backButton_, &QToolButton::clicked, this, [this] { back(); });
  // The app bar's buttons are drawn on the page's own dark colour in every theme, never on the
  // theme's button panel.
  const QString flat = QStringLiteral(
      "QToolButton { background: transparent; border: none; border-radius: 8px; }"
      "QToolButton:hover { background: rgba(255, 255, 255, 20); }");
  backButton_->setStyleSheet(flat);
  title_ = core::makeLabel(QString(), kTitlePixels, QFont::DemiBold, Qt::white, bar, Qt::AlignLeft | Qt::AlignVCenter);
  title_->setObjectName(QStringLiteral("cropScreenTitle"));
  done_ = new QToolButton(bar);
  done_->setObjectName(QStringLiteral("cropDoneButton"));
  done_->setAutoRaise(true);
  done_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  done_->setIconSize(QSize(20, 20));
  QFont doneFont = done_->font();
  doneFont.setPixelSize(kButtonPixels);
  doneFont.setWeight(QFont::DemiBold);
  done_->setFont(doneFont);
  done_->setStyleSheet(flat);
  // Answers under the same condition by which applyState() enables the button, so an untouched
  // crop is never handed back as a choice.
  connect(done_, &QToolButton::clicked, this, [this] {
    if (isChanged()) close(rect_);
  });
  row->addWidget(backButton_);
  row->addWidget(title_, 1);
  row->addWidget(done_);
  column->addWidget(bar);

  auto* body = new QWidget(this);
  auto* layers = new QGridLayout(body);
  layers->setContentsMargins(0, 0, 0, 0);
  stage_ = new detail::CropStage([this](CropSide side, double delta) { drag(side, delta); }, body);
  loader_ = new core::ClimberLoader(kLoaderSize, body, 0, Qt::white);
  loader_->setObjectName(QStringLiteral("cropLoader"));
  failure_ = core::makeLabel(QString(), kFailurePixels, QFont::Normal, white(kSoftTextOpacity), body);
  failure_->setObjectName(QStringLiteral("cropFailedText"));
  failure_->setWordWrap(true);
  // The three layers share one grid cell, and applyState() chooses between them: the loader until
  // there is a size or a failure, then the stage or the failure text.
  layers->addWidget(stage_, 0, 0);
  layers->addWidget(loader_, 0, 0, Qt::AlignCenter);
  layers->addWidget(failure_, 0, 0, Qt::AlignCenter);
  column->addWidget(body, 1);

  hint_ = core::makeLabel(QString(), kHintPixels, QFont::Normal, white(kSoftTextOpacity), this, Qt::AlignCenter,
                          kHintLineHeight);
  hint_->setObjectName(QStringLiteral("cropHint"));
  hint_->setWordWrap(true);
  hint_->setContentsMargins(20, 8, 20, 14);
  column->addWidget(hint_);

  // The page closes only through its own actions: a system back asks as the back button does.
  new platform::router::PopScope(this, false, [this](bool didPop, const std::any&) {
    // With didPop set the page is already leaving, so only a refused pop leads to the question.
    if (!didPop) back();
  });
  core::onLanguageChange(this, [this] { applyTexts(); });
  // The knobs read the theme's accent colour while painting, so a repaint is enough to follow a
  // new theme.
  core::onThemeChange(this, [this] {
    update();
    stage_->update();
  });
  applyState();
  async::detach(load());
}

// load() and ask() may resume after the page is gone; ending the lifetime makes their tokens
// false, and they return without touching a member.
PhotoCropScreen::~PhotoCropScreen() { lifetime_.end(); }

async::Task<std::optional<CropRect>> PhotoCropScreen::openOn(platform::router::Navigator* navigator,
                                                             PhotoCropRequest request) {
  if (!navigator) co_return std::nullopt;
  auto* screen = new PhotoCropScreen(std::move(request));
  // Must be set before the page is pushed, because close() does nothing without a navigator.
  screen->navigator_ = navigator;
  async::Task<std::optional<CropRect>> waiting = core::pushPageForResult<CropRect>(navigator, screen);
  std::optional<CropRect> result = co_await waiting;
  co_return result;
}

async::Task<std::optional<CropRect>> openPhotoCrop(QWidget* context, PhotoCropRequest request) {
  platform::router::Router* router = platform::router::Router::of(context);
  if (!router) co_return std::nullopt;
  async::Task<std::optional<CropRect>> cropping = PhotoCropScreen::openOn(router->rootNavigator(), std::move(request));
  std::optional<CropRect> result = co_await cropping;
  co_return result;
}

// The page may close during either await, so the token is checked after both and again in the
// catch block. size_ is set only after the decode has returned: a photo that could be measured but
// threw while decoding never becomes ready and shows the failure text.
async::Task<void> PhotoCropScreen::load() {
  const async::AliveToken alive = lifetime_.token();
  try {
    async::Task<QSizeF> measuring = photoSize(photo_);
    const QSizeF size = co_await measuring;
    if (!alive) co_return;
    const QSize full(int(std::lround(size.width())), int(std::lround(size.height())));
    const QSize shownAt = cropOutputSize(full, kShownMaxSide);
    // The lambda holds its own QByteArray, which shares the bytes without a deep copy, so the
    // worker does not read a member of a page that may close meanwhile.
    async::Task<QImage> decoding =
        async::runOnWorker([bytes = photo_, shownAt] { return decodeForCrop(bytes, shownAt); });
    QImage shown = co_await decoding;
    if (!alive) co_return;
    shown_ = std::move(shown);
    size_ = size;
    stage_->setPhoto(shown_, size, holds_);
  } catch (...) {
    if (!alive) co_return;
    failed_ = true;
  }
  applyState();
}

// dragCropEdge decides how far the edge may go and whether it was held back. The flag stays as it
// is until the next movement, so the warning remains visible after the handle is let go.
void PhotoCropScreen::drag(CropSide side, double delta) {
  const CropDrag next = dragCropEdge(rect_, needed_, side, delta);
  rect_ = next.rect;
  heldBack_ = next.heldBack;
  applyState();
}

void PhotoCropScreen::back() {
  // asking_ keeps a second back action from opening another question over the first.
  if (closed_ || asking_) return;
  if (!isChanged()) {
    close(std::nullopt);
    return;
  }
  async::detach(ask());
}

async::Task<void> PhotoCropScreen::ask() {
  const async::AliveToken alive = lifetime_.token();
  asking_ = true;
  async::Task<core::LeaveChoice> asking =
      core::showUnsavedChangesDialog(this, [](const l10n::AppLocalizations& t) { return t.cropSaveQuestion(); });
  const core::LeaveChoice choice = co_await asking;
  if (!alive) co_return;
  // Cleared before the choice is acted on, so that after `stay` the next back action asks again.
  asking_ = false;
  switch (choice) {
    case core::LeaveChoice::save:
      close(rect_);
      break;
    case core::LeaveChoice::discard:
      close(std::nullopt);
      break;
    case core::LeaveChoice::stay:
      break;
  }
}

// Pops only while this page is on top, as the pop would otherwise hit whatever lies above it.
// closed_ is set before the pop, so a back() arriving during it returns at once. An empty std::any
// means that there is no answer.
void PhotoCropScreen::close(std::optional<CropRect> result) {
  if (closed_ || !navigator_ || navigator_->topPage() != this) return;
  closed_ = true;
  navigator_->forcePop(result ? std::any(*result) : std::any());
}

// The order is a ranking: the held-back warning replaces the caller's note, and the note replaces
// the default text.
QString PhotoCropScreen::hintText() const {
  const l10n::AppLocalizations& l10n = core::l10nOf(this);
  if (heldBack_) return l10n.cropHoldsInside();
  if (note_) return *note_;
  return needed_ ? l10n.cropHoldsInside() : l10n.cropInfoNew();
}

// Runs from applyState() as well as on a change of language, because the hint also depends on the
// held-back flag.
void PhotoCropScreen::applyTexts() {
  const l10n::AppLocalizations& l10n = core::l10nOf(this);
  title_->setText(l10n.cropScreenTitle());
  done_->setText(l10n.cropDone());
  backButton_->setToolTip(l10n.commonBack());
  failure_->setText(l10n.cropFailed());
  core::setLabelText(hint_, hintText());
}

void PhotoCropScreen::applyState() {
  const bool ready = isReady();
  loader_->setVisible(!failed_ && !size_);
  failure_->setVisible(failed_);
  stage_->setVisible(ready);
  stage_->setCrop(rect_, heldBack_);
  const bool enabled = isChanged();
  done_->setEnabled(enabled);
  const QColor doneColour = enabled ? QColor(Qt::white) : white(kDisabledOpacity);
  // The icon is drawn in one fixed colour, so it is made anew for the enabled and the disabled
  // state; the text colour is set per palette group instead.
  done_->setIcon(platform::ui::Icon(QStringLiteral("check"), 20, doneColour).toQIcon());
  QPalette p = done_->palette();
  p.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, white(kDisabledOpacity));
  done_->setPalette(p);
  setTextColour(hint_, heldBack_ ? QColor::fromRgba(kCropHeldBackColour) : white(kSoftTextOpacity));
  applyTexts();
}

void PhotoCropScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(kPageColour));
}

}  // namespace dorv::routes::editor
