// Two `dorv-backend` processes on one PostgreSQL database, each with a backend folder of its own
// and the files' bytes in one folder both reach (--files): a photo uploaded through one is
// downloaded, refused to another climber and deleted through the other. One process killed with
// SIGKILL and started again on that folder leaves the upload another process has open alone (it
// finishes and is served by both), drops the part a crashed run left, and serves what was stored
// before.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include "core/backend/auth_token_source.h"
#include "dorv/build_settings.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/storage/storage.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"
#include "tests/support/postgres_cluster.h"

namespace dorv {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using test::GymClient;
using test::GymServer;

QByteArray jpeg(QColor colour) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

QString storageCode(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::storage::StorageException& e) {
    return e.code();
  } catch (...) {
    return platform::async::describeError(std::current_exception());
  }
  return QStringLiteral("no error");
}

// A request of the files' HTTP interface with the caller's ID token; the answer's status and body.
std::pair<int, QByteArray> fileRequest(const QString& webUrl, const QByteArray& method, const QString& path,
                                       const QString& idToken, const QByteArray& body = {}) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(webUrl + QStringLiteral("/files/v1/") + path));
  request.setRawHeader("Authorization", "Bearer " + idToken.toLatin1());
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
  QNetworkReply* reply = network.sendCustomRequest(request, method, body);
  processEventsUntil([&] { return reply->isFinished(); }, 30000);
  const std::pair<int, QByteArray> answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                          reply->readAll()};
  reply->deleteLater();
  return answer;
}

// A download URL's answer, asked with the caller's ID token; the status and body.
std::pair<int, QByteArray> downloadAs(const QUrl& url, const QString& idToken) {
  QNetworkAccessManager network;
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + idToken.toLatin1());
  QNetworkReply* reply = network.get(request);
  processEventsUntil([&] { return reply->isFinished(); }, 30000);
  const std::pair<int, QByteArray> answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                          reply->readAll()};
  reply->deleteLater();
  return answer;
}

class SharedFilesNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString whyNot;
    dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(&whyNot);
    if (!cluster) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
    options_ = {QStringLiteral("--store"), cluster->newStoreLocation(), QStringLiteral("--files"),
                dir_.filePath(QStringLiteral("shared-files"))};
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(servers_[i].start(folder(i), 0, options_)) << servers_[i].output().toStdString();
  }
  QString folder(int server) const { return dir_.filePath(QStringLiteral("backend-%1").arg(server)); }
  QStringList parts() const {
    return QDir(dir_.filePath(QStringLiteral("shared-files/uploads"))).entryList(QDir::Files);
  }

  std::unique_ptr<GymClient> signedIn(int server, const QString& name) {
    auto client = std::make_unique<GymClient>(servers_[server].webUrl(), dir_.filePath(name), retryClock_);
    QString error;
    EXPECT_TRUE(client->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return client;
  }
  // The same account on another computer, connected to `server`: the session copied over.
  std::unique_ptr<GymClient> sameAccountOn(int server, const QString& from, const QString& name) {
    QDir().mkpath(dir_.filePath(name));
    EXPECT_TRUE(QFile::copy(dir_.filePath(from + QStringLiteral("/session.json")),
                            dir_.filePath(name + QStringLiteral("/session.json"))));
    auto client = std::make_unique<GymClient>(servers_[server].webUrl(), dir_.filePath(name), retryClock_);
    EXPECT_TRUE(test::eventsUntil([&] { return client->transport->isConnected(); }));
    EXPECT_FALSE(client->uid().isEmpty()) << "the copied session signs in";
    return client;
  }
  QString idTokenOf(GymClient& client) {
    auto token = capture(client.tokens->idToken());
    EXPECT_TRUE(test::eventsUntil([&] { return token->done; }));
    return token->value ? token->value->token : QString();
  }
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> await(platform::async::Task<T>&& task) {
    auto out = capture(std::move(task));
    EXPECT_TRUE(processEventsUntil([&] { return out->done; }, 30000)) << "no answer in time";
    return out;
  }
  // The download URL of `url` with its address moved to the server's.
  QUrl onServer(const QString& url, int server) const {
    QUrl moved(url);
    moved.setPort(servers_[server].port());
    return moved;
  }

  QTemporaryDir dir_;
  QStringList options_;
  GymServer servers_[2];
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
};

TEST_F(SharedFilesNetworkTest, APhotoUploadedThroughOneProcessIsServedRefusedAndDeletedThroughTheOther) {
  auto alice = signedIn(0, QStringLiteral("Alice"));
  auto bob = signedIn(1, QStringLiteral("Bob"));
  const QString path = QStringLiteral("users/%1/avatar_1700000000000.jpg").arg(alice->uid());
  const QByteArray photo = jpeg(Qt::darkGreen);
  auto put = await(alice->storage->ref(path).putData(photo, {QStringLiteral("image/jpeg"), {}, {}}).result());
  ASSERT_FALSE(put->error) << platform::async::describeError(put->error).toStdString();
  auto url = await(alice->storage->ref(path).getDownloadURL());
  ASSERT_TRUE(url->value) << platform::async::describeError(url->error).toStdString();

  // The download URL opens the photo on the other process too, for a climber signed in there
  // (a profile's avatar is for those who may read the profile).
  const QString bobsToken = idTokenOf(*bob);
  const auto download = downloadAs(onServer(*url->value, 1), bobsToken);
  EXPECT_EQ(download.first, 200);
  EXPECT_EQ(download.second, photo);

  // Bob, on the other process, may neither read, replace nor delete Alice's photo.
  EXPECT_EQ(storageCode(await(bob->storage->ref(path).getData())->error), QStringLiteral("unauthorized"));
  EXPECT_EQ(
      storageCode(await(bob->storage->ref(path).putData(jpeg(Qt::red), {QStringLiteral("image/jpeg"), {}, {}}).result())
                      ->error),
      QStringLiteral("unauthorized"));
  EXPECT_EQ(storageCode(await(bob->storage->ref(path).deleteObject())->error), QStringLiteral("unauthorized"));

  // Alice on another computer connected to the other process reads it and deletes it; the first
  // process then has it no more.
  auto aliceOnB = sameAccountOn(1, QStringLiteral("Alice"), QStringLiteral("Alice-laptop"));
  auto read = await(aliceOnB->storage->ref(path).getData());
  ASSERT_TRUE(read->value) << platform::async::describeError(read->error).toStdString();
  EXPECT_EQ(*read->value, photo);
  auto removed = await(aliceOnB->storage->ref(path).deleteObject());
  ASSERT_FALSE(removed->error) << platform::async::describeError(removed->error).toStdString();
  EXPECT_EQ(storageCode(await(alice->storage->ref(path).getData())->error), QStringLiteral("object-not-found"));
  EXPECT_EQ(downloadAs(QUrl(*url->value), bobsToken).first, 404);
  EXPECT_TRUE(QDir(dir_.filePath(QStringLiteral("shared-files/objects"))).entryList(QDir::Files).isEmpty());
}

TEST_F(SharedFilesNetworkTest, AProcessKilledAndStartedAgainLeavesTheOthersOpenUploadAlone) {
  auto alice = signedIn(0, QStringLiteral("Alice"));
  auto bob = signedIn(1, QStringLiteral("Bob"));
  const QString before = QStringLiteral("users/%1/avatar_1.jpg").arg(alice->uid());
  const QByteArray alicesPhoto = jpeg(Qt::darkBlue);
  auto put = await(alice->storage->ref(before).putData(alicesPhoto, {QStringLiteral("image/jpeg"), {}, {}}).result());
  ASSERT_FALSE(put->error) << platform::async::describeError(put->error).toStdString();

  // Bob's upload through the second process, half sent.
  const QString bobsToken = idTokenOf(*bob);
  const QString path = QStringLiteral("users/%1/avatar_2.jpg").arg(bob->uid());
  const QByteArray bobsPhoto = jpeg(Qt::darkRed);
  const QByteArray begin = QJsonDocument(QJsonObject{{"bucket", QString::fromLatin1(build::kBackendStorageBucket)},
                                                     {"path", path},
                                                     {"size", double(bobsPhoto.size())},
                                                     {"contentType", "image/jpeg"}})
                               .toJson(QJsonDocument::Compact);
  const auto begun = fileRequest(servers_[1].webUrl(), "POST", QStringLiteral("uploads"), bobsToken, begin);
  ASSERT_EQ(begun.first, 200) << begun.second.toStdString();
  const QString upload = QJsonDocument::fromJson(begun.second).object().value("uploadId").toString();
  const qsizetype half = bobsPhoto.size() / 2;
  ASSERT_EQ(fileRequest(servers_[1].webUrl(), "PUT", "uploads/" + upload, bobsToken, bobsPhoto.left(half)).first, 200);
  ASSERT_EQ(parts().size(), 1);
  const QStringList bobsPart = parts();
  {
    QFile crashed(dir_.filePath(QStringLiteral("shared-files/uploads/left-by-a-crashed-run")));
    ASSERT_TRUE(crashed.open(QIODevice::WriteOnly));
    crashed.write("PARTIAL");
  }

  // The first process is killed and started again on its port and folder.
  const quint16 port = servers_[0].port();
  servers_[0].kill();
  ASSERT_TRUE(servers_[0].start(folder(0), port, options_)) << servers_[0].output().toStdString();
  EXPECT_EQ(parts(), bobsPart) << "Bob's open upload stays; the crashed run's part is gone";

  // Bob's upload finishes, and both processes serve it; what was stored before is still served.
  ASSERT_EQ(fileRequest(servers_[1].webUrl(), "PUT", "uploads/" + upload, bobsToken, bobsPhoto.mid(half)).first, 200);
  const auto finished = fileRequest(servers_[1].webUrl(), "POST", "uploads/" + upload + "/finish", bobsToken);
  ASSERT_EQ(finished.first, 200) << finished.second.toStdString();
  EXPECT_TRUE(parts().isEmpty());
  retryClock_.advance(std::chrono::seconds(2));
  ASSERT_TRUE(test::eventsUntil([&] { return alice->transport->isConnected(); })) << "Alice is back";
  auto bobsUrl = await(bob->storage->ref(path).getDownloadURL());
  ASSERT_TRUE(bobsUrl->value) << platform::async::describeError(bobsUrl->error).toStdString();
  for (int server : {0, 1}) {
    const auto download = downloadAs(onServer(*bobsUrl->value, server), bobsToken);
    EXPECT_EQ(download.first, 200) << server;
    EXPECT_EQ(download.second, bobsPhoto) << server;
  }
  auto kept = await(alice->storage->ref(before).getData());
  ASSERT_TRUE(kept->value) << platform::async::describeError(kept->error).toStdString();
  EXPECT_EQ(*kept->value, alicesPhoto);
}

}  // namespace
}  // namespace dorv
