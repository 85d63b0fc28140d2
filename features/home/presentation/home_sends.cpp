/*
 * Turns route statistics into two lists of tappable cards, recent sends and the viewer's open
 * projects, along with the thumbnail and grade pill the cards share. A section watches a provider
 * of stats and builds a tile per stat; the tile then watches the route's own document and redraws
 * itself from it, falling back to what the stat carries while that document is not there. Sections
 * and tiles remember what they last drew and return early when nothing relevant changed, so code
 * that needs a redraw first clears that memory and then schedules a refresh. Removing a project
 * hides it locally at once, while the write to the backend runs detached and can be undone from
 * the note.
 */
#include "features/home/presentation/home_sends.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/admin_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/fs_parse.h"
#include "core/utils/time_ago.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/presentation/home_layout.h"
#include "features/home/presentation/home_rules.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/widgets/focused_thumb.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "platform/router/router.h"
#include "platform/ui/note_host.h"

namespace dorv::home {

using core::FsParse;
using platform::docdb::Map;
using platform::docdb::Value;
using routes::RouteStat;

namespace {

constexpr int kTilePadding = 12;
constexpr int kTileGap = 12;

// A field holding just spaces comes back empty, so firstNonBlank passes over it and tries the next
// source.
QString trimmedField(const Map& data, const char* field) {
  return FsParse::string(data.value(QString::fromLatin1(field))).trimmed();
}

// Gives the first text that has something besides whitespace, trimmed, or a null string when there
// is none. For {"", "  ", " Slab "} the result is "Slab". The order of the arguments is therefore
// the order of preference.
QString firstNonBlank(std::initializer_list<QString> texts) {
  for (const QString& t : texts)
    if (!t.trimmed().isEmpty()) return t.trimmed();
  return QString();
}

// A route's tap target card around a row: thumbnail, text column, trailing pieces.
core::DorvCard* tileCard(QWidget* context, const QString& name, const core::RouteKey& key, QWidget* content) {
  auto* card = new core::DorvCard(content);
  card->setObjectName(name);
  card->setPadding(QMargins(kTilePadding, kTilePadding, kTilePadding, kTilePadding));
  card->setCursor(Qt::PointingHandCursor);
  // The tap handler keeps a bare pointer to the widget it navigates from, so context has to
  // outlive the card. The tiles pass themselves and show the card as their own body.
  QWidget* target = context;
  card->setOnTap([target, key] { pushFrom(target, core::routeLocation(key)); });
  return card;
}

// The order of preference is the first grade, then the second, then the third; blank ones count as
// absent. With no first grade, an empty second and "6b" as the third, "6b" is shown. An empty
// result tells the caller to leave the pill out.
QString shownGrade(const std::optional<QString>& first, const QString& second, const std::optional<QString>& third) {
  return firstNonBlank({first.value_or(QString()), second, third.value_or(QString())});
}

}  // namespace

bool isPermissionDenied(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined behaviour, so no error has to be answered before
  // the try block.
  if (!error) return false;
  try {
    // An exception_ptr does not reveal its type; throwing it again and catching by type is how the
    // error code is reached. Errors of other types end in the catch-all and count as not denied.
    std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    return e.code() == platform::docdb::ErrorCode::PermissionDenied;
  } catch (...) {
    return false;
  }
}

// Streams one route document per wall and route. A missing document arrives as a value holding
// nullopt, which differs from having no value yet: tiles disappear on the first and draw from
// their stat on the second.
const platform::state::StreamProvider<std::optional<Map>>::family<core::RouteKey> routeDocProvider =
    platform::state::StreamProvider<std::optional<Map>>::family<core::RouteKey>::autoDispose(
        [](platform::state::Ref& ref, const core::RouteKey& key) {
          platform::docdb::Database& db = core::requireDatabase(ref);
          return core::WallSpaceRefs::routeDoc(db, key.wallId, key.routeId)
              .snapshots()
              .map([](const platform::docdb::DocumentSnapshot& doc) -> std::optional<Map> {
                if (!doc.exists()) return std::nullopt;
                return doc.data();
              });
        });

// Streams the newest sends for a pair of tile count and full flag. The count sets the query's
// limit and the flag picks the time window, so the home section and the full page hold separate
// streams.
const platform::state::StreamProvider<QList<RouteStat>>::family<std::pair<int, bool>> latestSendsProvider =
    platform::state::StreamProvider<QList<RouteStat>>::family<std::pair<int, bool>>::autoDispose(
        [](platform::state::Ref& ref, const std::pair<int, bool>& key) {
          // Watched rather than read, so a change to the shield runs this function again and
          // filters with the new one.
          const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
          platform::docdb::Database& db = core::requireDatabase(ref);
          const bool full = key.second;
          return core::WallSpaceRefs::statsFor(db)
              .orderBy(QStringLiteral("sentAt"), platform::docdb::Direction::Descending)
              .limit(latestSendsQueryLimit(key.first))
              .snapshots()
              .map([shield, full](const platform::docdb::QuerySnapshot& snapshot) {
                QList<RouteStat> stats;
                for (const auto& doc : snapshot.docs()) {
                  RouteStat stat = RouteStat::fromMap(doc.data());
                  // Filtering happens after the query's limit has been applied, so the list can
                  // end up shorter than the limit. A stat without a uid names no user to check and
                  // is kept.
                  if (!stat.uid.isEmpty() && shield.hidesUser(stat.uid)) continue;
                  stats.append(std::move(stat));
                }
                // The window is measured from the moment the snapshot arrives, not from when the
                // stream was opened.
                return recentSends(stats, platform::async::defaultScheduler().now(),
                                   full ? kFullSendsWindowSeconds : kHomeSendsWindowSeconds);
              });
        });

// ----- thumbnail and grade -----

RouteThumb::RouteThumb(const std::optional<Map>& route, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("routeThumb"));
  setFixedSize(kSize, kSize);
  const std::optional<QString> picture = route ? routeThumbPicture(*route) : std::nullopt;
  QList<routes::RoutePoint> points;
  // Points are read just when there is a picture to place them on; otherwise the thumb gets an
  // empty list.
  if (picture && route) points = firstPhotoPoints(route->value(QStringLiteral("points")));
  auto* thumb = new routes::FocusedThumb(picture, points, kSize, kDecodeWidth, [] {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* icon = new core::MaterialIcon(QStringLiteral("terrain"), 26, QColor());
    core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).textSecondary); });
    column->addWidget(icon, 0, Qt::AlignCenter);
    return holder;
  });
  thumb->setParent(this);
  // There is no layout here, so the child is placed by hand; this holds because the widget's size
  // is fixed to the same kSize.
  thumb->setGeometry(0, 0, kSize, kSize);
  // The thumbnail repaints on its own, apart from the card's text.
  thumb->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

GradePill::GradePill(const QString& grade, QWidget* parent) : QWidget(parent), grade_(grade) {
  setObjectName(QStringLiteral("gradePill"));
  // With a fixed policy in both directions the layout takes sizeHint as the real size, so the pill
  // neither stretches nor shrinks.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(core::gradeLabel(this, grade_));
}

// Measures with the same pixel size and weight that paintEvent draws with; changing one without
// the other clips the label or leaves it loose. The 16 pixels added give 8 on either side, so a
// label 30 wide makes a pill of 46 by 24.
QSize GradePill::sizeHint() const {
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Bold);
  const int w = QFontMetrics(f).horizontalAdvance(core::gradeLabel(this, grade_));
  return {w + 16, 24};
}

void GradePill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  p.setPen(Qt::NoPen);
  p.setBrush(c.accent);
  // A radius of half the height turns the ends into half circles, 12 pixels at the hinted height
  // of 24.
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Bold);
  p.setFont(f);
  // White on a dark fill, the theme's dark text on a light one (the dark theme's accent).
  p.setPen(c.accent.lightnessF() > 0.6 ? QColor(0x0B, 0x12, 0x20) : QColor(Qt::white));
  p.drawText(rect(), Qt::AlignCenter, core::gradeLabel(this, grade_));
}

// ----- latest sends -----

HomeLatestSends::HomeLatestSends(int count, bool full, std::function<QWidget*()> title, QWidget* parent)
    : ConsumerWidget(parent), count_(count), full_(full), title_(std::move(title)) {
  setObjectName(full ? QStringLiteral("homeLatestSendsFull") : QStringLiteral("homeLatestSends"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}

// Reads the sends and rebuilds the whole body when they differ from the last ones drawn. Loading
// and failure both leave the list empty, so the section then shows nothing, not even its title.
void HomeLatestSends::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto sends = ref.watch(latestSendsProvider({count_, full_}));
  QList<RouteStat> list;
  if (!sends.hasError())
    if (const QList<RouteStat>* v = sends.valueOrNull()) list = *v;
  // Rebuilt only when the sends differ in what the tiles are made from.
  const auto same = [](const QList<RouteStat>& a, const QList<RouteStat>& b) {
    // The sizes must be compared first, because the loop indexes both lists by the length of a.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
      if (a[i].uid != b[i].uid || a[i].routeId != b[i].routeId || a[i].attempts != b[i].attempts ||
          a[i].sentAt != b[i].sentAt || a[i].userName != b[i].userName || a[i].userGrade != b[i].userGrade ||
          a[i].routeName != b[i].routeName)
        return false;
    return true;
  };
  // built_ lets the first pass through even when the list is empty and so equals the initial
  // sends_.
  if (built_ && same(list, sends_)) return;
  built_ = true;
  sends_ = list;
  shown_ = 0;
  if (list.isEmpty()) {
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // The title comes from a factory because each rebuild makes a new body and needs a new title
  // widget in it. Being part of the body, it is absent when there are no sends.
  if (title_) column->addWidget(title_());
  QList<HomeGrid::Maker> makers;
  // The query's limit is derived from count_ and need not equal it, so the tiles are capped here:
  // with a count of 5 and 7 sends, 5 tiles are made.
  for (qsizetype i = 0; i < std::min<qsizetype>(count_, list.size()); ++i) {
    const RouteStat stat = list[i];
    const bool full = full_;
    // Each maker owns a copy of its stat, as the list is local to this call and may be gone when
    // the grid runs the maker.
    makers.append([stat, full]() -> QWidget* { return new SendTile(stat, full); });
    ++shown_;
  }
  column->addWidget(new HomeGrid(makers));
  // A list that fills the count suggests there is more to see: with a count of 5, four sends give
  // no button and five do. The full page leaves the button out, being the place it leads to.
  if (!full_ && list.size() >= count_)
    column->addWidget(
        new HomeMoreButton(QStringLiteral("homeSendsMore"), [this] { pushFrom(this, QStringLiteral("/home-sends")); }));
  replaceSectionBody(this, body_, body);
}

SendTile::SendTile(RouteStat stat, bool full, QWidget* parent)
    : ConsumerWidget(parent), stat_(std::move(stat)), full_(full) {
  setObjectName(QStringLiteral("homeSendTile_") + stat_.uid + QLatin1Char('_') + stat_.routeId);
  core::onLanguageChange(this, [this] {
    // The texts are baked into the labels when the tile is built, so the key is cleared to get
    // past the early return in refresh.
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Settles on one of three outcomes: nothing, when the route is gone or not for this viewer; a tile
// from the stat alone, while the document loads or after an error other than a refusal; or a tile
// from the document, with the stat filling its gaps.
void SendTile::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const core::RouteKey key{stat_.wallId, stat_.routeId};
  const auto doc = ref.watch(routeDocProvider(key));
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  const bool admin = ref.watch(core::adminModeEffectiveProvider);
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  std::optional<Map> data;
  bool nothing = false;
  if (doc.hasError() && isPermissionDenied(doc.error())) {
    // The backend refuses the route to this viewer: it is not one they may see.
    nothing = true;
  } else if (!doc.hasError()) {
    // Two levels of absence meet here: a null pointer means no value has arrived, and a nullopt
    // behind it means the document does not exist. The first keeps the tile, the second takes it
    // away.
    if (const std::optional<Map>* value = doc.valueOrNull()) {
      if (!*value) {
        nothing = true;
      } else {
        data = **value;
        const QString creator = FsParse::string(data->value(QStringLiteral("creatorId")));
        // Both tests need the creator from the document, so they can run only once it has arrived.
        // Without a signed-in user the viewer's id is passed as nullopt.
        if (shield.hidesRoute(creator, stat_.routeId, stat_.wallId) ||
            !core::isVisibleTo(creator, exactlyTrue(*data, "hidden"), admin,
                               user ? std::optional<QString>(user->uid) : std::nullopt))
          nothing = true;
      }
    }
  }
  // The key stands for what the tile would show: "-" for nothing, otherwise the document's full
  // text or "stat", followed by the locale. With no document and the locale "en" it is "staten". A
  // change to any field in the document's text therefore rebuilds the tile.
  const QString shownKey =
      nothing ? QStringLiteral("-")
              : (data ? Value(*data).debugString() : QStringLiteral("stat")) + core::l10nOf(this).localeName();
  if (shownKey == shownKey_) return;
  shownKey_ = shownKey;
  if (nothing) {
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QString climber = firstWordOr(stat_.userName.value_or(QString()), l.roleClimber());
  // The live document's name wins over the one stored with the send, so a renamed route shows its
  // new name; a localized fallback comes last. Censoring follows the choice and thus covers
  // whichever name was taken.
  const QString routeName =
      core::CensorContext::censor(this, firstNonBlank({data ? trimmedField(*data, "name") : QString(),
                                                       stat_.routeName.value_or(QString()), l.routeFallbackName()}));
  // The grade the climber gave comes before the route's current grade, and the original grade is
  // the last resort.
  const QString grade =
      shownGrade(stat_.userGrade, data ? trimmedField(*data, "grade") : QString(), stat_.originalGrade);
  // The stat counts the tries before the successful one. Zero is a flash, and 2 is told as 3
  // tries, which is why one is added below.
  const bool flash = stat_.attempts == 0;
  const QString sentence =
      flash ? l.homeSendFlash(climber, routeName) : l.homeSendTries(stat_.attempts + 1, climber, routeName);

  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kTileGap);
  row->addWidget(new RouteThumb(data), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QLabel* line = core::themedLabel(14, QFont::Normal, &core::AppColors::text);
  line->setObjectName(QStringLiteral("homeSendSentence"));
  line->setTextFormat(Qt::RichText);
  line->setWordWrap(true);
  // The sentence is put together and localized first and then searched for the two names to
  // emphasize, so translations are free to place them in any order.
  line->setText(spansToHtml(emphasize(sentence, {climber, routeName})));
  // The label's own text is markup, so the plain sentence is given for screen readers.
  line->setAccessibleName(sentence);
  // Word wrap could grow the label without bound; this caps it at two lines plus 2 spare pixels,
  // for example 36 for a line spacing of 17. Text beyond that is cut off.
  line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
  texts->addWidget(line);
  if (stat_.sentAt) {
    QLabel* when = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
    when->setObjectName(QStringLiteral("homeSendWhen"));
    // The full page gives the date and time, the home section the time elapsed. The latter is
    // worked out when the tile is built.
    when->setText(full_ ? core::shortDateTime(this, *stat_.sentAt)
                        : core::formatTimeAgo(l, *stat_.sentAt, platform::async::defaultScheduler().now()));
    texts->addWidget(when);
  }
  texts->addStretch(1);
  row->addLayout(texts, 1);
  // The pill and the bolt share this column, so without a grade the column is left out and the
  // texts take its width.
  if (!grade.isEmpty()) {
    auto* end = new QVBoxLayout;
    end->setSpacing(4);
    end->addWidget(new GradePill(grade), 0, Qt::AlignRight);
    if (flash) {
      auto* bolt = new core::MaterialIcon(QStringLiteral("bolt"), 18, QColor());
      bolt->setObjectName(QStringLiteral("homeSendBolt"));
      core::onThemeChange(bolt, [bolt] { bolt->setColor(core::AppColorsX::col(bolt).warning); });
      end->addWidget(bolt, 0, Qt::AlignRight);
    }
    end->addStretch(1);
    row->addLayout(end);
  }
  replaceSectionBody(this, body_, tileCard(this, QStringLiteral("homeSendCard"), key, content));
}

// ----- projects -----

HomeProjectsSection::HomeProjectsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("homeProjects"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

QList<RouteStat> HomeProjectsSection::projectsOf(const QList<RouteStat>& stats, const QDateTime& now) {
  // The namespace has to be spelled out: inside the class, the bare name finds this method first
  // and it would call itself without end.
  return home::projectsOf(stats, now);
}

// Combines the stats with two pieces of local state, removed_ and expanded_, into the list to
// draw. Projects just removed are dropped here, so they vanish before the backend's own update
// comes back.
void HomeProjectsSection::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto stats = ref.watch(ascents::userRouteStatsProvider);
  QList<RouteStat> projects;
  if (const QList<RouteStat>* v = stats.valueOrNull())
    for (const RouteStat& p : projectsOf(*v, platform::async::defaultScheduler().now()))
      if (!removed_.contains(p.routeId)) projects.append(p);
  const qsizetype shown = expanded_ ? projects.size() : std::min<qsizetype>(kCollapsed, projects.size());
  QStringList ids;
  // The key starts with the expansion state and lists the projects in order with their attempts; a
  // collapsed section with route r1 at 4 attempts gives "-r1:4;". Projects beyond the collapsed
  // limit are included too, because their number decides whether the button shows.
  QString key = expanded_ ? QStringLiteral("+") : QStringLiteral("-");
  for (qsizetype i = 0; i < projects.size(); ++i) {
    if (i < shown) ids.append(projects[i].routeId);
    key += projects[i].routeId + QLatin1Char(':') + QString::number(projects[i].attempts) + QLatin1Char(';');
  }
  if (key == shownKey_ && !shownKey_.isEmpty()) return;
  shownKey_ = key;
  shownIds_ = ids;
  if (projects.isEmpty()) {
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* heading = new QWidget;
  auto* headingColumn = new QVBoxLayout(heading);
  headingColumn->setContentsMargins(0, 0, 0, 0);
  headingColumn->setSpacing(2);
  auto* title = new QLabel(l.homeMyProjects());
  title->setObjectName(QStringLiteral("homeMyProjectsTitle"));
  title->setTextFormat(Qt::PlainText);
  core::onThemeChange(title, [title] {
    const core::TextStyle style = core::sectionTitleStyle(title);
    title->setFont(style.font());
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, style.colour);
    title->setPalette(pal);
  });
  headingColumn->addWidget(title);
  QLabel* hint = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  hint->setObjectName(QStringLiteral("homeProjectsHint"));
  hint->setWordWrap(true);
  hint->setText(l.homeProjectsHint());
  headingColumn->addWidget(hint);
  column->addWidget(new HomeSideBox(heading));
  QList<HomeGrid::Maker> makers;
  for (qsizetype i = 0; i < shown; ++i) {
    const RouteStat stat = projects[i];
    // The maker copies the stat twice over, once for the tile and once for its remove callback,
    // since projects ends with this call. The callback leads back to remove on this section.
    makers.append([this, stat]() -> QWidget* { return new ProjectTile(stat, [this, stat] { remove(stat); }); });
  }
  column->addWidget(new HomeGrid(makers));
  if (!expanded_ && projects.size() > kCollapsed)
    column->addWidget(new HomeMoreButton(QStringLiteral("homeProjectsMore"), [this] {
      expanded_ = true;
      // Clearing the key makes the coming refresh rebuild the body, this time with the full list
      // and without the button.
      shownKey_.clear();
      scheduleRefresh();
    }));
  replaceSectionBody(this, body_, body);
}

// Hides the project on screen, starts the write, then offers an undo, in that order, so the list
// does not wait for the backend. Without a container or a signed-in user it returns before
// changing anything. Providers are read once rather than watched, as this runs on a tap.
void HomeProjectsSection::remove(const RouteStat& stat) {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
  if (!user) return;
  removed_.insert(stat.routeId);
  shownKey_.clear();
  scheduleRefresh();
  const std::shared_ptr<ascents::AscentRepository> repository = c->read(ascents::ascentRepositoryProvider);
  // Holds the repository by shared pointer, so a write still running, or an undo tapped later,
  // keeps it alive after this section is gone.
  const auto setHidden = [repository](QString uid, QString routeId, bool hidden) {
    // The coroutine takes its data as parameters and captures nothing. Parameters are moved into
    // the coroutine's frame and last until it finishes, whereas captures live in the lambda
    // object, a temporary that is gone at the end of this statement, while the write may still be
    // waiting.
    platform::async::detach([](std::shared_ptr<ascents::AscentRepository> repo, QString u, QString r,
                               bool h) -> platform::async::Task<void> {
      try {
        platform::async::Task<bool> writing = repo->setProjectHidden(u, r, h);
        co_await writing;
      } catch (...) {
        // Not reported: the project's flag stays as the backend has it.
      }
    }(repository, std::move(uid), std::move(routeId), hidden));
  };
  setHidden(user->uid, stat.routeId, true);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::DorvNoteOptions options;
  options.icon = QStringLiteral("remove_circle_outline");
  options.actionLabel = l.commonUndoAction();
  // The ids are copied now, so an undo reaches the user who removed the project even if someone
  // else has signed in since.
  const QString uid = user->uid;
  const QString routeId = stat.routeId;
  // The undo first writes the flag back, which needs nothing from this section, and then touches
  // its members only if the token says it still exists. Moving the write below that check would
  // lose the undo for someone who has left the page.
  options.action = [this, alive = lifetime_.token(), setHidden, uid, routeId] {
    setHidden(uid, routeId, false);
    if (!alive) return;
    removed_.remove(routeId);
    shownKey_.clear();
    scheduleRefresh();
  };
  // A note still on show is dismissed before the new one goes up, and the host is allowed to be
  // missing.
  if (platform::ui::NoteHost* host = platform::ui::NoteHost::of(this)) host->dismiss();
  core::showDorvNote(this, l.projectRemoved(), std::move(options));
}

ProjectTile::ProjectTile(RouteStat stat, std::function<void()> onRemove, QWidget* parent)
    : ConsumerWidget(parent), stat_(std::move(stat)), onRemove_(std::move(onRemove)) {
  setObjectName(QStringLiteral("homeProjectTile_") + stat_.routeId);
}

// Builds the row from the route document with the stat as fallback. A document that does not
// exist, or that the shield hides, empties the tile; while loading or after an error the stat
// alone supplies the name, grade and tries.
void ProjectTile::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const core::RouteKey key{stat_.wallId, stat_.routeId};
  const auto doc = ref.watch(routeDocProvider(key));
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  std::optional<Map> data;
  bool nothing = false;
  if (!doc.hasError())
    if (const std::optional<Map>* value = doc.valueOrNull()) {
      if (!*value) {
        nothing = true;
      } else {
        data = **value;
        if (shield.hidesRoute(FsParse::string(data->value(QStringLiteral("creatorId"))), stat_.routeId, stat_.wallId))
          nothing = true;
      }
    }
  // As in SendTile, the key covers the document's text and the locale, so a language change
  // rebuilds the tile at its next refresh.
  const QString shownKey =
      nothing ? QStringLiteral("-")
              : (data ? Value(*data).debugString() : QStringLiteral("stat")) + core::l10nOf(this).localeName();
  if (shownKey == shownKey_) return;
  shownKey_ = shownKey;
  if (nothing) {
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QString name =
      core::CensorContext::censor(this, firstNonBlank({data ? trimmedField(*data, "name") : QString(),
                                                       stat_.routeName.value_or(QString()), l.routeFallbackName()}));
  // Here the route's current grade comes first and the one stored with the stat second; a grade
  // given by the user is not consulted.
  const QString grade =
      firstNonBlank({data ? trimmedField(*data, "grade") : QString(), stat_.originalGrade.value_or(QString())});
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kTileGap);
  row->addWidget(new RouteThumb(data), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QLabel* title = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("homeProjectName"));
  title->setText(name);
  // A plain label asks for the width of its whole text. A minimum of 1 lets the layout squeeze a
  // long name instead of pushing the pill and the button out of the card.
  title->setMinimumWidth(1);
  texts->addWidget(title);
  auto* triesRow = new QHBoxLayout;
  triesRow->setSpacing(4);
  auto* flame = new core::MaterialIcon(QStringLiteral("local_fire_department"), 16, QColor());
  core::onThemeChange(flame, [flame] { flame->setColor(core::AppColorsX::col(flame).warning); });
  triesRow->addWidget(flame);
  QLabel* tries = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  tries->setObjectName(QStringLiteral("homeProjectTries"));
  // The attempts are shown as counted, without the extra one of a send, as the successful try is
  // still to come.
  tries->setText(l.homeProjectTries(stat_.attempts));
  triesRow->addWidget(tries, 1);
  texts->addLayout(triesRow);
  row->addLayout(texts, 1);
  if (!grade.isEmpty()) row->addWidget(new GradePill(grade), 0, Qt::AlignVCenter);
  // The text is the icon's name, which the icon font draws as a symbol. It would be read out as it
  // stands, so the tooltip and accessible name below carry the real wording.
  auto* remove = new QPushButton(QStringLiteral("remove_circle_outline"));
  remove->setObjectName(QStringLiteral("homeProjectRemove"));
  remove->setFont(core::materialIconFont(22));
  remove->setFlat(true);
  remove->setCursor(Qt::PointingHandCursor);
  remove->setToolTip(l.projectRemove());
  remove->setAccessibleName(l.projectRemove());
  core::onThemeChange(remove, [remove] {
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }")
                              .arg(core::AppColorsX::col(remove).textSecondary.name()));
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a tile made without a callback ignores the click.
    if (onRemove_) onRemove_();
  });
  row->addWidget(remove, 0, Qt::AlignVCenter);
  replaceSectionBody(this, body_, tileCard(this, QStringLiteral("homeProjectCard"), key, content));
}

}  // namespace dorv::home
