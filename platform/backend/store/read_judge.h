// Access rules applied to reads: whether the caller may read a whole parent collection (then its
// documents are not judged one by one), else each document, its rule's lookups of other documents
// served by the query's one cache. Answers are remembered per parent for the length of one query.
//
// Runs on the store's thread, inside one read.
#pragma once

#include <QHash>
#include <QString>

#include "platform/backend/access_rules.h"
#include "platform/backend/caller.h"
#include "platform/docdb/document.h"

namespace dorv::platform::backend {

class ReadJudge {
 public:
  ReadJudge(const AccessRules& rules, const Caller& caller, docdb::Timestamp time, RuleLookups& lookups);

  bool wholeCollection(const QString& collectionPath);
  bool document(const docdb::Document& d);

 private:
  bool lookUp(const QString& collectionPath);

  const AccessRules& rules_;
  const Caller& caller_;
  docdb::Timestamp time_;
  RuleLookups& lookups_;
  QHash<QString, bool> whole_;
  bool hasLast_ = false;
  QString lastPath_;
  bool lastAllowed_ = false;
};

}  // namespace dorv::platform::backend
