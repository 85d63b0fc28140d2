// The generator screen's state without its widgets: the queue of generated routes it keeps ahead
// of the user, each generated on a background worker with retries and new seeds, and how the
// queue follows a changed template, changed settings and page changes.
//
//   GeneratorScreenState state({.executor = attemptsOnWorkers(), .scheduler = &defaultScheduler(),
//                               .settings = [&] { return currentSettings(); }});
//   state.onTemplate(tpl);   // a ready template fills the queue: the current route and two more
//   state.onPage(1);         // the user moved on: one more route is queued
//
// Everything runs on the UI thread; an attempt gets copies of the prepared wall, the options and
// the seed and hands its result back as a value. A running attempt is never cancelled: when its
// route has left the queue (by identity) or the state is closed, its result is dropped.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/utils/random_source.h"
#include "features/generator/data/generator_settings.h"
#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/widgets/route_band.h"
#include "features/routes/domain/climbing_route.h"
#include "platform/async/scheduler.h"

class QThreadPool;

namespace dorv::routes {
class RouteNameGenerator;
}

namespace dorv::generator {

// One queued route. Shared by reference with its page (and later its save); written on the UI
// thread only.
struct GeneratorEntry {
  qint64 seed = 0;  // of the next attempt; once done, of the attempt whose result is kept
  QString grade;
  GeneratorOptions options;
  std::optional<GeneratedRoute> route;  // none while generating
  QList<routes::RoutePoint> points;
  std::shared_ptr<const RouteBand> band;
  QStringList report;
  std::optional<DynoInfo> dyno;
  QString name;
  bool saving = false;
  double progress = 0;
  std::optional<QString> routeId;
  std::optional<QString> savedId;
  bool saveFailed = false;
  // The shape was drawn at random (not the one the climber chose): a batch of attempts that
  // cannot build it gives way to another drawn shape.
  bool shapeDrawn = false;

  bool generating() const { return !route.has_value(); }
  bool ready() const { return route && !route->failed() && !route->points.isEmpty(); }
  bool failed() const { return route && !ready(); }
};
using EntryPtr = std::shared_ptr<GeneratorEntry>;

// What an attempt gives back: the route, or the error the worker raised.
struct AttemptOutcome {
  std::optional<GeneratedRoute> route;
  QString error;
};
using AttemptDone = std::function<void(AttemptOutcome)>;
// Runs one attempt somewhere and calls `done` on the UI thread. The arguments are the caller's;
// an executor that runs elsewhere copies them.
using AttemptExecutor =
    std::function<void(const PreparedWall& wall, const GeneratorOptions& options, qint64 seed, AttemptDone done)>;

// The generator itself, as one attempt runs it on a worker.
GeneratedRoute runGenerator(const PreparedWall& wall, const GeneratorOptions& options, qint64 seed);
// Attempts on the pool (Qt's global one when none), several at once, results queued back to the
// UI thread.
AttemptExecutor attemptsOnWorkers(QThreadPool* pool = nullptr);

// How a generated hold is shown and saved.
routes::HoldType holdType(GenRole role);
// The marker size of a generated hold: by the radius of the circle of its outline's area, else by
// its own size class.
routes::HoldMarkerSize holdSizeOf(const GenPoint& point);
routes::HoldMarkerSize holdSizeForRadius(double r);
// The result's holds as route points on the template photo (its only photo).
QList<routes::RoutePoint> routePointsOf(const GeneratedRoute& route);
// The next seed after an attempt that found nothing: (seed * 31 + 7919) mod 2^32, kept to 31 bits.
qint64 reseed(qint64 seed);
// Whether two photo addresses name another photo: compared without their query part.
bool samePhoto(const QString& a, const QString& b);

class GeneratorScreenState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kAhead = 3;
  static constexpr int kBatch = 40;
  static constexpr int kBatches = 4;
  static constexpr std::chrono::milliseconds kBatchPause{800};
  static constexpr std::chrono::milliseconds kSettingsDelay{380};

  struct Services {
    AttemptExecutor executor;
    platform::async::Scheduler* scheduler = nullptr;  // the default scheduler when none
    std::function<GeneratorSettings()> settings;
    // Makes settings current and stores them (the options screen's changes).
    std::function<void(const GeneratorSettings&)> storeSettings;
    // The loaded name generator, or none while it loads or after it failed.
    std::function<std::shared_ptr<const routes::RouteNameGenerator>()> names;
    // Draws grades, options, seeds and names; seeded from the system's random source when none.
    std::optional<quint64> randomSeed;
  };

  explicit GeneratorScreenState(Services services, QObject* parent = nullptr);
  ~GeneratorScreenState() override;

  // The screen is gone: nothing more is applied and no attempt is started.
  void close();
  bool isClosed() const { return closed_; }

  // The template provider's template (none while loading, after an error or when it is gone).
  void onTemplate(const std::optional<WallTemplate>& tpl);
  void ensureAhead(int min = 0);
  void updateSettings(const GeneratorSettings& settings);
  void applySettings();
  // The name generator arrived: entries without a name get one, in queue order.
  void onNames(const std::shared_ptr<const routes::RouteNameGenerator>& names);
  void onPage(int page);
  void nextRoute() { goTo(index_ + 1); }
  void goTo(int page);

  const QList<EntryPtr>& entries() const { return entries_; }
  EntryPtr current() const;
  int index() const { return index_; }
  int furthest() const { return furthest_; }
  bool swiped() const { return swiped_; }
  const std::optional<WallTemplate>& appliedTemplate() const { return template_; }
  const PreparedWall* wall() const { return wall_.get(); }
  const std::optional<WallGeometry>& geometry() const { return geometry_; }
  // Attempts started since the state was made (for tests and benchmarks).
  int attempts() const { return attempts_; }

  // The screen's hooks. `movePager` moves the page view shown now (false when there is none): by
  // animation for a neighbour page, else by a jump; its page change comes back through onPage.
  std::function<bool(int page, bool animate)> movePager;
  // Jumps the browser's page view to a page, when it has one (a queue emptied by a new photo).
  std::function<void(int page)> jumpBrowser;
  // Called before a page change moves away from the current entry (commits a name being edited).
  std::function<void()> beforePageChange;

  // Test access: a queue of a given shape without generating.
  void _setQueue(QList<EntryPtr> entries, int index, int furthest);

 signals:
  // Something shown changed: entries added or removed, a result applied, the page moved.
  void changed();

 private:
  struct Run;
  EntryPtr makeEntry(const GeneratorSettings& settings, const routes::RouteNameGenerator* names);
  void generate(const EntryPtr& entry, std::shared_ptr<const PreparedWall> wall);
  void attempt(const std::shared_ptr<Run>& run);
  void attempted(const std::shared_ptr<Run>& run, AttemptOutcome outcome);
  void apply(const std::shared_ptr<Run>& run, const GeneratedRoute& result);
  bool holds(const EntryPtr& entry) const;
  platform::async::Scheduler& scheduler() const;

  Services services_;
  core::RandomSource random_;
  QList<EntryPtr> entries_;
  int index_ = 0;
  int furthest_ = 0;
  bool swiped_ = false;
  std::optional<WallTemplate> template_;
  std::shared_ptr<const PreparedWall> wall_;
  std::optional<WallGeometry> geometry_;
  std::optional<Map> templateMap_;
  platform::async::ScopedTimer settingsTimer_;
  bool closed_ = false;
  int attempts_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace dorv::generator
