// Two file services on one index and one contents folder, as two server processes run them: on
// SQLite both open the same backend folder; on PostgreSQL each has a folder of its own, the index
// is the shared database's and the bytes are in a folder both reach. What one stores the other
// serves, replaces and deletes under the same rules, and one that starts while the other has an
// upload open leaves that upload alone.
#include "platform/async/fake_scheduler.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/files/file_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/store_engines.h"

namespace dorv::platform::backend::files {
namespace {

using dorv::test::StoreEngine;

class SharedFileIndexTest : public ::testing::TestWithParam<StoreEngine> {
 protected:
  SharedFileIndexTest()
      : use_(fake_), accounts_(dir_.filePath("accounts"), accounts::AccountService::Options{"dorv-test", {}}) {}

  void SetUp() override {
    if (GetParam() == StoreEngine::Postgres) {
      QString whyNot;
      dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(&whyNot);
      if (!cluster) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
      store_ = cluster->newStoreLocation();
      contents_ = dir_.filePath("shared-contents");
    }
    a_ = open("a");
    b_ = open("b");
    const auto alice = signIn("Alice");
    const auto bob = signIn("Bob");
    aliceUid_ = alice.first;
    aliceToken_ = alice.second;
    bobToken_ = bob.second;
  }

  // A service as one process opens it: on SQLite the one backend folder, on PostgreSQL a folder
  // of its own with the shared index and contents.
  std::unique_ptr<FileService> open(const QString& process) {
    const QString folder = store_.isEmpty() ? dir_.filePath("files") : dir_.filePath(process + "/files");
    return std::make_unique<FileService>(folder, "bucket", accounts_, StorageRules::defaults(),
                                         FileService::Options{store_, contents_});
  }
  QString contentsFolder() const { return contents_.isEmpty() ? dir_.filePath("files") : contents_; }
  QStringList parts() const { return QDir(contentsFolder() + "/uploads").entryList(QDir::Files); }
  QStringList blobs() const { return QDir(contentsFolder() + "/objects").entryList(QDir::Files); }

  std::pair<QString, QString> signIn(const QString& name) {
    const auto identity = accounts_.createRelayIdentity(name, name.toLower() + "@example.org");
    const auto r = accounts_.signInWithIdp(
        accounts::kGoogleProviderId, accounts_.issueRelayToken(identity.subject, "state-" + name + "-0123456789"));
    return {r.account.uid, r.tokens.idToken};
  }
  static ObjectMetadata put(FileService& files, const QString& token, const QString& path, const QByteArray& bytes) {
    const QString id = files.beginUpload(token, "bucket", path, bytes.size(), {"image/jpeg", {}, {}});
    files.appendUpload(id, bytes);
    return files.finishUpload(id);
  }
  static void expectCode(const std::function<void()>& f, const char* code) {
    try {
      f();
      ADD_FAILURE() << "expected " << code;
    } catch (const StorageServerError& e) {
      EXPECT_EQ(e.code(), QLatin1String(code)) << e.what();
    }
  }

  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  accounts::AccountService accounts_;
  QString store_;
  QString contents_;
  std::unique_ptr<FileService> a_, b_;
  QString aliceUid_, aliceToken_, bobToken_;
};

TEST_P(SharedFileIndexTest, WhatOneServiceStoresTheOtherServesReplacesAndDeletes) {
  const QString folder = "users/" + aliceUid_;
  const QString path = folder + "/avatar.jpg";
  const ObjectMetadata stored = put(*a_, aliceToken_, path, "FIRST");

  // Read, listed and downloaded through the other.
  EXPECT_EQ(b_->metadata(aliceToken_, "bucket", path).md5Hash, stored.md5Hash);
  EXPECT_EQ(b_->data(aliceToken_, "bucket", path, 100), "FIRST");
  EXPECT_EQ(b_->list(aliceToken_, "bucket", folder).items, QStringList{path});
  const QString token = b_->downloadToken(aliceToken_, "bucket", path);
  EXPECT_EQ(a_->downloadToken(aliceToken_, "bucket", path), token) << "one object, one token";
  const std::optional<Download> download = b_->download("bucket", path, token);
  ASSERT_TRUE(download);
  QFile bytes(download->filePath);
  ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
  EXPECT_EQ(bytes.readAll(), "FIRST");

  // The storage rules refuse another user through either.
  expectCode([&] { put(*b_, bobToken_, path, "BOB"); }, "unauthorized");
  expectCode([&] { b_->remove(bobToken_, "bucket", path); }, "unauthorized");
  EXPECT_EQ(a_->data(aliceToken_, "bucket", path, 100), "FIRST");

  // Replaced through the other: the first bytes and the first URL are gone for both.
  put(*b_, aliceToken_, path, "SECOND");
  EXPECT_EQ(a_->data(aliceToken_, "bucket", path, 100), "SECOND");
  EXPECT_FALSE(a_->download("bucket", path, token));
  EXPECT_EQ(blobs().size(), 1);

  // Deleted through the first; gone for the other too, bytes and all.
  a_->remove(aliceToken_, "bucket", path);
  expectCode([&] { b_->metadata(aliceToken_, "bucket", path); }, "object-not-found");
  expectCode([&] { b_->remove(aliceToken_, "bucket", path); }, "object-not-found");
  EXPECT_TRUE(blobs().isEmpty());
}

// A service that starts on the contents folder drops the parts no running service holds (a
// crashed run's), and leaves the other's open upload alone; that upload then finishes, and the
// other service serves it. A service that ends drops the parts of its own open uploads.
TEST_P(SharedFileIndexTest, AStartingServiceDropsOnlyTheUploadsNoRunningServiceHolds) {
  const QString path = "users/" + aliceUid_ + "/photo.jpg";
  const QString upload = a_->beginUpload(aliceToken_, "bucket", path, 6, {"image/jpeg", {}, {}});
  a_->appendUpload(upload, "HAL");
  const QStringList mine = parts();
  ASSERT_EQ(mine.size(), 1);
  {
    QFile crashed(contentsFolder() + "/uploads/left-by-a-crashed-run");
    ASSERT_TRUE(crashed.open(QIODevice::WriteOnly));
    crashed.write("PARTIAL");
  }
  b_ = open("b");
  EXPECT_EQ(parts(), mine) << "the open upload's part stays, the crashed run's is gone";

  a_->appendUpload(upload, "VES");
  a_->finishUpload(upload);
  EXPECT_EQ(b_->data(aliceToken_, "bucket", path, 100), "HALVES");
  EXPECT_TRUE(parts().isEmpty());

  b_->beginUpload(aliceToken_, "bucket", path, 1, {});
  EXPECT_EQ(parts().size(), 1);
  b_.reset();
  EXPECT_TRUE(parts().isEmpty()) << "a service that ends drops its own unfinished uploads";
  a_ = open("a");
  EXPECT_EQ(a_->data(aliceToken_, "bucket", path, 100), "HALVES") << "kept across a restart";
}

// Lists come in byte order with each sub-folder once, whatever the names hold ("%" and "_" are
// names, not patterns), and the backend's removal of a folder through one service is seen by the
// other.
TEST_P(SharedFileIndexTest, ListsAndTheBackendsFolderRemovalAgreeAcrossServices) {
  const QString folder = "users/" + aliceUid_;
  for (const QString& name : {QString("b/x.jpg"), QString("b-c.jpg"), QString("b/y.jpg"), QString("a%_.jpg"),
                              QString("B.jpg"), QString("c/d/e.jpg")})
    put(*a_, aliceToken_, folder + "/" + name, name.toUtf8());
  const ListResult listed = b_->list(aliceToken_, "bucket", folder);
  EXPECT_EQ(listed.items, QStringList({folder + "/B.jpg", folder + "/a%_.jpg", folder + "/b-c.jpg"}));
  EXPECT_EQ(listed.prefixes, QStringList({folder + "/b", folder + "/c"}));
  EXPECT_EQ(b_->list(aliceToken_, "bucket", folder + "/b").items,
            QStringList({folder + "/b/x.jpg", folder + "/b/y.jpg"}));

  a_->removeAsBackend({folder + "/B.jpg"}, {folder + "/b"});
  QCoreApplication::processEvents();  // the removal runs on the service's thread, posted
  const ListResult after = b_->list(aliceToken_, "bucket", folder);
  EXPECT_EQ(after.items, QStringList({folder + "/a%_.jpg", folder + "/b-c.jpg"})) << "b-c.jpg is not below b";
  EXPECT_EQ(after.prefixes, QStringList({folder + "/c"}));
  EXPECT_EQ(blobs().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, SharedFileIndexTest, dorv::test::kStoreEngines, dorv::test::storeEngineName);

}  // namespace
}  // namespace dorv::platform::backend::files
