// The host's registry of named platform services.
#pragma once

#include <QList>
#include <QPointer>
#include <QPair>

#include "platform/engine/engine_api.h"

namespace dorv::platform::engine {

class PluginRegistryImpl final : public PluginRegistry {
 public:
  // A second registration under a taken name replaces the first and keeps its place.
  void registerPlugin(const QString& name, QObject* plugin) override;
  QObject* plugin(const QString& name) const override;
  QStringList pluginNames() const override;

 private:
  QList<QPair<QString, QPointer<QObject>>> plugins_;
};

}  // namespace dorv::platform::engine
