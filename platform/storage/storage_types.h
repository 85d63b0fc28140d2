// Values of the file storage client: metadata, errors, upload snapshots and list results.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace dorv::platform::storage {

// The error of every storage call: "object-not-found", "unauthorized", "unauthenticated",
// "invalid-argument", "invalid-url", "canceled", "download-size-exceeded", "bucket-not-found",
// "retry-limit-exceeded" (the backend cannot be reached).
class StorageException : public std::runtime_error {
 public:
  StorageException(QString code, const QString& message)
      : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// What an upload sets (empty texts are left unset).
struct SettableMetadata {
  QString contentType;
  QString cacheControl;
  QMap<QString, QString> customMetadata;
};

struct FullMetadata {
  QString bucket;
  QString fullPath;
  QString name;
  qint64 size = 0;
  QString contentType;
  QString cacheControl;
  QMap<QString, QString> customMetadata;
  QDateTime timeCreated;
  QDateTime updated;
  QString md5Hash;
};

enum class TaskState { running, success, canceled, error };

}  // namespace dorv::platform::storage
