#include "features/competitions/backend/leaderboard_trigger.h"

#include <QSet>

#include "features/competitions/domain/ranking.h"
#include "platform/backend/deferred_trigger.h"
#include "platform/docdb/query.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Query;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

QString livePath(const QString& compId) {
  return QStringLiteral("competitions/") + compId + QStringLiteral("/leaderboard/live");
}

}  // namespace

std::optional<Map> liveLeaderboardOf(const QString& compId, ServerStore& store) {
  const Caller backend = Caller::backendService();
  const QString compPath = QStringLiteral("competitions/") + compId;
  const std::optional<docdb::Document> comp = store.get(backend, compPath);
  if (!comp) return std::nullopt;
  const QString status = comp->data.value(QStringLiteral("status")).toString();
  const bool finalResults = status == QLatin1String("finished") || status == QLatin1String("migrated");
  const Value show = comp->data.value(QStringLiteral("showLiveLeaderboard"));
  const bool hidden = show.type() == docdb::ValueType::Boolean && !show.toBool();

  Array entries;
  if (!hidden) {
    QSet<QString> boulders;
    for (const docdb::Document& b :
         store.runQuery(backend, Query::collection(compPath + QStringLiteral("/boulders"))).documents)
      boulders.insert(b.id());
    // Each climber's card as stored: the name, photo and finish, and the results of the boulders
    // that exist (the totals and rank key the client wrote are not read).
    struct Card {
      QString uid;
      QString name;
      QString photoUrl;
      bool finished = false;
    };
    QList<BoulderAttempt> attempts;
    QList<Card> cards;
    for (const docdb::Document& d :
         store.runQuery(backend, Query::collection(compPath + QStringLiteral("/scorecards"))).documents) {
      const Value finished = d.data.value(QStringLiteral("finished"));
      Card card{d.id(), d.data.value(QStringLiteral("climberName")).toString().trimmed(),
                d.data.value(QStringLiteral("climberPhotoUrl")).toString().trimmed(),
                finished.type() == docdb::ValueType::Boolean && finished.toBool()};
      const Value results = d.data.value(QStringLiteral("results"));
      if (results.type() == docdb::ValueType::Map)
        for (auto it = results.toMap().constBegin(); it != results.toMap().constEnd(); ++it)
          if (it.value().type() == docdb::ValueType::Map && boulders.contains(it.key()))
            attempts.append(
                resultFromMap(compId, card.uid, card.name, it.key(), it.value().toMap(), d.updateTime.toDateTime()));
      cards.append(card);
    }
    QList<CompScore> ranking = rankClimbers(attempts);
    QSet<QString> ranked;
    for (const CompScore& s : ranking) ranked.insert(s.uid);
    QHash<QString, const Card*> byUid;
    for (const Card& card : cards) {
      byUid.insert(card.uid, &card);
      if (!ranked.contains(card.uid)) ranking.append(CompScore{card.uid, card.name});
    }
    sortScores(ranking);
    const QList<int> ranks = sharedRanks(ranking);
    for (qsizetype i = 0; i < ranking.size(); ++i) {
      const CompScore& s = ranking[i];
      const Card* card = byUid.value(s.uid);
      Map entry{{QStringLiteral("u"), s.uid},
                {QStringLiteral("n"), card ? card->name : s.name},
                {QStringLiteral("r"), qint64(ranks[i])},
                {QStringLiteral("tops"), s.tops},
                {QStringLiteral("zones"), s.zones},
                {QStringLiteral("attemptsToTop"), s.attemptsToTop},
                {QStringLiteral("attemptsToZone"), s.attemptsToZone},
                {QStringLiteral("f"), card && card->finished}};
      if (card && !card->photoUrl.isEmpty()) entry.insert(QStringLiteral("p"), card->photoUrl);
      entries.append(entry);
    }
  }
  return Map{{QStringLiteral("entries"), entries},
             {QStringLiteral("hidden"), hidden},
             {QStringLiteral("final"), finalResults},
             {QStringLiteral("updatedAt"), Value::serverTimestamp()}};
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

void addCompetitionTriggers(ServerStore& store, platform::async::Scheduler* scheduler) {
  const auto compIdOfEvent = [](const TriggerEvent& event) { return event.params.value(QStringLiteral("compId")); };
  platform::backend::addDeferredTrigger(
      store,
      {QStringLiteral("competitions/{compId}"), QStringLiteral("competitions/{compId}/boulders/{boulderId}"),
       QStringLiteral("competitions/{compId}/scorecards/{uid}")},
      kLeaderboardStepMicros, compIdOfEvent, &rebuildLiveLeaderboard, scheduler);
}

}  // namespace dorv::competitions
