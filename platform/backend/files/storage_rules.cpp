/*
 * Judges requests to the file storage by rules registered per top folder, the first segment of a
 * path. The rules of a folder are alternatives: they are asked in the order they were added and
 * the first yes decides, while one that throws is logged and counts as a no. A guarded folder has
 * a single download rule, which takes the place of its read rules instead of adding to them. Rules
 * reach documents through the request, whose accessors throw when it was given no source, and the
 * loops here turn that into a no.
 */
#include "platform/backend/files/storage_rules.h"

#include <QDebug>
#include <stdexcept>

namespace dorv::platform::backend::files {

bool mayRead(const RequestUid& uid, const QString& path) {
  return uid.has_value() && !uid->isEmpty() && !path.isNull();
}

const std::optional<docdb::Document>& StorageRequest::get(const QString& documentPath) const {
  if (!documents) throw std::logic_error("this storage rule needs documents, but none can be read here");
  // The reference points into the RuleLookups object, so a rule must not keep it longer than that
  // object lives.
  return documents->get(documentPath);
}

bool StorageRequest::mayReadDocument(const QString& documentPath) const {
  // Both the pointer and the function behind it can be empty, and either case must stop before the
  // call.
  if (!documentReads || !*documentReads)
    throw std::logic_error("this storage rule needs the document rules, but none can be asked here");
  return (*documentReads)(uid, documentPath);
}

void StorageRules::allowWrite(const QString& topFolder, WriteRule rule) { writes_[topFolder].append(std::move(rule)); }

void StorageRules::allowRead(const QString& topFolder, ReadRule rule) { reads_[topFolder].append(std::move(rule)); }

bool StorageRules::mayRead(const StorageRequest& request) const {
  // The files:: prefix is needed: inside the class the plain name finds the member, which takes a
  // whole request.
  if (!files::mayRead(request.uid, request.path)) return false;
  // Lists of the whole storage or of a top folder would name every wall and user with files.
  if (request.op == StorageOp::List && request.segments.size() < 2) return false;
  // value(0) gives an empty string for an empty list, where first() would need at least one
  // segment.
  const auto rules = reads_.constFind(request.segments.value(0));
  if (rules == reads_.constEnd()) return true;
  for (const ReadRule& rule : *rules) {
    try {
      if (rule(request)) return true;
    } catch (const std::exception& e) {
      qWarning() << "storage read rule failed:" << e.what();
    }
  }
  return false;
}

bool StorageRules::allows(const StorageRequest& request) const {
  if (request.uid.isEmpty()) return false;
  // Every write names an object inside a folder: "users/{uid}" itself is not writable.
  if (request.segments.size() < 2) return false;
  const auto rules = writes_.constFind(request.segments.first());
  if (rules == writes_.constEnd()) return false;
  for (const WriteRule& rule : *rules) {
    try {
      if (rule(request)) return true;
    } catch (const std::exception& e) {
      qWarning() << "storage rule failed:" << e.what();
    }
  }
  return false;
}

bool StorageRules::mayWrite(const RequestUid& uid, const QString& path) const {
  if (!uid) return false;
  // No uploader and no documents are passed, so a rule that asks for a document throws and does
  // not allow the write.
  return allows(StorageRequest{*uid, path, path.split(QLatin1Char('/')), StorageOp::Upload, std::nullopt, nullptr});
}

bool StorageRules::hasRulesFor(const QString& path) const {
  return writes_.contains(path.section(QLatin1Char('/'), 0, 0));
}

bool StorageRules::hasReadRulesFor(const QString& path) const {
  return reads_.contains(path.section(QLatin1Char('/'), 0, 0));
}

void StorageRules::guardDownloads(const QString& topFolder, ReadRule rule) {
  // A second call for the same folder replaces the earlier rule, unlike allowWrite and allowRead,
  // which append.
  guardedDownloads_.insert(topFolder, std::move(rule));
}

bool StorageRules::mayDownload(const StorageRequest& request) const {
  const auto guard = guardedDownloads_.constFind(request.segments.value(0));
  // A stored but empty rule still marks the folder as guarded for guardsDownloads, while the read
  // rules do the judging.
  if (guard == guardedDownloads_.constEnd() || !*guard) return mayRead(request);
  if (!files::mayRead(request.uid, request.path) || request.segments.size() < 2) return false;
  try {
    return (*guard)(request);
  } catch (const std::exception& e) {
    qWarning() << "storage download rule failed:" << e.what();
  }
  return false;
}

bool StorageRules::guardsDownloads(const QString& path) const {
  return guardedDownloads_.contains(path.section(QLatin1Char('/'), 0, 0));
}

StorageRules::WriteRule StorageRules::ownFolder() {
  // For the user u1, "users/u1/a.jpg" has three segments and passes, but "users/u1" has two and
  // does not.
  return [](const StorageRequest& r) { return r.segments.size() >= 3 && r.segments.at(1) == r.uid; };
}

StorageRules::ReadRule StorageRules::ownFolderRead() {
  // Two segments are enough here, so that a user can list "users/u1" itself.
  return [](const StorageRequest& r) { return r.segments.size() >= 2 && r.segments.at(1) == r.uid; };
}

StorageRules StorageRules::defaults() {
  StorageRules rules;
  rules.allowWrite(QStringLiteral("users"), ownFolder());
  rules.allowRead(QStringLiteral("users"), ownFolderRead());
  return rules;
}

}  // namespace dorv::platform::backend::files
