/*
 * Looks up and stores the wall and route behind a short link, one document per slug under
 * shortLinks. Reading and merging must agree on the path and on the two id field names.
 */
#include "core/utils/docdb_short_link_store.h"

#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

namespace dorv::core {

namespace docdb = platform::docdb;

platform::async::Task<std::optional<ShortLinkTarget>> DocdbShortLinkStore::read(const QString& slug) {
  // The default source answers from the cache when offline, so a known mapping is still checked.
  const docdb::DocumentSnapshot snapshot = co_await database_->doc(QStringLiteral("shortLinks/") + slug).get();
  if (!snapshot.exists()) co_return std::nullopt;
  const docdb::Map data = snapshot.data();
  co_return ShortLinkTarget{data.value(QStringLiteral("wallId")).toString(),
                            data.value(QStringLiteral("routeId")).toString()};
}

// The coroutine frame holds references to the slug and fields, not copies, so both must stay alive
// until the body has read them.
platform::async::Task<void> DocdbShortLinkStore::merge(const QString& slug, const ShortLinkFields& fields) {
  docdb::Map data;
  data.insert(QStringLiteral("wallId"), fields.wallId);
  data.insert(QStringLiteral("routeId"), fields.routeId);
  data.insert(QStringLiteral("updatedAt"), docdb::Value::serverTimestamp());
  // An absent name or grade is left out of the map instead of being written as null, so the merge
  // has no value to put over a stored one.
  if (fields.routeName) data.insert(QStringLiteral("routeName"), *fields.routeName);
  if (fields.routeGrade) data.insert(QStringLiteral("routeGrade"), *fields.routeGrade);
  co_await database_->doc(QStringLiteral("shortLinks/") + slug).set(data, docdb::SetOptions::mergeAll());
}

}  // namespace dorv::core
