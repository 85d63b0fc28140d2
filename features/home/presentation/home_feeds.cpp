/*
 * Fills the route lists of the home screen: a paged feed of routes and the viewer's favourites.
 * Both turn provider values into a key and rebuild when it changes. The feed takes documents from
 * a RouteFeedPager made on an early refresh, drops what the viewer may not see, converts the rest
 * with RouteFeedCardData::fromDoc, and rebuild shows them as a short grid or as a lazy list whose
 * trailing row asks for the next page. The favourites section knows just wall and route ids; its
 * FavoriteRouteItem children watch the documents and make the cards. RouteFeedCard follows its own
 * status badge and heart.
 */
#include "features/home/presentation/home_feeds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/admin_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/fs_parse.h"
#include "core/utils/route_tag_utils.h"
#include "core/utils/time_ago.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/presentation/card_row.h"
#include "features/home/presentation/home_layout.h"
#include "features/home/presentation/home_sends.h"
#include "features/home/presentation/route_feed_pager.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/domain/authors.h"
#include "features/routes/presentation/widgets/authors_line.h"
#include "features/routes/presentation/widgets/focused_thumb.h"
#include "features/walls/presentation/providers/favorites.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "platform/router/router.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/lazy_list.h"

namespace dorv::home {

using core::FsParse;
using platform::docdb::Map;
using platform::docdb::Value;

namespace {

constexpr int kPlaceholderHeight = 88;
constexpr int kPlaceholders = 3;
constexpr int kThumbSize = 56;
constexpr int kThumbDecodeWidth = 360;

// A value that is not an array gives an empty list, so callers need no type check for missing or
// oddly typed fields.
QStringList textForms(const Value& value) {
  QStringList out;
  if (value.type() != platform::docdb::ValueType::Array) return out;
  for (const Value& v : value.toArray()) out.append(FsParse::textForm(v));
  return out;
}

// Whether the viewer may see the route of a document, and the shield lets it through.
bool shownToViewer(const Map& data, const QString& routeId, const QString& wallId, const core::ContentShield& shield,
                   bool admin, const std::optional<QString>& viewer) {
  const QString creator = FsParse::string(data.value(QStringLiteral("creatorId")));
  // Asked before the hidden flag and without regard to admin, so what the shield hides stays
  // hidden for admins too.
  if (shield.hidesRoute(creator, routeId, wallId)) return false;
  return core::isVisibleTo(creator, exactlyTrue(data, "hidden"), admin, viewer);
}

// Grey boxes in the height of a typical card, shown while a list has nothing loaded yet.
QWidget* placeholders(int count) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (int i = 0; i < count; ++i) column->addWidget(new core::SkeletonBox(kPlaceholderHeight));
  return new HomeSideBox(holder);
}

QLabel* centredText(const QString& objectName, const QString& text) {
  QLabel* label = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

// The context is captured as a plain pointer and must outlive the button. Both callers pass the
// section whose body the button goes into.
QWidget* showAllRow(QWidget* context, const QString& objectName, const QString& location) {
  return new HomeMoreButton(objectName, [context, location] { pushFrom(context, location); });
}

}  // namespace

// Reads a document without trusting its shape: missing and empty texts are treated alike and
// replaced, so a card always has a name to show and a grade. favorite is not set here; the callers
// fill it in, because it does not come from the route document.
RouteFeedCardData RouteFeedCardData::fromDoc(const QString& pathWallId, const QString& routeId, const Map& data,
                                             const QString& fallbackName, bool withCreatedAt) {
  RouteFeedCardData d;
  d.routeId = routeId;
  d.wallId = FsParse::stringOrNull(data.value(QStringLiteral("wallId"))).value_or(QString());
  // The wall named in the document wins; the one from its path stands in when the field is missing
  // or empty. If both are empty the wallId stays empty, and the feed shows a blank cell for it.
  if (d.wallId.isEmpty()) d.wallId = pathWallId;
  d.name = FsParse::stringOrNull(data.value(QStringLiteral("name"))).value_or(QString());
  if (d.name.isEmpty()) d.name = fallbackName;
  d.grade = FsParse::stringOrNull(data.value(QStringLiteral("grade"))).value_or(QString());
  if (d.grade.isEmpty()) d.grade = QStringLiteral("?");
  d.creatorId = FsParse::string(data.value(QStringLiteral("creatorId")));
  d.creatorName = FsParse::personName(data.value(QStringLiteral("creatorName")));
  d.coAuthorIds = FsParse::stringList(data.value(QStringLiteral("coAuthorIds")));
  d.coAuthorNames = FsParse::personNames(data.value(QStringLiteral("coAuthorNames")));
  const QStringList photos = textForms(data.value(QStringLiteral("imageUrls")));
  // Only the first photo is used, to match the points below, which are those of the first photo as
  // well.
  if (!photos.isEmpty()) d.thumbnailUrl = photos.first();
  d.tags = textForms(data.value(QStringLiteral("tags")));
  d.noMatching = exactlyTrue(data, "noMatching");
  d.points = firstPhotoPoints(data.value(QStringLiteral("points")));
  // Left unset for lists that do not show an age; addedAgoSuffix then returns an empty string.
  if (withCreatedAt) d.createdAt = FsParse::dateOrNull(data.value(QStringLiteral("createdAt")));
  return d;
}

// Gives the text that follows the authors' names, with its separator. No date gives an empty
// string, and a date for which formatAddedAgo has no wording is written as a short date.
QString addedAgoSuffix(const QWidget* context, const std::optional<QDateTime>& createdAt, const QDateTime& now) {
  if (!createdAt) return QString();
  const std::optional<QString> ago = core::formatAddedAgo(core::l10nOf(context), *createdAt, now);
  return QStringLiteral(" · ") + (ago ? *ago : core::shortDate(context, *createdAt));
}

// ----- status badge -----

RouteFeedStatusBadge::RouteFeedStatusBadge(RouteFeedStatus status, QWidget* parent) : QWidget(parent), status_(status) {
  setObjectName(QStringLiteral("routeFeedStatus"));
  // The size stays the same for every status, including none, so the card does not shift when the
  // climber's record arrives later.
  setFixedSize(kSize, kSize);
}

void RouteFeedStatusBadge::setStatus(RouteFeedStatus status) {
  if (status == status_) return;
  status_ = status;
  update();
}

// "tried" is a tilde in the normal font. The others use the icon font, where the word "check"
// becomes a tick, and differ only in colour between a flash and any other ascent.
void RouteFeedStatusBadge::paintEvent(QPaintEvent*) {
  if (status_ == RouteFeedStatus::none) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  if (status_ == RouteFeedStatus::tried) {
    QFont f = font();
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(c.textSecondary);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("~"));
    return;
  }
  p.setFont(core::materialIconFont(20));
  p.setPen(status_ == RouteFeedStatus::flash ? c.warning : c.accent);
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("check"));
}

// ----- route card -----

RouteFeedCard::RouteFeedCard(RouteFeedCardData data, QWidget* parent) : ConsumerWidget(parent), data_(std::move(data)) {
  // Builds everything that depends on the route data once. Later refreshes touch just the badge
  // and the heart, so a changed document or favourite mark needs a new card.
  setObjectName(QStringLiteral("routeFeedCard_") + data_.routeId);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* thumb = new routes::FocusedThumb(data_.thumbnailUrl, data_.points, kThumbSize, kThumbDecodeWidth, [] {
    auto* holder = new QWidget;
    auto* c = new QVBoxLayout(holder);
    c->setContentsMargins(0, 0, 0, 0);
    auto* icon = new core::MaterialIcon(QStringLiteral("route"), 26, QColor());
    core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).textSecondary); });
    c->addWidget(icon, 0, Qt::AlignCenter);
    return holder;
  });
  thumb->setFixedSize(kThumbSize, kThumbSize);
  row->addWidget(thumb, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  QLabel* name = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  name->setObjectName(QStringLiteral("routeFeedName"));
  // Lets a long name give way in a narrow card instead of pushing the grade out to the right.
  name->setMinimumWidth(1);
  name->setText(data_.name);
  nameRow->addWidget(name, 1);
  nameRow->addWidget(new GradePill(data_.grade));
  texts->addLayout(nameRow);
  // The age is a suffix of the authors line, so without a creator name neither is shown. It is
  // worked out once, at the time the card is built.
  if (!data_.creatorName.isEmpty()) {
    const QDateTime now = platform::async::defaultScheduler().now();
    core::TextStyle style{13, 400, 0, 0, {}};
    auto* authors = new routes::AuthorsLine(
        routes::authorsFrom(data_.coAuthorIds, data_.coAuthorNames, data_.creatorId, data_.creatorName), style,
        addedAgoSuffix(this, data_.createdAt, now), &core::AppColors::textSecondary);
    authors->setObjectName(QStringLiteral("routeFeedAuthors"));
    texts->addWidget(authors);
  }
  const QStringList tags = core::RouteTagUtils::ordered(data_.tags);
  // The badges get a row only if there is something to put in it; an empty one would still add the
  // spacing between rows.
  if (data_.noMatching || !tags.isEmpty()) {
    auto* rules = new QWidget;
    rules->setObjectName(QStringLiteral("routeFeedRules"));
    auto* flow = new platform::ui::FlowLayout(rules, 5, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    if (data_.noMatching)
      flow->addWidget(new core::RuleBadge(QStringLiteral("back_hand"), core::l10nOf(this).compBoulderNoMatching()));
    for (const QString& tag : tags) flow->addWidget(new core::RouteTagLabel(tag, core::TextStyle{12, 500, 0, 0, {}}));
    texts->addWidget(rules);
  }
  // CardRow makes the cards of a row as tall as the tallest. The stretch takes up the extra
  // height, so the texts stay at the top; the column with the heart does the same.
  texts->addStretch(1);
  row->addLayout(texts, 1);

  auto* end = new QVBoxLayout;
  end->setSpacing(6);
  auto* heartIcon = new core::MaterialIcon(
      data_.favorite ? QStringLiteral("favorite") : QStringLiteral("favorite_border"), 22, QColor());
  core::onThemeChange(heartIcon, [heartIcon] { heartIcon->setColor(QColor(core::kErrorRed)); });
  // Starts without a tap action; refresh adds one when a user is signed in.
  auto* heart = new core::KeyTapDetector(heartIcon);
  heart->setObjectName(QStringLiteral("routeFeedHeart"));
  heart_ = heart;
  end->addWidget(heart, 0, Qt::AlignHCenter);
  badge_ = new RouteFeedStatusBadge(RouteFeedStatus::none);
  end->addWidget(badge_, 0, Qt::AlignHCenter);
  end->addStretch(1);
  row->addLayout(end);

  auto* card = new core::DorvCard(content);
  card->setObjectName(QStringLiteral("routeFeedCardTap"));
  card->setPadding(QMargins(12, 12, 12, 12));
  card->setCursor(Qt::PointingHandCursor);
  // The key is copied into the action, so the tap opens the route the card was made for.
  const core::RouteKey key{data_.wallId, data_.routeId};
  card->setOnTap([this, key] { pushFrom(this, core::routeLocation(key)); });
  column->addWidget(card);
}

// Updates the badge each time, but touches the heart only when the viewer signs in or out.
void RouteFeedCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto stat = ref.watch(ascents::routeStatProvider(data_.routeId));
  std::optional<routes::RouteStat> record;
  // Two layers: the pointer is null while nothing has loaded, and the optional behind it is empty
  // when there is no record. Both leave record empty.
  if (const auto* v = stat.valueOrNull()) record = *v;
  badge_->setStatus(routeFeedStatusOf(record));
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  // A direct change from one user to another does not pass this line, which is fine because the
  // action reads the user at the moment of the tap and captures no uid.
  if (user.has_value() == signedIn_) return;
  signedIn_ = user.has_value();
  // heart_ is set once, in the constructor, and always to a KeyTapDetector, which this cast relies
  // on.
  auto* heart = static_cast<core::KeyTapDetector*>(heart_);
  if (!signedIn_) {
    heart->setOnTap({});
    return;
  }
  heart->setCursor(Qt::PointingHandCursor);
  heart->setOnTap([this] {
    platform::state::ProviderContainer* c = widgetRef().container();
    if (!c) return;
    const std::optional<auth::AppUser> current = c->read(auth::currentUserProvider);
    platform::docdb::Database* db = c->read(core::databaseProvider);
    if (!current || !db) return;
    // Passes the state shown on the card as the one to toggle from. The heart is not redrawn here:
    // in the feed the new set of favourite ids changes the key, and a new card appears.
    platform::async::detach(
        walls::toggleRouteFavorite(*db, current->uid, data_.routeId, data_.favorite, data_.name, data_.wallId, this));
  });
}

// ----- the feed -----

InfiniteRoutesFeed::InfiniteRoutesFeed(std::optional<int> limit, bool withSuffix, QWidget* parent)
    : ConsumerWidget(parent), limit_(limit), withSuffix_(withSuffix) {
  // The limit selects the mode for good: with one, a short grid for the home screen; without, the
  // endless list. The object name tells them apart.
  setObjectName(limit ? QStringLiteral("homeRoutesFeed") : QStringLiteral("homeRoutesFeedFull"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Defined here because destroying pager_ needs the complete RouteFeedPager type.
InfiniteRoutesFeed::~InfiniteRoutesFeed() = default;

void InfiniteRoutesFeed::failed(std::exception_ptr error) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::DorvNoteOptions options;
  options.error = true;
  // An exception_ptr cannot be inspected directly, so it is thrown again to sort it by type.
  // Database errors get a note with their reason, anything else a general one.
  try {
    std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    // A refusal is the rules' answer for what this viewer may not read: nothing to say.
    if (e.code() == platform::docdb::ErrorCode::PermissionDenied) return;
    core::showDorvNote(this, l.homeRoutesLoadFailedWith(core::userErrorText(this, error)), options);
  } catch (...) {
    core::showDorvNote(this, l.homeRoutesLoadFailed(), options);
  }
}

// Watches the sources, makes sure there is a pager and a first page on its way, then filters the
// loaded documents into cards and compares the key. Changes of the user, the shield, admin mode or
// the favourites therefore filter the same documents again without loading them anew.
void InfiniteRoutesFeed::refresh(platform::state::WidgetRef& ref) {
  platform::state::ProviderContainer* c = ref.container();
  if (!c) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  const bool admin = ref.watch(core::adminModeEffectiveProvider);
  const auto favorites = ref.watch(walls::routeFavoriteIdsProvider);
  signedIn_ = user.has_value();
  if (!pager_) {
    platform::docdb::Database* db = c->read(core::databaseProvider);
    // Without a database no pager is made and nothing is drawn; the next refresh tries again.
    if (!db) return;
    pager_ = std::make_unique<RouteFeedPager>(RouteFeedPager::routesOf(*db));
    // The callbacks capture this, which holds because the pager belongs to the feed and goes with
    // it. A change only schedules a refresh, so several in a row need not rebuild within the
    // pager's own call.
    pager_->setOnChanged([this] { scheduleRefresh(); });
    pager_->setOnFailed([this](std::exception_ptr error) { failed(error); });
  }
  // Only the first page is asked for here; later ones come from the trailing row of the long list.
  if (signedIn_ && !pager_->loadedOnce() && !pager_->loading()) {
    // After this frame: a feed made before the user was known asks here.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (pager_ && signedIn_) pager_->loadMore();
        },
        Qt::QueuedConnection);
  }
  const QSet<QString> favoriteIds = favorites.valueOrNull() ? *favorites.valueOrNull() : QSet<QString>();
  const std::optional<QString> viewer = user ? std::optional<QString>(user->uid) : std::nullopt;
  const QString fallback = core::l10nOf(this).routeFallbackName();
  QList<RouteFeedCardData> shown;
  // A failed page changes the key too: the trailing row is built again and asks after its pause.
  QString key = QStringLiteral("%1|%2|%3|%4|")
                    .arg(pager_->loadedOnce())
                    .arg(pager_->moreExpected())
                    .arg(homeColumns(this))
                    .arg(pager_->failuresInARow());
  for (const platform::docdb::DocumentSnapshot& doc : pager_->docs()) {
    if (!doc.exists()) continue;
    const Map data = doc.data();
    const QString pathWall = parentDocumentId(doc.path());
    // Filtering happens after loading, so a page can yield fewer cards than documents, or none at
    // all.
    if (!shownToViewer(data, doc.id(), pathWall, shield, admin, viewer)) continue;
    RouteFeedCardData card = RouteFeedCardData::fromDoc(pathWall, doc.id(), data, fallback, withSuffix_);
    card.favorite = favoriteIds.contains(card.routeId);
    // Holds the path, the favourite mark and the whole content, so an edited route or a toggled
    // heart gives a new key even when the list of ids is the same.
    key += doc.path() + QLatin1Char(card.favorite ? '+' : '-') + Value(data).debugString();
    shown.append(std::move(card));
  }
  if (key == shownKey_) return;
  shownKey_ = key;
  shown_ = shown;
  // Emptied here and filled again by rebuild, which leaves it empty while placeholders or the
  // empty text are shown.
  shownIds_.clear();
  rebuild();
}

// Chooses among placeholders, empty text, short grid and long list. It relies on pager_ and shown_
// being set, so it has to run after refresh has filled them.
void InfiniteRoutesFeed::rebuild() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (!pager_->loadedOnce()) {
    // The list is part of the body about to be replaced. Forgetting it here keeps resizeEvent and
    // the next rebuild from using a widget that is gone.
    list_ = nullptr;
    replaceSectionBody(this, body_, placeholders(kPlaceholders));
    return;
  }
  // An empty selection alone is not the end: if the loaded documents were all filtered out but
  // more are expected, the long list is built with just its trailing row, which asks for the next
  // page.
  if (shown_.isEmpty() && !pager_->moreExpected()) {
    list_ = nullptr;
    replaceSectionBody(this, body_, centredText(QStringLiteral("homeNoRoutesYet"), l.homeNoRoutesYet()));
    return;
  }
  if (limit_) {
    list_ = nullptr;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QList<HomeGrid::Maker> makers;
    for (qsizetype i = 0; i < std::min<qsizetype>(*limit_, shown_.size()); ++i) {
      const RouteFeedCardData card = shown_[i];
      if (card.wallId.isEmpty()) {
        // A card without a wall has no location to open. A blank widget holds its place, and its
        // id is left out of shownIds_.
        makers.append([]() -> QWidget* { return new QWidget; });
        continue;
      }
      shownIds_.append(card.routeId);
      // The maker copies the card data, so it stays valid when the grid calls it after this loop
      // or after shown_ has changed.
      makers.append([card]() -> QWidget* { return new RouteFeedCard(card); });
    }
    column->addWidget(new HomeGrid(makers));
    // The button appears if something was cut off or may still be loaded: with a limit of 6,
    // either a seventh route or a pager that expects more is enough.
    if (shown_.size() > *limit_ || pager_->moreExpected())
      column->addWidget(showAllRow(this, QStringLiteral("homeRoutesShowAll"), QStringLiteral("/home-latest")));
    replaceSectionBody(this, body_, holder);
    return;
  }
  for (const RouteFeedCardData& card : shown_)
    if (!card.wallId.isEmpty()) shownIds_.append(card.routeId);
  // Remembered for buildRow and resizeEvent, which must use the same number as the row count
  // below.
  columns_ = homeColumns(this);
  // Division rounded up: 7 cards in 2 columns give (7 + 1) / 2 = 4 rows, the last one half filled.
  const int rows = int((shown_.size() + columns_ - 1) / columns_);
  // Created once and kept over later rebuilds, which just set the count and refresh the rows. The
  // builder reads shown_ when called, so it needs no new data handed over.
  if (!list_) {
    list_ = new platform::ui::LazyList;
    list_->setObjectName(QStringLiteral("homeRoutesList"));
    list_->setSpacing(12);
    list_->setLeadingPadding(8);
    list_->setTrailingPadding(24);
    list_->setEstimatedItemExtent(110);
    list_->setBuilder([this](int index) { return buildRow(index); });
    replaceSectionBody(this, body_, list_);
  }
  // One more than the rows of cards, for the spinner or the closing text at the end.
  list_->setItemCount(rows + 1);
  // Needed even when the count is unchanged, since an edited route or a toggled favourite changes
  // a row without adding one.
  list_->refreshAll();
}

void InfiniteRoutesFeed::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // The long list lays its rows out by the column count of the width.
  if (list_ && homeColumns(this) != columns_) {
    shownKey_.clear();
    scheduleRefresh();
  }
}

// Indexes below the row count are rows of cards, the one after them is the trailing row. With 3
// columns, row 2 starts at card 6.
QWidget* InfiniteRoutesFeed::buildRow(int index) {
  const int rows = int((shown_.size() + columns_ - 1) / columns_);
  if (index < rows) {
    QList<QWidget*> cards;
    for (int i = 0; i < columns_; ++i) {
      const int at = index * columns_ + i;
      // The last row may run short; CardRow leaves the missing cells empty, so the cards keep
      // their width.
      if (at >= shown_.size()) break;
      cards.append(shown_[at].wallId.isEmpty() ? new QWidget : new RouteFeedCard(shown_[at]));
    }
    return new HomeSideBox(new CardRow(columns_, cards));
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (pager_->moreExpected()) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 8, 0, 8);
    auto* spinner = new core::ClimberLoader(28);
    spinner->setObjectName(QStringLiteral("homeRoutesMore"));
    row->addWidget(spinner, 0, Qt::AlignCenter);
    // Building this row is what asks for the next page, so pages are requested as the list reaches
    // its end. Calling buildRow has this side effect, and it should not be used just to measure a
    // row.
    pager_->loadMoreFromTrailingRow();
    return holder;
  }
  return centredText(QStringLiteral("homeAllDone"), l.homeAllDone());
}

// ----- favourites -----

const platform::state::StreamProvider<QList<FavoriteRouteDoc>> favoriteRouteDocsProvider =
    platform::state::StreamProvider<QList<FavoriteRouteDoc>>::autoDispose([](platform::state::Ref& ref) {
      // Watching the user ties the query to the uid: a different user gives a new stream instead
      // of the favourites of the previous one.
      const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
      if (!user)
        return platform::async::Stream<QList<FavoriteRouteDoc>>::create(
            [](platform::async::Sink<QList<FavoriteRouteDoc>>) {
              return platform::async::Stream<QList<FavoriteRouteDoc>>::Cleanup([] {});
            });
      platform::docdb::Database& db = core::requireDatabase(ref);
      // The query only selects by user and asks for no order; the section sorts the result itself.
      return core::WallSpaceRefs::routeFavoritesFor(db)
          .where(QStringLiteral("userId"), QStringLiteral("=="), Value(user->uid))
          .snapshots()
          .map([](const platform::docdb::QuerySnapshot& snapshot) {
            QList<FavoriteRouteDoc> docs;
            for (const auto& doc : snapshot.docs()) docs.append({doc.id(), doc.data()});
            return docs;
          });
    });

FavoriteRoutesSection::FavoriteRoutesSection(std::optional<int> limit, bool withSuffix, QWidget* parent)
    : ConsumerWidget(parent), limit_(limit), withSuffix_(withSuffix) {
  setObjectName(limit ? QStringLiteral("homeFavorites") : QStringLiteral("homeFavoritesFull"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

void FavoriteRoutesSection::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  if (!user) {
    // Any text that differs from the real keys will do: those begin with a number, so signing in
    // again always leads to a rebuild.
    shownKey_ = QStringLiteral("signed out");
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  const auto favorites = ref.watch(favoriteRouteDocsProvider);
  // Waits only while there is neither a value nor an error; a failed stream goes on below rather
  // than showing placeholders for good.
  if (!favorites.hasValue() && !favorites.hasError()) {
    if (shownKey_ == QStringLiteral("waiting")) return;
    shownKey_ = QStringLiteral("waiting");
    replaceSectionBody(this, body_, placeholders(1));
    return;
  }
  // After an error docs stays empty, even if an older value is still held.
  QList<FavoriteRouteDoc> docs;
  if (!favorites.hasError() && favorites.valueOrNull()) docs = *favorites.valueOrNull();
  const auto createdAt = [](const FavoriteRouteDoc& d) {
    const std::optional<QDateTime> at = FsParse::dateOrNull(d.data.value(QStringLiteral("createdAt")));
    // A favourite without a readable date counts as the oldest and goes to the end.
    return at ? at->toMSecsSinceEpoch() : qint64(0);
  };
  // Newest first. The stable sort keeps entries with equal or missing dates in the order of the
  // snapshot, so they do not swap places between refreshes.
  std::stable_sort(docs.begin(), docs.end(),
                   [&](const FavoriteRouteDoc& a, const FavoriteRouteDoc& b) { return createdAt(a) > createdAt(b); });
  // Counted before the cut, because the button at the end has to know whether the limit hid
  // something.
  const qsizetype total = docs.size();
  if (limit_ && docs.size() > *limit_) docs = docs.mid(0, *limit_);
  // Ids, order, total and columns are enough: the routes' contents are watched by the items
  // themselves, so an edited route redraws one item and not the whole section.
  QString key = QString::number(total) + QLatin1Char('|') + QString::number(homeColumns(this));
  for (const FavoriteRouteDoc& d : docs) key += d.id + QLatin1Char(';');
  if (key == shownKey_) return;
  shownKey_ = key;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (docs.isEmpty()) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* heart = new core::MaterialIcon(QStringLiteral("favorite_border"), 24, QColor());
    core::onThemeChange(heart, [heart] { heart->setColor(QColor(core::kErrorRed)); });
    row->addWidget(heart);
    QLabel* text = core::themedLabel(14, QFont::Normal, &core::AppColors::text);
    text->setObjectName(QStringLiteral("homeNoFavoriteRoutes"));
    text->setWordWrap(true);
    text->setText(l.homeNoFavoriteRoutes());
    row->addWidget(text, 1);
    auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, QColor());
    core::onThemeChange(chevron, [chevron] { chevron->setColor(core::AppColorsX::col(chevron).textSecondary); });
    row->addWidget(chevron);
    auto* card = new core::DorvCard(content);
    card->setObjectName(QStringLiteral("homeNoFavoritesCard"));
    card->setPadding(QMargins(16, 14, 16, 14));
    card->setCursor(Qt::PointingHandCursor);
    card->setOnTap([this] { goFrom(this, QStringLiteral("/walls")); });
    replaceSectionBody(this, body_, new HomeSideBox(card));
    return;
  }
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  QList<HomeGrid::Maker> makers;
  for (const FavoriteRouteDoc& d : docs) {
    const QString routeId = FsParse::textForm(d.data.value(QStringLiteral("routeId")));
    const QString wallId = FsParse::textForm(d.data.value(QStringLiteral("wallId")));
    // An entry lacking either id cannot be looked up and gets no cell.
    if (routeId.isEmpty() || wallId.isEmpty()) continue;
    // Copied to a local, so the maker holds plain values and does not depend on this section.
    const bool suffix = withSuffix_;
    makers.append([wallId, routeId, suffix]() -> QWidget* { return new FavoriteRouteItem(wallId, routeId, suffix); });
  }
  column->addWidget(new HomeGrid(makers));
  if (limit_ && total > *limit_)
    column->addWidget(showAllRow(this, QStringLiteral("homeFavoritesShowAll"), QStringLiteral("/home-favorites")));
  replaceSectionBody(this, body_, holder);
}

FavoriteRouteItem::FavoriteRouteItem(QString wallId, QString routeId, bool withSuffix, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), routeId_(std::move(routeId)), withSuffix_(withSuffix) {
  setObjectName(QStringLiteral("homeFavoriteItem_") + routeId_);
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Ends in one of three states: nothing for a refused, missing or hidden route, a placeholder while
// there is no answer, or the card.
void FavoriteRouteItem::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto doc = ref.watch(routeDocProvider(core::RouteKey{wallId_, routeId_}));
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  const bool admin = ref.watch(core::adminModeEffectiveProvider);
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  if (doc.hasError() && isPermissionDenied(doc.error())) {
    // Refused: another climber's hidden route, which this viewer may not see.
    shownKey_ = QStringLiteral("-");
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  // Two layers again: a null pointer means no usable answer yet, including errors other than a
  // refusal, while an empty optional means the document does not exist.
  const std::optional<Map>* value = doc.hasError() ? nullptr : doc.valueOrNull();
  if (!value) {
    if (shownKey_ == QStringLiteral("waiting")) return;
    shownKey_ = QStringLiteral("waiting");
    replaceSectionBody(this, body_, new core::SkeletonBox(kPlaceholderHeight));
    return;
  }
  if (!*value || !shownToViewer(**value, routeId_, wallId_, shield, admin,
                                user ? std::optional<QString>(user->uid) : std::nullopt)) {
    shownKey_ = QStringLiteral("-");
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  // The language is part of the key because the card contains translated texts, such as the
  // fallback name and the rule badge.
  const QString key = Value(**value).debugString() + core::l10nOf(this).localeName();
  if (key == shownKey_) return;
  shownKey_ = key;
  RouteFeedCardData card =
      RouteFeedCardData::fromDoc(wallId_, routeId_, **value, core::l10nOf(this).routeFallbackName(), withSuffix_);
  // Puts back the wall the favourite was saved with, so the card opens the same route this item
  // watches even if the document names another wall.
  card.wallId = wallId_;
  // Being listed here is what makes it a favourite. Once removed, its entry leaves the watched
  // query and the section rebuilds without this item.
  card.favorite = true;
  replaceSectionBody(this, body_, new RouteFeedCard(card));
}

}  // namespace dorv::home
