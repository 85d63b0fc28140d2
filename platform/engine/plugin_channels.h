// Names of the platform services the host registers, in registration order, and of the channels
// on which they answer the application.
#pragma once

#include <array>

namespace dorv::platform::engine {

struct PluginInfo {
  const char* name;
  const char* channel;
};

inline constexpr std::array<PluginInfo, 8> kHostPlugins{{
    {"AudioPlayerPlugin", "plugins.dorv/audio_player"},
    {"DocumentDatabasePlugin", "plugins.dorv/document_database"},
    {"FileSelectorPlugin", "plugins.dorv/file_selector"},
    {"AuthenticationPlugin", "plugins.dorv/authentication"},
    {"BackendCorePlugin", "plugins.dorv/backend_core"},
    {"FileStoragePlugin", "plugins.dorv/file_storage"},
    {"GallerySaverPlugin", "plugins.dorv/gallery_saver"},
    {"UrlLauncherPlugin", "plugins.dorv/url_launcher"},
}};

// Methods answered by every backend plugin (document database, authentication, backend core,
// file storage): "dataDirectory" gives the folder the service keeps its files in.
inline constexpr const char kDataDirectoryMethod[] = "dataDirectory";

}  // namespace dorv::platform::engine
