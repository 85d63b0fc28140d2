/*
 * Converts scorecards between database maps, local JSON and memory, and settles differences
 * between a local and a remote copy boulder by boulder. Both readers end in fromFirestore, as
 * local JSON is first turned into the same kind of map. Uploading, merging and the check for
 * unsynced changes rest on the same time comparisons, so a changed rule for what counts as newer
 * has to hold in all three. The published leaderboard is decoded here too, with its stored ranks
 * taken over as they are.
 */
#include "features/competitions/domain/scoring.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

#include "core/localization/app_strings.h"
#include "core/utils/fs_parse.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/docdb/timestamp.h"

namespace dorv::competitions {

using core::FsParse;
using platform::docdb::Array;
using platform::docdb::Timestamp;
using platform::docdb::ValueType;

namespace {

QString scoreKey(const char* name) { return QString::fromLatin1(name); }

// Strict on the type: a stored 1 or the text "true" counts as false.
bool storedTrue(const Value& value) { return value.type() == ValueType::Boolean && value.toBool(); }

// A name passed in wins, even an empty one; the localized word is looked up only when none is
// given.
QString unnamedOr(const std::optional<QString>& unnamed) {
  return unnamed ? *unnamed : core::AppStrings::current().roleClimber();
}

QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }

// a later than b by whole milliseconds: two times within one millisecond are equal.
bool after(const QDateTime& a, const QDateTime& b) { return a.toMSecsSinceEpoch() > b.toMSecsSinceEpoch(); }

// Decides about a result that only the local card holds. If it is later than the remote card's
// last update, the remote has not seen it yet and it counts; otherwise its absence there stands,
// so a result removed remotely does not come back. Empty results do not count, and a remote card
// without a time loses to the local result.
bool localMissingOnRemoteIsNewer(const BoulderAttempt& local, const Scorecard& remote) {
  return !local.isEmpty() && (!remote.updatedAt || after(local.updatedAt, *remote.updatedAt));
}

// Without a recorded local change the answer is false, so the remote flag stands.
bool localFinishIsNewer(const Scorecard& local, const Scorecard& remote) {
  return local.finishedChangedAt && (!remote.updatedAt || after(*local.finishedChangedAt, *remote.updatedAt));
}

// Copies the card's name and time into the result, so both must be set on the card before this
// runs. A result with neither its own time nor a card time is dated to the epoch, which lets
// practically any real change win over it.
BoulderAttempt decodeResult(const Scorecard& card, const QString& boulderId, const Map& map) {
  return resultFromMap(card.competitionId, card.uid, card.climberName, boulderId, map,
                       card.updatedAt.value_or(epoch()));
}

Value fromJson(const QJsonValue& json) {
  switch (json.type()) {
    case QJsonValue::Bool:
      return json.toBool();
    case QJsonValue::Double: {
      const double v = json.toDouble();
      // JSON has one number type, so whole numbers are turned back into integers, as the database
      // would deliver them: 3.0 becomes 3, while 2.5 stays a double.
      if (v == double(qint64(v))) return qint64(v);
      return v;
    }
    case QJsonValue::String:
      return json.toString();
    case QJsonValue::Array: {
      Array out;
      for (const QJsonValue& entry : json.toArray()) out.append(fromJson(entry));
      return out;
    }
    case QJsonValue::Object: {
      Map out;
      const QJsonObject object = json.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) out.insert(it.key(), fromJson(it.value()));
      return out;
    }
    // Null and undefined both become the default Value.
    default:
      return Value();
  }
}

QJsonObject resultJson(const BoulderAttempt& attempt) {
  QJsonObject out;
  const Map map = encodeResult(attempt);
  // Reading each value as an integer holds because encodeResult puts nothing but integers into its
  // map; a field of another type there would need its own handling here.
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) out.insert(it.key(), QJsonValue(it.value().toInt()));
  return out;
}

}  // namespace

BoulderAttempt BoulderAttempt::fromMap(const QString& id, const Map& data, std::optional<QDateTime> now) {
  BoulderAttempt a;
  a.id = id;
  a.competitionId = FsParse::string(data.value(scoreKey("competitionId")));
  a.boulderId = FsParse::string(data.value(scoreKey("boulderId")));
  a.climberUid = FsParse::string(data.value(scoreKey("climberUid")));
  a.climberName = FsParse::string(data.value(scoreKey("climberName")));
  a.failedAttempts = FsParse::integer(data.value(scoreKey("failedAttempts")));
  a.zoneAttempts = FsParse::integer(data.value(scoreKey("zoneAttempts")));
  a.tops = FsParse::integer(data.value(scoreKey("tops")));
  a.attemptsToTop = FsParse::intOrNull(data.value(scoreKey("attemptsToTop")));
  a.attemptsToZone = FsParse::intOrNull(data.value(scoreKey("attemptsToZone")));
  const QDateTime clock = now ? *now : platform::async::defaultScheduler().now();
  const Value updated = data.value(scoreKey("updatedAt"));
  // The clock is only the fallback, kept when the stored time is missing, of another type or a
  // text that does not parse.
  a.updatedAt = clock;
  if (updated.type() == ValueType::Timestamp) {
    a.updatedAt = updated.toTimestamp().toDateTime();
  } else if (updated.type() == ValueType::String) {
    const QDateTime parsed = QDateTime::fromString(updated.toString().trimmed(), Qt::ISODateWithMs);
    if (parsed.isValid()) a.updatedAt = parsed;
  }
  return a;
}

// The clear flags are applied last and win over a value given in the same changes. They are needed
// because an empty optional in the changes means "keep".
BoulderAttempt BoulderAttempt::copyWith(const Changes& changes) const {
  BoulderAttempt copy = *this;
  if (changes.failedAttempts) copy.failedAttempts = *changes.failedAttempts;
  if (changes.zoneAttempts) copy.zoneAttempts = *changes.zoneAttempts;
  if (changes.tops) copy.tops = *changes.tops;
  if (changes.attemptsToTop) copy.attemptsToTop = changes.attemptsToTop;
  if (changes.attemptsToZone) copy.attemptsToZone = changes.attemptsToZone;
  if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
  if (changes.clearAttemptsToTop) copy.attemptsToTop.reset();
  if (changes.clearAttemptsToZone) copy.attemptsToZone.reset();
  return copy;
}

Scorecard Scorecard::fromFirestore(const QString& competitionId, const QString& uid, const Map& data,
                                   std::optional<QString> unnamed) {
  Scorecard card;
  card.competitionId = competitionId;
  card.uid = uid;
  // Time and name are read before the results, since decodeResult copies both into each of them.
  card.updatedAt = FsParse::dateOrNull(data.value(scoreKey("updatedAt")));
  const Value name = data.value(scoreKey("climberName"));
  if (FsParse::string(name).trimmed().isEmpty())
    card.climberName = unnamedOr(unnamed);
  else
    card.climberName = FsParse::personNameOrNull(Value(FsParse::string(name).trimmed())).value_or(unnamedOr(unnamed));
  // Entries that are no map are skipped, so one malformed result does not cost the rest of the
  // card.
  if (const std::optional<Map> results = FsParse::mapOrNull(data.value(scoreKey("results"))))
    for (auto it = results->constBegin(); it != results->constEnd(); ++it)
      if (it.value().type() == ValueType::Map)
        card.results.insert(it.key(), decodeResult(card, it.key(), it.value().toMap()));
  card.climberPhotoUrl = FsParse::nonEmpty(data.value(scoreKey("climberPhotoUrl")));
  card.editedBy = FsParse::nonEmpty(data.value(scoreKey("editedBy")));
  card.finished = storedTrue(data.value(scoreKey("finished")));
  card.manual = storedTrue(data.value(scoreKey("manual")));
  card.guest = storedTrue(data.value(scoreKey("guest")));
  return card;
}

// Returns none when either id is missing, no text or blank. The check trims, but the ids are
// passed on as stored.
std::optional<Scorecard> Scorecard::fromLocalJson(const QJsonObject& json, std::optional<QString> unnamed) {
  const QJsonValue competition = json.value(QStringLiteral("competitionId"));
  const QJsonValue uid = json.value(QStringLiteral("uid"));
  if (!competition.isString() || competition.toString().trimmed().isEmpty() || !uid.isString() ||
      uid.toString().trimmed().isEmpty())
    return std::nullopt;
  const Map data = fromJson(json).toMap();
  Scorecard card = fromFirestore(competition.toString(), uid.toString(), data, unnamed);
  // The card's updatedAt stands for the remote copy's time in the comparisons below, so a card
  // read from local storage carries none.
  card.updatedAt.reset();
  // Only the local form holds this time; fromFirestore does not read it.
  if (const auto changed = FsParse::intOrNull(data.value(scoreKey("finishedChangedAt"))))
    card.finishedChangedAt = QDateTime::fromMSecsSinceEpoch(*changed, Qt::UTC);
  return card;
}

// The card's updatedAt is left out, while each result keeps its own time under "u". Milliseconds
// since the epoch fit exactly into a JSON double, so times survive the round trip.
QJsonObject Scorecard::toLocalJson() const {
  QJsonObject out;
  out.insert(QStringLiteral("competitionId"), competitionId);
  out.insert(QStringLiteral("uid"), uid);
  out.insert(QStringLiteral("climberName"), climberName);
  out.insert(QStringLiteral("climberPhotoUrl"), climberPhotoUrl ? QJsonValue(*climberPhotoUrl) : QJsonValue());
  out.insert(QStringLiteral("finished"), finished);
  out.insert(QStringLiteral("finishedChangedAt"),
             finishedChangedAt ? QJsonValue(double(finishedChangedAt->toMSecsSinceEpoch())) : QJsonValue());
  if (manual) out.insert(QStringLiteral("manual"), true);
  if (guest) out.insert(QStringLiteral("guest"), true);
  if (editedBy && !editedBy->isEmpty()) out.insert(QStringLiteral("editedBy"), *editedBy);
  QJsonObject results;
  for (auto it = this->results.constBegin(); it != this->results.constEnd(); ++it)
    results.insert(it.key(), resultJson(it.value()));
  out.insert(QStringLiteral("results"), results);
  return out;
}

// Reduces the counts to what resultFromMap accepts: zone and top become 0 or 1, a top sets the
// zone, and tries stay within kMaxTries. For example, 2 failed tries, no zone count and tops 1
// give f 2, z 1, t 1. Absent tries to the zone or top are left out, not written as 0, because 0
// would be read back as 1.
Map encodeResult(const BoulderAttempt& attempt) {
  Map m;
  m.insert(scoreKey("f"), std::clamp<qint64>(attempt.failedAttempts, 0, kMaxTries));
  m.insert(scoreKey("z"), qint64(attempt.zoneAttempts > 0 || attempt.tops > 0 ? 1 : 0));
  m.insert(scoreKey("t"), qint64(attempt.tops > 0 ? 1 : 0));
  if (attempt.attemptsToZone) m.insert(scoreKey("az"), std::clamp<qint64>(*attempt.attemptsToZone, 1, kMaxTries));
  if (attempt.attemptsToTop) m.insert(scoreKey("at"), std::clamp<qint64>(*attempt.attemptsToTop, 1, kMaxTries));
  m.insert(scoreKey("u"), qint64(attempt.updatedAt.toMSecsSinceEpoch()));
  return m;
}

// Builds the fields of a write that is merged into the stored card. Only results that
// changedBoulders finds newer than `remote` are included, but the totals and rank key cover the
// whole local card, so merge the remote state in beforehand if its newer results should count.
Map Scorecard::toFirestoreChanges(const std::optional<Scorecard>& remote, const QString& clientVersion,
                                  std::optional<QString> unnamed) const {
  Map m;
  m.insert(scoreKey("uid"), uid);
  m.insert(scoreKey("competitionId"), competitionId);
  const QString name = climberName.trimmed().isEmpty() ? unnamedOr(unnamed) : climberName;
  // Cuts the name to 80 UTF-16 units.
  m.insert(scoreKey("climberName"), name.left(80));
  if (climberPhotoUrl && !climberPhotoUrl->isEmpty()) m.insert(scoreKey("climberPhotoUrl"), *climberPhotoUrl);
  Map changed;
  for (const QString& boulderId : changedBoulders(*this, remote)) {
    const BoulderAttempt& attempt = results[boulderId];
    Map entry = encodeResult(attempt);
    // In a merged write an omitted field keeps its stored value, so a top taken back would leave
    // its old "at" behind; the delete marker removes it.
    if (!attempt.attemptsToZone) entry.insert(scoreKey("az"), Value::deleteField());
    if (!attempt.attemptsToTop) entry.insert(scoreKey("at"), Value::deleteField());
    changed.insert(boulderId, entry);
  }
  // A first write always carries the results field, even when empty; later writes carry it only
  // with changes.
  if (!changed.isEmpty() || !remote) m.insert(scoreKey("results"), changed);
  const ClimberTotals t = totals();
  m.insert(scoreKey("tops"), t.tops);
  m.insert(scoreKey("zones"), t.zones);
  m.insert(scoreKey("attemptsToTop"), t.attemptsToTop);
  m.insert(scoreKey("attemptsToZone"), t.attemptsToZone);
  m.insert(scoreKey("rankKey"), t.rankKey());
  m.insert(scoreKey("finished"), finished);
  // Stamped by the server, so the time that later comparisons use as the remote's does not come
  // from this device's clock.
  m.insert(scoreKey("updatedAt"), Value::serverTimestamp());
  m.insert(scoreKey("clientVersion"), clientVersion);
  return m;
}

// An empty optional means "keep", so the photo, editedBy and finishedChangedAt can be replaced but
// not cleared this way.
Scorecard Scorecard::copyWith(const Changes& changes) const {
  Scorecard copy = *this;
  if (changes.climberName) copy.climberName = *changes.climberName;
  if (changes.climberPhotoUrl) copy.climberPhotoUrl = changes.climberPhotoUrl;
  if (changes.results) copy.results = *changes.results;
  if (changes.finished) copy.finished = *changes.finished;
  if (changes.finishedChangedAt) copy.finishedChangedAt = changes.finishedChangedAt;
  if (changes.manual) copy.manual = *changes.manual;
  if (changes.guest) copy.guest = *changes.guest;
  if (changes.editedBy) copy.editedBy = changes.editedBy;
  return copy;
}

// Replaces an earlier result on the same boulder in the copy; this card stays as it was.
Scorecard Scorecard::withResult(const BoulderAttempt& attempt) const {
  Scorecard copy = *this;
  copy.results.insert(attempt.boulderId, attempt);
  return copy;
}

ClimberTotals Scorecard::totals() const { return ClimberTotals::fromAttempts(results.values()); }

// Walks the local results only, so the ids returned are always keys of local.results;
// toFirestoreChanges relies on that for its lookup. Without a remote card every local result
// counts as changed, even an empty one.
QSet<QString> Scorecard::changedBoulders(const Scorecard& local, const std::optional<Scorecard>& remote) {
  QSet<QString> out;
  for (auto it = local.results.constBegin(); it != local.results.constEnd(); ++it) {
    if (!remote) {
      out.insert(it.key());
      continue;
    }
    const auto theirs = remote->results.constFind(it.key());
    if (theirs != remote->results.constEnd()) {
      // Equal times are no change, so a result that has reached the remote with its "u" is not
      // sent again.
      if (after(it.value().updatedAt, theirs.value().updatedAt)) out.insert(it.key());
    } else if (localMissingOnRemoteIsNewer(it.value(), *remote)) {
      out.insert(it.key());
    }
  }
  return out;
}

// Starts from the remote card, so results found only there stay, and lets newer local ones replace
// or join them. With boulder A changed locally at 2000 ms and remotely at 1000 ms, the local A
// wins; at equal times the remote one does.
Scorecard Scorecard::merge(const Scorecard& local, const Scorecard& remote) {
  Scorecard merged = remote;
  for (auto it = local.results.constBegin(); it != local.results.constEnd(); ++it) {
    const auto theirs = remote.results.constFind(it.key());
    if (theirs != remote.results.constEnd()) {
      if (after(it.value().updatedAt, theirs.value().updatedAt)) merged.results.insert(it.key(), it.value());
    } else if (localMissingOnRemoteIsNewer(it.value(), remote)) {
      merged.results.insert(it.key(), it.value());
    }
  }
  // The flag has its own change time, so finishing a card does not depend on which results are
  // newer.
  merged.finished = localFinishIsNewer(local, remote) ? local.finished : remote.finished;
  // Kept from the local card because a card decoded from the database has no such time.
  merged.finishedChangedAt = local.finishedChangedAt;
  merged.climberName = local.climberName;
  merged.climberPhotoUrl = local.climberPhotoUrl ? local.climberPhotoUrl : remote.climberPhotoUrl;
  // Set on either side means set after the merge; merging cannot clear these two.
  merged.manual = local.manual || remote.manual;
  merged.guest = local.guest || remote.guest;
  merged.editedBy = remote.editedBy ? remote.editedBy : local.editedBy;
  return merged;
}

// Without a remote card, one that has no results and is not finished has nothing worth uploading.
// With one, a newer finish time alone is not enough: the flags must differ too.
bool Scorecard::hasUnsyncedChanges(const Scorecard& local, const std::optional<Scorecard>& remote) {
  if (!remote) return !local.results.isEmpty() || local.finished;
  if (local.finished != remote->finished && localFinishIsNewer(local, *remote)) return true;
  return !changedBoulders(local, remote).isEmpty();
}

// With 2 tops, 3 zones, 5 tries to the tops and 4 to the zones the total is 2000000 + 30000 - 500
// - 4 = 2029496. Unlike rankKey nothing is clamped, and 100 tries to the tops weigh as much as one
// zone, so the two numbers are not interchangeable.
BackendPoints calculateBackendPoints(const CompScore& s) {
  BackendPoints p;
  p.total = s.tops * 1'000'000 + s.zones * 10'000 - s.attemptsToTop * 100 - s.attemptsToZone;
  p.formula = QStringLiteral("(%1 \u00D7 1 000 000) + (%2 \u00D7 10 000) - (%3 \u00D7 100) - %4 = %5")
                  .arg(s.tops)
                  .arg(s.zones)
                  .arg(s.attemptsToTop)
                  .arg(s.attemptsToZone)
                  .arg(p.total);
  return p;
}

// The short keys differ from those of a result map: "f" is the finished flag here, but the failed
// tries there.
LeaderboardEntry LeaderboardEntry::fromMap(const Map& data, std::optional<QString> unnamed) {
  LeaderboardEntry e;
  e.uid = FsParse::string(data.value(scoreKey("u")));
  e.name = FsParse::string(data.value(scoreKey("n"))).trimmed();
  if (e.name.isEmpty()) e.name = unnamedOr(unnamed);
  e.photoUrl = FsParse::nonEmpty(data.value(scoreKey("p")));
  e.rank = FsParse::integer(data.value(scoreKey("r")));
  e.tops = FsParse::integer(data.value(scoreKey("tops")));
  e.zones = FsParse::integer(data.value(scoreKey("zones")));
  e.attemptsToTop = FsParse::integer(data.value(scoreKey("attemptsToTop")));
  e.attemptsToZone = FsParse::integer(data.value(scoreKey("attemptsToZone")));
  e.finished = storedTrue(data.value(scoreKey("f")));
  return e;
}

Leaderboard Leaderboard::fromMap(const Map& data, std::optional<QString> unnamed) {
  Leaderboard board;
  for (const Map& entry : FsParse::mapList(data.value(scoreKey("entries")))) {
    LeaderboardEntry e = LeaderboardEntry::fromMap(entry, unnamed);
    // Entries without a uid are dropped, and the others keep their stored order and rank, so ranks
    // can show a gap.
    if (!e.uid.isEmpty()) board.entries.append(std::move(e));
  }
  board.hidden = storedTrue(data.value(scoreKey("hidden")));
  board.isFinal = storedTrue(data.value(scoreKey("final")));
  board.updatedAt = FsParse::dateOrNull(data.value(scoreKey("updatedAt")));
  return board;
}

// Returns a copy of the first match, or none when the climber is not on the board.
std::optional<LeaderboardEntry> Leaderboard::entryFor(const QString& uid) const {
  for (const LeaderboardEntry& e : entries)
    if (e.uid == uid) return e;
  return std::nullopt;
}

}  // namespace dorv::competitions
