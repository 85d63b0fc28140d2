// A route's photo on a gym's shared `dorv-backend` process (started by the test on 127.0.0.1 with
// the program's rules): the download URL its route document carries opens for whoever may read the
// route now. On a hidden wall a stranger holding the URL is refused, while its creator and an
// administrator see the photo on the route page, loaded by the program's own image loader with
// their ID token; a visible wall's photo shows for any climber. The token goes to the backend's
// web server alone, never to another host.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/widgets/network_images.h"
#include "features/routes/domain/climbing_route.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/device/network_image_loader.h"
#include "platform/docdb/write.h"
#include "platform/storage/storage.h"
#include "tests/features/shared_backend/gym_screen_test.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/features/stored_photo_views.h"
#include "tests/platform/async/capture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::routes {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Write;
using test::ProgramOn;
using test::ProgramWindow;

const QColor kTeal(20, 150, 140);

int tealPixels(const QImage& shot) {
  int count = 0;
  for (int y = 0; y < shot.height(); y += 6)
    for (int x = 0; x < shot.width(); x += 6) {
      const QColor c = shot.pixelColor(x, y);
      if (c.green() > 110 && c.blue() > 100 && c.red() < 70) ++count;
    }
  return count;
}

class HiddenWallPhotosTest : public test::GymScreenTest {
 protected:
  QString idTokenOf(test::GymClient& client) {
    auto token = platform::async::test::capture(client.auth->getIdToken());
    EXPECT_TRUE(waitUi([&] { return token->done; }));
    return token->value && *token->value ? **token->value : QString();
  }
  QString upload(test::GymClient& client, const QString& path) {
    auto put = platform::async::test::capture(
        client.storage->ref(path).putData(test::solidJpeg(QSize(900, 1200), kTeal), {"image/jpeg", {}, {}}).result());
    EXPECT_TRUE(waitUi([&] { return put->done; }));
    EXPECT_TRUE(put->value) << platform::async::describeError(put->error).toStdString();
    auto url = platform::async::test::capture(client.storage->ref(path).getDownloadURL());
    EXPECT_TRUE(waitUi([&] { return url->done; }));
    EXPECT_TRUE(url->value) << platform::async::describeError(url->error).toStdString();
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
  // Whether the route page on `client`'s computer shows the route's photo.
  bool pageShowsPhoto(test::GymClient& client, const QString& location) {
    ProgramOn program(client);
    ProgramWindow page(
        location, 420, [this] { settleUi(); }, deviceOverrides());
    return waitUi([&] { return tealPixels(page.root->window()->grab().toImage()) > 500; });
  }
};

Map routeDocument(const QString& creator, const QString& wallId, const QString& photo) {
  ClimbingRoute route;
  route.name = "Arete";
  route.grade = "6A";
  route.wallId = wallId;
  route.creatorId = creator;
  route.creatorName = "Ben";
  route.createdAt = QDateTime(QDate(2026, 5, 2), QTime(18, 0), Qt::UTC);
  Map doc = route.toMap();
  doc.insert("hidden", false);
  doc.insert("imageUrls", Array{photo});
  return doc;
}

TEST_F(HiddenWallPhotosTest, AHiddenWallsPhotoOpensForItsReadersAloneAndTheTokenStaysWithTheServer) {
  auto benClient = signedIn("Ben");
  auto adaClient = signedIn("Ada");
  auto cyClient = signedIn("Cy");
  const QString ben = benClient->uid();
  ASSERT_FALSE(ben.isEmpty());

  // Ben's photos, then his walls (one hidden) and routes as the gym's administrator puts them,
  // with Cy an administrator.
  const QString hiddenPhoto = upload(*benClient, "walls/w1/routes/r1/photo_1_0.jpg");
  const QString openPhoto = upload(*benClient, "walls/w2/routes/r2/photo_1_0.jpg");
  ASSERT_FALSE(hiddenPhoto.isEmpty());
  ASSERT_FALSE(openPhoto.isEmpty());
  ASSERT_TRUE(server_.stop()) << server_.output().toStdString();
  test::writeAsBackend(folder(),
                       {Write::set("walls/w1", Map{{"name", "Private"}, {"creatorId", ben}, {"hidden", true}}),
                        Write::set("walls/w1/routes/r1", routeDocument(ben, "w1", hiddenPhoto)),
                        Write::set("walls/w2", Map{{"name", "North"}, {"creatorId", ben}, {"hidden", false}}),
                        Write::set("walls/w2/routes/r2", routeDocument(ben, "w2", openPhoto)),
                        Write::set("roles/" + cyClient->uid(), Map{{"role", "admin"}})});
  ASSERT_TRUE(server_.start(folder(), server_.port())) << server_.output().toStdString();
  ASSERT_TRUE(waitUi([&] {
    retryClock_.advance(1s);
    return benClient->transport->isConnected() && adaClient->transport->isConnected() &&
           cyClient->transport->isConnected();
  }));

  // A stranger holding the route document's URL is refused, signed in or not; the visible wall's
  // photo opens for her.
  const QString adaToken = idTokenOf(*adaClient);
  EXPECT_EQ(statusOf(hiddenPhoto, adaToken), 403);
  EXPECT_EQ(statusOf(hiddenPhoto, {}), 403);
  EXPECT_EQ(statusOf(openPhoto, adaToken), 200);

  // The route page through the program's image loader: the wall's creator and an administrator see
  // the hidden wall's photo, every climber the visible one's. Each loads it from the server (the
  // loader's caches are the process's, not an account's).
  auto& images = platform::device::NetworkImageLoader::shared();
  for (test::GymClient* reader : {benClient.get(), cyClient.get()}) {
    images.evict(QUrl(hiddenPhoto));
    EXPECT_TRUE(pageShowsPhoto(*reader, "/walls/w1/route/r1")) << reader->uid().toStdString();
  }
  images.evict(QUrl(openPhoto));
  EXPECT_TRUE(pageShowsPhoto(*adaClient, "/walls/w2/route/r2"));

  // Another host gets no token: the same loader asks it without one.
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
  QByteArray asked;
  QObject::connect(&other, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = other.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, [&asked, socket] {
      asked += socket->readAll();
      if (asked.contains("\r\n\r\n")) socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
  });
  {
    ProgramOn program(*benClient);
    const QUrl elsewhere(
        QStringLiteral("http://127.0.0.1:%1/v0/b/other/o/x.jpg?alt=media&token=t").arg(other.serverPort()));
    auto loading = platform::async::test::capture(core::imageLoaderIn(nullptr)->load(elsewhere, 0));
    ASSERT_TRUE(waitUi([&] { return loading->done; }));
    EXPECT_TRUE(loading->error) << "the other host answered 404";
  }
  ASSERT_TRUE(asked.contains("GET /v0/b/other/o/x.jpg")) << asked.toStdString();
  EXPECT_FALSE(asked.toLower().contains("authorization")) << asked.toStdString();
  EXPECT_FALSE(asked.contains(idTokenOf(*benClient).toLatin1()));
}

}  // namespace
}  // namespace dorv::routes
