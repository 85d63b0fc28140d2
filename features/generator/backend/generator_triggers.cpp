/*
 * Keeps templates, routes and photo files in step after a document has changed. A route that
 * appears or disappears moves the count of the template it names, a deleted template gives up its
 * photo, and a deleted wall takes its templates and their photo folder with it. The handlers tell
 * a create from a delete by which of before and after is present, and they act as the backend
 * service and not as the user who made the change. Database errors caught on the way are logged
 * and not passed on.
 */
#include "features/generator/backend/generator_triggers.h"

#include <QDebug>

#include "features/generator/backend/template_photo_url.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/error.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"

namespace dorv::generator {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Query;
using docdb::Value;
using docdb::ValueType;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::Document;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

// The most deletes put into one commit: 1200 templates go in three commits of 500, 500 and 200.
constexpr qsizetype kMaxBatch = 500;

// The template a route was generated on, when it names one of its own wall.
std::optional<QString> templateOf(const Document& route, const QString& wallId, ServerStore& server) {
  // The id comes from the route document, so it is taken only as a string of one path segment;
  // otherwise the joined path could name something other than a template.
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
    // The template may be gone by now, for instance when a route outlives it; then there is
    // nothing to count.
    if (!tpl) return;
    const Value stored = tpl->data.value(QStringLiteral("routeCount"));
    // A count that is missing or not an integer is read as zero, and the sum is kept from going
    // below zero.
    const qint64 count = stored.type() == ValueType::Integer ? stored.toInt() : 0;
    const qint64 next = std::max<qint64>(0, count + by);
    // An unchanged count is written only to repair its form. A stored 0 lowered by one stays 0 and
    // needs no write, while a missing count is set to 0.
    if (next == count && stored.type() == ValueType::Integer) return;
    server.commit(Caller::backendService(), {Write::update(path, Map{{QStringLiteral("routeCount"), next}})});
  } catch (const docdb::DocdbError& e) {
    qWarning() << "template route count not written:" << e.what();
  }
}

void countTemplateRoutes(const TriggerEvent& event, ServerStore& server) {
  const QString wallId = event.params.value(QStringLiteral("wallId"));
  // Only the appearance and the disappearance of a route count; an edit has both documents and
  // changes nothing.
  if (!event.before && event.after) {
    if (const std::optional<QString> path = templateOf(*event.after, wallId, server)) addToCount(server, *path, +1);
  } else if (event.before && !event.after) {
    if (const std::optional<QString> path = templateOf(*event.before, wallId, server)) addToCount(server, *path, -1);
  }
}

// Removes a deleted template's photo, unless a route of its wall still shows it.
void removeTemplatePhoto(const TriggerEvent& event, ServerStore& server) {
  if (!event.before || event.after) return;
  const Map& data = event.before->data;
  const Value wallId = data.value(QStringLiteral("wallId"));
  const Value photoUrl = data.value(QStringLiteral("photoUrl"));
  if (wallId.type() != ValueType::String || photoUrl.type() != ValueType::String) return;
  const std::optional<QString> path = templatePhotoPath(photoUrl.toString(), wallId.toString());
  // An address outside the wall's template folder gives no path, so this trigger removes no file
  // from elsewhere.
  if (!path) return;
  try {
    // Compares the complete address with the entries of imageUrls. One match is enough to keep the
    // file, hence the limit of one.
    const Query showing = Query::collection(QStringLiteral("walls/") + wallId.toString() + QStringLiteral("/routes"))
                              .where(QStringLiteral("imageUrls"), QStringLiteral("array-contains"), photoUrl)
                              .limit(1);
    if (!server.runQuery(Caller::backendService(), showing).documents.empty()) return;
  } catch (const docdb::DocdbError& e) {
    // Kept rather than lost from a route that shows it.
    qWarning() << "template photo kept, its routes could not be read:" << e.what();
    return;
  }
  server.removeFiles({*path});
}

// A deleted wall takes its templates along, and every file of its template photo folder.
void removeWallTemplates(const TriggerEvent& event, ServerStore& server) {
  if (!event.before || event.after) return;
  const QString wallId = event.params.value(QStringLiteral("wallId"));
  try {
    // The templates are found by their wallId field, because they live in a collection of their
    // own and not below the wall.
    const std::vector<Document> templates =
        server
            .runQuery(Caller::backendService(), Query::collection(QStringLiteral("wallTemplates"))
                                                    .where(QStringLiteral("wallId"), QStringLiteral("=="), wallId))
            .documents;
    QList<Write> deletes;
    for (const Document& tpl : templates) {
      deletes.append(Write::remove(tpl.path));
      if (deletes.size() == kMaxBatch) {
        server.commit(Caller::backendService(), deletes);
        deletes.clear();
      }
    }
    // The rest below a full batch. When the number is an exact multiple of 500 the list is empty
    // here and no commit is sent.
    if (!deletes.isEmpty()) server.commit(Caller::backendService(), deletes);
  } catch (const docdb::DocdbError& e) {
    qWarning() << "templates of a deleted wall not removed:" << e.what();
  }
  // Stands after the try block, so the folder is cleared even when removing the templates failed.
  // The first list names single files, the second whole folders.
  server.removeFiles({}, {templatePhotoFolder(wallId)});
}

}  // namespace

void addGeneratorTriggers(ServerStore& store) {
  store.addTrigger(QStringLiteral("walls/{wallId}/routes/{routeId}"), &countTemplateRoutes);
  store.addTrigger(QStringLiteral("wallTemplates/{templateId}"), &removeTemplatePhoto);
  store.addTrigger(QStringLiteral("walls/{wallId}"), &removeWallTemplates);
}

}  // namespace dorv::generator
