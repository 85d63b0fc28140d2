/*
 * Shows the notifications as a page that changes with the watched list: loader, error, empty or
 * rows. refresh() compares the incoming list with the one last shown and calls showList() only for
 * a difference; showList() builds the page from that kept list, which is also how a language
 * change redraws it. The first list seen while signed in also has its unread items marked as read,
 * after the page is up. infoSlot() serves the settings page too.
 */
#include "features/notifications/presentation/notifications_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/notifications/presentation/notification_providers.h"
#include "features/notifications/presentation/notification_widgets.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/router/router.h"
#include "platform/ui/scroll_view.h"

namespace dorv::notifications {

// Does nothing when no router is found for the widget.
void pushPath(QWidget* from, const QString& path) {
  if (platform::router::Router* router = platform::router::Router::of(from)) router->push(path);
}

namespace {

// The icon of a row: the type's symbol in the accent colour on a light blue rounded square.
class RowIcon final : public QWidget {
 public:
  explicit RowIcon(QString icon) : icon_(std::move(icon)) {
    setObjectName(QStringLiteral("notificationIcon"));
    setFixedSize(40, 40);
  }
  const QString& icon() const { return icon_; }

 protected:
  // Colours are read at each paint. The background is the accent at 12 percent, drawn without a
  // pen; the pen is set again afterwards because drawText() draws with it.
  void paintEvent(QPaintEvent*) override {
    const core::AppColors c = core::AppColorsX::col(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor tint = c.accent;
    tint.setAlphaF(0.12);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    p.setFont(core::materialIconFont(22));
    p.setPen(c.accent);
    p.drawText(rect(), Qt::AlignCenter, icon_);
  }

 private:
  QString icon_;
};

// Its texts arrive finished and stay as they are; showList() makes new rows for new texts. An item
// without a link keeps the normal cursor, gets no chevron and ignores clicks.
class NotificationRow final : public QWidget {
 public:
  NotificationRow(const AppNotificationItem& item, const QString& title, const QString& date) : link_(item.link()) {
    setObjectName(QStringLiteral("notificationRow_") + item.id);
    setAccessibleName(title);
    if (link_) setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(new RowIcon(notificationIcon(item.type)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel* titleLabel = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
    titleLabel->setObjectName(QStringLiteral("notificationTitle"));
    titleLabel->setWordWrap(true);
    titleLabel->setText(title);
    texts->addWidget(titleLabel);
    if (!date.isEmpty()) {
      QLabel* dateLabel = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
      dateLabel->setObjectName(QStringLiteral("notificationDate"));
      dateLabel->setText(date);
      texts->addWidget(dateLabel);
    }
    row->addLayout(texts, 1);
    if (link_) {
      auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, QColor());
      chevron->setObjectName(QStringLiteral("notificationChevron"));
      core::onThemeChange(chevron, [chevron] { chevron->setColor(core::AppColorsX::col(chevron).textSecondary); });
      row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (link_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) pushPath(this, *link_);
  }

 private:
  std::optional<QString> link_;
};

}  // namespace

// The outer widget stays in the bar while its content is replaced. `texts` is copied into the
// callback because it is called again for each language.
QWidget* infoSlot(std::function<std::pair<QString, QString>(const l10n::AppLocalizations&)> texts) {
  auto* slot = new QWidget;
  slot->setObjectName(QStringLiteral("notificationsInfo"));
  auto* box = new QHBoxLayout(slot);
  box->setContentsMargins(0, 0, 0, 0);
  // The dot keeps its texts; a new one comes with every language.
  core::onLanguageChange(slot, [slot, box, texts] {
    core::emptyLayout(box);
    const auto [title, body] = texts(core::l10nOf(slot));
    // The pair holds title then body, while InfoDot takes the body first.
    box->addWidget(new core::InfoDot(body, title, slot));
  });
  return slot;
}

// The icon is the button's text, drawn with the icon font, so a caller has to set a readable
// accessible name itself. The style sheet leaves the font alone and is written anew for each
// theme.
QPushButton* barAction(const QString& name, const QString& icon) {
  auto* button = new QPushButton(icon);
  button->setObjectName(name);
  button->setFont(core::materialIconFont(22));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  core::onThemeChange(button, [button] {
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
                              .arg(core::AppColorsX::col(button).textSecondary.name()));
  });
  return button;
}

NotificationsScreen::NotificationsScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("notificationsScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setObjectName(QStringLiteral("notificationsBar"));
  bar->setBackFallback(QStringLiteral("/home"));
  QWidget* info =
      infoSlot([](const l10n::AppLocalizations& l) { return std::pair(l.notifications(), l.notifInAppOnly()); });
  QPushButton* settings = barAction(QStringLiteral("notificationsSettingsButton"), QStringLiteral("tune"));
  connect(settings, &QPushButton::clicked, this, [this] { pushPath(this, QStringLiteral("/notification-settings")); });
  bar->setActions({info, settings});
  core::onLanguageChange(bar, [this, bar, settings] {
    const l10n::AppLocalizations& l = core::l10nOf(bar);
    bar->setTitle(l.notifications());
    settings->setToolTip(l.notifSettingsTitle());
    settings->setAccessibleName(l.notifSettingsTitle());
    // Rows hold finished texts, so they are built again. Without a list this is skipped:
    // showList() would replace the loader or the error with the empty page or an old list.
    if (hasList_) showList();
  });
  column->addWidget(bar);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

QString NotificationsScreen::state() const { return pages_->state(); }

void NotificationsScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto items = ref.watch(userNotificationsProvider);
  const std::optional<QString> uid = ref.watch(notificationsUidProvider);
  if (items.hasError()) {
    // Forces the next list to be drawn even if it equals shown_, since the error page has taken
    // its place.
    hasList_ = false;
    pages_->showBody(
        QStringLiteral("error"),
        core::centredEmptyView(QStringLiteral("error_outline"), QStringLiteral("notificationsError"),
                               core::LocalText([](const l10n::AppLocalizations& l) { return l.errorGeneric(); })));
    return;
  }
  const QList<AppNotificationItem>* list = items.valueOrNull();
  // No value yet: the page now showing stays.
  if (!list) return;
  // Done once, for the first list seen with a uid; the empty list of a signed-out session does not
  // use it up. Items from hidden senders are not in this list and so are not marked.
  if (uid && !marked_) {
    marked_ = true;
    QStringList unread;
    for (const AppNotificationItem& item : *list)
      if (!item.read) unread.append(item.id);
    if (!unread.isEmpty()) {
      std::shared_ptr<NotificationsRepository> repository = ref.read(notificationsRepositoryProvider);
      // After the frame that shows the list; nobody waits, a failure goes to the uncaught-error handler.
      QTimer::singleShot(0, this, [repository, uid = *uid, unread] {
        platform::async::detach(markNotificationsRead(*repository, uid, unread));
      });
    }
  }
  // showList() builds a new scroll view, so drawing an equal list would lose the scroll position.
  // hasList_ lets a first empty list through, which would otherwise equal an empty shown_.
  if (hasList_ && *list == shown_) return;
  shown_ = *list;
  hasList_ = true;
  showList();
}

void NotificationsScreen::showList() {
  if (shown_.isEmpty()) {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    auto* empty =
        new core::DorvEmptyState(QStringLiteral("notifications_none"), l.notificationsEmpty(), l.notifSettingsOpen(),
                                 [this] { pushPath(this, QStringLiteral("/notification-settings")); });
    empty->setObjectName(QStringLiteral("notificationsEmpty"));
    pages_->showBody(QStringLiteral("empty"), empty);
    return;
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::GradeScale scale = core::GradeScaleScope::of(this);
  auto* scroll = new platform::ui::ScrollView;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("notificationsList"));
  auto* rows = new QVBoxLayout(content);
  // The rows bring 16 of their own: a page padding of 24 gives 8 here and 24 in sum. Below 16 this
  // stays 0.
  const int side = std::max(0, int(core::contentSidePadding(this)) - 16);
  rows->setContentsMargins(side, 8, side, 8);
  rows->setSpacing(0);
  for (qsizetype i = 0; i < shown_.size(); ++i) {
    const AppNotificationItem& item = shown_[i];
    // 70 is where the texts begin: 16 margin, 40 icon, 14 spacing.
    if (i > 0) rows->addWidget(core::indentedDivider(70));
    // An item that gives no localized text falls back to its stored message; both pass the censor.
    const QString title =
        core::CensorContext::censor(this, localizedNotificationText(item, l, scale).value_or(item.message));
    const QString date = item.createdAt ? core::shortDateTime(this, *item.createdAt) : QString();
    rows->addWidget(new NotificationRow(item, title, date));
  }
  // Takes up the spare height, so a few rows stay at the top.
  rows->addStretch(1);
  scroll->setWidget(content);
  pages_->showBody(QStringLiteral("list"), scroll);
}

}  // namespace dorv::notifications
