/*
 * Keeps upload jobs as folders on disk, each with copied files and a JSON record. Adding a job
 * makes the folder, copies the files and writes the record last; saving replaces that record, and
 * listing rebuilds jobs from the folders whose record and files are all there. Names are checked
 * before they become part of a path, since both writing and recursive removal build on them. The
 * object holds only its root path, so the disk is the sole state between calls.
 */
#include "core/upload/upload_job_store.h"

#include "platform/device/directories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace dorv::core {

namespace {

constexpr char kRecord[] = "job.json";

// Stores bare file names, since jobsOf rebuilds the paths from the folder it reads. The creation
// time is written as text and must be read back as text; a JSON number would come back empty from
// toString.
QJsonObject toJson(const StoredUploadJob& job) {
  QJsonArray files;
  for (const QString& f : job.files) files.append(QFileInfo(f).fileName());
  return QJsonObject{{"kind", job.kind},
                     {"label", job.label},
                     {"meta", QJsonObject::fromVariantMap(job.meta)},
                     {"payload", job.payload},
                     {"files", files},
                     {"progress", job.progress},
                     {"createdMs", QString::number(job.createdMs)}};
}

}  // namespace

UploadJobStore::UploadJobStore(QString root) : root_(std::move(root)) {}

QString UploadJobStore::programRoot() { return platform::device::dataDirectory() + QStringLiteral("/upload_jobs"); }

// Only ASCII letters, digits, "-" and "_" pass, so neither a separator nor ".." can lead a path
// out of the root.
bool UploadJobStore::isSafeName(const QString& name) {
  if (name.isEmpty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
  });
}

QString UploadJobStore::folderOf(const QString& uid, const QString& key) const {
  return root_ + QLatin1Char('/') + uid + QLatin1Char('/') + key;
}

StoredUploadJob UploadJobStore::add(const QString& uid, const QString& kind, const QString& label,
                                    const QVariantMap& meta, const QJsonObject& payload, const QStringList& files) {
  if (!isSafeName(uid)) throw std::runtime_error("the upload job's user cannot name a folder");
  StoredUploadJob job;
  job.key = QUuid::createUuid().toString(QUuid::Id128);
  job.uid = uid;
  job.kind = kind;
  job.label = label;
  job.meta = meta;
  job.payload = payload;
  job.createdMs = QDateTime::currentMSecsSinceEpoch();
  const QString folder = folderOf(uid, job.key);
  if (!QDir().mkpath(folder)) throw std::runtime_error("the upload job's folder cannot be made");
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QString suffix = QFileInfo(files[i]).suffix();
    // The index keeps equal original names apart: the second file "a/photo.jpg" becomes
    // "file_1.jpg". The suffix is cut to 8 characters.
    const QString copy =
        folder + QStringLiteral("/file_%1").arg(i) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.left(8));
    if (!QFile::copy(files[i], copy)) {
      QDir(folder).removeRecursively();
      throw std::runtime_error(("the file of an upload job cannot be kept: " + files[i]).toStdString());
    }
    job.files.append(copy);
  }
  if (!save(job)) {
    QDir(folder).removeRecursively();
    throw std::runtime_error("the upload job cannot be kept");
  }
  return job;
}

// QSaveFile puts the new content in place only on commit, so a write that fails midway leaves the
// previous record readable.
bool UploadJobStore::save(const StoredUploadJob& job) const {
  if (!isSafeName(job.uid) || !isSafeName(job.key)) return false;
  QSaveFile file(folderOf(job.uid, job.key) + QLatin1Char('/') + QLatin1String(kRecord));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QJsonDocument(toJson(job)).toJson(QJsonDocument::Compact));
  return file.commit();
}

QList<StoredUploadJob> UploadJobStore::jobsOf(const QString& uid) const {
  QList<StoredUploadJob> jobs;
  if (!isSafeName(uid)) return jobs;
  const QDir folder(root_ + QLatin1Char('/') + uid);
  for (const QString& key : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!isSafeName(key)) continue;
    QFile file(folder.filePath(key) + QLatin1Char('/') + QLatin1String(kRecord));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    // Unreadable JSON gives an empty object, so damaged records end here too.
    if (o.value("kind").toString().isEmpty()) continue;
    StoredUploadJob job;
    job.key = key;
    job.uid = uid;
    job.kind = o.value("kind").toString();
    job.label = o.value("label").toString();
    job.meta = o.value("meta").toObject().toVariantMap();
    job.payload = o.value("payload").toObject();
    job.progress = o.value("progress").toObject();
    job.createdMs = o.value("createdMs").toString().toLongLong();
    // One missing or oddly named file keeps the whole job out of the list, but its folder stays on
    // disk.
    bool complete = true;
    for (const QJsonValue& name : o.value("files").toArray()) {
      // Only names inside the job's own folder.
      const QString plain = QFileInfo(name.toString()).fileName();
      const QString path = folder.filePath(key) + QLatin1Char('/') + plain;
      if (plain.isEmpty() || plain != name.toString() || !QFile::exists(path)) complete = false;
      job.files.append(path);
    }
    if (complete) jobs.append(job);
  }
  // Folders are listed by name, which is random, so the creation time has to give the order.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const StoredUploadJob& a, const StoredUploadJob& b) { return a.createdMs < b.createdMs; });
  return jobs;
}

void UploadJobStore::remove(const StoredUploadJob& job) const {
  // An empty key would make the path that of the user's whole folder, and the removal is
  // recursive.
  if (!isSafeName(job.uid) || !isSafeName(job.key)) return;
  QDir(folderOf(job.uid, job.key)).removeRecursively();
}

}  // namespace dorv::core
