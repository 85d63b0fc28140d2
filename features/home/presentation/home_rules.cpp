/*
 * Turns climbing records, names and route documents into the values that the home sections show,
 * without touching a view. The current time comes in as an argument, so a result depends only on
 * what is passed. A send with 0 attempts counts as a flash throughout. For bold text, emphasize()
 * cuts a sentence into spans and spansToHtml() then escapes and marks them.
 */
#include "features/home/presentation/home_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "core/utils/fs_parse.h"
#include "features/routes/domain/climbing_route.h"

namespace dorv::home {

using core::FsParse;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;
using routes::RouteStat;

int latestSendsQueryLimit(int count) {
  // 5 shown gives ceil(7.5) = 8, 50 gives 75, and 80 gives 120, cut to 100. `count` must not be
  // above 100, since std::clamp needs its lower bound at or below the upper one.
  const int wanted = int(std::ceil(count * 1.5));
  return std::clamp(wanted, count, 100);
}

QList<RouteStat> recentSends(const QList<RouteStat>& stats, const QDateTime& now, qint64 windowSeconds) {
  QList<RouteStat> out;
  for (const RouteStat& stat : stats) {
    if (!stat.sent || stat.routeId.isEmpty() || !stat.sentAt) continue;
    // A record exactly at the window's edge stays. A send time after `now` gives a negative
    // distance and stays too.
    if (stat.sentAt->secsTo(now) > windowSeconds) continue;
    out.append(stat);
  }
  return out;
}

QList<RouteStat> projectsOf(const QList<RouteStat>& stats, const QDateTime& now) {
  QList<RouteStat> out;
  for (const RouteStat& stat : stats) {
    if (stat.attempts <= 0 || stat.sent || stat.projectHidden) continue;
    // A last try exactly 60 days ago is already out; a record without that time cannot be judged
    // and stays.
    if (stat.lastTryAt && stat.lastTryAt->msecsTo(now) >= kProjectWindowSeconds * 1000) continue;
    out.append(stat);
  }
  // Stable, so that projects with equal attempts keep the order they came in.
  std::stable_sort(out.begin(), out.end(),
                   [](const RouteStat& a, const RouteStat& b) { return a.attempts > b.attempts; });
  return out;
}

QList<TextSpan> emphasize(const QString& text, const QStringList& parts) {
  struct Range {
    qsizetype start, end;
  };
  QList<Range> ranges;
  for (const QString& part : parts) {
    if (part.isEmpty()) continue;
    const qsizetype at = text.indexOf(part);
    if (at < 0) continue;
    const Range next{at, at + part.size()};
    // Ranges are half-open, so parts that only touch are both kept. The same part given twice
    // finds the same place and is dropped the second time.
    const bool overlaps = std::any_of(ranges.begin(), ranges.end(),
                                      [&](const Range& r) { return next.start < r.end && r.start < next.end; });
    if (!overlaps) ranges.append(next);
  }
  // The parts may come in another order than in the text, and the walk below needs them from left
  // to right: "Ann sent Blue" with the parts Blue, Ann gives Ann bold, " sent " plain and Blue
  // bold.
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  QList<TextSpan> spans;
  qsizetype at = 0;
  for (const Range& r : ranges) {
    if (r.start > at) spans.append({text.mid(at, r.start - at), false});
    spans.append({text.mid(r.start, r.end - r.start), true});
    at = r.end;
  }
  if (at < text.size()) spans.append({text.mid(at), false});
  return spans;
}

QString spansToHtml(const QList<TextSpan>& spans) {
  QString html;
  for (const TextSpan& span : spans) {
    // Escaped before the tags are added, so that a name with a less-than sign shows as text and
    // only the tags added here act as markup.
    const QString escaped = span.text.toHtmlEscaped();
    html += span.bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
  }
  return html;
}

QString firstWordOr(const QString& name, const QString& fallback) {
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return fallback;
  return trimmed.split(kSpaces).first();
}

WeekSummary weekSummaryOf(const QList<RouteStat>& sends, const QDateTime& now) {
  const QDateTime start = now.addSecs(-kWeekSeconds);
  WeekSummary week;
  for (const RouteStat& send : sends) {
    if (!send.sentAt || *send.sentAt <= start) continue;
    ++week.sends;
    if (send.attempts == 0) ++week.flashes;
  }
  return week;
}

CompactStatValues compactStatsOf(const QList<RouteStat>& sends, const QList<RouteStat>& stats) {
  CompactStatValues values;
  values.sends = int(sends.size());
  // Attempts are summed over all records, sent or not, except those marked triesUnknown; flashes
  // are counted among the sends only.
  for (const RouteStat& stat : stats)
    if (!stat.triesUnknown) values.attempts += stat.attempts;
  for (const RouteStat& send : sends)
    if (send.attempts == 0) ++values.flashes;
  return values;
}

StartSteps startStepsOf(int favouriteWalls, int stats, int routesMade, bool generatorTried) {
  return {favouriteWalls > 0, stats > 0, routesMade >= 1 || generatorTried};
}

RouteFeedStatus routeFeedStatusOf(const std::optional<RouteStat>& stat) {
  const qint64 attempts = stat ? stat->attempts : 0;
  const bool sent = stat && stat->sent;
  if (sent && attempts == 0) return RouteFeedStatus::flash;
  if (sent) return RouteFeedStatus::sent;
  if (attempts > 0) return RouteFeedStatus::tried;
  return RouteFeedStatus::none;
}

std::optional<QString> bellBadgeLabel(int unread) {
  if (unread <= 0) return std::nullopt;
  if (unread < 100) return QString::number(unread);
  return QStringLiteral("99+");
}

QString greetingFirstName(const std::optional<QString>& profileName, const std::optional<QString>& userFirstName,
                          const QString& fallback) {
  if (profileName) {
    const QString word = firstWordOr(*profileName, QString());
    if (!word.isEmpty()) return word;
  }
  if (userFirstName && !userFirstName->trimmed().isEmpty()) return userFirstName->trimmed();
  return fallback;
}

QList<routes::RoutePoint> firstPhotoPoints(const Value& points) {
  QList<routes::RoutePoint> out;
  if (points.type() != ValueType::Array) return out;
  for (const Value& element : points.toArray()) {
    if (element.type() != ValueType::Map) continue;
    try {
      routes::RoutePoint point = routes::RoutePoint::fromMap(element.toMap());
      if (point.photoIndex == 0) out.append(std::move(point));
    } catch (...) {
      // A hold that does not decode is left out.
    }
  }
  return out;
}

std::optional<QString> routeThumbPicture(const Map& route) {
  const QStringList photos = FsParse::stringList(route.value(QStringLiteral("imageUrls")));
  const QList<routes::RoutePoint> points = firstPhotoPoints(route.value(QStringLiteral("points")));
  const QString community = FsParse::string(route.value(QStringLiteral("communityPhotoUrl"))).trimmed();
  // When the first photo has holds, the community photo is passed over; if the route has no other
  // picture, the result is then empty.
  if (!community.isEmpty() && points.isEmpty()) return community;
  if (!photos.isEmpty()) return photos.first();
  const QString single = FsParse::string(route.value(QStringLiteral("imageUrl"))).trimmed();
  if (!single.isEmpty()) return single;
  return std::nullopt;
}

bool exactlyTrue(const Map& data, const char* field) {
  const Value v = data.value(QString::fromLatin1(field));
  return v.type() == ValueType::Boolean && v.toBool();
}

QString parentDocumentId(const QString& path) {
  const QStringList segments = path.split(QLatin1Char('/'));
  // A document in a top-level collection, such as "walls/w1", has two segments and no parent
  // document, so the id is empty.
  if (segments.size() < 4) return QString();
  return segments[segments.size() - 3];
}

}  // namespace dorv::home
