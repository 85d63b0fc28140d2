/*
 * Turns a live query of route documents into one of four bodies: loader, error, empty notice or
 * list. The stream callbacks only store their result and schedule a refresh; refresh then picks
 * the body from the stored routes, the stored error and the climb scope, and show swaps it in.
 * shownKey_ remembers which error or empty body is up, so that a refresh with the same outcome
 * leaves it alone. For the list, card turns a route map into a CreatedRouteCard, which appears at
 * once and is rebuilt if its wall's name arrives.
 */
#include "features/profile/presentation/my_routes_tab.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/outdoor_switch.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/fs_parse.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/error_views.h"
#include "core/widgets/material_icon.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/outdoor/presentation/widgets/climb_scope.h"
#include "features/profile/domain/sent_tags.h"
#include "features/profile/presentation/internal/route_rows.h"
#include "features/profile/presentation/route_lists.h"
#include "features/routes/domain/made_routes.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "l10n/app_localizations.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

namespace dorv::profile {

namespace {

namespace docdb = platform::docdb;
using core::FsParse;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;

// Each element of a list as text; anything but a list is the empty list.
QStringList texts(const Value& value) {
  QStringList out;
  if (value.type() != ValueType::Array) return out;
  for (const Value& v : value.toArray()) out << FsParse::string(v);
  return out;
}

// Trimming makes an id of nothing but spaces count as missing, and refresh leaves such a route out
// of the list.
QString wallIdOf(const Map& route) { return FsParse::string(route.value(QStringLiteral("wallId"))).trimmed(); }

// The card's fields of a route document of the list.
routes::RouteCardInput cardInput(const Map& d, const QString& uid) {
  routes::RouteCardInput in;
  in.wallId = FsParse::string(d.value(QStringLiteral("wallId")));
  in.routeId = FsParse::string(d.value(QStringLiteral("id")));
  in.name = FsParse::string(d.value(QStringLiteral("name")));
  in.grade = FsParse::string(d.value(QStringLiteral("grade")));
  in.creatorId = FsParse::string(d.value(QStringLiteral("creatorId")));
  in.coAuthorIds = FsParse::stringList(d.value(QStringLiteral("coAuthorIds")));
  in.coAuthorNames = FsParse::personNames(d.value(QStringLiteral("coAuthorNames")));
  // A route the user made alone shows no author line.
  if (in.creatorId != uid || !in.coAuthorIds.isEmpty())
    in.creatorName = FsParse::string(d.value(QStringLiteral("creatorName")));
  in.tags = texts(d.value(QStringLiteral("tags")));
  const Value noMatching = d.value(QStringLiteral("noMatching"));
  // The type is checked before the value is read, so a missing field or one of another type counts
  // as false.
  in.noMatching = noMatching.type() == ValueType::Boolean && noMatching.toBool();
  in.points = safeThumbnailPoints(d.value(QStringLiteral("points")));
  const QStringList images = texts(d.value(QStringLiteral("imageUrls")));
  // The card shows a single photo, the first of the list; without photos imageUrl keeps its
  // default.
  if (!images.isEmpty()) in.imageUrl = images.first();
  const Value hidden = d.value(QStringLiteral("hidden"));
  in.hidden = hidden.type() == ValueType::Boolean && hidden.toBool();
  in.gradeSetAt = FsParse::dateOrNull(d.value(QStringLiteral("gradeSetAt")));
  return in;
}

// A route card that gains its wall's name once the one read of the wall document has answered
// (from the client's cache when it holds the wall).
class CreatedRouteCard final : public QWidget {
 public:
  // The card is built before the wall is read, so it is usable without the wall's name. Without a
  // database or a wall path no read starts and the name stays out.
  CreatedRouteCard(routes::RouteCardInput input, QString wallPath, docdb::Database* db, QWidget* parent = nullptr)
      : QWidget(parent), input_(std::move(input)) {
    setObjectName(QStringLiteral("createdRoute_") + input_.routeId);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 10);
    build();
    if (db && !wallPath.isEmpty()) platform::async::detach(readWall(db->doc(wallPath)));
  }
  // The detached read can outlast the widget. Ending the lifetime here makes its token false, so
  // it stops before touching any member.
  ~CreatedRouteCard() override { lifetime_.end(); }
  routes::RouteCard* card() const { return card_; }

 private:
  void build() {
    // A new wall name means a whole new RouteCard made from input_. The old one goes through
    // deleteLater, so a pointer obtained from card() earlier must not be kept across a rebuild.
    if (card_) card_->deleteLater();
    card_ = new routes::RouteCard(input_);
    card_->setObjectName(QStringLiteral("createdRouteCard_") + input_.routeId);
    layout_->addWidget(card_);
  }
  platform::async::Task<void> readWall(docdb::DocumentReference wall) {
    // Taken before the first co_await, because the widget may be destroyed during any suspension.
    // Until the token is checked below, the coroutine uses only its own locals and the by-value
    // parameter, which live in its frame.
    const platform::async::AliveToken alive = lifetime_.token();
    std::optional<docdb::DocumentSnapshot> snapshot;
    try {
      platform::async::Task<docdb::DocumentSnapshot> cached = wall.get(docdb::Source::Cache);
      snapshot = co_await cached;
    } catch (...) {
    }
    // The second read runs only when the cache read threw. A cached snapshot that says the wall
    // does not exist counts as an answer and is not asked again.
    if (!snapshot) {
      try {
        platform::async::Task<docdb::DocumentSnapshot> reading = wall.get();
        snapshot = co_await reading;
      } catch (...) {
      }
    }
    // The token has to be tested first: everything after this line uses members. A failed read or
    // an absent wall leaves the card as it was built.
    if (!alive || !snapshot || !snapshot->exists()) co_return;
    const std::optional<QString> name = FsParse::nonEmpty(snapshot->data().value(QStringLiteral("name")));
    if (!name) co_return;
    input_.wallName = *name;
    build();
  }

  routes::RouteCardInput input_;
  QVBoxLayout* layout_;
  routes::RouteCard* card_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

QLabel* centred(const QString& text, int px, const QColor& colour, const QString& name) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  // Plain text keeps markup characters in a message from being interpreted as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  QFont f = l->font();
  f.setPixelSize(px);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return l;
}

}  // namespace

MyRoutesTab::MyRoutesTab(QString uid, QWidget* parent) : ConsumerWidget(parent), uid_(std::move(uid)) {
  setObjectName(QStringLiteral("profileMyRoutesTab"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  // The loader stays until refresh has routes or an error to show; the query itself is made in
  // refresh, not here.
  show(Shown::loader, new core::ClimberLoader(56), false);
  core::onLanguageOrThemeChange(this, [this] {
    // Error and empty bodies hold texts and colours fixed when they were built. Clearing the key
    // makes the refresh build them again even though the outcome is the same.
    shownKey_.clear();
    widgetRef().refreshNow();
  });
}

MyRoutesTab::~MyRoutesTab() {
  // The lifetime ends before the subscription is cancelled, so a callback that still runs finds
  // its token false and returns.
  lifetime_.end();
  subscription_.cancel();
}

void MyRoutesTab::show(Shown what, QWidget* body, bool withScopeBar) {
  shown_ = what;
  // The list lives inside the body being replaced, so the pointer is dropped first; a caller that
  // shows a list must set list_ after this call.
  list_ = nullptr;
  if (body_) body_->deleteLater();
  if (scopeBar_ && !withScopeBar) {
    scopeBar_->deleteLater();
    scopeBar_ = nullptr;
  }
  // An existing bar is kept when the next body wants one too, and is created only when missing. It
  // goes in at index 0 to stay above the body.
  if (withScopeBar && !scopeBar_) {
    scopeBar_ = new outdoor::ClimbScopeBar;
    root_->insertWidget(0, scopeBar_);
  }
  body_ = body;
  root_->addWidget(body_, 1);
}

void MyRoutesTab::refresh(platform::state::WidgetRef& ref) {
  if (uid_.isEmpty() || !ref.container()) return;
  const bool outdoor = ref.watch(core::outdoorAllowedProvider);
  const routes::ClimbScope scope = ref.watch(ascents::effectiveClimbScopeProvider);
  // outdoor_ is empty before the first query, so the first pass with a database enters here; later
  // passes enter only when the flag has flipped.
  if (!outdoor_ || *outdoor_ != outdoor) {
    docdb::Database* db = ref.watch(core::databaseProvider);
    // Returning before outdoor_ is set leaves the condition above true, so the next refresh tries
    // again.
    if (!db) return;
    outdoor_ = outdoor;
    subscription_.cancel();
    // Routes and error of the former query must not be taken for the new one's answer. Until that
    // answer comes, refresh finds neither and leaves the current body on screen.
    routes_.reset();
    error_ = nullptr;
    ++streamsMade_;
    const platform::async::AliveToken alive = lifetime_.token();
    subscription_ = routes::watchMadeRoutes(*db, uid_, 100, outdoor)
                        .listen(
                            [this, alive](const QList<docdb::DocumentSnapshot>& docs) {
                              if (!alive) return;
                              QList<Map> maps;
                              maps.reserve(docs.size());
                              for (const docdb::DocumentSnapshot& doc : docs) {
                                Map route = doc.data();
                                // The id and the path belong to the snapshot, not to its data, so
                                // they are added to the map: cardInput reads the id, and card
                                // derives the wall from the path.
                                route.insert(QStringLiteral("id"), doc.id());
                                route.insert(kRoutePathKey, doc.path());
                                maps.append(route);
                              }
                              routes_ = std::move(maps);
                              error_ = nullptr;
                              widgetRef().scheduleRefresh();
                            },
                            [this, alive](std::exception_ptr error) {
                              if (!alive) return;
                              // routes_ is left untouched, so a stream that fails after delivering
                              // routes keeps showing them.
                              error_ = error;
                              widgetRef().scheduleRefresh();
                            });
  }
  const core::AppColors colors = core::AppColorsX::col(this);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // The error body is only for a query that has delivered nothing yet.
  if (error_ && !routes_) {
    if (shown_ == Shown::error && shownKey_ == QStringLiteral("error")) return;
    shownKey_ = QStringLiteral("error");
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* icon = new core::MaterialIcon(QStringLiteral("error_outline"), 40, QColor::fromRgba(core::kErrorRed));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(centred(core::userErrorText(this, error_), 14, colors.textSecondary, "profileMyRoutesError"));
    column->addStretch(1);
    return show(Shown::error, box, false);
  }
  if (!routes_) return;
  QList<Map> listed;  // R: a wall to open the route on
  for (const Map& route : *routes_)
    if (!wallIdOf(route).isEmpty()) listed.append(route);
  QList<Map> visible;  // V: what the climb scope lets through
  // The scope decides for the list as a whole: either the listed routes all pass or none do.
  if (routes::climbScopeAllowsIndoor(scope)) visible = listed;
  if (!visible.isEmpty()) {
    if (shown_ == Shown::list && list_) {
      // A list already on screen is handed the new routes instead of being replaced.
      list_->setRoutes(visible);
      return;
    }
    shownKey_ = QStringLiteral("list");
    const int side = int(core::contentSidePadding(this));
    auto* list = new FilteredCreatedList(
        visible, [this](const Map& route, const QList<Map>& shown) { return card(route, shown); },
        QMargins(side, 12, side, 100));
    show(Shown::list, list, true);
    // Must follow show, which resets list_ to null.
    list_ = list;
    return;
  }
  // Two cases look alike but differ in the bar. With no listed route the notice stands alone;
  // with, say, 3 listed routes that the scope hides, the bar stays above it so that the user can
  // change the scope.
  const QString key = listed.isEmpty() ? QStringLiteral("empty-alone") : QStringLiteral("empty-under-bar");
  if (shown_ == Shown::empty && shownKey_ == key) return;
  shownKey_ = key;
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("profileNoRoutes"));
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  // The route sign on a faint brand-blue disc; the sign itself keeps the contrast of an icon.
  auto* disc = new QLabel;
  disc->setFixedSize(96, 96);
  QColor tint = QColor::fromRgba(core::kBrandBlue);
  tint.setAlphaF(0.10);
  disc->setStyleSheet(QStringLiteral("background: %1; border-radius: 48px;").arg(tint.name(QColor::HexArgb)));
  auto* icon = new core::MaterialIcon(QStringLiteral("route"), 52, internal::brandIconColour(this), disc);
  // Centres the 52 px icon on the 96 px disc: (96 - 52) / 2 = 22 on each side.
  icon->setGeometry(22, 22, 52, 52);
  column->addWidget(disc, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(centred(l.profileNoRoutesCreated(), 16, colors.textSecondary, "profileNoRoutesCreated"));
  column->addStretch(1);
  show(Shown::empty, box, !listed.isEmpty());
}

QWidget* MyRoutesTab::card(const Map& route, const QList<Map>& shown) {
  routes::RouteCardInput input = cardInput(route, uid_);
  // The route page steps through the routes in the order the user is looking at.
  QList<routes::RouteKey> order;
  order.reserve(shown.size());
  for (const Map& m : shown) {
    // A wall id that is not a string becomes an empty one, but the entry is still added, so
    // positions in the order match those in shown.
    const Value wall = m.value(QStringLiteral("wallId"));
    order.append({wall.type() == ValueType::String ? wall.toString() : QString(),
                  FsParse::string(m.value(QStringLiteral("id")))});
  }
  // The lambda holds its own copy of the order as it was when the card was built, and the token
  // guards its use of this.
  input.onOpen = [this, alive = lifetime_.token(), order] {
    if (alive) routes::publishRouteOrder(this, order);
  };
  // The wall document that holds the route's collection.
  const QStringList segments = FsParse::string(route.value(kRoutePathKey)).split(QLatin1Char('/'));
  // Drops the last two segments: "walls/W/routes/R" gives "walls/W". A path with fewer than four
  // segments gives an empty string, for which the card reads no wall.
  const QString wallPath =
      segments.size() >= 4 ? QStringList(segments.mid(0, segments.size() - 2)).join('/') : QString();
  docdb::Database* db = widgetRef().container() ? widgetRef().container()->read(core::databaseProvider) : nullptr;
  return new CreatedRouteCard(std::move(input), wallPath, db);
}

}  // namespace dorv::profile
