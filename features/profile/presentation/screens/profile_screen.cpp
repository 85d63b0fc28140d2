/*
 * Builds the profile page: an app bar with a QR and a log-out button, a tab bar under it, and a
 * stack of pages whose index equals the tab index. The constructor fills the stack with
 * placeholders and swaps in the three pages that take no user; refresh() watches the signed-in
 * user and swaps in the other two. A tab choice goes through the tab bar, whose change signal then
 * moves the stack. Log-out and the delayed clean-up can come due after the screen is gone, so both
 * check a token that the destructor ends.
 */
#include "features/profile/presentation/screens/profile_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/services/orphan_cleanup_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/friends/presentation/friend_qr_sheet.h"
#include "features/invites/presentation/meetup_cards.h"
#include "features/profile/presentation/dorv_tab.h"
#include "features/profile/presentation/my_routes_tab.h"
#include "features/profile/presentation/profile_overview.h"
#include "l10n/app_localizations.h"
#include "platform/async/frame_hooks.h"
#include "platform/docdb/client/database.h"
#include "platform/state/provider_container.h"
#include "platform/ui/tab_bar.h"

namespace dorv::profile {

using platform::async::Task;

namespace {

constexpr int kTabBarHeight = 48;
constexpr int kTabLabelPixels = 14;

// The icon name is set as the button's text, and the icon font draws it as a glyph, so the tooltip
// carries the readable label and follows the language.
QPushButton* appBarAction(const QString& icon, const QString& name, core::LocalText tooltip) {
  auto* button = new QPushButton(icon);
  button->setObjectName(name);
  button->setFont(core::materialIconFont(22));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  core::onLanguageChange(button, [button, tooltip] { button->setToolTip(tooltip(core::l10nOf(button))); });
  core::setThemedStyleSheet(button, [](const core::AppTheme& t) {
    return QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }").arg(t.colors.text.name());
  });
  return button;
}

}  // namespace

IsticTab::IsticTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("profileIsticTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  QLabel* note = core::themedLabel(15, QFont::Normal, &core::AppColors::textSecondary);
  note->setObjectName(QStringLiteral("profileSupportMobileOnly"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  core::bindText(note, [](const l10n::AppLocalizations& l) { return l.profileSupportMobileOnly(); });
  // Equal stretches above and below keep the note vertically centred at any height.
  column->addStretch(1);
  column->addWidget(note);
  column->addStretch(1);
}

ProfileScreen::ProfileScreen(int initialTab, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("profileScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("profileAppBar"));
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).profileTitle()); });
  QPushButton* qr = appBarAction(QStringLiteral("qr_code"), QStringLiteral("profileFriendQr"),
                                 [](const l10n::AppLocalizations& l) { return l.friendQrTitle(); });
  connect(qr, &QPushButton::clicked, this, [this] { platform::async::detach(friends::showFriendQrSheet(this)); });
  QPushButton* out = appBarAction(QStringLiteral("logout"), QStringLiteral("profileLogOut"),
                                  [](const l10n::AppLocalizations& l) { return l.logOut(); });
  connect(out, &QPushButton::clicked, this, [this] { platform::async::detach(logOut()); });
  bar->setActions({qr, out});

  tabs_ = new platform::ui::TabBar;
  tabs_->setObjectName(QStringLiteral("profileTabBar"));
  // The labels' natural width must not dictate the width of the window; the bar takes what it is
  // given and fitTabLabels() shrinks the text instead.
  tabs_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  tabs_->setMinimumWidth(0);
  core::onLanguageChange(tabs_, [this] {
    const l10n::AppLocalizations& t = core::l10nOf(tabs_);
    // The order here is the page order in the stack, and fitTabLabels() measures the same five
    // labels, so a change to one list has to be made in all three places.
    tabs_->setTabs(
        {t.profileOverview(), t.profileMyRoutes(), t.profileSentRoutes(), t.safety_section(), t.profileDorv()});
    // Another language brings labels of other widths, so the font size is worked out again.
    fitTabLabels();
  });
  core::onThemeChange(tabs_, [this] {
    const core::AppColors c = core::AppColorsX::col(tabs_);
    tabs_->setColours(c.accent, c.textSecondary, QColor::fromRgba(core::kBrandBlue));
  });
  tabsHolder_ = new QWidget;
  auto* tabsRow = new QHBoxLayout(tabsHolder_);
  tabsRow->setContentsMargins(0, 0, 0, 0);
  tabsRow->addWidget(tabs_);
  bar->setBottom(tabsHolder_, kTabBarHeight);
  root->addWidget(bar);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("profilePages"));
  // Placeholders make every index valid from the start, so pages 0 and 1 can be filled later by
  // refresh() without shifting the others.
  for (int i = 0; i < kTabCount; ++i) pages_->addWidget(new QWidget);
  // Inserting first pushes the old page to index + 1, and it is then removed by pointer.
  // removeWidget() only detaches a page, hence the separate deleteLater().
  auto replace = [this](int index, QWidget* page) {
    QWidget* old = pages_->widget(index);
    pages_->insertWidget(index, page);
    pages_->removeWidget(old);
    old->deleteLater();
  };
  replace(2, new ProfileSentRoutesTab);
  replace(3, new IsticTab);
  replace(4, new DorvTab);
  root->addWidget(pages_, 1);
  connect(tabs_, &platform::ui::TabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
  // An initial tab out of range is clamped, so -1 opens the first tab.
  tabs_->setCurrentIndex(std::clamp(initialTab, 0, kTabCount - 1));
  // Set directly as well, because the signal may not fire when the tab bar already stands on the
  // wanted index.
  pages_->setCurrentIndex(tabs_->currentIndex());

  // The clean-up waits for the first frame and nothing waits for it.
  const platform::async::AliveToken alive = lifetime_.token();
  // The callback may run after the screen is destroyed, so it tests the token before it touches
  // any member.
  platform::async::frameHooks().addPostFrameCallback([this, alive] {
    if (alive) platform::async::detach(runSilentCleanup());
  });
}

ProfileScreen::~ProfileScreen() { lifetime_.end(); }

int ProfileScreen::currentTab() const { return tabs_->currentIndex(); }

void ProfileScreen::setCurrentTab(int index) { tabs_->setCurrentIndex(std::clamp(index, 0, kTabCount - 1)); }

QWidget* ProfileScreen::tabPage(int index) const { return pages_->widget(index); }

void ProfileScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // Watching, rather than reading once, makes refresh() run again when the user changes.
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  placeOverview(user);
  placeMyRoutes(user ? user->uid : QString());
}

void ProfileScreen::placeOverview(const std::optional<auth::AppUser>& user) {
  // The outer optional means "nothing placed yet" and the inner one "no user", so the first call
  // builds a page even when nobody is signed in. Later calls rebuild only when the user differs.
  if (overviewUser_ && *overviewUser_ == user) return;
  overviewUser_ = user;
  OverviewPlacements placements;
  placements.showSends = [this] { tabs_->setCurrentIndex(2); };
  placements.meetups = [](const QString& uid) -> QWidget* { return new invites::UserMeetupsSection(uid); };
  auto* overview = new ProfileOverviewTab(user, std::move(placements));
  QWidget* old = pages_->widget(0);
  // Swapping page 0 can move the stack's current index, so it is remembered here and restored at
  // the end to keep the visitor on the same tab.
  const int current = pages_->currentIndex();
  pages_->insertWidget(0, overview);
  pages_->removeWidget(old);
  old->deleteLater();
  pages_->setCurrentIndex(current);
}

void ProfileScreen::placeMyRoutes(const QString& uid) {
  // A change of user rebuilds the whole session; only the first uid (after loading) counts.
  if (routesUid_ && (*routesUid_ == uid || !routesUid_->isEmpty())) return;
  routesUid_ = uid;
  QWidget* old = pages_->widget(1);
  const int current = pages_->currentIndex();
  pages_->insertWidget(1, new MyRoutesTab(uid));
  pages_->removeWidget(old);
  old->deleteLater();
  pages_->setCurrentIndex(current);
}

void ProfileScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Wide windows inset the tab bar like the content below it; narrow ones give it the full width.
  const int side = core::Adaptive::isWide(this) ? int(core::contentSidePadding(this)) : 0;
  tabsHolder_->layout()->setContentsMargins(side, 0, side, 0);
  fitTabLabels();
}

void ProfileScreen::fitTabLabels() {
  // Each label stays on one line, scaled down when it is wider than its tab.
  QFont f = tabs_->font();
  // Measuring starts from the full size, not the size now shown, so repeated resizes don't shrink
  // the text step by step and it can grow back.
  f.setPixelSize(kTabLabelPixels);
  f.setWeight(QFont::DemiBold);
  const int side = core::Adaptive::isWide(this) ? int(core::contentSidePadding(this)) : 0;
  // At width 400 without an inset, five tabs get 400 / 5 - 8 = 72 pixels each. A very small width
  // makes this negative, which the check below catches.
  const double tabWidth = double(std::max(0, width() - 2 * side)) / kTabCount - 8;
  const QFontMetricsF metrics(f);
  double widest = 0;
  const l10n::AppLocalizations& t = core::l10nOf(tabs_);
  for (const QString& label :
       {t.profileOverview(), t.profileMyRoutes(), t.profileSentRoutes(), t.safety_section(), t.profileDorv()})
    widest = std::max(widest, metrics.horizontalAdvance(label));
  double px = kTabLabelPixels;
  // One size serves all the labels, set by the widest and never under 8. If that label measures 96
  // against 72, the size is 14 * 72 / 96 = 10.5, cut to 10.
  if (widest > tabWidth && widest > 0 && tabWidth > 0) px = std::max(8.0, kTabLabelPixels * tabWidth / widest);
  QFont shown = tabs_->font();
  shown.setPixelSize(int(px));
  tabs_->setFont(shown);
}

Task<void> ProfileScreen::logOut() {
  // Taken before the first wait, since the screen may be destroyed while the dialog is open.
  const platform::async::AliveToken alive = lifetime_.token();
  core::ConfirmOptions options;
  options.icon = QStringLiteral("logout");
  options.texts = [](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = l.logOut();
    o.confirmLabel = l.logOut();
    o.body = l.logOut() + QStringLiteral("?");
  };
  Task<bool> asking = core::showDorvConfirm(this, options);
  const bool yes = co_await asking;
  if (!yes || !alive) co_return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  const std::shared_ptr<auth::AuthRepository> repository = c->read(auth::authRepositoryProvider);
  if (!repository) co_return;
  // The lambda holds its own shared pointer, so the repository lasts as long as the sign-out needs
  // it.
  Task<void> signingOut = core::signOutWithScreen(this, [repository] { return repository->signOut(); });
  co_await signingOut;
}

Task<void> ProfileScreen::runSilentCleanup() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  // Read once without subscribing: a later change of user does not start another clean-up.
  const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
  platform::docdb::Database* db = c->read(core::databaseProvider);
  if (!user || !db) co_return;
  // Counts clean-ups started, including those that then fail. It comes before the wait, after
  // which no member is used.
  ++cleanups_;
  try {
    // The service lives in the coroutine's frame, so it outlasts the wait on the task it started.
    core::OrphanCleanupServiceUser cleanup(*db);
    Task<core::CleanupResult> cleaning = cleanup.cleanForUser(user->uid);
    co_await cleaning;
  } catch (...) {
    // Silent: a failed clean-up shows nothing.
  }
}

}  // namespace dorv::profile
