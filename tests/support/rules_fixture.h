// The shared fixture of the access-rules tests: a server store with the program's registered
// rules and triggers (or a test's own rule set), a clock the test moves, and callers acting as
// the owner, another signed-in user, a signed-out caller and an administrator. Every refusal it
// sees must be "permission-denied": a rule test that passes because a write failed for another
// reason (a missing document, a bad value) proves nothing about the rules. Storage rules are
// judged here too, reading the fixture's store as the file service's rules read the program's.
//
//   class WallsRulesTest : public test::RulesFixture {};
//   TEST_F(WallsRulesTest, OwnersEdit) { EXPECT_FALSE(allowed(other, Write::update("walls/w1", {...}))); }
//   TEST_F(WallsRulesTest, Photos) { EXPECT_TRUE(mayStore(owner, StorageOp::Delete, "walls/w1/a.jpg", other.uid)); }
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "platform/backend/access_rules.h"
#include "platform/backend/files/storage_rules.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"

namespace dorv::test {

// Every access rule the program's store starts with.
platform::backend::AccessRules programRules();

// The uids the fixture's callers act with.
struct RulesUids {
  QString owner = QStringLiteral("u1");
  QString other = QStringLiteral("u2");
  QString admin = QStringLiteral("admin");
};

class RulesFixture : public ::testing::Test {
 public:
  using Uids = RulesUids;

 protected:
  // The program's registered rules and triggers.
  explicit RulesFixture(Uids uids = {});
  // Only `rules` (a rule set judged on its own), without triggers.
  explicit RulesFixture(platform::backend::AccessRules rules, Uids uids = {});

  platform::backend::ServerStore& store() { return *store_; }
  // As the backend, past every rule.
  void seed(const QList<platform::docdb::Write>& writes);

  // True when the store commits the writes; false when it refuses them with "permission-denied"
  // (any other error fails the test).
  bool allowed(const platform::backend::Caller& caller, const QList<platform::docdb::Write>& writes);
  bool allowed(const platform::backend::Caller& caller, const platform::docdb::Write& write);
  // Whether the caller may get the document, under the same condition on refusals.
  bool readable(const platform::backend::Caller& caller, const QString& path);
  // How many documents of the query the caller sees (a refused query sees none).
  int visible(const platform::backend::Caller& caller, const platform::docdb::Query& query);
  // Whether the query, and the count of it, is refused with "permission-denied" (any other error
  // fails the test, and so does a query answered while its count is refused, or the other way).
  bool queryRefused(const platform::backend::Caller& caller, const platform::docdb::Query& query);

  // Whether the storage rules let the caller upload or delete the object at `path`, which
  // `uploader` uploaded (none: no object is there yet), the rules reading the fixture's store.
  // The program's registered storage rules, unless a test gave its own.
  // An upload names the size and content type it announces (none: judged without them).
  bool mayStore(const platform::backend::Caller& caller, platform::backend::files::StorageOp op, const QString& path,
                const std::optional<QString>& uploader = std::nullopt, std::optional<qint64> size = std::nullopt,
                const QString& contentType = {});
  // Whether the storage rules let the caller read the object at `path` (StorageOp::Read: contents,
  // metadata, a download URL) or list the folder `path` (StorageOp::List), the rules reading the
  // fixture's store and asking its read rules.
  bool mayReadFile(const platform::backend::Caller& caller, platform::backend::files::StorageOp op,
                   const QString& path);
  void useStorageRules(platform::backend::files::StorageRules rules) { storageRules_ = std::move(rules); }

  void tick(qint64 seconds) { clock_.micros += seconds * 1'000'000; }
  platform::docdb::Timestamp now() const { return clock_; }

  const platform::backend::Caller owner;
  const platform::backend::Caller other;
  const platform::backend::Caller signedOut = platform::backend::Caller::anonymous();
  // A user holding the administrator role in roles/{uid}, granted on the first call (a commit of
  // its own, which the store's commit times then follow).
  const platform::backend::Caller& administrator();

 private:
  QTemporaryDir dir_;
  platform::docdb::Timestamp clock_{1'700'000'000'000'000};
  platform::backend::Caller admin_;
  bool adminGranted_ = false;
  std::unique_ptr<platform::backend::ServerStore> store_;
  std::optional<platform::backend::files::StorageRules> storageRules_;
  platform::backend::files::DocumentReadRule documentReads(platform::backend::RuleLookups& lookups);
};

}  // namespace dorv::test
