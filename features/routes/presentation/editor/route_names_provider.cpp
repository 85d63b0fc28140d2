#include "features/routes/presentation/editor/route_names_provider.h"

#include "platform/async/worker.h"

#include <QFile>

#include <stdexcept>

static void initRouteWidgetResources() { Q_INIT_RESOURCE(route_editor_assets); }

namespace dorv::routes::editor {

void ensureRouteWidgetAssets() {
  static const bool loaded = [] {
    initRouteWidgetResources();
    return true;
  }();
  (void)loaded;
}

QString readTextAsset(const QString& path) {
  ensureRouteWidgetAssets();
  static const QString prefix = QStringLiteral("assets/");
  // Only the bundled files are reachable: no path outside the bundle's own folders.
  if (!path.startsWith(prefix) || path.contains(QLatin1String(".."))) throw std::runtime_error("not an asset path");
  QFile file(QStringLiteral(":/dorv/routes/") + path.mid(prefix.size()));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing asset " + path.toStdString());
  return QString::fromUtf8(file.readAll());
}

platform::async::Task<std::shared_ptr<const RouteNameGenerator>> loadRouteNames() {
  // The resources are read on the UI thread; the splitting and gender rules run on a worker.
  const QString adjectives = readTextAsset(kAdjectivesAsset);
  const QString nouns = readTextAsset(kNounsAsset);
  // The task is named before it is awaited: the compiler mishandles a temporary lambda with
  // captures inside a co_await expression (its texts were freed while the worker's copy lived).
  platform::async::Task<RouteNameGenerator> building =
      platform::async::runOnWorker([adjectives, nouns] { return RouteNameGenerator::fromText(adjectives, nouns); });
  RouteNameGenerator built = co_await building;
  co_return std::make_shared<const RouteNameGenerator>(std::move(built));
}

const platform::state::FutureProvider<std::shared_ptr<const RouteNameGenerator>> routeNamesProvider(
    [](platform::state::Ref&) { return loadRouteNames(); });

}  // namespace dorv::routes::editor
