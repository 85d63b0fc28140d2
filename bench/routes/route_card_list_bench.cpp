// A wall's route list of 500 route cards scrolled from top to bottom one viewport at a time, each
// step rendered into an image on the offscreen platform. The list is the wall page's own: the
// wall route list (its live query of the wall's routes over the embedded backend with the
// program's registered rules, ordered hardest first so that all 500 load at once) building its
// rows of route cards into the page's lazy list, with the page's estimate and cache extent, at the
// width of a phone (420 px: one column). Every route has a photo of its own, a camera-sized JPEG
// answered from memory through the program's image loader (decoded at the thumbnail's width on
// the worker pool, kept in its memory cache), and holds that the thumbnail zooms onto.
//  - BM_RouteCardList_Scroll: one pass over the 500 cards, signed in (every card watches the
//    climber's record of its route and the favourites). A step is the jump, the wait until every
//    thumbnail asked for has been decoded, and the render; ms_per_frame is the mean step,
//    ms_per_frame_p50 the median, build_ms the jump alone (rows built and laid out), render_ms
//    the render alone; the rest of a step is the wait for the decodes.
//  - BM_RouteCardList_PlainLabels: the reference, the same lazy list of 500 plain labels of the
//    card rows' height, scrolled and rendered the same way.
// Counters: cards_built (rows are built as they come into the cache extent and dropped behind it,
// so this counts every construction), thumbs_decoded (image requests answered, one decode each),
// thumb_MB (the decoded thumbnails the loader's memory cache holds after the pass) and
// rss_delta_MB (the resident size from before the first frame to after the pass; _held_ once the
// allocator has given back what was freed), rss_peak_delta_MB (the most it grew during the pass),
// cards_alive_max (the most cards alive at one step). The allocator's own figures (mallinfo2, over
// every thread's arena): malloc_peak_delta_MB (the most it took from the system more than before
// the pass, sampled after each step), malloc_in_use_peak_delta_MB and malloc_in_use_delta_MB (the
// most in use and what is in use after the pass, more than before), malloc_free_held_MB (freed but
// kept by the allocator after the pass) and malloc_free_held_trimmed_MB (the same after
// malloc_trim).
// Run: build/ci/bench/bench --benchmark_filter=RouteCardList
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <malloc.h>
#include <unistd.h>

#include "core/data/database_provider.h"
#include "bench/support/bench_tokens.h"
#include "bench/support/camera_jpeg.h"
#include "core/backend/register_core_backend.h"
#include "core/moderation/content_shield.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/widgets/network_images.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/moderation/backend/moderation_backend.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/backend/routes_backend.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "features/routes/presentation/widgets/focused_thumb.h"
#include "features/users/backend/users_backend.h"
#include "features/walls/backend/walls_backend.h"
#include "features/walls/presentation/widgets/route_search_controller.h"
#include "features/walls/presentation/widgets/wall_route_list.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/device/http_client.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/lazy_list.h"

using namespace dorv;
using namespace dorv::platform::docdb;

namespace {

constexpr int kRoutes = 500;
constexpr QSize kWindow(420, 800);
constexpr int kPhotos = 12;  // distinct pictures behind the 500 photo addresses
constexpr QSize kPhoto(2000, 1500);
const QString kWallId = QStringLiteral("w1");

// The wall page's lazy list settings.
void likeTheWallPage(platform::ui::LazyList& list) {
  list.setTrailingPadding(96);
  list.setEstimatedItemExtent(140);
  list.setCacheExtent(600);
}

const std::vector<QByteArray>& photos() {
  static const std::vector<QByteArray> jpegs = [] {
    std::vector<QByteArray> out;
    for (int i = 0; i < kPhotos; ++i)
      out.push_back(bench::cameraJpeg(kPhoto.width(), kPhoto.height(), quint32(11 + i)));
    return out;
  }();
  return jpegs;
}

QString photoUrl(int route) { return QStringLiteral("https://photos.bench/routes/%1.jpg").arg(route); }

double residentMB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() < 2 ? 0 : fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024 / 1024;
}

// The most resident memory since the last resetPeakMB() (the kernel's high-water mark).
double peakMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}

// What the allocator has of the system (its arenas and mapped blocks) and what of that is in use,
// summed over every thread's arena.
struct MallocFigures {
  double systemMB = 0;
  double inUseMB = 0;
  double freeHeldMB() const { return systemMB - inUseMB; }
};

MallocFigures mallocFigures() {
  const struct mallinfo2 m = mallinfo2();
  const double mb = 1024.0 * 1024.0;
  return {double(m.arena + m.hblkhd) / mb, double(m.uordblks + m.hblkhd) / mb};
}

void resetPeakMB() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// One round of what the application's event loop does. Outside a running loop processEvents()
// never deletes what was deleteLater()'d (the rows the lazy list drops), so that is done here.
void pumpEvents(int maxMs = 0) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool runUntil(const std::function<bool()>& done, int limitMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    pumpEvents(5);
  }
  return true;
}

using bench::BenchTokens;

// The program's image loader over photos answered from memory, counting the loads still running
// and remembering every address and width asked for (to sum what the memory cache keeps).
class BenchImages final : public core::ImageLoader {
 public:
  BenchImages() {
    http_.handler = [](const platform::device::HttpRequest& request) {
      const QString path = request.url.path();
      const int route = path.section('/', -1).section('.', 0, 0).toInt();
      return platform::device::HttpResponse{200, {}, photos()[size_t(route % kPhotos)]};
    };
  }
  platform::async::Task<QImage> load(const QUrl& url, int decodeWidth) override {
    asked_.insert(qMakePair(url.toString(), decodeWidth));
    ++running_;
    try {
      QImage image = co_await loader_.load(url, decodeWidth);
      --running_;
      co_return image;
    } catch (...) {
      --running_;
      throw;
    }
  }
  void evict(const QUrl& url) override { loader_.evict(url); }

  int running() const { return running_; }
  int decodes() const { return int(http_.requests.size()); }
  double cachedMB() const {
    qint64 bytes = 0;
    for (const auto& [url, width] : asked_)
      if (const std::optional<QImage> image = loader_.cached(QUrl(url), width)) bytes += image->sizeInBytes();
    return double(bytes) / 1024 / 1024;
  }

 private:
  platform::device::FakeHttpClient http_;
  platform::device::NetworkImageLoader loader_{http_, nullptr};
  QSet<QPair<QString, int>> asked_;
  int running_ = 0;
};

// The server with the program's rules and triggers, the wall and its 500 routes, and alice's
// client signed in to it.
struct RoutesWorld {
  QTemporaryDir dir;
  std::unique_ptr<platform::backend::InProcessServer> server;
  BenchTokens tokens{"alice"};
  std::unique_ptr<platform::backend::InProcessTransport> transport;
  std::unique_ptr<Database> db;

  RoutesWorld() {
    core::registerCoreBackend();
    users::registerUsersBackend();
    moderation::registerModerationBackend();
    walls::registerWallsBackend();
    routes::registerRoutesBackend();
    auto store = std::make_unique<platform::backend::ServerStore>(dir.filePath("server.db"),
                                                                  platform::backend::BackendRegistry::accessRules());
    platform::backend::BackendRegistry::addTriggersTo(*store);
    const auto commit = [&](const QList<Write>& writes) {
      store->commit(platform::backend::Caller::backendService(), writes);
    };
    commit({Write::set("walls/" + kWallId, Map{{"name", "Boulder Bar"},
                                               {"creatorId", "setter"},
                                               {"hidden", false},
                                               {"location", "Bratislava"},
                                               {"routeCount", kRoutes}})});
    const QStringList grades = {"5+", "6A", "6A+", "6B", "6B+", "6C", "7A", "7A+"};
    const QStringList tags = {"crimp", "sloper", "pinch", "dyno", "slab", "overhang"};
    QRandomGenerator random(5);
    QList<Write> batch;
    for (int i = 0; i < kRoutes; ++i) {
      // Holds gathered in a patch of the photo, of a different size and place for each route, so
      // that the thumbnails zoom by different amounts.
      const double spread = 0.08 + 0.5 * random.generateDouble();
      const double left = (1 - spread) * random.generateDouble(), top = (1 - spread) * random.generateDouble();
      Array points;
      for (int k = 0; k < 8; ++k)
        points.append(Map{{"x", left + spread * random.generateDouble()},
                          {"y", top + spread * random.generateDouble()},
                          {"type", k == 0   ? "start"
                                   : k == 7 ? "top"
                                            : "hand"},
                          {"size", "medium"},
                          {"photoIndex", 0}});
      batch << Write::set(QStringLiteral("walls/%1/routes/r%2").arg(kWallId).arg(i, 3, 10, QChar('0')),
                          Map{{"wallId", kWallId},
                              {"name", QStringLiteral("Route %1").arg(i)},
                              {"grade", grades[i % grades.size()]},
                              {"creatorId", QStringLiteral("setter%1").arg(i % 7)},
                              {"creatorName", QStringLiteral("Setter %1").arg(i % 7)},
                              {"coAuthorIds", Array{QStringLiteral("co%1").arg(i % 5)}},
                              {"coAuthorNames", Array{QStringLiteral("Jana %1").arg(i % 5)}},
                              {"tags", Array{tags[i % tags.size()], tags[(i + 2) % tags.size()]}},
                              {"allFeet", i % 3 == 0},
                              {"noMatching", i % 4 == 0},
                              {"hidden", false},
                              {"imageUrls", Array{photoUrl(i)}},
                              {"points", points},
                              {"createdAt", Timestamp::fromMicros(1'700'000'000'000'000 + qint64(i) * 60'000'000)}});
      if (batch.size() == kMaxBatchWrites || i == kRoutes - 1) {
        commit(batch);
        batch.clear();
      }
    }
    server = std::make_unique<platform::backend::InProcessServer>(
        std::move(store), [](const QString& token) -> std::optional<platform::backend::Caller> {
          return platform::backend::Caller::user(token.mid(6));
        });
    transport = std::make_unique<platform::backend::InProcessTransport>(*server);
    DatabaseSettings s;
    s.cacheFile = dir.filePath("alice.cache");
    s.transport = transport.get();
    s.tokenSource = &tokens;
    db = std::make_unique<Database>(s);
  }
};

struct PassFigures {
  int frames = 0;
  double totalMs = 0;
  double buildMs = 0;
  double renderMs = 0;
  std::vector<double> frameMs;
  int cardsAliveMax = 0;
  MallocFigures mallocPeak;  // the most of each figure at the end of a step
};

// From the top to the end of the list, one viewport per step; each step waits for the thumbnails
// it asked for (`busy`) and is rendered.
PassFigures scrollThrough(QWidget& window, platform::ui::LazyList& list, const std::function<bool()>& busy) {
  PassFigures f;
  QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
  const auto step = [&](double to) {
    QElapsedTimer t;
    t.start();
    list.jumpTo(to);  // builds and lays out the rows that come into the cache extent
    f.buildMs += double(t.nsecsElapsed()) / 1e6;
    // At least one round of events: layouts, posted refreshes and frame callbacks.
    do {
      pumpEvents();
    } while (busy() && t.elapsed() < 20000);
    QElapsedTimer r;
    r.start();
    window.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
    f.renderMs += double(r.nsecsElapsed()) / 1e6;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    f.frameMs.push_back(ms);
    f.cardsAliveMax = std::max(f.cardsAliveMax, int(window.findChildren<routes::RouteCard*>().size()));
    const MallocFigures m = mallocFigures();
    f.mallocPeak.systemMB = std::max(f.mallocPeak.systemMB, m.systemMB);
    f.mallocPeak.inUseMB = std::max(f.mallocPeak.inUseMB, m.inUseMB);
    f.totalMs += ms;
    ++f.frames;
  };
  step(0);
  // The end moves while rows are measured; the pass ends once the last item is built at the end.
  while (f.frames < 5000) {
    const bool atEnd = list.position() >= list.maxPosition() - 0.5;
    if (atEnd && list.lastBuiltIndex() == list.itemCount() - 1) break;
    step(std::min(list.position() + list.viewportExtent(), list.maxPosition()));
  }
  return f;
}

void report(benchmark::State& state, PassFigures f) {
  std::sort(f.frameMs.begin(), f.frameMs.end());
  state.counters["frames"] = f.frames;
  state.counters["ms_per_frame"] = f.totalMs / std::max(1, f.frames);
  state.counters["ms_per_frame_p50"] = f.frameMs.empty() ? 0 : f.frameMs[f.frameMs.size() / 2];
  state.counters["ms_frame_max"] = f.frameMs.empty() ? 0 : f.frameMs.back();
  state.counters["build_ms"] = f.buildMs / std::max(1, f.frames);
  state.counters["render_ms"] = f.renderMs / std::max(1, f.frames);
}

int cardsIn(QWidget* widget) { return widget ? int(widget->findChildren<routes::RouteCard*>().size()) : 0; }

void BM_RouteCardList_Scroll(benchmark::State& state) {
  const std::vector<QByteArray>& jpegs = photos();
  benchmark::DoNotOptimize(jpegs.data());
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<RoutesWorld>();
    auto images = std::make_shared<BenchImages>();
    // The photo shapes are remembered for the whole run; each pass starts from none.
    routes::FocusedThumb::aspects().clear();
    auth::AccountsBackend accounts;
    auth::AppUser alice;
    alice.uid = "alice";
    platform::device::MemoryPreferencesStore prefs;
    auto scope = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            auth::accountsBackendProvider.overrideWithValue(&accounts),
            core::databaseProvider.overrideWithValue(world->db.get()),
            auth::authStateProvider.overrideWith([alice](platform::state::Ref&) {
              return platform::async::Stream<std::optional<auth::AppUser>>::value(alice);
            }),
            moderation::contentShieldProvider.overrideWithValue(core::ContentShield()),
            core::sharedPreferencesProvider.overrideWithValue(&prefs),
            core::imageLoaderProvider.overrideWithValue(std::static_pointer_cast<core::ImageLoader>(images))}));
    // The page: its lazy list, its search controller and its route list, wired as the wall page
    // wires them (without the page's own header item above the list's items).
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new platform::ui::LazyList;
    likeTheWallPage(*scroll);
    column->addWidget(scroll);
    auto* controller = new walls::RouteSearchController(page);
    walls::WallEntity wall;
    wall.id = kWallId;
    wall.name = QStringLiteral("Boulder Bar");
    scope->resize(kWindow);
    scope->setChild(page);
    scope->show();
    auto* list = new walls::WallRouteList(page, kWallId, wall, std::nullopt, std::nullopt, controller);
    int cardsBuilt = 0;
    QObject::connect(scroll, &platform::ui::LazyList::itemBuilt, scroll,
                     [&](int, QWidget* w) { cardsBuilt += cardsIn(w); });
    QObject::connect(scroll, &platform::ui::Scrollable::scrollNotification, controller,
                     [controller](const platform::ui::ScrollNotification& n) { controller->onScroll(n); });
    const auto syncItems = [scroll, list] {
      const int count = int(list->items().size());
      const int first = scroll->firstBuiltIndex();
      const int last = scroll->lastBuiltIndex();
      scroll->setItemCount(count);
      for (int i = std::max(0, first); first >= 0 && i <= std::min(last, count - 1); ++i) scroll->refreshItem(i);
    };
    QObject::connect(list, &walls::WallRouteList::itemsChanged, scroll, syncItems);
    scroll->setBuilder([list](int index) { return list->buildItem(index); });
    syncItems();
    list->setSortMode(walls::SortMode::hardest);
    if (!runUntil([&] { return list->shownRouteIds().size() == kRoutes; })) {
      state.SkipWithError("the wall's 500 routes never showed");
      return;
    }
    const double rssBefore = residentMB();
    const MallocFigures mallocBefore = mallocFigures();
    resetPeakMB();
    state.ResumeTiming();

    const PassFigures f = scrollThrough(*scope, *scroll, [&] { return images->running() > 0; });

    state.PauseTiming();
    state.counters["rss_peak_delta_MB"] = peakMB() - rssBefore;
    report(state, f);
    state.counters["cards_built"] = cardsBuilt;
    state.counters["cards_alive_max"] = f.cardsAliveMax;
    state.counters["thumbs_decoded"] = images->decodes();
    state.counters["thumb_MB"] = images->cachedMB();
    state.counters["rss_delta_MB"] = residentMB() - rssBefore;
    // What the allocator keeps of memory already freed (the decoders' full-size scratch on the
    // worker threads) is given back first: what is left is held.
    const MallocFigures mallocAfter = mallocFigures();
    state.counters["malloc_peak_delta_MB"] = f.mallocPeak.systemMB - mallocBefore.systemMB;
    state.counters["malloc_in_use_peak_delta_MB"] = f.mallocPeak.inUseMB - mallocBefore.inUseMB;
    state.counters["malloc_in_use_delta_MB"] = mallocAfter.inUseMB - mallocBefore.inUseMB;
    state.counters["malloc_free_held_MB"] = mallocAfter.freeHeldMB();
    malloc_trim(0);
    state.counters["rss_delta_held_MB"] = residentMB() - rssBefore;
    state.counters["malloc_free_held_trimmed_MB"] = mallocFigures().freeHeldMB();
    state.counters["rows"] = list->rowCount();
    scope.reset();
    images.reset();
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RouteCardList_Scroll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The height of a card's row on the wall page: the card's own height at the row's width (the page
// insets rows by its side padding) and nothing else, the cards keep their gap below themselves.
int cardRowHeight() {
  routes::RouteCardInput in;
  in.wallId = kWallId;
  in.routeId = QStringLiteral("r000");
  in.name = QStringLiteral("Route 0");
  in.grade = QStringLiteral("6A");
  in.creatorId = QStringLiteral("setter0");
  in.creatorName = QStringLiteral("Setter 0");
  in.coAuthorIds = {QStringLiteral("co0")};
  in.coAuthorNames = {QStringLiteral("Jana 0")};
  in.tags = {QStringLiteral("crimp"), QStringLiteral("pinch")};
  in.allFeet = true;
  in.noMatching = true;
  routes::RouteCard card(in);
  const int width = kWindow.width() - 2 * int(walls::wallSide(double(kWindow.width())));
  return card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height();
}

void BM_RouteCardList_PlainLabels(benchmark::State& state) {
  const int rowHeight = cardRowHeight();
  for (auto _ : state) {
    state.PauseTiming();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new platform::ui::LazyList;
    likeTheWallPage(*scroll);
    column->addWidget(scroll);
    int built = 0;
    QObject::connect(scroll, &platform::ui::LazyList::itemBuilt, scroll, [&](int, QWidget*) { ++built; });
    scroll->setBuilder([rowHeight](int index) {
      auto* label = new QLabel(QStringLiteral("Route %1 · 6A").arg(index));
      label->setFixedHeight(rowHeight);
      return label;
    });
    scroll->setItemCount(kRoutes);
    window.resize(kWindow);
    window.show();
    runUntil([&] { return built > 0; });
    const double rssBefore = residentMB();
    state.ResumeTiming();

    const PassFigures f = scrollThrough(window, *scroll, [] { return false; });

    state.PauseTiming();
    report(state, f);
    state.counters["rows_built"] = built;
    state.counters["row_px"] = rowHeight;
    state.counters["rss_delta_MB"] = residentMB() - rssBefore;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RouteCardList_PlainLabels)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
