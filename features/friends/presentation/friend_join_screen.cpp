/*
 * Turns a friend token into an answer on a card. refresh waits for a settled sign-in state and
 * starts run once; run settles a bad token or the user's own code on the device and asks the
 * repository about the rest. The outcome lands in result_, from which showResult rebuilds the
 * card, and the same field lets a tap beside the card close the page. After a success a timer and
 * the countdown bar start together. Button, tap and timer all leave through close, where closed_
 * lets one navigation through.
 */
#include "features/friends/presentation/friend_join_screen.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/friends/presentation/friend_providers.h"
#include "features/friends/presentation/friends_style.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"

namespace dorv::friends {

using platform::async::Task;

namespace {

constexpr int kCardWidth = 360;

// The card itself: rounded, in the card colour; taps on it do nothing.
class JoinCard final : public QWidget {
 public:
  JoinCard() { setObjectName(QStringLiteral("friendJoinCard")); }

 protected:
  // The colour is looked up at each paint, so a repaint is enough after a theme change.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(path, core::AppColorsX::col(this).card);
  }
  // An accepted event does not travel on to the parent, so the screen's own release handler does
  // not see clicks on the card.
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

// The page's dimming over the rail of the desktop frame: the frame places the rail beside the
// page stack, where the navigator's own scrim does not reach. It follows the rail and takes the
// clicks meant for it.
class RailScrim final : public QWidget {
 public:
  // The scrim is a child of the frame, not of the page, so the page has to delete it itself. It
  // watches the frame for resizes and the rail for its own moves, showing and hiding.
  explicit RailScrim(core::WebFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName(QStringLiteral("friendJoinRailScrim"));
    frame->installEventFilter(this);
    if (frame->rail()) frame->rail()->installEventFilter(this);
    place();
  }

 protected:
  // Returns false throughout: the filter only observes, and the frame and the rail still handle
  // their events. The raise in place sends its ZOrderChange to the scrim, which is not watched, so
  // the two do not set each other off.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ZOrderChange:
        // On the next turn: the frame places the rail after its own resize event.
        QMetaObject::invokeMethod(
            this, [this] { place(); }, Qt::QueuedConnection);
        break;
      default:
        break;
    }
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

 private:
  // isVisibleTo asks whether the rail would show if the frame did, so the answer also holds while
  // the frame itself is still hidden.
  void place() {
    QWidget* rail = frame_ ? frame_->rail() : nullptr;
    if (!rail || !rail->isVisibleTo(frame_)) {
      hide();
      return;
    }
    setGeometry(rail->geometry());
    show();
    raise();
  }
  QPointer<core::WebFrame> frame_;
};

}  // namespace

// The thin bar along the card's bottom edge that empties over the 4 seconds before the page closes.
class CountdownBar final : public QWidget {
 public:
  explicit CountdownBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("friendJoinCountdown"));
    setFixedHeight(4);
    run_ = new platform::ui::Animation(this);
    connect(run_, &platform::ui::Animation::valueChanged, this, [this] { update(); });
  }
  // The duration comes from kCloseAfter, 4 s or 4000 ms, so the bar runs empty when the page's
  // timer is due. The linear curve makes its length proportional to the time left.
  void start() {
    show();
    run_->start(1.0, 0.0, int(std::chrono::milliseconds(FriendJoinScreen::kCloseAfter).count()), QEasingCurve::Linear);
  }
  double left() const { return run_->value(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor track = QColor::fromRgba(kFriendsJoined);
    track.setAlphaF(0.18);
    p.fillRect(rect(), track);
    // On a full-width card the bar is 328 wide; after one second left() is 0.75 and 246 of it are
    // filled.
    p.fillRect(QRectF(0, 0, width() * left(), height()), QColor::fromRgba(kFriendsJoined));
  }

 private:
  platform::ui::Animation* run_;
};

FriendJoinScreen::FriendJoinScreen(QString token, QWidget* parent) : ConsumerWidget(parent), token_(std::move(token)) {
  setObjectName(QStringLiteral("friendJoinScreen"));
  setAttribute(Qt::WA_TranslucentBackground);
  card_ = new JoinCard;
  card_->setParent(this);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(24, 28, 24, 28);
  column->setSpacing(12);
  auto* markBox = new QWidget;
  markBox->setFixedSize(64, 64);
  mark_ = new QStackedLayout(markBox);
  auto* spinnerBox = new QWidget;
  auto* spinnerRow = new QVBoxLayout(spinnerBox);
  spinnerRow->setContentsMargins(0, 0, 0, 0);
  spinnerRow->addWidget(new core::CircularProgressIndicator(44, 4), 0, Qt::AlignCenter);
  // The order in the stack matters: showResult picks the spinner as index 0 and the icon as index
  // 1.
  mark_->addWidget(spinnerBox);
  icon_ = new core::MaterialIcon(QStringLiteral("qr_code_2"), 64, QColor());
  icon_->setObjectName(QStringLiteral("friendJoinIcon"));
  mark_->addWidget(icon_);
  column->addWidget(markBox, 0, Qt::AlignHCenter);
  title_ = core::themedLabel(20, QFont::Bold, &core::AppColors::text);
  title_->setObjectName(QStringLiteral("friendJoinTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  column->addWidget(title_);
  subtitle_ = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  subtitle_->setObjectName(QStringLiteral("friendJoinSubtitle"));
  subtitle_->setAlignment(Qt::AlignCenter);
  subtitle_->setWordWrap(true);
  subtitle_->hide();
  column->addWidget(subtitle_);
  // The bar and the close button are children of the card but not in its column, so resizeEvent
  // has to place them.
  countdown_ = new CountdownBar(card_);
  countdown_->hide();
  auto* closeButton = new QToolButton(card_);
  closeButton->setObjectName(QStringLiteral("friendJoinClose"));
  closeButton->setAutoRaise(true);
  closeButton->setCursor(Qt::PointingHandCursor);
  closeButton->setFixedSize(40, 40);
  auto* closeIcon = new core::MaterialIcon(QStringLiteral("close"), 22, QColor(), closeButton);
  closeIcon->setGeometry(9, 9, 22, 22);
  connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
  // showResult chooses its texts by result_, so it is run again to put the current answer into the
  // new language.
  core::onLanguageChange(this, [this, closeButton] {
    closeButton->setToolTip(core::l10nOf(this).friendClose());
    closeButton->setAccessibleName(core::l10nOf(this).friendClose());
    showResult();
  });
  core::onThemeChange(this, [this, closeIcon] {
    closeIcon->setColor(core::AppColorsX::col(this).textSecondary);
    showResult();
  });
}

// Ending the lifetime first lets a run that is still waiting see that the screen is gone. The rail
// scrim belongs to the frame and would otherwise outlive the page; deleting a null pointer does
// nothing.
FriendJoinScreen::~FriendJoinScreen() {
  lifetime_.end();
  delete railScrim_.data();
}

void FriendJoinScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container() || started_) return;
  // After a sign-in the user may still be on the way: only a settled state says who is here.
  const auto state = ref.watch(auth::authStateProvider);
  if (!state.hasValue() && !state.hasError()) return;
  // Set before run starts, so a later refresh cannot redeem the same token twice.
  started_ = true;
  // Read, not watched: the token is redeemed for whoever is signed in at this moment. With nobody
  // signed in, run gets no uid and answers invalid.
  const std::optional<auth::AppUser> me = ref.read(auth::currentUserProvider);
  platform::async::detach(run(me ? std::optional<QString>(me->uid) : std::nullopt));
}

// uid is taken by value because the coroutine can outlive the call that started it.
Task<void> FriendJoinScreen::run(std::optional<QString> uid) {
  const platform::async::AliveToken alive = lifetime_.token();
  const std::optional<std::pair<QString, QString>> token = FriendQrRepository::parseToken(token_);
  FriendScanResult result;
  if (!uid || !token) {
    result.status = FriendScanStatus::invalid;
  } else if (token->first == *uid) {
    // For example, the token "u1.abc" opened by user u1 ends here without asking the backend.
    result.status = FriendScanStatus::self;
  } else {
    platform::state::ProviderContainer* container = widgetRef().container();
    if (!container) co_return;
    const std::shared_ptr<FriendQrRepository> repository = container->read(friendQrRepositoryProvider);
    // The order differs from the token's: the code comes first, then its owner's uid, then the uid
    // of the user redeeming it.
    Task<FriendScanResult> redeeming = repository->redeem(token->second, token->first, *uid);
    result = co_await redeeming;
    // After the wait the screen may be destroyed, so this check must come before any member is
    // touched.
    if (!alive) co_return;
  }
  // The user may have closed the page during the wait while the widget still exists; no result is
  // shown and no timer started then.
  if (closed_) co_return;
  result_ = result;
  showResult();
  if (result.status == FriendScanStatus::ok) {
    platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
    closeTimer_ = platform::async::ScopedTimer(scheduler, scheduler.after(kCloseAfter, [this] { close(); }));
    countdown_->start();
  }
}

// Rebuilds the card from result_ alone, so it can be called at any time and repeatedly. The
// subtitle is hidden first because only a success with a known owner name shows it.
void FriendJoinScreen::showResult() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  subtitle_->hide();
  if (!result_) {
    mark_->setCurrentIndex(0);
    title_->setText(l.friendJoinWorking());
    return;
  }
  mark_->setCurrentIndex(1);
  switch (result_->status) {
    case FriendScanStatus::ok:
      icon_->setText(QStringLiteral("check_circle"));
      icon_->setColor(QColor::fromRgba(kFriendsJoined));
      title_->setText(l.friendsNow());
      if (!result_->ownerName.isEmpty()) {
        subtitle_->setText(l.friendsNowWith(result_->ownerName));
        subtitle_->show();
      }
      break;
    case FriendScanStatus::invalid:
      icon_->setText(QStringLiteral("qr_code_2"));
      icon_->setColor(QColor::fromRgba(kFriendsFailed));
      title_->setText(l.friendJoinInvalid());
      break;
    case FriendScanStatus::self:
      icon_->setText(QStringLiteral("qr_code_2"));
      icon_->setColor(QColor::fromRgba(kFriendsAccent));
      title_->setText(l.friendJoinSelf());
      break;
    // Both share one icon and text, so a ban looks the same to the user as a failed request.
    case FriendScanStatus::banned:
    case FriendScanStatus::failed:
      icon_->setText(QStringLiteral("error_outline"));
      icon_->setColor(QColor::fromRgba(kFriendsFailed));
      title_->setText(l.friendJoinFailed());
      break;
  }
  // The new texts may wrap differently and change the card's height. The handler ignores its
  // argument, so null is fine here.
  resizeEvent(nullptr);
}

// Cancelling the timer first keeps it from firing after a manual close.
void FriendJoinScreen::close() {
  closeTimer_.cancel();
  if (closed_) return;
  closed_ = true;
  core::SafeNavigation::popOrGo(this, QStringLiteral("/home"));
}

void FriendJoinScreen::mouseReleaseEvent(QMouseEvent* event) {
  // Beside the card: closes once there is an answer.
  if (event->button() == Qt::LeftButton && result_ && !card_->geometry().contains(event->position().toPoint())) close();
}

void FriendJoinScreen::resizeEvent(QResizeEvent*) {
  // Leaves 24 on each side until the card reaches its limit: a page 400 wide gives 352, one 1000
  // wide gives 360, and one under 48 gives 0.
  const int width = std::min(kCardWidth, std::max(0, this->width() - 48));
  // The wrapped labels make the height depend on the width. A layout without such a dependence
  // reports -1, and the size hint is used instead.
  const int height =
      card_->layout()->heightForWidth(width) > 0 ? card_->layout()->heightForWidth(width) : card_->sizeHint().height();
  card_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
  // The button is 40 wide, so width - 44 leaves a gap of 4 at the right, matching the 4 above it.
  for (QToolButton* button : card_->findChildren<QToolButton*>(QStringLiteral("friendJoinClose")))
    button->move(width - 44, 4);
  countdown_->setGeometry(16, height - 6, width - 32, 4);
}

// Looks for the frame here because the parent chain may not be complete in the constructor.
// Without a frame above the page no scrim is made, and a repeated show keeps the existing one.
void FriendJoinScreen::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  if (railScrim_) return;
  core::WebFrame* frame = nullptr;
  for (QWidget* at = parentWidget(); at && !frame; at = at->parentWidget()) frame = qobject_cast<core::WebFrame*>(at);
  if (frame) railScrim_ = new RailScrim(frame);
}

// The scrim would stay over the rail when the page hides, as it is not the page's child. Deleting
// it clears the QPointer, so the next show makes a new one.
void FriendJoinScreen::hideEvent(QHideEvent* event) {
  ConsumerWidget::hideEvent(event);
  delete railScrim_.data();
}

}  // namespace dorv::friends
