// Background upload jobs kept on disk, so that a job the program did not finish (it was closed or
// killed while uploading) goes on at the next start of the same user. Each job has a folder
// <root>/<uid>/<key>/ with job.json (what it needs to finish and how far it got) and copies of the
// files it sends, taken when it starts: the originals may be temporary files of this run.
//
//   StoredUploadJob job = store.add(uid, "route", label, meta, payload, photos);
//   job.progress["stored"] = ...;  store.save(job);   // after each step that must not run twice
//   for (StoredUploadJob& kept : store.jobsOf(uid)) resume(kept);
//   store.remove(job);                                // done, or given up
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace dorv::core {

struct StoredUploadJob {
  QString key;   // the job's folder name
  QString uid;   // whose job it is
  QString kind;  // which task finishes it ("route")
  QString label;
  QVariantMap meta;
  QJsonObject payload;   // what the task needs, in the kind's own form
  QStringList files;     // the copies, in the order given
  QJsonObject progress;  // what is done already, in the kind's own form
  qint64 createdMs = 0;
};

class UploadJobStore {
 public:
  explicit UploadJobStore(QString root);

  // The folder of the program's jobs: upload_jobs/ in the data folder.
  static QString programRoot();

  // Keeps a new job: copies the files into its folder and writes its record. Throws
  // std::runtime_error when the uid cannot name a folder or the copies cannot be made (nothing
  // is left behind then).
  StoredUploadJob add(const QString& uid, const QString& kind, const QString& label, const QVariantMap& meta,
                      const QJsonObject& payload, const QStringList& files);
  // Writes the record again (its progress); false when it cannot be written.
  bool save(const StoredUploadJob& job) const;
  // The user's kept jobs, oldest first; a damaged record is skipped.
  QList<StoredUploadJob> jobsOf(const QString& uid) const;
  // Removes the job's folder with its copies.
  void remove(const StoredUploadJob& job) const;

  // A uid (or key) usable as one folder name: letters, digits, "-" and "_", 1 to 128 of them.
  static bool isSafeName(const QString& name);

 private:
  QString folderOf(const QString& uid, const QString& key) const;
  QString root_;
};

}  // namespace dorv::core
