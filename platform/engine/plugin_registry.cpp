/*
 * Keeps plugins in a list searched by name, so names come back in the order they were first
 * registered.
 */
#include "platform/engine/plugin_registry.h"

namespace dorv::platform::engine {

void PluginRegistryImpl::registerPlugin(const QString& name, QObject* plugin) {
  for (auto& entry : plugins_) {
    if (entry.first == name) {
      entry.second = plugin;
      return;
    }
  }
  plugins_.append({name, plugin});
}

QObject* PluginRegistryImpl::plugin(const QString& name) const {
  for (const auto& entry : plugins_) {
    // Null once the plugin object is destroyed, though pluginNames() still lists its name.
    if (entry.first == name) return entry.second.data();
  }
  return nullptr;
}

QStringList PluginRegistryImpl::pluginNames() const {
  QStringList names;
  for (const auto& entry : plugins_) names.append(entry.first);
  return names;
}

}  // namespace dorv::platform::engine
