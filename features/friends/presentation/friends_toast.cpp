/*
 * Draws a banner that slides down from the top edge of a window, stays for a while and then plays
 * the same movement backwards. FriendsToast keeps the one banner on screen in a static QPointer,
 * and show() takes that banner away before it builds the next. The banner runs itself from there:
 * its constructor starts the entry animation and the timer, and the timer or the close button
 * leads to close(), which runs the animation back to zero, after which finish() hides and deletes
 * the widget. The values of the animation reach the screen through place(), which sets position
 * and opacity together.
 */
#include "features/friends/presentation/friends_toast.h"
#include "features/friends/presentation/friends_style.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/ui/animation_driver.h"

namespace dorv::friends {

namespace {

constexpr int kMaxWidth = 460;
constexpr int kAvatar = 44;

// The round avatar: the photo over the brand blue, the white handshake where there is none or it
// fails.
class Avatar final : public QWidget {
 public:
  // Returns a box without a parent, so whoever calls this has to hand it on. The box is a plain
  // square; the ellipse mask on the photo widget makes it look round once it is shown inside it.
  // The icon sits in the middle: 10 + 24 + 10 = 44, the avatar's side.
  static QWidget* handshake() {
    auto* box = new QWidget;
    box->setStyleSheet(QStringLiteral("background: %1;").arg(friendsColourName(kFriendsAccent)));
    auto* icon = new core::MaterialIcon(QStringLiteral("handshake"), 24, Qt::white, box);
    icon->setGeometry(10, 10, 24, 24);
    return box;
  }

  explicit Avatar(const std::optional<QString>& photoUrl) {
    setObjectName(QStringLiteral("friendsBannerAvatar"));
    setFixedSize(kAvatar, kAvatar);
    // Lies under the photo, which is created later and so stacks above it. Without a usable
    // address it is what remains visible on the painted circle.
    auto* icon = new core::MaterialIcon(QStringLiteral("handshake"), 24, Qt::white, this);
    icon->setGeometry(10, 10, 24, 24);
    // Another user's address: loaded only from the web, never a local file or another scheme.
    const QUrl url(photoUrl.value_or(QString()));
    if (photoUrl && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
        !url.host().isEmpty()) {
      photo_ = new core::DorvNetworkImage(*photoUrl, this);
      photo_->setGeometry(rect());
      photo_->setMask(QRegion(rect(), QRegion::Ellipse));
      // Two separate boxes, because one widget cannot have two places in the widget tree.
      photo_->setErrorView(handshake());
      photo_->setPlaceholder(handshake());
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(core::kBrandBlue));
    p.drawEllipse(QRectF(rect()));
  }

 private:
  core::DorvNetworkImage* photo_ = nullptr;
};

}  // namespace

// The banner widget, a child of the window it covers and not part of that window's layout.
// closing_ marks that the way out has begun, finished_ that the widget is already given up for
// deletion; neither is ever set back, so a banner is used once.
class FriendsBanner final : public QWidget {
 public:
  FriendsBanner(QWidget* window, const QString& name, const std::optional<QString>& photoUrl)
      : QWidget(window), name_(name.trimmed()) {
    setObjectName(QStringLiteral("friendsBanner"));
    setAccessibleName(QStringLiteral("friendsBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new Avatar(photoUrl), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
    title_->setObjectName(QStringLiteral("friendsBannerTitle"));
    texts->addWidget(title_);
    line_ = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
    line_->setObjectName(QStringLiteral("friendsBannerLine"));
    line_->setWordWrap(true);
    // A name of nothing but spaces is empty after the trim in the constructor, and the banner then
    // has its title alone.
    line_->setVisible(!name_.isEmpty());
    texts->addWidget(line_);
    row->addLayout(texts, 1);
    auto* closeButton = new QToolButton;
    closeButton->setObjectName(QStringLiteral("friendsBannerClose"));
    closeButton->setAutoRaise(true);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setFixedSize(36, 36);
    auto* closeIcon = new core::MaterialIcon(QStringLiteral("close"), 20, QColor(), closeButton);
    closeIcon->setGeometry(8, 8, 20, 20);
    row->addWidget(closeButton, 0, Qt::AlignTop);
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    // The texts that depend on the language are set here and not where the labels are made, so a
    // language change while the banner is up rewrites them, tooltip and accessible texts included.
    core::onLanguageChange(this, [this, closeButton] {
      const l10n::AppLocalizations& l = core::l10nOf(this);
      title_->setText(l.friendsNow());
      if (!name_.isEmpty()) line_->setText(elided(l.friendsNowWith(name_)));
      closeButton->setToolTip(l.friendClose());
      closeButton->setAccessibleName(l.friendClose());
      // A live region: a screen reader reads the news when it appears.
      setAccessibleDescription(name_.isEmpty() ? l.friendsNow()
                                               : l.friendsNow() + QLatin1Char(' ') + l.friendsNowWith(name_));
    });
    core::onThemeChange(this, [this, closeIcon] {
      closeIcon->setColor(core::AppColorsX::col(this).textSecondary);
      update();
    });
    // The banner is in no layout of the window, so it has to watch the window's resize events to
    // stay centred.
    window->installEventFilter(this);
    entry_ = new platform::ui::Animation(this);
    opacity_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity_);
    connect(entry_, &platform::ui::Animation::valueChanged, this, [this] { place(); });
    // The animation finishes after the entry as well as after the exit; closing_ tells the two
    // apart, and only the exit ends the banner.
    connect(entry_, &platform::ui::Animation::finished, this, [this] {
      if (closing_) finish();
    });
    // Needs entry_ and opacity_, both used by place(), and comes before show() so that the banner
    // has its geometry when it first appears.
    place();
    show();
    raise();
    entry_->start(0.0, 1.0, FriendsToast::kEntryMs);
    platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
    // The time counts from the construction, so the 5000 ms include the 220 ms of the entry.
    timer_ = platform::async::ScopedTimer(
        scheduler, scheduler.after(std::chrono::milliseconds(FriendsToast::kShownMs), [this] { close(); }));
  }

  bool isClosing() const { return closing_; }

  // Plays the entry backwards, then goes; once.
  void close() {
    // The timer and the close button can both arrive here; the second call must not start the exit
    // again.
    if (closing_) return;
    closing_ = true;
    timer_.cancel();
    // In a hidden window there is nothing to animate, so the banner goes directly.
    if (!isVisible()) {
      finish();
      return;
    }
    entry_->stop();
    // Starts from the current value and not from 1.0, so a banner closed during its entry does not
    // first jump to its full place.
    entry_->start(entry_->value(), 0.0, FriendsToast::kEntryMs);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // The event is only observed: the base class lets it through and the window still handles its
    // own resize.
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    QPainterPath path;
    // Half a pixel inwards on each side keeps the one-pixel border inside the widget instead of
    // cutting half of it off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(path, c.card);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
  }

 private:
  double progress() const { return entry_->value(); }
  QString elided(const QString& text) const {
    // At most two lines: cut the text to what two lines of the label hold.
    const QFontMetrics m(line_->font());
    // With the constants above this is 460 - 44 - 90 = 326, so the text is cut at 652 less two
    // average characters, a reserve for the space lost where the line wraps.
    const int width = std::max(60, kMaxWidth - kAvatar - 90);
    return m.elidedText(text, Qt::ElideRight, width * 2 - m.averageCharWidth() * 2);
  }
  void place() {
    QWidget* window = parentWidget();
    if (!window) return;
    // Leaves 12 pixels on either side of a narrow window: a window of 400 gives a banner of 376 at
    // x = 12, one of 1000 gives 460 at x = 270.
    const int width = std::min(kMaxWidth, window->width() - 24);
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    const double t = progress();
    // At t = 0 the banner stands 0.6 of its height further up, at t = 1 it rests 12 pixels below
    // the edge. With a height of 80 it moves from -36 to 12.
    const int top = 12 - int((1.0 - t) * 0.6 * height);
    setGeometry((window->width() - width) / 2, top, width, height);
    opacity_->setOpacity(t);
  }
  void finish() {
    if (finished_) return;
    finished_ = true;
    hide();
    // Clears the shared pointer only if it still names this banner, so that a newer one is not
    // forgotten. deleteLater() lets the signal handler that led here return before the object
    // goes.
    if (FriendsToast::current() == this) FriendsToast::kept().clear();
    deleteLater();
  }

  friend class FriendsToast;
  QString name_;
  QLabel* title_;
  QLabel* line_;
  platform::ui::Animation* entry_;
  QGraphicsOpacityEffect* opacity_;
  platform::async::ScopedTimer timer_;
  bool closing_ = false;
  bool finished_ = false;
};

QPointer<FriendsBanner>& FriendsToast::kept() {
  // A QPointer turns null by itself when the window is destroyed and takes its child banner along,
  // so current() does not return a dangling pointer.
  static QPointer<FriendsBanner> banner;
  return banner;
}

QWidget* FriendsToast::current() { return kept().data(); }

void FriendsToast::show(QWidget* context, const QString& name, const std::optional<QString>& photoUrl) {
  QWidget* window = context ? context->window() : nullptr;
  if (!window) return;
  if (FriendsBanner* shown = kept().data()) {
    // Gone at once, without its closing animation.
    shown->finished_ = true;
    // With finished_ set and the timer cancelled, a late end of the animation finds nothing to do
    // in finish() while the old banner waits for its deletion.
    shown->timer_.cancel();
    shown->hide();
    shown->deleteLater();
    kept().clear();
  }
  kept() = new FriendsBanner(window, name, photoUrl);
}

}  // namespace dorv::friends
