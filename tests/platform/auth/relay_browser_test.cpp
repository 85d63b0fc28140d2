// The desktop sign-in relay end to end in a real browser: headless Chromium opens the relay page
// of the embedded backend, the test fills the form through the DevTools protocol, and the test's
// own loopback listener receives the token that the auth client exchanges for a signed-in user.
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/web_server.h"
#include "tests/platform/async/capture.h"
#include "tests/support/headless_chromium.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace dorv::platform::auth {
namespace {

using async::test::processEventsUntil;

// Answers every request with a small page and keeps the query of the first one that carries
// "idToken" or "error".
class TestLoopbackListener {
 public:
  // Handles each connection through signals on the test's thread, so requests are answered just
  // while that thread processes events.
  TestLoopbackListener() {
    // Port 0 lets the system pick a free one, which port() then reports.
    server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal can stand for several waiting connections, so the loop runs until none is left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          buffer_[socket] += socket->readAll();
          // A request can arrive in pieces. Nothing is answered until the blank line that ends the
          // headers is in the buffer.
          if (!buffer_[socket].contains("\r\n\r\n")) return;
          // In a request line such as "GET /?idToken=abc HTTP/1.1" the second word is the target;
          // value() gives an empty array if it is absent.
          const QByteArray target = buffer_[socket].split(' ').value(1);
          const QUrlQuery query(QUrl(QString::fromLatin1(target)));
          // Browsers also ask for things like a page icon. Such a request gets an empty 404 and
          // leaves the stored answer alone.
          const bool answer = query.hasQueryItem("idToken") || query.hasQueryItem("error");
          if (answer && !answer_) answer_ = query;
          const QByteArray body = answer ? "<!DOCTYPE html><title>Dorv</title><p>Hotovo</p>" : "";
          socket->write("HTTP/1.1 " + QByteArray(answer ? "200 OK" : "404 Not Found") +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // Closes once the written reply has been sent, not before.
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  const std::optional<QUrlQuery>& answer() const { return answer_; }

 private:
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffer_;
  std::optional<QUrlQuery> answer_;
};

TEST(RelayBrowserTest, ChromiumSignsInThroughTheRelayPage) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty())
    GTEST_SKIP() << "Chromium is not installed (apt-get install chromium); the browser relay test is skipped.";

  QTemporaryDir dir;
  backend::web::EmbeddedServices services(dir.filePath("backend"), {"dorv-test", "bucket", {}});
  AuthClient auth(services.accounts(), dir.filePath("session.json"));
  TestLoopbackListener listener;
  // Includes the four punctuation marks that a URL carries unescaped, so the state can be compared
  // with what comes back as it stands.
  const QString state = "Zq3-._~Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7I";
  // Port and state have to match those in the page address built next.
  services.webServer().registerRelayAttempt(listener.port(), state);
  const QString relay =
      services.baseUrl() + "/desktop-login/?port=" + QString::number(listener.port()) + "&state=" + state;

  // A fresh profile keeps the run apart from other browser sessions, and a port file found in it
  // can come from this run alone.
  QTemporaryDir profile;
  QProcess browser;
  browser.setProgram(chromium);
  browser.setArguments(dorv::test::headlessChromiumArguments(profile.path(), relay));
  browser.setProcessChannelMode(QProcess::MergedChannels);
  browser.start();
  ASSERT_TRUE(browser.waitForStarted(15000));
  // A failed ASSERT returns from the test early, so the browser is stopped by a destructor.
  // Declared after the profile, it runs first and waits, so the folder is removed once the process
  // has ended.
  struct Closer {
    QProcess& p;
    ~Closer() {
      p.kill();
      p.waitForFinished(10000);
    }
  } closer{browser};

  // Chromium writes the port it chose into its profile folder.
  const QString portFile = dorv::test::devToolsPortFile(profile.path());
  // Waits for content and not just for the file, which may exist before the port is written.
  ASSERT_TRUE(processEventsUntil([&] { return QFile(portFile).size() > 0; }, 30000))
      << "Chromium did not start its DevTools server";
  const QByteArray devtoolsPort = dorv::test::devToolsPort(profile.path());
  ASSERT_FALSE(devtoolsPort.isEmpty());

  QString pageSocket;
  ASSERT_TRUE(processEventsUntil(
      [&] {
        pageSocket = dorv::test::devToolsPageSocket(devtoolsPort);
        return !pageSocket.isEmpty();
      },
      30000));
  dorv::test::DevToolsPage page;
  ASSERT_TRUE(page.connect(pageSocket));
  // A blank starting page can be complete too, so the button is checked as well to be sure that
  // the relay page has loaded.
  ASSERT_TRUE(processEventsUntil(
      [&] {
        return page.evaluate("document.readyState === 'complete' && !!document.getElementById('create')").toBool();
      },
      30000))
      << "the relay page did not load";

  // The closing "true" gives the script a result to check. The click just starts the sign-in; its
  // outcome arrives later at the listener.
  EXPECT_TRUE(page.evaluate("document.getElementById('name').value = 'Climber One';"
                            "document.getElementById('email').value = 'climber.one@example.org';"
                            "document.getElementById('create').click(); true")
                  .toBool());
  // The listener lives on this thread, so a wait that blocked it would keep the answer from ever
  // being read.
  ASSERT_TRUE(processEventsUntil([&] { return listener.answer().has_value(); }, 30000))
      << "the loopback listener got no answer";

  const QUrlQuery answer = *listener.answer();
  EXPECT_EQ(answer.queryItemValue("state"), state);
  // Full decoding turns every percent escape back, so the token is the exact text that was signed.
  const QString idToken = answer.queryItemValue("idToken", QUrl::FullyDecoded);
  ASSERT_FALSE(idToken.isEmpty());
  auto signedIn = async::test::capture(auth.signInWithCredential(GoogleAuthProvider::credential(idToken)));
  ASSERT_TRUE(signedIn->done);
  ASSERT_TRUE(signedIn->value) << async::describeError(signedIn->error).toStdString();
  ASSERT_TRUE(auth.currentUser());
  EXPECT_EQ(auth.currentUser()->displayName, "Climber One");
  EXPECT_EQ(auth.currentUser()->email, "climber.one@example.org");
  // The address was merely typed into a form, which proves nothing about who owns it.
  EXPECT_FALSE(auth.currentUser()->emailVerified);

  // The token the browser carried cannot be used a second time.
  auto replay = async::test::capture(auth.signInWithCredential(GoogleAuthProvider::credential(idToken)));
  EXPECT_TRUE(replay->failedWith<AuthException>());
}

}  // namespace
}  // namespace dorv::platform::auth
