/*
 * Builds the settings page once and then only updates it: each group becomes a heading and a card
 * of rows, and refresh() pushes the stored values into those rows. A tap does not change a row by
 * itself. It goes through the row's callback to change(), which writes the key, and the new value
 * comes back through the watched preferences into refresh(). The uid and repository that change()
 * needs are kept from the last refresh, so before the first one a tap writes nothing. The reset
 * button takes its own path through resetAll().
 */
#include "features/notifications/presentation/notification_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/notifications/presentation/notification_providers.h"
#include "features/notifications/presentation/notification_widgets.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/ui/controls.h"
#include "platform/ui/scroll_view.h"

namespace dorv::notifications {

namespace {

using L = l10n::AppLocalizations;

// Holds getters instead of finished texts, so a row can ask again for its title and hint after a
// language change.
struct KeyLook {
  QString icon;
  QString (L::*title)() const;
  QString (L::*hint)() const;
};

// A key without a case would get null getters, which SwitchRow calls unchecked, so every key in a
// group needs its case here.
KeyLook lookOf(NotifyKey key) {
  switch (key) {
    case NotifyKey::myRouteSend:
      return {QStringLiteral("check_circle"), &L::notifKeyMyRouteSend, &L::notifKeyMyRouteSendHint};
    case NotifyKey::myRouteFlash:
      return {QStringLiteral("bolt"), &L::notifKeyMyRouteFlash, &L::notifKeyMyRouteFlashHint};
    case NotifyKey::myRouteFirstSend:
      return {QStringLiteral("emoji_events"), &L::notifKeyMyRouteFirstSend, &L::notifKeyMyRouteFirstSendHint};
    case NotifyKey::myRouteSendMilestone:
      return {QStringLiteral("military_tech"), &L::notifKeyMyRouteSendMilestone, &L::notifKeyMyRouteSendMilestoneHint};
    case NotifyKey::myRouteTryMilestone:
      return {QStringLiteral("local_fire_department"), &L::notifKeyMyRouteTryMilestone,
              &L::notifKeyMyRouteTryMilestoneHint};
    case NotifyKey::myRouteComment:
      return {QStringLiteral("chat_bubble"), &L::notifKeyMyRouteComment, &L::notifKeyMyRouteCommentHint};
    case NotifyKey::myRouteFavorite:
      return {QStringLiteral("favorite"), &L::notifKeyMyRouteFavorite, &L::notifKeyMyRouteFavoriteHint};
    case NotifyKey::coAuthorAdded:
      return {QStringLiteral("handshake"), &L::notifKeyCoAuthorAdded, &L::notifKeyCoAuthorAddedHint};
    case NotifyKey::mySendMilestone:
      return {QStringLiteral("workspace_premium"), &L::notifKeyMySendMilestone, &L::notifKeyMySendMilestoneHint};
    case NotifyKey::commentReply:
      return {QStringLiteral("forum"), &L::notifKeyCommentReply, &L::notifKeyCommentReplyHint};
    case NotifyKey::newFollower:
      return {QStringLiteral("person_add"), &L::notifKeyNewFollower, &L::notifKeyNewFollowerHint};
    case NotifyKey::friendFlash:
      return {QStringLiteral("flash_on"), &L::notifKeyFriendFlash, &L::notifKeyFriendFlashHint};
    case NotifyKey::friendHard:
      return {QStringLiteral("fitness_center"), &L::notifKeyFriendHard, &L::notifKeyFriendHardHint};
    case NotifyKey::followedNewRoute:
      return {QStringLiteral("add_road"), &L::notifKeyFollowedNewRoute, &L::notifKeyFollowedNewRouteHint};
    case NotifyKey::followedInvite:
      return {QStringLiteral("campaign"), &L::notifKeyFollowedInvite, &L::notifKeyFollowedInviteHint};
    case NotifyKey::wallNewRoute:
      return {QStringLiteral("push_pin"), &L::notifKeyWallNewRoute, &L::notifKeyWallNewRouteHint};
    case NotifyKey::myWallNewRoute:
      return {QStringLiteral("domain"), &L::notifKeyMyWallNewRoute, &L::notifKeyMyWallNewRouteHint};
  }
  return {};
}

// The declarator reads: a function taking a group and returning a pointer to a const member
// function of L that gives a QString. Values outside the enum get the myRoutes heading, so the
// caller never holds a null pointer.
QString (L::*headingOf(NotifyGroup group))() const {
  switch (group) {
    case NotifyGroup::myRoutes:
      return &L::notifGroupMyRoutes;
    case NotifyGroup::myClimbing:
      return &L::notifGroupMyClimbing;
    case NotifyGroup::people:
      return &L::notifGroupPeople;
    case NotifyGroup::walls:
      return &L::notifGroupWalls;
  }
  return &L::notifGroupMyRoutes;
}

// Drops the bool of resetPrefs to give the button a Task<void>. The repository is taken by value,
// so the coroutine's own copy keeps it alive until the reset has ended.
platform::async::Task<void> resetAll(std::shared_ptr<NotificationsRepository> repository, QString uid) {
  platform::async::Task<bool> resetting = repository->resetPrefs(uid);
  co_await resetting;
}

}  // namespace

// The page's column: as wide as the page up to `maxWidth`, centred, and as tall as its wrapped
// texts need at the width it gets. (A layout item aligned to the centre would be given its size
// hint's width while its height was asked for the page's whole width.)
class CenteredColumn final : public QWidget {
 public:
  CenteredColumn(QWidget* column, int maxWidth, QMargins margins)
      : column_(column), maxWidth_(maxWidth), margins_(margins) {
    column_->setParent(this);
  }
  bool hasHeightForWidth() const override { return true; }
  // Wrapping depends on the width the column really gets, so margins and maximum are applied
  // before asking it: for margins 16, 12, 16, 24, a maximum of 760 and a page of 1000, the column
  // is asked at 760 and 36 is added.
  int heightForWidth(int width) const override {
    return margins_.top() + margins_.bottom() + columnHeight(columnWidth(width));
  }
  // The wish is capped at maxWidth_ before the margins are added: a column hinting 900 with a
  // maximum of 760 and side margins of 16 gives 792.
  QSize sizeHint() const override {
    const QSize inner = column_->sizeHint().boundedTo(QSize(maxWidth_, QWIDGETSIZE_MAX));
    return inner.grownBy(margins_);
  }
  QSize minimumSizeHint() const override { return column_->minimumSizeHint().grownBy(margins_); }

 protected:
  // There is no layout on this widget to react when the column's needs change, for example when a
  // longer language rewraps a label. It has to pass the news up with updateGeometry() and place
  // the column again itself, even if its own size stays the same.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place();
    }
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  int columnWidth(int width) const {
    return std::max(0, std::min(maxWidth_, width - margins_.left() - margins_.right()));
  }
  int columnHeight(int width) const {
    return column_->hasHeightForWidth() ? column_->heightForWidth(width) : column_->sizeHint().height();
  }
  // At a width of 1000 with side margins of 16 and a maximum of 760, 208 is free and the column
  // starts at 16 + 104 = 120. At 400 it takes all 368 and starts at 16.
  void place() {
    const int w = columnWidth(width());
    const int free = width() - margins_.left() - margins_.right() - w;
    column_->setGeometry(margins_.left() + free / 2, margins_.top(), w, columnHeight(w));
  }
  QWidget* column_;
  int maxWidth_;
  QMargins margins_;
};

// One switch: its icon (accent while on, muted while off), title, subtitle and the switch; a tap
// anywhere on the row asks for the inverted value.
class SwitchRow final : public QWidget {
 public:
  SwitchRow(NotifyKey key, std::function<void(bool)> onChange) : onChange_(std::move(onChange)) {
    const KeyLook look = lookOf(key);
    setObjectName(QStringLiteral("notifySwitchRow_") + notifyKeyName(key));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    icon_ = new core::MaterialIcon(look.icon, 24, QColor());
    icon_->setObjectName(QStringLiteral("notifySwitchIcon"));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
    title->setObjectName(QStringLiteral("notifySwitchTitle"));
    title->setWordWrap(true);
    QLabel* hint = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
    hint->setObjectName(QStringLiteral("notifySwitchHint"));
    hint->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    switch_ = new platform::ui::Switch;
    switch_->setObjectName(QStringLiteral("notifySwitch_") + notifyKeyName(key));
    switch_->setCheckable(true);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // The switch shows the document: a click puts it back and asks for the change.
    connect(switch_, &QAbstractButton::clicked, this, [this] {
      // The button has already toggled itself when clicked arrives. setChecked() emits toggled,
      // not clicked, so undoing it does not come back here. With value_ false, a click asks for
      // true, and the switch stays off until show() brings the new value.
      switch_->setChecked(value_);
      ask();
    });
    // The title, hint and accessible name are set nowhere else, so this callback has to supply the
    // first texts as well.
    core::onLanguageChange(this, [this, title, hint, look] {
      const L& l = core::l10nOf(this);
      title->setText((l.*look.title)());
      hint->setText((l.*look.hint)());
      switch_->setAccessibleName(title->text());
    });
    core::onThemeChange(icon_, [this] { paintIcon(); });
  }

  // The one place value_ and enabled_ change after construction, so switch, cursor and icon stay
  // in step. With its two parameters it hides QWidget::show() for calls on a SwitchRow.
  void show(bool value, bool enabled) {
    value_ = value;
    enabled_ = enabled;
    switch_->setChecked(value);
    switch_->setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    paintIcon();
  }
  bool value() const { return value_; }

 protected:
  // A release outside the row does not count, so a press can be taken back by dragging away.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) ask();
  }

 private:
  // Inverts the last shown value, not the switch's own state, so a tap on the row and a click on
  // the switch ask for the same thing.
  void ask() {
    if (enabled_ && onChange_) onChange_(!value_);
  }
  void paintIcon() {
    const core::AppColors c = core::AppColorsX::col(icon_);
    icon_->setColor(value_ ? c.accent : c.textMuted);
  }
  std::function<void(bool)> onChange_;
  core::MaterialIcon* icon_;
  platform::ui::Switch* switch_;
  bool value_ = false;
  bool enabled_ = false;
};

NotificationSettingsScreen::NotificationSettingsScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("notificationSettingsScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setObjectName(QStringLiteral("notificationSettingsBar"));
  bar->setBackFallback(QStringLiteral("/home"));
  bar->setActions({infoSlot([](const L& l) { return std::pair(l.notifSettingsTitle(), l.notifInAppOnly()); })});
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).notifSettingsTitle()); });
  column->addWidget(bar);

  auto* scroll = new platform::ui::ScrollView;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("notificationSettingsBody"));
  auto* page = new CenteredColumn(body, 760, QMargins(16, 12, 16, 24));
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(8);
  QLabel* intro = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  intro->setObjectName(QStringLiteral("notificationSettingsIntro"));
  intro->setWordWrap(true);
  core::onLanguageChange(intro, [intro] { intro->setText(core::l10nOf(intro).notifSettingsIntro()); });
  list->addWidget(intro);
  // Group order and key order come from the domain lists; a key in no group gets no row, and
  // shownValue() would then have none to read.
  for (NotifyGroup group : allNotifyGroups()) {
    list->addSpacing(12);
    QLabel* heading = core::themedLabel(12, QFont::Bold, &core::AppColors::textSecondary);
    heading->setObjectName(QStringLiteral("notifyGroupHeading"));
    const auto text = headingOf(group);
    core::onLanguageChange(heading, [heading, text] { heading->setText((core::l10nOf(heading).*text)()); });
    list->addWidget(heading);
    auto* cardBody = new QWidget;
    auto* rows = new QVBoxLayout(cardBody);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QList<NotifyKey> keys = notifyGroupKeys(group);
    for (qsizetype i = 0; i < keys.size(); ++i) {
      if (i > 0) {
        auto* divider = new QWidget;
        divider->setObjectName(QStringLiteral("notifyDivider"));
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        core::onThemeChange(divider,
                            [divider] { core::fillBackground(divider, core::AppColorsX::col(divider).divider); });
        rows->addWidget(divider);
      }
      const NotifyKey key = keys[i];
      auto* row = new SwitchRow(key, [this, key](bool on) { change(key, on); });
      rows_.insert(key, row);
      rows->addWidget(row);
    }
    auto* card = new core::DorvCard(cardBody);
    card->setObjectName(QStringLiteral("notifyGroupCard"));
    list->addWidget(card);
  }
  list->addSpacing(16);
  reset_ = new core::DorvSoftButton(QString(), QStringLiteral("restart_alt"));
  reset_->setObjectName(QStringLiteral("notificationSettingsReset"));
  reset_->setFullWidth(false);
  core::onLanguageChange(reset_, [this] { reset_->setText(core::l10nOf(reset_).notifSettingsReset()); });
  list->addWidget(reset_, 0, Qt::AlignHCenter);
  scroll->setWidget(page);
  column->addWidget(scroll, 1);
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

// Needs a row for the key; it reads what the row last got from show(), which can be a default
// while nothing is loaded.
bool NotificationSettingsScreen::shownValue(NotifyKey key) const { return rows_.value(key)->value(); }

// Leaves the row alone: the value shown changes when the preferences stream reports it. The bool
// of setPref is not used, as a slow write goes on anyway.
void NotificationSettingsScreen::change(NotifyKey key, bool on) {
  if (!uid_ || !repository_) return;
  platform::async::detach(repository_->setPref(*uid_, key, on));
}

// Without a value, as before the first document arrives, the rows show the defaults; whether they
// can be tapped depends on the uid alone.
void NotificationSettingsScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<QString> uid = ref.watch(notificationsUidProvider);
  const auto prefs = ref.watch(notificationPrefsProvider);
  const NotificationPrefs* value = prefs.valueOrNull();
  const NotificationPrefs shown = value ? *value : NotificationPrefs();
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) it.value()->show(shown.isOn(it.key()), uid.has_value());
  repository_ = ref.read(notificationsRepositoryProvider);
  // The reset action carries its own copy of the uid, so another account needs a new action.
  // Signed out, an empty one is set, so the button cannot write for the former user.
  if (uid != uid_ || !reset_->hasAction()) {
    uid_ = uid;
    if (uid) {
      reset_->setOnPressedAsync([repository = repository_, uid = *uid] { return resetAll(repository, uid); });
    } else {
      reset_->setOnPressedAsync({});
    }
  }
}

}  // namespace dorv::notifications
