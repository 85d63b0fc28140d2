// Avatars, feedback photos and competition photos on a gym's shared `dorv-backend` process (started
// by the test on 127.0.0.1 with the program's rules): the download URL a document carries opens for
// whoever may read that document now, judged by the caller's ID token, never for whoever merely
// holds the URL. A profile is read by every signed-in climber, a feedback message by its sender
// alone, a draft competition by its team alone. The program's own image loader still shows them to
// their readers: the people list shows another climber's avatar.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "core/widgets/network_images.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/device/network_image_loader.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/write.h"
#include "platform/storage/storage.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/features/stored_photo_views.h"
#include "tests/platform/async/capture.h"
#include "tests/support/screen_fixture.h"

namespace dorv {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Write;
using test::ProgramOn;
using test::ProgramWindow;

const QColor kMagenta(200, 30, 190);

int magentaPixels(const QImage& shot) {
  int count = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 150 && c.blue() > 140 && c.green() < 80) ++count;
    }
  return count;
}

class DocumentFileDownloadsTest : public test::ScreenTest {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start(folder())) << server_.output().toStdString(); }
  QString folder() { return testBackend_.filePath("server"); }

  bool waitUi(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30000);
    while (true) {
      settleUi();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
  }
  std::unique_ptr<test::GymClient> signedIn(const QString& name) {
    auto client = std::make_unique<test::GymClient>(server_.webUrl(), testBackend_.filePath(name), retryClock_,
                                                    [this](const std::function<bool()>& done) { return waitUi(done); });
    QString error;
    EXPECT_TRUE(client->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return client;
  }
  QString idTokenOf(test::GymClient& client) {
    auto token = platform::async::test::capture(client.auth->getIdToken());
    EXPECT_TRUE(waitUi([&] { return token->done; }));
    return token->value && *token->value ? **token->value : QString();
  }
  QString upload(test::GymClient& client, const QString& path) {
    auto put = platform::async::test::capture(
        client.storage->ref(path).putData(test::solidJpeg(QSize(400, 400), kMagenta), {"image/jpeg", {}, {}}).result());
    EXPECT_TRUE(waitUi([&] { return put->done; }));
    EXPECT_TRUE(put->value) << path.toStdString() << ": " << platform::async::describeError(put->error).toStdString();
    auto url = platform::async::test::capture(client.storage->ref(path).getDownloadURL());
    EXPECT_TRUE(waitUi([&] { return url->done; }));
    EXPECT_TRUE(url->value) << path.toStdString() << ": " << platform::async::describeError(url->error).toStdString();
    return url->value.value_or(QString());
  }
  // The status of a GET of `url` with `idToken` (none: signed out).
  int statusOf(const QString& url, const QString& idToken) {
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    if (!idToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + idToken.toLatin1());
    QNetworkReply* reply = network.get(request);
    EXPECT_TRUE(waitUi([&] { return reply->isFinished(); }));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
  }
  // Whether the program's image loader on `client`'s computer loads `url` (from the server).
  bool loaderShows(test::GymClient& client, const QString& url) {
    ProgramOn program(client);
    platform::device::NetworkImageLoader::shared().evict(QUrl(url));
    auto loading = platform::async::test::capture(core::imageLoaderIn(nullptr)->load(QUrl(url), 0));
    EXPECT_TRUE(waitUi([&] { return loading->done; }));
    return loading->value && magentaPixels(*loading->value) > 1000;
  }

  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  test::GymServer server_;
};

TEST_F(DocumentFileDownloadsTest, APhotosUrlOpensForTheReadersOfItsDocumentAlone) {
  auto benClient = signedIn("Ben");
  auto adaClient = signedIn("Ada");
  const QString ben = benClient->uid();
  ASSERT_FALSE(ben.isEmpty());

  // Ben's competitions as the gym's administrator puts them: one a draft, one open.
  ASSERT_TRUE(server_.stop()) << server_.output().toStdString();
  test::writeAsBackend(
      folder(), {Write::set("competitions/c1",
                            Map{{"name", "Draft"}, {"creatorId", ben}, {"draft", true}, {"status", "scheduled"}}),
                 Write::set("competitions/c2",
                            Map{{"name", "Open"}, {"creatorId", ben}, {"draft", false}, {"status", "scheduled"}})});
  ASSERT_TRUE(server_.start(folder(), server_.port())) << server_.output().toStdString();
  ASSERT_TRUE(waitUi([&] {
    retryClock_.advance(1s);
    return benClient->transport->isConnected() && adaClient->transport->isConnected();
  }));

  const QString avatar = upload(*benClient, "users/" + ben + "/avatar_1.jpg");
  const QString feedback = upload(*benClient, "feedback/" + ben + "/AbCdEfGhIjKlMnOpQrSt/photo_0.jpg");
  const QString draftCover = upload(*benClient, "competitions/c1/cover_1.jpg");
  const QString openCover = upload(*benClient, "competitions/c2/cover_1.jpg");
  for (const QString& url : {avatar, feedback, draftCover, openCover}) ASSERT_FALSE(url.isEmpty());

  const QString adaToken = idTokenOf(*adaClient);
  const QString benToken = idTokenOf(*benClient);
  struct Case {
    const char* what;
    QString url;
    int stranger, otherClimber, owner;
  };
  const Case cases[] = {
      {"an avatar", avatar, 403, 200, 200},
      {"a feedback photo", feedback, 403, 403, 200},
      {"a draft competition's cover", draftCover, 403, 403, 200},
      {"an open competition's cover", openCover, 403, 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(statusOf(c.url, {}), c.stranger);
    EXPECT_EQ(statusOf(c.url, adaToken), c.otherClimber);
    EXPECT_EQ(statusOf(c.url, benToken), c.owner);
    // The program's loader sends its reader's token to its own server.
    EXPECT_EQ(loaderShows(*adaClient, c.url), c.otherClimber == 200);
    EXPECT_TRUE(loaderShows(*benClient, c.url));
  }

  // The people list on Ada's computer shows Ben's avatar, as his profile names it.
  auto naming = platform::async::test::capture(benClient->db->doc("users/" + ben).update({{"photoUrl", avatar}}));
  ASSERT_TRUE(waitUi([&] { return naming->done; }));
  ASSERT_FALSE(naming->error) << platform::async::describeError(naming->error).toStdString();
  platform::device::NetworkImageLoader::shared().evict(QUrl(avatar));
  ProgramOn program(*adaClient);
  ProgramWindow people(
      "/users", 420, [this] { settleUi(); }, deviceOverrides());
  EXPECT_TRUE(waitUi([&] { return magentaPixels(people.root->window()->grab().toImage()) > 200; }));
}

}  // namespace
}  // namespace dorv
