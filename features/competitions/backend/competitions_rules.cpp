/*
 * Decides who may read and write competitions and the documents below them, and keeps count of
 * refused join proofs. Each rule first settles who is calling, mostly through writerInTeam or
 * readerInTeam, and then checks the document's fields against a static table. Joining is the one
 * rule with state: participantRule counts wrong proofs in memory, while the journal added by
 * addJoinRefusalJournal stores them under joinRefusals, and the next join is judged by the higher
 * of the two counts. Writes are judged against the stored state before the batch, except that a
 * scorecard may rely on a join made in the same batch.
 */
#include "features/competitions/backend/competitions_rules.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <memory>

#include "core/backend/field_checks.h"
#include "core/backend/rule_helpers.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
using core::FieldTable;
using core::isAdministrator;
using core::isServerTime;
using core::readerIsAdministrator;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::ValueType;
using platform::backend::AccessRules;
using platform::backend::Caller;
using platform::backend::Document;
using platform::backend::ReadRequest;
using platform::backend::ServerStore;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

// Shared by the field tables and the permission checks, so a spelling changed here changes both
// together.
const QString kCreatorIdKey = QStringLiteral("creatorId");
const QString kCoAuthorIdsKey = QStringLiteral("coAuthorIds");
const QString kCoAuthorNamesKey = QStringLiteral("coAuthorNames");
// The spectator lists are only validated in these rules. They give no right of their own, since
// organizesComp looks at the creator and the co-organizers alone.
const QString kSpectatorIdsKey = QStringLiteral("spectatorIds");
const QString kSpectatorNamesKey = QStringLiteral("spectatorNames");
const QString kFinishedKey = QStringLiteral("finished");

QString competitionPath(const QString& id) { return QStringLiteral("competitions/") + id; }

// A missing key or a value that is no array counts as an empty list.
bool listsUid(const Map& comp, const QString& key, const QString& uid) {
  const Value list = comp.value(key);
  return list.type() == ValueType::Array && list.toArray().contains(Value(uid));
}

// The creator or a co-organizer of the competition as stored.
bool organizesComp(const Map& comp, const QString& uid) {
  // The test for an empty uid keeps a caller without one from matching a competition whose
  // creatorId is stored empty.
  return !uid.isEmpty() && (comp.value(kCreatorIdKey) == Value(uid) || listsUid(comp, kCoAuthorIdsKey, uid));
}

// A missing field or one of another type counts as false, so a competition without "draft" is no
// draft and a scorecard without "finished" is still open.
bool isStoredTrue(const Map& data, const QString& key) {
  const Value v = data.value(key);
  return v.type() == ValueType::Boolean && v.toBool();
}

// The team of a competition, for a write: the competition as it was before the batch.
bool writerInTeam(const WriteRequest& r, const QString& compId) {
  if (!r.caller.signedIn()) return false;
  // Because the state before the batch decides, a batch that creates a competition cannot also
  // write its boulders or secret unless the caller is an administrator, and naming a co-organizer
  // gives that person no rights within the same batch.
  const std::optional<Document> comp = r.getBefore(competitionPath(compId));
  if (comp && organizesComp(comp->data, r.caller.uid)) return true;
  return isAdministrator(r);
}

// The reading counterpart of writerInTeam. When the competition does not exist, only an
// administrator passes.
bool readerInTeam(const ReadRequest& r, const QString& compId) {
  if (!r.caller.signedIn()) return false;
  const std::optional<Document>& comp = r.get(competitionPath(compId));
  if (comp && organizesComp(comp->data, r.caller.uid)) return true;
  return readerIsAdministrator(r);
}

// The name must match the {compId} placeholder in the paths of addCompetitionRules.
QString compIdOf(const platform::backend::PathParams& params) { return params.value(QStringLiteral("compId")); }

// A draft is its team's until it is finished; every other competition is found and opened by
// every signed-in user (the lists, a join link, the spectators' view), hidden from walls or not.
bool mayReadCompetition(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  // A document that does not exist is readable too, so a signed-in user who follows a join link to
  // a removed competition gets an empty answer instead of a refusal.
  if (!r.resource || !isStoredTrue(r.resource->data, QStringLiteral("draft"))) return true;
  return organizesComp(r.resource->data, r.caller.uid) || readerIsAdministrator(r);
}

// The boulders wait for the start unless the competition is public (no draft, not hidden from
// walls); the team always reads them.
bool mayReadBoulder(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  const std::optional<Document>& comp = r.get(competitionPath(compIdOf(r.params)));
  if (!comp) return readerIsAdministrator(r);
  const Map& c = comp->data;
  if (organizesComp(c, r.caller.uid)) return true;
  // Any status but "scheduled" counts as started, a missing one included. A startedAt timestamp is
  // enough by itself, even while the status still says "scheduled".
  const bool started = c.value(QStringLiteral("status")) != Value(QStringLiteral("scheduled")) ||
                       c.value(QStringLiteral("startedAt")).type() == ValueType::Timestamp;
  // mayCreateCompetition demands isHiddenFromWalls, so a new competition is not public at first
  // and its boulders stay with the team until the start or until that flag is cleared.
  const bool isPublic =
      !isStoredTrue(c, QStringLiteral("draft")) && !isStoredTrue(c, QStringLiteral("isHiddenFromWalls"));
  return started || isPublic || readerIsAdministrator(r);
}

// ---- competitions/{compId}

const FieldTable& competitionFields() {
  using namespace core::field;
  // Built once, on the first call. It serves twice: for the value checks of creates and updates,
  // and in mayUpdateCompetition as the list of keys that may change at all, so a new field must be
  // entered here before an update can write it. The longest duration is 60 * 24 * 30 = 43,200
  // minutes, which is 30 days.
  static const FieldTable table = {
      {QStringLiteral("name"), text(0, kCompetitionNameMaxLength)},
      {QStringLiteral("location"), text(0, kCompetitionLocationMaxLength)},
      {QStringLiteral("photoUrl"), nullOr(webUrl())},
      {QStringLiteral("mapImageUrl"), nullOr(webUrl())},
      {QStringLiteral("linkedWallId"), nullOr(text(1, 128))},
      {QStringLiteral("climberPasswordHash"), text(0, 128)},
      {kCreatorIdKey, text(1, 128)},
      {QStringLiteral("creatorName"), text(0, 120)},
      {QStringLiteral("createdAt"), timestamp()},
      {QStringLiteral("scheduledStartAt"), nullOr(timestamp())},
      {QStringLiteral("startedAt"), nullOr(timestamp())},
      {QStringLiteral("finishedAt"), nullOr(timestamp())},
      {QStringLiteral("pausedAt"), nullOr(timestamp())},
      {QStringLiteral("durationMinutes"), nullOr(integer(0, 60 * 24 * 30))},
      {QStringLiteral("status"), oneOf({QStringLiteral("scheduled"), QStringLiteral("running"),
                                        QStringLiteral("finished"), QStringLiteral("migrated")})},
      {QStringLiteral("migratedWallId"), nullOr(text(1, 128))},
      {QStringLiteral("isHiddenFromWalls"), boolean()},
      {QStringLiteral("scoringVersion"), integer(1, 2)},
      {QStringLiteral("showLiveLeaderboard"), boolean()},
      {QStringLiteral("leaderboardFreezeMinutes"), integer(0, 600)},
      {QStringLiteral("overtime"), boolean()},
      {QStringLiteral("routesWallId"), nullOr(text(1, 128))},
      {QStringLiteral("draft"), boolean()},
      {QStringLiteral("mapFromWall"), boolean()},
      {QStringLiteral("showGrades"), boolean()},
      {QStringLiteral("showDescription"), boolean()},
      {QStringLiteral("showTags"), boolean()},
      {QStringLiteral("showAuthors"), boolean()},
      {QStringLiteral("showMap"), boolean()},
      {QStringLiteral("coverFromWall"), boolean()},
      {QStringLiteral("plannedBoulders"), nullOr(integer(0, 500))},
      {kCoAuthorIdsKey, arrayOf(text(1, 128), kMaxCoOrganizers)},
      {kCoAuthorNamesKey, arrayOf(text(0, 120), kMaxCoOrganizers)},
      {kSpectatorIdsKey, arrayOf(text(1, 128), kMaxSpectators)},
      {kSpectatorNamesKey, arrayOf(text(0, 120), kMaxSpectators)},
  };
  return table;
}

// Reads the role as stored before the batch, so a batch cannot give its caller the role it needs.
bool holdsRole(const WriteRequest& r, const char* role) {
  const std::optional<Document> doc = r.getBefore(QStringLiteral("roles/") + r.caller.uid);
  return doc && doc->data.value(QStringLiteral("role")) == Value(QString::fromLatin1(role));
}

// Needs r.after, which mayWriteCompetition has checked. The conditions are narrower than the field
// table: a new competition belongs to its caller, is scheduled and hidden from walls, and uses
// scoring version 2, although the table also accepts 1.
bool mayCreateCompetition(const WriteRequest& r) {
  const Map& comp = r.after->data;
  if (!core::allFieldsValid(competitionFields(), comp)) return false;
  if (comp.value(kCreatorIdKey) != Value(r.caller.uid)) return false;
  if (comp.value(QStringLiteral("status")) != Value(QStringLiteral("scheduled"))) return false;
  if (!isStoredTrue(comp, QStringLiteral("isHiddenFromWalls"))) return false;
  if (comp.value(QStringLiteral("scoringVersion")) != Value(2)) return false;
  return holdsRole(r, "organizer") || isAdministrator(r);
}

// Duplicates collapse and a missing list gives an empty set, so dropping the whole field counts as
// removing everyone in it.
QSet<QString> uidSet(const Map& comp, const QString& key) {
  QSet<QString> out;
  const Value list = comp.value(key);
  if (list.type() == ValueType::Array)
    for (const Value& v : list.toArray()) out.insert(v.toString());
  return out;
}

// Needs both r.before and r.after. Whether the caller belongs to the team is settled earlier, in
// mayWriteCompetition.
bool mayUpdateCompetition(const WriteRequest& r) {
  const Map& before = r.before->data;
  const Map& after = r.after->data;
  const QSet<QString> changed = core::changedKeys(before, after);
  // Who created a competition and when is fixed for good, for administrators as well.
  if (changed.contains(kCreatorIdKey) || changed.contains(QStringLiteral("createdAt"))) return false;
  if (!core::changedFieldsValid(competitionFields(), after, changed)) return false;
  // Looks at changed keys only, so a stored field outside the table does not stop this loop from
  // passing a change to other fields.
  for (const QString& key : changed)
    if (!competitionFields().contains(key)) return false;
  if (changed.contains(kCoAuthorIdsKey) && !isAdministrator(r) && before.value(kCreatorIdKey) != Value(r.caller.uid)) {
    // A co-organizer adds others, and removes only themselves.
    const QSet<QString> removed = uidSet(before, kCoAuthorIdsKey) - uidSet(after, kCoAuthorIdsKey);
    // With a and b stored, and b and c in the new list, the removed set is {a}. Written by a,
    // nothing is left after taking out the caller and the change passes; written by b, {a} is left
    // and it is refused.
    if (!(removed - QSet<QString>{r.caller.uid}).isEmpty()) return false;
  }
  return true;
}

// Updating is open to the whole team, but deleting only to the creator and administrators, so a
// co-organizer cannot remove the competition. The checks of r.before and r.after come first
// because the helpers dereference them.
bool mayWriteCompetition(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  switch (r.op) {
    case WriteOp::Create:
      return r.after && mayCreateCompetition(r);
    case WriteOp::Update:
      return r.before && r.after && writerInTeam(r, compIdOf(r.params)) && mayUpdateCompetition(r);
    case WriteOp::Delete:
      return r.before && (r.before->data.value(kCreatorIdKey) == Value(r.caller.uid) || isAdministrator(r));
  }
  return false;
}

// ---- competitions/{compId}/participants/{uid}

bool isHexProof(const Value& v) {
  // Only lower-case digits pass, so a proof written in upper-case hex is malformed and never
  // reaches the comparison.
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  return v.type() == ValueType::String && hex.match(v.toString()).hasMatch();
}

// The stored hashes a proof may match: the password's and its lower-case form's, from the private
// document only the team reads. An older competition's own join hash is never one: every reader of
// the competition reads it.
QStringList joinHashes(const WriteRequest& r, const QString& compId) {
  QStringList hashes;
  // Without a secret document, or with both hashes empty, the list stays empty and proofMatches
  // accepts no proof, so nobody can join until the team has stored a password hash.
  if (const std::optional<Document> secret = r.getBefore(competitionPath(compId) + QStringLiteral("/private/secret")))
    for (const char* key : {"climberPasswordHash", "climberPasswordHashLower"}) {
      const Value v = secret->data.value(QString::fromLatin1(key));
      if (v.type() == ValueType::String && !v.toString().isEmpty()) hashes.append(v.toString());
    }
  return hashes;
}

bool proofMatches(const QString& proof, const QStringList& hashes) {
  // Every stored hash is compared, so the time does not tell which one (or whether any) matched.
  bool matched = false;
  // The comparison must stay on the left of ||; the other way round, a match would skip the
  // remaining hashes.
  for (const QString& hash : hashes) matched = core::constantTimeEquals(proof, hash) || matched;
  return matched;
}

// The same path is read by participantRule and written by the journal. The document's "times"
// array holds microsecond timestamps.
QString joinRefusalsPath(const QString& compId, const QString& uid) {
  return competitionPath(compId) + QStringLiteral("/joinRefusals/") + uid;
}

// The stored refusal times of a climber's joins that still count at `now`.
QList<qint64> storedRefusals(const std::optional<Document>& record, Timestamp now) {
  QList<qint64> times;
  if (!record) return times;
  const Value list = record->data.value(QStringLiteral("times"));
  if (list.type() != ValueType::Array) return times;
  // A refusal exactly kJoinRefusalWindowMicros old no longer counts, the same boundary as in
  // JoinRefusals::recent, so both counts drop it at the same moment. Entries that are no integers
  // are skipped.
  for (const Value& v : list.toArray())
    if (v.type() == ValueType::Integer && now.micros - v.toInt() < kJoinRefusalWindowMicros) times.append(v.toInt());
  return times;
}

// The refused join proofs of each climber and competition as this process saw them: a refused
// batch writes nothing, so the stored record (addJoinRefusalJournal) follows a turn later; until
// then this count holds.
class JoinRefusals {
 public:
  // Drops the expired times of this key while counting. The [] creates an entry for an unknown
  // key, so an empty one is removed again and climbers without recent refusals take no space.
  int recent(const QString& key, Timestamp now) {
    QMutexLocker lock(&mutex_);
    QList<qint64>& times = refusals_[key];
    times.removeIf([now](qint64 at) { return now.micros - at >= kJoinRefusalWindowMicros; });
    // Taken before the removal, because `times` refers into the entry that remove() destroys.
    const int count = int(times.size());
    if (times.isEmpty()) refusals_.remove(key);
    return count;
  }
  void record(const QString& key, Timestamp now) {
    QMutexLocker lock(&mutex_);
    refusals_[key].append(now.micros);
  }

 private:
  // Guards refusals_. It is not recursive, so neither method may call the other while holding it.
  QMutex mutex_;
  // Refusal times in microseconds by "uid/compId", the key participantRule builds.
  QHash<QString, QList<qint64>> refusals_;
};

bool validParticipant(const WriteRequest& r) {
  const Map& d = r.after->data;
  const QString uid = r.params.value(QStringLiteral("uid"));
  static const QSet<QString> keys = {QStringLiteral("uid"), QStringLiteral("displayName"), QStringLiteral("joinProof"),
                                     QStringLiteral("joinedAt")};
  // Equal size together with the presence of each key means exactly these four fields: an extra
  // field fails here, and a missing one here or in the loop.
  if (d.size() != keys.size()) return false;
  for (const QString& key : keys)
    if (!d.contains(key)) return false;
  const Value name = d.value(QStringLiteral("displayName"));
  // The uid in the document must repeat the one in the path, and joinedAt must be the server's
  // time, so a climber can neither join under another uid nor backdate the join.
  return d.value(QStringLiteral("uid")) == Value(uid) && name.type() == ValueType::String &&
         name.toString().size() <= 80 && isHexProof(d.value(QStringLiteral("joinProof"))) &&
         isServerTime(d.value(QStringLiteral("joinedAt")), r.time);
}

// A climber's own join of an existing competition, well formed: what the proof decides.
bool isJoinAttempt(const WriteRequest& r) {
  // Used by the journal to pick out the writes worth noting. It repeats the conditions
  // participantRule checks before the proof, so the two must change together, or the stored count
  // and the one in memory would follow different writes.
  const QString uid = r.params.value(QStringLiteral("uid"));
  return r.caller.signedIn() && r.op == WriteOp::Create && uid == r.caller.uid && r.after &&
         r.getBefore(competitionPath(compIdOf(r.params))) && validParticipant(r);
}

// Needs r.after; both callers have checked it by then.
bool proofAccepted(const WriteRequest& r) {
  return proofMatches(r.after->data.value(QStringLiteral("joinProof")).toString(), joinHashes(r, compIdOf(r.params)));
}

AccessRules::WriteRule participantRule() {
  // Shared by all copies of the returned rule, so they count together. Each call of
  // participantRule starts with an empty counter.
  auto refusals = std::make_shared<JoinRefusals>();
  return [refusals](const WriteRequest& r) {
    if (!r.caller.signedIn()) return false;
    const QString compId = compIdOf(r.params);
    const QString uid = r.params.value(QStringLiteral("uid"));
    // Removing a participant is the team's; a join is written once and never changed.
    if (r.op == WriteOp::Delete) return writerInTeam(r, compId);
    if (r.op != WriteOp::Create || uid != r.caller.uid || !r.after) return false;
    if (!r.getBefore(competitionPath(compId))) return false;
    const QString key = uid + QLatin1Char('/') + compId;
    // This process's count, or the stored one when that is higher (other processes, a restart).
    const int refused = std::max(refusals->recent(key, r.time),
                                 int(storedRefusals(r.getBefore(joinRefusalsPath(compId, uid)), r.time).size()));
    // Comes before the proof is looked at, so at the limit even the right password is refused
    // until older refusals leave the window. Attempts turned away here are not recorded in memory
    // and do not prolong the wait there.
    if (refused >= kJoinRefusalLimit) return false;
    if (!validParticipant(r)) return false;
    if (proofAccepted(r)) return true;
    // Only a well-formed join with a wrong proof gets this far; malformed writes and unknown
    // competitions have returned earlier and cost the climber nothing.
    refusals->record(key, r.time);
    return false;
  };
}

// A climber sees their own participant document but not those of others; the whole list is the
// team's.
bool mayReadParticipant(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (r.params.value(QStringLiteral("uid")) == r.caller.uid) return true;
  return readerInTeam(r, compIdOf(r.params));
}

// ---- competitions/{compId}/scorecards/{uid}

const FieldTable& scorecardFields() {
  using namespace core::field;
  // The fields of one entry in "results", which the next table wraps into a map.
  static const FieldTable result = {
      {QStringLiteral("f"), integer(0, 999)},  {QStringLiteral("z"), integer(0, 1)},
      {QStringLiteral("t"), integer(0, 1)},    {QStringLiteral("az"), integer(1, 999)},
      {QStringLiteral("at"), integer(1, 999)}, {QStringLiteral("u"), integer(0, 1LL << 50)}};
  // The totals follow from the limits of single results: 500 results of at most 999 attempts give
  // 499,500 for attemptsToTop and attemptsToZone. The upper end of rankKey, 2^53, is the limit up
  // to which a double holds every integer exactly.
  static const FieldTable table = {
      {QStringLiteral("uid"), text(1, 128)},
      {QStringLiteral("competitionId"), text(1, 128)},
      {QStringLiteral("climberName"), text(0, 80)},
      {QStringLiteral("climberPhotoUrl"), webUrl()},
      {QStringLiteral("results"), mapOf(mapWith(result), 500, 128)},
      {QStringLiteral("tops"), integer(0, 500)},
      {QStringLiteral("zones"), integer(0, 500)},
      {QStringLiteral("attemptsToTop"), integer(0, 500 * 999)},
      {QStringLiteral("attemptsToZone"), integer(0, 500 * 999)},
      {QStringLiteral("attempts"), integer(0, 500 * 1000)},
      {QStringLiteral("rankKey"), integer(0, 1LL << 53)},
      {kFinishedKey, boolean()},
      {QStringLiteral("manual"), boolean()},
      {QStringLiteral("guest"), boolean()},
      {QStringLiteral("editedBy"), text(1, 128)},
      {QStringLiteral("updatedAt"), timestamp()},
      {QStringLiteral("clientVersion"), text(0, 40)},
  };
  return table;
}

// What a climber's own write may change: never "manual", "guest", "editedBy" or "attempts".
const QSet<QString>& climberScorecardKeys() {
  static const QSet<QString> keys = {QStringLiteral("uid"),
                                     QStringLiteral("competitionId"),
                                     QStringLiteral("climberName"),
                                     QStringLiteral("climberPhotoUrl"),
                                     QStringLiteral("results"),
                                     QStringLiteral("tops"),
                                     QStringLiteral("zones"),
                                     QStringLiteral("attemptsToTop"),
                                     QStringLiteral("attemptsToZone"),
                                     QStringLiteral("rankKey"),
                                     kFinishedKey,
                                     QStringLiteral("updatedAt"),
                                     QStringLiteral("clientVersion")};
  return keys;
}

// The competition takes a climber's results: running, not paused, and not past the planned end
// plus the grace the overtime hint promises (no end with overtime or without a time limit), by
// the server's time.
bool acceptsResults(const Map& comp, Timestamp now) {
  if (comp.value(QStringLiteral("status")) != Value(QStringLiteral("running"))) return false;
  const Value paused = comp.value(QStringLiteral("pausedAt"));
  // Any stored value but null counts as a pause, not only a timestamp.
  if (!paused.isNull()) return false;
  if (isStoredTrue(comp, QStringLiteral("overtime"))) return true;
  const Value started = comp.value(QStringLiteral("startedAt"));
  const Value minutes = comp.value(QStringLiteral("durationMinutes"));
  // No integer duration means no time limit, so startedAt is not needed. With a limit but no
  // startedAt there is no end to compute, and the next line refuses.
  if (minutes.type() != ValueType::Integer) return true;
  if (started.type() != ValueType::Timestamp) return false;
  // In microseconds: 90 minutes give startedAt + 90 * 60 * 1,000,000 = startedAt + 5,400,000,000.
  // A write at exactly that end plus the grace is still accepted.
  const qint64 end = started.toTimestamp().micros + minutes.toInt() * 60 * 1'000'000;
  return now.micros <= end + kScoringGraceMicros;
}

// The path for callers outside the team; mayWriteScorecard has checked the sign-in. A climber can
// create and update their own card but never delete it.
bool mayWriteOwnScorecard(const WriteRequest& r, const QString& compId) {
  if (r.op == WriteOp::Delete || !r.after) return false;
  if (r.params.value(QStringLiteral("uid")) != r.caller.uid) return false;
  // Once the card is stored finished (the climber's finish or the organizer's lock), it is closed.
  if (r.before && isStoredTrue(r.before->data, kFinishedKey)) return false;
  const Map& after = r.after->data;
  if (after.value(QStringLiteral("uid")) != Value(r.caller.uid) ||
      after.value(QStringLiteral("competitionId")) != Value(compId))
    return false;
  // On a create every key counts as changed, so a climber cannot start a card with a field
  // reserved for the team. On an update such a field may stay in the document as long as its value
  // is untouched.
  const QSet<QString> changed =
      r.before ? core::changedKeys(r.before->data, after) : QSet<QString>(after.keyBegin(), after.keyEnd());
  for (const QString& key : changed)
    if (!climberScorecardKeys().contains(key)) return false;
  if (!core::allFieldsValid(scorecardFields(), after)) return false;
  // Looks at the state after the batch, so a climber can join and write the first card in one
  // batch. The competition itself is read as it was before the batch.
  if (!r.getAfter(competitionPath(compId) + QStringLiteral("/participants/") + r.caller.uid)) return false;
  const std::optional<Document> comp = r.getBefore(competitionPath(compId));
  return comp && acceptsResults(comp->data, r.time);
}

bool mayWriteScorecard(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const QString compId = compIdOf(r.params);
  // The team may write any climber's card, finished or not, whether the competition is running,
  // paused or over; only the field table binds it. An organizer who also climbs takes this branch
  // for their own card too.
  if (writerInTeam(r, compId))
    return r.op == WriteOp::Delete || (r.after && core::allFieldsValid(scorecardFields(), r.after->data));
  return mayWriteOwnScorecard(r, compId);
}

// Climbers do not read each other's cards; what they see of others is the leaderboard collection.
bool mayReadOwnOrTeam(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (r.params.value(QStringLiteral("uid")) == r.caller.uid) return true;
  return readerInTeam(r, compIdOf(r.params));
}

// ---- boulders, the private password document, the older attempts

const FieldTable& boulderFields() {
  using namespace core::field;
  // Coordinates of a point may lie somewhat outside 0 to 1, while mapX and mapY below may not.
  static const FieldTable point = {{QStringLiteral("x"), number(-1, 2)},
                                   {QStringLiteral("y"), number(-1, 2)},
                                   {QStringLiteral("type"), text(1, 40)},
                                   {QStringLiteral("size"), text(1, 40)},
                                   {QStringLiteral("photoIndex"), integer(0, 100)},
                                   {QStringLiteral("outline"), arrayOf(number(-1, 2), 2000)}};
  static const FieldTable table = {
      {QStringLiteral("incomplete"), boolean()},
      {kCreatorIdKey, text(1, 128)},
      {QStringLiteral("creatorName"), text(0, 120)},
      {kCoAuthorIdsKey, arrayOf(text(1, 128), 20)},
      {kCoAuthorNamesKey, arrayOf(text(0, 120), 20)},
      {QStringLiteral("competitionId"), text(1, 128)},
      {QStringLiteral("name"), text(0, kBoulderNameMaxLength)},
      {QStringLiteral("order"), integer(0, 10000)},
      {QStringLiteral("photoUrls"), arrayOf(webUrl(), 20)},
      {QStringLiteral("points"), arrayOf(mapWith(point), 500)},
      {QStringLiteral("mapX"), nullOr(number(0, 1))},
      {QStringLiteral("mapY"), nullOr(number(0, 1))},
      {QStringLiteral("grade"), nullOr(text(0, 20))},
      {QStringLiteral("description"), text(0, kBoulderDescriptionMaxLength)},
      {QStringLiteral("tags"), arrayOf(text(1, 60), 40)},
      {QStringLiteral("noMatching"), boolean()},
      {QStringLiteral("allFeet"), boolean()},
      {QStringLiteral("campus"), boolean()},
      {QStringLiteral("createdAt"), timestamp()},
  };
  return table;
}

bool mayWriteBoulder(const WriteRequest& r) {
  if (!writerInTeam(r, compIdOf(r.params))) return false;
  // The complete new document is checked, not just the changed fields, so one invalid stored value
  // blocks an update until it is corrected in the same write.
  return r.op == WriteOp::Delete || (r.after && core::allFieldsValid(boulderFields(), r.after->data));
}

bool mayWriteSecret(const WriteRequest& r) {
  // Confines the private collection to the one document joinHashes reads; any other id is refused,
  // even for the team.
  if (r.params.value(QStringLiteral("docId")) != QLatin1String("secret")) return false;
  if (!writerInTeam(r, compIdOf(r.params))) return false;
  if (r.op == WriteOp::Delete) return true;
  using namespace core::field;
  // A hash that is present may not be empty, whereas the password text may be.
  static const FieldTable table = {{QStringLiteral("climberPasswordHash"), text(1, 128)},
                                   {QStringLiteral("climberPasswordHashLower"), text(1, 128)},
                                   {QStringLiteral("climberPassword"), text(0, 32)}};
  return r.after && core::allFieldsValid(table, r.after->data);
}

bool mayReadSecret(const ReadRequest& r) { return readerInTeam(r, compIdOf(r.params)); }

// An older attempt document: its competition's team removes it; nobody writes one any more.
bool mayWriteOlderAttempt(const WriteRequest& r) {
  if (r.op != WriteOp::Delete || !r.before || !r.caller.signedIn()) return false;
  // The path of an attempt names no competition, so the stored document says whose team may delete
  // it. That is why r.before is required above.
  return writerInTeam(r, r.before->data.value(QStringLiteral("competitionId")).toString());
}

}  // namespace

// The placeholder names are part of the contract: the rules look up "compId", "uid" and "docId" in
// r.params, so renaming one here means changing the lookups too.
void addCompetitionRules(AccessRules& rules) {
  rules.allowRead(QStringLiteral("competitions/{compId}"), &mayReadCompetition);
  rules.allowWrite(QStringLiteral("competitions/{compId}"), &mayWriteCompetition);

  rules.allowRead(QStringLiteral("competitions/{compId}/boulders/{boulderId}"), &mayReadBoulder);
  rules.allowWrite(QStringLiteral("competitions/{compId}/boulders/{boulderId}"), &mayWriteBoulder);

  rules.allowRead(QStringLiteral("competitions/{compId}/private/{docId}"), &mayReadSecret);
  rules.allowWrite(QStringLiteral("competitions/{compId}/private/{docId}"), &mayWriteSecret);

  rules.allowRead(QStringLiteral("competitions/{compId}/participants/{uid}"), &mayReadParticipant);
  // Called here, unlike the plain function pointers around it, because the rule carries its own
  // refusal counter.
  rules.allowWrite(QStringLiteral("competitions/{compId}/participants/{uid}"), participantRule());

  rules.allowRead(QStringLiteral("competitions/{compId}/scorecards/{uid}"), &mayReadOwnOrTeam);
  rules.allowWrite(QStringLiteral("competitions/{compId}/scorecards/{uid}"), &mayWriteScorecard);

  // The live ranking is the backend's to write (the leaderboard trigger); climbers and spectators
  // read it, and the screens honour its "hidden" flag.
  rules.allowReadCollection(QStringLiteral("competitions/{compId}/leaderboard"), &core::isSignedIn);

  rules.allowReadCollection(QStringLiteral("competitionAttempts"), &core::isSignedIn);
  rules.allowWrite(QStringLiteral("competitionAttempts/{id}"), &mayWriteOlderAttempt);
}

// Without a scheduler the default one is used. The store and the scheduler are held by address, so
// the scheduler must outlive the store's rules.
void addJoinRefusalJournal(ServerStore& store, platform::async::Scheduler* scheduler) {
  platform::async::Scheduler& turns = scheduler ? *scheduler : platform::async::defaultScheduler();
  // Asked after the participant rule refused a write (a rule that allows ends the asking): it
  // allows nothing, and notes a refused proof for the store's next turn. Its token ends with the
  // store's rules, so a note never reaches a store that is gone.
  auto alive = std::make_shared<bool>(true);
  ServerStore* target = &store;
  store.rules().allowWrite(
      QStringLiteral("competitions/{compId}/participants/{uid}"), [alive, target, &turns](const WriteRequest& r) {
        if (!isJoinAttempt(r) || proofAccepted(r)) return false;
        const QString path = joinRefusalsPath(compIdOf(r.params), r.caller.uid);
        // Once the stored record is at the limit nothing more is noted, so repeated attempts
        // neither lengthen the list nor extend the refusal.
        if (storedRefusals(r.getBefore(path), r.time).size() >= kJoinRefusalLimit) return false;
        // A weak token, because a shared one inside the scheduled call would keep `alive` going
        // and the expiry check could never stop the note.
        const std::weak_ptr<bool> token = alive;
        const Timestamp refusedAt = r.time;
        turns.after(std::chrono::milliseconds(0), [token, target, path, refusedAt] {
          if (token.expired()) return;
          const Caller backend = Caller::backendService();
          // Read again when the turn runs, since set() replaces the document: refusals stored in
          // the meantime are kept and expired ones fall out. With one expired and one recent time
          // stored, the new list holds the recent one and refusedAt, the moment of the refusal and
          // not of this turn.
          QList<qint64> times = storedRefusals(target->get(backend, path), target->now());
          times.append(refusedAt.micros);
          docdb::Array list;
          for (const qint64 at : times) list.append(at);
          target->commit(backend, {platform::backend::Write::set(path, Map{{QStringLiteral("times"), list}})});
        });
        return false;
      });
}

}  // namespace dorv::competitions
