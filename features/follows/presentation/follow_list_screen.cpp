/*
 * Builds the page that lists who follows a user, or whom that user follows, one row per person.
 * FollowListScreen::refresh() watches the ids and the moderation shield, drops hidden users and
 * swaps the body of pages_ between "loading", "empty" and "list". A UserTile gets just an id; it
 * watches that user itself, redraws its row on a change and holds a compact FollowButton. listed_
 * records the ids behind the list on show, so that an update with the same ids leaves the tiles in
 * place.
 */
#include "features/follows/presentation/follow_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/network_images.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/presentation/follow_button.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/user_providers.h"
#include "features/follows/presentation/follows_style.h"
#include "l10n/app_localizations.h"
#include "platform/ui/scroll_view.h"

namespace dorv::follows {

namespace {

// The presence dot after a name: green while online, else muted.
class OnlineDot final : public QWidget {
 public:
  // The state is fixed at construction; a change of presence brings a new dot, since the tile
  // rebuilds its row.
  explicit OnlineDot(bool online) : online_(online) {
    setObjectName(online ? QStringLiteral("onlineDotOn") : QStringLiteral("onlineDotOff"));
    setFixedSize(8, 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(online_ ? QColor::fromRgba(kOnlineGreen) : core::AppColorsX::col(this).textMuted);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  bool online_;
};

// One listed user; empty (zero height) when the user does not exist or cannot be read.
class UserTile final : public platform::state::ConsumerWidget {
 public:
  explicit UserTile(QString uid) : uid_(std::move(uid)) {
    setObjectName(QStringLiteral("followTile_") + uid_);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 10, 16, 10);
    row_->setSpacing(12);
  }

 protected:
  void refresh(platform::state::WidgetRef& ref) override {
    if (!ref.container()) return;
    const auto user = ref.watch(users::userByIdProvider(uid_));
    // The row is rebuilt from nothing at each refresh. shown_ stays false until a user is found,
    // so a tap on a placeholder or an empty tile opens nothing.
    core::emptyLayout(row_);
    shown_ = false;
    // A reload that still has a value skips the placeholder, so a known user does not fall back to
    // dots.
    if (user.isLoading() && !user.hasValue()) {
      row_->setContentsMargins(16, 10, 16, 10);
      row_->addWidget(core::personAvatar(QStringLiteral(" "), QString(), 0.12));
      QLabel* dots = core::themedLabel(15, QFont::DemiBold, &core::AppColors::textMuted);
      dots->setText(QStringLiteral("..."));
      row_->addWidget(dots, 1);
      return;
    }
    // Nobody to show comes in two forms: an error gives a null pointer, a user that does not exist
    // an empty optional. Both collapse the tile.
    const std::optional<auth::AppUser>* found = user.hasError() ? nullptr : user.valueOrNull();
    if (!found || !*found) {
      // The margins must go too, otherwise the empty tile would still take 10 + 10 = 20 px of
      // height.
      row_->setContentsMargins(0, 0, 0, 0);
      return;
    }
    const auth::AppUser& u = **found;
    shown_ = true;
    row_->setContentsMargins(16, 10, 16, 10);
    row_->addWidget(new core::ClickableUserAvatar(uid_, 22));
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel* name = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
    name->setObjectName(QStringLiteral("followTileName"));
    name->setText(core::CensorContext::censor(this, u.displayName));
    // By default a one-line label asks for the width of its whole text; a minimum of 20 px lets
    // the layout squeeze it so that elide() can cut it.
    name->setMinimumWidth(20);
    first->addWidget(name, 0);
    std::optional<int> cents;
    if (u.supportTierCents) cents = int(*u.supportTierCents);
    if (const std::optional<core::SupportTier> tier = core::supportTierForUser(cents, u.supportTierId)) {
      auto* badge = new core::SupportTierBadge(*tier, 14);
      badge->setFixedSize(14, 14);
      first->addWidget(badge);
    }
    const bool online = u.currentlyOnline();
    first->addWidget(new OnlineDot(online));
    first->addStretch(1);
    column->addLayout(first);
    // Trimmed before the test, so a bio of blanks counts as empty and the presence line takes its
    // place.
    const QString bio = core::CensorContext::censor(this, u.bio.value_or(QString()).trimmed());
    QLabel* second = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
    second->setObjectName(QStringLiteral("followTileLine"));
    if (!bio.isEmpty()) {
      second->setText(bio);
    } else {
      const l10n::AppLocalizations& l = core::l10nOf(this);
      second->setText(online ? l.presenceOnline() : l.presenceOffline());
      // Darker than the dot's green so that the text keeps its contrast on both themes' backgrounds.
      if (online)
        second->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColorsX::col(this).success.name()));
      else
        second->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColorsX::col(this).textSecondary.name()));
    }
    second->setMinimumWidth(20);
    column->addWidget(second);
    row_->addWidget(texts, 1);
    row_->addWidget(new FollowButton(uid_, true));
    elide(name);
    elide(second);
  }
  void resizeEvent(QResizeEvent* e) override {
    ConsumerWidget::resizeEvent(e);
    // Where the text is cut depends on the width, so a resize cuts the labels again from their
    // full text.
    for (QLabel* label : findChildren<QLabel*>()) elide(label);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (shown_ && e->button() == Qt::LeftButton) core::openUserPage(this, uid_);
  }

 private:
  // One line, cut with an ellipsis.
  static void elide(QLabel* label) {
    if (!label) return;
    // The uncut text is saved at the first call. Without it, an already cut label would be the
    // source of the next cut and could not grow back when the tile widens. It is saved once, so a
    // label given other text later would return to the old one; refresh() makes new labels
    // instead.
    if (!label->property("fullText").isValid()) label->setProperty("fullText", label->text());
    const QString full = label->property("fullText").toString();
    const int width = std::max(20, label->width());
    label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, width));
  }
  QString uid_;
  QHBoxLayout* row_;
  bool shown_ = false;
};

}  // namespace

FollowListScreen::FollowListScreen(QString userId, FollowListMode mode, QWidget* parent)
    : ConsumerWidget(parent), userId_(std::move(userId)), mode_(mode) {
  setObjectName(QStringLiteral("followListScreen"));
  // As a child widget the screen paints its palette's Window colour, set in the theme callback
  // below, only with this on.
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setObjectName(QStringLiteral("followListBar"));
  bar->setBackFallback(QStringLiteral("/home"));
  core::onLanguageChange(bar, [this, bar] {
    const l10n::AppLocalizations& l = core::l10nOf(bar);
    bar->setTitle(mode_ == FollowListMode::followers ? l.followers() : l.following());
  });
  column->addWidget(bar);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  // Stays until refresh() gets ids or an error.
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

QString FollowListScreen::state() const { return pages_->state(); }

void FollowListScreen::showEmpty() {
  // Cleared even if the empty view is already up, so that listed_ does not outlast the list it
  // describes.
  listed_.clear();
  if (pages_->state() == QStringLiteral("empty")) return;
  const bool followers = mode_ == FollowListMode::followers;
  const core::LocalText text =
      followers ? core::LocalText([](const l10n::AppLocalizations& l) { return l.noFollowersEmpty(); })
                : core::LocalText([](const l10n::AppLocalizations& l) { return l.noFollowingEmpty(); });
  pages_->showBody(QStringLiteral("empty"),
                   core::centredEmptyView(followers ? QStringLiteral("group") : QStringLiteral("person_search"),
                                          QStringLiteral("followListEmpty"), text));
}

void FollowListScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto ids =
      ref.watch(mode_ == FollowListMode::followers ? followerIdsProvider(userId_) : followingIdsProvider(userId_));
  const moderation::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  if (ids.hasError()) {
    showEmpty();
    return;
  }
  const QStringList* value = ids.valueOrNull();
  // Nothing has arrived yet: the body stays as it is, at first the loader.
  if (!value) return;
  QStringList shown;
  for (const QString& id : *value)
    if (!shield.hidesUser(id)) shown.append(id);
  // Tested after the filter, so a list of two hidden users counts as empty.
  if (shown.isEmpty()) {
    showEmpty();
    return;
  }
  // Order counts in this comparison: a, b against b, a rebuilds the list. An equal list keeps its
  // tiles and with them the scroll position.
  if (shown == listed_ && pages_->state() == QStringLiteral("list")) return;
  listed_ = shown;
  auto* scroll = new platform::ui::ScrollView;
  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  // Each tile brings a 16 px margin of its own, so the page's padding is reduced by that: 40 gives
  // 24 here and 40 in all, while 10 gives 0, not -6.
  const int side = std::max(0, int(core::contentSidePadding(this)) - 16);
  list->setContentsMargins(side, 8, side, 8);
  list->setSpacing(0);
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (i > 0) list->addWidget(core::indentedDivider(72));
    list->addWidget(new UserTile(shown[i]));
  }
  // Takes up the spare height, so that a short list keeps its tiles together at the top.
  list->addStretch(1);
  scroll->setWidget(content);
  pages_->showBody(QStringLiteral("list"), scroll);
}

}  // namespace dorv::follows
