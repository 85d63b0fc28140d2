#include "features/generator/backend/generator_triggers.h"

#include <QDebug>

#include "platform/backend/server_store.h"
#include "platform/docdb/error.h"
#include "platform/docdb/write.h"

namespace dorv::generator {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::Document;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

// The template a route was generated on, when it names one of its own wall.
std::optional<QString> templateOf(const Document& route, const QString& wallId, ServerStore& server) {
  const Value id = route.data.value(QStringLiteral("templateId"));
  if (id.type() != ValueType::String) return std::nullopt;
  const QString templateId = id.toString();
  if (templateId.isEmpty() || templateId.contains(QLatin1Char('/'))) return std::nullopt;
  const QString path = QStringLiteral("wallTemplates/") + templateId;
  const std::optional<Document> tpl = server.get(Caller::backendService(), path);
  // A route on one wall does not count for another wall's template.
  if (!tpl || tpl->data.value(QStringLiteral("wallId")) != Value(wallId)) return std::nullopt;
  return path;
}

void addToCount(ServerStore& server, const QString& path, qint64 by) {
  try {
    const std::optional<Document> tpl = server.get(Caller::backendService(), path);
    if (!tpl) return;
    const Value stored = tpl->data.value(QStringLiteral("routeCount"));
    const qint64 count = stored.type() == ValueType::Integer ? stored.toInt() : 0;
    const qint64 next = std::max<qint64>(0, count + by);
    if (next == count && stored.type() == ValueType::Integer) return;
    server.commit(Caller::backendService(), {Write::update(path, Map{{QStringLiteral("routeCount"), next}})});
  } catch (const docdb::DocdbError& e) {
    qWarning() << "template route count not written:" << e.what();
  }
}

void countTemplateRoutes(const TriggerEvent& event, ServerStore& server) {
  const QString wallId = event.params.value(QStringLiteral("wallId"));
  if (!event.before && event.after) {
    if (const std::optional<QString> path = templateOf(*event.after, wallId, server)) addToCount(server, *path, +1);
  } else if (event.before && !event.after) {
    if (const std::optional<QString> path = templateOf(*event.before, wallId, server)) addToCount(server, *path, -1);
  }
}

}  // namespace

void addGeneratorTriggers(ServerStore& store) {
  store.addTrigger(QStringLiteral("walls/{wallId}/routes/{routeId}"), &countTemplateRoutes);
}

}  // namespace dorv::generator
