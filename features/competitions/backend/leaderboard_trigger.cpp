#include "features/competitions/backend/leaderboard_trigger.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

#include "features/competitions/domain/ranking.h"
#include "platform/docdb/query.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Query;
using docdb::Timestamp;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::ChangeBatch;
using platform::backend::ChangeDetail;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

const QString kRunsCollection = QStringLiteral("leaderboardRuns");

QString compPathOf(const QString& compId) { return QStringLiteral("competitions/") + compId; }
QString livePath(const QString& compId) { return compPathOf(compId) + QStringLiteral("/leaderboard/live"); }
QString runPath(const QString& compId) { return kRunsCollection + QLatin1Char('/') + compId; }

bool storedTrue(const Value& v) { return v.type() == docdb::ValueType::Boolean && v.toBool(); }
QString storedText(const Value& v) { return v.type() == docdb::ValueType::String ? v.toString() : QString(); }

// One climber's line as the ranking needs it: the totals of the stored results of the boulders that
// exist (never the totals or rank key the client wrote), the cleaned name, photo and finish.
struct CardLine {
  CompScore score;
  QString photoUrl;
  bool finished = false;
  bool hasResults = false;  // a result on a boulder that exists: only those climbers are ranked
};

CardLine lineOf(const QString& compId, const docdb::Document& card, const QSet<QString>& boulders) {
  CardLine line;
  line.score.uid = card.id();
  // A blank name stays blank: each reader puts its own word for a climber in.
  line.score.name = cleanClimberName(storedText(card.data.value(QStringLiteral("climberName"))));
  line.photoUrl = storedText(card.data.value(QStringLiteral("climberPhotoUrl"))).trimmed();
  line.finished = storedTrue(card.data.value(QStringLiteral("finished")));
  const Value results = card.data.value(QStringLiteral("results"));
  if (results.type() != docdb::ValueType::Map) return line;
  ClimberTotals totals;
  const Map& map = results.toMap();
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    if (it.value().type() != docdb::ValueType::Map || !boulders.contains(it.key())) continue;
    line.hasResults = true;
    totals.add(resultFromMap(compId, line.score.uid, line.score.name, it.key(), it.value().toMap(),
                             card.updateTime.toDateTime())
                   .normalized());
  }
  line.score.tops = totals.tops;
  line.score.zones = totals.zones;
  line.score.attemptsToTop = totals.attemptsToTop;
  line.score.attemptsToZone = totals.attemptsToZone;
  return line;
}

// What the ranking of one competition is made of: its boulders and every climber's line.
struct CompLines {
  QSet<QString> boulders;
  QHash<QString, CardLine> cards;
};

CompLines readLines(const QString& compId, ServerStore& store, qint64* documentsRead = nullptr) {
  const Caller backend = Caller::backendService();
  const QString compPath = compPathOf(compId);
  CompLines lines;
  const auto boulders = store.runQuery(backend, Query::collection(compPath + QStringLiteral("/boulders")));
  for (const docdb::Document& b : boulders.documents) lines.boulders.insert(b.id());
  const auto cards = store.runQuery(backend, Query::collection(compPath + QStringLiteral("/scorecards")));
  for (const docdb::Document& d : cards.documents) lines.cards.insert(d.id(), lineOf(compId, d, lines.boulders));
  if (documentsRead) *documentsRead += qint64(boulders.documents.size() + cards.documents.size());
  return lines;
}

// The live document of a competition (its stored document `comp`) from its lines.
Map boardOf(const Map& comp, const CompLines& lines) {
  const QString status = comp.value(QStringLiteral("status")).toString();
  const bool finalResults = status == QLatin1String("finished") || status == QLatin1String("migrated");
  const Value show = comp.value(QStringLiteral("showLiveLeaderboard"));
  // Switching the live ranking off hides it while the competition runs, never its results.
  const bool hidden = !finalResults && show.type() == docdb::ValueType::Boolean && !show.toBool();
  Array entries;
  if (!hidden) {
    QList<const CardLine*> ranked;
    ranked.reserve(lines.cards.size());
    for (const CardLine& line : lines.cards)
      if (line.hasResults) ranked.append(&line);
    // Equal results keep the order of the climbers' ids, as the stored scorecards are read.
    std::sort(ranked.begin(), ranked.end(), [](const CardLine* a, const CardLine* b) {
      const int order = compareScores(a->score, b->score);
      return order != 0 ? order < 0 : a->score.uid < b->score.uid;
    });
    qint64 place = 0;
    for (qsizetype i = 0; i < ranked.size(); ++i) {
      const CardLine& line = *ranked[i];
      if (i == 0 || compareScores(ranked[i - 1]->score, line.score) != 0) place = i + 1;
      Map entry{{QStringLiteral("u"), line.score.uid},
                {QStringLiteral("n"), line.score.name},
                {QStringLiteral("r"), place},
                {QStringLiteral("tops"), line.score.tops},
                {QStringLiteral("zones"), line.score.zones},
                {QStringLiteral("attemptsToTop"), line.score.attemptsToTop},
                {QStringLiteral("attemptsToZone"), line.score.attemptsToZone},
                {QStringLiteral("f"), line.finished}};
      if (!line.photoUrl.isEmpty()) entry.insert(QStringLiteral("p"), line.photoUrl);
      entries.append(entry);
    }
  }
  return Map{{QStringLiteral("entries"), entries},
             {QStringLiteral("hidden"), hidden},
             {QStringLiteral("final"), finalResults},
             {QStringLiteral("updatedAt"), Value::serverTimestamp()}};
}

// The runs of the live leaderboard of one store. A change marks its competition: the run comes at
// the next step boundary of the store's clock, on the scheduler's thread (the server's). The mark
// is also stored (`leaderboardRuns/{compId}`, in the changing commit, readable and writable by the
// backend alone), so that a server started again runs what a stopped one left pending; the run
// removes it in the commit that writes the ranking.
//
// Each competition's lines are kept between runs: a run reads the competition, then only the
// scorecards that changed since the last one (a boulder's change reads them all again). The store's
// change feed tells of changes made by other server processes on a shared database too.
class LeaderboardRuns : public std::enable_shared_from_this<LeaderboardRuns> {
 public:
  LeaderboardRuns(ServerStore& store, platform::async::Scheduler& scheduler) : store_(store), scheduler_(scheduler) {}
  ~LeaderboardRuns() {
    for (const platform::async::TimerId id : pending_) scheduler_.cancel(id);
  }

  void start() {
    const std::weak_ptr<LeaderboardRuns> self = weak_from_this();
    store_.subscribe(
        [self](const ChangeBatch& batch) {
          if (const auto runs = self.lock()) runs->heard(batch);
        },
        [self] {
          const auto runs = self.lock();
          return runs && !runs->kept_.isEmpty() ? ChangeDetail::After : ChangeDetail::None;
        });
    // What a stopped server left pending.
    const Timestamp now = store_.now();
    for (const docdb::Document& run :
         store_.runQuery(Caller::backendService(), Query::collection(kRunsCollection)).documents) {
      const Value due = run.data.value(QStringLiteral("due"));
      const qint64 at = due.type() == docdb::ValueType::Timestamp ? due.toTimestamp().micros : now.micros;
      schedule(run.id(), std::max<qint64>(0, (at - now.micros + 999) / 1000));
    }
  }

  // A change of a competition, a boulder or a scorecard, inside its commit.
  void changed(const TriggerEvent& event, ServerStore& store) {
    const QString compId = event.params.value(QStringLiteral("compId"));
    if (compId.isEmpty()) return;
    forget(compId, event.path);
    if (pending_.contains(compId)) return;
    // The next boundary after the commit: a commit on a boundary waits a whole step.
    const qint64 next = (event.commitTime.micros / kLeaderboardStepMicros + 1) * kLeaderboardStepMicros;
    store.commit(Caller::backendService(),
                 {Write::set(runPath(compId), Map{{QStringLiteral("due"), Timestamp{next}}})});
    schedule(compId, std::max<qint64>(0, (next - event.commitTime.micros + 999) / 1000));
  }

  qint64 documentsRead() const { return documentsRead_; }

  void run(const QString& compId) {
    const Caller backend = Caller::backendService();
    ++documentsRead_;
    const std::optional<docdb::Document> comp = store_.get(backend, compPathOf(compId));
    QList<Write> writes;
    if (!comp) {
      kept_.remove(compId);
      if (store_.get(backend, livePath(compId))) writes.append(Write::remove(livePath(compId)));
    } else {
      auto found = kept_.find(compId);
      if (found == kept_.end()) {
        found = kept_.insert(compId, Kept{readLines(compId, store_, &documentsRead_), {}});
      } else {
        for (const QString& uid : std::as_const(found->dirty)) {
          ++documentsRead_;
          const auto card = store_.get(backend, compPathOf(compId) + QStringLiteral("/scorecards/") + uid);
          if (card)
            found->lines.cards.insert(uid, lineOf(compId, *card, found->lines.boulders));
          else
            found->lines.cards.remove(uid);
        }
      }
      found->dirty.clear();
      writes.append(Write::set(livePath(compId), boardOf(comp->data, found->lines)));
    }
    if (store_.get(backend, runPath(compId))) writes.append(Write::remove(runPath(compId)));
    if (!writes.isEmpty()) store_.commit(backend, writes);
  }

 private:
  struct Kept {
    CompLines lines;
    QSet<QString> dirty;  // scorecards changed since the lines were made
  };

  // What a change of `path` makes out of date in the kept lines of `compId`: a scorecard its own
  // line, a boulder every line (each counts it or not). The competition itself is read every run.
  void forget(const QString& compId, const QString& path) {
    auto found = kept_.find(compId);
    if (found == kept_.end()) return;
    const QStringList segments = path.split(QLatin1Char('/'));
    if (segments.size() != 4) return;
    if (segments[2] == QLatin1String("scorecards"))
      found->dirty.insert(segments[3]);
    else if (segments[2] == QLatin1String("boulders"))
      kept_.erase(found);
  }

  void heard(const ChangeBatch& batch) {
    if (batch.gap) {
      kept_.clear();
      return;
    }
    for (const auto& change : batch.changes)
      if (change.path.startsWith(QLatin1String("competitions/")))
        forget(change.path.section(QLatin1Char('/'), 1, 1), change.path);
  }

  void schedule(const QString& compId, qint64 delayMs) {
    if (pending_.contains(compId)) return;
    const std::weak_ptr<LeaderboardRuns> self = weak_from_this();
    pending_.insert(compId, scheduler_.after(std::chrono::milliseconds(delayMs), [self, compId] {
      if (const auto runs = self.lock()) {
        runs->pending_.remove(compId);
        runs->run(compId);
      }
    }));
  }

  ServerStore& store_;
  platform::async::Scheduler& scheduler_;
  QHash<QString, platform::async::TimerId> pending_;
  QHash<QString, Kept> kept_;
  qint64 documentsRead_ = 0;
};

}  // namespace

std::optional<Map> liveLeaderboardOf(const QString& compId, ServerStore& store) {
  const std::optional<docdb::Document> comp = store.get(Caller::backendService(), compPathOf(compId));
  if (!comp) return std::nullopt;
  return boardOf(comp->data, readLines(compId, store));
}

void rebuildLiveLeaderboard(const QString& compId, ServerStore& store) {
  const Caller backend = Caller::backendService();
  const std::optional<Map> board = liveLeaderboardOf(compId, store);
  if (!board) {
    if (store.get(backend, livePath(compId))) store.commit(backend, {Write::remove(livePath(compId))});
    return;
  }
  store.commit(backend, {Write::set(livePath(compId), *board)});
}

LeaderboardReads addCompetitionTriggers(ServerStore& store, platform::async::Scheduler* scheduler) {
  auto runs = std::make_shared<LeaderboardRuns>(store, scheduler ? *scheduler : platform::async::defaultScheduler());
  for (const char* pattern : {"competitions/{compId}", "competitions/{compId}/boulders/{boulderId}",
                              "competitions/{compId}/scorecards/{uid}"})
    store.addTrigger(QString::fromLatin1(pattern),
                     [runs](const TriggerEvent& event, ServerStore& s) { runs->changed(event, s); });
  runs->start();
  const std::weak_ptr<LeaderboardRuns> weak = runs;
  return [weak] {
    const auto r = weak.lock();
    return r ? r->documentsRead() : 0;
  };
}

}  // namespace dorv::competitions
