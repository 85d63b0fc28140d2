/*
 * Runs reads, writes, queries and file requests as chosen callers against a real store in a
 * temporary folder, and turns the outcome into a yes, a no or a number. Document checks go through
 * the store itself and read a refusal from the error it throws. Storage checks build a request and
 * ask the storage rules, which look documents up in the same store. What seed() or an allowed
 * write commits stays there for later checks in the test.
 */
#include "tests/support/rules_fixture.h"

#include "app/register_program_backend.h"
#include "platform/backend/backend_registry.h"
#include "platform/docdb/error.h"

#include <functional>

namespace dorv::test {

using platform::backend::AccessRules;
using platform::backend::BackendRegistry;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::docdb::DocdbError;
using platform::docdb::ErrorCode;
using platform::docdb::Write;

AccessRules programRules() {
  app::registerProgramBackend();
  return BackendRegistry::accessRules();
}

// Triggers are added in the body because the delegated constructor has to create the store first.
RulesFixture::RulesFixture(Uids uids) : RulesFixture(programRules(), std::move(uids)) {
  BackendRegistry::addTriggersTo(*store_);
}

RulesFixture::RulesFixture(AccessRules rules, Uids uids)
    : owner(Caller::user(uids.owner)), other(Caller::user(uids.other)), admin_(Caller::user(uids.admin)) {
  // The clock is read through `this` at each call, so a later tick() reaches the store. The store
  // is declared after dir_ and is therefore destroyed before the folder holding its database.
  store_ = std::make_unique<ServerStore>(dir_.filePath(QStringLiteral("rules.sqlite")), std::move(rules),
                                         [this] { return clock_; });
}

const Caller& RulesFixture::administrator() {
  // The flag is set after the commit, so a seed() that throws leaves the role to be granted by the
  // next call.
  if (!adminGranted_) {
    seed({Write::set(QStringLiteral("roles/") + admin_.uid, {{QStringLiteral("role"), QStringLiteral("admin")}})});
    adminGranted_ = true;
  }
  return admin_;
}

void RulesFixture::seed(const QList<Write>& writes) { store_->commit(Caller::backendService(), writes); }

// This is a real commit, not a dry run: after a true result the writes are in the store.
bool RulesFixture::allowed(const Caller& caller, const QList<Write>& writes) {
  try {
    store_->commit(caller, writes);
    return true;
  } catch (const DocdbError& e) {
    // Another error code is recorded as a test failure, yet the method still returns false and the
    // test runs on.
    EXPECT_EQ(e.code(), ErrorCode::PermissionDenied) << "refused for another reason than the rules: " << e.what();
    return false;
  }
}

bool RulesFixture::allowed(const Caller& caller, const Write& write) { return allowed(caller, QList<Write>{write}); }

bool RulesFixture::readable(const Caller& caller, const QString& path) {
  try {
    store_->get(caller, path);
    return true;
  } catch (const DocdbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::PermissionDenied) << "refused for another reason than the rules: " << e.what();
    return false;
  }
}

// Zero can mean an empty result or a refusal; queryRefused() tells the two apart.
int RulesFixture::visible(const Caller& caller, const platform::docdb::Query& query) {
  try {
    return int(store_->runQuery(caller, query).documents.size());
  } catch (const DocdbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::PermissionDenied) << "refused for another reason than the rules: " << e.what();
    return 0;
  }
}

bool RulesFixture::queryRefused(const Caller& caller, const platform::docdb::Query& query) {
  auto refused = [](const std::function<void()>& ask) {
    try {
      ask();
      return false;
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::PermissionDenied) << "refused for another reason than the rules: " << e.what();
      return true;
    }
  };
  // Both forms are asked before comparing, so a refused query does not hide a count that is
  // answered.
  const bool documents = refused([&] { store_->runQuery(caller, query); });
  const bool count = refused([&] { store_->count(caller, query); });
  EXPECT_EQ(documents, count) << "the query and its count are judged alike";
  return documents && count;
}

bool RulesFixture::mayStore(const Caller& caller, platform::backend::files::StorageOp op, const QString& path,
                            const std::optional<QString>& uploader, std::optional<qint64> size,
                            const QString& contentType) {
  namespace files = platform::backend::files;
  // The registered rules are fetched on first use only, so a set given earlier through
  // useStorageRules() is kept.
  if (!storageRules_) {
    app::registerProgramBackend();
    storageRules_ = BackendRegistry::storageRules();
  }
  platform::backend::RuleLookups lookups = store_->lookups();
  const files::DocumentReadRule reads = documentReads(lookups);
  // The request gets the path whole and in segments: "walls/w1/a.jpg" becomes walls, w1 and a.jpg.
  // It points at the local lookups and read rule, which must outlive the call to allows().
  files::StorageRequest request{caller.uid, path, path.split(QLatin1Char('/')), op, uploader, &lookups, &reads};
  request.size = size;
  request.contentType = contentType;
  return storageRules_->allows(request);
}

bool RulesFixture::mayReadFile(const Caller& caller, platform::backend::files::StorageOp op, const QString& path) {
  namespace files = platform::backend::files;
  if (!storageRules_) {
    app::registerProgramBackend();
    storageRules_ = BackendRegistry::storageRules();
  }
  platform::backend::RuleLookups lookups = store_->lookups();
  const files::DocumentReadRule reads = documentReads(lookups);
  return storageRules_->mayRead(
      files::StorageRequest{caller.uid, path, path.split(QLatin1Char('/')), op, std::nullopt, &lookups, &reads});
}

// The returned rule holds `lookups` by reference, so it must not be used after the caller's object
// is gone.
platform::backend::files::DocumentReadRule RulesFixture::documentReads(platform::backend::RuleLookups& lookups) {
  // As the program's file service asks them: the store's read rules on the stored document.
  return [this, &lookups](const QString& uid, const QString& path) {
    const std::optional<platform::docdb::Document>& stored = lookups.get(path);
    // A document that does not exist is passed as null, leaving the decision to the store's read
    // rules.
    return store_->canRead(Caller::user(uid), path, stored ? &*stored : nullptr, lookups);
  };
}

}  // namespace dorv::test
