/*
 * Shows a folding tool bar that slides and fades over a scrolling form. A scroll signal runs the
 * check, which compares the two anchors with the frame; a changed result is stored, sets which
 * tools are visible and starts the slide and the fade. The animations write their progress into
 * shared fields, from which the bar and its layers are laid out. The tools sit in a sideways row
 * that masks its hidden ends whenever the bar's own opacity effect is off.
 */
#include "features/routes/presentation/editor/sticky_hold_tools.h"

#include "core/theme/app_colors.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dorv::routes::editor {

using core::AppColors;
using core::AppColorsX;

namespace {
constexpr int kPanelRadius = 12;
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 4;
constexpr int kPanelRight = 2;
constexpr int kPanelBottom = 4;
constexpr int kRowGap = 8;
constexpr int kArrowIcon = 24;
constexpr int kArrowInset = 6;
// A hidden bar is lifted by 1.2 times its height: 48 px for a bar 40 high, which takes its lower
// edge from 48 px under the top line to exactly that line.
constexpr double kHiddenLift = 1.2;
constexpr double kPanelOpacity = 0.5;

platform::ui::IconButton* makeArrow(const QString& icon, const char* name, QWidget* parent) {
  auto* button = new platform::ui::IconButton(platform::ui::Icon(icon, kArrowIcon), {}, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setBoxSize(kArrowIcon + 2 * kArrowInset);
  return button;
}

// Painting the bar calls this too, so an arrow that already has the right colour is left alone
// instead of getting a new icon at every paint.
void tintArrow(platform::ui::IconButton* button) {
  const QColor colour = AppColorsX::isDark(button) ? QColor(Qt::white) : AppColorsX::col(button).textSecondary;
  if (button->icon().colour() != colour) button->setIcon(button->icon().withColour(colour));
}
}  // namespace

// ---- EdgeFade ----

// Multiplies the row by a left-to-right opacity ramp, so that a hidden end fades out.
class EdgeFade::Mask final : public QGraphicsEffect {
 public:
  explicit Mask(EdgeFade* owner) : QGraphicsEffect(owner), owner_(owner) {}

 protected:
  void draw(QPainter* painter) override {
    const EdgeFadeEnds ends = owner_->ends();
    if (!ends.start && !ends.end) {
      drawSource(painter);
      return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull()) return;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&image);
      // DestinationIn keeps the row's own pixels and multiplies them by the ramp's alpha, so the
      // black of the ramp never shows: alpha 0 erases a pixel, 255 leaves it as it was.
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      // The painter works in logical pixels on an image with a device pixel ratio: 600 image
      // pixels at ratio 2 make a ramp 300 wide.
      const double s = edgeFadeStop(image.width() / image.devicePixelRatioF());
      QLinearGradient ramp(0, 0, image.width() / image.devicePixelRatioF(), 0);
      ramp.setColorAt(0, ends.start ? QColor(0, 0, 0, 0) : QColor(0, 0, 0, 255));
      ramp.setColorAt(s, QColor(0, 0, 0, 255));
      ramp.setColorAt(1 - s, QColor(0, 0, 0, 255));
      ramp.setColorAt(1, ends.end ? QColor(0, 0, 0, 0) : QColor(0, 0, 0, 255));
      p.fillRect(QRectF(0, 0, image.width(), image.height()), ramp);
    }
    // The offset is in device coordinates, so the painter's transform is taken off for the drawing
    // and put back afterwards; otherwise it would be applied on top of the offset.
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    painter->setWorldTransform(restore);
  }

 private:
  EdgeFade* owner_;
};

// The mask sits on the scroll view and not on the content, so the fades stay at the visible edges
// while the content moves beneath them.
EdgeFade::EdgeFade(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
  setObjectName(QStringLiteral("edgeFade"));
  scroll_ = new platform::ui::ScrollView(Qt::Horizontal, this);
  scroll_->setObjectName(QStringLiteral("edgeFadeScroll"));
  scroll_->setWidget(content_);
  mask_ = new Mask(this);
  scroll_->setGraphicsEffect(mask_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  connect(scroll_, &platform::ui::Scrollable::positionChanged, this, [this](double) { updateEnds(); });
  if (content_) content_->installEventFilter(this);
}

void EdgeFade::setEdgeMaskEnabled(bool enabled) {
  if (mask_->isEnabled() != enabled) mask_->setEnabled(enabled);
}

EdgeFade::~EdgeFade() { lifetime_.end(); }

// Compares the ends with the last ones and stops when they match, so scrolling through the middle
// of a long row asks for no redraw here.
void EdgeFade::updateEnds() {
  const EdgeFadeEnds next = edgeFadeEnds(scroll_->position(), scroll_->maxPosition());
  if (next == ends_) return;
  ends_ = next;
  ++redraws_;
  mask_->update();
  scroll_->update();
}

// Puts the update off until the event loop runs again. The flag folds a burst into one call: three
// resizes before then queue a single update. It is cleared before the update, so later changes can
// queue the next.
void EdgeFade::updateAfterFrame() {
  if (updateQueued_) return;
  updateQueued_ = true;
  const platform::async::AliveToken alive = lifetime_.token();
  QMetaObject::invokeMethod(
      this,
      [this, alive] {
        if (!alive) return;
        updateQueued_ = false;
        updateEnds();
      },
      Qt::QueuedConnection);
}

bool EdgeFade::eventFilter(QObject* watched, QEvent* event) {
  // The content's size change is let through; the ends are looked at once it is laid out.
  if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
    updateAfterFrame();
  return QWidget::eventFilter(watched, event);
}

void EdgeFade::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateAfterFrame();
}

void EdgeFade::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateAfterFrame();
}

QSize EdgeFade::sizeHint() const { return content_ ? content_->sizeHint() : QSize(0, 0); }

// A minimum width of 0 lets a layout make the row narrower than its content, which then scrolls;
// the height is held at the content's, as the row scrolls only sideways.
QSize EdgeFade::minimumSizeHint() const { return {0, content_ ? content_->sizeHint().height() : 0}; }

// ---- StickyHoldTools ----

class StickyHoldTools::Panel final : public QWidget {
 public:
  explicit Panel(QWidget* parent, bool opaque) : QWidget(parent), opaque_(opaque) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppColorsX::col(this);
    p.setPen(QPen(c.border, 1));
    p.setBrush(opaque_ ? c.card : core::withOpacity(c.card, kPanelOpacity));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
  }

 private:
  bool opaque_;
};

// Builds two layers, the clipped panel and the box with the unfold arrow. The parameters come
// last, because applying them uses the row, the gap, the animations and the opacity effect.
StickyHoldTools::StickyHoldTools(Params params, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stickyHoldTools"));
  panelClip_ = new QWidget(this);
  panel_ = new Panel(panelClip_, false);
  auto* content = new QWidget;
  auto* contentRow = new QHBoxLayout(content);
  contentRow->setContentsMargins(0, 0, 0, 0);
  contentRow->setSpacing(0);
  toolsHolder_ = content;
  gap_ = new QWidget;
  gap_->setFixedWidth(kRowGap);
  typesRow_ = new EdgeFade(content, panel_);
  fold_ = makeArrow(QStringLiteral("keyboard_arrow_up"), "stickyToolsFold", panel_);
  connect(fold_, &QAbstractButton::clicked, this, [this] { setExpanded(false); });
  auto* row = new QHBoxLayout(panel_);
  row->setContentsMargins(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);
  row->setSpacing(0);
  row->addWidget(typesRow_, 1, Qt::AlignVCenter);
  row->addWidget(fold_, 0, Qt::AlignVCenter);

  unfoldPanel_ = new Panel(this, true);
  unfold_ = makeArrow(QStringLiteral("keyboard_arrow_down"), "stickyToolsUnfold", unfoldPanel_);
  auto* unfoldBox = new QHBoxLayout(unfoldPanel_);
  unfoldBox->setContentsMargins(0, 0, 0, 0);
  unfoldBox->addWidget(unfold_);
  connect(unfold_, &QAbstractButton::clicked, this, [this] { setExpanded(true); });
  unfoldPanel_->hide();

  slideAnimation_ = new platform::ui::Animation(this);
  fadeAnimation_ = new platform::ui::Animation(this);
  foldAnimation_ = new platform::ui::Animation(this);
  connect(slideAnimation_, &platform::ui::Animation::valueChanged, this, [this](double v) {
    slide_ = v;
    place();
  });
  connect(fadeAnimation_, &platform::ui::Animation::valueChanged, this, [this](double v) {
    applyOpacity(v);
    // Hides only if the bar is still meant to be gone: a check during the fade may have turned it
    // back on.
    if (v <= 0 && !show_.visible()) hide();
  });
  connect(foldAnimation_, &platform::ui::Animation::valueChanged, this, [this](double v) {
    unfold_t_ = v;
    layoutLayers();
  });
  setGraphicsEffect(new QGraphicsOpacityEffect(this));
  applyOpacity(0);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  hide();
  if (parent) parent->installEventFilter(this);
  setParams(std::move(params));
}

StickyHoldTools::~StickyHoldTools() { QObject::disconnect(scrollConnection_); }

// The row's order is chooser, gap, tool bar: the gap goes in once, a later chooser is put in front
// of it and a tool bar behind it. Passing the same widget again keeps it. The stored show state is
// applied to the new tools without a fresh check.
void StickyHoldTools::setParams(Params params) {
  auto* row = static_cast<QHBoxLayout*>(toolsHolder_->layout());
  // The bar's own chooser and tool bar are owned by the row; a new one replaces the old.
  if (params.typeChooser != params_.typeChooser) {
    if (params_.typeChooser) params_.typeChooser->deleteLater();
    if (params.typeChooser) row->insertWidget(0, params.typeChooser, 0, Qt::AlignVCenter);
  }
  if (row->indexOf(gap_) < 0) row->insertWidget(params.typeChooser ? 1 : 0, gap_);
  if (params.toolBar != params_.toolBar) {
    if (params_.toolBar) params_.toolBar->deleteLater();
    if (params.toolBar) row->addWidget(params.toolBar, 0, Qt::AlignVCenter);
  }
  params_ = std::move(params);
  applyOpacity(opacity_);  // tools just added bring edge masks of their own
  listenTo(params_.scroll);
  applyShow(false);
  place();
}

void StickyHoldTools::applyOpacity(double opacity) {
  opacity_ = opacity;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (effect) {
    effect->setOpacity(opacity);
    effect->setEnabled(opacity < 1);
  }
  // The search goes through all descendants, so fades inside a tool bar handed in by the caller
  // are switched as well.
  for (EdgeFade* fade : findChildren<EdgeFade*>()) fade->setEdgeMaskEnabled(!effect || !effect->isEnabled());
}

void StickyHoldTools::listenTo(platform::ui::Scrollable* scroll) {
  // Connecting the same view twice would run the check twice for each scroll. The guarded pointer
  // turns null when the view dies, so a new view at the old address still gets connected.
  if (listened_ == scroll) return;
  QObject::disconnect(scrollConnection_);
  listened_ = scroll;
  if (scroll)
    scrollConnection_ = connect(scroll, &platform::ui::Scrollable::positionChanged, this, [this](double) { check(); });
}

AnchorPlace StickyHoldTools::where(QWidget* anchor) const {
  QWidget* frame = parentWidget();
  if (!anchor || !frame || !anchor->isVisible() || anchor->window() != frame->window()) return AnchorPlace::inView;
  // Anchor and frame may sit in different branches of the window, so both are mapped to the window
  // and subtracted: an anchor at 300 and a frame at 100 give a top of 200.
  const QPoint top = anchor->mapTo(anchor->window(), QPoint(0, 0)) - frame->mapTo(frame->window(), QPoint(0, 0));
  return stickyWhere(AnchorGeometry{double(top.y()), double(anchor->height())}, params_.topLine, frame->height());
}

void StickyHoldTools::check() {
  ++checks_;
  // The form's tool row counts as gone up once it reaches the bar's lower edge: the bar goes
  // before it would lie over the row.
  AnchorPlace tools = where(params_.toolsAnchor);
  // With the top line at 56 and a bar 40 high the lower edge is 56 + 8 + 40 = 104: a tool row at
  // 103 counts as above, one at 104 is still in view.
  if (tools == AnchorPlace::inView && params_.toolsAnchor && parentWidget()) {
    const int h = std::max(kMinHeight, panel_->sizeHint().height());
    const double barBottom = params_.topLine + kBelowTopLine + h;
    const int top = params_.toolsAnchor->mapTo(params_.toolsAnchor->window(), QPoint(0, 0)).y() -
                    parentWidget()->mapTo(parentWidget()->window(), QPoint(0, 0)).y();
    if (top < barBottom) tools = AnchorPlace::above;
  }
  const StickyShow next = stickyCheck(where(params_.typesAnchor), tools);
  if (next == show_) return;
  show_ = next;
  applyShow(true);
  emit coverChanged();
}

std::optional<int> StickyHoldTools::coveredDownTo() const {
  QWidget* frame = parentWidget();
  if (!frame || !show_.visible()) return std::nullopt;
  const int h = std::max(kMinHeight, panel_->sizeHint().height());
  // Reckoned from the resting place and the target fold state, so a running slide or fold does not
  // change the answer.
  const int top = int(std::lround(params_.topLine + kBelowTopLine));
  const int bottom = top + (expanded_ ? h : unfold_->sizeHint().height());
  return frame->mapToGlobal(QPoint(0, bottom)).y();
}

void StickyHoldTools::applyShow(bool animate) {
  if (params_.typeChooser) params_.typeChooser->setVisible(show_.types);
  gap_->setVisible(show_.types && show_.tools);
  if (params_.toolBar) params_.toolBar->setVisible(show_.tools);
  toolsHolder_->adjustSize();
  const bool visible = show_.visible();
  // Clicks pass to the form as soon as the bar is to go, not only when its fade has ended.
  setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
  if (visible) {
    show();
    raise();
  }
  const double slideTo = visible ? 0 : 1;
  const double fadeTo = visible ? 1 : 0;
  if (animate) {
    // Both start from the current values, so a bar turned round halfway carries on from where it
    // is.
    slideAnimation_->start(slide_, slideTo, kSlideMs, QEasingCurve::OutCubic);
    fadeAnimation_->start(opacity_, fadeTo, kFadeMs, QEasingCurve::Linear);
  } else {
    slideAnimation_->stop();
    fadeAnimation_->stop();
    slide_ = slideTo;
    applyOpacity(fadeTo);
    if (!visible) hide();
  }
  place();
}

void StickyHoldTools::setExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  applyFold(true);
  // Sent with the new state already stored, so a listener asking for the covered edge gets the
  // final one while the fold still runs.
  emit coverChanged();
}

void StickyHoldTools::applyFold(bool animate) {
  const double to = expanded_ ? 1 : 0;
  if (animate)
    foldAnimation_->start(unfold_t_, to, kFoldMs, QEasingCurve::OutCubic);
  else
    unfold_t_ = to;
  layoutLayers();
}

QSize StickyHoldTools::sizeHint() const {
  const int panelHeight = panel_->sizeHint().height();
  return {panel_->sizeHint().width(), std::max(kMinHeight, panelHeight)};
}

void StickyHoldTools::place() {
  QWidget* frame = parentWidget();
  if (!frame) return;
  const int w = std::max(0, int(std::lround(frame->width() - 2 * params_.sideInset)));
  const int h = std::max(kMinHeight, panel_->sizeHint().height());
  const double y = params_.topLine + kBelowTopLine - slide_ * kHiddenLift * h;
  setGeometry(int(std::lround(params_.sideInset)), int(std::lround(y)), w, h);
  layoutLayers();
}

// Only the clip shrinks, the panel keeps its full height: at 40 px and a fold value of 0.25 the
// top 10 px stay visible. The unfold box appears as soon as folding begins, so it is raised over
// the closing panel.
void StickyHoldTools::layoutLayers() {
  const int h = std::max(kMinHeight, panel_->sizeHint().height());
  // The panel folds towards its top edge; what is folded away is clipped.
  panelClip_->setGeometry(0, 0, width(), int(std::lround(h * unfold_t_)));
  panel_->setGeometry(0, 0, width(), h);
  panelClip_->setVisible(unfold_t_ > 0);
  const QSize unfoldSize = unfold_->sizeHint();
  unfoldPanel_->setGeometry(width() - unfoldSize.width(), 0, unfoldSize.width(), unfoldSize.height());
  unfoldPanel_->setVisible(!expanded_);
  if (!expanded_) unfoldPanel_->raise();
  tintArrow(fold_);
  tintArrow(unfold_);
}

bool StickyHoldTools::eventFilter(QObject* watched, QEvent* event) {
  // The form's frame changed size: the bar keeps its state and only takes its new place.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void StickyHoldTools::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLayers();
}

void StickyHoldTools::paintEvent(QPaintEvent*) {
  tintArrow(fold_);
  tintArrow(unfold_);
}

}  // namespace dorv::routes::editor
