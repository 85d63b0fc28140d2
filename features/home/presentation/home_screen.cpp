/*
 * Builds the home screen and the full pages for latest routes, favourites and latest sends. The
 * home screen lays its sections in one scrolled column, with a frosted bar floating over its top.
 * refresh() reads the signed-in user, the refresh tick and the profile, swaps the sections built
 * for a user or tick that has changed, and sets the avatar, greeting, tier badge and bell.
 * Sections such as the running competitions watch their own providers and hide when they have
 * nothing to show. The full pages share one frame and reuse the home screen's list widgets with
 * other limits.
 */
#include "features/home/presentation/home_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/updater/app_update.h"
#include "core/updater/update_views.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/widgets/pinned_comp_card.h"
#include "features/holddetect/presentation/hold_module_widgets.h"
#include "features/home/presentation/home_cards.h"
#include "features/home/presentation/home_feeds.h"
#include "features/home/presentation/home_layout.h"
#include "features/home/presentation/home_neighbours.h"
#include "features/home/presentation/home_rules.h"
#include "features/home/presentation/home_sends.h"
#include "features/home/presentation/providers/shell_state_providers.h"
#include "features/users/presentation/user_providers.h"
#include "features/home/presentation/home_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"
#include "platform/ui/completion.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/scroll_view.h"

namespace dorv::home {

namespace {

constexpr int kAvatarSize = 36;
// What the bar keeps beside the greeting: its margins, the avatar, the supporter badge and the bell.
constexpr int kGreetingReserve = 180;
constexpr int kBelowBar = 8;
constexpr int kSectionGap = 16;
constexpr int kBottomSpace = 32;
// The home screen shows short samples; the full pages pass kSendsOnPage for the sends and no limit
// for routes and favourites.
constexpr int kSendsOnHome = 5;
constexpr int kSendsOnPage = 50;
constexpr int kRoutesOnHome = 3;
constexpr int kFavoritesOnHome = 3;
// Sections given "the side margin" follow homeSide of the view as it changes.
constexpr double kLiveSide = -1;

// The round avatar of the greeting: the photo, or a person icon.
class GreetingAvatar final : public core::KeyTapDetector {
 public:
  GreetingAvatar() {
    setObjectName(QStringLiteral("homeAvatar"));
    setFixedSize(kAvatarSize, kAvatarSize);
    setRingRadius(kAvatarSize / 2.0);
  }
  // Ending the lifetime first makes a load that is still waiting see a dead token and stop before
  // it touches the destroyed avatar.
  ~GreetingAvatar() override { lifetime_.end(); }
  void setPhotoUrl(const std::optional<QString>& url) {
    const QString next = url.value_or(QString());
    // The screen passes the URL on every refresh; an unchanged one must not drop the photo and
    // load it again.
    if (next == url_) return;
    url_ = next;
    // The old photo goes at once, so that the person icon, not the earlier picture, shows while
    // the new one loads or if it fails.
    photo_ = QImage();
    update();
    if (url_.isEmpty()) return;
    platform::async::detach(load(url_));
  }
  bool showsPhoto() const { return !photo_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    const QRectF box(0, 0, kAvatarSize, kAvatarSize);
    QPainterPath circle;
    circle.addEllipse(box);
    p.fillPath(circle, c.accent.lighter(170));
    if (!photo_.isNull()) {
      p.setClipPath(circle);
      core::paintImageFitted(p, box, photo_, core::ImageFit::cover);
      return;
    }
    p.setFont(core::materialIconFont(22));
    p.setPen(c.accent.darker(130));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("person"));
  }

 private:
  // Takes the URL by value, since the coroutine can go on after setPhotoUrl() has returned. The
  // token is checked after each wait, before a member is touched again: the avatar may be gone by
  // then.
  platform::async::Task<void> load(QString url) {
    const platform::async::AliveToken alive = lifetime_.token();
    core::ImageLoader* loader = co_await loader_.resolve(this, alive);
    if (!alive) co_return;
    try {
      platform::async::Task<QImage> loading = core::avatarImageProvider(url).load(*loader);
      QImage image = co_await loading;
      // A later setPhotoUrl() may have overtaken this load: with A asked for and then B, a late A
      // finds url_ at B and is dropped instead of covering B's photo.
      if (!alive || url != url_) co_return;
      photo_ = std::move(image);
      update();
    } catch (...) {
      // A failed photo leaves the circle without a picture.
    }
  }
  QString url_;
  QImage photo_;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

// The running competitions: a title and one pinned card each; nothing while none runs.
class RunningCompetitions final : public platform::state::ConsumerWidget {
 public:
  RunningCompetitions() { setObjectName(QStringLiteral("homeRunningCompetitions")); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override {
    if (!ref.container()) return;
    const auto all = ref.watch(competitions::activeCompetitionProvider);
    QList<competitions::CompetitionEntity> running;
    QStringList shown;
    if (const auto* list = all.valueOrNull())
      for (const auto& comp : *list)
        if (comp.status == competitions::CompetitionStatus::running) {
          running.append(comp);
          // Everything the card shows or decides by.
          shown.append(QStringList{comp.id, comp.name, comp.location, comp.photoUrl.value_or(QString()),
                                   comp.spectatorIds.join(QLatin1Char(',')), comp.creatorId,
                                   comp.coAuthorIds.join(QLatin1Char(','))}
                           .join(QLatin1Char('\n')));
        }
    // An empty list equals the initial shown_, so built_ is needed to let the first run through;
    // without it a section with nothing running would not be hidden at the start.
    if (shown == shown_ && built_) return;
    built_ = true;
    shown_ = shown;
    if (running.isEmpty()) {
      replaceSectionBody(this, body_, nullptr);
      return;
    }
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionTitle(QStringLiteral("homeCompetitionTitle"),
                                       [this] { return core::l10nOf(this).homeCompetitionTitle(); }));
    for (const auto& comp : running) column->addWidget(new HomeSideBox(new competitions::PinnedCompCard(comp)));
    replaceSectionBody(this, body_, holder);
  }

 private:
  QStringList shown_;  // the running competitions shown, by what their cards show
  QWidget* body_ = nullptr;
  bool built_ = false;
};

// The hold-module card within the side margin, unless the web download banner shows.
class HoldModuleSlot final : public platform::state::ConsumerWidget {
 public:
  HoldModuleSlot() { setObjectName(QStringLiteral("homeHoldModule")); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override {
    if (!ref.container()) return;
    const bool banner = ref.watch(core::webDownloadBannerVisibleProvider);
    // banner_ starts as false, so without built_ a first run with no banner would look unchanged
    // and the card would not be made.
    if (built_ && banner == banner_) return;
    built_ = true;
    banner_ = banner;
    replaceSectionBody(this, body_, banner ? nullptr : new HomeSideBox(new holddetect::HoldModuleCard));
  }

 private:
  QWidget* body_ = nullptr;
  bool built_ = false;
  bool banner_ = false;
};

QWidget* spacer(int height) {
  auto* space = new QWidget;
  space->setFixedHeight(height);
  return space;
}

QWidget* slot() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return holder;
}

// Puts `next` in the place of `current` in the page's column.
void replaceInColumn(QVBoxLayout* column, QWidget*& current, QWidget* next) {
  // replaceWidget hands the old layout item to the caller, who must delete it; the old widget
  // stays alive and is deleted separately. `current` has to be in this column, or `next` gets no
  // place in it.
  delete column->replaceWidget(current, next);
  delete current;
  current = next;
}

// A full page's frame: a standard bar with the title and the page's content below it.
QVBoxLayout* pageFrame(QWidget* page, const QString& name, std::function<QString()> title) {
  page->setObjectName(name);
  page->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), page);
  bar->setObjectName(name + QStringLiteral("Bar"));
  bar->setBackFallback(QStringLiteral("/home"));
  core::onLanguageChange(bar, [bar, title] { bar->setTitle(title()); });
  column->addWidget(bar);
  core::onThemeChange(page, [page] {
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(page).background);
    page->setPalette(pal);
  });
  return column;
}

}  // namespace

// ----- bell -----

HomeBellButton::HomeBellButton(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("homeBell"));
  setFixedSize(44, 44);
  icon_ = new QLabel(this);
  icon_->setFont(core::materialIconFont(26));
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setGeometry(0, 0, 44, 44);
  icon_->setText(QStringLiteral("notifications_none"));
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("homeBellBadge"));
  badge_->setAlignment(Qt::AlignCenter);
  badge_->hide();
  auto* tap = new core::KeyTapDetector(
      nullptr, [this] { pushFrom(this, QStringLiteral("/notifications")); }, this);
  tap->setObjectName(QStringLiteral("homeBellTap"));
  tap->setGeometry(0, 0, 44, 44);
  tap->setCursor(Qt::PointingHandCursor);
  tap->setRingRadius(22);
  core::onThemeChange(this, [this] {
    const core::AppColors c = core::AppColorsX::col(this);
    QPalette pal = icon_->palette();
    pal.setColor(QPalette::WindowText, c.text);
    icon_->setPalette(pal);
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px; font-size: 11px; "
                                         "font-weight: 700; padding: 0 4px; }")
                              .arg(QColor::fromRgba(kUnreadBadgeRed).name()));
  });
  core::onLanguageChange(this, [this, tap] {
    const QString tip = core::l10nOf(this).notifications();
    setToolTip(tip);
    tap->setToolTip(tip);
    tap->setAccessibleName(tip);
  });
}

// Asks isHidden, not isVisible: the badge would count as not visible while the screen around it is
// not shown, even when it has a label.
QString HomeBellButton::badgeText() const { return badge_->isHidden() ? QString() : badge_->text(); }

void HomeBellButton::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto items = ref.watch(userNotificationsProvider);
  int unread = 0;
  if (const auto* list = items.valueOrNull())
    for (const notifications::AppNotificationItem& n : *list)
      if (!n.read) ++unread;
  filled_ = unread > 0;
  icon_->setText(filled_ ? QStringLiteral("notifications") : QStringLiteral("notifications_none"));
  const std::optional<QString> label = bellBadgeLabel(unread);
  badge_->setVisible(label.has_value());
  if (label) {
    badge_->setText(*label);
    badge_->adjustSize();
    // At least as wide as its height of 18, so that a single digit sits in a circle (the corner
    // radius is 9). A label 12 wide gives w = 18 and x = 24, one 30 wide gives x = 12: the right
    // edge stays 2 from the button's edge.
    const int w = std::max(18, badge_->width());
    badge_->setGeometry(44 - w - 2, 4, w, 18);
    badge_->raise();
  }
}

// ----- home screen -----

HomeScreen::HomeScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("homeScreen"));
  setAutoFillBackground(true);

  scroll_ = new platform::ui::ScrollView(Qt::Vertical);
  scroll_->setObjectName(QStringLiteral("homeScroll"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("homeContent"));
  sections_ = new QVBoxLayout(content);
  sections_->setContentsMargins(0, 0, 0, kBottomSpace);
  sections_->setSpacing(kSectionGap);
  scroll_->setWidget(content);
  // The refresher fills the screen and holds the scroll view; the bar is made after it and lies on
  // top, so the content scrolls behind the bar.
  pull_ = new platform::ui::PullToRefresh(this);
  pull_->setObjectName(QStringLiteral("homeRefresh"));
  pull_->setScrollable(scroll_);
  // Starts the indicator below the bar; at the top edge the bar would cover it.
  pull_->setEdgeOffset(kToolbarHeight + kBelowBar);
  pull_->setRefreshAction([this] {
    // Reads the sign-in state again; the indicator does not wait for any data.
    if (platform::state::ProviderContainer* c = widgetRef().container()) c->invalidate(auth::authStateProvider);
    auto done = platform::ui::Completion::create();
    done->complete();
    return done;
  });

  bar_ = new core::FrostedAppBar(QString(), this);
  bar_->setObjectName(QStringLiteral("homeBar"));
  bar_->setToolbarHeight(kToolbarHeight);
  auto* title = new QWidget;
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(10);
  auto* avatar = new GreetingAvatar;
  avatar_ = avatar;
  titleRow->addWidget(avatar);
  greeting_ = core::themedLabel(19, QFont::Bold, &core::AppColors::text);
  greeting_->setObjectName(QStringLiteral("homeGreeting"));
  // Lets the bar squeeze the label below the width of its text; fitGreeting() cuts the text to the
  // room there is.
  greeting_->setMinimumWidth(1);
  titleRow->addWidget(greeting_);
  tierSlot_ = slot();
  titleRow->addWidget(tierSlot_);
  titleRow->addStretch(1);
  bar_->setTitleWidget(title);

  core::onThemeChange(this, [this] {
    const core::AppColors c = core::AppColorsX::col(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.background);
    setPalette(pal);
    pull_->setColours(c.accent, c.card);
  });
  // The greeting is put together in refresh(), so a new language only has to ask for another run.
  core::onLanguageChange(this, [this] {
    firstName_.clear();
    scheduleRefresh();
  });
  buildSections();
}

HomeScreen::~HomeScreen() { lifetime_.end(); }

QString HomeScreen::greetingText() const { return greeting_->text(); }

void HomeScreen::buildSections() {
  // The column adds kSectionGap after this spacer, so it is taken off here: with a toolbar of,
  // say, 64 the spacer is 64 + 8 - 16 = 56 high and the next section starts at 72, which is 8
  // below the bar.
  sections_->addWidget(spacer(kToolbarHeight + kBelowBar - kSectionGap));
  sections_->addWidget(new core::UpdateAvailableBanner);
  // The web download banner has nothing to show on the desktop: it takes no room at all.
  auto* webBanner = new core::WebDownloadBanner;
  webBanner->hide();
  sections_->addWidget(new HomeSideBox(new ReadableWidth(webBanner)));
  const double side = kLiveSide;
  sections_->addWidget(new ReadableWidth(new GettingStartedCard(side)));
  sections_->addWidget(new CoOrganizedCompsCard(side));
  // An empty widget that marks the place of the statistics; sends_ and feed_ below do the same for
  // their lists. They must be in the column before refresh() swaps them, as replaceInColumn()
  // looks for the old widget there.
  stats_ = new QWidget;
  sections_->addWidget(stats_);
  sections_->addWidget(new HomeWeekLine(side));
  sections_->addWidget(new HoldModuleSlot);
  sections_->addWidget(new RunningCompetitions);
  sections_->addWidget(
      new SectionTitle(QStringLiteral("homeLikedWallsTitle"), [this] { return core::l10nOf(this).homeLikedWalls(); }));
  sections_->addWidget(new LikedWallsRow);
  sections_->addWidget(new HomePollSection(side));
  sends_ = new QWidget;
  sections_->addWidget(sends_);
  sections_->addWidget(new SectionTitle(
      QStringLiteral("homeLatestRoutesTitle"), [this] { return core::l10nOf(this).homeLatestRoutes(); },
      [this] { pushFrom(this, QStringLiteral("/home-latest")); }));
  feed_ = new QWidget;
  sections_->addWidget(feed_);
  sections_->addWidget(new SectionTitle(
      QStringLiteral("homeMyFavoritesTitle"), [this] { return core::l10nOf(this).homeMyFavorites(); },
      [this] { pushFrom(this, QStringLiteral("/home-favorites")); }));
  sections_->addWidget(new FavoriteRoutesSection(kFavoritesOnHome, false));
  sections_->addWidget(new HomeProjectsSection);
  // Takes the height left over when few sections show, so that they stay at the top with even
  // gaps.
  sections_->addStretch(1);
}

// Builds the sends and the feed anew instead of telling them to reload, so nothing the old widgets
// had gathered is carried over. The other sections stay as they are.
void HomeScreen::replaceTickSections(int tick) {
  tick_ = tick;
  auto* sends = new HomeLatestSends(kSendsOnHome, false, [this]() -> QWidget* {
    return new SectionTitle(
        QStringLiteral("homeLatestSendsTitle"), [this] { return core::l10nOf(this).homeLatestSends(); },
        [this] { pushFrom(this, QStringLiteral("/home-sends")); });
  });
  sends->setProperty("homeKey", QStringLiteral("home-sends-%1").arg(tick));
  replaceInColumn(sections_, sends_, sends);
  auto* feed = new InfiniteRoutesFeed(kRoutesOnHome, false);
  feed->setProperty("homeKey", QStringLiteral("home-feed-%1").arg(tick));
  replaceInColumn(sections_, feed_, feed);
}

// uid_ must already hold the new user, as the statistics are built for that value.
void HomeScreen::replaceUserSections() { replaceInColumn(sections_, stats_, new CompactStats(uid_)); }

void HomeScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const int tick = ref.watch(homeRefreshTickProvider);
  const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
  // Other changes, such as a new profile name, leave the tick alone and so keep the two lists as
  // they are.
  if (tick != tick_) replaceTickSections(tick);
  // A signed-out user has no uid, which equals an empty uid_; userKnown_ lets the first run
  // through all the same, so that the statistics, the bar and the avatar are set up even without a
  // user.
  if (uid != uid_ || !userKnown_) {
    userKnown_ = true;
    uid_ = uid;
    replaceUserSections();
    // Cleared before the branch, so that it is null while nobody is signed in and does not point
    // at the button of an earlier user.
    bell_ = nullptr;
    if (uid_) {
      bell_ = new HomeBellButton;
      bar_->setActions({bell_});
    } else {
      bar_->setActions({});
    }
    auto* avatar = static_cast<GreetingAvatar*>(avatar_);
    if (uid_) {
      avatar->setOnTap([this] { goFrom(this, QStringLiteral("/profile")); });
      avatar->setCursor(Qt::PointingHandCursor);
    } else {
      avatar->setOnTap({});
      avatar->unsetCursor();
    }
  }
  std::optional<auth::AppUser> profile;
  bool profileKnown = false;
  if (uid_) {
    const auto doc = ref.watch(users::userByIdProvider(*uid_));
    // Two levels: a null pointer means that no value has arrived, an empty optional that one
    // arrived without a user. In both cases the greeting falls back to the sign-in data and no
    // tier badge shows.
    if (const std::optional<auth::AppUser>* v = doc.valueOrNull()) {
      profileKnown = true;
      profile = *v;
    }
  }
  // The photo comes from the sign-in user, not from the profile document, so it does not wait for
  // the profile.
  static_cast<GreetingAvatar*>(avatar_)->setPhotoUrl(user ? user->photoUrl : std::nullopt);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const std::optional<QString> profileName =
      profileKnown && profile ? std::optional<QString>(profile->displayName) : std::nullopt;
  const std::optional<QString> userName = user ? std::optional<QString>(user->firstName()) : std::nullopt;
  // A profile named "Anna Berg" gives "Anna"; before the profile arrives the sign-in user's first
  // name is used, and with neither the localized word for a climber.
  const QString first = greetingFirstName(profileName, userName, l.roleClimber());
  const QString text = l.homeGreeting() + QStringLiteral(", ") + first + QStringLiteral("!");
  greeting_->setToolTip(core::plainToolTip(text));
  // The label may hold a cut text, so the whole one is kept here; fitGreeting() starts from it and
  // can show more again when the screen gets wider.
  greeting_->setProperty("fullText", text);
  fitGreeting();
  firstName_ = first;
  std::optional<core::SupportTier> tier;
  if (profileKnown && profile)
    tier = core::supportTierForUser(
        profile->supportTierCents ? std::optional<int>(int(*profile->supportTierCents)) : std::nullopt,
        profile->supportTierId);
  // No tier gives an empty id, so losing the badge is a change like any other, while the same tier
  // on a later run leaves the badge alone.
  const QString tierId = tier ? tier->id : QString();
  if (tierId != shownTier_) {
    shownTier_ = tierId;
    QWidget* old = nullptr;
    // takeAt passes the item to the caller, and deleting an item does not delete its widget, so
    // both are deleted here.
    while (QLayoutItem* item = tierSlot_->layout()->takeAt(0)) {
      old = item->widget();
      delete old;
      delete item;
    }
    if (tier) {
      auto* badge = new core::SupportTierBadge(*tier, 20);
      badge->setObjectName(QStringLiteral("homeTierBadge"));
      tierSlot_->layout()->addWidget(badge);
    }
  }
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // These two are placed by hand: the scrolled part takes the whole area and the bar is laid over
  // its top, raised so that the page does not cover it. The greeting is cut anew, as its room
  // follows the width.
  pull_->setGeometry(rect());
  bar_->setGeometry(0, 0, width(), bar_->preferredHeight());
  bar_->raise();
  fitGreeting();
}

void HomeScreen::fitGreeting() {
  // One line, cut with an ellipsis: the room of the bar beside the avatar, the badge and the bell.
  const QString full = greeting_->property("fullText").toString();
  // A width of 400 leaves 400 - 180 = 220; a very narrow screen, say 200 wide, gets 40 instead of
  // 20, and the room cannot turn negative before the first layout.
  const int room = std::max(40, width() - kGreetingReserve);
  greeting_->setText(greeting_->fontMetrics().elidedText(full, Qt::ElideRight, room));
}

// ----- full pages -----

HomeLatestRoutesScreen::HomeLatestRoutesScreen(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = pageFrame(this, QStringLiteral("homeLatestRoutesScreen"),
                                  [this] { return core::l10nOf(this).homeLatestRoutes(); });
  // The feed is its own lazily built list, scrollable whatever its length.
  column->addWidget(new InfiniteRoutesFeed(std::nullopt, true), 1);
}

HomeFavoriteRoutesScreen::HomeFavoriteRoutesScreen(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = pageFrame(this, QStringLiteral("homeFavoriteRoutesScreen"),
                                  [this] { return core::l10nOf(this).homeMyFavorites(); });
  // The favourites section is put in a scroll view by the page; the latest routes page needs none,
  // as its feed scrolls by itself.
  auto* scroll = new platform::ui::ScrollView(Qt::Vertical);
  scroll->setObjectName(QStringLiteral("homeFavoritesScroll"));
  auto* content = new QWidget;
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 12, 0, 24);
  inner->addWidget(new FavoriteRoutesSection(std::nullopt, true));
  // Takes the spare height, so that a short list stays at the top instead of being stretched over
  // the page.
  inner->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
}

HomeLatestSendsScreen::HomeLatestSendsScreen(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column =
      pageFrame(this, QStringLiteral("homeLatestSendsScreen"), [this] { return core::l10nOf(this).homeLatestSends(); });
  auto* scroll = new platform::ui::ScrollView(Qt::Vertical);
  scroll->setObjectName(QStringLiteral("homeSendsScroll"));
  auto* content = new QWidget;
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 12, 0, 24);
  // The same widget as on the home screen, with 50 as its count instead of 5 and no title maker,
  // since the bar already carries the title.
  inner->addWidget(new HomeLatestSends(kSendsOnPage, true));
  inner->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
}

}  // namespace dorv::home
