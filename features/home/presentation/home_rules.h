// The rules of the home sections that need no view: the latest sends window and query size, the
// projects among a climber's records, bold parts of a sentence, the week line, the compact
// statistics, the getting-started steps, the status of a route card, the bell's badge and the
// greeting's first name.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "features/routes/domain/route_stat.h"
#include "platform/docdb/value.h"

namespace dorv::routes {
struct RoutePoint;
}

namespace dorv::home {

// The recency windows of the latest sends: 31 days on the full page, 14 on the home screen.
inline constexpr qint64 kFullSendsWindowSeconds = 2'678'400;
inline constexpr qint64 kHomeSendsWindowSeconds = 1'209'600;
// A project last tried this long ago no longer counts.
inline constexpr qint64 kProjectWindowSeconds = 5'184'000;
inline constexpr qint64 kWeekSeconds = 604'800;

// How many records the latest sends query reads for `count` shown: ceil(1.5 n), at least n, at most 100.
int latestSendsQueryLimit(int count);
// The sends of `stats`, in order, with a route id and a send time at most `windowSeconds` before now.
QList<routes::RouteStat> recentSends(const QList<routes::RouteStat>& stats, const QDateTime& now, qint64 windowSeconds);
// The routes tried and not sent, not removed from the projects, tried within 60 days (or with no
// time of the last try), most attempts first.
QList<routes::RouteStat> projectsOf(const QList<routes::RouteStat>& stats, const QDateTime& now);

// A piece of a sentence, bold or not.
struct TextSpan {
  QString text;
  bool bold = false;
  bool operator==(const TextSpan&) const = default;
};
// The text in pieces, the first occurrence of each part bold unless it overlaps an earlier part's.
QList<TextSpan> emphasize(const QString& text, const QStringList& parts);
// The spans as rich text (escaped, bold parts in <b>).
QString spansToHtml(const QList<TextSpan>& spans);

// The first word of the trimmed name; `fallback` when it is blank.
QString firstWordOr(const QString& name, const QString& fallback);

// The sends and flashes of the week before now (sends with a send time later than now - 7 days).
struct WeekSummary {
  int sends = 0;
  int flashes = 0;
  bool operator==(const WeekSummary&) const = default;
};
WeekSummary weekSummaryOf(const QList<routes::RouteStat>& sends, const QDateTime& now);

// The three numbers of the compact statistics.
struct CompactStatValues {
  int sends = 0;
  qint64 attempts = 0;
  int flashes = 0;
  bool operator==(const CompactStatValues&) const = default;
};
CompactStatValues compactStatsOf(const QList<routes::RouteStat>& sends, const QList<routes::RouteStat>& stats);

// The three steps of the getting-started card, done or open.
struct StartSteps {
  bool pinnedWall = false;
  bool firstTry = false;
  bool firstRoute = false;
  int done() const { return int(pinnedWall) + int(firstTry) + int(firstRoute); }
};
StartSteps startStepsOf(int favouriteWalls, int stats, int routesMade, bool generatorTried);

// The mark of the user's record on a route card, by precedence.
enum class RouteFeedStatus { flash, sent, tried, none };
RouteFeedStatus routeFeedStatusOf(const std::optional<routes::RouteStat>& stat);

// The bell's badge: none at 0, the count below 100, else "99+".
std::optional<QString> bellBadgeLabel(int unread);

// The first name the greeting uses: the first word of the profile's name once it has arrived,
// else the signed-in user's first name, else the fallback.
QString greetingFirstName(const std::optional<QString>& profileName, const std::optional<QString>& userFirstName,
                          const QString& fallback);

// The holds on the first photo among a route document's `points`; anything not a list gives none.
QList<routes::RoutePoint> firstPhotoPoints(const platform::docdb::Value& points);

// The picture of a route thumbnail: the community photo when there is one and no hold is on the
// first photo, else the first route photo, else `imageUrl`.
std::optional<QString> routeThumbPicture(const platform::docdb::Map& route);

// A route document's field that counts only when it is exactly true.
bool exactlyTrue(const platform::docdb::Map& data, const char* field);
// The id of the document holding the collection of a document path ("walls/w1/routes/r1" -> "w1").
QString parentDocumentId(const QString& path);

}  // namespace dorv::home
