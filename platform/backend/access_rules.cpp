#include "platform/backend/access_rules.h"

#include <QDebug>

namespace dorv::platform::backend {

namespace {

// A rule that throws (reads a missing field, say) refuses, as a failing rule expression does.
template <typename F>
bool judged(F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    qWarning() << "access rule failed:" << e.what();
    return false;
  }
}

QString parentCollection(const QString& documentPath) {
  return documentPath.left(documentPath.lastIndexOf(QLatin1Char('/')));
}

}  // namespace

void AccessRules::allowRead(const QString& documentPattern, ReadRule rule) {
  reads_.append(ReadEntry{PathPattern(documentPattern), std::move(rule)});
}

void AccessRules::allowReadCollection(const QString& collectionPattern, CollectionReadRule rule) {
  collectionReads_.append(CollectionEntry{PathPattern(collectionPattern), std::move(rule)});
  collectionMatches_.clear();
}

const QList<std::pair<qsizetype, PathParams>>& AccessRules::collectionRulesFor(
    const QString& collectionPath) const {
  auto it = collectionMatches_.constFind(collectionPath);
  if (it != collectionMatches_.constEnd()) return it.value();
  if (collectionMatches_.size() > 10000) collectionMatches_.clear();
  QList<std::pair<qsizetype, PathParams>> matches;
  const QStringList segments = collectionPath.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < collectionReads_.size(); ++i)
    if (std::optional<PathParams> params = collectionReads_[i].pattern.match(segments))
      matches.append({i, std::move(*params)});
  return collectionMatches_.insert(collectionPath, std::move(matches)).value();
}

void AccessRules::allowWrite(const QString& documentPattern, WriteRule rule) {
  writes_.append(WriteEntry{PathPattern(documentPattern), std::move(rule)});
}

bool AccessRules::canReadWholeCollection(const Caller& caller, const QString& collectionPath) const {
  if (caller.backend) return true;
  for (const auto& [index, params] : collectionRulesFor(collectionPath))
    if (judged([&] { return collectionReads_[index].rule(caller, params); })) return true;
  return false;
}

bool AccessRules::hasDocumentReadRules(const QString& collectionPath) const {
  const QStringList segments = collectionPath.split(QLatin1Char('/'));
  for (const ReadEntry& e : reads_) {
    QStringList probe = segments;
    probe << QStringLiteral("x");
    if (e.pattern.match(probe)) return true;
  }
  return false;
}

bool AccessRules::canRead(const Caller& caller, const QString& documentPath, const Document* resource,
                          Timestamp time) const {
  if (caller.backend) return true;
  if (canReadWholeCollection(caller, parentCollection(documentPath))) return true;
  const QStringList segments = documentPath.split(QLatin1Char('/'));
  for (const ReadEntry& e : reads_) {
    std::optional<PathParams> params = e.pattern.match(segments);
    if (!params) continue;
    const ReadRequest request{caller, documentPath, *params, resource, time};
    if (judged([&] { return e.rule(request); })) return true;
  }
  return false;
}

bool AccessRules::canWrite(const WriteRequest& request) const {
  if (request.caller.backend) return true;
  const QStringList segments = request.path.split(QLatin1Char('/'));
  for (const WriteEntry& e : writes_) {
    std::optional<PathParams> params = e.pattern.match(segments);
    if (!params) continue;
    WriteRequest withParams{request.caller, request.path,   *params,           request.op, request.before,
                            request.after,  request.time,   request.getBefore, request.getAfter};
    if (judged([&] { return e.rule(withParams); })) return true;
  }
  return false;
}

AccessRules AccessRules::defaults() {
  AccessRules rules;
  rules.allowReadCollection(QStringLiteral("{path=**}"),
                            [](const Caller& caller, const PathParams&) { return caller.signedIn(); });
  auto owner = [](const WriteRequest& r) { return r.caller.signedIn() && r.caller.uid == r.params.value("uid"); };
  rules.allowWrite(QStringLiteral("users/{uid}"), owner);
  rules.allowWrite(QStringLiteral("users/{uid}/{rest=**}"), owner);
  return rules;
}

}  // namespace dorv::platform::backend
