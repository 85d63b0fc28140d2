/*
 * Keeps preferences as one JSON object in memory and answers reads from it. open() fills the
 * object from the file once; after that each setter changes the object first and then has save()
 * write all of it. An empty path marks a store that is never written.
 */
#include "core/platform/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <stdexcept>

namespace dorv::core {

std::shared_ptr<JsonPreferencesStore> JsonPreferencesStore::inMemory() {
  // The constructor is private, so std::make_shared cannot reach it.
  return std::shared_ptr<JsonPreferencesStore>(new JsonPreferencesStore(QString()));
}

std::shared_ptr<JsonPreferencesStore> JsonPreferencesStore::open(const QString& filePath) {
  const QFileInfo info(filePath);
  if (!QDir().mkpath(info.absolutePath()))
    throw std::runtime_error(QStringLiteral("cannot create the folder %1").arg(info.absolutePath()).toStdString());
  std::shared_ptr<JsonPreferencesStore> store(new JsonPreferencesStore(info.absoluteFilePath()));
  QFile file(info.absoluteFilePath());
  // A missing file is a normal first start; save() creates it on the first change.
  if (!file.exists()) return store;
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("cannot read %1: %2").arg(info.absoluteFilePath(), file.errorString()).toStdString());
  const QByteArray bytes = file.readAll();
  file.close();
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    // A torn or foreign file must not stop the program: keep it for inspection, start empty.
    const QString aside = info.absoluteFilePath() + QStringLiteral(".corrupt");
    // QFile::rename() does not overwrite, so an earlier copy has to go first. Only the latest one
    // is kept.
    QFile::remove(aside);
    QFile::rename(info.absoluteFilePath(), aside);
    return store;
  }
  store->values_ = document.object();
  return store;
}

std::optional<QString> JsonPreferencesStore::getString(const QString& key) const {
  const QJsonValue v = values_.value(key);
  // A value of another type counts as missing, so callers can fall back to their default.
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<bool> JsonPreferencesStore::getBool(const QString& key) const {
  const QJsonValue v = values_.value(key);
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

std::optional<qint64> JsonPreferencesStore::getInt(const QString& key) const {
  const QJsonValue v = values_.value(key);
  // JSON has a single number type, so isDouble() also holds for the integers written by setInt().
  if (!v.isDouble()) return std::nullopt;
  return v.toInteger();
}

void JsonPreferencesStore::setString(const QString& key, const QString& value) {
  values_.insert(key, value);
  save();
}

void JsonPreferencesStore::setBool(const QString& key, bool value) {
  values_.insert(key, value);
  save();
}

void JsonPreferencesStore::setInt(const QString& key, qint64 value) {
  values_.insert(key, value);
  save();
}

void JsonPreferencesStore::remove(const QString& key) {
  // Avoids rewriting the file when nothing changes.
  if (!values_.contains(key)) return;
  values_.remove(key);
  save();
}

void JsonPreferencesStore::save() {
  if (filePath_.isEmpty()) return;
  // Replaced as a whole, so that a crash leaves the old or the new file, never a mix.
  QSaveFile file(filePath_);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(values_).toJson(QJsonDocument::Compact));
  // The bytes go to a temporary file until commit() renames it over the old one. On failure the
  // values remain in memory.
  file.commit();
}

}  // namespace dorv::core
