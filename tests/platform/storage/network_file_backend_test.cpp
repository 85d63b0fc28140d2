// The storage client over HTTP to a backend's web server (its /files/v1/ requests), against the
// real file service and account service of a backend folder: uploads in chunks with progress and
// cancel, download URLs, reads, lists and deletes, each judged by the storage rules on the server
// with the caller's verified token; an upload goes on only under the account that began it, and a
// server that cannot be reached fails "retry-limit-exceeded".
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/storage/file_backend.h"
#include "platform/storage/storage.h"
#include "tests/platform/async/capture.h"
#include "tests/platform/backend/web/http_test_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::platform::storage {
namespace {

using async::test::capture;
using async::test::processEventsUntil;
using backend::web::test::httpRequest;

struct Climber {
  std::unique_ptr<auth::AuthClient> auth;
  std::unique_ptr<Storage> storage;
  QString uid;
  QString idToken;
};

class NetworkFileBackendTest : public ::testing::Test {
 protected:
  NetworkFileBackendTest() : services_(dir_.filePath("backend"), {"dorv-test", "bucket", {}}) {}

  Climber climber(const QString& name, const QString& baseUrl = {}) {
    Climber c;
    c.auth = std::make_unique<auth::AuthClient>(services_.accounts(), dir_.filePath(name + ".session.json"));
    auto& a = services_.accounts();
    const auto identity = a.createRelayIdentity(name, name.toLower() + "@example.org");
    auto in = capture(c.auth->signInWithCredential(
        auth::GoogleAuthProvider::credential(a.issueRelayToken(identity.subject, "state-" + name + "-0123456789"))));
    EXPECT_TRUE(processEventsUntil([&] { return in->done; }));
    c.uid = c.auth->currentUser()->uid;
    auto token = capture(c.auth->getIdToken());
    EXPECT_TRUE(processEventsUntil([&] { return token->done; }));
    c.idToken = token->value && *token->value ? **token->value : QString();
    const QString base = baseUrl.isEmpty() ? services_.baseUrl() : baseUrl;
    c.storage = std::make_unique<Storage>(
        std::make_shared<NetworkFileBackend>(NetworkFileBackend::Options{[base] { return base; }, "bucket"}), *c.auth);
    return c;
  }
  template <typename T>
  std::shared_ptr<async::test::Outcome<T>> await(async::Task<T>&& task) {
    auto out = capture(std::move(task));
    EXPECT_TRUE(processEventsUntil([&] { return out->done; }));
    return out;
  }
  static QString codeOf(std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const StorageException& e) {
      return e.code();
    } catch (...) {
      return "other";
    }
    return "none";
  }

  QTemporaryDir dir_;
  backend::web::EmbeddedServices services_;
};

TEST_F(NetworkFileBackendTest, UploadsInChunksWithProgressThenReadsListsServesAndDeletes) {
  Climber a = climber("Ada");
  QByteArray bytes(UploadTask::kChunkSize * 2 + 777, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) & 0xff);
  const Reference ref = a.storage->ref("users/" + a.uid + "/photos/p1.jpg");
  UploadTask task = ref.putData(bytes, {"image/jpeg", "public, max-age=60", {{"by", "test"}}});
  std::vector<TaskSnapshot> events;
  auto sub = task.snapshotEvents().listen([&](const TaskSnapshot& s) { events.push_back(s); });
  auto done = await(task.result());
  ASSERT_TRUE(done->value) << async::describeError(done->error).toStdString();
  ASSERT_GE(events.size(), 4u) << "one snapshot per chunk at least";
  for (size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].bytesTransferred, events[i - 1].bytesTransferred);
  EXPECT_EQ(events.back().state, TaskState::success);
  EXPECT_EQ(done->value->metadata->size, bytes.size());
  EXPECT_EQ(done->value->metadata->customMetadata.value("by"), "test");

  auto meta = await(ref.getMetadata());
  ASSERT_TRUE(meta->value);
  EXPECT_EQ(meta->value->contentType, "image/jpeg");
  EXPECT_EQ(meta->value->cacheControl, "public, max-age=60");
  auto data = await(ref.getData(bytes.size()));
  ASSERT_TRUE(data->value);
  EXPECT_EQ(*data->value, bytes);
  EXPECT_EQ(codeOf(await(ref.getData(10))->error), "download-size-exceeded");

  auto url = await(ref.getDownloadURL());
  ASSERT_TRUE(url->value);
  EXPECT_TRUE(url->value->startsWith(services_.baseUrl() + "/v0/b/bucket/o/"));
  const auto served = httpRequest("GET", QUrl(*url->value));
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, bytes);

  ASSERT_TRUE(await(a.storage->ref("users/" + a.uid + "/photos/sub/p2.jpg").putData("x", {}).result())->value);
  auto listed = await(a.storage->ref("users/" + a.uid + "/photos").listAll());
  ASSERT_TRUE(listed->value);
  ASSERT_EQ(listed->value->items.size(), 1);
  EXPECT_EQ(listed->value->items[0].fullPath(), ref.fullPath());
  ASSERT_EQ(listed->value->prefixes.size(), 1);
  EXPECT_EQ(listed->value->prefixes[0].name(), "sub");

  ASSERT_TRUE(await(ref.deleteObject())->value);
  EXPECT_EQ(codeOf(await(ref.getMetadata())->error), "object-not-found");
  EXPECT_EQ(httpRequest("GET", QUrl(*url->value)).status, 404);
}

TEST_F(NetworkFileBackendTest, ACancelledUploadStoresNothing) {
  Climber a = climber("Ada");
  const Reference ref = a.storage->ref("users/" + a.uid + "/big.bin");
  UploadTask task = ref.putData(QByteArray(UploadTask::kChunkSize * 4, 'b'), {});
  // Cancelled once its first chunk is on the server.
  auto sub = task.snapshotEvents().listen(
      [&](const TaskSnapshot& s) {
        if (s.bytesTransferred > 0) task.cancel();
      },
      [](std::exception_ptr) {});
  auto done = await(task.result());
  EXPECT_EQ(codeOf(done->error), "canceled");
  EXPECT_EQ(task.snapshot().state, TaskState::canceled);
  EXPECT_LT(task.snapshot().bytesTransferred, task.snapshot().totalBytes);
  EXPECT_EQ(codeOf(await(ref.getMetadata())->error), "object-not-found");
}

TEST_F(NetworkFileBackendTest, TheServerJudgesEveryRequestByItsVerifiedToken) {
  Climber a = climber("Ada");
  Climber b = climber("Bo");
  ASSERT_TRUE(await(a.storage->ref("users/" + a.uid + "/a.jpg").putData("ada", {}).result())->value);

  // Another account's folder: refused writes and deletes, whatever it reads.
  EXPECT_EQ(codeOf(await(b.storage->ref("users/" + a.uid + "/b.jpg").putData("bo", {}).result())->error),
            "unauthorized");
  EXPECT_EQ(codeOf(await(b.storage->ref("users/" + a.uid + "/a.jpg").deleteObject())->error), "unauthorized");

  // An upload begun by Ada cannot be fed or finished with Bo's token, nor with a forged one.
  const QUrl begin(services_.baseUrl() + "/files/v1/uploads");
  const QByteArray body =
      QJsonDocument(
          QJsonObject{
              {"bucket", "bucket"}, {"path", "users/" + a.uid + "/c.jpg"}, {"size", 3}, {"contentType", "image/jpeg"}})
          .toJson();
  const auto started = httpRequest("POST", begin, body, {{"Authorization", "Bearer " + a.idToken.toLatin1()}});
  ASSERT_EQ(started.status, 200) << started.body.toStdString();
  const QString id = QJsonDocument::fromJson(started.body).object().value("uploadId").toString();
  ASSERT_FALSE(id.isEmpty());
  const QUrl chunk(services_.baseUrl() + "/files/v1/uploads/" + id);
  for (const QByteArray& token :
       {"Bearer " + b.idToken.toLatin1(), QByteArray("Bearer forged.token.value"), QByteArray()}) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!token.isEmpty()) headers.append({"Authorization", token});
    const auto fed = httpRequest("PUT", chunk, "bo!", headers);
    EXPECT_EQ(fed.status, 403) << token.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(fed.body).object().value("error").toObject().value("code").toString(),
              "unauthorized");
  }
  // Ada's own token goes on and finishes it.
  const QList<QPair<QByteArray, QByteArray>> ada{{"Authorization", "Bearer " + a.idToken.toLatin1()}};
  EXPECT_EQ(httpRequest("PUT", chunk, "ada", ada).status, 200);
  EXPECT_EQ(httpRequest("POST", QUrl(chunk.toString() + "/finish"), {}, ada).status, 200);
  auto c = await(a.storage->ref("users/" + a.uid + "/c.jpg").getData(100));
  ASSERT_TRUE(c->value);
  EXPECT_EQ(*c->value, "ada");

  // Bad requests are refused with the storage codes, and the server goes on serving.
  const QList<std::pair<QByteArray, QString>> bad = {
      {"{", "invalid-argument"},
      {R"({"bucket":"bucket","path":"users/x/y.jpg"})", "invalid-argument"},
      {R"({"bucket":"bucket","path":"users/x/y.jpg","size":-1})", "invalid-argument"},
      {R"({"bucket":"other","path":"users/x/y.jpg","size":1})", "bucket-not-found"},
  };
  for (const auto& [request, code] : bad) {
    const auto refused = httpRequest("POST", begin, request, ada);
    EXPECT_GE(refused.status, 400) << request.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(refused.body).object().value("error").toObject().value("code").toString(), code)
        << request.toStdString();
  }
  EXPECT_EQ(httpRequest("PUT", QUrl(services_.baseUrl() + "/files/v1/uploads/nonexistent"), "x", ada).status, 404);
  ASSERT_TRUE(await(a.storage->ref("users/" + a.uid + "/after.jpg").putData("ok", {}).result())->value);
}

TEST_F(NetworkFileBackendTest, AServerThatCannotBeReachedFailsRetryLimitExceeded) {
  // A port that nothing listens on.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  Climber a = climber("Ada", QStringLiteral("http://127.0.0.1:%1").arg(port));
  EXPECT_EQ(codeOf(await(a.storage->ref("users/" + a.uid + "/a.jpg").putData("x", {}).result())->error),
            "retry-limit-exceeded");
  EXPECT_EQ(codeOf(await(a.storage->ref("users/" + a.uid + "/a.jpg").getMetadata())->error), "retry-limit-exceeded");
}

}  // namespace
}  // namespace dorv::platform::storage
