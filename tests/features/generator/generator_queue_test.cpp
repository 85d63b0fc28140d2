// The generator screen's route queue on the fake scheduler with a fake executor that counts the
// attempts and answers them when the test says: seeds and retries, the early stop on a wall with too
// few holds, a worker that always fails, how far ahead routes are queued, what a settings or
// template change keeps, and the names and hold sizes of generated routes.
#include <gtest/gtest.h>

#include <QList>

#include <cmath>
#include <deque>
#include <limits>

#include "features/generator/presentation/screens/generator_screen_state.h"
#include "features/routes/domain/route_name_generator.h"
#include "platform/async/fake_scheduler.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using routes::HoldMarkerSize;
using routes::HoldType;

// A ready template: a name, a photo, and a grid of holds with tops.
WallTemplate readyTemplate(const QString& photoUrl = QStringLiteral("https://files.example/w1/1.jpg?token=a")) {
  WallTemplate t;
  t.id = QStringLiteral("t1");
  t.wallId = QStringLiteral("w1");
  t.name = QStringLiteral("Left");
  t.photoUrl = photoUrl;
  t.photoW = 3000;
  t.photoH = 4000;
  t.bounds = {0.93, 0.07};
  t.sections = {WallSection{4, 30}};
  t.feet = ZoneLine{0.84, 0.84, false, true};
  t.top = ZoneLine{0.2, 0.2, false, true};
  t.startLo = ZoneLine{0.75, 0.75, false, true};
  t.startHi = ZoneLine{0.6, 0.6, false, true};
  // Four rows of six holds: x runs from 0.2 to 0.8 and y from 0.12 to 0.56, with odd columns 0.02
  // lower down. The grips cycle through all three kinds, so each row has two of each.
  for (int i = 0; i < 24; ++i) {
    TemplateHold h;
    h.x = 0.2 + 0.12 * (i % 6);
    h.y = 0.12 + 0.14 * (i / 6) + 0.02 * (i % 2);
    h.grip = HoldGrip(i % 3);
    t.holds.append(h);
  }
  return t;
}

// The smallest route that counts as found. The path, the one point and the finite score set it
// apart from a default GeneratedRoute, which the queue treats as a miss and tries again.
GeneratedRoute success(qint64 seed) {
  GeneratedRoute r;
  r.seed = seed;
  r.pathPoints = {{0, 0.5}, {0.1, 1.5}, {0.2, 3.0}};
  GenPoint p;
  p.x = 0.5;
  p.y = 0.5;
  p.role = GenRole::start;
  r.points = {p};
  r.score = 0;
  return r;
}

GeneratedRoute failure(GenFailure why, qint64 seed) { return GeneratedRoute::failedWith(why, seed, {}); }

// Keeps every attempt until the test answers it.
struct FakeExecutor {
  // One attempt as the queue handed it over. Calling done is what delivers the result, so a test
  // decides when and in which order attempts end.
  struct Call {
    qint64 seed;
    GeneratorOptions options;
    AttemptDone done;
  };
  std::deque<Call> pending;
  int calls = 0;

  // The returned function holds a pointer to this object, so the fake must stay at its address for
  // as long as a state made with it can start attempts.
  AttemptExecutor executor() {
    return [this](const PreparedWall&, const GeneratorOptions& options, qint64 seed, AttemptDone done) {
      // Counts every start and is not lowered by answers, so tests can tell a retry from an
      // attempt that is still waiting.
      ++calls;
      pending.push_back({seed, options, std::move(done)});
    };
  }
  // Answers the oldest attempt.
  void answer(const std::function<AttemptOutcome(qint64 seed)>& with) {
    // The call is taken out of the queue before done runs, because done may start the next attempt
    // at once and that pushes to the same queue.
    Call c = std::move(pending.front());
    pending.pop_front();
    c.done(with(c.seed));
  }
  // Answers until nothing is pending (attempts started by answers included).
  void answerAll(const std::function<AttemptOutcome(qint64 seed)>& with) {
    while (!pending.empty()) answer(with);
  }
};

// An outcome is a route or, when the worker itself failed, no route and an error text. Here the
// text stays empty.
AttemptOutcome ok(qint64 seed) { return {success(seed), {}}; }

class GeneratorQueueTest : public ::testing::Test {
 protected:
  // Builds a state whose services all point into the fixture. The state must therefore go before
  // the fixture does, which holds as each test keeps it in a local variable.
  std::unique_ptr<GeneratorScreenState> make() {
    GeneratorScreenState::Services s;
    s.executor = fake_.executor();
    s.scheduler = &clock_;
    // Read through a function at each use, so a test that assigns settings_ or names_ later is
    // seen by the state without making a new one.
    s.settings = [this] { return settings_; };
    s.storeSettings = [this](const GeneratorSettings& next) { settings_ = next; };
    s.names = [this] { return names_; };
    // A fixed seed makes the drawn seeds and shapes the same on every run.
    s.randomSeed = 42;
    auto state = std::make_unique<GeneratorScreenState>(std::move(s));
    // Stands in for the page view: it records the request and reports the new page back at once,
    // so the index has already moved when nextRoute or goTo returns. The raw pointer is enough
    // because the state owns this function.
    state->movePager = [this, raw = state.get()](int page, bool animate) {
      moves_.push_back({page, animate});
      raw->onPage(page);
      return true;
    };
    return state;
  }
  // An entry without a route counts as still generating; with one it is ready. No attempt is
  // started for either, so such entries leave the call count alone.
  static EntryPtr entry(bool done) {
    auto e = std::make_shared<GeneratorEntry>();
    if (done) e->route = success(1);
    return e;
  }

  platform::async::FakeScheduler clock_{QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)};
  FakeExecutor fake_;
  GeneratorSettings settings_ = GeneratorSettings::recommended();
  std::shared_ptr<const routes::RouteNameGenerator> names_;
  std::vector<std::pair<int, bool>> moves_;
};

// The next seed is (31 × seed + 7919) modulo 2^31. For 1 that is 31 + 7919 = 7950; for the largest
// seed, 2^31 - 1, the product wraps to -31, giving 7919 - 31 = 7888. The result stays within the
// range the first seeds are drawn from.
TEST(GeneratorSeeds, AdvanceByTheReseedFormula) {
  EXPECT_EQ(reseed(1), 7950);
  EXPECT_EQ(reseed(2147483647), 7888);
  EXPECT_EQ(reseed(0), 7919);
}

TEST_F(GeneratorQueueTest, AReadyTemplateQueuesThreeRoutesEachOnItsOwnAttempt) {
  auto state = make();
  state->onTemplate(std::nullopt);
  WallTemplate unfinished = readyTemplate();
  // Three holds are too few for a template to count as ready.
  unfinished.holds.resize(3);
  state->onTemplate(unfinished);
  EXPECT_EQ(fake_.calls, 0) << "nothing is generated before a ready template";

  state->onTemplate(readyTemplate());
  ASSERT_EQ(state->entries().size(), 3);
  EXPECT_EQ(fake_.calls, 3) << "three routes generate at once";
  for (const EntryPtr& e : state->entries()) {
    EXPECT_TRUE(e->generating());
    EXPECT_GE(e->seed, 0);
    EXPECT_LE(e->seed, 2147483647);
  }
  // The same template once more changes nothing.
  state->onTemplate(readyTemplate());
  // Templates may be delivered again unchanged, and a second round of attempts would throw away
  // the routes in progress.
  EXPECT_EQ(fake_.calls, 3);

  // The first answer succeeds: the kept seed is the attempt's, the holds are converted, there is a
  // band and a report.
  const qint64 first = state->entries()[0]->seed;
  // Attempts are answered oldest first, so this one belongs to the first entry.
  fake_.answer(ok);
  const EntryPtr& e = state->entries()[0];
  ASSERT_TRUE(e->ready());
  EXPECT_EQ(e->seed, first);
  ASSERT_EQ(e->points.size(), 1);
  EXPECT_EQ(e->points[0].type, HoldType::start);
  EXPECT_EQ(e->points[0].photoIndex, 0);
  ASSERT_NE(e->band, nullptr);
  // The outline runs along both sides of the line, which gives two points for each point of the
  // line.
  EXPECT_EQ(e->band->outline.size(), 2 * e->band->line.size());
  EXPECT_FALSE(e->report.isEmpty());
}

TEST_F(GeneratorQueueTest, FailedAttemptsReseedAndTheKeptSeedIsTheResults) {
  auto state = make();
  state->onTemplate(readyTemplate());
  const EntryPtr e = state->entries()[0];
  const qint64 start = e->seed;
  // Two empty results for this entry, then a route; the other entries succeed at once.
  int answers = 0;
  // The seed this entry's next attempt must carry. It is the only way to recognise the entry's
  // attempts among those of the other two, since the executor is not told which entry it works
  // for.
  qint64 expected = start;
  std::vector<qint64> seeds;
  fake_.answerAll([&](qint64 seed) -> AttemptOutcome {
    if (seed != expected) return ok(seed);
    seeds.push_back(seed);
    // Moved on before the answer goes back, because a miss starts the retry with this seed
    // straight away.
    expected = reseed(seed);
    GeneratedRoute none;
    none.seed = seed;
    // The first two answers are empty routes and the third is a route, so the loop ends after
    // three seeds.
    return {answers++ < 2 ? none : success(seed), {}};
  });
  ASSERT_TRUE(e->ready());
  ASSERT_EQ(seeds.size(), 3u);
  EXPECT_EQ(seeds[0], start);
  EXPECT_EQ(seeds[1], reseed(start));
  EXPECT_EQ(seeds[2], reseed(reseed(start)));
  EXPECT_EQ(e->seed, seeds[2]);
}

TEST_F(GeneratorQueueTest, TooFewHoldsEndsAfterOneAttempt) {
  auto state = make();
  state->onTemplate(readyTemplate());
  // fewHolds is a property of the wall that no other seed can change, so the queue gives up at
  // once where other failures are retried.
  fake_.answerAll([](qint64 seed) { return AttemptOutcome{failure(GenFailure::fewHolds, seed), {}}; });
  EXPECT_EQ(fake_.calls, 3) << "one attempt per entry";
  for (const EntryPtr& e : state->entries()) {
    EXPECT_TRUE(e->failed());
    EXPECT_EQ(e->route->failure, GenFailure::fewHolds);
    EXPECT_EQ(e->band, nullptr);
    EXPECT_TRUE(e->report.isEmpty());
  }
}

// Each entry makes four batches of 40 attempts with a pause of 800 ms between batches: 4 × 40 =
// 160 attempts and 3 pauses.
TEST_F(GeneratorQueueTest, AnAlwaysFailingWorkerEndsAfter160AttemptsAnd3PausesAsUnexpected) {
  auto state = make();
  state->onTemplate(readyTemplate());
  const auto throwing = [](qint64) { return AttemptOutcome{std::nullopt, QStringLiteral("worker died")}; };
  int pauses = 0;
  while (true) {
    // Each answer starts the next attempt directly, so this runs all three entries to the end of
    // their current batch.
    fake_.answerAll(throwing);
    // With nothing to answer and no timer waiting, every loop has ended.
    if (clock_.pendingCount() == 0) break;
    EXPECT_EQ(clock_.nextDueIn(), 800ms);
    clock_.advance(799ms);
    EXPECT_TRUE(fake_.pending.empty()) << "no attempt before the pause is over";
    clock_.advance(1ms);
    ++pauses;
  }
  // The entries finish their batches at the same fake time, so their timers fall due together and
  // one step of the clock releases all three.
  EXPECT_EQ(pauses, 3) << "three pauses, shared by the three entries' loops";
  EXPECT_EQ(fake_.calls, 3 * 160);
  for (const EntryPtr& e : state->entries()) {
    ASSERT_TRUE(e->failed());
    EXPECT_EQ(e->route->failure, GenFailure::unexpected);
  }
}

// A batch that cannot build the entry's drawn shape gives way to another drawn shape for the next
// batch; a shape the climber chose stays through all four.
TEST_F(GeneratorQueueTest, ABatchThatCannotBuildADrawnShapeDrawsAnotherForTheNext) {
  // The redraw needs both conditions: the shape was drawn and the failure was cannotBuild. The
  // other two rows each take one of them away.
  struct Case {
    const char* what;
    bool randomShape;
    GenFailure failure;
    bool redrawn;
  };
  for (const Case& c : {Case{"drawn shape", true, GenFailure::cannotBuild, true},
                        Case{"chosen shape", false, GenFailure::cannotBuild, false},
                        Case{"worker failure", true, GenFailure::unexpected, false}}) {
    SCOPED_TRACE(c.what);
    // Assigned in place, so the fixture's address for the executor stays valid while the counter
    // and the queue start afresh for this case.
    fake_ = FakeExecutor{};
    settings_ = GeneratorSettings::recommended().withRandom(RandomSetting::shape, c.randomShape);
    settings_.options.shape = RouteShape::diagonalLeft;
    auto state = make();
    state->onTemplate(readyTemplate());
    const EntryPtr e = state->entries()[0];
    const GenFailure failure = c.failure;
    std::vector<RouteShape> shapes;  // of the first entry's attempts, one per batch
    int answered = 0;
    while (true) {
      while (!fake_.pending.empty()) {
        FakeExecutor::Call call = std::move(fake_.pending.front());
        fake_.pending.pop_front();
        // The comparison has to come before done, which moves the entry on to its next seed. The
        // counter rises only for this entry's attempts, so a shape is noted at 0, 40, 80 and 120,
        // the first attempt of each batch.
        if (call.seed == e->seed && answered++ % 40 == 0) shapes.push_back(call.options.shape);
        call.done(failure == GenFailure::unexpected
                      ? AttemptOutcome{std::nullopt, QStringLiteral("died")}
                      : AttemptOutcome{GeneratedRoute::failedWith(failure, call.seed, call.options), {}});
      }
      if (clock_.pendingCount() == 0) break;
      clock_.advance(800ms);
    }
    ASSERT_EQ(shapes.size(), 4u);
    ASSERT_TRUE(e->failed());
    for (size_t i = 1; i < shapes.size(); ++i) {
      if (c.redrawn) {
        // Only neighbouring batches have to differ; a shape may come back later.
        EXPECT_NE(shapes[i], shapes[i - 1]) << "batch " << i;
      } else {
        EXPECT_EQ(shapes[i], shapes[0]) << "batch " << i;
      }
    }
    if (!c.randomShape) {
      EXPECT_EQ(e->options.shape, RouteShape::diagonalLeft);
    }
    EXPECT_NE(e->options.shape, RouteShape::custom);
  }
}

TEST_F(GeneratorQueueTest, AResultWhoseEntryLeftTheQueueOrWhoseScreenClosedIsDropped) {
  auto state = make();
  state->onTemplate(readyTemplate());
  // This copy keeps the entry alive after the queue has let go of it, so the test can see that a
  // late answer did not touch it.
  const EntryPtr third = state->entries()[2];
  // A new photo empties the queue: the old attempts' answers change nothing.
  state->onTemplate(readyTemplate(QStringLiteral("https://files.example/w1/2.jpg")));
  EXPECT_EQ(state->entries().size(), 3);
  // The three oldest calls belong to the first photo; the three started for the new photo wait
  // behind them.
  for (int i = 0; i < 3; ++i) fake_.answer(ok);
  EXPECT_TRUE(third->generating());
  // Three attempts for each photo. A retry would have made it more.
  EXPECT_EQ(fake_.calls, 6) << "no retry for an entry that left";
  state->close();
  // Answers that arrive after close are dropped even for entries still in the queue, so these keep
  // generating.
  fake_.answerAll(ok);
  for (const EntryPtr& e : state->entries()) EXPECT_TRUE(e->generating());
  // A closed state ignores everything after.
  state->onPage(1);
  EXPECT_EQ(state->index(), 0);
}

TEST_F(GeneratorQueueTest, RoutesAreQueuedThreeAheadOfThePage) {
  auto state = make();
  state->onTemplate(readyTemplate());
  QList<EntryPtr> eight;
  for (int i = 0; i < 8; ++i) eight.append(entry(true));
  // The current page is 5 and so is the furthest one seen. The queue is filled to page + 3
  // entries, and 5 + 3 = 8 are there, so ensureAhead adds none. Page 6 needs nine and starts one
  // attempt.
  state->_setQueue(eight, 5, 5);
  const int before = fake_.calls;
  state->ensureAhead();
  EXPECT_EQ(state->entries().size(), 8);
  EXPECT_EQ(fake_.calls, before);
  state->onPage(6);
  EXPECT_EQ(state->entries().size(), 9);
  EXPECT_EQ(fake_.calls, before + 1);
  EXPECT_EQ(state->furthest(), 6);
  EXPECT_TRUE(state->swiped());

  // The next-route button animates to the neighbour; a farther page is a jump.
  state->nextRoute();
  state->goTo(2);
  ASSERT_EQ(moves_.size(), 2u);
  EXPECT_EQ(moves_[0], std::make_pair(7, true));
  EXPECT_EQ(moves_[1], std::make_pair(2, false));
  // Going back to page 2 does not lower the furthest page, which nextRoute had raised to 7.
  EXPECT_EQ(state->furthest(), 7);
}

TEST_F(GeneratorQueueTest, ASettingsChangeRedrawsTheRoutesAfterTheCurrentOne380msAfterTheLastChange) {
  auto state = make();
  state->onTemplate(readyTemplate());
  QList<EntryPtr> seven;
  for (int i = 0; i < 7; ++i) seven.append(entry(true));
  // Page 4 is shown but page 6 has been seen, so the change must also replace routes the climber
  // has already looked at.
  state->_setQueue(seven, 4, 6);
  const int before = fake_.calls;

  const GeneratorSettings narrow = GeneratorSettings::recommended().withRange(7, 7);
  state->updateSettings(GeneratorSettings::recommended().withRange(1, 2));
  clock_.advance(300ms);
  // The second change restarts the wait. Had the first one's timer kept running, it would have
  // fired 80 ms from here, well within the 379 ms that follow.
  state->updateSettings(narrow);
  EXPECT_EQ(settings_, narrow) << "stored at once";
  clock_.advance(379ms);
  EXPECT_EQ(state->entries().size(), 7);
  EXPECT_EQ(fake_.calls, before) << "not yet";
  clock_.advance(1ms);

  ASSERT_EQ(state->entries().size(), 7);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(state->entries()[i], seven[i]) << i;
  EXPECT_NE(state->entries()[5], seven[5]);
  // The pages after the current one now hold new routes, so the furthest page drops from 6 to 4.
  // Two attempts refill the queue to 4 + 3 = 7.
  EXPECT_EQ(state->furthest(), 4);
  EXPECT_EQ(fake_.calls, before + 2);
  EXPECT_EQ(state->entries()[6]->grade, narrow.grade()) << "the new routes use the new settings";
  // Guards the check above: with equal grades it could not tell which of the two changes was used.
  EXPECT_NE(narrow.grade(), GeneratorSettings::recommended().withRange(1, 2).grade());
}

TEST_F(GeneratorQueueTest, ATemplateChangeWithTheSamePhotoKeepsWhatWasSeen) {
  auto state = make();
  state->onTemplate(readyTemplate());
  QList<EntryPtr> seven{entry(true), entry(true), entry(false), entry(true), entry(true), entry(true), entry(true)};
  state->_setQueue(seven, 2, 4);

  // Only the token differs, so this is the same photo and the routes drawn on it still fit.
  WallTemplate renamed = readyTemplate(QStringLiteral("https://files.example/w1/1.jpg?token=b"));
  renamed.name = QStringLiteral("Left, renamed");
  state->onTemplate(renamed);
  // Entries 0..4 are kept, the still generating entry 2 goes, and the queue is refilled to 2 + 3.
  ASSERT_EQ(state->entries().size(), 5);
  EXPECT_EQ(state->entries()[0], seven[0]);
  EXPECT_EQ(state->entries()[1], seven[1]);
  // Removing entry 2 moves the later ones up, so page 2 now shows what was entry 3. Entries 5 and
  // 6 lay beyond the furthest page and went too.
  EXPECT_EQ(state->entries()[2], seven[3]);
  EXPECT_EQ(state->entries()[3], seven[4]);
  EXPECT_EQ(state->index(), 2);
  EXPECT_EQ(state->appliedTemplate()->name, QStringLiteral("Left, renamed"));

  // Another photo path empties the queue and returns to page 0.
  int jumped = -1;
  // Starts at -1 so that a jump to page 0 can be told from no jump at all.
  state->jumpBrowser = [&](int page) { jumped = page; };
  WallTemplate other = renamed;
  other.photoUrl = QStringLiteral("https://files.example/w1/9.jpg?token=b");
  state->onTemplate(other);
  EXPECT_EQ(jumped, 0);
  EXPECT_EQ(state->index(), 0);
  EXPECT_EQ(state->furthest(), 0);
  ASSERT_EQ(state->entries().size(), 3);
  for (const EntryPtr& e : state->entries())
    for (const EntryPtr& old : seven) EXPECT_NE(e, old);

  // A template that is no longer ready leaves the queue as it is.
  const QList<EntryPtr> now = state->entries();
  WallTemplate unfinished = other;
  // A template without a name is not ready, so the last ready one stays applied.
  unfinished.name.clear();
  state->onTemplate(unfinished);
  EXPECT_EQ(state->entries(), now);
  EXPECT_EQ(state->appliedTemplate()->name, other.name);
}

TEST(GeneratorPhotos, OnlyTheQueryOfAnAddressMayDiffer) {
  // Access tokens in the query can change while the picture stays the same, so the query is left
  // out of the comparison.
  EXPECT_TRUE(samePhoto("https://f.example/a/1.jpg?alt=media&token=x", "https://f.example/a/1.jpg?alt=media&token=y"));
  EXPECT_FALSE(samePhoto("https://f.example/a/1.jpg?token=x", "https://f.example/a/2.jpg?token=x"));
  EXPECT_TRUE(samePhoto("not a url", "not a url"));
}

TEST_F(GeneratorQueueTest, NamesThatArriveLateFillTheEmptyOnes) {
  auto state = make();
  state->onTemplate(readyTemplate());
  for (const EntryPtr& e : state->entries()) EXPECT_TRUE(e->name.isEmpty());
  // A name that is already there must survive, as only empty ones are filled.
  state->entries()[1]->name = QStringLiteral("Kept");
  auto names = std::make_shared<const routes::RouteNameGenerator>(
      routes::RouteNameGenerator::fromText(QStringLiteral("modrá\nstará\n"), QStringLiteral("hrana\nstena\n")));
  int changes = 0;
  QObject::connect(state.get(), &GeneratorScreenState::changed, [&] { ++changes; });
  state->onNames(names);
  // All entries are named before the signal goes out, so the screen redraws once and not once per
  // entry.
  EXPECT_EQ(changes, 1) << "one update";
  EXPECT_FALSE(state->entries()[0]->name.isEmpty());
  EXPECT_EQ(state->entries()[1]->name, QStringLiteral("Kept"));
  EXPECT_FALSE(state->entries()[2]->name.isEmpty());
  // Entries made once the names are loaded get theirs at once.
  names_ = names;
  // Page 1 needs 1 + 3 = 4 entries, so this creates the fourth, which asks the names service as it
  // is made.
  state->onPage(1);
  EXPECT_FALSE(state->entries()[3]->name.isEmpty());
}

TEST(GeneratorHolds, RolesAndSizeClasses) {
  EXPECT_EQ(holdType(GenRole::start), HoldType::start);
  EXPECT_EQ(holdType(GenRole::move), HoldType::movement);
  EXPECT_EQ(holdType(GenRole::zone), HoldType::zone);
  EXPECT_EQ(holdType(GenRole::top), HoldType::top);
  EXPECT_EQ(holdType(GenRole::foot), HoldType::feet);
  EXPECT_EQ(holdType(GenRole::dynoFoot), HoldType::feet);

  // Both limits belong to the larger class: 0.012 is already medium and 0.028 already large. NaN
  // fails every comparison and so ends up in the last class, large.
  struct Case {
    double r;
    HoldMarkerSize size;
  } radii[] = {{0.0119, HoldMarkerSize::small},
               {0.012, HoldMarkerSize::medium},
               {0.0279, HoldMarkerSize::medium},
               {0.028, HoldMarkerSize::large},
               {std::numeric_limits<double>::quiet_NaN(), HoldMarkerSize::large}};
  for (const Case& c : radii) EXPECT_EQ(holdSizeForRadius(c.r), c.size) << c.r;

  // An outline square of side a has the radius a / sqrt(pi).
  GenPoint square;
  // The square's area is a² = 0.0004 pi, the same as that of a circle of radius 0.02, which lies
  // between the limits and is medium.
  const double a = 0.02 * std::sqrt(M_PI);
  square.outline = Polygon{0, 0, a, 0, a, a, 0, a};
  EXPECT_EQ(holdSizeOf(square), HoldMarkerSize::medium);
  GenPoint dot;
  // Without an outline the point's own size number decides, and numbers outside 0..2 go to the
  // nearest class.
  for (auto [size, expected] : {std::pair{-3, HoldMarkerSize::small}, std::pair{1, HoldMarkerSize::medium},
                                std::pair{2, HoldMarkerSize::large}, std::pair{9, HoldMarkerSize::large}}) {
    dot.size = size;
    EXPECT_EQ(holdSizeOf(dot), expected) << size;
  }
}

}  // namespace
}  // namespace dorv::generator
