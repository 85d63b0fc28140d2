/*
 * Keeps a queue of generated routes filled ahead of the user's page and retries an entry until the
 * generator gives a usable route or the attempts run out. A ready template sets the wall, then
 * ensureAhead appends empty entries and starts a Run for each. The executor's outcome comes back
 * to attempted, which tries again with a new seed or hands the result to apply. Entries can leave
 * the queue while an attempt runs, so a result is matched to its entry by identity and dropped
 * when the entry is gone.
 */
#include "features/generator/presentation/screens/generator_screen_state.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFuture>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>

#include "features/generator/domain/generator_report.h"
#include "features/generator/domain/route_generator.h"
#include "features/holddetect/domain/hold_outline.h"
#include "features/routes/domain/route_name_generator.h"

namespace dorv::generator {

using routes::HoldMarkerSize;
using routes::HoldType;

GeneratedRoute runGenerator(const PreparedWall& wall, const GeneratorOptions& options, qint64 seed) {
  return RouteGenerator::generate(wall, options, seed);
}

// The worker captures the wall, options and seed by value, so the caller may change or free its
// own. Exceptions are turned into an outcome with an error text, because a continuation that takes
// a value is skipped when the future holds an exception, and the entry would then stay generating
// forever.
AttemptExecutor attemptsOnWorkers(QThreadPool* pool) {
  return [pool](const PreparedWall& wall, const GeneratorOptions& options, qint64 seed, AttemptDone done) {
    QFuture<AttemptOutcome> future =
        QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [wall, options, seed]() -> AttemptOutcome {
          try {
            return {runGenerator(wall, options, seed), {}};
          } catch (const std::exception& e) {
            return {std::nullopt, QString::fromUtf8(e.what())};
          } catch (...) {
            return {std::nullopt, QStringLiteral("unknown error")};
          }
        });
    // Back on the UI thread; the state decides whether the result still has an entry.
    future.then(QCoreApplication::instance(),
                [done = std::move(done)](AttemptOutcome outcome) { done(std::move(outcome)); });
  };
}

HoldType holdType(GenRole role) {
  switch (role) {
    case GenRole::start:
      return HoldType::start;
    case GenRole::move:
      return HoldType::movement;
    case GenRole::zone:
      return HoldType::zone;
    case GenRole::top:
      return HoldType::top;
    case GenRole::foot:
    case GenRole::dynoFoot:
      return HoldType::feet;
  }
  return HoldType::movement;
}

HoldMarkerSize holdSizeForRadius(double r) {
  if (r < 0.012) return HoldMarkerSize::small;
  if (r < 0.028) return HoldMarkerSize::medium;
  return HoldMarkerSize::large;  // also NaN
}

HoldMarkerSize holdSizeOf(const GenPoint& point) {
  if (point.outline) return holdSizeForRadius(std::sqrt(holddetect::polygonArea(*point.outline) / M_PI));
  switch (std::clamp(point.size, 0, 2)) {
    case 0:
      return HoldMarkerSize::small;
    case 1:
      return HoldMarkerSize::medium;
    default:
      return HoldMarkerSize::large;
  }
}

QList<routes::RoutePoint> routePointsOf(const GeneratedRoute& route) {
  QList<routes::RoutePoint> points;
  points.reserve(route.points.size());
  for (const GenPoint& g : route.points) {
    routes::RoutePoint p;
    p.x = g.x;
    p.y = g.y;
    p.type = holdType(g.role);
    p.outline = g.outline;
    p.size = holdSizeOf(g);
    p.photoIndex = 0;
    points.append(p);
  }
  return points;
}

// The unsigned arithmetic wraps without undefined behaviour, and the mask keeps the result
// non-negative: 1 gives 7950, and 2147483647 gives 7888.
qint64 reseed(qint64 seed) {
  const quint32 product = quint32(quint64(seed) * 31u + 7919u);
  return qint64(product & 0x7fffffffu);
}

// True when the addresses match without their query, as with p.jpg?v=1 and p.jpg?v=2. Text that is
// not a valid address is compared as it stands.
bool samePhoto(const QString& a, const QString& b) {
  const auto withoutQuery = [](const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return text;
    url.setQuery(QString());
    return url.toString();
  };
  return withoutQuery(a) == withoutQuery(b);
}

// One entry's generation: its attempts so far in the batch, and the batches done.
struct GeneratorScreenState::Run {
  EntryPtr entry;
  // The wall this run began with: its later attempts keep using it even after a new template has
  // replaced wall_.
  std::shared_ptr<const PreparedWall> wall;
  int attempt = 0;
  int batch = 0;
};

// The seed is read from services_, not from the parameter, which has already been moved from; this
// needs services_ to be declared before random_.
GeneratorScreenState::GeneratorScreenState(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      random_(services_.randomSeed ? *services_.randomSeed : QRandomGenerator::system()->generate64()) {}

GeneratorScreenState::~GeneratorScreenState() { close(); }

// Running attempts and a waiting batch pause are not stopped here; their callbacks check closed_
// when they arrive.
void GeneratorScreenState::close() {
  closed_ = true;
  settingsTimer_.cancel();
}

platform::async::Scheduler& GeneratorScreenState::scheduler() const {
  return services_.scheduler ? *services_.scheduler : platform::async::defaultScheduler();
}

// The index can point past the end after onTemplate removes an entry, so it is clamped: index 2
// with two entries gives the second one.
EntryPtr GeneratorScreenState::current() const {
  if (entries_.isEmpty()) return nullptr;
  return entries_[std::clamp(index_, 0, int(entries_.size()) - 1)];
}

bool GeneratorScreenState::holds(const EntryPtr& entry) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const EntryPtr& e) { return e == entry; });
}

// A template equal to the applied one changes nothing, so repeated deliveries do not throw away
// generated routes.
void GeneratorScreenState::onTemplate(const std::optional<WallTemplate>& tpl) {
  if (!tpl || !tpl->isReady() || closed_) return;
  Map map = tpl->toMap();
  if (templateMap_ && *templateMap_ == map) return;
  const bool newPhoto = !template_ || !samePhoto(template_->photoUrl, tpl->photoUrl);
  templateMap_ = std::move(map);
  template_ = *tpl;
  wall_ = std::make_shared<const PreparedWall>(PreparedWall::from(*tpl));
  geometry_.emplace(*tpl);

  if (!newPhoto && !entries_.isEmpty()) {
    // On the same photo the pages already visited stay and the unseen ones are made anew. With
    // index 1, furthest 2 and five entries, three are kept; if the current one is still generating
    // on the old wall, it goes too.
    const int keep = std::max(index_, furthest_) + 1;
    if (entries_.size() > keep) entries_.resize(keep);
    if (index_ < entries_.size() && entries_[index_]->generating()) entries_.removeAt(index_);
  } else {
    entries_.clear();
    index_ = 0;
    furthest_ = 0;
    // index_ is already 0 here, so a page change to 0 reported back through onPage returns at
    // once.
    if (jumpBrowser) jumpBrowser(0);
  }
  emit changed();
  ensureAhead();
}

// The grade and options, the seed and the name are drawn in this order from one random source, so
// changing the order changes the queue that a fixed random seed gives.
EntryPtr GeneratorScreenState::makeEntry(const GeneratorSettings& settings, const routes::RouteNameGenerator* names) {
  auto entry = std::make_shared<GeneratorEntry>();
  auto [grade, options] = settings.pick(random_);
  entry->seed = qint64(random_.nextBits() & 0x7fffffffu);
  entry->grade = grade;
  entry->options = options;
  entry->shapeDrawn = settings.isRandom(RandomSetting::shape);
  if (names) entry->name = names->next(random_);
  return entry;
}

void GeneratorScreenState::ensureAhead(int min) {
  if (!wall_ || closed_) return;
  const GeneratorSettings settings = services_.settings ? services_.settings() : GeneratorSettings::recommended();
  const std::shared_ptr<const routes::RouteNameGenerator> names = services_.names ? services_.names() : nullptr;
  // The current route counts towards kAhead: at index 0 the target is 3 entries, at index 2 it is
  // 5.
  const int target = std::max(min, index_ + kAhead);
  if (entries_.size() >= target) return;
  QList<EntryPtr> added;
  while (entries_.size() < target) {
    EntryPtr entry = makeEntry(settings, names.get());
    entries_.append(entry);
    added.append(entry);
  }
  emit changed();
  // Attempts start after all new entries are in the queue, since a result for an entry not in it
  // would be dropped. The separate list keeps this loop valid if a changed() handler alters
  // entries_.
  for (const EntryPtr& entry : added) generate(entry, wall_);
}

void GeneratorScreenState::generate(const EntryPtr& entry, std::shared_ptr<const PreparedWall> wall) {
  auto run = std::make_shared<Run>();
  run->entry = entry;
  run->wall = std::move(wall);
  attempt(run);
}

void GeneratorScreenState::attempt(const std::shared_ptr<Run>& run) {
  ++attempts_;
  std::weak_ptr<int> alive = life_;
  services_.executor(*run->wall, run->entry->options, run->entry->seed, [this, alive, run](AttemptOutcome outcome) {
    // life_ dies with the state, so this check must come before any use of `this`.
    if (alive.expired()) return;
    attempted(run, std::move(outcome));
  });
}

void GeneratorScreenState::attempted(const std::shared_ptr<Run>& run, AttemptOutcome outcome) {
  const EntryPtr& entry = run->entry;
  GeneratedRoute result;
  if (outcome.route) {
    result = std::move(*outcome.route);
  } else {
    qDebug().noquote() << "Generator failed: " + outcome.error;
    result = GeneratedRoute::failedWith(GenFailure::unexpected, entry->seed, entry->options);
  }
  if (!result.failed() && !result.points.isEmpty()) return apply(run, result);
  // Too few holds ends the run at once; other failures may take up to 40 * 4 = 160 attempts, with
  // a pause after each of the first three batches.
  if (result.failure == GenFailure::fewHolds) return apply(run, result);
  if (closed_ || !holds(entry)) return;
  if (++run->attempt == kBatch) {
    if (++run->batch == kBatches) return apply(run, result);
    // New seeds alone rarely help a drawn shape the wall cannot take (a diagonal on a narrow
    // wall): the next batch draws another.
    const bool redraw = result.failure == GenFailure::cannotBuild && entry->shapeDrawn;
    std::weak_ptr<int> alive = life_;
    scheduler().after(kBatchPause, [this, alive, run, redraw] {
      if (alive.expired() || closed_ || !holds(run->entry)) return;
      run->attempt = 0;
      if (redraw) run->entry->options.shape = GeneratorSettings::redrawShape(run->entry->options.shape, random_);
      run->entry->seed = reseed(run->entry->seed);
      attempt(run);
    });
    return;
  }
  // Reseeding happens just before another attempt, so an entry that is done keeps the seed that
  // gave its result.
  entry->seed = reseed(entry->seed);
  attempt(run);
}

void GeneratorScreenState::apply(const std::shared_ptr<Run>& run, const GeneratedRoute& result) {
  const EntryPtr& entry = run->entry;
  // Checked again because attempted passes successes and final failures here without a check of
  // its own on every path.
  if (closed_ || !holds(entry)) return;
  std::shared_ptr<const RouteBand> band;
  if (geometry_) {
    const GeneratorOptions options = entry->options;
    const double reach = run->wall->reachM;
    if (auto b = RouteBand::of(
            *geometry_, result.pathPoints,
            [options, reach](double s) { return RouteGenerator::bandHalf(options, reach, s); }, result.areas))
      band = std::make_shared<const RouteBand>(std::move(*b));
  }
  // Setting the route ends generating(). A final failure is stored as well, but gets no report.
  entry->route = result;
  entry->band = std::move(band);
  const bool success = !result.failed() && !result.points.isEmpty();
  if (success) entry->report = describeGeneration(result, *run->wall);
  entry->dyno = result.dyno;
  entry->points = routePointsOf(result);
  emit changed();
}

// The settings are stored at once, even after close(), while the queue waits for kSettingsDelay. A
// further change puts a new timer in place of the waiting one.
void GeneratorScreenState::updateSettings(const GeneratorSettings& settings) {
  if (services_.storeSettings) services_.storeSettings(settings);
  if (closed_) return;
  settingsTimer_ = platform::async::ScopedTimer(scheduler(), scheduler().after(kSettingsDelay, [this] {
    settingsTimer_ = {};
    applySettings();
  }));
}

void GeneratorScreenState::applySettings() {
  if (closed_ || !wall_ || entries_.isEmpty()) return;
  const int current = std::clamp(index_, 0, int(entries_.size()) - 1);
  // Everything after the current page goes, visited or not: at index 1 with five entries two stay,
  // and the refill brings the queue to four.
  entries_.resize(current + 1);
  furthest_ = std::min(furthest_, current);
  emit changed();
  ensureAhead(current + kAhead);
}

void GeneratorScreenState::onNames(const std::shared_ptr<const routes::RouteNameGenerator>& names) {
  if (closed_ || !names) return;
  bool any = false;
  for (const EntryPtr& e : entries_)
    if (e->name.isEmpty()) {
      e->name = names->next(random_);
      any = true;
    }
  if (any) emit changed();
}

void GeneratorScreenState::onPage(int page) {
  if (page == index_ || closed_) return;
  // Runs before index_ moves, so that current() still gives the entry being left.
  if (beforePageChange && index_ >= 0 && index_ < entries_.size()) beforePageChange();
  index_ = page;
  furthest_ = std::max(furthest_, page);
  if (page > 0) swiped_ = true;
  emit changed();
  ensureAhead();
}

void GeneratorScreenState::goTo(int page) {
  if (!movePager || closed_) return;
  // index_ is not touched here; it follows when the pager reports its move through onPage. From
  // page 2, page 3 is animated and page 5 is a jump.
  movePager(page, std::abs(page - index_) == 1);
}

// Sets the values as given, without a range check, a changed() signal or any generation.
void GeneratorScreenState::_setQueue(QList<EntryPtr> entries, int index, int furthest) {
  entries_ = std::move(entries);
  index_ = index;
  furthest_ = furthest;
}

}  // namespace dorv::generator
