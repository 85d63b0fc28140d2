/*
 * Shows a training session and passes the user's taps to its engine. The first refresh builds the
 * engine from the provided services; from then on engine changes, resizes and theme or language
 * changes lead to updateView, which reads the engine's state again and pushes it into the widgets.
 * updateView also chooses between the normal page and the picture-in-picture page, of which one is
 * visible at a time. The ring is a separate widget that places its labels by hand and animates its
 * arc towards the fraction it is given.
 */
#include "features/training/presentation/training_screen.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/presentation/providers/shell_state_providers.h"
#include "features/training/presentation/internal/readable_colour.h"
#include "features/training/presentation/training_providers.h"
#include "features/training/presentation/training_sheets.h"
#include "features/training/presentation/widgets/disco.h"
#include "features/training/presentation/widgets/phase_pulse.h"
#include "features/training/presentation/widgets/training_intro.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"

namespace dorv::training {

namespace {

using namespace std::chrono_literals;

constexpr int kCardRadius = 24;

// The icon is the button's text: the icon font draws a name such as "tune" as a glyph, so a style
// that changed the font would show the bare word.
QPushButton* iconButton(const QString& name, const QString& icon, int size, QWidget* parent) {
  auto* button = new QPushButton(icon, parent);
  button->setObjectName(name);
  button->setFont(core::materialIconFont(size));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Colours are written with their alpha (HexArgb), so a translucent theme colour stays translucent.
// The sheet holds fixed colours, which is why updateView sets it again after a theme change.
void styleIconButton(QPushButton* button, const QColor& colour, const QColor& disabled) {
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; background: transparent; }"
                                       "QPushButton:disabled { color: %2; }")
                            .arg(colour.name(QColor::HexArgb), disabled.name(QColor::HexArgb)));
}

// The card is made without a parent; callers hand it straight to a PhasePulse.
core::DorvCard* card(QWidget* child, QMargins padding) {
  auto* c = new core::DorvCard(child);
  c->setPadding(padding);
  return c;
}

}  // namespace

// ---- ring ---------------------------------------------------------------------------------------

TrainingRing::TrainingRing(QWidget* parent)
    : QWidget(parent),
      pill_(new QLabel(this)),
      time_(new QLabel(this)),
      total_(new QLabel(this)),
      next_(new QLabel(this)),
      animation_(new platform::ui::Animation(this)) {
  setObjectName(QStringLiteral("trainingRing"));
  pill_->setObjectName(QStringLiteral("trainingPhasePill"));
  time_->setObjectName(QStringLiteral("trainingRingTime"));
  total_->setObjectName(QStringLiteral("trainingTotalLine"));
  next_->setObjectName(QStringLiteral("trainingNextLine"));
  for (QLabel* l : {pill_, time_, total_, next_}) l->setAlignment(Qt::AlignCenter);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumHeight(60);
  // A new animation value only repaints the arc. The labels don't depend on it, so place() isn't
  // run on each frame.
  connect(animation_, &platform::ui::Animation::valueChanged, this, [this] { update(); });
}

// The fraction drawn at this moment, which trails the target given to setState while the animation
// runs.
double TrainingRing::shownFraction() const { return animation_->value(); }

// Takes over one moment of the session: stores what place() and paintEvent need, fills the labels,
// aims the arc at the new fraction and lays everything out again, since new texts need new widths.
void TrainingRing::setState(double fraction, const QColor& colour, const QString& label, const QString& time,
                            const QString& total, const QString& next, bool shortHeight) {
  colour_ = colour;
  shortHeight_ = shortHeight;
  hasNext_ = !next.isEmpty();
  const core::AppColors c = core::AppColorsX::col(this);
  // The tint is mixed into the card colour to give an opaque background, because a contrast ratio
  // needs two opaque colours. At 0.15 a channel of 55 over a card's 255 becomes 255 - 200 * 0.15 =
  // 225.
  const QColor pillBack = blend(c.card, colour, 0.15);
  const QColor readable = readableOn(colour, pillBack, 4.5);
  pill_->setText(label);
  pill_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 3px 12px; }")
                           .arg(readable.name(), pillBack.name()));
  time_->setText(time);
  total_->setText(total);
  next_->setText(next);
  for (QLabel* l : {total_, next_}) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c.textSecondary);
    l->setPalette(pal);
  }
  QPalette pal = time_->palette();
  pal.setColor(QPalette::WindowText, c.text);
  time_->setPalette(pal);
  const double target = std::clamp(fraction, 0.0, 1.0);
  // Without motion the arc jumps: start and end are the same and the duration is 0. Otherwise it
  // starts from the value now shown, so a change in mid-run doesn't jump. A repeated call with the
  // same target leaves a running animation alone; restarting it would stretch the movement with
  // each refresh.
  if (!platform::ui::AnimationDriver::instance().animationsEnabled() ||
      platform::ui::UiSettings::instance().reduceAnimations())
    animation_->start(target, target, 0);
  else if (std::abs(animation_->target() - target) > 1e-9 || !animation_->isRunning())
    animation_->start(animation_->value(), target, kRingAnimationMs, QEasingCurve::Linear);
  place();
  update();
}

void TrainingRing::resizeEvent(QResizeEvent*) { place(); }

// Sets the geometry and font sizes of the labels by hand from the ring layout. It depends on the
// label texts, `hasNext_` and `shortHeight_`, so setState stores those first. paintEvent reads the
// `layout_` left here.
void TrainingRing::place() {
  layout_ = ringLayoutFor(width(), height(), hasNext_, shortHeight_);
  const int size = layout_.size;
  const int lineRoom = layout_.nextLine ? (shortHeight_ ? 34 : 42) : 0;
  // Ring and next line are centred as one block. With a height of 400, a ring of 300 and a line
  // room of 42, the top is (400 - 300 - 42) / 2 = 29. paintEvent works out the same numbers, so a
  // change here has to be made there too, or the arc and the labels drift apart.
  const int top = std::max(0, (height() - size - lineRoom) / 2);
  const QRect ringRect((width() - size) / 2, top, size, size);
  pill_->setVisible(layout_.ringAllowed && layout_.pill && size > 0);
  total_->setVisible(layout_.ringAllowed && layout_.total && size > 0);
  next_->setVisible(layout_.nextLine && size > 0);
  // The time is the one label that remains when there is no room for a ring.
  time_->setVisible(size > 0 || !layout_.ringAllowed);
  if (!layout_.ringAllowed) {
    QFont f = time_->font();
    // Without a ring the time fills the widget. Its size is bound by the height and by a third of
    // the width: 240 by 60 gives min(60, 80) * 2 / 3 = 40 pixels, and never less than 14.
    f.setPixelSize(std::max(14, std::min(height(), width() / 3) * 2 / 3));
    f.setBold(true);
    time_->setFont(f);
    time_->setGeometry(rect());
    return;
  }
  // Time in bold tabular figures, scaled down to fit the ring.
  QFont timeFont = time_->font();
  timeFont.setBold(true);
  timeFont.setStyleHint(QFont::Monospace);
  int pixels = std::max(12, size / 4);
  timeFont.setPixelSize(pixels);
  // Starts at a quarter of the ring and shrinks pixel by pixel until the text takes at most 70% of
  // the diameter: a ring of 200 starts at 50 pixels and allows 140 of width. The loop stops at 12,
  // even if a long time is still wider.
  while (pixels > 12 && QFontMetrics(timeFont).horizontalAdvance(time_->text()) > size * 0.7) {
    timeFont.setPixelSize(--pixels);
  }
  time_->setFont(timeFont);
  const int timeHeight = QFontMetrics(timeFont).height();
  time_->setGeometry(ringRect.left(), ringRect.center().y() - timeHeight / 2, size, timeHeight);
  QFont small = pill_->font();
  small.setPixelSize(shortHeight_ ? 13 : 14);
  small.setBold(true);
  pill_->setFont(small);
  // The 28 covers the style sheet's 12 pixels of padding on both sides plus 4 to spare, so a text
  // of 60 gets a pill of 88 and 64 to draw in. The pill stays at least 40 narrower than the ring;
  // a longer label is elided.
  const int pillWidth = std::min(size - 40, QFontMetrics(small).horizontalAdvance(pill_->text()) + 28);
  // The shortened text replaces the label's text, so the full one returns only when setState sets
  // it again.
  pill_->setText(QFontMetrics(small).elidedText(pill_->text(), Qt::ElideRight, std::max(0, pillWidth - 24)));
  // The pill hangs on the time label: 26 high and starting 34 above it, it leaves a gap of 8. The
  // time's geometry has to be set before this, and before the total line below.
  pill_->setGeometry(ringRect.center().x() - pillWidth / 2, time_->y() - 34, pillWidth, 26);
  QFont totalFont = total_->font();
  totalFont.setPixelSize(shortHeight_ ? 13 : 14);
  total_->setFont(totalFont);
  total_->setGeometry(ringRect.left(), time_->geometry().bottom() + 6, size, 20);
  QFont nextFont = next_->font();
  nextFont.setPixelSize(shortHeight_ ? 13 : 15);
  nextFont.setBold(true);
  next_->setFont(nextFont);
  // The line room includes the gap of 8 under the ring, which is taken off the label's height
  // again.
  next_->setGeometry(0, ringRect.bottom() + 8, width(), lineRoom - 8);
}

void TrainingRing::paintEvent(QPaintEvent*) {
  if (!layout_.ringAllowed || layout_.size <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int size = layout_.size;
  const int lineRoom = layout_.nextLine ? (shortHeight_ ? 34 : 42) : 0;
  const int top = std::max(0, (height() - size - lineRoom) / 2);
  const double stroke = std::max(6.0, size / 22.0);
  // The pen is centred on the outline, so the square is drawn in by half the stroke on each side;
  // otherwise the outer half would be cut off at the widget's edge. A ring of 220 has a stroke of
  // 10 and is moved in by 5.
  const QRectF ring =
      QRectF((width() - size) / 2.0, top, size, size).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  painter.setPen(QPen(core::AppColorsX::col(this).border, stroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawEllipse(ring);
  const double fraction = animation_->value();
  // At zero nothing is drawn, because the round caps could leave a dot at the top.
  if (fraction > 0) {
    painter.setPen(QPen(colour_, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, from three o'clock and anticlockwise. The arc
    // starts at 90 degrees, the top, and the negative span runs clockwise: a fraction of 0.25
    // gives -1440, a quarter turn.
    painter.drawArc(ring, 90 * 16, -int(std::round(fraction * 360 * 16)));
  }
}

// ---- screen -------------------------------------------------------------------------------------

TrainingScreen::TrainingScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("trainingScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  page_ = new QWidget(this);
  auto* pageLayout = new QVBoxLayout(page_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);
  pageLayout->addWidget(buildBar());

  auto* body = new QWidget;
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(12, 8, 12, 12);
  column_ = new QWidget(body);
  column_->setMaximumWidth(kMaxContentWidth);
  // The column takes the width up to its maximum; beyond that the empty stretches on both sides
  // share the rest and keep it centred.
  centre->addStretch(0);
  centre->addWidget(column_, 1);
  centre->addStretch(0);
  columnLayout_ = new QVBoxLayout(column_);
  column_->installEventFilter(this);
  columnLayout_->setContentsMargins(0, 0, 0, 0);
  backdrop_ = new DiscoBackdrop(body, page_);
  backdrop_->setObjectName(QStringLiteral("trainingBackdrop"));
  pageLayout->addWidget(backdrop_, 1);

  ring_ = new TrainingRing;
  ringPulse_ = new PhasePulse(card(ring_, QMargins(8, 8, 8, 8)), kCardRadius, column_);
  ringPulse_->setObjectName(QStringLiteral("trainingRingCard"));
  // The ring card alone has a stretch factor in the column, so it takes the spare height and gives
  // it up first when the instruction card grows.
  columnLayout_->addWidget(ringPulse_, 1);

  columnLayout_->addWidget(buildInstructionCard());
  columnLayout_->addLayout(buildCounters());
  columnLayout_->addWidget(buildControls());
  pageLayout->setStretch(1, 1);
  root->addWidget(page_, 1);
  // The picture-in-picture page: the phase colour with the label, the time and the total.
  root->addWidget(buildPip(), 1);

  // Either change can arrive before the engine exists; updateView then stops after the texts and
  // button styles.
  core::onThemeChange(this, [this] { updateView(); });
  core::onLanguageChange(this, [this] { updateView(); });
}

QWidget* TrainingScreen::buildBar() {
  bar_ = new core::FrostedAppBar(QString(), page_);
  bar_->setObjectName(QStringLiteral("trainingBar"));
  infoButton_ = iconButton(QStringLiteral("trainingInfoButton"), QStringLiteral("info_outline"), 22, bar_);
  settingsButton_ = iconButton(QStringLiteral("trainingSettingsButton"), QStringLiteral("tune"), 22, bar_);
  bar_->setActions({infoButton_, settingsButton_});
  connect(infoButton_, &QPushButton::clicked, this, [this] { openInfo(false); });
  connect(settingsButton_, &QPushButton::clicked, this, [this] { openSettings(); });
  return bar_;
}

// The instruction card under the ring: an icon, the phase's instruction and its warning; it
// grows and shrinks with the instruction.
QWidget* TrainingScreen::buildInstructionCard() {
  auto* instructionBox = new QWidget;
  auto* instructionColumn = new QVBoxLayout(instructionBox);
  instructionColumn->setContentsMargins(0, 0, 0, 0);
  instructionColumn->setSpacing(10);
  auto* instructionRow = new QHBoxLayout;
  instructionRow->setSpacing(10);
  instructionIcon_ = new QLabel(QStringLiteral("insights"));
  instructionIcon_->setObjectName(QStringLiteral("trainingInstructionIcon"));
  instructionIcon_->setFont(core::materialIconFont(22));
  instruction_ = new QLabel;
  instruction_->setObjectName(QStringLiteral("trainingInstruction"));
  instruction_->setWordWrap(true);
  instructionRow->addWidget(instructionIcon_, 0, Qt::AlignTop);
  instructionRow->addWidget(instruction_, 1);
  instructionColumn->addLayout(instructionRow);
  warning_ = new QLabel;
  warning_->setObjectName(QStringLiteral("trainingWarning"));
  warning_->setWordWrap(true);
  instructionColumn->addWidget(warning_);
  instructionGlow_ = new PhasePulse(card(instructionBox, QMargins(16, 12, 16, 12)), kCardRadius, column_);
  instructionGlow_->setObjectName(QStringLiteral("trainingInstructionCard"));
  // Starts hidden, in step with `instructionShown_`, so the first showInstruction(true) is a real
  // change and opens the card.
  instructionGlow_->hide();
  instructionAnimation_ = new platform::ui::Animation(this);
  // The animated height is applied as a maximum, which squeezes the card in its layout while it
  // opens or closes.
  connect(instructionAnimation_, &platform::ui::Animation::valueChanged, this,
          [this](double h) { instructionGlow_->setMaximumHeight(int(std::round(h))); });
  // The flag is read at the end, not when the animation starts, so the last request decides
  // whether the card stays. The height limit is then lifted so the card can follow a longer
  // instruction or the warning.
  connect(instructionAnimation_, &platform::ui::Animation::finished, this, [this] {
    instructionGlow_->setVisible(instructionShown_);
    instructionGlow_->setMaximumHeight(QWIDGETSIZE_MAX);
  });
  return instructionGlow_;
}

// The round and set counters side by side.
QHBoxLayout* TrainingScreen::buildCounters() {
  auto* counters = new QHBoxLayout;
  counters->setSpacing(0);
  // Makes one counter and returns its two labels through the pointers, so the members are set as
  // the card is built. The name is a prefix: "trainingRound" gives "trainingRoundLabel" and
  // "trainingRoundValue".
  const auto counter = [](QLabel** label, QLabel** value, const char* name) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    *label = new QLabel;
    *value = new QLabel;
    (*label)->setObjectName(QStringLiteral("%1Label").arg(QLatin1String(name)));
    (*value)->setObjectName(QStringLiteral("%1Value").arg(QLatin1String(name)));
    (*label)->setAlignment(Qt::AlignCenter);
    (*value)->setAlignment(Qt::AlignCenter);
    column->addWidget(*label);
    column->addWidget(*value);
    return box;
  };
  roundGlow_ = new PhasePulse(card(counter(&roundLabel_, &roundValue_, "trainingRound"), QMargins(12, 10, 12, 10)),
                              kCardRadius, column_);
  setGlow_ = new PhasePulse(card(counter(&setLabel_, &setValue_, "trainingSet"), QMargins(12, 10, 12, 10)), kCardRadius,
                            column_);
  counters->addWidget(roundGlow_, 1);
  counters->addWidget(setGlow_, 1);
  return counters;
}

// Reset, the main action and skip.
QWidget* TrainingScreen::buildControls() {
  auto* controls = new QWidget;
  auto* controlsRow = new QHBoxLayout(controls);
  controlsRow->setContentsMargins(0, 0, 0, 0);
  controlsRow->setSpacing(12);
  resetButton_ = iconButton(QStringLiteral("trainingResetButton"), QStringLiteral("replay"), 26, controls);
  mainButton_ = new core::GradientButton(QString(), controls);
  mainButton_->setObjectName(QStringLiteral("trainingMainButton"));
  skipButton_ = iconButton(QStringLiteral("trainingSkipButton"), QStringLiteral("skip_next"), 26, controls);
  controlsRow->addWidget(resetButton_);
  controlsRow->addWidget(mainButton_, 1);
  controlsRow->addWidget(skipButton_);
  connect(resetButton_, &QPushButton::clicked, this, [this] {
    // The buttons exist before the first refresh creates the engine, so each handler checks for
    // it.
    if (engine_) engine_->fullReset();
  });
  connect(skipButton_, &QPushButton::clicked, this, [this] {
    if (engine_) engine_->skipPhase();
  });
  mainButton_->setOnPressed([this] {
    // One call serves start, pause, resume and a new session; the engine decides by its own state.
    // The matching label and icon are chosen in updateCountersAndControls.
    if (engine_) engine_->handleActionClick();
  });
  controlsGlow_ = new PhasePulse(card(controls, QMargins(12, 10, 12, 10)), kCardRadius, column_);
  controlsGlow_->setObjectName(QStringLiteral("trainingControlsCard"));
  return controlsGlow_;
}

QWidget* TrainingScreen::buildPip() {
  // The picture-in-picture page: the phase colour with the label, the time and the total.
  pip_ = new QWidget(this);
  pip_->setObjectName(QStringLiteral("trainingPip"));
  // Needed for the page to paint its Window palette colour, which updatePip sets to the phase
  // colour.
  pip_->setAutoFillBackground(true);
  auto* pipColumn = new QVBoxLayout(pip_);
  pipColumn->addStretch(1);
  pipLabel_ = new QLabel;
  pipLabel_->setObjectName(QStringLiteral("trainingPipLabel"));
  pipTime_ = new QLabel;
  pipTime_->setObjectName(QStringLiteral("trainingPipTime"));
  pipTotal_ = new QLabel;
  pipTotal_->setObjectName(QStringLiteral("trainingPipTotal"));
  for (QLabel* l : {pipLabel_, pipTime_, pipTotal_}) {
    l->setAlignment(Qt::AlignCenter);
    pipColumn->addWidget(l);
  }
  pipColumn->addStretch(1);
  pip_->hide();
  return pip_;
}

TrainingScreen::~TrainingScreen() {
  // Ended first, so an introduction still waiting in the scheduler finds its token dead and
  // doesn't touch the screen.
  lifetime_.end();
  if (engine_) {
    // The engine goes before the picture-in-picture flag is cleared, so it can't set the flag
    // again afterwards. reset() empties the pointer before it deletes, so a change reported during
    // the engine's destruction finds no engine and updateView returns early.
    engine_.reset();
    // The platform's picture-in-picture ends with the screen.
    if (platform::state::ProviderContainer* c = widgetRef().container()) {
      try {
        c->notifier(home::pipModeProvider).set(false);
      } catch (...) {
      }
    }
  }
}

// The language part of the locale name in lower case: "pt_BR" gives "pt". It selects the preset's
// localized texts.
QString TrainingScreen::languageCode() const {
  return core::l10nOf(this).localeName().section(QLatin1Char('_'), 0, 0).toLower();
}

// Hands the services to a new engine and connects its callbacks. Called once, from the first
// refresh, because reading and listening to providers needs the ref. The callbacks capture the
// screen, which owns the engine and destroys it in its own destructor.
void TrainingScreen::createEngine(platform::state::WidgetRef& ref) {
  const std::shared_ptr<TrainingServices> services = ref.read(trainingServicesProvider);
  TrainingEngineDevices devices;
  devices.scheduler = services->scheduler;
  devices.sounds = services->makeSounds ? services->makeSounds() : nullptr;
  sounds_ = devices.sounds;
  devices.haptics = services->haptics;
  devices.wakeLock = services->wakeLock;
  devices.channel = services->channel;
  devices.totals = services->totals;
  devices.track = services->track;
  // Looked up at each call and not stored, so a sign-in or sign-out during the session is seen.
  // Without a container or a user the id is an empty string.
  devices.currentUid = [this] {
    platform::state::ProviderContainer* c = widgetRef().container();
    if (!c) return QString();
    const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
    return user ? user->uid : QString();
  };
  engine_ = std::make_unique<TrainingEngine>(std::move(devices));
  engine_->setOnChanged([this] { updateView(); });
  engine_->setOnPipChanged([this](bool on) {
    if (platform::state::ProviderContainer* c = widgetRef().container()) c->notifier(home::pipModeProvider).set(on);
  });
  ref.listen(home::currentTabIndexProvider, [this](const auto*, const auto& index) {
    if (engine_) engine_->onTabIndexChanged(index);
  });
  // The introduction, once per installation, after the first frame.
  platform::async::Scheduler& scheduler =
      services->scheduler ? *services->scheduler : platform::async::defaultScheduler();
  const platform::async::AliveToken alive = lifetime_.token();
  platform::device::PreferencesStore* prefs = ref.read(core::sharedPreferencesProvider);
  // Delayed so the introduction doesn't open in the middle of a refresh. The token is tested first
  // because isVisible() already uses the screen, which may be gone by then. Without preferences,
  // or with the screen hidden, nothing opens.
  scheduler.after(0ms, [this, alive, prefs] {
    if (alive && prefs && isVisible()) platform::async::detach(maybeShowTrainingIntro(this, prefs));
  });
}

// The first call creates the engine; later ones keep it, so a refresh doesn't interrupt a running
// session.
void TrainingScreen::refresh(platform::state::WidgetRef& ref) {
  if (!engine_) createEngine(ref);
  updateView();
}

void TrainingScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  updateView();
}

bool TrainingScreen::eventFilter(QObject* watched, QEvent* event) {
  // The layout follows the space the body gets, which its column knows only once laid out.
  if (watched == column_ && event->type() == QEvent::Resize) {
    // Compared with the layout last applied, so a resize that doesn't change the layout costs no
    // full update. The event is passed on in either case.
    const BodyLayout next = bodyLayoutFor(column_->width(), column_->height());
    if (!(next == layout_)) updateView();
  }
  return ConsumerWidget::eventFilter(watched, event);
}

// The cues for work, rest and set break come from the preset in the user's language, the other
// phases from the app's own texts. It uses the engine unchecked, so it may be called only once the
// engine exists.
QString TrainingScreen::instructionText() const {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const PresetLocalizedCopy copy = presetCopy(presetById(engine_->presetId()), languageCode());
  switch (engine_->phase()) {
    case TrainingPhase::idle:
      return l.trainingPressStart();
    case TrainingPhase::prepare:
      return l.trainingGetReady();
    case TrainingPhase::work:
      return copy.workCue;
    case TrainingPhase::rest:
      return copy.restCue;
    case TrainingPhase::cycleRest:
      return copy.setBreakCue;
    case TrainingPhase::finished:
      return l.trainingCompleteMsg();
  }
  return {};
}

// The one place where the engine's state reaches the widgets. It can be called at any time and as
// often as needed: it sets values outright and doesn't build on the previous call.
void TrainingScreen::updateView() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  bar_->setTitle(l.training_section());
  infoButton_->setToolTip(l.commonInformation());
  settingsButton_->setToolTip(l.trainingSettingsTitle());
  resetButton_->setToolTip(l.trainingReset());
  skipButton_->setToolTip(l.trainingSkipPhase());
  for (QPushButton* b : {infoButton_, settingsButton_}) styleIconButton(b, c.textSecondary, c.textMuted);
  for (QPushButton* b : {resetButton_, skipButton_}) styleIconButton(b, c.text, c.border);
  // Title, tooltips and button colours above need no engine; everything below does.
  if (!engine_) return;
  const TrainingEngine& e = *engine_;
  const TrainingPhase phase = e.phase();
  const QColor colour = phaseColor(phase, c.textMuted);
  const PhaseTempo tempo = phaseTempo(phase);

  // Picture-in-picture: the whole page is the phase colour.
  pip_->setVisible(e.pipActive());
  page_->setVisible(!e.pipActive());
  // While picture-in-picture is on, the normal page is hidden and left as it was; the next update
  // with it off brings it up to date.
  if (e.pipActive()) return updatePip(colour);

  // Has to be worked out before applyLayout, the ring and the instruction card, which all read
  // `layout_`.
  layout_ = bodyLayoutFor(column_->width(), column_->height());
  applyLayout();
  backdrop_->setPhase(colour, tempo.periodMs, tempo.intensity);
  backdrop_->setEnabledLook(true);
  for (PhasePulse* glow : {ringPulse_}) {
    glow->setPhase(colour, tempo.periodMs, tempo.intensity);
    glow->setEnabledLook(true);
  }
  for (PhasePulse* glow : {instructionGlow_, roundGlow_, setGlow_, controlsGlow_}) {
    // The smaller cards pulse at the ring's pace but at three quarters of its strength.
    glow->setPhase(colour, tempo.periodMs, tempo.intensity * 0.75);
    glow->setEnabledLook(true);
  }

  // Before the start the pill names the chosen preset in place of a phase.
  const QString label = phase == TrainingPhase::idle ? shortPresetName(e.presetId(), l) : phaseLabel(phase, l);
  // Without a next phase the text is empty, and the ring then gives the line's room back to
  // itself.
  const std::optional<PhasePreview> preview = e.upcomingPhasePreview();
  const QString next = preview ? l.trainingNext() + QStringLiteral(": ") + formatTime(preview->seconds) +
                                     QStringLiteral(" - ") + phaseLabel(preview->phase, l).toLower()
                               : QString();
  // The share of the phase still left, so the arc empties as time passes: 15 of 60 seconds gives
  // 0.25. The maximum with 1 avoids a division by zero when a phase has no length.
  ring_->setState(double(e.remaining()) / double(std::max(e.phaseTotal(), 1)), colour, label, formatTime(e.remaining()),
                  l.trainingTotal() + QStringLiteral(": ") + formatTime(e.totalRemaining()), next, layout_.shortHeight);

  // The instruction card, with the shoulder warning in the rest phase of max hangs.
  showInstruction(!layout_.compact && phase != TrainingPhase::idle);
  instruction_->setText(instructionText());
  QPalette ip = instruction_->palette();
  ip.setColor(QPalette::WindowText, c.text);
  instruction_->setPalette(ip);
  // An icon is held to a ratio of 3, while small text such as the warning needs 4.5.
  instructionIcon_->setStyleSheet(QStringLiteral("color: %1;").arg(readableOn(colour, c.card, 3.0).name()));
  const bool warn = phase == TrainingPhase::rest && e.presetId() == QLatin1String("hang-max");
  warning_->setVisible(warn);
  warning_->setText(l.trainingMaxHangsWarning());
  const QColor warningBack = blend(c.card, kWorkRed, 0.1);
  const QColor red = readableOn(kWorkRed, warningBack, 4.5);
  warning_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 10px; }")
          .arg(red.name(), warningBack.name(), QColor(0xEF, 0x44, 0x44, 110).name(QColor::HexArgb)));

  updateCountersAndControls();
}

// The picture-in-picture page in the phase's colour: the phase, the time left and the total.
void TrainingScreen::updatePip(const QColor& colour) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const TrainingEngine& e = *engine_;
  const TrainingPhase phase = e.phase();
  QPalette pal = pip_->palette();
  pal.setColor(QPalette::Window, colour);
  // The phase colour fills the whole page, so the ink is chosen against it and not taken from the
  // theme.
  const QColor ink = bestInkOn(colour);
  pal.setColor(QPalette::WindowText, ink);
  pip_->setPalette(pal);
  for (QLabel* label : {pipLabel_, pipTime_, pipTotal_}) label->setPalette(pal);
  pipLabel_->setText(phaseLabel(phase, l));
  QFont labelFont = font();
  labelFont.setPixelSize(20);
  labelFont.setBold(true);
  pipLabel_->setFont(labelFont);
  QFont big = font();
  // A quarter of the screen's height, kept between 28 and 120: 200 gives 50, 80 gives 28 and 600
  // gives 120.
  big.setPixelSize(std::clamp(height() / 4, 28, 120));
  big.setBold(true);
  pipTime_->setFont(big);
  // A finished session shows a tick for the time, and the total below is hidden.
  pipTime_->setText(phase == TrainingPhase::finished ? QStringLiteral("✓") : formatTime(e.remaining()));
  QFont small = font();
  small.setPixelSize(14);
  pipTotal_->setFont(small);
  const bool showTotal = phase != TrainingPhase::finished && e.totalRemaining() > 0;
  pipTotal_->setVisible(showTotal);
  pipTotal_->setText(l.trainingTotal() + QStringLiteral(": ") + formatTime(e.totalRemaining()));
}

// The round and set counters and the buttons' labels and states.
void TrainingScreen::updateCountersAndControls() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const TrainingEngine& e = *engine_;
  const TrainingPhase phase = e.phase();
  roundLabel_->setText(l.trainingRoundLabel());
  setLabel_->setText(l.trainingSetLabel());
  roundValue_->setText(QStringLiteral("%1 / %2").arg(e.currentRound()).arg(e.config().rounds));
  setValue_->setText(QStringLiteral("%1 / %2").arg(e.currentSet()).arg(e.config().sets));
  for (QLabel* lb : {roundLabel_, setLabel_}) {
    QPalette pal = lb->palette();
    pal.setColor(QPalette::WindowText, c.textSecondary);
    lb->setPalette(pal);
  }
  for (QLabel* v : {roundValue_, setValue_}) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::WindowText, c.text);
    v->setPalette(pal);
  }

  // Finished is tested first, so it wins whatever the running and paused flags say. The icon has
  // one case fewer, as start and resume share the play arrow.
  const QString action = phase == TrainingPhase::finished ? l.trainingActionNew()
                         : e.running()                    ? l.trainingActionPause()
                         : e.paused()                     ? l.trainingActionResume()
                                                          : l.trainingActionStart();
  mainButton_->setText(action);
  mainButton_->setIconName(phase == TrainingPhase::finished ? QStringLiteral("refresh")
                           : e.running()                    ? QStringLiteral("pause")
                                                            : QStringLiteral("play_arrow"));
  resetButton_->setEnabled(phase != TrainingPhase::idle);
  // There is nothing to skip before the start or after the end.
  skipButton_->setEnabled(phase == TrainingPhase::prepare || phase == TrainingPhase::work ||
                          phase == TrainingPhase::rest || phase == TrainingPhase::cycleRest);
}

// Opens or closes the instruction card. updateView calls it on each update, so an unchanged
// request returns at once and doesn't restart the animation.
void TrainingScreen::showInstruction(bool show) {
  if (show == instructionShown_) return;
  instructionShown_ = show;
  // The card grows to its height and shrinks away; at once when motion is reduced.
  if (!platform::ui::AnimationDriver::instance().animationsEnabled() ||
      platform::ui::UiSettings::instance().reduceAnimations()) {
    // A running animation has to stop first, or its next value would limit the height again.
    instructionAnimation_->stop();
    instructionGlow_->setMaximumHeight(QWIDGETSIZE_MAX);
    instructionGlow_->setVisible(show);
    return;
  }
  // Starts from the height now on screen, so a card that is asked to close while still opening
  // turns back from where it is. Hidden counts as 0.
  const int from = instructionGlow_->isVisible() ? instructionGlow_->height() : 0;
  instructionGlow_->setMaximumHeight(from);
  // Shown in both directions, after the limit is set, so an opening card doesn't flash at full
  // height. When closing, it is hidden only once the animation has finished.
  instructionGlow_->show();
  instructionAnimation_->start(from, show ? instructionGlow_->sizeHint().height() : 0, 220);
}

// Applies the sizes for the current `layout_`. Compact and short layouts share the tight sizes,
// but only compact also drops the instruction card, in updateView. Each font starts from the
// widget's own font, so repeated calls don't add up.
void TrainingScreen::applyLayout() {
  const bool compact = layout_.compact;
  const bool tight = compact || layout_.shortHeight;
  columnLayout_->setSpacing(tight ? 4 : 8);
  QFont value = font();
  value.setPixelSize(tight ? 18 : 22);
  value.setBold(true);
  QFont label = font();
  label.setPixelSize(tight ? 12 : 13);
  roundValue_->setFont(value);
  setValue_->setFont(value);
  roundLabel_->setFont(label);
  setLabel_->setFont(label);
  QFont instruction = font();
  instruction.setPixelSize(tight ? 14 : 16);
  instruction_->setFont(instruction);
  QFont warning = font();
  warning.setPixelSize(13);
  warning_->setFont(warning);
  mainButton_->setMetrics(tight ? 46 : 56, 16, tight ? 15 : 17, tight ? 20 : 24, 8);
}

}  // namespace dorv::training

namespace dorv::training {

void TrainingScreen::openSettings() { openTrainingSettings(this); }
// The bar's information button passes false here.
void TrainingScreen::openInfo(bool showAcknowledgeButton) { openTrainingInfo(this, showAcknowledgeButton); }

}  // namespace dorv::training
