#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/storage/storage.h"
#include "tests/platform/async/capture.h"
#include "tests/platform/backend/web/http_test_client.h"

#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::platform::storage {
namespace {

using async::test::capture;
namespace accounts = backend::accounts;

class StorageTest : public ::testing::Test {
 protected:
  StorageTest()
      : use_(fake_),
        services_(dir_.filePath("backend"), {"dorv-test", "bucket", {}}),
        auth_(services_.accounts(), dir_.filePath("session.json")),
        storage_(services_.files(), auth_, services_.baseUrl()) {
    auto& a = services_.accounts();
    const auto identity = a.createRelayIdentity("A", "a@example.org");
    auto out = capture(auth_.signInWithCredential(
        auth::GoogleAuthProvider::credential(a.issueRelayToken(identity.subject, "state-0123456789abcdef"))));
    uid_ = auth_.currentUser()->uid;
  }
  // Runs the upload's turns on the fake scheduler until it ends.
  std::shared_ptr<async::test::Outcome<TaskSnapshot>> finish(const UploadTask& task) {
    auto out = capture(task.result());
    for (int i = 0; i < 1000 && !out->done; ++i) fake_.flush();
    EXPECT_TRUE(out->done);
    return out;
  }
  template <typename T>
  T await(async::Task<T>&& task) {
    auto out = capture(std::move(task));
    EXPECT_TRUE(out->done);
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return *out->value;
  }
  template <typename T>
  QString errorCode(async::Task<T>&& task) {
    auto out = capture(std::move(task));
    try {
      if (out->error) std::rethrow_exception(out->error);
    } catch (const StorageException& e) {
      return e.code();
    }
    return "none";
  }

  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  backend::web::EmbeddedServices services_;
  auth::AuthClient auth_;
  Storage storage_;
  QString uid_;
};

// A storage given its address lazily asks for it once, when the first download URL is made or
// read; uploads and references need none.
TEST_F(StorageTest, ALazyAddressIsAskedForByTheFirstDownloadUrl) {
  int asked = 0;
  Storage lazy(services_.files(), auth_, std::function<QString()>([&] {
                 ++asked;
                 return services_.baseUrl();
               }));
  const Reference ref = lazy.ref("users/" + uid_ + "/avatar_1700000000001.jpg");
  ASSERT_TRUE(finish(ref.putData(QByteArray(100, 'x'), {"image/jpeg", {}, {}}))->value);
  EXPECT_EQ(asked, 0);
  const QString url = await(ref.getDownloadURL());
  EXPECT_TRUE(url.startsWith(services_.baseUrl() + "/v0/b/bucket/o/"));
  EXPECT_EQ(lazy.refFromURL(url), ref);
  EXPECT_EQ(asked, 1);
}

TEST_F(StorageTest, UploadReportsMonotonicProgressAndTheURLServesTheBytes) {
  QByteArray bytes(UploadTask::kChunkSize * 2 + 1234, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31) & 0xff);
  const Reference ref = storage_.ref("users/" + uid_ + "/avatar_1700000000000.jpg");
  EXPECT_EQ(ref.name(), "avatar_1700000000000.jpg");
  EXPECT_EQ(ref.parent()->fullPath(), "users/" + uid_);

  UploadTask task = ref.putData(bytes, {"image/jpeg", "public, max-age=31536000, immutable", {{"by", "test"}}});
  std::vector<TaskSnapshot> events;
  auto sub = task.snapshotEvents().listen([&](const TaskSnapshot& s) { events.push_back(s); });
  const auto out = finish(task);
  ASSERT_TRUE(out->value) << async::describeError(out->error).toStdString();
  ASSERT_GE(events.size(), 3u);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].bytesTransferred, events[i - 1].bytesTransferred);
  EXPECT_EQ(events.back().bytesTransferred, bytes.size());
  EXPECT_EQ(events.back().totalBytes, bytes.size());
  EXPECT_EQ(events.back().state, TaskState::success);
  EXPECT_EQ(out->value->metadata->contentType, "image/jpeg");

  const QString url = await(ref.getDownloadURL());
  EXPECT_TRUE(url.startsWith(services_.baseUrl() + "/v0/b/bucket/o/users%2F" + uid_ +
                             "%2Favatar_1700000000000.jpg?alt=media&token="));
  const auto http = backend::web::test::httpRequest("GET", QUrl(url));
  EXPECT_EQ(http.status, 200);
  EXPECT_EQ(http.body, bytes);
  EXPECT_EQ(http.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(http.header("Cache-Control"), "public, max-age=31536000, immutable");

  EXPECT_EQ(await(ref.getData(bytes.size())), bytes);
  EXPECT_EQ(errorCode(ref.getData(10)), "download-size-exceeded");
  EXPECT_EQ(storage_.refFromURL(url), ref);
  await(storage_.refFromURL(url).deleteObject());
  EXPECT_EQ(errorCode(ref.getMetadata()), "object-not-found");
  EXPECT_EQ(backend::web::test::httpRequest("GET", QUrl(url)).status, 404);
}

TEST_F(StorageTest, CancelPutFileListAndRefusals) {
  const QString local = dir_.filePath("photo.bin");
  {
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(UploadTask::kChunkSize * 3, 'x'));
  }
  UploadTask cancelled = storage_.ref("users/" + uid_ + "/big.bin").putFile(local);
  EXPECT_TRUE(cancelled.cancel());
  const auto c = finish(cancelled);
  EXPECT_EQ(cancelled.snapshot().state, TaskState::canceled);
  EXPECT_TRUE(c->failedWith<StorageException>());
  EXPECT_EQ(errorCode(storage_.ref("users/" + uid_ + "/big.bin").getMetadata()), "object-not-found");

  ASSERT_TRUE(finish(storage_.ref("users/" + uid_ + "/a.jpg").putFile(local))->value);
  ASSERT_TRUE(finish(storage_.ref("users/" + uid_ + "/sub/b.jpg").putData("b"))->value);
  const ListResult listed = await(storage_.ref("users/" + uid_).listAll());
  ASSERT_EQ(listed.items.size(), 1);
  EXPECT_EQ(listed.items[0].fullPath(), "users/" + uid_ + "/a.jpg");
  ASSERT_EQ(listed.prefixes.size(), 1);
  EXPECT_EQ(listed.prefixes[0].name(), "sub");

  const auto foreign = finish(storage_.ref("users/someone-else/a.jpg").putData("x"));
  EXPECT_TRUE(foreign->failedWith<StorageException>());
  const auto escape = finish(storage_.ref("users/" + uid_ + "/../../../../escape.txt").putData("x"));
  EXPECT_TRUE(escape->failedWith<StorageException>());
  QDirIterator it(dir_.path(), {"escape.txt"}, QDir::Files, QDirIterator::Subdirectories);
  EXPECT_FALSE(it.hasNext());
  QDirIterator up(QFileInfo(dir_.path()).absolutePath(), {"escape.txt"}, QDir::Files);
  EXPECT_FALSE(up.hasNext());

  for (const QString& url : {QString("ftp://127.0.0.1/v0/b/bucket/o/users%2Fa?alt=media&token=t"),
                             services_.baseUrl() + "/v0/b/other/o/users%2Fa?alt=media&token=t",
                             services_.baseUrl() + "/v0/x/bucket/o/users%2Fa?alt=media&token=t",
                             services_.baseUrl() + "/v0/b/bucket/o/users%2Fa/b?alt=media&token=t",
                             services_.baseUrl() + "/v0/b/bucket/o/..%2Fx?alt=media", QString("not a url")}) {
    try {
      storage_.refFromURL(url);
      ADD_FAILURE() << url.toStdString();
    } catch (const StorageException& e) {
      EXPECT_EQ(e.code(), "invalid-url");
    }
  }

  // Signed out, nothing can be written.
  auto out = capture(auth_.signOut());
  EXPECT_TRUE(finish(storage_.ref("users/" + uid_ + "/c.jpg").putData("c"))->failedWith<StorageException>());
}

// A download URL names the address of the run that made it. Whatever host and port it names, a
// URL of this bucket is the same object: resolved by refFromURL and loaded from the current
// address; a URL of another bucket or site is left alone.
TEST_F(StorageTest, DownloadUrlsOfThisBucketAreReadWhateverAddressTheyName) {
  const Reference ref = storage_.ref("users/" + uid_ + "/avatar_1700000000002.jpg");
  ASSERT_TRUE(finish(ref.putData(QByteArray(300, 'p'), {"image/jpeg", {}, {}}))->value);
  const QString url = await(ref.getDownloadURL());
  const QString query = url.mid(url.indexOf('?'));
  const QString encoded = "/v0/b/bucket/o/users%2F" + uid_ + "%2Favatar_1700000000002.jpg" + query;
  const QString current = services_.baseUrl() + encoded;
  EXPECT_EQ(url, current);

  struct Case {
    QString url;
    bool ours;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1" + encoded, true},         // an older run's port
      {"http://localhost:40111" + encoded, true},     // another name of this machine
      {"https://files.example.org" + encoded, true},  // a shared backend's address
      {"https://files.example.org:8443" + encoded, true},
      {"https://user:secret@files.example.org" + encoded, true},
      {"https://files.example.org/v0/b/other/o/users%2Fa.jpg" + query, false},
      {"https://photos.example.org/place/photo.jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    const QUrl loaded = storage_.currentAddressOf(QUrl(c.url));
    if (c.ours) {
      EXPECT_EQ(storage_.refFromURL(c.url), ref);
      EXPECT_EQ(loaded.toString(QUrl::FullyEncoded), current);
    } else {
      EXPECT_EQ(loaded, QUrl(c.url));
      EXPECT_THROW(storage_.refFromURL(c.url), StorageException);
    }
  }
  // An older run's URL loads and deletes through the current address.
  const QUrl old("http://127.0.0.1:1" + encoded);
  EXPECT_EQ(backend::web::test::httpRequest("GET", storage_.currentAddressOf(old)).body, QByteArray(300, 'p'));
  await(storage_.refFromURL(old.toString()).deleteObject());
  EXPECT_EQ(errorCode(ref.getMetadata()), "object-not-found");
}

// The web server of one data folder listens on the same port at every start, so stored URLs keep
// naming it; when that port is taken it listens on another and keeps that one from then on.
TEST(EmbeddedServicesPort, IsKeptPerDataFolderAndChangedOnlyWhenTaken) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  QTemporaryDir dir;
  const QString folder = dir.filePath("backend");
  quint16 first = 0;
  {
    backend::web::EmbeddedServices services(folder, {"dorv-test", "bucket", {}});
    EXPECT_FALSE(QFile::exists(services.portFile())) << "no port is taken before an address is needed";
    first = QUrl(services.baseUrl()).port();
    ASSERT_GT(first, 0);
  }
  {
    backend::web::EmbeddedServices again(folder, {"dorv-test", "bucket", {}});
    EXPECT_EQ(QUrl(again.baseUrl()).port(), first);
  }
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, first));
  quint16 second = 0;
  {
    backend::web::EmbeddedServices taken(folder, {"dorv-test", "bucket", {}});
    second = QUrl(taken.baseUrl()).port();
    EXPECT_NE(second, first);
    EXPECT_GT(second, 0);
  }
  squatter.close();
  backend::web::EmbeddedServices later(folder, {"dorv-test", "bucket", {}});
  EXPECT_EQ(QUrl(later.baseUrl()).port(), second) << "the port taken last is the one kept";

  // A damaged port file only costs a new port.
  QTemporaryDir other;
  QDir().mkpath(other.filePath("backend"));
  QFile damaged(other.filePath("backend/web_port"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not a port");
  damaged.close();
  backend::web::EmbeddedServices fresh(other.filePath("backend"), {"dorv-test", "bucket", {}});
  EXPECT_GT(QUrl(fresh.baseUrl()).port(), 0);
}

}  // namespace
}  // namespace dorv::platform::storage
