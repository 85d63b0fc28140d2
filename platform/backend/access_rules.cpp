/*
 * Decides who may read and write which paths, from lists of patterns with a rule each. Rules only
 * ever allow: when none says yes, the answer is no, and the backend itself skips them all. A
 * document read asks the collection rules first and the document rules after them. A write is
 * judged only by the narrowest patterns that match. Collection matches are cached per path, so
 * adding a collection rule has to empty that cache.
 */
#include "platform/backend/access_rules.h"

#include <vector>

#include <QDebug>
#include <stdexcept>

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

// "users/a/blocks/b" gives "users/a/blocks".
QString parentCollection(const QString& documentPath) {
  return documentPath.left(documentPath.lastIndexOf(QLatin1Char('/')));
}

}  // namespace

const std::optional<Document>& ReadRequest::get(const QString& documentPath) const {
  // Thrown from inside a rule, this is caught by `judged` and counts as a refusal.
  if (!lookups) throw std::logic_error("this read rule needs other documents, but none can be read here");
  return lookups->get(documentPath);
}

// The pointers lead into the request's batch and are valid only as long as it is. A write without
// a batch gives an empty list.
QList<const BatchWrite*> WriteRequest::batchWritesTo(const PathPattern& documentPattern) const {
  QList<const BatchWrite*> matching;
  if (!batch) return matching;
  for (const BatchWrite& w : *batch)
    if (documentPattern.match(w.segments)) matching.append(&w);
  return matching;
}

void AccessRules::allowRead(const QString& documentPattern, ReadRule rule) {
  reads_.append(ReadEntry{PathPattern(documentPattern), std::move(rule)});
}

void AccessRules::allowReadCollection(const QString& collectionPattern, CollectionReadRule rule) {
  collectionReads_.append(CollectionEntry{PathPattern(collectionPattern), std::move(rule)});
  // Paths already looked up would otherwise keep their old matches and never see the new rule.
  collectionMatches_.clear();
}

// Gives the indexes of the matching rules in the order they were added, with the values each
// pattern took from the path. Paths that match nothing are cached too, as an empty list. The
// reference points into the cache, so use it before the next change to it.
const QList<std::pair<qsizetype, PathParams>>& AccessRules::collectionRulesFor(const QString& collectionPath) const {
  auto it = collectionMatches_.constFind(collectionPath);
  if (it != collectionMatches_.constEnd()) return it.value();
  // Bounds the cache, since callers may ask for endless different paths. At 10000 entries one more
  // is still added; the next new path finds 10001, empties the cache and starts again with one.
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

void AccessRules::keepPrivate(const QString& collectionPattern) { private_.append(PathPattern(collectionPattern)); }

bool AccessRules::isPrivate(const QString& collectionPath) const {
  if (private_.isEmpty()) return false;
  const QStringList segments = collectionPath.split(QLatin1Char('/'));
  for (const PathPattern& p : private_)
    if (p.match(segments)) return true;
  return false;
}

bool AccessRules::canReadWholeCollection(const Caller& caller, const QString& collectionPath) const {
  if (caller.backend) return true;
  const bool privateCollection = isPrivate(collectionPath);
  for (const auto& [index, params] : collectionRulesFor(collectionPath)) {
    const CollectionEntry& entry = collectionReads_[index];
    // Marking a collection private switches off only the default rule. A rule added for it by name
    // can still open it.
    if (entry.isDefault && privateCollection) continue;
    if (judged([&] { return entry.rule(caller, params); })) return true;
  }
  return false;
}

bool AccessRules::hasDocumentReadRules(const QString& collectionPath) const {
  const QStringList segments = collectionPath.split(QLatin1Char('/'));
  for (const ReadEntry& e : reads_) {
    QStringList probe = segments;
    // Read patterns describe documents, so a made-up id completes the path: "users/a/blocks" is
    // tried as "users/a/blocks/x". No rule is run, only the patterns are compared.
    probe << QStringLiteral("x");
    if (e.pattern.match(probe)) return true;
  }
  return false;
}

bool AccessRules::canRead(const Caller& caller, const QString& documentPath, const Document* resource, Timestamp time,
                          RuleLookups* lookups) const {
  if (caller.backend) return true;
  // A caller who may read the whole collection may read each document in it. The document rules
  // matter for the rest, such as private collections.
  if (canReadWholeCollection(caller, parentCollection(documentPath))) return true;
  const QStringList segments = documentPath.split(QLatin1Char('/'));
  for (const ReadEntry& e : reads_) {
    std::optional<PathParams> params = e.pattern.match(segments);
    if (!params) continue;
    const ReadRequest request{caller, documentPath, *params, resource, time, lookups};
    if (judged([&] { return e.rule(request); })) return true;
  }
  return false;
}

bool AccessRules::canWrite(const WriteRequest& request) const {
  if (request.caller.backend) return true;
  const QStringList segments = request.path.split(QLatin1Char('/'));
  // Only the narrowest patterns that match the path judge it: a collection with rules of its own
  // is never also opened by a broader rule (the owner rule of "users/{uid}/{sub}/{id}" does not
  // let through what the rules of "users/{uid}/blocks/{id}" refuse). Rules of one pattern, or of
  // patterns of the same breadth, each allow on their own.
  std::vector<std::pair<const WriteEntry*, PathParams>> matching;
  for (const WriteEntry& e : writes_)
    if (std::optional<PathParams> params = e.pattern.match(segments)) matching.emplace_back(&e, std::move(*params));
  // Stays null only when nothing matched. The loop below then has no entries, so it is never
  // dereferenced, and the write is refused.
  const PathPattern* narrowest = nullptr;
  for (const auto& [e, params] : matching)
    if (!narrowest || e->pattern.narrowerThan(*narrowest)) narrowest = &e->pattern;
  for (const auto& [entry, params] : matching) {
    const WriteEntry& e = *entry;
    if (!e.pattern.sameBreadthAs(*narrowest)) continue;
    // Each rule gets its own copy, because the parameters and the pattern differ from one matching
    // entry to the next.
    WriteRequest withParams = request;
    withParams.params = params;
    withParams.pattern = &e.pattern;
    if (judged([&] { return e.rule(withParams); })) return true;
  }
  return false;
}

// Signed-in callers read what is not private and write only below their own uid. Caller "a" may
// write "users/a/posts/p", while "users/b" yields uid "b" and is refused. Paths outside "users"
// have no write rule here, so only the backend writes them.
AccessRules AccessRules::defaults() {
  AccessRules rules;
  rules.allowReadCollection(QStringLiteral("{path=**}"),
                            [](const Caller& caller, const PathParams&) { return caller.signedIn(); });
  // Marks the entry just appended, so it must directly follow the allowReadCollection call above.
  rules.collectionReads_.last().isDefault = true;
  auto owner = [](const WriteRequest& r) { return r.caller.signedIn() && r.caller.uid == r.params.value("uid"); };
  rules.allowWrite(QStringLiteral("users/{uid}"), owner);
  rules.allowWrite(QStringLiteral("users/{uid}/{rest=**}"), owner);
  return rules;
}

}  // namespace dorv::platform::backend
