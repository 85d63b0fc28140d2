// The route-name generator built from the two word-list assets on a background worker; built once
// and kept while the container lives.
#pragma once

#include "features/routes/domain/route_name_generator.h"
#include "platform/async/task.h"
#include "platform/state/future_provider.h"

#include <QString>

#include <memory>

namespace dorv::routes::editor {

inline const QString kAdjectivesAsset = QStringLiteral("assets/generator/pridavne_mena.txt");
inline const QString kNounsAsset = QStringLiteral("assets/generator/podstatne_mena.txt");

// Registers the resources the route widgets bundle (icons, word lists); idempotent.
void ensureRouteWidgetAssets();

// The whole UTF-8 text of a bundled asset, by its path under "assets/"; throws when it is missing.
QString readTextAsset(const QString& path);

// Loads both assets and builds the generator off the UI thread.
platform::async::Task<std::shared_ptr<const RouteNameGenerator>> loadRouteNames();

extern const platform::state::FutureProvider<std::shared_ptr<const RouteNameGenerator>> routeNamesProvider;

}  // namespace dorv::routes::editor
