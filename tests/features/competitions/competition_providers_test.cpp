// The competition providers over a repository whose streams the test feeds: which ranking a
// competition shows, the merged active list, the climber's name, the map image and the organizer
// panel's check with its time limit.
#include <gtest/gtest.h>

#include <chrono>

#include "core/auth/user_role.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/provider_container.h"
#include "tests/features/competitions/silent_competition_repository.h"
#include "tests/platform/async/capture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Stream;
using platform::async::StreamController;
using platform::async::Task;
using platform::async::test::capture;
using platform::state::AsyncValue;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

// Each feed is a broadcast stream, so several providers can listen to the same one. The tests let
// the code under test listen first and add events afterwards.
template <typename T>
StreamController<T> controller() {
  return StreamController<T>::broadcast();
}

// Every stream stays silent and every write fails, except the streams the test feeds.
class FakeRepository final : public test::SilentCompetitionRepository {
 public:
  // One controller serves every id, because the overrides below ignore their argument. A test can
  // therefore feed only one competition at a time. Inside this class the field hides the free
  // function of the same name.
  StreamController<std::optional<CompetitionEntity>> comp = controller<std::optional<CompetitionEntity>>();
  StreamController<QList<CompetitionBoulder>> boulders = controller<QList<CompetitionBoulder>>();
  StreamController<QList<Scorecard>> scorecards = controller<QList<Scorecard>>();
  StreamController<std::optional<Leaderboard>> live = controller<std::optional<Leaderboard>>();
  StreamController<QList<CompetitionEntity>> active = controller<QList<CompetitionEntity>>();
  StreamController<QList<CompetitionEntity>> spectated = controller<QList<CompetitionEntity>>();
  StreamController<QList<CompetitionEntity>> coAuthored = controller<QList<CompetitionEntity>>();
  // Holds the uid of each request for the co-organized list, so an empty list proves that the
  // provider answered without asking the repository.
  QStringList coAuthoredAsked;

  Stream<std::optional<CompetitionEntity>> watchById(const QString&) override { return comp.stream(); }
  Stream<QList<CompetitionEntity>> watchActive() override { return active.stream(); }
  Stream<QList<CompetitionEntity>> watchSpectated(const QString&) override { return spectated.stream(); }
  // The uid is noted when the stream is requested, not when someone listens to it, so even a
  // stream that is dropped at once leaves a trace.
  Stream<QList<CompetitionEntity>> watchCoAuthored(const QString& uid) override {
    coAuthoredAsked.append(uid);
    return coAuthored.stream();
  }
  Stream<QList<CompetitionBoulder>> watchBoulders(const QString&) override { return boulders.stream(); }
  Stream<QList<Scorecard>> watchScorecards(const QString&) override { return scorecards.stream(); }
  Stream<std::optional<Leaderboard>> watchLeaderboard(const QString&) override { return live.stream(); }
};

// The default name is not blank, so tests that do not care about the name never reach the address
// fallback.
auth::AppUser user(const QString& uid, const QString& displayName = QStringLiteral("Ada"), const QString& email = {}) {
  auth::AppUser u;
  u.uid = uid;
  u.displayName = displayName;
  u.email = email;
  return u;
}

// The name repeats the id, and the status is running unless a test says otherwise.
CompetitionEntity comp(const QString& id, CompetitionStatus status = CompetitionStatus::running) {
  CompetitionEntity c;
  c.id = id;
  c.name = id;
  c.status = status;
  c.scoringVersion = 2;
  return c;
}

// Only the results are filled in, keyed by boulder id, and no totals are set. The climber's uid
// doubles as the name.
Scorecard card(const QString& uid, const QMap<QString, BoulderAttempt>& results) {
  Scorecard s;
  s.competitionId = QStringLiteral("c1");
  s.uid = uid;
  s.climberName = uid;
  s.results = results;
  return s;
}

// A topped boulder where `tries` includes the successful one: 3 tries give 2 failed attempts and a
// top on attempt 3. It must be at least 1, since 0 would store -1 failed attempts.
BoulderAttempt top(const QString& uid, const QString& boulderId, qint64 tries) {
  BoulderAttempt a;
  a.climberUid = uid;
  a.climberName = uid;
  a.boulderId = boulderId;
  a.failedAttempts = tries - 1;
  a.tops = 1;
  // The zone always falls on the first attempt, so two climbers with one top each differ only in
  // their tries to the top.
  a.zoneAttempts = 1;
  a.attemptsToTop = tries;
  a.attemptsToZone = 1;
  return a;
}

CompetitionBoulder boulder(const QString& id) {
  CompetitionBoulder b;
  b.id = id;
  b.competitionId = QStringLiteral("c1");
  return b;
}

// A test calls open() to build the container, keep() to hold providers alive, then feeds repo_ and
// reads the results. GoogleTest builds a new fixture for each test, so no stream, subscription or
// clock time carries over between tests.
class CompetitionProvidersTest : public ::testing::Test {
 protected:
  // Both auth providers get the same user, so they cannot disagree. Call this before keep(): it
  // replaces the container, while the subscriptions already in subs_ belong to the earlier one and
  // are not cleared here.
  void open(std::optional<auth::AppUser> signedIn = user(QStringLiteral("u1")),
            core::UserRole role = core::UserRole::climber) {
    // The container takes its own shared pointer to the current repository. Assigning a new one to
    // repo_ later reaches only a container opened after that, which is why the panel test calls
    // open() after each swap.
    container_ = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        competitionRepositoryProvider.overrideWithValue(std::shared_ptr<CompetitionRepository>(repo_)),
        auth::authStateProvider.overrideWithValue(signedIn), auth::currentUserProvider.overrideWithValue(signedIn),
        core::currentRoleProvider.overrideWithValue(AsyncValue<core::UserRole>::data(role))});
  }
  // The callback is empty because tests read values from the container themselves; the stored
  // subscription is what matters. The flush lets the provider do its first work before the test
  // feeds a stream.
  template <typename P>
  void keep(const P& provider) {
    subs_.push_back(container_->listen(provider, [](const auto*, const auto&) {}));
    fake_.flush();
  }
  // Flushes before reading, so an event added on the line before has been delivered by the time
  // the ranking is returned.
  AsyncValue<Leaderboard> board() {
    fake_.flush();
    return container_->read(leaderboardProvider(QStringLiteral("c1")));
  }

  // The order of these members matters. The scheduler must exist before the guard that installs
  // it, and since members are destroyed in reverse, the subscriptions go first, then the
  // container, then the repository and the scheduler.
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  std::shared_ptr<FakeRepository> repo_ = std::make_shared<FakeRepository>();
  std::unique_ptr<ProviderContainer> container_;
  std::vector<ProviderSubscription> subs_;
};

TEST_F(CompetitionProvidersTest, TheClimbersNameFallsBackToTheAddress) {
  struct Case {
    const char* name;
    QString displayName;
    QString email;
    std::optional<QString> expected;
  } cases[] = {
      {"display name", QStringLiteral("  Ada L. "), QStringLiteral("ada@example.org"), QStringLiteral("Ada L.")},
      {"blank name: before the at sign", QStringLiteral("  "), QStringLiteral(" ada@example.org "),
       QStringLiteral("ada")},
      {"at sign first: the whole address", {}, QStringLiteral("@example.org"), QStringLiteral("@example.org")},
      {"no at sign: the whole address", {}, QStringLiteral("ada"), QStringLiteral("ada")},
      {"neither", {}, QStringLiteral(" "), std::nullopt},
  };
  // The overrides are fixed when a container is built, so each case opens its own.
  for (const Case& c : cases) {
    open(user(QStringLiteral("u1"), c.displayName, c.email));
    EXPECT_EQ(container_->read(climberNameProvider), c.expected) << c.name;
  }
  // With nobody signed in there is neither a name nor a uid, rather than an empty string.
  open(std::nullopt);
  EXPECT_EQ(container_->read(climberNameProvider), std::nullopt);
  EXPECT_EQ(container_->read(climberUidProvider), std::nullopt);
}

// The flag only picks which of the two images is preferred; the other one still fills in when the
// preferred one is missing or blank. With the flag set and a wall map of " ", the competition's
// own image is used. The result comes back trimmed.
TEST_F(CompetitionProvidersTest, EffectiveMapUrl) {
  struct Case {
    const char* name;
    std::optional<QString> own;
    bool fromWall;
    std::optional<QString> wall;
    std::optional<QString> expected;
  } cases[] = {
      {"own over wall", QStringLiteral("https://x/own"), false, QStringLiteral("https://x/wall"),
       QStringLiteral("https://x/own")},
      {"taken from the wall", QStringLiteral("https://x/own"), true, QStringLiteral("https://x/wall"),
       QStringLiteral("https://x/wall")},
      {"only the wall's", std::nullopt, false, QStringLiteral(" https://x/wall "), QStringLiteral("https://x/wall")},
      {"blank own counts as missing", QStringLiteral("  "), false, QStringLiteral("https://x/wall"),
       QStringLiteral("https://x/wall")},
      {"blank wall map", QStringLiteral("https://x/own"), true, QStringLiteral(" "), QStringLiteral("https://x/own")},
      {"neither", std::nullopt, true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    CompetitionEntity e = comp(QStringLiteral("c1"));
    e.mapImageUrl = c.own;
    e.mapFromWall = c.fromWall;
    EXPECT_EQ(effectiveCompMapUrl(e, c.wall), c.expected) << c.name;
  }
}

// "both" is in each list but appears once, at its place among the active ones. "hidden" shows that
// a spectator still sees a competition that is kept off the walls.
TEST_F(CompetitionProvidersTest, ActiveListsSpectatedOnesAfterTheActiveOnesOnce) {
  open();
  keep(activeCompetitionProvider);
  repo_->active.add({comp(QStringLiteral("run")), comp(QStringLiteral("both"), CompetitionStatus::scheduled)});
  // The active list alone is not enough: showing it early would make the spectated entries pop in
  // later.
  EXPECT_TRUE(container_->read(activeCompetitionProvider).isLoading()) << "waits for the spectated list";
  CompetitionEntity hidden = comp(QStringLiteral("hidden"));
  hidden.isHiddenFromWalls = true;
  repo_->spectated.add({comp(QStringLiteral("both")), hidden});
  // Returns an empty list while there is no value, so a loading state fails the comparison instead
  // of crashing. The local copy of the value must outlive the loop, because the list pointer
  // points into it.
  auto ids = [this] {
    QStringList out;
    const auto value = container_->read(activeCompetitionProvider);
    if (const auto* list = value.valueOrNull())
      for (const CompetitionEntity& c : *list) out.append(c.id);
    return out;
  };
  EXPECT_EQ(ids(), (QStringList{"run", "both", "hidden"}));

  // A failing spectated stream keeps its last list; the active ones stay listed.
  repo_->spectated.addError(std::make_exception_ptr(std::runtime_error("gone")));
  // The new active list no longer holds "both", so its place in the result now comes from the
  // spectated list remembered from before the error.
  repo_->active.add({comp(QStringLiteral("run"))});
  EXPECT_EQ(ids(), (QStringList{"run", "both", "hidden"}));
}

// Here the error comes before any spectated list, so there is no last list to keep. It must count
// as an answer, otherwise the active competitions would stay loading for good.
TEST_F(CompetitionProvidersTest, AFailedSpectatedStreamAtFirstCountsAsEmpty) {
  open();
  keep(activeCompetitionProvider);
  repo_->spectated.addError(std::make_exception_ptr(std::runtime_error("refused")));
  repo_->active.add({comp(QStringLiteral("run"))});
  const auto value = container_->read(activeCompetitionProvider);
  ASSERT_TRUE(value.valueOrNull());
  ASSERT_EQ(value.valueOrNull()->size(), 1);
  EXPECT_EQ(value.valueOrNull()->first().id, QStringLiteral("run"));
}

// The two lists have a sure answer without a user, namely an empty one, while a single competition
// has none and keeps loading. The last check shows that the co-organized list was not even
// requested.
TEST_F(CompetitionProvidersTest, SignedOutListsAreEmptyAndOneCompetitionStaysLoading) {
  open(std::nullopt);
  keep(activeCompetitionProvider);
  keep(coAuthoredCompetitionsProvider);
  keep(competitionByIdProvider(QStringLiteral("c1")));
  ASSERT_TRUE(container_->read(activeCompetitionProvider).valueOrNull());
  EXPECT_TRUE(container_->read(activeCompetitionProvider).valueOrNull()->isEmpty());
  EXPECT_TRUE(container_->read(coAuthoredCompetitionsProvider).valueOrNull()->isEmpty());
  EXPECT_TRUE(container_->read(competitionByIdProvider(QStringLiteral("c1"))).isLoading());
  EXPECT_TRUE(repo_->coAuthoredAsked.isEmpty());
}

// The steps build on each other: every stream keeps its last event, so each block changes one
// input and leaves the rest as the earlier blocks set it.
TEST_F(CompetitionProvidersTest, TheRankingDecision) {
  open();
  keep(leaderboardProvider(QStringLiteral("c1")));
  keep(allAttemptsProvider(QStringLiteral("c1")));
  EXPECT_TRUE(board().isLoading()) << "no competition yet";

  CompetitionEntity running = comp(QStringLiteral("c1"));
  repo_->comp.add(running);
  EXPECT_TRUE(board().isLoading()) << "the live document has not answered";

  // No live document yet: the device ranks the scorecards; deleted boulders drop out once the
  // boulder list is known.
  repo_->live.add(std::nullopt);
  // An empty optional is an answer, meaning that there is no document. It differs from silence and
  // moves the decision on to the scorecards.
  EXPECT_TRUE(board().isLoading()) << "the scorecards have not answered";
  // Climber "b" has two tops, one of them on a boulder that the later list lacks. So "b" leads
  // with 2 tops at first, then with 1 top in 1 try against 2 tries for "a".
  repo_->scorecards.add(
      {card(QStringLiteral("a"), {{QStringLiteral("b1"), top(QStringLiteral("a"), QStringLiteral("b1"), 2)}}),
       card(QStringLiteral("b"), {{QStringLiteral("b1"), top(QStringLiteral("b"), QStringLiteral("b1"), 1)},
                                  {QStringLiteral("gone"), top(QStringLiteral("b"), QStringLiteral("gone"), 1)}})});
  ASSERT_TRUE(board().valueOrNull());
  EXPECT_EQ(board().valueOrNull()->entries.first().tops, 2) << "boulders not known yet: all count";
  repo_->boulders.add({boulder(QStringLiteral("b1"))});
  ASSERT_TRUE(board().valueOrNull());
  // Copied into a local because board() returns a temporary, and a pointer into it is valid only
  // until the end of the statement.
  const Leaderboard computed = *board().valueOrNull();
  ASSERT_EQ(computed.entries.size(), 2);
  EXPECT_EQ(computed.entries[0].uid, QStringLiteral("b"));
  EXPECT_EQ(computed.entries[0].tops, 1);
  EXPECT_EQ(computed.entries[1].rank, 2);
  EXPECT_FALSE(computed.isFinal);
  EXPECT_FALSE(computed.hidden);

  // The organizers hide the live ranking while it runs.
  running.showLiveLeaderboard = false;
  repo_->comp.add(running);
  ASSERT_TRUE(board().valueOrNull());
  EXPECT_TRUE(board().valueOrNull()->hidden);
  EXPECT_TRUE(board().valueOrNull()->entries.isEmpty());

  // Once finished the computed ranking shows again, final.
  CompetitionEntity finished = running;
  // Copied from the entity with the live ranking switched off, so this shows that finishing
  // overrides that switch.
  finished.status = CompetitionStatus::finished;
  repo_->comp.add(finished);
  ASSERT_TRUE(board().valueOrNull());
  EXPECT_FALSE(board().valueOrNull()->hidden);
  EXPECT_TRUE(board().valueOrNull()->isFinal);
  EXPECT_EQ(board().valueOrNull()->entries.size(), 2);

  // The backend's document is shown as it is.
  Leaderboard live;
  // No scorecard belongs to "z", so a ranking with this entry can only come from the live
  // document.
  live.entries.append(LeaderboardEntry{QStringLiteral("z"), QStringLiteral("Zoe"), std::nullopt, 1, 9, 9, 9, 9, true});
  repo_->live.add(live);
  ASSERT_TRUE(board().valueOrNull());
  ASSERT_EQ(board().valueOrNull()->entries.size(), 1);
  EXPECT_EQ(board().valueOrNull()->entries[0].uid, QStringLiteral("z"));

  // A failed live stream falls back to the device's ranking.
  repo_->live.addError(std::make_exception_ptr(std::runtime_error("refused")));
  ASSERT_TRUE(board().valueOrNull());
  EXPECT_EQ(board().valueOrNull()->entries.size(), 2);

  // A missing competition is an empty ranking.
  repo_->comp.add(std::nullopt);
  // Unlike the first step, where the competition had not answered, this is a known absence. It
  // yields a value instead of loading, and it is not marked as hidden.
  ASSERT_TRUE(board().valueOrNull());
  EXPECT_TRUE(board().valueOrNull()->entries.isEmpty());
  EXPECT_FALSE(board().valueOrNull()->hidden);
}

// Equal results share a place and the next place skips the shared ones: "a" and "b" are 1, "c" and
// "d" are 3, and "e" is 5 because four climbers are ahead.
TEST_F(CompetitionProvidersTest, LeaderboardFromAttemptsSharesPlaces) {
  const QList<BoulderAttempt> attempts = {top("a", "b1", 1), top("b", "b1", 1), top("c", "b1", 3),
                                          top("d", "b1", 3), top("e", "b1", 4), top("e", "old", 1)};
  // The set names the boulders that count, so the attempt on "old" is dropped. The last argument
  // ends up as the ranking's final flag.
  const Leaderboard board = leaderboardFromAttempts(attempts, QSet<QString>{"b1"}, true);
  QList<qint64> ranks;
  for (const LeaderboardEntry& e : board.entries) ranks.append(e.rank);
  EXPECT_EQ(ranks, (QList<qint64>{1, 1, 3, 3, 5}));
  EXPECT_TRUE(board.isFinal);
  EXPECT_EQ(board.entries.last().tops, 1) << "the deleted boulder does not count";
  // A final ranking does not mark its climbers as finished; attempts carry no such information.
  for (const LeaderboardEntry& e : board.entries) EXPECT_FALSE(e.finished);
}

// Each part starts the check, lets time pass on the fake clock and looks at the captured outcome.
// The later parts take a new repository, so lists and errors fed earlier cannot reach them.
TEST_F(CompetitionProvidersTest, MayOpenCompPanel) {
  // Organizers at once, without asking for the co-organized list.
  open(user(QStringLiteral("org")), core::UserRole::organizer);
  auto organizer = capture(mayOpenCompPanel(*container_));
  fake_.flush();
  ASSERT_TRUE(organizer->value);
  EXPECT_TRUE(*organizer->value);
  EXPECT_TRUE(repo_->coAuthoredAsked.isEmpty());

  // A co-organizer once the list arrives; a climber who co-organizes nothing is refused.
  open(user(QStringLiteral("co")));
  auto coOrganizer = capture(mayOpenCompPanel(*container_));
  fake_.advance(1s);
  // Still undecided after one second: the check waits for the list instead of refusing early.
  EXPECT_FALSE(coOrganizer->done);
  repo_->coAuthored.add({comp(QStringLiteral("c1"))});
  fake_.flush();
  ASSERT_TRUE(coOrganizer->value);
  EXPECT_TRUE(*coOrganizer->value);

  repo_ = std::make_shared<FakeRepository>();
  open(user(QStringLiteral("climber")));
  auto climber = capture(mayOpenCompPanel(*container_));
  fake_.flush();
  repo_->coAuthored.add({});
  fake_.flush();
  ASSERT_TRUE(climber->value);
  EXPECT_FALSE(*climber->value);

  // No answer within 4 seconds: false.
  repo_ = std::make_shared<FakeRepository>();
  open(user(QStringLiteral("slow")));
  auto slow = capture(mayOpenCompPanel(*container_));
  // One millisecond before the limit the check is still open, and the next one brings it to
  // exactly 4000 and closes it with a refusal.
  fake_.advance(3999ms);
  EXPECT_FALSE(slow->done);
  fake_.advance(1ms);
  ASSERT_TRUE(slow->value);
  EXPECT_FALSE(*slow->value);

  // An error answers false too.
  repo_ = std::make_shared<FakeRepository>();
  open(user(QStringLiteral("broken")));
  auto broken = capture(mayOpenCompPanel(*container_));
  fake_.flush();
  repo_->coAuthored.addError(std::make_exception_ptr(std::runtime_error("refused")));
  fake_.flush();
  // The error does not escape through the task, which completes with a value, so callers need no
  // error path for a refused list.
  ASSERT_TRUE(broken->value);
  EXPECT_FALSE(*broken->value);
}

}  // namespace
}  // namespace dorv::competitions
