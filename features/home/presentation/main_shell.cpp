#include "features/home/presentation/main_shell.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>

#include "core/widgets/dorv_card.h"
#include "core/widgets/interaction.h"
#include "features/home/presentation/app_nav_destinations.h"
#include "features/home/presentation/internal/bottom_bar.h"
#include "features/home/presentation/internal/shell_look.h"
#include "features/home/presentation/providers/shell_state_providers.h"
#include "features/home/presentation/shell_nav.h"
#include "features/home/presentation/shell_neighbours.h"
#include "features/invites/presentation/invite_providers.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/scheduler.h"
#include "platform/router/navigation_shell.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::home {

namespace {

using platform::state::AsyncValue;
using FriendNoticeValue = AsyncValue<std::optional<FriendNotice>>;

quint64 nextShellId() {
  static std::atomic<quint64> next{1};
  return next++;
}

// The tab switch a shell publishes. A named callable, so that a shell going away can tell whether
// the published ShellNav is still its own (a shell that replaced it may have published since).
struct ShellTabSwitch {
  MainShell* shell = nullptr;
  platform::async::AliveToken alive;
  quint64 id = 0;
  void operator()(int tab) const {
    if (alive) shell->onTabTap(tab);
  }
};

bool publishedBy(const std::optional<ShellNav>& nav, quint64 id) {
  if (!nav) return false;
  const auto* tabSwitch = nav->goBranch.target<ShellTabSwitch>();
  return tabSwitch && tabSwitch->id == id;
}

// The page background over the branch at a given opacity, following its size; clicks go through.
class TabVeil final : public core::DorvBackground {
 public:
  explicit TabVeil(QWidget* background) : DorvBackground(nullptr, background) {
    setObjectName(QStringLiteral("shellTabVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    background->installEventFilter(this);
    setGeometry(background->rect());
  }
  void setAlpha(double alpha) {
    alpha_ = alpha;
    update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return DorvBackground::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    // The background as one picture, laid over the branch at the veil's opacity (painting its two
    // layers one by one at that opacity would let the branch show between them). Drawn into an
    // image, not grabbed from the widget: a grab inside a paint paints the widget again.
    const qreal ratio = devicePixelRatioF();
    const bool dark = core::AppColorsX::isDark(this);
    if (look_.size() != size() * ratio || lookDark_ != dark) {
      look_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
      look_.setDevicePixelRatio(ratio);
      look_.fill(Qt::transparent);
      QPainter picture(&look_);
      DorvBackground::paintBackground(picture, rect(), this);
      lookDark_ = dark;
    }
    QPainter p(this);
    p.setOpacity(alpha_);
    p.drawImage(0, 0, look_);
  }

 private:
  double alpha_ = 0;
  QImage look_;
  bool lookDark_ = false;
};

}  // namespace

MainShell::MainShell(platform::router::NavigationShell* shell, QWidget* parent)
    : ConsumerWidget(parent), id_(nextShellId()), shell_(shell), tabFade_(new platform::ui::Animation(this)) {
  setObjectName(QStringLiteral("mainShell"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("shellContent"));
  auto* contentLayout = new QVBoxLayout(content_);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(shell_);
  // The branch fades in over the page background, which itself stays put: the background is laid
  // over the branch and fades out. (Drawing the branch through an opacity effect instead left
  // parts of the window at the fade's first frame.)
  auto* background = new core::DorvBackground(content_, this);
  veil_ = new TabVeil(background);
  veil_->hide();
  column->addWidget(background, 1);
  bar_ = new BottomBar([this](int index) { onTabTap(index); }, this);
  column->addWidget(bar_);

  connect(tabFade_, &platform::ui::Animation::valueChanged, this, &MainShell::setTabOpacity);
  connect(tabFade_, &platform::ui::Animation::finished, this, [this] { setTabOpacity(1.0); });
  // A branch change from any source is recorded at once, so that no change is missed.
  connect(shell_, &platform::router::NavigationShell::currentIndexChanged, this, [this](int index) {
    trackTab(index);
    scheduleRefresh();
  });
  // Back requests that pop a page inside a tab are the navigators'; one that pops nothing walks the
  // tab history.
  popScope_ = new platform::router::PopScope(this, true, [this](bool didPop, const std::any&) {
    if (!didPop) onBack();
  });
  qApp->installEventFilter(this);
}

MainShell::~MainShell() {
  lifetime_.end();
  const quint64 id = id_;
  if (!published_ || !container_) return;
  // Withdrawn on a later turn: the frame (and its rail) may be in the middle of rebuilding now.
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [session = container_, id] {
    platform::state::ProviderContainer* container = session.get();
    if (!container) return;
    auto& nav = container->notifier(shellNavProvider);
    if (publishedBy(nav.state(), id)) nav.publish(std::nullopt);
  });
}

bool MainShell::isBottomBarShown() const { return !bar_->isHidden(); }

double MainShell::tabOpacity() const { return veil_->isHidden() ? 1.0 : opacity_; }

void MainShell::setTabOpacity(double opacity) {
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  static_cast<TabVeil*>(veil_)->setAlpha(1.0 - opacity_);
  veil_->setVisible(opacity_ < 1.0);
  if (!veil_->isHidden()) veil_->raise();
}

void MainShell::refresh(platform::state::WidgetRef& ref) {
  container_ = platform::state::ContainerHandle(ref.container());
  const int index = shell_->currentIndex();
  trackTab(index);
  publish(index);

  ref.watch(scorecardRescueProvider);

  const bool pip = ref.watch(pipModeProvider);
  const bool desktop = shellDesktopLayout(this);
  bar_->setVisible(!pip && !desktop);
  const auto& l10n = shellL10n(this);
  bar_->setDestinations(appNavDestinations(l10n, ref));
  bar_->setCurrentIndex(index);
  bar_->setColors(shellColors(this));
  // After the first watches: a listening made before the ref is bound to its container would be
  // dropped when the first watch binds it.
  if (!started_) start(ref);
  update();
}

void MainShell::start(platform::state::WidgetRef& ref) {
  started_ = true;
  const auto services = ref.read(shellServicesProvider);
  if (const auto uid = ref.read(currentUserIdProvider)) platform::async::detach(services->uploadDeviceFlags(*uid));

  const platform::async::AliveToken alive = lifetime_.token();
  platform::async::frameHooks().addPostFrameCallback([this, alive, services] {
    if (alive) platform::async::detach(services->checkForUpdateAndPrompt(this));
  });

  // The banner is for a friendship made while the shell runs: not for the notice of the first
  // load, and not twice for one notice time.
  ref.listen(friendNoticeProvider,
             [this, alive, services](const FriendNoticeValue* previous, const FriendNoticeValue& next) {
               if (!alive) return;
               const auto* value = next.valueOrNull();
               if (!value || !value->has_value()) return;
               if (!previous || !previous->hasValue()) return;
               const auto* before = previous->valueOrNull();
               const std::optional<QDateTime> previousAt = before && before->has_value() ? (*before)->at : std::nullopt;
               const FriendNotice& notice = **value;
               if (notice.at != previousAt) services->showFriendsToast(this, notice.name, notice.photoUrl);
             });
}

void MainShell::trackTab(int index) {
  if (index < 0) return;
  if (!tracking_) {
    history_ = TabHistory(index);
    tracking_ = true;
    return;
  }
  if (!history_.track(index)) return;
  setTabOpacity(kFadeFrom);
  tabFade_->start(kFadeFrom, 1.0, kFadeMs, QEasingCurve::OutQuad);
}

void MainShell::showEvent(QShowEvent* event) {
  // Published when first shown, before the first frame is painted (the first refresh may come
  // later), so that the desktop frame shows the rail in that frame and the page never jumps.
  if (!published_) {
    if (!container_) container_ = platform::state::ContainerHandle(platform::state::ProviderScope::containerOf(this));
    const int index = shell_->currentIndex();
    if (index >= 0) publishNow(index);
  }
  ConsumerWidget::showEvent(event);
}

void MainShell::publish(int index) {
  if (index < 0) return;
  // Later publications wait for the frame that shows the new tab.
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token(), index] {
    if (alive) publishNow(index);
  });
}

void MainShell::publishNow(int index) {
  if (!container_) return;
  auto& container = *container_.get();
  const quint64 id = id_;
  auto& nav = container.notifier(shellNavProvider);
  const auto& current = nav.state();
  if (!current || current->currentIndex != index || !publishedBy(current, id)) {
    // A ShellNav counts as equal to another of the same tab; withdrawing first makes sure this
    // shell's switch replaces a departed shell's, without telling anyone of a change of tab.
    if (current && current->currentIndex == index) nav.publish(std::nullopt);
    nav.publish(ShellNav{index, ShellTabSwitch{this, lifetime_.token(), id}});
    published_ = true;
  }
  if (index == kMeetupsTab && container.read(invites::unseenInvitesCountProvider) > 0)
    container.notifier(invites::invitesSeenAtProvider).markSeen();
}

void MainShell::onTabTap(int index) {
  if (!container_) return;
  // The light haptic tap of phones: desktops have no haptic feedback.
  auto& container = *container_.get();
  if (index == kHomeTab) container.notifier(homeRefreshTickProvider).update([](int tick) { return tick + 1; });
  container.notifier(currentTabIndexProvider).set(index);
  switchBranch(index, index == shell_->currentIndex());
}

void MainShell::switchBranch(int index, bool initialLocation) {
  // Called from clicks and key presses: a navigation error must not unwind through Qt's handlers.
  try {
    shell_->goBranch(index, initialLocation);
  } catch (...) {
    platform::async::reportUncaughtError(std::current_exception());
  }
}

void MainShell::onBack() {
  if (!tracking_ || !container_) return;
  const auto step = history_.back(shell_->currentIndex());
  switch (step.kind) {
    case TabHistory::BackStep::Kind::SwitchTab:
      container_.get()->notifier(currentTabIndexProvider).set(step.tab);
      switchBranch(step.tab, false);
      break;
    case TabHistory::BackStep::Kind::AskToLeave:
      askToLeave();
      break;
    case TabHistory::BackStep::Kind::Ignore:
      break;
  }
}

void MainShell::askToLeave() {
  const auto& l10n = shellL10n(this);
  auto answer = showShellConfirm(this, l10n.shellLeaveTitle(), l10n.shellLeaveBody(), l10n.commonClose(),
                                 l10n.shellStay(), QStringLiteral("exit_to_app"));
  answer->then([this, alive = lifetime_.token()](const std::optional<QVariant>& confirmed) {
    if (!alive) return;
    history_.leaveQuestionClosed();
    // Closing the program's window ends it, as closing it by its title bar does.
    if (confirmed && confirmed->toBool())
      if (QWidget* window = this->window()) window->close();
  });
}

bool MainShell::eventFilter(QObject* watched, QEvent* event) {
  if (core::isBackRequest(event) && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // The mouse's back button (and the Back key, and Alt+Left) anywhere in this window, unless a sheet
    // or dialog is open over it: the system's back request, carried out by the router first.
    if (widget->window() == window() && !platform::ui::OverlayLayer::topmost(this)) {
      // Accepted, so that the press does not travel on to the parents and ask a second time.
      event->accept();
      if (auto* router = platform::router::Router::of(this)) {
        try {
          router->maybePop();
        } catch (...) {
          platform::async::reportUncaughtError(std::current_exception());
        }
      }
      return true;
    }
  }
  return ConsumerWidget::eventFilter(watched, event);
}

}  // namespace dorv::home
