/*
 * Shows the state of the downloadable hold module in three places: a page that explains it and
 * offers its actions, a card that leads to that page and a small chip shown during a download. The
 * three watch holdModuleProvider in refresh and adapt their visible parts there; theme and
 * language changes schedule another refresh. Clicks go the other way, calling start, remove or
 * hide on a notifier or pushing the page's route. The illustration and the progress bar are
 * painted by hand, and the chip also uses a hidden progress bar as its store for the progress
 * value.
 */
#include "features/holddetect/presentation/hold_module_widgets.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/holddetect/presentation/hold_detect_icon.h"
#include "platform/router/router.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"
#include "platform/state/provider_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace dorv::holddetect {

namespace {

constexpr int kMaxColumnWidth = 640;
// The step numbers' style sheet uses a radius of 13px, half of this, to make the square a circle;
// change both together.
constexpr int kStepDot = 26;
constexpr QRgb kReadyGreen = 0xFF10B981;
// On the light page the red and the green of the page read too faint (below 4.5 : 1 for text and
// 3 : 1 for the check mark); there they are drawn in darker shades of the same hues.
constexpr QRgb kLightPageRed = 0xFFB91C1C;
constexpr QRgb kLightPageGreen = 0xFF047857;

// Reads the theme at the time of the call, so a widget given this colour keeps it until it is
// rebuilt; the page does that on a theme change.
QColor failureRed(const QWidget* w) {
  return QColor::fromRgba(core::AppColorsX::isDark(w) ? core::kErrorRed : kLightPageRed);
}
QColor readyGreen(const QWidget* w) {
  return QColor::fromRgba(core::AppColorsX::isDark(w) ? kReadyGreen : kLightPageGreen);
}
// Width to height of the whole picture: 460 wide gives 200 high.
constexpr double kAspect = 2.3;
constexpr double kGapFraction = 0.14;

// Position is a fraction of the frame's width and height, while r is a fraction of the width
// alone, so shapes keep their proportions when the frame's do not.
struct IllustratedHold {
  double x, y, r;
  QRgb colour;
  double phase;
};
// The order matters: paintFrame picks out the third entry by its address to draw the blue mark on
// it.
constexpr IllustratedHold kHolds[] = {
    {0.28, 0.26, 0.11, 0xFFE5484D, 0.4}, {0.72, 0.22, 0.08, 0xFFF2B135, -0.6}, {0.5, 0.52, 0.13, 0xFF3E8FE0, 0.1},
    {0.24, 0.78, 0.09, 0xFF30A46C, 0.9}, {0.76, 0.74, 0.1, 0xFF8E4EC6, -0.3},
};

QPainterPath blob(QPointF c, double phase, double r) {
  QPainterPath path;
  for (int i = 0; i <= 14; ++i) {
    const double a = i / 14.0 * 2 * std::numbers::pi;
    // Two waves bend the circle, so s stays between 0.74 and 1.26; phase shifts them and makes the
    // blobs differ.
    const double s = 1 + 0.16 * std::sin(3 * a + 4 * phase) + 0.1 * std::cos(2 * a + phase);
    const QPointF p(c.x() + std::cos(a) * r * s * 1.1, c.y() + std::sin(a) * r * s * 0.9);
    if (i == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

// One frame of the picture, with the holds either marked by plain circles (before) or outlined
// along their own shape (after).
void paintFrame(QPainter& p, const QRectF& frame, bool dark, bool after) {
  QPainterPath shape;
  shape.addRoundedRect(frame, 12, 12);
  p.fillPath(shape, dark ? QColor(0xFF3A4252) : QColor(0xFFE3E7EE));
  p.save();
  // The clip keeps dots, holds and shadows inside the rounded corners; the save before it and the
  // restore at the end stop it from reaching the second frame.
  p.setClipPath(shape);
  const QColor dot = core::withOpacity(dark ? Qt::white : Qt::black, 0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(dot);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j)
      p.drawEllipse(QPointF(frame.left() + frame.width() * i / 6.0, frame.top() + frame.height() * j / 5.0), 1.4, 1.4);
  for (const IllustratedHold& h : kHolds) {
    const QPointF c(frame.left() + h.x * frame.width(), frame.top() + h.y * frame.height());
    const double r = h.r * frame.width();
    const QColor colour = QColor::fromRgba(h.colour);
    p.fillPath(blob(c, h.phase, r).translated(1.5, 2.5), core::withOpacity(Qt::black, 0.18));
    if (!after) {
      p.fillPath(blob(c, h.phase, r), core::withOpacity(colour, 0.35));
      p.setBrush(core::withOpacity(colour, 0.5));
      p.setPen(QPen(Qt::white, 2.4));
      p.drawEllipse(c, 0.95 * r, 0.95 * r);
      p.setPen(Qt::NoPen);
    } else {
      p.fillPath(blob(c, h.phase, r), colour);
      const QPainterPath ring = blob(c, h.phase, 1.14 * r);
      // The wider dark stroke goes first and stays visible as an edge around the white one, so the
      // ring reads on light and dark ground.
      p.strokePath(ring, QPen(core::withOpacity(Qt::black, 0.45), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.strokePath(ring, QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // Works because h refers to the array element itself; with a copy in the loop the addresses
      // would never match.
      if (&h == &kHolds[2]) {
        p.setBrush(QColor::fromRgba(core::kBrandBlue));
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(c, 7.0, 7.0);
        p.setPen(Qt::NoPen);
      }
    }
  }
  p.restore();
}

QLabel* wrapped(const QString& objectName, int pixelSize, QFont::Weight weight, QWidget* parent,
                QColor core::AppColors::*role = &core::AppColors::text) {
  auto* label = core::makeLabel(QString(), pixelSize, weight, core::AppColorsX::col(parent).*role, parent,
                                Qt::AlignLeft | Qt::AlignVCenter);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  core::followTextColour(label, role);
  return label;
}

// Takes everything out of a layout, rows within it included; the widgets go at once from view.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once because deletion waits for the event loop, and until then the old widgets
      // could be drawn over their replacements. The delay matters when the rebuild is caused by a
      // click on one of them.
      w->hide();
      w->deleteLater();
    }
    // An inner layout is its own layout item, so the delete below destroys it; its contents have
    // to be taken out before.
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

}  // namespace

// The value is in whole units of 1048576 bytes, rounded: 1572864 bytes, one and a half, read as 2.
// Without a known size a fixed text stands in.
QString megabytesText(std::optional<qint64> bytes) {
  if (!bytes) return QStringLiteral("176");
  return QString::number(std::llround(double(*bytes) / 1048576.0));
}

// Rounds to the nearest whole, so 0.996 already reads as 100.
int percentOf(double progress) { return int(std::lround(progress * 100)); }

void openHoldModuleInfo(QWidget* context) {
  if (platform::router::Router* router = platform::router::Router::of(context))
    router->push(QStringLiteral("/hold-module"));
}

// --- illustration -----------------------------------------------------------------------------

HoldModuleIllustration::HoldModuleIllustration(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("holdModuleIllustration"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag layouts would not ask heightForWidth, and the picture would not keep its
  // aspect when the page is resized.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  core::onThemeChange(this, [this] { update(); });
}

int HoldModuleIllustration::heightForWidth(int width) const { return int(std::round(width / kAspect)); }

void HoldModuleIllustration::paintIllustration(QPainter& p, const QRectF& rect, bool dark) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // For a width of 460 the gap is 64.4 and each frame 197.8 wide; the arrow later spans the middle
  // 60 % of the gap.
  const double gap = kGapFraction * rect.width();
  const double frameWidth = (rect.width() - gap) / 2;
  paintFrame(p, QRectF(rect.left(), rect.top(), frameWidth, rect.height()), dark, false);
  paintFrame(p, QRectF(rect.left() + frameWidth + gap, rect.top(), frameWidth, rect.height()), dark, true);
  const double cx = rect.left() + frameWidth + gap / 2, cy = rect.center().y();
  p.setPen(QPen(QColor::fromRgba(core::kBrandBlue), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF end(cx + 0.3 * gap, cy);
  p.drawLine(QPointF(cx - 0.3 * gap, cy), end);
  p.drawLine(end, end + QPointF(-6, -6));
  p.drawLine(end, end + QPointF(-6, 6));
  p.restore();
}

void HoldModuleIllustration::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // If the layout gives more height than the aspect needs, the picture keeps its shape and is
  // centred; with less, it fills the height.
  const double h = std::min(double(height()), width() / kAspect);
  paintIllustration(p, QRectF(0, (height() - h) / 2, width(), h), core::AppColorsX::isDark(this));
}

// --- progress bar -----------------------------------------------------------------------------

HoldModuleProgressBar::HoldModuleProgressBar(int height, QWidget* parent)
    : QWidget(parent), sweep_(new platform::ui::Animation(this)) {
  setObjectName(QStringLiteral("holdModuleProgress"));
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(sweep_, &platform::ui::Animation::valueChanged, this, [this](double v) {
    phase_ = v;
    update();
  });
  // One sweep after the other while nothing says stop.
  connect(sweep_, &platform::ui::Animation::finished, this, [this] { syncSweep(); });
  // The setting to reduce animations can change while the bar is on screen, so the decision is
  // taken again.
  connect(&platform::ui::UiSettings::instance(), &platform::ui::UiSettings::changed, this, [this] { syncSweep(); });
}

bool HoldModuleProgressBar::isSweeping() const { return sweep_->isRunning(); }

// The single place that starts the sweep, called after events that may change its conditions. A
// running sweep is left alone, so repeated progress reports do not throw it back to the left edge.
void HoldModuleProgressBar::syncSweep() {
  const bool wanted = isIndeterminate() && isVisible() &&
                      platform::ui::AnimationDriver::instance().animationsEnabled() &&
                      !platform::ui::UiSettings::instance().reduceAnimations();
  if (!wanted) {
    sweep_->stop();
    phase_ = 0;
    update();
    return;
  }
  // Linear: the third crosses at a steady pace, as an indeterminate bar does.
  if (!sweep_->isRunning()) sweep_->start(0, 1, kSweepMs, QEasingCurve::Linear);
}

void HoldModuleProgressBar::setProgress(double progress) {
  progress_ = progress;
  syncSweep();
  update();
}

// An indeterminate value set before the bar was visible starts moving here, because syncSweep
// refuses while it is hidden.
void HoldModuleProgressBar::showEvent(QShowEvent*) { syncSweep(); }

void HoldModuleProgressBar::hideEvent(QHideEvent*) { sweep_->stop(); }

std::pair<double, double> HoldModuleProgressBar::filledSpan() const {
  if (!isIndeterminate()) return {0, std::clamp(progress_, 0.0, 1.0)};
  // Resting: the middle third. Sweeping: the third enters at the left and leaves at the right.
  if (!sweep_->isRunning()) return {kSegment, 2 * kSegment};
  // The path is one segment longer than the bar. With a segment of one third, phase 0 gives an
  // empty span at the left, 0.5 the middle third and 1 an empty span at the right.
  const double from = -kSegment + (1 + kSegment) * phase_;
  return {std::max(0.0, from), std::min(1.0, from + kSegment)};
}

void HoldModuleProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor blue = QColor::fromRgba(core::kBrandBlue);
  QPainterPath track;
  track.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(track, core::withOpacity(blue, 0.15));
  const auto [from, to] = filledSpan();
  // At no progress and at both ends of a sweep there is nothing to draw, and a rounded rectangle
  // of zero width is avoided.
  if (to <= from) return;
  // Clipped to the track, so the sweeping third is cut, not squeezed, at the ends.
  p.setClipPath(track);
  p.setBrush(blue);
  p.drawRoundedRect(QRectF(width() * from, 0, width() * (to - from), height()), 8, 8);
}

// --- page -------------------------------------------------------------------------------------

HoldModuleInfoScreen::HoldModuleInfoScreen(QWidget* parent) : ConsumerWidget(parent) {
  // Builds the fixed frame of the page once, with empty labels; refresh writes the texts, and only
  // the contents of actions_ are replaced later.
  setObjectName(QStringLiteral("holdModuleInfoScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("holdModuleBar"));
  bar->setBackFallback(QStringLiteral("/home"));
  bar_ = bar;
  root->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("holdModuleScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(16, 16, 16, 24);
  column_ = new QWidget(page);
  column_->setMaximumWidth(kMaxColumnWidth);
  // The column takes the full width up to its maximum; beyond that the stretches on both sides
  // share the rest and centre it.
  centre->addStretch(0);
  centre->addWidget(column_, 1);
  centre->addStretch(0);
  scroll->setWidget(page);
  root->addWidget(scroll, 1);

  auto* col = new QVBoxLayout(column_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  tagline_ = wrapped(QStringLiteral("holdModTagline"), 16, QFont::Medium, column_);
  col->addWidget(tagline_);
  col->addWidget(new HoldModuleIllustration(column_));
  stepsTitle_ = wrapped(QStringLiteral("holdModStepsTitle"), 17, QFont::Bold, column_);
  col->addWidget(stepsTitle_);
  for (int i = 0; i < 3; ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* dot = core::makeLabel(QString::number(i + 1), 13, QFont::Bold, Qt::white, column_);
    dot->setObjectName(QStringLiteral("holdModStepNumber"));
    dot->setFixedSize(kStepDot, kStepDot);
    dot->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 13px;")
                           .arg(QColor::fromRgba(core::kBrandBlue).name()));
    // Kept at the top, so the number stands beside the first line when the step's text wraps.
    row->addWidget(dot, 0, Qt::AlignTop);
    steps_[i] = wrapped(QStringLiteral("holdModStep%1").arg(i + 1), 14, QFont::Normal, column_);
    row->addWidget(steps_[i], 1);
    col->addLayout(row);
  }
  auto* why = new QWidget;
  auto* whyCol = new QVBoxLayout(why);
  whyCol->setContentsMargins(0, 0, 0, 0);
  whyCol->setSpacing(6);
  whyTitle_ = wrapped(QStringLiteral("holdModWhyTitle"), 15, QFont::Bold, why);
  whyBody_ = wrapped(QStringLiteral("holdModWhyBody"), 13, QFont::Normal, why, &core::AppColors::textSecondary);
  whyCol->addWidget(whyTitle_);
  whyCol->addWidget(whyBody_);
  auto* card = new core::DorvCard(why, column_);
  card->setObjectName(QStringLiteral("holdModWhyCard"));
  card->setPadding(QMargins(16, 14, 16, 14));
  col->addWidget(card);
  actions_ = new QWidget(column_);
  actions_->setObjectName(QStringLiteral("holdModActions"));
  actionsLayout_ = new QVBoxLayout(actions_);
  actionsLayout_->setContentsMargins(0, 4, 0, 0);
  actionsLayout_->setSpacing(10);
  col->addWidget(actions_);
  col->addStretch(1);
  // Clearing shownLanguage_ defeats the early return in refresh: colours such as failureRed are
  // fixed when the action widgets are made, so a new theme needs them made again.
  core::onThemeChange(this, [this] {
    core::fillBackground(this, core::AppColorsX::col(this).background);
    shownLanguage_.clear();
    widgetRef().scheduleRefresh();
  });
  core::onLanguageChange(this, [this] {
    shownLanguage_.clear();
    widgetRef().scheduleRefresh();
  });
}

void HoldModuleInfoScreen::refresh(platform::state::WidgetRef& ref) {
  core::fillBackground(this, core::AppColorsX::col(this).background);
  const HoldModuleState state = ref.watch(holdModuleProvider);
  const l10n::AppLocalizations& t = core::l10nOf(this);
  static_cast<core::FrostedAppBar*>(bar_)->setTitle(t.holdModTitle());
  const QString size = megabytesText(state.latest ? std::optional<qint64>(state.latest->sizeBytes) : std::nullopt);
  core::setLabelText(tagline_, t.holdModTagline());
  core::setLabelText(stepsTitle_, t.holdModStepsTitle());
  core::setLabelText(steps_[0], t.holdModStep1());
  core::setLabelText(steps_[1], t.holdModStep2());
  core::setLabelText(steps_[2], t.holdModStep3());
  core::setLabelText(whyTitle_, t.holdModWhyTitle());
  core::setLabelText(whyBody_, t.holdModWhyBody(size));
  // Rebuilding destroys the buttons, so it is skipped while neither state nor language differs
  // from what is shown; otherwise a refresh in the middle of a press would take the button away.
  if (shown_ == state && shownLanguage_ == t.localeName()) return;
  shown_ = state;
  shownLanguage_ = t.localeName();
  rebuildActions(state);
}

// Two states, unsupported and downloading, fill the area alone and return. The others share the
// code below, which stacks what applies: failure notice, ready notice, download button, remove
// button.
void HoldModuleInfoScreen::rebuildActions(const HoldModuleState& state) {
  clearLayout(actionsLayout_);
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const QString size = megabytesText(state.latest ? std::optional<qint64>(state.latest->sizeBytes) : std::nullopt);
  platform::state::ProviderContainer* container = widgetRef().container();
  switch (state.status) {
    case HoldModuleStatus::unsupported: {
      QLabel* text =
          wrapped(QStringLiteral("holdModUnsupported"), 14, QFont::Normal, actions_, &core::AppColors::textSecondary);
      core::setLabelText(text, t.holdModUnsupported());
      actionsLayout_->addWidget(text);
      return;
    }
    case HoldModuleStatus::downloading: {
      QLabel* text = wrapped(QStringLiteral("holdModDownloading"), 14, QFont::Bold, actions_);
      core::setLabelText(text, t.holdModDownloading(percentOf(state.progress)));
      actionsLayout_->addWidget(text);
      auto* bar = new HoldModuleProgressBar(10, actions_);
      // The bar is not on screen yet, so a sweep starts with its show event and not here.
      bar->setProgress(state.progress);
      actionsLayout_->addWidget(bar);
      QLabel* hint = wrapped(QStringLiteral("holdModDownloadingHint"), 13, QFont::Normal, actions_,
                             &core::AppColors::textSecondary);
      core::setLabelText(hint, t.holdModDownloadingHint());
      actionsLayout_->addWidget(hint);
      return;
    }
    default:
      break;
  }
  if (state.error) {
    QLabel* failed = core::makeLabel(t.holdModFailed(), 14, QFont::Medium, failureRed(this), actions_,
                                     Qt::AlignLeft | Qt::AlignVCenter);
    failed->setObjectName(QStringLiteral("holdModFailed"));
    failed->setWordWrap(true);
    actionsLayout_->addWidget(failed);
  }
  const bool update = state.updateAvailable();
  if (state.status == HoldModuleStatus::ready && !update) {
    auto* row = new QHBoxLayout;
    row->addWidget(new core::MaterialIcon(QStringLiteral("check_circle"), 20, readyGreen(this), actions_));
    QLabel* ready = wrapped(QStringLiteral("holdModReady"), 15, QFont::Bold, actions_);
    core::setLabelText(ready, t.holdModReady());
    row->addWidget(ready, 1);
    actionsLayout_->addLayout(row);
    QLabel* hint =
        wrapped(QStringLiteral("holdModReadyHint"), 13, QFont::Normal, actions_, &core::AppColors::textSecondary);
    core::setLabelText(hint, t.holdModReadyHint());
    actionsLayout_->addWidget(hint);
  }
  // A module that is ready with an update gets this button and the remove button, one that is
  // ready and current just the notice and the remove button.
  if (state.status != HoldModuleStatus::ready || update) {
    // A failure takes precedence over an update: with both, the button offers a retry.
    const QString label = state.error ? t.holdModRetry() : update ? t.holdModUpdate(size) : t.holdModDownload(size);
    QPushButton* button =
        core::makeThemedFilledButton(state.error ? QStringLiteral("refresh") : QStringLiteral("download"), label, 14,
                                     16, 12, actions_, QStringLiteral("holdModDownloadButton"));
    // While the status is being checked the button is shown but cannot be pressed, so no download
    // starts on an unsettled state.
    button->setEnabled(state.status != HoldModuleStatus::checking);
    connect(button, &QPushButton::clicked, this, [container] {
      if (container) platform::async::detach(container->notifier(holdModuleProvider).start());
    });
    actionsLayout_->addWidget(button);
    QLabel* wifi =
        core::makeLabel(t.holdModWifi(), 12, QFont::Normal, core::AppColorsX::col(this).textSecondary, actions_);
    wifi->setObjectName(QStringLiteral("holdModWifi"));
    core::followTextColour(wifi, &core::AppColors::textSecondary);
    actionsLayout_->addWidget(wifi);
  }
  if (state.status == HoldModuleStatus::ready) {
    auto* remove = new QPushButton(t.holdModRemove(), actions_);
    remove->setObjectName(QStringLiteral("holdModRemoveButton"));
    remove->setFlat(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; padding: 8px 12px; }")
            .arg(failureRed(this).name()));
    connect(remove, &QPushButton::clicked, this, [this, container] {
      const l10n::AppLocalizations& t = core::l10nOf(this);
      core::ConfirmOptions options;
      options.title = t.holdModTitle();
      options.body = t.holdModRemoveAsk();
      options.confirmLabel = t.holdModRemove();
      options.destructive = true;
      // The coroutine outlives this handler and its own lambda object, which is a temporary. A
      // captured variable would be gone after the first suspension, so everything comes in as
      // parameters, which are kept in the coroutine's frame.
      platform::async::detach([](QWidget* context, core::ConfirmOptions o,
                                 platform::state::ProviderContainer* c) -> platform::async::Task<void> {
        // The page may be closed while the question is open. The QPointer then turns null and the
        // module stays, even after a yes.
        QPointer<QWidget> alive(context);
        const bool yes = co_await core::showDorvConfirm(context, std::move(o));
        if (yes && alive && c) co_await c->notifier(holdModuleProvider).remove();
      }(this, options, container));
    });
    actionsLayout_->addWidget(remove, 0, Qt::AlignHCenter);
  }
}

// --- card -------------------------------------------------------------------------------------

HoldModuleCard::HoldModuleCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("holdModuleCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* tile = new QWidget(content);
  tile->setFixedSize(44, 44);
  tile->setStyleSheet(QStringLiteral("background: rgba(23, 105, 204, 31); border-radius: 12px;"));
  auto* tileLayout = new QVBoxLayout(tile);
  // 44 less 9 on both sides leaves 26, the size of the icon.
  tileLayout->setContentsMargins(9, 9, 9, 9);
  icon_ = new HoldDetectIcon(core::AppColorsX::col(this).accent, 26, tile);
  tileLayout->addWidget(icon_);
  row->addWidget(tile, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  title_ = wrapped(QStringLiteral("holdModCardTitle"), 15, QFont::Bold, content);
  text_ = wrapped(QStringLiteral("holdModCardText"), 13, QFont::Normal, content, &core::AppColors::textSecondary);
  bar_ = new HoldModuleProgressBar(6, content);
  texts->addWidget(title_);
  texts->addWidget(text_);
  texts->addWidget(bar_);
  row->addLayout(texts, 1);
  chevron_ =
      new core::MaterialIcon(QStringLiteral("chevron_right"), 22, core::AppColorsX::col(this).textMuted, content);
  row->addWidget(chevron_);
  close_ = new QPushButton(content);
  close_->setObjectName(QStringLiteral("holdModCardClose"));
  close_->setFlat(true);
  close_->setCursor(Qt::PointingHandCursor);
  close_->setFont(core::materialIconFont(18));
  // The icon font turns the ligature name into the glyph, so this text is not for translation.
  close_->setText(QStringLiteral("close"));
  close_->setFixedSize(32, 32);
  row->addWidget(close_, 0, Qt::AlignTop);
  // The card is not hidden here: the provider changes, and refresh reads it and hides the card.
  connect(close_, &QPushButton::clicked, this, [this] {
    if (platform::state::ProviderContainer* c = widgetRef().container()) c->notifier(holdCardHiddenProvider).hide();
  });
  auto* card = new core::DorvCard(content, this);
  card->setShadow(true);
  card->setPadding(QMargins(14, 12, 10, 12));
  card->setOnTap([this] { openHoldModuleInfo(this); });
  card_ = card;
  outer->addWidget(card);
  core::onThemeChange(this, [this] { widgetRef().scheduleRefresh(); });
  core::onLanguageChange(this, [this] { widgetRef().scheduleRefresh(); });
}

void HoldModuleCard::refresh(platform::state::WidgetRef& ref) {
  const HoldModuleState state = ref.watch(holdModuleProvider);
  const bool hidden = ref.watch(holdCardHiddenProvider);
  const bool update = state.updateAvailable();
  // Nothing to offer while unsupported, still checking or ready and current. Closing the card
  // hides it in the other states too, a running download included.
  const bool none = state.status == HoldModuleStatus::unsupported || state.status == HoldModuleStatus::checking ||
                    (state.status == HoldModuleStatus::ready && !update) || hidden;
  card_->setVisible(!none);
  setVisible(!none);
  // Texts and colours may go stale while hidden; the refresh that shows the card again sets them
  // anew.
  if (none) return;
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors colours = core::AppColorsX::col(this);
  icon_->setColour(colours.accent);
  static_cast<core::MaterialIcon*>(chevron_)->setColor(colours.textMuted);
  close_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(colours.textMuted.name()));
  close_->setToolTip(t.commonClose());
  core::setLabelText(title_, t.holdModTitle());
  const bool downloading = state.status == HoldModuleStatus::downloading;
  const QString size = megabytesText(state.latest ? std::optional<qint64>(state.latest->sizeBytes) : std::nullopt);
  // A download wins over an update notice, and the general invitation is left for what remains.
  core::setLabelText(text_, downloading ? t.holdModDownloading(percentOf(state.progress))
                            : update    ? t.holdModUpdate(size)
                                        : t.holdModCardText());
  bar_->setVisible(downloading);
  bar_->setProgress(state.progress);
  // Exactly one of the two shows, so the card cannot be closed during a download.
  chevron_->setVisible(downloading);
  close_->setVisible(!downloading);
}

// --- chip -------------------------------------------------------------------------------------

HoldModuleChip::HoldModuleChip(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("holdModuleChip"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  // The 30 on the left leave room for the ring that paintEvent draws from 10 to 26.
  row->setContentsMargins(30, 4, 10, 4);
  row->setSpacing(6);
  icon_ = new HoldDetectIcon(core::AppColorsX::col(this).accent, 16, this);
  row->addWidget(icon_);
  percent_ = core::makeLabel(QString(), 13, QFont::Bold, core::AppColorsX::col(this).accent, this);
  percent_->setObjectName(QStringLiteral("holdModChipPercent"));
  core::onThemeChange(this, [this] { widgetRef().scheduleRefresh(); });
  row->addWidget(percent_);
  // Left out of the layout and hidden: it holds the progress for paintEvent, and while hidden it
  // runs no sweep.
  ring_ = new HoldModuleProgressBar(1, this);
  ring_->hide();
  core::onLanguageChange(this, [this] { widgetRef().scheduleRefresh(); });
  // Hidden until the first refresh has read the status: an app bar never lays out an empty pill.
  hide();
}

void HoldModuleChip::refresh(platform::state::WidgetRef& ref) {
  const HoldModuleState state = ref.watch(holdModuleProvider);
  const bool shown = state.status == HoldModuleStatus::downloading;
  setVisible(shown);
  if (!shown) return;
  setToolTip(core::l10nOf(this).holdModChipTooltip());
  const QColor accent = core::AppColorsX::col(this).accent;
  icon_->setColour(accent);
  // On the light theme the accent over its own 12 % tint reads below 4.5 : 1; a darker shade does.
  QPalette pal = percent_->palette();
  pal.setColor(QPalette::WindowText, core::AppColorsX::isDark(this) ? accent : accent.darker(125));
  percent_->setPalette(pal);
  percent_->setStyleSheet(QString());
  ring_->setProgress(state.progress);
  percent_->setText(QString::number(percentOf(state.progress)) + QStringLiteral(" %"));
  // The hidden bar's own repaint does not reach the chip, so the ring is redrawn from here.
  update();
}

void HoldModuleChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(core::withOpacity(QColor::fromRgba(core::kBrandBlue), 0.12));
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  // The 16 px ring of the download's progress (a quarter arc while it is unknown).
  const QRectF ring(10, height() / 2.0 - 8, 16, 16);
  const QColor accent = core::AppColorsX::col(this).accent;
  p.setPen(QPen(core::withOpacity(accent, 0.25), 2.4));
  // Drawn in by 1.2, half the pen's width, so the stroke stays inside the 16 px square.
  p.drawEllipse(ring.adjusted(1.2, 1.2, -1.2, -1.2));
  p.setPen(QPen(accent, 2.4, Qt::SolidLine, Qt::RoundCap));
  const double progress = ring_->progress();
  // Qt counts arcs in sixteenths of a degree, counter-clockwise when positive, from three o'clock.
  // The arc starts at 90 * 16, the top, and runs clockwise: a progress of 0.5 gives -2880. Zero or
  // less counts as unknown and gets a fixed quarter.
  const int span = progress > 0 ? int(-360 * 16 * std::clamp(progress, 0.0, 1.0)) : -90 * 16;
  p.drawArc(ring.adjusted(1.2, 1.2, -1.2, -1.2), 90 * 16, span);
}

void HoldModuleChip::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the chip is ignored, so a press can be called off by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openHoldModuleInfo(this);
}

}  // namespace dorv::holddetect
