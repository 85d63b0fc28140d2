#include "features/users/presentation/users_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "core/analytics/analytics.h"
#include "core/moderation/profanity_setting.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/text_styles.h"
#include "core/localization/language_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/router/app_router.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/internal/user_avatar.h"
#include "features/users/presentation/user_providers.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"

namespace dorv::users {

namespace {

// The month's own name (as in a calendar heading) and the year.
QString monthAndYear(const QLocale& locale, const QDate& date) {
  if (!date.isValid()) return QString();
  return locale.standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') + QString::number(date.year());
}

bool matches(const AppUser& user, const QString& q) {
  return user.displayName.toLower().contains(q) || user.email.toLower().contains(q);
}

// One climber: avatar (with the supporter badge), name, member since, chevron; a tap opens them.
class UserTile final : public QWidget {
 public:
  UserTile(const AppUser& user, QWidget* context, std::function<void()> open) : open_(std::move(open)) {
    setObjectName(QStringLiteral("userTile_") + user.uid);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(14);
    const std::optional<core::SupportTier> tier =
        core::supportTierForUser(user.supportTierCents ? std::optional<int>(int(*user.supportTierCents)) : std::nullopt,
                                 user.supportTierId);
    auto* avatarBox = new QWidget(this);
    avatarBox->setFixedSize(52, 52);
    auto* avatar = new internal::UserAvatar(24, 0.10, 18, avatarBox);
    avatar->move(2, 2);
    avatar->setUser(user.photoUrl.value_or(QString()), internal::avatarInitial(user.displayName.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)));
    if (tier) (new core::SupportTierBadge(*tier, 16, avatarBox))->move(0, 0);
    row->addWidget(avatarBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    name_ = new QLabel(core::CensorContext::censor(context, user.displayName));
    name_->setObjectName(QStringLiteral("userName"));
    QFont nf = name_->font();
    nf.setPixelSize(16);
    nf.setWeight(QFont::DemiBold);
    name_->setFont(nf);
    core::followTextColour(name_, &core::AppColors::text);
    nameRow->addWidget(name_, 0);
    if (tier) nameRow->addWidget(new core::SupportTierBadge(*tier, 16, this));
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto* joined = new QLabel;
    joined->setObjectName(QStringLiteral("userJoined"));
    QFont jf = joined->font();
    jf.setPixelSize(12);
    joined->setFont(jf);
    core::followTextColour(joined, &core::AppColors::textMuted);
    core::onLanguageChange(joined, [joined, created = user.createdAt.date()] {
      const l10n::AppLocalizations& l = core::l10nOf(joined);
      joined->setText(l.profileJoined() + QLatin1Char(' ') + monthAndYear(QLocale(l.localeName()), created));
    });
    texts->addWidget(joined);
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(QStringLiteral("chevron_right"));
    chevron->setFont(core::materialIconFont(22));
    core::followTextColour(chevron, &core::AppColors::textMuted);
    row->addWidget(chevron);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::AppColorsX::col(this).card);
    p.drawRoundedRect(rect(), 16, 16);
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (open_) open_();
  }

 private:
  std::function<void()> open_;
  QLabel* name_;
};

}  // namespace

QList<AppUser> filterUsers(const QList<AppUser>& directory, const QList<AppUser>& remote, const QString& query) {
  if (query.isEmpty()) return directory;
  const QString q = query.toLower();
  QList<AppUser> out;
  QHash<QString, qsizetype> at;
  for (const AppUser& user : directory) {
    if (!matches(user, q)) continue;
    if (const auto it = at.constFind(user.uid); it != at.constEnd()) {
      out[*it] = user;  // a later copy replaces the earlier one in its place
    } else {
      at.insert(user.uid, out.size());
      out.append(user);
    }
  }
  for (const AppUser& user : remote)
    if (matches(user, q) && !at.contains(user.uid)) {
      at.insert(user.uid, out.size());
      out.append(user);
    }
  std::stable_sort(out.begin(), out.end(), [](const AppUser& a, const AppUser& b) {
    return a.displayName.toLower() < b.displayName.toLower();  // UTF-16 code units
  });
  return out;
}

UsersScreen::UsersScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("usersScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("usersBar"));
  auto* band = new QWidget;
  auto* bandRow = new QHBoxLayout(band);
  bandRow->setContentsMargins(16, 0, 16, 8);
  search_ = new QLineEdit(band);
  search_->setObjectName(QStringLiteral("usersSearch"));
  QFont sf = search_->font();
  sf.setPixelSize(16);
  search_->setFont(sf);
  core::dorvSearchDecoration(search_, QString(), [this] {
    search_->clear();
    setQuery(QString());
  });
  core::onLanguageChange(this, [this, bar] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    bar->setTitle(l.usersTitle());
    search_->setPlaceholderText(l.usersSearch());
  });
  bandRow->addWidget(search_);
  bar->setBottom(band, 60);
  root->addWidget(bar);
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { onText(t); });

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  loader_ = new QWidget;
  (new QVBoxLayout(loader_))->addWidget(new core::ClimberLoader(56, loader_), 0, Qt::AlignCenter);
  stack_->addWidget(loader_);
  errorHolder_ = new QWidget;
  new QVBoxLayout(errorHolder_);
  stack_->addWidget(errorHolder_);
  empty_ = new QLabel;
  empty_->setObjectName(QStringLiteral("usersEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  stack_->addWidget(empty_);
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("usersList"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  rows_ = new QVBoxLayout(content);
  rows_->setSpacing(10);
  rows_->addStretch(1);
  scroll_->setWidget(content);
  stack_->addWidget(scroll_);
  root->addWidget(body, 1);
}

UsersScreen::~UsersScreen() { debounce_.cancel(); }

QStringList UsersScreen::listedUids() const {
  QStringList uids;
  for (const AppUser& u : shown_) uids.append(u.uid);
  return uids;
}

void UsersScreen::onText(const QString& text) {
  if (query_.isEmpty() && !text.isEmpty()) core::Analytics::instance().track(QStringLiteral("search"), QStringLiteral("users"));
  setQuery(text);
}

void UsersScreen::setQuery(const QString& text) {
  query_ = text;
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  // Cancelled with the screen, so a late tick finds nothing to change.
  debounce_ = platform::async::ScopedTimer(scheduler, scheduler.after(std::chrono::milliseconds(kDebounceMs), [this, text] {
                                              searchQuery_ = text.trimmed();
                                              scheduleRefresh();
                                            }));
  scheduleRefresh();
}

void UsersScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // The screen is made before it joins the page; the theme's colours are known from here on.
  const core::AppColors colors = core::AppColorsX::col(this);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colors.background);
  setPalette(pal);
  empty_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(colors.textSecondary.name()));
  const auto directory = ref.watch(allUsersProvider);
  if (!directory.hasValue()) {
    if (directory.hasError()) {
      QLayoutItem* old = errorHolder_->layout()->takeAt(0);
      if (old) {
        delete old->widget();
        delete old;
      }
      errorHolder_->layout()->addWidget(new core::AsyncErrorView(directory.error()));
      stack_->setCurrentWidget(errorHolder_);
    } else {
      stack_->setCurrentWidget(loader_);
    }
    return;
  }
  QList<AppUser> remote;
  if (searchQuery_.size() >= 2) {
    const auto found = ref.watch(usersSearchProvider(searchQuery_));
    if (const QList<AppUser>* r = found.valueOrNull(); r && !found.isLoading()) remote = *r;
  }
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  QList<AppUser> list;
  for (const AppUser& user : filterUsers(*directory.valueOrNull(), remote, query_))
    if (!shield.hiddenUids().contains(user.uid)) list.append(user);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (list.isEmpty()) {
    shown_.clear();
    empty_->setText(query_.isEmpty() ? l.usersNone() : l.usersNoResult(query_));
    stack_->setCurrentWidget(empty_);
    return;
  }
  stack_->setCurrentWidget(scroll_);
  if (list == shown_) return;
  shown_ = list;
  while (rows_->count() > 1) {
    QLayoutItem* item = rows_->takeAt(0);
    delete item->widget();
    delete item;
  }
  const int side = int(core::contentSidePadding(this));
  rows_->setContentsMargins(side, 8, side, 100);
  platform::state::ProviderContainer* c = ref.container();
  for (int i = 0; i < list.size(); ++i) {
    const QString uid = list[i].uid;
    rows_->insertWidget(i, new UserTile(list[i], this, [c, uid] {
      c->read(core::routerProvider)->push(QStringLiteral("/users/") + uid);
    }));
  }
}

}  // namespace dorv::users
