/*
 * Builds what a climber sees of their own climbing: a scrolled overview page, a tile that opens a
 * sheet of projects in progress, and a list of sent routes. Each refreshing widget watches its
 * providers, reduces the result to a text key or a state number, and returns early when that
 * equals the one it last showed. A change of language or theme must therefore reset that memory
 * before it asks for a refresh. Hiding a project runs from a row's button through a confirmation
 * into the set of dismissed routes, which both the overview and the open sheet watch, so both drop
 * the route by themselves.
 */
#include "features/profile/presentation/profile_overview.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/auth/user_role.h"
#include "core/grade/grade_format.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/dismissed_routes_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/grade_scale_toggle.h"
#include "core/widgets/material_icon.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/outdoor/presentation/widgets/climb_scope.h"
#include "features/profile/domain/profile_contact.h"
#include "features/profile/presentation/internal/route_rows.h"
#include "features/profile/presentation/profile_charts.h"
#include "features/profile/presentation/profile_contacts.h"
#include "features/profile/presentation/profile_hero.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/profile/presentation/route_lists.h"
#include "features/profile/presentation/sent_route_item.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/users/domain/profile_stats.h"
#include "features/users/presentation/user_providers.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "platform/async/task.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/scroll_view.h"

namespace dorv::profile {

using routes::RouteStat;

namespace {

// Plain text is set because a QLabel otherwise guesses the format, and a route or wall name
// containing markup would be rendered instead of shown. Labels wrap by default; callers switch
// that off where a figure or a name has to stay on one line.
QLabel* text(const QString& value, int px, int weight, const QColor& colour, const QString& name = {}) {
  auto* l = new QLabel(value);
  l->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) l->setObjectName(name);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return l;
}

// The label's text is the name of the icon, which the icon font draws as a symbol. In any other
// font the reader would see the bare word.
QLabel* icon(const QString& name, int px, const QColor& colour) {
  auto* l = new QLabel(name);
  l->setTextFormat(Qt::PlainText);
  l->setFont(core::materialIconFont(px));
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return l;
}

core::DorvCard* card(QWidget* child, const QString& name, QMargins padding = QMargins(18, 18, 18, 18)) {
  auto* c = new core::DorvCard(child);
  c->setObjectName(name);
  c->setPadding(padding);
  return c;
}

// The location comes back whether or not a router was found above the widget; without one nothing
// is opened.
QString push(QWidget* from, const QString& location) {
  if (auto* router = platform::router::Router::of(from)) router->push(location);
  return location;
}

// One route as text for the rebuild keys, so that a new attempt or a changed grade counts as a
// change. Route r1 on wall w1 with 4 attempts, the name Arete, the user's grade 6a and no original
// grade gives "r1:4:Arete:6a::w1".
QString statKey(const RouteStat& s) {
  return s.routeId + QLatin1Char(':') + QString::number(s.attempts) + QLatin1Char(':') +
         s.routeName.value_or(QString()) + QLatin1Char(':') + s.userGrade.value_or(QString()) + QLatin1Char(':') +
         s.originalGrade.value_or(QString()) + QLatin1Char(':') + s.wallId;
}

}  // namespace

// The tile is returned without a parent, so the caller has to put it in a layout. The context
// serves only to find the theme, as the tile itself is not yet in the widget tree. An empty onTap
// leaves a tile that does not react.
QWidget* statTile(const QString& value, const QString& label, const QColor& valueColour, std::function<void()> onTap,
                  const QString& name, QWidget* context) {
  const core::AppTheme theme = core::AppTheme::at(context);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  QLabel* v = text(value, int(theme.headlineSmall.size), 800, valueColour, QStringLiteral("statValue"));
  v->setWordWrap(false);
  column->addWidget(v);
  column->addWidget(text(label, 12, 400, theme.colors.textSecondary, QStringLiteral("statLabel")));
  core::DorvCard* c = card(inner, name, QMargins(14, 14, 14, 14));
  if (onTap) {
    c->setGuardedTap(true);
    c->setOnTap(std::move(onTap));
  }
  return c;
}

// The label takes all the spare width and may wrap, which pushes the value to the far edge, where
// it stays on one line.
QWidget* metricRow(const QString& label, const QString& value, const QString& name, QWidget* context) {
  const core::AppColors c = core::AppColorsX::col(context);
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(text(label, 14, 400, c.textSecondary), 1);
  QLabel* v = text(value, 14, 800, c.text, QStringLiteral("metricValue"));
  v->setWordWrap(false);
  row->addWidget(v);
  return w;
}

// The text is read once while building, so the card follows a change of language only by being
// built again with its page.
QWidget* noActivityCard(QWidget* context) {
  const core::AppColors c = core::AppColorsX::col(context);
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(icon(QStringLiteral("insights"), 24, c.accent), 0, Qt::AlignTop);
  row->addWidget(text(core::l10nOf(context).profileNoActivityYet(), 14, 400, c.textSecondary), 1);
  return card(inner, QStringLiteral("noActivityCard"));
}

// Only the empty scroll area is built here; refresh makes the page inside it. The uid is fixed
// from the given user and is empty when there is none, which later leaves out the tags, the
// follower links and the meetups.
ProfileOverviewTab::ProfileOverviewTab(std::optional<auth::AppUser> user, OverviewPlacements placements,
                                       QWidget* parent)
    : ConsumerWidget(parent), user_(std::move(user)), placements_(std::move(placements)) {
  setObjectName(QStringLiteral("profileOwnOverview"));
  uid_ = user_ ? user_->uid : QString();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  root->addWidget(scroll_);
  core::onLanguageOrThemeChange(this, [this] {
    // The key records neither the language nor the theme. If it were kept, refresh would find
    // nothing changed and leave the old texts and colours in place.
    shownKey_.clear();
    widgetRef().refreshNow();
  });
}

// Works in three steps: watch every provider, build the key, then replace the whole page if the
// key differs. The watches all stand before the early return, so a refresh that changes nothing
// still depends on each of them.
void ProfileOverviewTab::refresh(platform::state::WidgetRef& ref) {
  // Watched so that the count starts early and stays alive for home; the tags likewise survive a
  // rebuild of the page.
  ref.watch(myRouteCountProvider);
  if (!uid_.isEmpty()) ref.watch(sentRouteTagsProvider(uid_));
  const routes::ClimbScope scope = ref.watch(ascents::effectiveClimbScopeProvider);
  const auto sends = ref.watch(ascents::userSendsProvider);
  const auto records = ref.watch(ascents::userRouteStatsProvider);
  const QSet<QString> dismissed = ref.watch(core::dismissedInProgressProvider);
  const auto followers = ref.watch(follows::followerCountProvider(uid_));
  const auto following = ref.watch(follows::followingCountProvider(uid_));
  const auto doc = ref.watch(users::userByIdProvider(uid_));
  const auto role = ref.watch(core::currentRoleProvider);
  // Keeps a list that has no value yet apart from an empty one: the first reaches the statistics
  // as nullopt, the second as a list of length zero.
  const auto toOptional = [](const QList<RouteStat>* v) {
    return v ? std::optional<QList<RouteStat>>(*v) : std::nullopt;
  };
  stats_ = computeOverviewStats(toOptional(sends.valueOrNull()), toOptional(records.valueOrNull()), scope, dismissed);
  // Two layers can be missing here: the pointer is null while the provider has no value, and the
  // optional inside is empty when there is no such user. Both end as no document.
  const std::optional<auth::AppUser>* fromDoc = doc.valueOrNull();
  const std::optional<auth::AppUser> docUser = fromDoc ? *fromDoc : std::nullopt;
  auth::AppUser heroUser;
  // The document wins over the user handed in at construction, since it is watched and follows
  // later edits. With neither, a placeholder carries the word for a climber as its name. Its date
  // is taken anew on each refresh but is not part of the key, so the passing time alone does not
  // rebuild the page.
  if (docUser)
    heroUser = *docUser;
  else if (user_)
    heroUser = *user_;
  else {
    heroUser.displayName = core::l10nOf(this).roleClimber();
    heroUser.createdAt = QDateTime::currentDateTimeUtc();
  }
  // Until the role has a value the header shows the climber role.
  const core::UserRole shownRole = role.valueOrNull() ? *role.valueOrNull() : core::UserRole::climber;
  // An unknown count stays nullopt for the header and becomes -1 in the key. That way the arrival
  // of a real 0 still changes the key, from "-1" to "0", and the figure appears.
  const std::optional<qint64> followerCount =
      followers.valueOrNull() ? std::optional<qint64>(*followers.valueOrNull()) : std::nullopt;
  const std::optional<qint64> followingCount =
      following.valueOrNull() ? std::optional<qint64>(*following.valueOrNull()) : std::nullopt;
  const core::GradeScale scale = core::GradeScaleScope::of(this);

  // Everything shown, as one text: the page is built again only when it changes.
  QStringList key{users::formatTrainingDuration(docUser ? docUser->trainingDurationSeconds.value_or(0) : 0),
                  QString::number(docUser ? docUser->completedTrainings.value_or(0) : -1),
                  heroUser.uid,
                  heroUser.displayName,
                  heroUser.email,
                  heroUser.photoUrl.value_or(QString()),
                  QString::number(int(shownRole)),
                  QString::number(followerCount.value_or(-1)),
                  QString::number(followingCount.value_or(-1)),
                  QString::number(stats_.sends),
                  QString::number(stats_.attempts),
                  QString::number(stats_.flashes),
                  stats_.averageAttempts,
                  QString::number(stats_.averageLevel.value_or(-1)),
                  QString::number(stats_.hardestLevel.value_or(-1)),
                  QString::number(stats_.noActivity),
                  QString::number(int(scale))};
  // A level 12 with 3 routes adds "12=3", so the page is rebuilt when a route moves between levels
  // even if the totals stay equal.
  for (const auto& [level, count] : stats_.levelCounts) key << QString::number(level) + '=' + QString::number(count);
  for (const RouteStat& p : stats_.projects) key << statKey(p);
  for (const ProfileContact& c : ProfileContact::of(heroUser)) key << c.value;
  // The separator is a control character that ordinary names do not contain. Joined without one,
  // the neighbours "ab" and "c" would give the same key as "a" and "bc", and a change could go
  // unnoticed.
  const QString joined = key.join(QChar(0x1F));
  if (joined == shownKey_) return;
  shownKey_ = joined;

  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors colors = core::AppColorsX::col(this);
  // Has to be read before setWidget below replaces the page, or the reader's place would be lost
  // on every change of a figure.
  const int scrolled = scroll_->verticalScrollBar()->value();
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("profileOwnOverviewPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 12, 16, 110);
  new core::SidePadding(this, column);
  column->setSpacing(0);

  // 1. The header: no sends figure here; the e-mail as its subtitle.
  ProfileHeroInputs hero;
  hero.user = heroUser;
  hero.role = shownRole;
  hero.followerCount = followerCount;
  hero.followingCount = followingCount;
  // The taps capture a copy of the uid. Without a uid they stay unset, as there is no follower
  // page to open.
  const QString uid = uid_;
  if (!uid.isEmpty()) {
    hero.onFollowersTap = [this, uid] { push(this, core::userFollowersLocation(uid)); };
    hero.onFollowingTap = [this, uid] { push(this, core::userFollowingLocation(uid)); };
  }
  // Without an address the subtitle stays unset, and the header falls back to the month of
  // joining.
  if (!heroUser.email.isEmpty()) hero.subtitle = heroUser.email;
  column->addWidget(new ProfileHero(std::move(hero), new EditProfileButton));

  // 2. Contacts, 3. meetups, 4. the scope bar.
  column->addWidget(new ProfileSectionTitle([](const l10n::AppLocalizations& t) { return t.profileContacts(); }));
  column->addWidget(new ProfileContactsSection(ProfileContact::of(heroUser), l.profileNoContacts()));
  // The caller may leave the meetups out in two ways: by giving no function, or by returning null
  // from it. A returned widget comes to belong to the page and is deleted with it, so the function
  // must make a new one on each call.
  if (placements_.meetups && !uid.isEmpty())
    if (QWidget* meetups = placements_.meetups(uid)) column->addWidget(meetups);
  column->addWidget(new outdoor::ClimbScopeBar);
  column->addSpacing(16);

  // 5. The figures, or the card of a climber without any.
  if (stats_.noActivity) {
    column->addWidget(noActivityCard(this));
  } else {
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // The sends tile is the only one of the three that can be tapped, and only when the caller
    // supplied showSends. The equal stretch factors share the row's width among the tiles.
    tiles->addWidget(statTile(QString::number(stats_.sends), l.profileSends(), colors.success, placements_.showSends,
                              QStringLiteral("statSends"), this),
                     1);
    tiles->addWidget(statTile(QString::number(stats_.attempts), l.profileAttempts(), colors.accent, {},
                              QStringLiteral("statAttempts"), this),
                     1);
    tiles->addWidget(statTile(QString::number(stats_.flashes), l.profileFlashes(), colors.warning, {},
                              QStringLiteral("statFlashes"), this),
                     1);
    column->addLayout(tiles);
    column->addSpacing(12);
    auto* metrics = new QWidget;
    auto* mc = new QVBoxLayout(metrics);
    mc->setContentsMargins(0, 0, 0, 0);
    mc->setSpacing(0);
    mc->addWidget(text(l.profileStatsTitle(), 16, 800, colors.text));
    mc->addSpacing(10);
    mc->addWidget(metricRow(l.flashRateLabel(), QString::number(stats_.flashRate) + QLatin1Char('%'),
                            QStringLiteral("metricFlashRate"), this));
    mc->addWidget(
        metricRow(l.profileStatAvgAttempts(), stats_.averageAttempts, QStringLiteral("metricAverageAttempts"), this));
    column->addWidget(card(metrics, QStringLiteral("profileStatsCard")));
  }

  // 6. Projects in progress.
  column->addSpacing(12);
  // The tile gets a snapshot of the projects. When the list changes, so does the key, and a new
  // page brings a new tile; the old one is never updated.
  column->addWidget(new InProgressTile(int(stats_.projects.size()), stats_.projects));

  // 7. Difficulty, in the chosen scale.
  if (stats_.averageLevel && stats_.hardestLevel) {
    column->addSpacing(12);
    auto* inner = new QWidget;
    auto* dc = new QVBoxLayout(inner);
    dc->setContentsMargins(0, 0, 0, 0);
    dc->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(text(l.difficulty(), 16, 800, colors.text), 1);
    head->addWidget(new core::GradeScaleToggle(true));
    dc->addLayout(head);
    dc->addSpacing(8);
    dc->addWidget(metricRow(l.profileStatAvgDifficulty(), core::GradeFormat::levelLabel(*stats_.averageLevel, scale),
                            QStringLiteral("metricAverageLevel"), this));
    dc->addWidget(metricRow(l.profileStatHardest(), core::GradeFormat::levelLabel(*stats_.hardestLevel, scale),
                            QStringLiteral("metricHardest"), this));
    column->addWidget(card(inner, QStringLiteral("profileDifficultyCard")));
  }

  // 8. Training totals, from the user's document only.
  const qint64 seconds = docUser ? docUser->trainingDurationSeconds.value_or(0) : 0;
  const qint64 completed = docUser ? docUser->completedTrainings.value_or(0) : 0;
  // One of the two totals is enough: with 0 seconds and 3 completed trainings the card appears and
  // shows both rows. With both at 0 it is left out.
  if (seconds >= 1 || completed >= 1) {
    column->addSpacing(12);
    auto* inner = new QWidget;
    auto* tc = new QVBoxLayout(inner);
    tc->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(icon(QStringLiteral("timer"), 18, colors.accent));
    head->addSpacing(8);
    head->addWidget(text(l.training_section(), 16, 800, colors.text), 1);
    tc->addLayout(head);
    tc->addSpacing(10);
    tc->addWidget(metricRow(l.profileTrainingTotalTime(), users::formatTrainingDuration(seconds),
                            QStringLiteral("metricTrainingTime"), this));
    tc->addWidget(
        metricRow(l.profileTrainingCompleted(), QString::number(completed), QStringLiteral("metricTrainings"), this));
    column->addWidget(card(inner, QStringLiteral("profileTraining")));
  }

  // 9. Tags, 10. the histogram.
  column->addSpacing(12);
  // Takes the uid of the user given at construction, the same one the tags are watched for at the
  // top of refresh, and not that of the document.
  column->addWidget(new TagRadarChart(user_ ? std::optional<QString>(user_->uid) : std::nullopt));
  if (!stats_.levelCounts.isEmpty()) {
    column->addSpacing(12);
    column->addWidget(new DifficultyBarChart(stats_.levelCounts));
  }
  // The scroll area stretches a short page to its own height. This takes up the surplus, so the
  // sections stay together at the top.
  column->addStretch(1);
  // The scroll area owns its page and deletes the previous one here. Nothing outside the page may
  // keep a pointer to a widget inside it.
  scroll_->setWidget(page);
  // Comes after setWidget because the bar must belong to the new page by then. The bar limits the
  // value to its range, so a page that became shorter does not scroll past its end.
  scroll_->verticalScrollBar()->setValue(scrolled);
}

// With a count of zero the tile still stands, but it says that there are no projects and has no
// pill, no arrow and no tap.
InProgressTile::InProgressTile(int count, QList<RouteStat> projects, QWidget* parent)
    : QWidget(parent), count_(count), projects_(std::move(projects)) {
  setObjectName(QStringLiteral("inProgressTile"));
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const QColor brand = QColor::fromRgba(core::kBrandBlue);
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  const QColor iconColour = internal::brandIconColour(this);
  QLabel* square = icon(QStringLiteral("pending_actions"), 22, iconColour);
  square->setFixedSize(44, 44);
  square->setAlignment(Qt::AlignCenter);
  QColor tint = brand;
  tint.setAlphaF(0.12);
  // This replaces the style sheet that icon() set, so the text colour has to be given again.
  // HexArgb keeps the alpha of the tint; the plain colour name would fill the square with the
  // solid brand colour.
  square->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px;")
                            .arg(tint.name(QColor::HexArgb), iconColour.name()));
  row->addWidget(square);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(text(l.profileInProgress(), 15, 700, c.text, QStringLiteral("inProgressTitle")));
  texts->addWidget(text(count > 0 ? l.profileInProgressCount(count) : l.profileNoInProgress(), 13, 400, c.textSecondary,
                        QStringLiteral("inProgressSubtitle")));
  row->addLayout(texts, 1);
  if (count > 0) {
    QLabel* pill = text(QString::number(count), 13, 800, Qt::white, QStringLiteral("inProgressPill"));
    pill->setWordWrap(false);
    pill->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 10px; padding: 2px 10px;").arg(brand.name()));
    row->addWidget(pill);
    row->addWidget(icon(QStringLiteral("chevron_right"), 22, c.textMuted));
  }
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  core::DorvCard* tile = card(inner, QStringLiteral("inProgressCard"), QMargins(14, 14, 14, 14));
  if (count > 0) {
    tile->setGuardedTap(true);
    tile->setOnTap([this] { open(); });
  }
  root->addWidget(tile);
}

// The sheet receives a copy of the projects as they are now. While it is open, routes can leave it
// by being hidden, but new ones do not join it.
void InProgressTile::open() {
  if (count_ <= 0) return;
  const core::AppTheme theme = core::AppTheme::at(this);
  platform::ui::DraggableSheetOptions options;
  options.minFraction = 0.35;
  options.initialFraction = 0.55;
  options.maxFraction = 0.85;
  options.background = theme.colors.card;
  options.handleColour = theme.colors.border;
  auto* sheet = new platform::ui::DraggableSheet(options);
  sheet->setObjectName(QStringLiteral("inProgressSheet"));
  auto* body = new platform::ui::ScrollView;
  body->setWidget(new InProgressSheet(projects_));
  sheet->setBody(body);
  sheet->setDismissible(true);
  platform::ui::SheetOptions sheetOptions = theme.sheetOptions();
  // Lifts the limit of the modal layer, so that the height is governed by the sheet's own
  // fractions, 0.85 at most.
  sheetOptions.maxHeightFraction = 1.0;
  platform::ui::showModalSheet(this, sheet, sheetOptions);
}

InProgressSheet::InProgressSheet(QList<RouteStat> projects, QWidget* parent)
    : ConsumerWidget(parent), projects_(std::move(projects)) {
  setObjectName(QStringLiteral("inProgressSheetBody"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 0, 16, 24);
  root->setSpacing(12);
  // The sheet's key holds only routes and their number, so it has to be cleared here for the title
  // and the rows to be made again.
  core::onLanguageOrThemeChange(this, [this] {
    shownKey_.clear();
    widgetRef().refreshNow();
  });
}

// Filters the fixed list by the watched set of dismissed routes, so a row disappears as soon as
// its route is hidden, with the sheet still open.
void InProgressSheet::refresh(platform::state::WidgetRef& ref) {
  const QSet<QString> dismissed = ref.watch(core::dismissedInProgressProvider);
  const QList<RouteStat> visible = projectsOf(projects_, dismissed);
  QStringList key;
  for (const RouteStat& s : visible) key << statKey(s);
  // The number at the end matters when nothing is visible: the key is then "|0" and not empty. An
  // empty key would equal the initial or cleared shownKey_, and the message for an empty list
  // would never be built.
  const QString joined = key.join(QChar(0x1F)) + QLatin1Char('|') + QString::number(visible.size());
  if (joined == shownKey_) return;
  shownKey_ = joined;
  shown_ = int(visible.size());
  QLayout* l = layout();
  // The layout does not delete its widgets, so each item and its widget are deleted separately.
  // The closing stretch is an item without a widget; deleting the null it returns does nothing.
  while (QLayoutItem* item = l->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const core::AppTheme theme = core::AppTheme::at(this);
  l->addWidget(text(core::l10nOf(this).profileInProgress(), int(theme.titleMedium.size), 700, theme.colors.text,
                    QStringLiteral("inProgressSheetTitle")));
  // Reached when every project handed to the sheet has been hidden, for example after hiding the
  // last row.
  if (visible.isEmpty()) {
    QLabel* empty = text(core::l10nOf(this).inProgressAllHidden(), 14, 400, theme.colors.textSecondary,
                         QStringLiteral("inProgressAllHidden"));
    empty->setAlignment(Qt::AlignCenter);
    l->addWidget(empty);
  } else {
    for (const RouteStat& s : visible) l->addWidget(new InProgressRow(s));
  }
  // QLayout has no addStretch. The cast holds because the constructor installed a QVBoxLayout;
  // another kind of layout there would break it.
  static_cast<QVBoxLayout*>(l)->addStretch(1);
}

// Only the frame is made here. The content waits for refresh, since it depends on the wall and the
// route.
InProgressRow::InProgressRow(RouteStat stat, QWidget* parent) : ConsumerWidget(parent), stat_(std::move(stat)) {
  setObjectName(QStringLiteral("inProgressRow_") + stat_.routeId);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
}

// The stat may lack a name, a grade or a picture, so the row also watches its wall and that wall's
// routes. It is shown at once with what the stat has, and is built again when the missing parts
// arrive.
void InProgressRow::refresh(platform::state::WidgetRef& ref) {
  const QString wallId = stat_.wallId.trimmed();
  const bool valid = !wallId.isEmpty() && !stat_.routeId.trimmed().isEmpty();
  std::optional<QString> wallName;
  std::optional<routes::ClimbingRoute> route;
  // Without a wall id neither provider is watched, and the row makes do with the stat and the
  // fallbacks.
  if (!wallId.isEmpty()) {
    if (const auto* wall = ref.watch(walls::wallByIdProvider(wallId)).valueOrNull(); wall && *wall) {
      const QString name = (*wall)->name.trimmed();
      wallName = name;
    }
    if (const auto* routes = ref.watch(routes::wallRoutesProvider(wallId)).valueOrNull())
      for (const routes::ClimbingRoute& r : *routes)
        if (r.id == stat_.routeId) {
          route = r;
          break;
        }
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Treats an empty text like a missing one, so that it does not stop the search through the
  // fallbacks below.
  const auto nonEmpty = [](const std::optional<QString>& t) { return t && !t->isEmpty() ? t : std::nullopt; };
  QString name =
      nonEmpty(stat_.routeName).value_or(route && !route->name.isEmpty() ? route->name : l.routeFallbackName());
  // The user's own grade comes first, then the original one, then the route's, and last a question
  // mark. With no user grade and an original grade of 6b the row shows 6b, whatever the route
  // says.
  QString grade = nonEmpty(stat_.userGrade)
                      .value_or(nonEmpty(stat_.originalGrade)
                                    .value_or(route && !route->grade.isEmpty() ? route->grade : QStringLiteral("?")));
  std::optional<QString> image;
  QList<routes::RoutePoint> holds;
  if (route && !route->imageUrls.isEmpty()) {
    image = route->imageUrls.first();
    // Index 0 belongs to the first picture chosen just above. The two must go together, or the
    // holds would be drawn on a different photo.
    holds = routes::holdsOfPhoto(route->points, 0);
  }
  // The grade enters as the label shown and the text colour stands for the theme, so a change of
  // either rebuilds the row even though the stat is the same. A wall not yet known counts as "-"
  // until its name arrives.
  const QString key = name + QChar(0x1F) + core::gradeLabel(this, grade) + QChar(0x1F) + wallName.value_or("-") +
                      QChar(0x1F) + image.value_or(QString()) + QChar(0x1F) + QString::number(holds.size()) +
                      core::AppColorsX::col(this).text.name() + QString::number(stat_.attempts);
  if (key == shownKey_) return;
  shownKey_ = key;
  QLayout* root = layout();
  while (QLayoutItem* item = root->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const core::AppColors c = core::AppColorsX::col(this);
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(internal::routeThumb(image, holds, 48, 300, QStringLiteral("terrain"), 22, this));
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  QLabel* title = text(core::CensorContext::censor(this, name), 15, 700, c.text, QStringLiteral("inProgressName"));
  title->setWordWrap(false);
  column->addWidget(title);
  // The line with the wall is left out until the wall has loaded; its name is in the key, so its
  // arrival adds the line.
  if (wallName) {
    QLabel* wall = text(*wallName, 13, 400, c.textMuted, QStringLiteral("inProgressWall"));
    wall->setWordWrap(false);
    column->addWidget(new core::WallLink(wallId, wall));
  }
  column->addWidget(text(internal::attemptsLabel(this, stat_.attempts), 13, 400, c.textSecondary,
                         QStringLiteral("inProgressAttempts")));
  row->addLayout(column, 1);
  row->addWidget(internal::gradeBadge(grade, QColor::fromRgba(core::kBrandBlue), this));
  auto* hide = new QPushButton(l.hide());
  hide->setObjectName(QStringLiteral("inProgressHide"));
  hide->setCursor(Qt::PointingHandCursor);
  hide->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 10px;"
                                     " padding: 4px 12px; background: transparent; font-size: 13px; }")
                          .arg(c.accent.name(), c.border.name()));
  connect(hide, &QPushButton::clicked, this, [this] { confirmDismiss(); });
  row->addWidget(hide);
  core::DorvCard* tile = card(inner, QStringLiteral("inProgressRowCard"), QMargins(12, 12, 12, 12));
  // A route's location needs both ids, so without them the tile has no tap. The button for hiding
  // works all the same.
  if (valid) {
    tile->setGuardedTap(true);
    const QString routeId = stat_.routeId;
    tile->setOnTap([this, wallId, routeId] { push(this, core::routeLocation({wallId, routeId})); });
  }
  root->addWidget(tile);
}

namespace {

// A coroutine that waits for the dialog, during which the row may be destroyed. For that reason
// the id and the name are taken by value, and the token tells afterwards whether the row still
// lives.
platform::async::Task<void> dismissAfterConfirm(QWidget* context, platform::async::AliveToken alive,
                                                platform::state::ProviderContainer* container, QString routeId,
                                                QString name) {
  core::ConfirmOptions o;
  o.icon = QStringLiteral("visibility_off");
  // The texts are set by a function that receives the localizations, so they are written in the
  // language it is called with. The name is captured by copy, as the options move into the dialog.
  o.texts = [name](core::ConfirmOptions& opts, const l10n::AppLocalizations& t) {
    opts.title = t.hideRoute();
    opts.confirmLabel = t.hide();
    opts.body = t.profileHideFromList(name) + QStringLiteral("\n\n") + t.route_attempts_not_deleted();
  };
  const bool yes = co_await core::showDorvConfirm(context, std::move(o));
  // The container is a raw pointer taken from the row, so the token has to be checked before it is
  // used. Cancelling ends here as well, with nothing changed.
  if (!yes || !alive || !container) co_return;
  // The set changed here is the one the sheet watches, so the row that started this may be deleted
  // as a result. Nothing after this point may touch it.
  co_await container->notifier(core::dismissedInProgressProvider).dismiss(routeId);
}

}  // namespace

// A click handler cannot wait for the dialog, so the task is detached and runs on its own. The
// token ties it to this row's lifetime.
void InProgressRow::confirmDismiss() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  const QString name =
      stat_.routeName && !stat_.routeName->isEmpty() ? *stat_.routeName : core::l10nOf(this).routeFallbackName();
  platform::async::detach(dismissAfterConfirm(this, lifetime_.token(), c, stat_.routeId, name));
}

ProfileSentRoutesTab::ProfileSentRoutesTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("profileSentRoutesTab"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  core::onLanguageOrThemeChange(this, [this] {
    // No state in refresh has the number -1, so the next refresh differs from it and builds the
    // body anew.
    state_ = -1;
    widgetRef().refreshNow();
  });
}

// Chooses one of four states and rebuilds the body only when the state changes. New sends within
// the list state go to the existing list instead.
void ProfileSentRoutesTab::refresh(platform::state::WidgetRef& ref) {
  const routes::ClimbScope scope = ref.watch(ascents::effectiveClimbScopeProvider);
  const auto sends = ref.watch(ascents::userSendsProvider);
  const QList<RouteStat> all = sends.valueOrNull() ? *sends.valueOrNull() : QList<RouteStat>();
  const QList<RouteStat> shown = routes::climbScopeAllowsIndoor(scope) ? all : QList<RouteStat>();
  // 0 is still loading, 1 has no sends at all, 2 has sends that the scope leaves out, and 3 shows
  // the list. Five sends under a scope without indoor climbing give 5 in all and 0 shown, hence 2.
  // A failed load without a value counts as 1.
  const int state = !sends.hasValue() && !sends.hasError() ? 0 : (shown.isEmpty() ? (all.isEmpty() ? 1 : 2) : 3);
  // Has to come before the comparison of states below, which would otherwise return and leave the
  // list with its old sends.
  if (state == 3 && state_ == 3 && list_) {
    list_->setSends(shown);
    return;
  }
  if (state == state_) return;
  state_ = state;
  // The list is a child of the old body and goes with it. Left set, the pointer would lead a later
  // refresh to a deleted widget.
  list_ = nullptr;
  // Deleted later and not at once, because the refresh may have been set off by something inside
  // this body, such as the scope bar.
  if (body_) body_->deleteLater();
  body_ = new QWidget;
  auto* l = new QVBoxLayout(body_);
  l->setContentsMargins(0, 0, 0, 0);
  layout()->addWidget(body_);
  if (state == 0) {
    l->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
    return;
  }
  // The bar is kept in state 2 as well, where the scope is the very reason that nothing is shown
  // and the climber needs a way to change it.
  if (state >= 2) l->addWidget(new outdoor::ClimbScopeBar);
  if (state == 3) {
    const int side = int(core::contentSidePadding(this));
    // The list is given a function that makes a row from one send together with the whole list it
    // stands in.
    list_ = new FilteredSentList(
        shown, [](const RouteStat& s, const QList<RouteStat>& list) { return new SentRouteListItem(s, list); },
        QMargins(side, 12, side, 100));
    l->addWidget(list_, 1);
    return;
  }
  const core::AppColors c = core::AppColorsX::col(this);
  // States 1 and 2 share this message; in state 2 it stands below the scope bar.
  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("userNoSends"));
  auto* el = new QVBoxLayout(empty);
  QColor faint = QColor::fromRgba(core::kBrandBlue);
  faint.setAlphaF(0.35);
  QLabel* flag = icon(QStringLiteral("flag"), 48, faint);
  flag->setAlignment(Qt::AlignCenter);
  el->addStretch(1);
  el->addWidget(flag);
  QLabel* label = text(core::l10nOf(this).userNoSends(), 16, 400, c.textSecondary);
  label->setAlignment(Qt::AlignCenter);
  el->addWidget(label);
  el->addStretch(1);
  l->addWidget(empty, 1);
}

}  // namespace dorv::profile
