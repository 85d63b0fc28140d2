// The desktop sign-in relay's listener: answers only with this attempt's state, the confirmation
// pages, the 240-second limit on the fake scheduler, and a second attempt closing the first.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

#include "features/auth/data/relay_listener.h"
#include "features/auth/data/windows_google_auth.h"
#include "features/auth/domain/auth_failure.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/url_launcher.h"
#include "tests/platform/async/capture.h"

namespace dorv::auth {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

struct Reply {
  int status = 0;
  QByteArray body;
};

// One request to the listener over a real loopback connection.
Reply request(quint16 port, const QByteArray& target) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  if (!processEventsUntil([&] { return socket.state() == QAbstractSocket::ConnectedState ||
                                       socket.state() == QAbstractSocket::UnconnectedState; }, 5000))
    return {};
  if (socket.state() != QAbstractSocket::ConnectedState) return {};
  socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray data;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { data += socket.readAll(); });
  processEventsUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
  data += socket.readAll();
  Reply reply;
  reply.status = data.split(' ').value(1).toInt();
  reply.body = data.mid(data.indexOf("\r\n\r\n") + 4);
  return reply;
}

// Remembers the relay address it was asked to open.
class RecordingLauncher final : public platform::device::UrlLauncher {
 public:
  bool succeed = true;
  QList<QUrl> launched;
  bool canLaunch(const QUrl&) const override { return true; }
  platform::async::Task<bool> launch(const QUrl& url) override {
    launched.append(url);
    co_return succeed;
  }
  quint16 port() const { return QUrlQuery(launched.last()).queryItemValue("port").toUShort(); }
  QString state() const { return QUrlQuery(launched.last()).queryItemValue("state"); }
};

class RelayTest : public ::testing::Test {
 protected:
  platform::async::FakeScheduler fake_{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
  RecordingLauncher launcher_;
  WindowsGoogleAuth relay_{QUrl("http://127.0.0.1:9"), launcher_, fake_};
};

QString failureOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const AuthFailure& f) {
    return f.typeName() + "|" + f.message();
  } catch (...) {
    return "other";
  }
}

TEST_F(RelayTest, OpensTheRelayPageWithPortAndState) {
  auto out = capture(relay_.credential());
  ASSERT_EQ(launcher_.launched.size(), 1);
  const QUrl url = launcher_.launched.first();
  EXPECT_EQ(url.path(), "/desktop-login/");
  EXPECT_TRUE(url.query().startsWith("port="));
  EXPECT_EQ(launcher_.state().size(), 32);
  ASSERT_TRUE(WindowsGoogleAuth::currentListener());
  // Bound to the IPv4 loopback address only: no other interface reaches it.
  EXPECT_EQ(WindowsGoogleAuth::currentListener()->address(), QHostAddress(QHostAddress::LocalHost));
  const Reply ok = request(launcher_.port(), "/?idToken=tok&accessToken=&state=" + launcher_.state().toUtf8());
  processEventsUntil([&] { return out->done; });
  EXPECT_EQ(ok.status, 200);
  EXPECT_TRUE(ok.body.contains("Si prihlásený"));
  EXPECT_TRUE(ok.body.contains("history.replaceState"));
  ASSERT_TRUE(out->value && *out->value);
  EXPECT_EQ((*out->value)->idToken, "tok");
  EXPECT_EQ((*out->value)->accessToken, std::nullopt);
  EXPECT_FALSE(WindowsGoogleAuth::currentListener());
}

TEST_F(RelayTest, RequestsWithoutTheAttemptsStateEndNothing) {
  auto out = capture(relay_.credential());
  const quint16 port = launcher_.port();
  const QByteArray state = launcher_.state().toUtf8();
  struct Case {
    const char* name;
    QByteArray target;
  } strays[] = {
      {"an icon", "/favicon.ico"},
      {"an error without state", "/?error=access_denied"},
      {"an error with another state", "/?error=boom&state=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"a token with another state", "/?idToken=evil&state=" + state.left(31) + "x"},
      {"a token without state", "/x?idToken=evil"},
  };
  for (const Case& c : strays) {
    EXPECT_EQ(request(port, c.target).status, 404) << c.name;
    EXPECT_FALSE(out->done) << c.name;
  }
  EXPECT_EQ(request(port, "/?idToken=good&accessToken=at&state=" + state).status, 200);
  processEventsUntil([&] { return out->done; });
  ASSERT_TRUE(out->value && *out->value);
  EXPECT_EQ((*out->value)->idToken, "good");
  EXPECT_EQ((*out->value)->accessToken, QStringLiteral("at"));
  // Replaying the answer finds the listener closed.
  EXPECT_EQ(request(port, "/?idToken=good&state=" + state).status, 0);
}

TEST_F(RelayTest, ErrorAnswersOfTheAttempt) {
  struct Case {
    const char* name;
    QByteArray query;
    const char* failure;  // null: the attempt ends with none
  } cases[] = {
      {"refused", "error=access_denied", nullptr},
      {"another error", "error=server_error", "AuthUnknownFailure|Google: server_error"},
      {"error wins over a token", "idToken=t&error=access_denied", nullptr},
      {"empty token", "idToken=", "AuthConfigurationFailure|Google nevrátil idToken."},
  };
  for (const Case& c : cases) {
    auto out = capture(relay_.credential());
    const Reply reply = request(launcher_.port(), "/?" + c.query + "&state=" + launcher_.state().toUtf8());
    processEventsUntil([&] { return out->done; });
    EXPECT_EQ(reply.status, 200) << c.name;
    if (QByteArray(c.query).contains("error")) {
      EXPECT_TRUE(reply.body.contains("Prihlásenie sa nedokončilo")) << c.name;
    }
    ASSERT_TRUE(out->done) << c.name;
    if (c.failure) {
      EXPECT_EQ(failureOf(out->error), QString::fromUtf8(c.failure)) << c.name;
    } else {
      ASSERT_TRUE(out->value) << c.name;
      EXPECT_FALSE(out->value->has_value()) << c.name;
    }
  }
}

TEST_F(RelayTest, EndsWithNoneAfter240SecondsAndClosesThePort) {
  auto out = capture(relay_.credential());
  const quint16 port = launcher_.port();
  fake_.advance(std::chrono::seconds(239));
  EXPECT_FALSE(out->done);
  fake_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->value);
  EXPECT_FALSE(out->value->has_value());
  EXPECT_EQ(request(port, "/?idToken=late&state=" + launcher_.state().toUtf8()).status, 0);
}

TEST_F(RelayTest, ASecondAttemptClosesTheFirst) {
  auto first = capture(relay_.credential());
  const QByteArray firstState = launcher_.state().toUtf8();
  auto second = capture(relay_.credential());
  ASSERT_TRUE(first->done);
  ASSERT_TRUE(first->value);
  EXPECT_FALSE(first->value->has_value());
  EXPECT_FALSE(second->done);
  EXPECT_NE(launcher_.state().toUtf8(), firstState);
  // The first attempt's answer means nothing to the second.
  EXPECT_EQ(request(launcher_.port(), "/?idToken=old&state=" + firstState).status, 404);
  EXPECT_EQ(request(launcher_.port(), "/?idToken=new&state=" + launcher_.state().toUtf8()).status, 200);
  processEventsUntil([&] { return second->done; });
  ASSERT_TRUE(second->value && *second->value);
  EXPECT_EQ((*second->value)->idToken, "new");
}

TEST_F(RelayTest, NoBrowserIsAProviderUnavailableFailure) {
  launcher_.succeed = false;
  auto out = capture(relay_.credential());
  ASSERT_TRUE(out->done);
  EXPECT_EQ(failureOf(out->error), QString::fromUtf8("AuthProviderUnavailableFailure|Prehliadač sa nepodarilo otvoriť."));
  EXPECT_FALSE(WindowsGoogleAuth::currentListener());
}

TEST(RelayStateTest, ThirtyTwoCharactersOfTheSixtySixAllowed) {
  const QString allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString s = WindowsGoogleAuth::randomString(32);
    ASSERT_EQ(s.size(), 32);
    for (const QChar c : s) ASSERT_TRUE(allowed.contains(c)) << s.toStdString();
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 200);
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
}

}  // namespace
}  // namespace dorv::auth
