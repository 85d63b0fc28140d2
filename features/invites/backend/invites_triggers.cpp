/*
 * Removes a meetup's photo file once a change or deletion leaves it unused. The trigger compares
 * the document before and after the write, then asks the database whether another meetup still
 * shows the same path. Whenever that is unclear, the file stays.
 */
#include "features/invites/backend/invites_triggers.h"

#include <QDebug>

#include "core/backend/rule_helpers.h"
#include "features/invites/backend/invites_fields.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/error.h"
#include "platform/docdb/query.h"

namespace dorv::invites {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Query;
using docdb::Value;
using docdb::ValueType;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

void removeUnusedPhoto(const TriggerEvent& event, ServerStore& server) {
  // A newly created document has no earlier state, so it cannot have let go of a photo.
  if (!event.before) return;
  const Map& before = event.before->data;
  const QString path = core::fieldText(before, QStringLiteral("photoPath"));
  // Only a file of the owner's own folder: a document never makes the backend delete another's file.
  if (!isOwnPhotoPath(path, core::fieldText(before, QStringLiteral("ownerId")))) return;
  // The path is unchanged, so the write touched other fields and the photo is still shown.
  if (event.after && core::fieldText(event.after->data, QStringLiteral("photoPath")) == path) return;
  try {
    // One hit is enough to keep the file, hence the limit. The query runs as the backend itself,
    // not as the user whose write set off the trigger.
    const Query referring = Query::collection(QStringLiteral("invites"))
                                .where(QStringLiteral("photoPath"), QStringLiteral("=="), path)
                                .limit(1);
    if (!server.runQuery(Caller::backendService(), referring).documents.empty()) return;
  } catch (const docdb::DocdbError& e) {
    // Kept rather than lost from a meetup that shows it.
    qWarning() << "meetup photo kept, its meetups could not be read:" << e.what();
    return;
  }
  server.removeFiles({path});
}

}  // namespace

void addInvitesTriggers(ServerStore& store) { store.addTrigger(QStringLiteral("invites/{id}"), &removeUnusedPhoto); }

}  // namespace dorv::invites
