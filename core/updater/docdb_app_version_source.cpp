/*
 * Reads the update document from the document database and converts its fields into the
 * QVariantMap that the update readers take. read() fetches it once and watch() converts each
 * snapshot, both through fieldsOf, so a missing document arrives as no value either way.
 */
#include "core/updater/docdb_app_version_source.h"

#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

namespace dorv::core {

namespace docdb = platform::docdb;

namespace {

// Texts, numbers, booleans and maps as the update readers expect them; other types become
// invalid values (read as "another type" where a text is required).
QVariant toVariant(const docdb::Value& v) {
  switch (v.type()) {
    case docdb::ValueType::Null:
      // A null variant, which appUpdateInfoFrom accepts as an absent version instead of raising
      // MalformedUpdateDocument.
      return QVariant::fromValue(nullptr);
    case docdb::ValueType::Boolean:
      return v.toBool();
    case docdb::ValueType::Integer:
      return v.toInt();
    case docdb::ValueType::Double:
      return v.toDouble();
    case docdb::ValueType::String:
      return v.toString();
    case docdb::ValueType::Map: {
      // Nested maps are converted recursively: `whatsNew` may hold one text per language, and
      // appUpdateInfoFrom recognises that form by the QVariantMap type.
      QVariantMap m;
      for (auto it = v.toMap().cbegin(); it != v.toMap().cend(); ++it) m.insert(it.key(), toVariant(it.value()));
      return m;
    }
    default:
      return QVariant(QMetaType::fromType<QByteArray>(), nullptr);
  }
}

std::optional<QVariantMap> fieldsOf(const docdb::DocumentSnapshot& snapshot) {
  if (!snapshot.exists()) return std::nullopt;
  QVariantMap out;
  const docdb::Map data = snapshot.data();
  for (auto it = data.cbegin(); it != data.cend(); ++it) out.insert(it.key(), toVariant(it.value()));
  return out;
}

}  // namespace

platform::async::Task<std::optional<QVariantMap>> DocdbAppVersionSource::read() {
  co_return fieldsOf(co_await database_->doc(QStringLiteral("config/app_version")).get());
}

platform::async::Stream<std::optional<QVariantMap>> DocdbAppVersionSource::watch() {
  return database_->doc(QStringLiteral("config/app_version")).snapshots().map(fieldsOf);
}

}  // namespace dorv::core
