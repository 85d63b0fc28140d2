/*
 * Turns a wall's routes into a flat list of items (controls, chips, pending cards, rows of cards,
 * a button for more) and builds the widget of an item when asked. Every change, from a provider,
 * the search field, a chip or a sheet, only stores its value and schedules refresh(), which reads
 * the providers, filters and sorts the routes, rebuilds the items and emits itemsChanged. More
 * routes come by raising the query's limit. Sheets and the delete confirmation run as detached
 * coroutines. The order on show is published to other screens after the frame.
 */
#include "features/walls/presentation/widgets/wall_route_list.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/data/database_provider.h"
#include "core/data/snapshot_decoding.h"
#include "core/data/wall_space.h"
#include "core/localization/app_localizations_x.h"
#include "core/moderation/content_shield.h"
#include "core/providers/admin_provider.h"
#include "core/theme/app_colors.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"
#include "core/utils/dorv_link.h"
#include "core/utils/route_tag_utils.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/grade_scale_toggle.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/presentation/card_row.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/walls/presentation/widgets/route_list_controls.h"
#include "features/walls/presentation/widgets/route_search_controller.h"
#include "features/walls/presentation/walls_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/task.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_container.h"
#include "platform/state/stream_provider.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/ui_settings.h"

namespace dorv::walls {

namespace {

using platform::async::Stream;
using platform::async::Task;
using platform::docdb::Map;
using platform::state::Ref;
using routes::ClimbingRoute;

constexpr QRgb kExcludedColour = kWallErrorRed;
// The space in pixels that inset() leaves below an item; rows and pending cards set it back to 0.
constexpr int kRowGap = 12;

// The wall's routes, newest created first, at most `limit` of them: a query of its own per limit,
// so that a larger limit leaves the rows of the smaller one on show until it answers.
const auto wallRouteQueryProvider =
    platform::state::StreamProvider<QList<ClimbingRoute>>::family<QPair<QString, int>>::autoDispose(
        [](Ref& ref, const QPair<QString, int>& key) -> Stream<QList<ClimbingRoute>> {
          // Watched and not just read, so a change of the database starts the query again.
          platform::docdb::Database* db = ref.watch(core::databaseProvider).get();
          // With no database or an id that cannot be a document's, the answer is an empty list and
          // not an error. refresh() then treats the wall as answered and shows the empty text
          // instead of the loading cards.
          if (!db || !core::DorvLink::isDocId(key.first)) return Stream<QList<ClimbingRoute>>::value({});
          return core::decodeSnapshots<ClimbingRoute>(core::WallSpaceRefs::routesOf(*db, key.first)
                                                          .orderBy("createdAt", platform::docdb::Direction::Descending)
                                                          .limit(key.second)
                                                          .snapshots(),
                                                      [](const platform::docdb::DocumentSnapshot& doc) {
                                                        return ClimbingRoute::fromMap(doc.id(), doc.data());
                                                      });
        });

// The id is taken by value because the coroutine goes on after its caller has returned, when a
// reference could dangle.
Task<QList<Map>> readWallStatistics(platform::docdb::Database* db, QString wallId) {
  QList<Map> out;
  // No database gives no records, so the activity orders still work, with nothing counted.
  if (!db) co_return out;
  const platform::docdb::QuerySnapshot snapshot =
      co_await core::WallSpaceRefs::statsFor(*db).where("wallId", "==", wallId).get();
  for (const platform::docdb::DocumentSnapshot& doc : snapshot.docs()) out.append(doc.data());
  co_return out;
}

// Every climber's records of the wall, read once for the two activity orders; switching to one of
// them from another order reads them again (the read goes when nobody watches it).
const auto wallStatisticsProvider =
    platform::state::FutureProvider<QList<Map>>::family<QString>::autoDispose([](Ref& ref, const QString& wallId) {
      return readWallStatistics(ref.watch(core::databaseProvider).get(), wallId);
    });

QColor chipColour(ChipState state, const core::AppColors& c) {
  switch (state) {
    case ChipState::included:
      return c.accent;
    case ChipState::excluded:
      return QColor::fromRgba(kExcludedColour);
    case ChipState::neutral:
      break;
  }
  return c.textSecondary;
}

// A three-state chip: neutral, included (accent) or excluded (red, struck through). An icon chip
// shows its label only while it is included or excluded; the tooltip is always the label.
class FilterChip final : public QAbstractButton {
 public:
  // `label` is picked again from the catalogue whenever the language changes.
  FilterChip(QString icon, core::LocalText label, ChipState state, bool labelOnlyWhenActive, bool leadingCheck)
      : icon_(std::move(icon)), state_(state), labelOnlyWhenActive_(labelOnlyWhenActive), leadingCheck_(leadingCheck) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    core::onLanguageChange(this, [this, label = std::move(label)] {
      label_ = label(core::l10nOf(this));
      setToolTip(core::plainToolTip(label_));
      setAccessibleName(label_);
      updateGeometry();
      update();
    });
    // The state is fixed for a chip's life, so the weight and the strike-out are set once. A tap
    // changes the sets of WallRouteList, and buildChips makes new chips from them.
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(active() ? QFont::Bold : QFont::Medium);
    f.setStrikeOut(state_ == ChipState::excluded);
    setFont(f);
    core::onThemeChange(this, [this] { update(); });
  }
  ChipState state() const { return state_; }
  // The steps here must match those of paintEvent, or the label is cut. An included tag with a 50
  // pixel label takes 12 + 22 for the check + 50 + 12 = 96; a neutral icon chip takes 12 + 18 + 12
  // = 42 and grows by 6 and its label once it is active.
  QSize sizeHint() const override {
    int w = 12;
    if (showsCheck()) w += 18 + 4;
    if (!icon_.isEmpty()) w += 18;
    if (showsLabel()) w += (icon_.isEmpty() ? 0 : 6) + QFontMetrics(font()).horizontalAdvance(label_);
    return QSize(w + 12, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    const QColor colour = chipColour(state_, c);
    // Half a pixel inwards puts the one-pixel outline fully inside the widget; on the edge itself
    // half of it would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = colour;
    fill.setAlphaF(active() ? 0.15 : 0.0);
    p.setBrush(active() ? QBrush(fill) : QBrush(c.card));
    QColor border = colour;
    border.setAlphaF(active() ? 0.9 : 0.45);
    // Keyboard focus replaces the state's border by a thicker accent one, so the focused chip can
    // be told apart in every state.
    p.setPen(QPen(hasFocus() ? c.accent : border, hasFocus() ? 2 : 1));
    p.drawRoundedRect(box, 8, 8);
    double x = 12;
    const double mid = height() / 2.0;
    if (showsCheck()) {
      platform::ui::Icon(QStringLiteral("check"), 18, c.accent).paint(p, QRectF(x, mid - 9, 18, 18));
      x += 22;
    }
    if (!icon_.isEmpty()) {
      const QRectF iconBox(x, mid - 9, 18, 18);
      platform::ui::Icon(icon_, 18, colour).paint(p, iconBox);
      // The font's strike-out reaches only the text, so the icon gets its own line from corner to
      // corner, 1 pixel inside its box.
      if (state_ == ChipState::excluded) {
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(iconBox.topLeft() + QPointF(1, 1), iconBox.bottomRight() - QPointF(1, 1));
      }
      x += 18 + 6;
    }
    if (showsLabel()) {
      p.setPen(colour);
      p.setFont(font());
      // The text may run to 8 pixels from the right edge although sizeHint reserves 12, which
      // leaves 4 pixels of slack for rounding.
      p.drawText(QRectF(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
  }

 private:
  bool active() const { return state_ != ChipState::neutral; }
  bool showsLabel() const { return !labelOnlyWhenActive_ || active(); }
  bool showsCheck() const { return leadingCheck_ && state_ == ChipState::included; }

  QString icon_;
  QString label_;
  ChipState state_;
  bool labelOnlyWhenActive_;
  bool leadingCheck_;
};

// Moves a key through neutral -> included -> excluded -> neutral across the two sets.
void advance(QSet<QString>& included, QSet<QString>& excluded, const QString& key) {
  // A key is in one of the sets at most, because a step takes it out of one before putting it into
  // the other. Three taps on the same key lead included, excluded and back to neutral, where
  // neither set holds it.
  if (included.contains(key)) {
    included.remove(key);
    excluded.insert(key);
  } else if (excluded.contains(key)) {
    excluded.remove(key);
  } else {
    included.insert(key);
  }
}

ChipState stateIn(const QSet<QString>& included, const QSet<QString>& excluded, const QString& key) {
  if (excluded.contains(key)) return ChipState::excluded;
  if (included.contains(key)) return ChipState::included;
  return ChipState::neutral;
}

// A key other than the two tested gets the last icon, and ruleLabel likewise ends in its last
// text. A new rule therefore needs a branch in both functions.
QString ruleIcon(const QString& rule) {
  if (rule == QStringLiteral("noMatching")) return QStringLiteral("front_hand");
  if (rule == QStringLiteral("allFeet")) return QStringLiteral("directions_walk");
  return QStringLiteral("do_not_step");
}

QString ruleLabel(const QString& rule, const l10n::AppLocalizations& l) {
  if (rule == QStringLiteral("noMatching")) return l.compBoulderNoMatching();
  if (rule == QStringLiteral("allFeet")) return l.allFeetLabel();
  return QStringLiteral("Campus");
}

// A card row that fades in while it rises 16 px into its place, unless motion is turned down.
class RowReveal final : public QWidget {
 public:
  RowReveal(QWidget* child, bool animate) : child_(child) {
    child_->setParent(this);
    // Motion needs the consent of both: the animation driver and the user's setting for reduced
    // animations.
    const bool motion = platform::ui::AnimationDriver::instance().animationsEnabled() &&
                        !platform::ui::UiSettings::instance().reduceAnimations();
    // Without the animation the offset stays 0 and no effect is set, so the row simply stands in
    // its place.
    if (!animate || !motion) return;
    setObjectName(QStringLiteral("revealingRow"));
    auto* effect = new QGraphicsOpacityEffect(child_);
    // Transparent from the start, so the row does not flash at full strength before the first
    // animation step.
    effect->setOpacity(0);
    child_->setGraphicsEffect(effect);
    offset_ = WallRouteList::kRevealRise;
    auto* animation = new platform::ui::Animation(this);
    // The value runs from 0 to 1 while the offset runs the other way: with a rise of 16 the row is
    // 16 pixels low at 0, 4 pixels at 0.75 and in place at 1.
    connect(animation, &platform::ui::Animation::valueChanged, this, [this, effect](double t) {
      effect->setOpacity(t);
      offset_ = WallRouteList::kRevealRise * (1 - t);
      place();
    });
    connect(animation, &platform::ui::Animation::finished, this, [this] {
      // Taking the effect away deletes it, and the row is then painted directly again. This must
      // wait for the end, since the handler above still uses the pointer.
      child_->setGraphicsEffect(nullptr);
      offset_ = 0;
      place();
    });
    animation->start(0, 1, WallRouteList::kRevealMs, QEasingCurve::OutCubic);
  }
  bool hasHeightForWidth() const override { return true; }
  // The wrapper has no layout, so it must pass on the child's height for a width itself; otherwise
  // cards that grow with wrapped text would be cut.
  int heightForWidth(int w) const override {
    return child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
  }
  QSize sizeHint() const override { return QSize(child_->sizeHint().width(), heightForWidth(width())); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  // Only the child moves. The wrapper keeps its size during the animation, so the rows below do
  // not shift.
  void place() { child_->setGeometry(0, int(std::round(offset_)), width(), height()); }
  QWidget* child_;
  double offset_ = 0;
};

// Keeps a button in the top right corner of its content.
class CornerButtonHost final : public QWidget {
 public:
  CornerButtonHost(QWidget* content, QWidget* button) : content_(content), button_(button) {
    content_->setParent(this);
    button_->setParent(this);
    // The button must lie above the content to be seen and to receive the clicks.
    button_->raise();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    return content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
  }
  QSize sizeHint() const override { return content_->sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    content_->setGeometry(rect());
    // 6 pixels from the top and the right: with a width of 300 and a button of 28 it stands at x =
    // 266.
    button_->move(width() - button_->width() - 6, 6);
  }

 private:
  QWidget* content_;
  QWidget* button_;
};

}  // namespace

WallRouteList::WallRouteList(QWidget* host, QString wallId, WallEntity wall, std::optional<QString> sectorId,
                             std::optional<QString> startTag, RouteSearchController* controller)
    : QObject(host),
      host_(host),
      wallId_(std::move(wallId)),
      wall_(std::move(wall)),
      sectorId_(std::move(sectorId)),
      controller_(controller) {
  // The tag the page was opened with starts as included, as if its chip had been tapped once; an
  // empty one is ignored.
  if (startTag && !startTag->isEmpty()) chips_.selectedTags.insert(*startTag);
  // ref_ must exist before the connections and the first scheduled refresh below, which all go
  // through it.
  ref_ = std::make_unique<platform::state::WidgetRef>(host, [this] { refresh(*ref_); });
  connect(controller_, &RouteSearchController::changed, this, [this] { ref_->scheduleRefresh(); });
  connect(controller_, &RouteSearchController::loadMoreTicksChanged, this, [this] { requestMore(); });
  // The items are built once at this point, so the host has something to show before the first
  // refresh has run.
  rebuildItems();
  ref_->scheduleRefresh();
}

// The after-frame callback and the two sheet coroutines hold a token of this lifetime and the raw
// list pointer; ending it here keeps them from using the pointer.
WallRouteList::~WallRouteList() { lifetime_.end(); }

// The wall's sectors take part in the sort, so a new wall needs a new refresh even when its routes
// are the same.
void WallRouteList::setWall(WallEntity wall) {
  wall_ = std::move(wall);
  ref_->scheduleRefresh();
}

// The limit is part of the query's key, so a change of the order or the start of a search can
// switch refresh() to another query.
int WallRouteList::queryLimit() const { return routeQueryLimit(sortMode_, controller_->isSearching(), pageLimit_); }

QStringList WallRouteList::shownRouteIds() const {
  QStringList ids;
  for (const ClimbingRoute& r : shown_) ids.append(r.id);
  return ids;
}

ChipState WallRouteList::tagState(const QString& tag) const {
  return stateIn(chips_.selectedTags, chips_.excludedTags, tag);
}

ChipState WallRouteList::ruleState(const QString& rule) const {
  return stateIn(chips_.requiredRules, chips_.excludedRules, rule);
}

// Like the other setters, this one does not touch the items: several changes in a row can then be
// answered by one refresh.
void WallRouteList::setSortMode(SortMode mode) {
  sortMode_ = mode;
  ref_->scheduleRefresh();
}

void WallRouteList::setFilterModes(QSet<FilterMode> modes) {
  filterModes_ = std::move(modes);
  ref_->scheduleRefresh();
}

void WallRouteList::tapTag(const QString& tag) {
  advance(chips_.selectedTags, chips_.excludedTags, tag);
  ref_->scheduleRefresh();
}

void WallRouteList::tapRule(const QString& rule) {
  advance(chips_.requiredRules, chips_.excludedRules, rule);
  ref_->scheduleRefresh();
}

// The button and the search controller's load-more tick both end here, so the test of hasMore_
// also stops a tick from asking twice for the same page.
void WallRouteList::requestMore() {
  if (!host_ || !hasMore_) return;
  // Rows from this index on are the new ones and fade in. With 5 rows on show, row 5 and later are
  // revealed, while rows 0 to 4 are rebuilt without motion.
  revealFromRow_ = rowCount_;
  pageLimit_ += kRoutePageSize;
  hasMore_ = false;  // one request per page: the next comes with the larger page's answer
  ref_->scheduleRefresh();
}

void WallRouteList::refresh(platform::state::WidgetRef& ref) {
  if (!host_ || !ref.container()) return;
  // Each watch below also subscribes: a change of the admin mode, the user, the shield or the
  // routes runs refresh() again.
  adminMode_ = ref.watch(core::adminModeEffectiveProvider);
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  searching_ = controller_->isSearching();
  const int limit = queryLimit();

  const auto routes = ref.watch(wallRouteQueryProvider(qMakePair(wallId_, limit)));
  // An error drops the rows and brings the loading cards back. While a stream has neither an error
  // nor a value, neither branch runs.
  if (routes.hasError()) {
    haveRoutes_ = false;
    docs_.clear();
  } else if (const QList<ClimbingRoute>* value = routes.valueOrNull()) {
    haveRoutes_ = true;
    docs_ = *value;
  }
  // Loading a larger page: the rows of the last answer stay until the new one comes.

  RouteActivity activity;
  // The records are watched only for the two orders that need them. Until they arrive, or if they
  // fail, the activity stays empty and the routes are sorted without counts.
  if (sortMode_ == SortMode::mostPopular || sortMode_ == SortMode::mostAttempted) {
    const auto statistics = ref.watch(wallStatisticsProvider(wallId_));
    if (!statistics.hasError())
      if (const QList<Map>* docs = statistics.valueOrNull()) activity = countRouteActivity(*docs);
  }
  QHash<QString, routes::RouteStat> own;
  // The user's own results are needed only by the filter modes. They are keyed by route id, so if
  // a route came twice, the later entry would replace the earlier one.
  if (!filterModes_.isEmpty()) {
    const auto stats = ref.watch(ascents::userRouteStatsProvider);
    if (!stats.hasError())
      if (const QList<routes::RouteStat>* mine = stats.valueOrNull())
        for (const routes::RouteStat& s : *mine)
          if (s.wallId == wallId_) own.insert(s.routeId, s);
  }

  // This counts the documents read, before any are hidden. If 20 were asked for and 20 came but 3
  // are hidden, the page was still full and more may follow; the 17 visible ones would wrongly
  // look like the end.
  const int documents = int(docs_.size());
  const QList<ClimbingRoute> base = visibleWallRoutes(docs_, wallId_, sectorId_, adminMode_, uid, shield);
  // Tags and rules come from the routes before the chip filter. Taken after it, a tap on one chip
  // could remove the chips needed to widen the list again.
  tags_ = core::RouteTagUtils::ordered(chipTags(base, chips_));
  rules_ = offeredRules(base, chips_);
  hasMore_ = haveRoutes_ && routesHaveMore(sortMode_, searching_, documents, pageLimit_);
  showControls_ = showRouteControls(documents, limit);
  const QList<ClimbingRoute> narrowed = applyFilterModes(applyTagFilter(base, chips_), filterModes_, own);
  // A search has its own order, so the chosen sort mode does not apply while it runs; the chips
  // and filter modes still do.
  shown_ = searching_ ? applySearch(narrowed, controller_->query(), core::l10nOf(host_))
                      : applySortMode(narrowed, sortMode_, activity, wall_.sectors);
  rebuildItems();
  // Nothing is published while loading or after an error, so other screens keep the last real
  // order.
  if (haveRoutes_) publishOrderAfterFrame();
}

void WallRouteList::rebuildItems() {
  items_.clear();
  // At least one column, because the count divides below.
  columns_ = std::max(1, wallColumns(host_));
  if (!haveRoutes_) {
    for (int i = 0; i < kLoadingCards; ++i) items_.append({ItemKind::loading});
    emit itemsChanged();
    return;
  }
  if (showControls_) items_.append({ItemKind::controls});
  if (!tags_.isEmpty() || !rules_.isEmpty()) items_.append({ItemKind::chips});
  // The pending cards have their item even when the list is empty, and they look up their own
  // content by the wall's id.
  items_.append({ItemKind::pending});
  // Division rounded up: 7 routes in 3 columns give (7 + 2) / 3 = 3 rows, and no routes give 2 / 3
  // = 0.
  rowCount_ = int((shown_.size() + columns_ - 1) / columns_);
  if (shown_.isEmpty()) items_.append({ItemKind::empty});
  for (int i = 0; i < rowCount_; ++i) items_.append({ItemKind::row, i});
  // This can follow the empty text too: the filters may have hidden every route read so far while
  // older ones remain.
  if (hasMore_) items_.append({ItemKind::loadMore});
  emit itemsChanged();
}

void WallRouteList::relayout() {
  // A resize matters only when the number of columns changes. The rows are cut by the stored
  // columns_, so it must change together with the items.
  if (std::max(1, wallColumns(host_)) != columns_) rebuildItems();
}

void WallRouteList::publishOrderAfterFrame() {
  // Several refreshes before the next frame share one callback. The order is read when the
  // callback runs, so the latest one is published.
  if (orderPending_) return;
  orderPending_ = true;
  const platform::async::AliveToken alive = lifetime_.token();
  platform::async::frameHooks().addPostFrameCallback([this, alive] {
    if (!alive) return;
    // Cleared before the other tests, since an early return with the flag still set would block
    // every later publication.
    orderPending_ = false;
    if (!host_) return;
    platform::state::ProviderContainer* container = ref_->container();
    if (!container) return;
    routes::RouteOrder order;
    order.wallId = wallId_;
    order.routeIds = shownRouteIds();
    container->notifier(routes::routeOrderProvider).set(order);
  });
  // Asks for a frame, as the callback would otherwise wait until something else needs painting.
  platform::async::frameHooks().scheduleFrame();
}

QWidget* WallRouteList::inset(QWidget* child) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  const int side = int(std::round(wallSide(host_)));
  row->setContentsMargins(side, 0, side, kRowGap);
  row->setSpacing(0);
  row->addWidget(child);
  return holder;
}

QWidget* WallRouteList::buildItem(int index) {
  // An index outside the list gives an empty widget and not null, so the caller can place the
  // result without a test.
  if (index < 0 || index >= items_.size()) return new QWidget;
  const Item item = items_[index];
  switch (item.kind) {
    case ItemKind::loading:
      return inset(new core::SkeletonWallCard);
    case ItemKind::controls:
      return buildControls();
    case ItemKind::chips:
      return buildChips();
    case ItemKind::pending: {
      QWidget* holder = inset(new routes::PendingRouteCards(wallId_));
      holder->layout()->setContentsMargins(holder->layout()->contentsMargins().left(), 0,
                                           holder->layout()->contentsMargins().right(), 0);
      return holder;
    }
    case ItemKind::row:
      return buildRow(item.row);
    case ItemKind::loadMore:
      return buildLoadMore();
    case ItemKind::empty:
      return buildEmpty();
  }
  return new QWidget;
}

QWidget* WallRouteList::buildControls() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("routeListControls"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* sort = new SortPill;
  // The pill marks the order as default only for newest, which is also the order of the query.
  sort->setDefaultOrder(sortMode_ == SortMode::newest);
  connect(sort, &QPushButton::clicked, this, [this] { showSortSheet(); });
  auto* filter = new FilterPill;
  filter->setCount(int(filterModes_.size()));
  connect(filter, &QPushButton::clicked, this, [this] { showFilterSheet(); });
  row->addWidget(sort, 1);
  row->addWidget(filter, 1);
  row->addWidget(new core::GradeScaleToggle(false), 0, Qt::AlignVCenter);
  return inset(box);
}

QWidget* WallRouteList::buildChips() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("routeListChips"));
  auto* flow = new platform::ui::FlowLayout(box, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const QString& rule : rules_) {
    // A rule is an icon chip: its label appears only once it is active, and it has no check mark.
    auto* chip = new FilterChip(
        ruleIcon(rule), [rule](const l10n::AppLocalizations& l) { return ruleLabel(rule, l); }, ruleState(rule), true,
        false);
    chip->setObjectName(QStringLiteral("ruleChip_") + rule);
    connect(chip, &QAbstractButton::clicked, this, [this, rule] { tapRule(rule); });
    flow->addWidget(chip);
  }
  for (const QString& tag : tags_) {
    // The generator tag is drawn like a rule, as an icon whose label shows when active. Other tags
    // have no icon, always show their label and get a check mark when included.
    const bool generator = core::RouteTagUtils::isGeneratorTag(tag);
    const core::LocalText label = [generator, tag](const l10n::AppLocalizations& l) {
      return generator ? l.routeGeneratorTag() : core::RouteTagUtils::localizedLabel(l, tag);
    };
    auto* chip = new FilterChip(generator ? QStringLiteral("auto_awesome") : QString(), label, tagState(tag), generator,
                                !generator);
    chip->setObjectName(QStringLiteral("tagChip_") + tag);
    connect(chip, &QAbstractButton::clicked, this, [this, tag] { tapTag(tag); });
    flow->addWidget(chip);
  }
  return inset(box);
}

QWidget* WallRouteList::buildRow(int row) {
  QList<QWidget*> cards;
  // The last row may be short: with 7 routes in 3 columns, row 2 starts at 6 and ends at min(7, 9)
  // = 7, so it holds one card.
  for (int i = row * columns_; i < std::min<int>(int(shown_.size()), (row + 1) * columns_); ++i) {
    const ClimbingRoute& route = shown_[i];
    QWidget* card = new routes::RouteCard(routes::RouteCardInput::of(route));
    if (adminMode_) {
      // Administrators get a delete button in the card's corner.
      auto* remove = new QPushButton(QStringLiteral("close"));
      remove->setObjectName(QStringLiteral("adminDeleteRoute"));
      remove->setFont(core::materialIconFont(16));
      remove->setFixedSize(28, 28);
      remove->setCursor(Qt::PointingHandCursor);
      remove->setStyleSheet(
          QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; }")
              .arg(QColor(core::kErrorRed).name()));
      // The id is copied because `route` refers into shown_, which the next refresh replaces while
      // the button may still be there.
      const QString routeId = route.id;
      connect(remove, &QPushButton::clicked, this, [this, routeId] { deleteRoute(routeId); });
      card = new CornerButtonHost(card, remove);
    }
    cards.append(card);
  }
  auto* cardRow = new home::CardRow(columns_, cards);
  QWidget* holder = inset(cardRow);
  // The cards keep their own gap below.
  const QMargins m = holder->layout()->contentsMargins();
  holder->layout()->setContentsMargins(m.left(), 0, m.right(), 0);
  return new RowReveal(holder, row >= revealFromRow_);
}

QWidget* WallRouteList::buildLoadMore() {
  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("loadMoreRoutes"));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  connect(button, &QPushButton::clicked, this, [this] { requestMore(); });
  core::onLanguageChange(button, [button] { button->setText(core::l10nOf(button).load_more_routes()); });
  // The icon and the style sheet hold a fixed colour, so both are made again for each theme.
  core::onThemeChange(button, [button] {
    const QColor accent = core::AppColorsX::col(button).accent;
    button->setIcon(platform::ui::Icon(QStringLiteral("expand_more"), 20, accent).toQIcon());
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; border: none; font-size: 15px; font-weight: 600; padding: 10px 16px; }")
            .arg(accent.name()));
  });
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, kRowGap);
  row->addStretch(1);
  row->addWidget(button);
  row->addStretch(1);
  return holder;
}

QWidget* WallRouteList::buildEmpty() {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("routeListEmpty"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(15);
  label->setFont(f);
  core::followTextColour(label, &core::AppColors::textSecondary);
  // A search without a hit and a wall without visible routes have different texts.
  label->setText(searching_ ? core::l10nOf(host_).wallSearchNoResults() : core::l10nOf(host_).wallNoRoutes());
  auto* holder = new QWidget;
  auto* box = new QVBoxLayout(holder);
  box->setContentsMargins(32, 32, 32, 32);
  box->addWidget(label);
  return holder;
}

namespace {

// The sheet can outlive the list, so the raw pointer is used only after the token and the host
// have been tested. A dismissed sheet has no mode and leaves the order as it was.
Task<void> pickSort(QPointer<QWidget> host, platform::async::AliveToken alive, WallRouteList* list, SortMode current) {
  const std::optional<SortMode> mode = co_await showSortSheet(host, current);
  if (!alive || !host || !mode) co_return;
  list->setSortMode(*mode);
}

Task<void> pickFilter(QPointer<QWidget> host, platform::async::AliveToken alive, WallRouteList* list,
                      QSet<FilterMode> current) {
  const std::optional<FilterSheetAnswer> answer = co_await showFilterSheet(host, current);
  // No answer means dismissed and keeps the filters; an answer with an empty set is a real choice
  // and clears them.
  if (!alive || !host || !answer) co_return;
  list->setFilterModes(answer->filters);
}

// This one gets no pointer to the list: the shared repository and the copied ids are enough, so a
// confirmed deletion is carried through even if the page closes meanwhile.
Task<void> confirmAndDelete(QPointer<QWidget> host, std::shared_ptr<routes::RouteRepository> repository, QString wallId,
                            QString routeId) {
  core::ConfirmOptions options;
  const l10n::AppLocalizations& l = core::l10nOf(host);
  options.title = l.delete_route_confirmation();
  options.body = l.irreversibleAction();
  options.confirmLabel = l.commonDelete();
  options.destructive = true;
  if (!co_await core::showDorvConfirm(host, options)) co_return;
  try {
    // On success nothing is removed from the list here; the watched route query delivers the list
    // without the route.
    co_await repository->deleteRoute(wallId, routeId);
  } catch (...) {
    if (host) core::dorvNote(host, core::userErrorText(host.data(), std::current_exception()), {.error = true});
  }
}

}  // namespace

void WallRouteList::showSortSheet() {
  // The current mode goes in so that the sheet can mark it. The call is detached because a click
  // handler cannot wait for the answer.
  if (host_) platform::async::detach(pickSort(host_, lifetime_.token(), this, sortMode_));
}

void WallRouteList::showFilterSheet() {
  if (host_) platform::async::detach(pickFilter(host_, lifetime_.token(), this, filterModes_));
}

void WallRouteList::deleteRoute(const QString& routeId) {
  platform::state::ProviderContainer* container = ref_->container();
  if (!host_ || !container) return;
  platform::async::detach(confirmAndDelete(host_, container->read(routes::routeRepositoryProvider), wallId_, routeId));
}

}  // namespace dorv::walls
