/*
 * Decides which page a climber gets for one competition and keeps a running scoring page in step
 * with it. CompLiveScreen watches the competition, the uid and, before the end, the participation,
 * and picks a loader, an error, a notice, the read-only ranking or a CompLiveBody. On refresh the
 * body derives state_ first, since its sections read it, and calls showPage last, once the panes
 * exist. Entered results go to the scorecard sync notifier and return to the tiles through the
 * watched sync state. Work resumed after a frame or an awaited dialog checks a lifetime token,
 * because the widget may be gone.
 */
#include "features/competitions/presentation/screens/comp_live_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/updater/update_views.h"
#include "core/utils/server_clock.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/grade_scale_toggle.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/text_styles.h"
#include "core/widgets/transitional_screens.h"
#include "features/competitions/presentation/screens/comp_live_banners.h"
#include "features/competitions/presentation/screens/comp_live_map_view.h"
#include "features/competitions/presentation/providers/scorecard_sync.h"
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"
#include "features/competitions/presentation/widgets/comp_sync_chip.h"
#include "features/competitions/presentation/widgets/countdown_timer_bar.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/device/haptics.h"
#include "platform/async/frame_hooks.h"
#include "platform/device/wake_lock.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/tab_bar.h"

namespace dorv::competitions {

using namespace std::chrono_literals;
using platform::async::Task;

namespace {

// Asks whether the climber is done; the button that says so waits three seconds.
class FinishConfirm final : public QWidget {
 public:
  // Counted in ticks of one second: left_ goes 3, 2, 1, 0, so the third tick is the one that
  // enables the button.
  static constexpr int kWaitSeconds = 3;

  explicit FinishConfirm(QWidget* context) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // dialogColumn hands back the content widget and fills in its layout through this pointer; the
    // rows below go into that layout.
    QBoxLayout* layout = nullptr;
    QWidget* content = core::dialogColumn(context, &layout);
    outer->addWidget(content);
    setObjectName(QStringLiteral("compFinishDialog"));
    layout->addWidget(
        core::dialogTitle(context, [](const l10n::AppLocalizations& l) { return l.compFinishConfirmTitle(); }));
    layout->addWidget(
        core::dialogBody(context, [](const l10n::AppLocalizations& l) { return l.compFinishConfirmBody(); }));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Cancel answers with false and the filled button with true. confirmFinish acts on true alone,
    // so a dialog closed without an answer counts as a cancel.
    buttons->addWidget(core::dialogTextButton([](const l10n::AppLocalizations& l) { return l.commonCancelLabel(); },
                                              QVariant(false), QStringLiteral("compFinishCancel")));
    layout->addLayout(buttons);
    // Created without a label, because the text depends on the seconds left as well as on the
    // language; showCount writes it for both.
    confirm_ = core::dialogFilledButton(QString(), QColor::fromRgba(kCompRed), QVariant(true),
                                        QStringLiteral("compFinishConfirm"));
    layout->addWidget(confirm_);
    core::onLanguageChange(confirm_, [this] { showCount(); });
    platform::async::Scheduler& s = platform::async::defaultScheduler();
    // The tick that reaches 0 cancels the timer from inside its own callback, and showCount still
    // runs after that to swap the countdown for the action text. The check before the decrement
    // keeps left_ from going below 0.
    ticker_ = platform::async::ScopedTimer(s, s.every(1s, [this] {
      if (left_ > 0) --left_;
      if (left_ == 0) ticker_.cancel();
      showCount();
    }));
  }

 private:
  // Sets the enabled flag and the label from left_ together, so a language change during the wait
  // repeats the current count and does not unlock the button early.
  void showCount() {
    const l10n::AppLocalizations& l = core::l10nOf(confirm_);
    confirm_->setEnabled(left_ == 0);
    confirm_->setText(left_ > 0 ? l.compWaitSeconds(left_) : l.compFinishConfirmAction());
  }

  int left_ = kWaitSeconds;
  QPushButton* confirm_;
  platform::async::ScopedTimer ticker_;
};

// The ranking tab is named after the final results once the competition has ended. The map case
// leaves the switch and shares the return below, which also gives the function a result for a
// value outside the listed cases.
QString tabLabel(CompLiveTab tab, bool ended, const l10n::AppLocalizations& l) {
  switch (tab) {
    case CompLiveTab::ranking:
      return ended ? l.compFinalResults() : l.compRanking();
    case CompLiveTab::boulders:
      return l.compStep2Title();
    case CompLiveTab::map:
      break;
  }
  return l.wallMap();
}

}  // namespace

// ----- the scoring body

CompLiveBody::CompLiveBody(CompetitionEntity competition, QString uid, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)), uid_(std::move(uid)), args_{comp_.id, uid_} {
  // args_ is built from comp_ and uid_ in the initializer list, which works because the header
  // declares it after both. It is the key of the scorecard sync used throughout the body and is
  // not rebuilt later, so a body belongs to one competition and one climber for its whole life.
  setObjectName(QStringLiteral("compLiveBody"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("compLiveBar"));
  bar_->setBackFallback(QStringLiteral("/home"));
  tabBar_ = new platform::ui::TabBar;
  tabBar_->setObjectName(QStringLiteral("compLiveTabs"));
  tabBar_->setFixedHeight(48);
  // Hidden until setTabs receives a list that is not empty; a state without tabs shows its page
  // with no bar above it.
  tabBar_->hide();
  column->addWidget(bar_);
  column->addWidget(tabBar_);

  // Holds the strip between the tabs and the page. The banners are added once and afterwards only
  // shown or hidden, while the countdown is inserted at index 0 when needed and so stays above
  // them.
  above_ = new QVBoxLayout;
  above_->setContentsMargins(0, 0, 0, 0);
  above_->setSpacing(0);
  column->addLayout(above_);
  pausedBanner_ = infoBanner(QStringLiteral("compLivePaused"), QStringLiteral("pause"),
                             [](const l10n::AppLocalizations& l) { return l.compPausedBanner(); });
  timeUpBanner_ = infoBanner(QStringLiteral("compLiveTimeUp"), QStringLiteral("timer_off"),
                             [](const l10n::AppLocalizations& l) { return l.compTimeUpBanner(); });
  // The retry action looks the container up at the moment of the tap and does nothing when the
  // widget has none. The result callback of the boulder list below works the same way.
  syncProblem_ = syncProblemBanner([this] {
    if (platform::state::ProviderContainer* c = widgetRef().container())
      c->notifier(scorecardSyncProvider(args_)).retry();
  });
  lockedBanner_ = infoBanner(QStringLiteral("compLiveLocked"), QStringLiteral("lock"),
                             [](const l10n::AppLocalizations& l) { return l.compLockedBanner(); });
  for (QWidget* banner : {pausedBanner_, timeUpBanner_, syncProblem_, lockedBanner_}) {
    banner->hide();
    above_->addWidget(banner);
  }

  pages_ = new QStackedWidget;
  column->addWidget(pages_, 1);
  // A stacked widget makes the first page added the current one, so the waiting view stands here
  // until the first refresh lets showPage choose.
  waiting_ = waitingView(QStringLiteral("compLiveWaiting"),
                         [](const l10n::AppLocalizations& l) { return l.compJoinedWaiting(); });
  pages_->addWidget(waiting_);
  bouldersPane_ = new QStackedWidget;
  bouldersPane_->setObjectName(QStringLiteral("compLiveBouldersPane"));
  // Added first and therefore current: the loader stays until showBoulders switches to the tiles
  // or to an error.
  bouldersPane_->addWidget(core::centredLoader());
  boulders_ = new CompLiveBoulderList([this](const BoulderAttempt& attempt) {
    if (platform::state::ProviderContainer* c = widgetRef().container())
      c->notifier(scorecardSyncProvider(args_)).updateResult(attempt);
  });
  bouldersPane_->addWidget(boulders_);
  pages_->addWidget(bouldersPane_);

  finishRow_ = new QWidget;
  auto* finishLayout = new QVBoxLayout(finishRow_);
  finishLayout->setContentsMargins(16, 8, 16, 12);
  finish_ = new core::DorvSoftButton(QString(), QStringLiteral("flag"), QColor::fromRgba(kCompRed));
  finish_->setObjectName(QStringLiteral("compLiveFinish"));
  finish_->setFilled(true);
  finish_->setFullWidth(true);
  finish_->setMinimumHeightHint(52);
  QFont f = finish_->font();
  f.setPixelSize(16);
  f.setWeight(QFont::ExtraBold);
  finish_->setFont(f);
  // The handler returns a task that ends only after the dialog is answered and the finish, if
  // confirmed, has been passed on.
  finish_->setOnPressedAsync([this] { return confirmFinish(); });
  core::bindText(finish_, [](const l10n::AppLocalizations& l) { return l.compLiveFinish(); });
  finishLayout->addWidget(finish_);
  finishRow_->hide();
  column->addWidget(finishRow_);

  // A tap on a tab only swaps the page. No refresh is needed, as the panes were built by the last
  // one.
  connect(tabBar_, &platform::ui::TabBar::currentChanged, this, [this] { showPage(); });
  core::onLanguageChange(this, [this] {
    // Passing the current list back in leaves the selection alone and only writes the labels
    // again. The refresh that follows renews the texts set from there.
    setTabs(tabs_);
    widgetRef().scheduleRefresh();
  });
  core::onThemeChange(this, [this] {
    const core::AppColors& c = core::AppColorsX::col(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.background);
    setPalette(pal);
    tabBar_->setColours(c.accent, c.textMuted, QColor::fromRgba(kCompBlue));
  });
}

CompLiveBody::~CompLiveBody() {
  // Ended first, so that frame callbacks and a dialog answer still outstanding find their token
  // dead and leave this object alone.
  lifetime_.end();
  // A destructor cannot await, so the release runs detached. wakeHeld_ is set before enabling
  // completes, which means a body closed very quickly still asks for the release.
  if (wakeLock_ && wakeHeld_) platform::async::detach(wakeLock_->disable());
}

// Only stores the new document and asks for a refresh; state, tabs, banners and timers all follow
// from there. The document must be of the same competition, since args_ keeps the id given at
// construction.
void CompLiveBody::setCompetition(CompetitionEntity competition) {
  comp_ = std::move(competition);
  widgetRef().scheduleRefresh();
}

// The bar's index can be out of step with tabs_, for example negative with nothing selected, so it
// is checked against the list before use. Without a valid index showPage falls back to the
// boulders.
std::optional<CompLiveTab> CompLiveBody::currentTab() const {
  if (tabs_.isEmpty()) return std::nullopt;
  const int index = tabBar_->currentIndex();
  if (index < 0 || index >= tabs_.size()) return std::nullopt;
  return tabs_.at(index);
}

// Runs again whenever a watched provider changes, the time-up timer fires, the highlight changes
// or a new document arrives, so each section must cope with being repeated: it creates its widget
// once and updates it afterwards. Without a container there is nothing to read and the body stays
// as it is.
void CompLiveBody::refresh(platform::state::WidgetRef& ref) {
  platform::state::ProviderContainer* container = ref.container();
  if (!container) return;
  holdDisplayAwake(*container);
  const ScorecardSyncState sync = ref.watch(scorecardSyncProvider(args_));
  const auto boulders = ref.watch(competitionBouldersProvider(comp_.id));
  const std::optional<QString> mapUrl = ref.watch(compMapUrlProvider(comp_.id));

  CompLiveInputs inputs;
  inputs.finished = sync.scorecard.finished;
  // A map address made only of spaces counts as no map, the same as an absent one.
  inputs.mapAvailable = mapUrl && !mapUrl->trimmed().isEmpty();
  inputs.syncError = sync.status == ScorecardSyncStatus::error;
  // The state is judged by the server clock, as is the delay in armTimeUp, so the timer and the
  // state it leads to share one notion of now.
  inputs.serverNow = core::ServerClock::now();
  state_ = CompLiveState::of(comp_, inputs);
  // From here on showPage may act; before the first refresh state_ holds only defaults.
  stateKnown_ = true;
  armTimeUp();

  // Whether a missing scorecard may be created follows what the climber may do now.
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token(), may = state_.mayScore] {
    if (!alive) return;
    if (platform::state::ProviderContainer* c = widgetRef().container())
      c->notifier(scorecardSyncProvider(args_)).allowCreate(may);
  });

  bar_->setTitle(core::CensorContext::censor(this, comp_.name));
  rebuildActions();
  showAbove();

  // The boulders, also for the map.
  QList<CompetitionBoulder> complete;
  if (const QList<CompetitionBoulder>* list = boulders.valueOrNull())
    for (const CompetitionBoulder& b : *list)
      if (!b.incomplete) complete.append(b);
  showBoulders(boulders, complete, sync);
  // The map and the ranking are built only once the state asks for them, and they have to be built
  // before showPage, which shows the boulders when the chosen pane does not exist yet.
  if (state_.showMap) showMap(boulders, complete, mapUrl);
  if (state_.showRanking && state_.started) showRanking();

  // Tabs are replaced only when the list differs, because a changed list moves the selection back
  // to the first tab. showPage then runs in any case, since setTabs blocks the bar's signal.
  if (state_.tabs != tabs_) setTabs(state_.tabs);
  showPage();
}

void CompLiveBody::holdDisplayAwake(platform::state::ProviderContainer& container) {
  // Taken once per body. If the provider yields no lock, wakeLock_ stays null and the next refresh
  // asks again.
  if (wakeLock_) return;
  // On while the body is open, off when it closes.
  wakeLock_ = container.read(core::wakeLockProvider);
  if (!wakeLock_) return;
  wakeHeld_ = true;
  // The lambda captures nothing and takes the lock as a parameter: a coroutine keeps its
  // parameters in its own frame, whereas captures would die with the temporary lambda. The lock
  // thus outlives the body if enabling is still under way.
  platform::async::detach([](std::shared_ptr<platform::device::WakeLock> lock) -> Task<void> {
    try {
      co_await lock->enable();
    } catch (...) {
      // A display that may sleep is no reason to stop scoring.
    }
  }(wakeLock_));
}

void CompLiveBody::showAbove() {
  if (state_.countdown) {
    // Relies on the state reporting a countdown only when the competition has a planned end; the
    // optional is read without a check.
    const QDateTime end = *comp_.plannedEndAt();
    if (!countdown_) {
      countdown_ = new CountdownTimerBar(end, comp_.overtime, comp_.pausedAt);
      countdown_->setObjectName(QStringLiteral("compLiveCountdown"));
      above_->insertWidget(0, countdown_);
    } else {
      countdown_->setInputs(end, comp_.overtime, comp_.pausedAt);
    }
  } else if (countdown_) {
    // Taken out of the layout at once but deleted later, from the event loop. The pointer is
    // cleared so that a countdown starting again, say after a new planned end, builds a fresh bar.
    above_->removeWidget(countdown_);
    countdown_->deleteLater();
    countdown_ = nullptr;
  }
  pausedBanner_->setVisible(state_.pausedBanner);
  timeUpBanner_->setVisible(state_.timeUpBanner);
  syncProblem_->setVisible(state_.syncProblem);
  lockedBanner_->setVisible(state_.lockedBanner);
  finishRow_->setVisible(state_.finishButton);
}

void CompLiveBody::showBoulders(const Boulders& boulders, const QList<CompetitionBoulder>& complete,
                                const ScorecardSyncState& sync) {
  // A value wins over an error: tiles that have been loaded stay usable when a later load fails.
  // With neither a value nor an error the pane keeps what it shows, so a reload does not flash the
  // loader.
  if (boulders.valueOrNull()) {
    CompLiveBoulderList::Inputs in;
    in.boulders = complete;
    in.results = sync.scorecard.results;
    in.args = args_;
    in.climberName = sync.scorecard.climberName;
    in.enabled = state_.mayScore;
    in.showGrades = comp_.showGrades;
    in.showDescription = comp_.showDescription;
    in.showTags = comp_.showTags;
    in.showAuthors = comp_.showAuthors;
    in.creatorName = comp_.creatorName;
    in.highlighted = highlighted_;
    bouldersPane_->setCurrentWidget(boulders_);
    boulders_->setInputs(std::move(in));
  } else if (boulders.hasError()) {
    // An error view already on display is kept, so repeated refreshes do not rebuild it. One left
    // over from an earlier failure, hidden behind the tiles since then, is deleted and replaced
    // with the new error.
    if (bouldersPane_->currentWidget() != bouldersError_) {
      delete bouldersError_;
      bouldersError_ = new core::AsyncErrorView(boulders.error());
      bouldersPane_->addWidget(bouldersError_);
      bouldersPane_->setCurrentWidget(bouldersError_);
    }
  }
}

void CompLiveBody::showMap(const Boulders& boulders, const QList<CompetitionBoulder>& complete,
                           const std::optional<QString>& mapUrl) {
  // The pane is created on the first need and then kept, even when the map goes away; showPage
  // reaches it only through the map tab.
  if (!mapPane_) {
    mapPane_ = new core::PageStack;
    mapPane_->setObjectName(QStringLiteral("compLiveMapPane"));
    mapPane_->showBody(QStringLiteral("loading"), core::centredLoader());
    pages_->addWidget(mapPane_);
  }
  if (boulders.valueOrNull()) {
    // A new address needs a new view, because the view takes its address at construction. With the
    // same address only the boulders are handed over, which keeps the view in place. mapUrl must
    // hold a value here.
    if (!map_ || mapUrl_ != *mapUrl) {
      mapUrl_ = *mapUrl;
      map_ = new CompLiveMapView(mapUrl_, complete, args_, comp_.showGrades,
                                 [this](const CompetitionBoulder& b) { jumpToBoulder(b); });
      map_->setObjectName(QStringLiteral("compLiveMap"));
      mapPane_->showBody(QStringLiteral("map"), map_);
    } else {
      map_->setBoulders(complete);
    }
  } else if (boulders.hasError() && mapPane_->state() != QStringLiteral("error")) {
    // The view is about to be replaced by the error, so the pointer is dropped; the next loaded
    // value then builds a new map even for an unchanged address.
    map_ = nullptr;
    mapPane_->showBody(QStringLiteral("error"), new core::AsyncErrorView(boulders.error()));
  }
}

void CompLiveBody::showRanking() {
  if (!ranking_) {
    ranking_ = new CompLeaderboardView(comp_, comp_.id, uid_, 120);
    ranking_->setObjectName(QStringLiteral("compLiveRanking"));
    pages_->addWidget(ranking_);
  } else {
    ranking_->setCompetition(comp_);
  }
}

void CompLiveBody::rebuildActions() {
  const bool grades = comp_.showGrades;
  const bool chip = state_.syncChip;
  // The actions depend on these two flags alone. Refreshes come often, for instance with each
  // change of the sync state, and without this check each would replace the toggle and the chip.
  // actionsBuilt_ lets the first call through when both flags are false.
  if (actionsBuilt_ && grades == actionsGrades_ && chip == actionsChip_) return;
  actionsBuilt_ = true;
  actionsGrades_ = grades;
  actionsChip_ = chip;
  QList<QWidget*> actions;
  if (grades) actions.append(new core::GradeScaleToggle(false));
  if (chip) actions.append(new SyncChip(args_));
  auto* space = new QWidget;
  space->setFixedWidth(8);
  actions.append(space);
  bar_->setActions(actions);
}

void CompLiveBody::setTabs(const QList<CompLiveTab>& tabs) {
  // Compared before the assignment, and it has to be: the language handler passes tabs_ itself,
  // which must count as unchanged.
  const bool changed = tabs != tabs_;
  tabs_ = tabs;
  tabBar_->setVisible(!tabs_.isEmpty());
  if (tabs_.isEmpty()) return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QStringList labels;
  for (CompLiveTab tab : tabs_) labels.append(tabLabel(tab, state_.ended, l));
  const int current = tabBar_->currentIndex();
  // Replacing the tabs and setting the index could emit currentChanged halfway, and showPage would
  // then pair an old index with the new list. Refresh calls showPage itself once this is done.
  tabBar_->blockSignals(true);
  tabBar_->setTabs(labels);
  // A changed list starts at its first tab, an unchanged one keeps its selection. With three tabs
  // an index of 2 stays 2 and an index of -1 becomes 0. The early return for an empty list keeps
  // the upper bound from falling below 0.
  tabBar_->setCurrentIndex(changed ? 0 : std::clamp(current, 0, int(tabs_.size()) - 1));
  tabBar_->blockSignals(false);
}

void CompLiveBody::showPage() {
  if (!stateKnown_) return;
  QWidget* page = bouldersPane_;
  // Waiting comes before any tab. The boulders are the fallback for a state without tabs and for a
  // tab whose pane has not been built.
  if (state_.waiting) {
    page = waiting_;
  } else if (const std::optional<CompLiveTab> tab = currentTab()) {
    if (*tab == CompLiveTab::map && mapPane_) page = mapPane_;
    if (*tab == CompLiveTab::ranking && ranking_) page = ranking_;
  }
  pages_->setCurrentWidget(page);
}

void CompLiveBody::armTimeUp() {
  // Each refresh arms the timer anew, so the old one goes first; a moved end would otherwise still
  // trigger at the former time. When it fires, it only asks for a refresh, which derives the
  // time-up state from the clock.
  timeUpTimer_.cancel();
  const std::optional<std::chrono::milliseconds> wait = compTimeUpDelay(comp_, core::ServerClock::now());
  if (!wait) return;
  platform::async::Scheduler& s = platform::async::defaultScheduler();
  timeUpTimer_ = platform::async::ScopedTimer(s, s.after(*wait, [this] { widgetRef().scheduleRefresh(); }));
}

// Switches to the boulders, marks the tile for 2400 ms and scrolls to it. The order matters:
// changing the tab shows the page through currentChanged, and scrollAttempt gives up on a list
// that is not visible.
void CompLiveBody::jumpToBoulder(const CompetitionBoulder& boulder) {
  core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
  if (!tabs_.isEmpty()) {
    const int index = state_.bouldersTabIndex;
    if (index < tabs_.size() && tabBar_->currentIndex() != index) tabBar_->setCurrentIndex(index);
  }
  // A second jump within the 2400 ms starts a full period of its own, instead of losing its mark
  // when the first one's timer runs out.
  highlightTimer_.cancel();
  highlighted_ = boulder.id;
  widgetRef().scheduleRefresh();
  platform::async::Scheduler& s = platform::async::defaultScheduler();
  highlightTimer_ = platform::async::ScopedTimer(s, s.after(kHighlight, [this, id = boulder.id] {
    // Clears the mark only if it is still the one this timer was set for.
    if (highlighted_ != id) return;
    highlighted_.reset();
    widgetRef().scheduleRefresh();
  }));
  // Looked up in the list the tiles were last given, where incomplete boulders are absent. It
  // stays -1 for a boulder not found there, and scrollAttempt then does not jump by estimate.
  int index = -1;
  const QList<CompetitionBoulder>& shown = boulders_->inputs().boulders;
  for (int i = 0; i < int(shown.size()); ++i)
    if (shown.at(i).id == boulder.id) index = i;
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token(), index, id = boulder.id] {
    if (alive) scrollAttempt(index, id, 0);
  });
}

// The list builds rows lazily, so a distant tile may not exist yet. Each attempt jumps to where
// the row should be by the estimated height and looks again after the next frame; once the tile is
// built, an animated scroll finishes the job.
void CompLiveBody::scrollAttempt(int index, QString boulderId, int attempt) {
  platform::ui::LazyList* list = boulders_->list();
  if (boulders_->builtTile(boulderId)) {
    // Just below the top edge; the list settles on the exact spot once the rows above are measured.
    list->scrollToIndex(index + 1, 0.06, 320);
    return;
  }
  if (index < 0 || !list->isVisible()) return;
  // For index 10 the target is ten estimated rows down, limited to what the list can scroll at
  // present. The inner max keeps the upper bound at 0 or more, as clamp requires.
  list->jumpTo(std::clamp(double(index) * CompLiveBoulderList::kRowEstimate, 0.0, std::max(0.0, list->maxPosition())));
  // With a limit of 9 the attempts run from 0 to 8, so a tile that never gets built cannot keep
  // this going frame after frame.
  if (attempt + 1 >= kScrollAttempts) return;
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token(), index, boulderId, attempt] {
    if (alive) scrollAttempt(index, boulderId, attempt + 1);
  });
}

Task<void> CompLiveBody::confirmFinish() {
  // Taken before the wait, because the body can be destroyed while the dialog is open. After the
  // co_await nothing of this object may be touched until the token has been checked.
  const platform::async::AliveToken alive = lifetime_.token();
  auto* dialog = new FinishConfirm(this);
  Task<std::optional<QVariant>> answering = core::awaitCompletion(core::showAppDialog(this, dialog, false));
  const std::optional<QVariant> answer = co_await answering;
  if (!alive) co_return;
  if (!answer || !answer->isValid() || !answer->toBool()) co_return;
  core::hapticsOf(this)->perform(platform::device::HapticCue::heavyImpact);
  if (platform::state::ProviderContainer* c = widgetRef().container())
    c->notifier(scorecardSyncProvider(args_)).markFinished();
}

// ----- the older attempt model

CompLegacyResults::CompLegacyResults(const CompetitionEntity& competition, const QString& uid, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("compLegacyResults"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("compLegacyBar"));
  bar_->setBackFallback(QStringLiteral("/home"));
  column->addWidget(bar_);
  banner_ = infoBanner(QStringLiteral("compLegacyReadOnly"), QStringLiteral("info"),
                       [](const l10n::AppLocalizations& l) { return l.compLegacyReadOnly(); });
  column->addWidget(banner_);
  // Without the competition the ranking is never frozen here.
  column->addWidget(new CompLeaderboardView(std::nullopt, competition.id, uid, 24), 1);
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
  // Called last, since it uses the bar and the banner created above. Later documents take the same
  // path and leave the ranking view as it is.
  setCompetition(competition);
}

void CompLegacyResults::setCompetition(const CompetitionEntity& competition) {
  bar_->setTitle(core::CensorContext::censor(this, competition.name));
  // The read-only notice disappears once the competition is finished or migrated.
  banner_->setVisible(competition.status != CompetitionStatus::finished &&
                      competition.status != CompetitionStatus::migrated);
}

// ----- the page

CompLiveScreen::CompLiveScreen(QString compId, QWidget* parent) : ConsumerWidget(parent), compId_(std::move(compId)) {
  setObjectName(QStringLiteral("compLiveScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  pages_ = new core::PageStack;
  column->addWidget(pages_);
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

CompLiveScreen::~CompLiveScreen() { lifetime_.end(); }

QString CompLiveScreen::state() const { return pages_->state(); }

void CompLiveScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<QString> uid = ref.watch(climberUidProvider);
  const auto comp = ref.watch(competitionByIdProvider(compId_));
  // Two levels of absence: a null pointer means no value has arrived, while an empty optional
  // means the lookup finished without a competition. The first leads to a loader or an error, the
  // second to the notice.
  const std::optional<CompetitionEntity>* found = comp.valueOrNull();
  // Clears the body pointers before the page is replaced, so body() and later refreshes do not
  // reach a page that is no longer shown. Callers that show a body must therefore set their
  // pointer after this call.
  const auto show = [this](const QString& state, QWidget* page) {
    body_ = nullptr;
    legacy_ = nullptr;
    bodyUid_.clear();
    pages_->showBody(state, page);
  };
  if (!found) {
    // An error counts only when no reload is running. After a retry the loader can take its place,
    // and a further failure then gets a fresh error page.
    if (comp.hasError() && !comp.isLoading()) {
      if (state() == QStringLiteral("error")) return;
      auto* page = new QWidget;
      auto* column = new QVBoxLayout(page);
      column->setContentsMargins(0, 0, 0, 0);
      auto* bar = new core::FrostedAppBar;
      bar->setBackFallback(QStringLiteral("/home"));
      column->addWidget(bar);
      column->addWidget(new core::AsyncErrorView(comp.error(),
                                                 [this] {
                                                   if (platform::state::ProviderContainer* c = widgetRef().container())
                                                     c->invalidate(competitionByIdProvider(compId_));
                                                 }),
                        1);
      show(QStringLiteral("error"), page);
    } else if (!uid) {
      if (state() != QStringLiteral("missing")) show(QStringLiteral("missing"), new core::NotAvailableScaffold);
    } else if (state() != QStringLiteral("loading")) {
      show(QStringLiteral("loading"), core::centredLoader());
    }
    return;
  }
  if (!*found || !uid) {
    if (state() != QStringLiteral("missing")) show(QStringLiteral("missing"), new core::NotAvailableScaffold);
    return;
  }
  const CompetitionEntity& c = **found;
  // Version 3 and up asks for an update, version 2 goes on to the scoring body, and 1 or lower
  // gets the read-only ranking.
  if (c.scoringVersion > 2) {
    if (state() != QStringLiteral("update")) show(QStringLiteral("update"), new core::UpdateRequiredScaffold);
    return;
  }
  if (c.scoringVersion <= 1) {
    if (legacy_) {
      legacy_->setCompetition(c);
    } else {
      auto* legacy = new CompLegacyResults(c, *uid);
      show(QStringLiteral("legacy"), legacy);
      legacy_ = legacy;
    }
    return;
  }
  // Only climbers who joined score here; the others join at the gate first. Ended competitions
  // show their final results to anyone the gate sends here.
  const bool ended = c.status == CompetitionStatus::finished || c.status == CompetitionStatus::migrated;
  // Participation is watched only before the end, so an ended competition is shown without waiting
  // for that answer.
  if (!ended) {
    const auto participant = ref.watch(isParticipantProvider(ClimberAttemptsArgs{compId_, *uid}));
    const bool* joined = participant.valueOrNull();
    if (!joined) {
      if (participant.hasError() && !participant.isLoading()) {
        if (state() != QStringLiteral("missing")) show(QStringLiteral("missing"), new core::NotAvailableScaffold);
      } else if (!body_ && state() != QStringLiteral("loading")) {
        show(QStringLiteral("loading"), core::centredLoader());
      }
      // An open body survives a reload of the participation: it falls through and still receives
      // the new document. Without a body, or with a failed lookup, the page chosen above stands.
      if (!body_ || !participant.isLoading()) return;
    } else if (!*joined) {
      toGate();
      if (state() != QStringLiteral("loading")) show(QStringLiteral("loading"), core::centredLoader());
      return;
    }
  }
  // The same climber keeps the body, and with it the selected tab and the scroll position. Another
  // uid needs a new one, since the body's sync key is fixed.
  if (body_ && bodyUid_ == *uid) {
    body_->setCompetition(c);
    return;
  }
  auto* body = new CompLiveBody(c, *uid);
  show(QStringLiteral("live"), body);
  body_ = body;
  bodyUid_ = *uid;
}

void CompLiveScreen::toGate() {
  // Refresh can come by here several times before the route changes; the flag lets only the first
  // schedule a replacement.
  if (leaving_) return;
  leaving_ = true;
  // The navigation is left to the scheduler, so this page is not replaced from within its own
  // refresh. It may be destroyed before the callback runs, hence the token.
  platform::async::defaultScheduler().after(0ms, [this, alive = lifetime_.token()] {
    if (!alive) return;
    if (platform::router::Router* router = platform::router::Router::of(this))
      router->pushReplacement(core::compGateLocation(compId_));
  });
}

}  // namespace dorv::competitions
