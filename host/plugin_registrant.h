// Registers the platform services with the engine, in a fixed order, each answering on its
// own channel.
#pragma once

class QObject;
class QString;

namespace dorv::platform::engine {
class PluginRegistry;
class ChannelMessenger;
}  // namespace dorv::platform::engine

namespace dorv::host {

// Creates the eight plugins as children of `owner`, registers each under its name and sets up
// its channel receiver. `dataDirectory` is where the backend services keep their files;
// `moduleFolder` holds the host's modules that are loaded on first use (the audio check), by
// default the data folder beside the program.
void RegisterAllPlugins(platform::engine::PluginRegistry& registry, platform::engine::ChannelMessenger& messenger,
                        QObject* owner, const QString& dataDirectory, const QString& moduleFolder = {});

// The data folder: DORV_DATA_DIR when set, else the platform's application-data folder.
QString ResolveDataDirectory();

}  // namespace dorv::host
