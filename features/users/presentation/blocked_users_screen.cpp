/*
 * Shows the blocked users as a live list under an app bar. The screen watches the blocked ids, and
 * its refresh picks one of three bodies: a loader, an empty notice or a scrolling list. Within the
 * list a tile is kept per id from one refresh to the next, and each tile watches its own user for
 * name and photo. Pressing the button only starts the unblocking; the row leaves when a later
 * refresh no longer finds its id in the watched list.
 */
#include "features/users/presentation/blocked_users_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/internal/user_avatar.h"
#include "features/users/presentation/user_providers.h"
#include "platform/state/provider_container.h"

namespace dorv::users {

namespace {

// One blocked user: avatar, name and the unblock button.
class BlockedTile final : public platform::state::ConsumerWidget {
 public:
  explicit BlockedTile(QString uid, QWidget* parent = nullptr) : ConsumerWidget(parent), uid_(std::move(uid)) {
    setObjectName(QStringLiteral("blockedTile_") + uid_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    avatar_ = new internal::UserAvatar(22, 0.10, 16, this);
    row->addWidget(avatar_);
    name_ = new QLabel(this);
    // A display name is text typed by someone else; left to detect the format itself, the label
    // could render markup in it.
    name_->setTextFormat(Qt::PlainText);
    name_->setObjectName(QStringLiteral("blockedName"));
    QFont f = name_->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    name_->setFont(f);
    // With its width hint ignored, a long name cannot widen the row; the label takes what the
    // avatar and the button leave.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name_, 1);
    unblock_ = new QPushButton(core::l10nOf(this).unblockAction(), this);
    unblock_->setObjectName(QStringLiteral("unblockButton"));
    unblock_->setFlat(true);
    unblock_->setCursor(Qt::PointingHandCursor);
    // A click handler cannot await, so the task is detached. Without a container nothing happens.
    connect(unblock_, &QPushButton::clicked, this, [this] {
      platform::state::ProviderContainer* c = widgetRef().container();
      if (c) platform::async::detach(moderation::toggleBlockUser(this, *c, true, uid_));
    });
    row->addWidget(unblock_);
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::AppColorsX::col(this).card);
    // The row paints its own card, so the page shows through at the rounded corners.
    p.drawRoundedRect(rect(), 16, 16);
  }
  void resizeEvent(QResizeEvent* e) override {
    ConsumerWidget::resizeEvent(e);
    // Caps the button by the window's width so that a long label leaves room for the name: a
    // window 420 wide allows 159.
    if (window()) unblock_->setMaximumWidth(int(window()->width() * 0.38));
  }

 private:
  void refresh(platform::state::WidgetRef& ref) override {
    // The colours of the theme where the row stands (it is made before it joins the page).
    const core::AppColors colors = core::AppColorsX::col(this);
    name_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.text.name()));
    unblock_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; padding: 8px 12px; }")
            .arg(colors.accent.name()));
    const auto user = ref.watch(userByIdProvider(uid_));
    QString name;
    QString photo;
    if (const std::optional<AppUser>* u = user.valueOrNull(); u && *u) {
      name = (*u)->displayName.trimmed();
      photo = (*u)->photoUrl.value_or(QString());
    }
    // No name has two meanings. Once the watch has a value or an error, the user is missing or
    // nameless and the "gone" text stands in; before that the row is still loading and shows an
    // ellipsis.
    if (name.isEmpty())
      name = user.hasValue() || user.hasError() ? core::l10nOf(this).blockedUserGone() : QStringLiteral("…");
    name_->setText(name);
    avatar_->setUser(photo, internal::avatarInitial(name));
  }

  QString uid_;
  internal::UserAvatar* avatar_;
  QLabel* name_;
  QPushButton* unblock_;
};

}  // namespace

BlockedUsersScreen::BlockedUsersScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("blockedUsersScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("blockedUsersBar"));
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).blockedUsersTitle()); });
  bar->setBackFallback(QStringLiteral("/home"));
  bar_ = bar;
  root->addWidget(bar_);
}

void BlockedUsersScreen::refresh(platform::state::WidgetRef& ref) {
  // The automatic background fill uses the palette's Window colour, so the theme's colour has to
  // be put there again on each refresh.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
  setPalette(pal);
  const auto blocked = ref.watch(moderation::blockedUidsProvider);
  const QStringList* list = blocked.valueOrNull();
  // Loading means neither a list nor an error yet. An error that leaves no list shows the same
  // body as an empty list.
  const int state = !list && !blocked.hasError() ? 0 : (!list || list->isEmpty()) ? 1 : 2;
  shown_ = list ? *list : QStringList();
  auto* root = static_cast<QVBoxLayout*>(layout());
  // The body is rebuilt only when the kind of content changes, so a longer or shorter list keeps
  // its scroll area and tiles. state_ starts at -1, which makes the first refresh build one.
  if (state != state_) {
    state_ = state;
    if (body_) body_->deleteLater();
    // The tiles are children of the old list's content and die with it, so the pointers must be
    // forgotten here or a later refresh would use deleted widgets.
    tiles_.clear();
    scroll_ = nullptr;
    rows_ = nullptr;
    if (state == 0) {
      body_ = new QWidget(this);
      auto* l = new QVBoxLayout(body_);
      l->addWidget(new core::ClimberLoader(56, body_), 0, Qt::AlignCenter);
    } else if (state == 1) {
      body_ = new core::DorvEmptyState(
          QStringLiteral("block"), [](const l10n::AppLocalizations& t) { return t.blockedUsersEmpty(); }, this);
      body_->setObjectName(QStringLiteral("blockedUsersEmpty"));
    } else {
      scroll_ = new QScrollArea(this);
      scroll_->setObjectName(QStringLiteral("blockedUsersList"));
      scroll_->setWidgetResizable(true);
      scroll_->setFrameShape(QFrame::NoFrame);
      auto* content = new QWidget;
      content->setAutoFillBackground(false);
      rows_ = new QVBoxLayout(content);
      rows_->setSpacing(8);
      rows_->setContentsMargins(16, 8, 16, 32);
      new core::SidePadding(this, rows_, 760);
      // The stretch stays behind the tiles, which are inserted in front of it, and holds a short
      // list at the top.
      rows_->addStretch(1);
      scroll_->setWidget(content);
      scroll_->viewport()->setAutoFillBackground(false);
      body_ = scroll_;
    }
    root->addWidget(body_, 1);
  }
  if (state != 2) return;
  // Tiles whose id has left the list go first; erase returns the next entry, so the iterator
  // advances only in the other branch.
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (!shown_.contains(it.key())) {
      it.value()->deleteLater();
      it = tiles_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = 0; i < shown_.size(); ++i) {
    // A reference into the hash: a new id gets a null entry, and the assignment below stores the
    // tile in it.
    QWidget*& tile = tiles_[shown_[i]];
    if (!tile) tile = new BlockedTile(shown_[i]);
    // Inserting a tile that is already in the layout moves it, so rows follow the order of the
    // ids. A removed tile still waiting for deletion is pushed behind them.
    rows_->insertWidget(i, tile);
  }
}

}  // namespace dorv::users
