/*
 * Shows another climber's profile, or the page that stands in for it while it is loading, hidden,
 * failed or not found. UserProfileScreen::refresh() watches the sign-in, the content shield and
 * the user's document, and replaces the page when its kind or its key changes. The profile page
 * holds an overview, a list of sends and a list of created routes, and each of these tabs watches
 * its own providers, so new entries redraw a tab without rebuilding the page. The tabs remember
 * what they last drew; a language or theme change has to clear that memory before it asks for a
 * refresh.
 */
#include "features/users/presentation/screens/user_profile_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/grade/grade_format.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/localization/language_change.h"
#include "core/grade/grade_scale_provider.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/grade_scale_toggle.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/transitional_screens.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/outdoor/presentation/widgets/climb_scope.h"
#include "features/ascents/presentation/widgets/grade_frequency_chart.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/users/domain/profile_stats.h"
#include "features/users/presentation/internal/profile_neighbours.h"
#include "features/follows/presentation/follow_button.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/invites/presentation/meetup_cards.h"
#include "features/profile/domain/profile_contact.h"
#include "features/profile/presentation/profile_contacts.h"
#include "features/profile/presentation/profile_charts.h"
#include "features/profile/presentation/profile_hero.h"
#include "features/profile/presentation/route_lists.h"
#include "features/profile/presentation/sent_route_item.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "core/router/locations.h"
#include "features/users/presentation/user_providers.h"
#include "platform/async/scheduler.h"
#include "platform/router/router.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/tab_bar.h"
#include "platform/async/lifetime_guard.h"

namespace dorv::users {

namespace {

using platform::docdb::Map;

// The text is shown as plain text, so markup in a user's own words is not interpreted. The colour
// is fixed in the style sheet, which is why callers build their labels again after a theme change.
QLabel* text(const QString& value, int px, QFont::Weight weight, const QColor& colour, const QString& name = {}) {
  auto* l = new QLabel(value);
  l->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) l->setObjectName(name);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(weight);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return l;
}

// The label takes the spare width and may wrap; the value keeps to one line at the right.
QWidget* metricRow(const core::AppColors& colors, const QString& label, const QString& value, const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(text(label, 14, QFont::Normal, colors.textSecondary), 1);
  QLabel* v = text(value, 14, QFont::ExtraBold, colors.text, QStringLiteral("metricValue"));
  v->setWordWrap(false);
  row->addWidget(v);
  return w;
}

core::DorvCard* card(QWidget* child, QMargins padding) {
  auto* c = new core::DorvCard(child);
  c->setPadding(padding);
  return c;
}

// A tile with an icon, a figure and a caption. With an empty onTap the card gets no tap handler at
// all.
QWidget* statTile(const core::AppColors& colors, const QString& value, const QString& label, const QString& icon,
                  const QColor& colour, const QString& name, std::function<void()> onTap) {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* box = new QLabel(icon);
  box->setTextFormat(Qt::PlainText);
  box->setFixedSize(44, 44);
  box->setAlignment(Qt::AlignCenter);
  box->setFont(core::materialIconFont(22));
  QColor tint = colour;
  tint.setAlphaF(0.08);
  // The tint needs the HexArgb form because the plain name() drops the alpha. An opacity of 0.08
  // is 20 of 255, so the colour string begins with #14.
  box->setStyleSheet(
      QStringLiteral("background: %1; color: %2; border-radius: 12px;").arg(tint.name(QColor::HexArgb), colour.name()));
  column->addWidget(box, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  QLabel* v = text(value, 26, QFont::ExtraBold, colors.text, QStringLiteral("statValue"));
  v->setAlignment(Qt::AlignCenter);
  column->addWidget(v);
  column->addSpacing(2);
  QLabel* l = text(label, 12, QFont::Normal, colors.textSecondary);
  l->setAlignment(Qt::AlignCenter);
  column->addWidget(l);
  core::DorvCard* c = card(inner, QMargins(12, 20, 12, 20));
  c->setObjectName(name);
  if (onTap) c->setOnTap(std::move(onTap));
  return c;
}

// The statistics, grade chart and training card below the header; rebuilt when entries change.
class OverviewTab final : public platform::state::ConsumerWidget {
 public:
  // The user is a copy taken when the page is made; a changed document arrives as a new page with
  // a new tab. toSends serves both the header's sends figure and the sends tile.
  OverviewTab(QString uid, AppUser user, std::function<void()> toSends, QWidget* parent = nullptr)
      : ConsumerWidget(parent), uid_(std::move(uid)), user_(std::move(user)), toSends_(std::move(toSends)) {
    setObjectName(QStringLiteral("profileOverview"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scope bar stands outside the scroll area, so it stays in place while the page scrolls
    // and is not rebuilt with it.
    outer->addWidget(new outdoor::ClimbScopeBar);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    core::onLanguageOrThemeChange(this, [this] {
      // The entries are the same after a language or theme change, so without this reset refresh()
      // would return early and keep the old texts and colours.
      built_ = false;
      widgetRef().refreshNow();
    });
  }

 private:
  // The watches come before the early return, so each run asks for the same providers whether or
  // not the page is built again.
  void refresh(platform::state::WidgetRef& ref) override {
    const auto sends = ref.watch(ascents::userSendCountProvider(uid_));
    const auto followers = ref.watch(follows::followerCountProvider(uid_));
    const auto following = ref.watch(follows::followingCountProvider(uid_));
    const std::optional<auth::AppUser> me = ref.watch(auth::currentUserProvider);
    // Decides in build() between the edit button and the follow button.
    isMe_ = me && me->uid == uid_;
    // A count that has not come stays empty instead of turning into 0, so the header can tell "not
    // known" from "none".
    sendCount_ = sends.valueOrNull() ? std::optional<qint64>(*sends.valueOrNull()) : std::nullopt;
    followerCount_ = followers.valueOrNull() ? std::optional<qint64>(*followers.valueOrNull()) : std::nullopt;
    followingCount_ = following.valueOrNull() ? std::optional<qint64>(*following.valueOrNull()) : std::nullopt;
    // The sends figure exists once the count has come: its arrival builds the header again.
    if (hero_ && hero_->hasSendsFigure() != sendCount_.has_value()) built_ = false;
    // New counts go straight into the existing header. A change from 12 to 13 followers therefore
    // leaves the charts and the scroll area alone.
    if (hero_) hero_->setCounts(sendCount_, followerCount_, followingCount_);
    // The flag in the key separates two sets of entries: false feeds the statistics, true feeds
    // the grade chart.
    const auto all = ref.watch(ascents::personStatMapsProvider(std::make_pair(uid_, false)));
    const auto sent = ref.watch(ascents::personStatMapsProvider(std::make_pair(uid_, true)));
    // While this set is loading or has failed it counts as empty, and build() then stops after the
    // header part.
    const QList<Map> entries = all.valueOrNull() ? *all.valueOrNull() : QList<Map>();
    const QList<Map>* sentEntries = sent.valueOrNull();
    // A missing sent list compares equal to an empty one. Both draw no grade chart, so the step
    // from one to the other needs no new page.
    if (built_ && entries == lastAll_ && (sentEntries ? *sentEntries : QList<Map>()) == lastSent_) return;
    built_ = true;
    lastAll_ = entries;
    lastSent_ = sentEntries ? *sentEntries : QList<Map>();
    // sentEntries points into the local sent, so build() may use it during the call but must not
    // keep it.
    build(computeProfileStats(entries), sentEntries);
  }

  // Without a router above the widget the tap does nothing.
  void push(const QString& location) {
    if (auto* router = platform::router::Router::of(this)) router->push(location);
  }

  // Makes the whole page anew and hands it to the scroll area, which deletes the page it held
  // before. hero_ is set to the new header on the way, so it does not keep pointing into the
  // deleted page.
  void build(const ProfileStats& stats, const QList<Map>* sentEntries) {
    const core::AppColors colors = core::AppColorsX::col(this);
    const l10n::AppLocalizations& l = core::l10nOf(this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("profileOverviewPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 110);
    new core::SidePadding(this, column);
    column->setSpacing(0);

    // Header: the climber's card with the follow button, then their contacts.
    profile::ProfileHeroInputs hero;
    hero.user = user_;
    hero.role = core::UserRole::climber;
    const QString uid = uid_;
    hero.onFollowersTap = [this, uid] { push(core::userFollowersLocation(uid)); };
    hero.onFollowingTap = [this, uid] { push(core::userFollowingLocation(uid)); };
    hero.onSendsTap = toSends_;
    // The same figures that refresh() sends to an existing header; a new one must start with them,
    // because refresh() has already made its setCounts() call by now.
    hero.sendCount = sendCount_;
    hero.followerCount = followerCount_;
    hero.followingCount = followingCount_;
    auto* action = new QWidget;
    auto* actionRow = new QHBoxLayout(action);
    actionRow->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides keep the button in the middle.
    actionRow->addStretch(1);
    if (isMe_)
      actionRow->addWidget(new profile::EditProfileButton);
    else
      actionRow->addWidget(new follows::FollowButton(uid_));
    actionRow->addStretch(1);
    hero_ = new profile::ProfileHero(std::move(hero), action);
    column->addWidget(hero_);
    const QList<profile::ProfileContact> contacts = profile::ProfileContact::of(user_);
    // The section title belongs to the contacts, so both are left out together.
    if (!contacts.isEmpty()) {
      column->addWidget(
          new profile::ProfileSectionTitle([](const l10n::AppLocalizations& t) { return t.profileContacts(); }));
      column->addWidget(new profile::ProfileContactsSection(contacts));
    }
    // The climber's upcoming meetups as the viewer may see them; no room at all without any.
    column->addWidget(new invites::UserMeetupsSection(uid_));

    // Grade chart of the sends.
    if (sentEntries && !sentEntries->isEmpty()) {
      // The chart counts the sent set, while the tiles and metrics below come from the statistics
      // over the other set; the two can arrive at different times.
      const GradeChartCounts counts = gradeChartCounts(*sentEntries);
      auto* inner = new QWidget;
      auto* gc = new QVBoxLayout(inner);
      gc->setContentsMargins(0, 0, 0, 0);
      gc->setSpacing(4);
      gc->addWidget(text(l.profileGradeChart(), 16, QFont::ExtraBold, colors.text));
      gc->addWidget(text(l.profileSentRoutesCount(counts.total), 12, QFont::Normal, colors.textMuted,
                         QStringLiteral("gradeChartCount")));
      gc->addSpacing(8);
      gc->addWidget(new ascents::GradeFrequencyChart(counts.perGrade));
      column->addSpacing(16);
      core::DorvCard* chart = card(inner, QMargins(16, 16, 16, 16));
      chart->setObjectName(QStringLiteral("profileGradeChart"));
      column->addWidget(chart);
    }

    // Statistics.
    column->addSpacing(16);
    // Without entries the page ends here, and neither the tiles nor the cards after them are
    // built, training included. This exit has to add its own stretch and hand over the page
    // itself.
    if (lastAll_.isEmpty()) {
      column->addStretch(1);
      scroll_->setWidget(page);
      return;
    }
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // This figure is computed from the entries, while the header's sends figure comes from the
    // count provider, so one can be there before the other.
    tiles->addWidget(statTile(colors, QString::number(stats.sends), l.profileSends(), QStringLiteral("check_circle"),
                              colors.success, QStringLiteral("statSends"), toSends_),
                     1);
    tiles->addWidget(statTile(colors, QString::number(stats.attempts), l.profileAttempts(), QStringLiteral("repeat"),
                              colors.accent, QStringLiteral("statAttempts"), {}),
                     1);
    tiles->addWidget(statTile(colors, QString::number(stats.flashes), l.profileFlashes(), QStringLiteral("flash_on"),
                              colors.warning, QStringLiteral("statFlashes"), {}),
                     1);
    column->addLayout(tiles);
    column->addSpacing(12);
    auto* metrics = new QWidget;
    auto* mc = new QVBoxLayout(metrics);
    mc->setContentsMargins(0, 0, 0, 0);
    mc->setSpacing(0);
    mc->addWidget(text(l.climbing_statistics_profile(), 16, QFont::ExtraBold, colors.text));
    mc->addSpacing(10);
    // The rate is already in percent: 40 is shown as "40%".
    mc->addWidget(metricRow(colors, l.flash_rate_profile(), QString::number(stats.flashRate) + QLatin1Char('%'),
                            QStringLiteral("metricFlashRate")));
    mc->addWidget(
        metricRow(colors, l.profileAvgAttempts(), stats.averageAttempts, QStringLiteral("metricAverageAttempts")));
    // A level is a number whose label depends on the scale, so both rows below use the scale found
    // here.
    const core::GradeScale scale = core::GradeScaleScope::of(this);
    // The average and the hardest level can be absent even when there are entries; their rows are
    // then left out instead of showing a placeholder.
    if (stats.averageLevel)
      mc->addWidget(metricRow(colors, l.average_difficulty_profile(),
                              core::GradeFormat::levelLabel(*stats.averageLevel, scale),
                              QStringLiteral("metricAverageLevel")));
    if (stats.hardestLevel)
      mc->addWidget(metricRow(colors, l.hardest_route_profile(),
                              core::GradeFormat::levelLabel(*stats.hardestLevel, scale),
                              QStringLiteral("metricHardest")));
    column->addWidget(card(metrics, QMargins(18, 18, 18, 18)));
    if (!stats.levelCounts.isEmpty()) {
      column->addSpacing(12);
      auto* inner = new QWidget;
      auto* dc = new QVBoxLayout(inner);
      dc->setContentsMargins(0, 0, 0, 0);
      auto* head = new QHBoxLayout;
      head->addWidget(text(l.difficulty_statistics(), 16, QFont::ExtraBold, colors.text), 1);
      head->addWidget(new core::GradeScaleToggle(true));
      dc->addLayout(head);
      dc->addSpacing(20);
      // The columns take pairs of level and count: two entries at level 5 and one at level 7
      // become (5, 2) and (7, 1).
      QList<std::pair<int, int>> histogram;
      for (auto it = stats.levelCounts.cbegin(); it != stats.levelCounts.cend(); ++it)
        histogram.append({it.key(), it.value()});
      dc->addWidget(new profile::DifficultyColumns(histogram, inner));
      column->addWidget(card(inner, QMargins(16, 20, 16, 16)));
    }

    // Training totals.
    const qint64 seconds = user_.trainingDurationSeconds.value_or(0);
    const qint64 completed = user_.completedTrainings.value_or(0);
    // One of the two is enough: 0 seconds with 2 completed trainings still shows the card, with
    // both rows.
    if (seconds >= 1 || completed >= 1) {
      column->addSpacing(16);
      auto* inner = new QWidget;
      auto* tc = new QVBoxLayout(inner);
      tc->setContentsMargins(0, 0, 0, 0);
      auto* head = new QHBoxLayout;
      QLabel* icon = text(QStringLiteral("timer"), 18, QFont::Normal, colors.accent);
      // The label's text is the icon's name, which the icon font draws as a glyph; the font set by
      // text() has to be replaced for that.
      icon->setFont(core::materialIconFont(18));
      head->addWidget(icon);
      head->addSpacing(8);
      head->addWidget(text(l.training_section(), 16, QFont::ExtraBold, colors.text), 1);
      tc->addLayout(head);
      tc->addSpacing(10);
      tc->addWidget(metricRow(colors, l.profileTrainingTotalTime(), formatTrainingDuration(seconds),
                              QStringLiteral("metricTrainingTime")));
      tc->addWidget(metricRow(colors, l.profileTrainingCompleted(), QString::number(completed),
                              QStringLiteral("metricTrainings")));
      core::DorvCard* training = card(inner, QMargins(18, 18, 18, 18));
      training->setObjectName(QStringLiteral("profileTraining"));
      column->addWidget(training);
    }
    column->addStretch(1);
    // The scroll area becomes the owner of the page and deletes the earlier one.
    scroll_->setWidget(page);
  }

  QString uid_;
  AppUser user_;
  std::function<void()> toSends_;
  // Null until the first build, which is why refresh() tests it before use.
  profile::ProfileHero* hero_ = nullptr;
  std::optional<qint64> sendCount_, followerCount_, followingCount_;
  bool isMe_ = false;
  QScrollArea* scroll_;
  bool built_ = false;
  // The entries behind the page on screen; refresh() compares new data with them.
  QList<Map> lastAll_, lastSent_;
};

// The climber's sends, newest first, under the scope bar as a searchable list, or `userNoSends`.
class SentTab final : public platform::state::ConsumerWidget {
 public:
  explicit SentTab(QString uid, QWidget* parent = nullptr) : ConsumerWidget(parent), uid_(std::move(uid)) {
    setObjectName(QStringLiteral("profileSentTab"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new outdoor::ClimbScopeBar);
    core::onLanguageOrThemeChange(this, [this] {
      // No real state is -1, so the next refresh() neither updates the old list in place nor
      // returns early, and builds the body again.
      state_ = -1;
      widgetRef().refreshNow();
    });
  }

 private:
  // Sorts the provider's answer into a state, then keeps the body, updates it or replaces it. The
  // body is replaced when the state changes, or after a reset to -1.
  void refresh(platform::state::WidgetRef& ref) override {
    const auto sent = ref.watch(ascents::personStatMapsProvider(std::make_pair(uid_, true)));
    // 0 is waiting, 2 is a list with entries, and 1 is everything else: an empty list, or a
    // failure with no earlier value. Old entries that survive a failed reload still give 2.
    const int state = !sent.hasValue() && !sent.hasError()                     ? 0
                      : (sent.valueOrNull() && !sent.valueOrNull()->isEmpty()) ? 2
                                                                               : 1;
    QList<routes::RouteStat> sends;
    if (const QList<Map>* entries = sent.valueOrNull())
      for (const Map& entry : *entries) sends.append(routes::RouteStat::fromMap(entry));
    // A send without a date counts as 1 January 1970 and so sinks below the dated ones of later
    // years. The stable sort keeps sends with equal times in the order they came.
    std::stable_sort(sends.begin(), sends.end(), [](const routes::RouteStat& a, const routes::RouteStat& b) {
      return a.sentAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) >
             b.sentAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    });
    // New data keeps the list, with what the user searched and picked.
    if (state == 2 && state_ == 2 && list_) {
      list_->setSends(sends);
      return;
    }
    // Reached with an unchanged loader or empty text, which have nothing to update.
    if (state == state_) return;
    state_ = state;
    // In the list state list_ and body_ are the same widget, so list_ has to be cleared before
    // that widget goes.
    list_ = nullptr;
    // The old body is deleted on return to the event loop, not in the middle of this refresh, and
    // leaves the layout when it is destroyed.
    if (body_) body_->deleteLater();
    body_ = nullptr;
    const core::AppColors colors = core::AppColorsX::col(this);
    if (state == 0) {
      body_ = new QWidget;
      (new QVBoxLayout(body_))->addWidget(new core::ClimberLoader(56, body_), 0, Qt::AlignCenter);
    } else if (state == 1) {
      QLabel* empty = text(core::l10nOf(this).userNoSends(), 16, QFont::Normal, colors.textSecondary,
                           QStringLiteral("userNoSends"));
      empty->setAlignment(Qt::AlignCenter);
      body_ = empty;
    } else {
      // The side padding is read when the list is made and fixed in its margins.
      const int side = int(core::contentSidePadding(this));
      list_ = new profile::FilteredSentList(
          sends,
          [](const routes::RouteStat& s, const QList<routes::RouteStat>& shown) {
            // The item also receives the list as currently shown, not just its own send.
            return new profile::SentRouteListItem(s, shown);
          },
          QMargins(side, 12, side, 100));
      body_ = list_;
    }
    // The cast holds because the constructor gave this widget a QVBoxLayout. The new body goes
    // below the scope bar and takes the remaining height.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
  }

  QString uid_;
  int state_ = -1;
  QWidget* body_ = nullptr;
  profile::FilteredSentList* list_ = nullptr;
};

// The routes the climber made as route cards under the scope bar, without hidden ones and those of
// hidden users, or `userNoCreated`.
class CreatedTab final : public platform::state::ConsumerWidget {
 public:
  // Ended before the child widgets are destroyed, so a card's callback that still runs finds its
  // token dead.
  ~CreatedTab() override { lifetime_.end(); }
  explicit CreatedTab(QString uid, QWidget* parent = nullptr) : ConsumerWidget(parent), uid_(std::move(uid)) {
    setObjectName(QStringLiteral("profileCreatedTab"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new outdoor::ClimbScopeBar);
    core::onLanguageOrThemeChange(this, [this] {
      // As in the sent tab, a value that matches no state forces a new body in the new language
      // and look.
      state_ = -1;
      widgetRef().refreshNow();
    });
  }

 private:
  void refresh(platform::state::WidgetRef& ref) override {
    const auto made = ref.watch(internal::madeRoutesProvider(uid_));
    const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
    // Filtered again on each refresh, so a change of the shield takes routes out or brings them
    // back without new route data.
    QList<Map> shown;
    if (const QList<Map>* routes = made.valueOrNull())
      for (const Map& route : *routes) {
        if (route.value(QStringLiteral("hidden")).toBool()) continue;
        // The shield is asked about the co-authors as well as the creator, so the ids are gathered
        // from the route's array first.
        QStringList coAuthors;
        for (const auto& v : route.value(QStringLiteral("coAuthorIds")).toArray()) coAuthors << v.toString();
        if (shield.hidesRoute(route.value(QStringLiteral("creatorId")).toString(),
                              route.value(QStringLiteral("id")).toString(),
                              route.value(QStringLiteral("wallId")).toString(), coAuthors))
          continue;
        shown.append(route);
      }
    // The state is judged after filtering. A climber with 3 routes that are all filtered out
    // therefore gets the empty text, not an empty list.
    const int state = !made.hasValue() && !made.hasError() ? 0 : (shown.isEmpty() ? 1 : 2);
    // New routes go into the existing list widget instead of replacing it.
    if (state == 2 && state_ == 2 && list_) {
      list_->setRoutes(shown);
      return;
    }
    if (state == state_) return;
    state_ = state;
    // list_ points at the body that is about to go, so it is cleared together with it.
    list_ = nullptr;
    if (body_) body_->deleteLater();
    body_ = nullptr;
    const core::AppColors colors = core::AppColorsX::col(this);
    if (state == 0) {
      body_ = new core::ClimberLoader(56);
    } else if (state == 1) {
      QLabel* empty = text(core::l10nOf(this).userNoCreated(), 16, QFont::Normal, colors.textSecondary,
                           QStringLiteral("userNoCreated"));
      empty->setAlignment(Qt::AlignCenter);
      body_ = empty;
    } else {
      const int side = int(core::contentSidePadding(this));
      list_ = new profile::FilteredCreatedList(
          shown,
          [this](const Map& data, const QList<Map>& list) -> QWidget* {
            const routes::ClimbingRoute route =
                routes::ClimbingRoute::fromMap(data.value(QStringLiteral("id")).toString(), data);
            routes::RouteCardInput input = routes::RouteCardInput::of(route);
            // The wall id is set here from the raw map, beside what the card takes from the route
            // itself.
            input.wallId = data.value(QStringLiteral("wallId")).toString();
            // The order is taken from the list handed to this callback, as pairs of wall id and
            // route id, so that opening a card can publish the sequence the user is looking at.
            QList<routes::RouteKey> order;
            for (const Map& m : list)
              order.append({m.value(QStringLiteral("wallId")).toString(), m.value(QStringLiteral("id")).toString()});
            // The order is captured by value, since the local list is gone by the time the card is
            // opened. The token guards the use of this.
            input.onOpen = [this, alive = lifetime_.token(), order] {
              if (alive) routes::publishRouteOrder(this, order);
            };
            // The holder adds the gap of 10 pixels below the card; the card itself carries no
            // outer margin for the list.
            auto* holder = new QWidget;
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 10);
            auto* card = new routes::RouteCard(input);
            card->setObjectName(QStringLiteral("createdRoute_") + route.id);
            l->addWidget(card);
            return holder;
          },
          QMargins(side, 12, side, 100));
      body_ = list_;
    }
    // The layout is the QVBoxLayout from the constructor, with the scope bar as its first item.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
  }

  QString uid_;
  int state_ = -1;
  QWidget* body_ = nullptr;
  profile::FilteredCreatedList* list_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

// The frame around the tabs: title bar, menu, tab bar and a stack of pages. The tab bar leads and
// the stack follows its index, so code that wants to change the tab sets it on tabs_.
class ProfilePage final : public platform::state::ConsumerWidget {
 public:
  // A menu or a report sheet can still hold a callback when the page goes; ending the lifetime
  // first makes those callbacks do nothing.
  ~ProfilePage() override { lifetime_.end(); }
  // Read by the screen before it replaces the page, so that the new one can open on the same tab.
  int currentTab() const { return tabs_->currentIndex(); }
  ProfilePage(const QString& uid, const AppUser& user, int initialTab, QWidget* parent = nullptr)
      : ConsumerWidget(parent), uid_(uid) {
    setObjectName(QStringLiteral("profileTabs_") + uid);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new core::FrostedAppBar(core::CensorContext::censor(this, user.displayName), this);
    bar->setObjectName(QStringLiteral("profileBar"));
    bar->setBackFallback(QStringLiteral("/home"));
    menu_ = new QPushButton(QStringLiteral("more_vert"));
    menu_->setObjectName(QStringLiteral("profileMenu"));
    menu_->setFont(core::materialIconFont(22));
    menu_->setFlat(true);
    menu_->setCursor(Qt::PointingHandCursor);
    // The button shows an icon without words, so the tooltip is its one translated text and is set
    // again when the language changes.
    core::onLanguageChange(menu_, [this] { menu_->setToolTip(core::l10nOf(menu_).contentMenuTooltip()); });
    core::setThemedStyleSheet(menu_, [](const core::AppTheme& t) {
      return QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
          .arg(t.colors.textSecondary.name());
    });
    connect(menu_, &QPushButton::clicked, this, [this] { openMenu(); });
    bar->setActions({menu_});
    tabs_ = new platform::ui::TabBar;
    tabs_->setObjectName(QStringLiteral("profileTabBar"));
    core::onLanguageChange(tabs_, [this] {
      const l10n::AppLocalizations& t = core::l10nOf(tabs_);
      // The order of the titles must match the order in which the pages are added to the stack
      // below.
      tabs_->setTabs({t.profileOverview(), t.profileSentRoutes(), t.tabCreated()});
    });
    core::onThemeChange(tabs_, [this] {
      const core::AppColors c = core::AppColorsX::col(tabs_);
      tabs_->setColours(c.accent, c.textSecondary, QColor::fromRgba(core::kBrandBlue));
    });
    // The tab bar stands in the same column as the tabs' content.
    auto* tabsHolder = new QWidget;
    auto* tabsRow = new QHBoxLayout(tabsHolder);
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->addWidget(tabs_);
    new core::SidePadding(this, tabsRow);
    bar->setBottom(tabsHolder, 48);
    root->addWidget(bar);
    pages_ = new QStackedWidget(this);
    // Index 1 is the list of sends, the second page added here. Inserting a page before it would
    // need this number and the clamp below changed too.
    pages_->addWidget(new OverviewTab(uid, user, [this] { tabs_->setCurrentIndex(1); }));
    pages_->addWidget(new SentTab(uid));
    pages_->addWidget(new CreatedTab(uid));
    root->addWidget(pages_, 1);
    // Connected before the first index is set, so the stack follows from the start.
    connect(tabs_, &platform::ui::TabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    // An index from outside is brought into the range of the tabs: -1 becomes 0 and 7 becomes 2.
    tabs_->setCurrentIndex(std::clamp(initialTab, 0, 2));
    // Set once by hand as well, so the stack agrees even if the tab bar reports no change for an
    // index it already had.
    pages_->setCurrentIndex(tabs_->currentIndex());
  }

  // Report or block (unblock when blocked); the block takes effect through the content shield.
  void openMenu() {
    platform::state::ProviderContainer* c = widgetRef().container();
    if (!c) return;
    // Read once, when the menu opens, and kept for its action. A list that has not loaded counts
    // as not blocked, so the menu then offers to block.
    const auto blocked = c->read(moderation::blockedUidsProvider);
    const bool isBlocked = blocked.valueOrNull() && blocked.valueOrNull()->contains(uid_);
    const l10n::AppLocalizations& l = core::l10nOf(this);
    const QString uid = uid_;
    const platform::async::AliveToken alive = lifetime_.token();
    QList<platform::ui::MenuAction> actions;
    // The uid is copied and the token tested, because the entry may be chosen after the page has
    // gone. detach() lets the report sheet run on without anyone waiting for it.
    actions.append({l.reportAction(),
                    [this, alive, uid] {
                      if (alive)
                        platform::async::detach(moderation::showReportSheet(this, core::ReportTarget::user,
                                                                            QStringLiteral("users/") + uid));
                    },
                    platform::ui::Icon(QStringLiteral("flag"), 20, core::AppColorsX::col(this).text)});
    actions.append(
        {isBlocked ? l.unblockUser() : l.blockUser(),
         // The menu stays open over a session change; a disposed container blocks nothing.
         [this, alive, session = platform::state::ContainerHandle(c), uid, isBlocked] {
           platform::state::ProviderContainer* live = session.get();
           if (alive && live) platform::async::detach(moderation::toggleBlockUser(this, *live, isBlocked, uid));
         },
         platform::ui::Icon(isBlocked ? QStringLiteral("lock_open") : QStringLiteral("block"), 20,
                            isBlocked ? core::AppColorsX::col(this).text : QColor::fromRgba(core::kErrorRed)),
         !isBlocked});
    // Opens from the lower left corner of the button: the point (0, height) in the button's own
    // coordinates, turned into screen coordinates.
    platform::ui::showPopupMenu(menu_, menu_->mapToGlobal(QPoint(0, menu_->height())), actions);
  }

 private:
  // The page watches nothing itself. It is a consumer widget for the sake of the container that
  // openMenu() takes from widgetRef().
  void refresh(platform::state::WidgetRef&) override {}
  QString uid_;
  QPushButton* menu_;
  platform::ui::TabBar* tabs_;
  QStackedWidget* pages_;
  platform::async::LifetimeGuard lifetime_;
};

// Serves as a factory for setOnce(), which calls it only when the loader is not already on screen.
QWidget* loaderPage() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("profileLoader"));
  (new QVBoxLayout(w))->addWidget(new core::ClimberLoader(56, w), 0, Qt::AlignCenter);
  return w;
}

// The common frame of the error and not-found pages. The layout gives the body its parent, so the
// caller does not delete it.
QWidget* plainPage(const QString& title, QWidget* body, const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new core::FrostedAppBar(title, w);
  bar->setBackFallback(QStringLiteral("/home"));
  l->addWidget(bar);
  l->addWidget(body, 1);
  return w;
}

}  // namespace

// Shows the loader straight away, so there is a body on screen before the first refresh() has an
// answer. The initial tab is kept until a profile page is made.
UserProfileScreen::UserProfileScreen(QString uid, int initialTab, QWidget* parent)
    : ConsumerWidget(parent), uid_(std::move(uid)), initialTab_(initialTab) {
  setObjectName(QStringLiteral("userProfileScreen"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pages_ = new core::PageStack;
  layout->addWidget(pages_);
  show(Shown::loader, loaderPage());
  // autoFillBackground paints with the palette's window colour, so the theme's background has to
  // be put there.
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

// Ends the lifetime before the members go, so that a scheduled redirect finds its token dead.
UserProfileScreen::~UserProfileScreen() { lifetime_.end(); }

// Records the kind of page together with the swap; setOnce() relies on shown_ matching the body.
void UserProfileScreen::show(Shown what, QWidget* page) {
  shown_ = what;
  // Indexed by the value of Shown, so the names must stay in the order of its enumerators.
  static const char* const kNames[] = {"loading", "gone", "error", "missing", "profile"};
  pages_->showBody(QString::fromLatin1(kNames[int(what)]), page);
}

// Tries the cases in a fixed order: sign-in, own profile, hidden user, failure, loading, no such
// user, profile. Each one returns, so a later provider is watched only once the earlier cases are
// ruled out.
void UserProfileScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
  setPalette(pal);
  const auto auth = ref.watch(auth::authStateProvider);
  const std::optional<auth::AppUser>* signedIn = auth.valueOrNull();
  // Refreshes come more often than visible changes. The page is made only when its kind or its key
  // differs or there is no body, so the current one keeps its scroll position and its tab. make()
  // runs before setOnce() returns, which lets callers capture locals by reference.
  const auto setOnce = [this](Shown what, const QString& key, const std::function<QWidget*()>& make) {
    if (shown_ == what && shownKey_ == key && pages_->body()) return;
    shownKey_ = key;
    show(what, make());
  };
  // The outer test covers an answer that has not come, the inner one a signed-out session; both
  // wait on the loader.
  if (!signedIn || !*signedIn) return setOnce(Shown::loader, {}, loaderPage);
  platform::state::ProviderContainer* c = ref.container();
  if ((*signedIn)->uid == uid_) {
    setOnce(Shown::loader, {}, loaderPage);
    // refresh() can run again before the redirect happens; the flag keeps it to one navigation.
    if (!leaving_) {
      leaving_ = true;
      const platform::async::AliveToken alive = lifetime_.token();
      // Left to the scheduler instead of being done here, because changing the route could remove
      // this screen while its own refresh is still running.
      platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [alive, c] {
        if (alive) c->read(core::routerProvider)->go(QStringLiteral("/profile"));
      });
    }
    return;
  }
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  // Asked before the user's document is watched, so a hidden user's fields do not reach this
  // screen.
  if (shield.hidesUser(uid_)) {
    const auto blocked = ref.watch(moderation::blockedUidsProvider);
    const bool byMe = blocked.valueOrNull() && blocked.valueOrNull()->contains(uid_);
    // The reason is part of the key. If the blocked list loads after the shield has hidden the
    // user, the key goes from byThem to byMe and the page is made again with the unblock button.
    return setOnce(Shown::gone, byMe ? QStringLiteral("byMe") : QStringLiteral("byThem"), [this, byMe, c] {
      const l10n::AppLocalizations& l = core::l10nOf(this);
      core::GoneScreen::Options o;
      o.title = l.contentUnavailableTitle();
      o.body = byMe ? l.profileBlockedByMe() : l.profileUnavailable();
      o.primaryLabel = l.goneToHome();
      o.onPrimary = [c] { c->read(core::routerProvider)->go(QStringLiteral("/home")); };
      // Unblocking is offered only when the block is the viewer's own; otherwise the page just
      // leads home.
      if (byMe) {
        o.secondaryLabel = l.unblockAction();
        const QString uid = uid_;
        // The true tells the toggle that the user is blocked now, so it unblocks. Nothing here
        // changes the page: a changed shield brings refresh() back.
        o.onSecondary = [this, c, uid] { platform::async::detach(moderation::toggleBlockUser(this, *c, true, uid)); };
      }
      auto* gone = new core::GoneScreen(o, this);
      gone->setObjectName(QStringLiteral("profileGone"));
      return gone;
    });
  }
  const auto user = ref.watch(userByIdProvider(uid_));
  // A failed reload that still holds an earlier value does not stop here, and the profile stays on
  // screen.
  if (user.hasError() && !user.hasValue())
    return setOnce(Shown::error, {}, [&] {
      return plainPage(QString(), new core::AsyncErrorView(user.error()), QStringLiteral("profileError"));
    });
  if (!user.hasValue()) return setOnce(Shown::loader, {}, loaderPage);
  // There are two levels: the provider has answered, and the optional inside says whether such a
  // user exists.
  const std::optional<AppUser>& value = *user.valueOrNull();
  if (!value)
    return setOnce(Shown::notFound, {}, [&] {
      auto* label = new QLabel;
      label->setTextFormat(Qt::PlainText);
      label->setObjectName(QStringLiteral("userProfileNotFound"));
      label->setAlignment(Qt::AlignCenter);
      // Text and colour are bound to the language and the theme, because setOnce() sees the same
      // kind and key after such a change and would not build the page again.
      core::bindText(label, [](const l10n::AppLocalizations& t) { return t.userProfileNotFound(); });
      core::setThemedStyleSheet(label, [](const core::AppTheme& t) {
        return QStringLiteral("color: %1; font-size: 15px;").arg(t.colors.textSecondary.name());
      });
      return plainPage(QString(), label, QStringLiteral("profileNotFound"));
    });
  // A new document of the same climber rebuilds the page (its header and contacts show the
  // user's fields); the presence heartbeat alone does not.
  // The page built again for a changed document keeps the tab the user is on.
  const auto* shownPage = dynamic_cast<const ProfilePage*>(pages_->body());
  // With a profile on screen its current tab is carried over. After any other page, such as the
  // loader or the gone page, the tab given to the constructor applies.
  const int tab = shownPage ? shownPage->currentTab() : initialTab_;
  // The key is made from the document's fields, so a document that differs only in fields outside
  // the key keeps the page with its lists and searches.
  setOnce(Shown::profile, shownFieldsKey(*value), [&] { return new ProfilePage(uid_, *value, tab, this); });
}

// Joins the fields that count as visible into one string for comparison. A field newly shown on
// the page has to be added here too, or a change to it will not rebuild the page.
QString UserProfileScreen::shownFieldsKey(const AppUser& user) {
  AppUser shown = user;
  shown.isOnline.reset();
  shown.lastSeenAt.reset();
  QStringList parts{shown.displayName, shown.photoUrl.value_or(QString()), shown.createdAt.toString(Qt::ISODateWithMs)};
  // The sign keeps an absent field apart from any text: absent gives "-", an empty text gives "+",
  // and a text that is itself a dash gives "+-".
  for (const std::optional<QString>* text :
       {&shown.bio, &shown.phoneNumber, &shown.telegram, &shown.instagram, &shown.facebook, &shown.website,
        &shown.otherContact, &shown.supportTierId})
    parts << (*text ? QStringLiteral("+") + **text : QStringLiteral("-"));
  // List items are joined with one control character and the parts with another, so two items in
  // one list do not read like two neighbouring fields. An absent support amount becomes -1, apart
  // from a real 0, while absent training totals become 0, just as the overview treats them.
  parts << shown.climbProfiles.join(QChar(0x1F)) << shown.supportBadgeIds.join(QChar(0x1F))
        << QString::number(shown.supportTierCents.value_or(-1))
        << QString::number(shown.trainingDurationSeconds.value_or(0))
        << QString::number(shown.completedTrainings.value_or(0));
  return parts.join(QChar(0x1E));
}

}  // namespace dorv::users
