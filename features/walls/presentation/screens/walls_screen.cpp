/*
 * Builds the bar, loader, error view and lazy list once, then lets provider state decide which of
 * them shows. refresh() watches the walls, the competitions and the signed-in user, copies what it
 * needs into shown_, running_, scheduled_ and favorites_, and hands over to rebuildItems(), which
 * sets the item count. The list then asks buildItem() for one widget at a time, so those fields
 * and columns_ must agree with that count. Typing stores query_ and schedules another refresh, so
 * filtering happens in the same pass as new data. A pull invalidates the providers and waits on a
 * completion that refresh() finishes.
 */
#include "features/walls/presentation/screens/walls_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/admin_provider.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/widgets/pinned_comp_card.h"
#include "features/outdoor/domain/outdoor_pieces.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/walls/presentation/providers/favorites.h"
#include "features/walls/presentation/widgets/wall_card.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/ui_settings.h"

namespace dorv::walls {

namespace {

constexpr int kTitleBar = 56;
constexpr int kSearchArea = 60;
constexpr int kBottomSpace = 100;

// The query must already be lower-cased, because only the text is folded here. A missing text
// never matches.
bool containsLower(const std::optional<QString>& text, const QString& q) { return text && text->toLower().contains(q); }

}  // namespace

QList<WallEntity> filterWallsByQuery(const QList<WallEntity>& walls, const QString& query) {
  if (query.isEmpty()) return walls;
  const QString q = query.toLower();
  QList<WallEntity> out;
  for (const WallEntity& w : walls)
    if (w.name.toLower().contains(q) || containsLower(w.location, q) || containsLower(w.district, q)) out.append(w);
  return out;
}

// A column needs 360 pixels and a gap of 16, so n columns fit from 376n - 16. At 735 the result is
// 1, at 736 it is 752 / 376 = 2. A width of zero or less gives 0, which callers turn into the list
// layout.
int wallsGridColumns(double usableWidth) { return usableWidth > 0 ? int(std::floor((usableWidth + 16) / 376)) : 0; }

// Scale 1.0 gives 272 and 1.6 or more gives 339.2; scales under 1.0 do not shrink the tile.
double wallTileHeight(double textScale) { return 160 + 112 * std::clamp(textScale, 1.0, 1.6); }

WallsScreen::WallsScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("wallsScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildBar());
  // buildBar() has to run first, since it creates search_. textEdited reports the user's edits and
  // not changes made in code, so whatever clears the field from code must reset query_ itself.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { onText(t); });

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  loader_ = new core::SkeletonWallList;
  // The first widget added to a stacked layout is the current one, so the loader shows until
  // refresh() picks a view.
  stack_->addWidget(loader_);
  stack_->addWidget(buildErrorView());

  list_ = new platform::ui::LazyList;
  list_->setObjectName(QStringLiteral("wallsList"));
  list_->setLeadingPadding(8);
  list_->setTrailingPadding(kBottomSpace);
  list_->setCacheExtent(810);
  list_->setEstimatedItemExtent(260);
  list_->setBuilder([this](int index) { return buildItem(index); });
  pull_ = new platform::ui::PullToRefresh;
  pull_->setObjectName(QStringLiteral("wallsRefresh"));
  pull_->setScrollable(list_);
  pull_->setEdgeOffset(8);
  pull_->setStrokeWidth(2.5);
  pull_->setRefreshAction([this] { return startRefresh(); });
  stack_->addWidget(pull_);
  root->addWidget(body, 1);
  core::onThemeChange(this, [this] {
    const core::AppColors c = core::AppColorsX::col(this);
    QPalette pal = palette();
    // The screen fills its own background, and it takes the colour from this palette role.
    pal.setColor(QPalette::Window, c.background);
    setPalette(pal);
    pull_->setColours(c.accent, c.card);
  });
}

// Child widgets are destroyed after this class's members, so the cards' callbacks can outlive them
// for a moment. Ending the lifetime first makes their tokens report that the screen is gone.
WallsScreen::~WallsScreen() { lifetime_.end(); }

// The bar: the title, open link, map and new wall, and the search field under them.
core::FrostedAppBar* WallsScreen::buildBar() {
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("wallsBar"));
  // The button's text is the icon's name, which the icon font draws as a glyph.
  const auto action = [this](const QString& name, const QString& icon, std::function<void()> onTap) {
    auto* button = new QPushButton(icon);
    button->setObjectName(name);
    button->setFont(core::materialIconFont(22));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, std::move(onTap));
    core::onThemeChange(button, [button] {
      button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
                                .arg(core::AppColorsX::col(button).textSecondary.name()));
    });
    return button;
  };
  // The returned closure keeps the bare pointer, so the location must be a string literal or live
  // as long. The router is looked up at the tap and not here, because the bar is built inside the
  // constructor; without a router the tap does nothing.
  const auto push = [this](const char* location) {
    return [this, location] {
      if (platform::router::Router* router = platform::router::Router::of(this))
        router->push(QString::fromLatin1(location));
    };
  };
  QPushButton* openLink = action(QStringLiteral("wallsOpenLink"), QStringLiteral("link"),
                                 [this] { platform::async::detach(core::showOpenLinkDialog(this)); });
  QPushButton* map = action(QStringLiteral("wallsMap"), QStringLiteral("map"), push("/walls/map"));
  QPushButton* create = action(QStringLiteral("wallsCreate"), QStringLiteral("add"), push("/walls/create"));
  bar->setActions({openLink, map, create});

  auto* band = new QWidget;
  auto* bandRow = new QHBoxLayout(band);
  bandRow->setContentsMargins(16, 0, 16, 8);
  // The 3000 is the same value that buildItem(), rebuildItems() and resizeEvent() pass for the
  // side padding, so change them together.
  new core::SidePadding(this, bandRow, 3000);
  search_ = new QLineEdit(band);
  search_->setObjectName(QStringLiteral("wallsSearch"));
  QFont sf = search_->font();
  sf.setPixelSize(16);
  search_->setFont(sf);
  // Clearing from code does not emit textEdited, so onText() is not reached: the query is emptied
  // and the refresh scheduled by hand.
  core::dorvSearchDecoration(search_, QString(), [this] {
    search_->clear();
    query_.clear();
    scheduleRefresh();
  });
  bandRow->addWidget(search_);
  bar->setBottom(band, kSearchArea);
  core::onLanguageChange(this, [this, bar, openLink, map, create] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    bar->setTitle(l.wallsTitle());
    search_->setPlaceholderText(l.search());
    openLink->setToolTip(l.openLinkAction());
    openLink->setAccessibleName(l.openLinkAction());
    map->setToolTip(l.mapTitle());
    map->setAccessibleName(l.mapTitle());
    create->setToolTip(l.wallsCreate());
    create->setAccessibleName(l.wallsCreate());
  });
  return bar;
}

// The failure: a red icon, the generic text and a retry that makes the list again.
QWidget* WallsScreen::buildErrorView() {
  errorView_ = new QWidget;
  auto* errorColumn = new QVBoxLayout(errorView_);
  errorColumn->addStretch(1);
  auto* errorIcon = new core::MaterialIcon(QStringLiteral("error_outline"), 40, QColor::fromRgba(core::kErrorRed));
  errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
  auto* errorText = new QLabel;
  errorText->setTextFormat(Qt::PlainText);
  errorText->setObjectName(QStringLiteral("wallsError"));
  errorText->setAlignment(Qt::AlignCenter);
  core::followTextColour(errorText, &core::AppColors::text);
  errorColumn->addWidget(errorText);
  auto* retry = new QPushButton;
  retry->setObjectName(QStringLiteral("wallsRetry"));
  retry->setFlat(true);
  retry->setCursor(Qt::PointingHandCursor);
  // The container is looked up at the click, and without one the click does nothing. Only the
  // walls are asked for again, as they alone decide whether this view is shown.
  connect(retry, &QPushButton::clicked, this, [this] {
    if (platform::state::ProviderContainer* c = widgetRef().container()) c->invalidate(allWallsProvider);
  });
  core::onThemeChange(retry, [retry] {
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 15px; padding: 8px; }")
                             .arg(core::AppColorsX::col(retry).accent.name()));
  });
  core::onLanguageChange(errorView_, [errorText, retry] {
    const l10n::AppLocalizations& l = core::l10nOf(errorText);
    errorText->setText(l.errorGeneric());
    retry->setText(QStringLiteral("⟳  ") + l.commonRetry());
  });
  errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  return errorView_;
}

QStringList WallsScreen::listedWallIds() const {
  QStringList ids;
  for (const WallEntity& w : shown_) ids.append(w.id);
  return ids;
}

void WallsScreen::onText(const QString& text) {
  // Counts a search once, when the query goes from empty to non-empty: typing "ab" letter by
  // letter tracks one event, and emptying the field and typing again tracks another.
  if (query_.isEmpty() && !text.isEmpty())
    core::Analytics::instance().track(QStringLiteral("search"), QStringLiteral("walls"));
  // Stored before the refresh is scheduled, because refresh() filters by query_ and not by the
  // field's text.
  query_ = text;
  scheduleRefresh();
}

platform::ui::CompletionPtr WallsScreen::startRefresh() {
  auto done = platform::ui::Completion::create();
  platform::state::ProviderContainer* c = widgetRef().container();
  // With nothing to reload the completion ends at once, otherwise the pull would wait for a
  // refresh() that returns early without a container.
  if (!c) {
    done->complete();
    return done;
  }
  // Set before the invalidations, so that a refresh() they cause finds the completion to finish.
  refreshing_ = done;
  c->invalidate(competitions::activeCompetitionProvider);
  c->invalidate(allWallsProvider);
  // Ends when the new list is in (refresh() completes it) or after the limit, whichever is first.
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  // The timer holds the completion weakly and does not touch the screen, so it may fire after
  // either is gone. The limit is 8000 ms.
  std::weak_ptr<platform::ui::Completion> weak = done;
  scheduler.after(std::chrono::milliseconds(kRefreshLimitMs), [weak] {
    if (auto d = weak.lock()) d->complete();
  });
  return done;
}

void WallsScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // All three providers are watched before any early return, so a change in one of them brings a
  // new pass even while the walls are still loading or have failed.
  const auto walls = ref.watch(allWallsProvider);
  const auto competitions = ref.watch(competitions::activeCompetitionProvider);
  const auto user = ref.watch(auth::currentUserProvider);
  signedIn_ = user.has_value();
  // Emptied on every pass, so competitions without a value leave no old cards behind. Competitions
  // in a status other than the two below are not listed.
  running_.clear();
  scheduled_.clear();
  if (const QList<competitions::CompetitionEntity>* all = competitions.valueOrNull())
    for (const competitions::CompetitionEntity& comp : *all) {
      if (comp.status == competitions::CompetitionStatus::running) running_.append(comp);
      if (comp.status == competitions::CompetitionStatus::scheduled) scheduled_.append(comp);
    }
  // The pull ends when both reloads have settled. A failure counts as settled, since only loading
  // is tested.
  if (refreshing_ && !walls.isLoading() && !competitions.isLoading()) {
    refreshing_->complete();
    refreshing_.reset();
  }
  // A value wins over everything else: the error view and the loader appear only while there are
  // no walls to show. It also guards the dereference further down.
  if (!walls.hasValue()) {
    stack_->setCurrentWidget(walls.hasError() ? errorView_ : loader_);
    return;
  }
  stack_->setCurrentWidget(pull_);
  const QList<WallEntity> next = filterWallsByQuery(*walls.valueOrNull(), query_);
  QSet<QString> favorites;
  // Favourites are watched just for the walls that pass the filter, and for nobody when signed
  // out, which leaves the set empty and the hearts unmarked.
  if (signedIn_)
    for (const WallEntity& w : next)
      if (ref.watch(isWallFavoriteProvider(w.id))) favorites.insert(w.id);
  // shown_ and favorites_ are replaced before the rebuild, because the builders read them when the
  // list asks for items.
  shown_ = next;
  favorites_ = favorites;
  rebuildItems();
}

void WallsScreen::rebuildItems() {
  const double side = core::contentSidePadding(this, 3000);
  const double usable = width() - 2 * side;
  const int n = wallsGridColumns(usable);
  // 0 and 1 both mean the list layout, kept as one column so the divisions by columns_ stay valid.
  columns_ = n >= 2 ? n : 1;
  // Rounded up so that a partly filled last row counts: 7 walls in 3 columns give (7 + 2) / 3 = 3
  // rows.
  const int wallItems = columns_ >= 2 ? int((shown_.size() + columns_ - 1) / columns_) : int(shown_.size());
  // Grid rows are parted by the list's spacing. In the list layout the wall cards carry a bottom
  // margin of 16 from cardFor(), so spacing here would double it.
  list_->setSpacing(columns_ >= 2 ? 16 : 0);
  // Running competitions, then walls, then scheduled ones; buildItem() takes the index apart in
  // this same order.
  list_->setItemCount(int(running_.size()) + wallItems + int(scheduled_.size()));
  // The count can stay the same while the walls, hearts or columns behind the items change, so the
  // items are refreshed as well.
  list_->refreshAll();
}

// Finds the block an index falls in by subtracting the length of each block before it. With 2
// running, 7 walls in 3 columns and 1 scheduled, index 4 becomes 2, the last grid row with wall 6
// and two empty cells; index 5 becomes 3, then 0, the scheduled card.
QWidget* WallsScreen::buildItem(int index) {
  const int side = int(core::contentSidePadding(this, 3000));
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(side, 0, side, 0);
  // The gap between tiles is the 16 that wallsGridColumns() reckons with.
  row->setSpacing(16);
  if (index < running_.size()) {
    row->addWidget(new competitions::PinnedCompCard(running_[index]));
    return holder;
  }
  index -= int(running_.size());
  if (columns_ >= 2) {
    const int rows = int((shown_.size() + columns_ - 1) / columns_);
    if (index < rows) {
      const int tile = int(wallTileHeight(platform::ui::UiSettings::instance().textScaleFactor()));
      holder->setFixedHeight(tile);
      for (int i = 0; i < columns_; ++i) {
        // Cells are filled row by row: row 2, column 0 of three columns is wall 6.
        const int at = index * columns_ + i;
        if (at < shown_.size()) {
          row->addWidget(cardFor(shown_[at], true), 1);
        } else {
          row->addWidget(new QWidget, 1);  // an empty cell keeps the columns' widths
        }
      }
      return holder;
    }
    index -= rows;
  } else if (index < shown_.size()) {
    row->addWidget(cardFor(shown_[index], false));
    return holder;
  } else {
    index -= int(shown_.size());
  }
  // An index past the end yields an empty holder and no read beyond the list.
  if (index >= 0 && index < scheduled_.size()) row->addWidget(new competitions::PinnedCompCard(scheduled_[index]));
  return holder;
}

QWidget* WallsScreen::cardFor(const WallEntity& wall, bool inGrid) {
  WallCardInput input;
  input.wallId = wall.id;
  input.name = wall.name;
  input.coverUrl = wall.coverPhotoUrl();
  input.location = wall.location;
  input.routeCount = wall.routeCount;
  input.margin = inGrid ? QMargins() : QMargins(0, 0, 0, 16);
  input.hidden = wall.hidden;
  if (wall.rock && !wall.rock->isEmpty()) input.rockLabel = outdoor::rockLabel(core::l10nOf(this), *wall.rock);
  input.favorite = favorites_.contains(wall.id);
  // Signed-out viewers get no toggle handler on their cards.
  if (signedIn_) {
    const platform::async::AliveToken alive = lifetime_.token();
    // The wall and its favourite state are copied, because shown_ and favorites_ may be replaced
    // before the tap. The token is tested before the screen is touched.
    input.onToggleFavorite = [this, alive, wall, favorite = input.favorite] {
      if (!alive) return;
      platform::state::ProviderContainer* c = widgetRef().container();
      if (!c) return;
      // Read at the tap and not when the card was made, as the user may have signed out in
      // between.
      const auto user = c->read(auth::currentUserProvider);
      platform::docdb::Database* db = c->read(core::databaseProvider);
      if (!user || !db) return;
      platform::async::detach(
          toggleWallFavorite(*db, user->uid, wall.id, favorite, wall.coverPhotoUrl(), wall.name, this));
    };
  }
  auto* card = new WallCard(std::move(input));
  // The subscription is handed to the very card its callback points to.
  if (platform::state::ProviderContainer* c = widgetRef().container()) {
    // The count of the routes this viewer sees: the stored counter includes hidden ones.
    card->keepRouteCountListening(c->listen(
        routes::wallRoutesProvider(wall.id),
        [card](const auto*, const platform::state::AsyncValue<QList<routes::ClimbingRoute>>& value) {
          // Until the routes have a value, the card keeps the stored count it was made with.
          if (const QList<routes::ClimbingRoute>* shown = value.valueOrNull()) card->setRouteCount(shown->size());
        },
        true));
  }
  return card;
}

void WallsScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const double usable = width() - 2 * core::contentSidePadding(this, 3000);
  const int n = wallsGridColumns(usable);
  // The items are made again only when the number of columns changes. With no walls shown nothing
  // is done, since the next rebuildItems() works the columns out anew.
  if ((n >= 2 ? n : 1) != columns_ && !shown_.isEmpty()) rebuildItems();
}

}  // namespace dorv::walls
