// The desktop sign-in relay's listener: the one-time address the browser is opened on, answers
// only with this attempt's state and a token made for it, the confirmation pages, the limits of its
// connections, the 240-second limit on the fake scheduler, and a second attempt closing the first.
// The relay page is the embedded backend's own.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrlQuery>

#include "features/auth/data/relay_listener.h"
#include "features/auth/data/windows_google_auth.h"
#include "features/auth/domain/auth_failure.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/web_server.h"
#include "platform/device/url_launcher.h"
#include "tests/platform/async/capture.h"
#include "tests/support/raw_http.h"

namespace dorv::auth {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

struct Reply {
  int status = 0;  // 0: no connection
  QByteArray body;
  QByteArray location;
};

// One request over a real loopback connection; the listener closes every connection after its answer.
Reply request(quint16 port, const QByteArray& target, const QByteArray& method = "GET", const QByteArray& body = {}) {
  test::RawConnection connection(port);
  if (!connection.isOpen()) return {};
  QByteArray head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
  if (!body.isEmpty())
    head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
  connection.send(head + "\r\n" + body);
  const auto responses = connection.responses(1);
  if (responses.isEmpty()) return {};
  return {responses[0].status, responses[0].body, responses[0].header("Location")};
}

QByteArray pathAndQuery(const QUrl& url) { return url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority); }

// Remembers the address it was asked to open.
class RecordingLauncher final : public platform::device::UrlLauncher {
 public:
  bool succeed = true;
  QList<QUrl> launched;
  bool canLaunch(const QUrl&) const override { return true; }
  platform::async::Task<bool> launch(const QUrl& url) override {
    launched.append(url);
    co_return succeed;
  }
};

class RelayTest : public ::testing::Test {
 protected:
  // What the browser finds on the launched address: the listener's port and the relay page.
  struct Opened {
    quint16 port = 0;
    QUrl relayPage;
    QByteArray state;
  };
  Opened open() {
    Opened o;
    const QUrl launched = launcher_.launched.last();
    o.port = static_cast<quint16>(launched.port());
    const Reply r = request(o.port, pathAndQuery(launched));
    EXPECT_EQ(r.status, 303);
    o.relayPage = QUrl::fromEncoded(r.location);
    o.state = QUrlQuery(o.relayPage).queryItemValue("state").toUtf8();
    return o;
  }
  // An identity token of the embedded backend made for the attempt of `state`.
  QByteArray token(const QByteArray& state) {
    if (subject_.isEmpty())
      subject_ = services_.accounts().createRelayIdentity("Climber One", "climber@example.org").subject;
    return services_.accounts().issueRelayToken(subject_, QString::fromUtf8(state)).toUtf8();
  }
  // The relay page filled in as a person would: the loopback address it sends the browser to.
  QByteArray relayAnswer(const Opened& o, const QByteArray& account = "new&name=Climber+Two&email=two%40example.org") {
    const quint16 web = static_cast<quint16>(o.relayPage.port());
    const Reply page = request(web, pathAndQuery(o.relayPage));
    const auto m = QRegularExpression(R"re(name="form" value="([^"]+)")re").match(QString::fromUtf8(page.body));
    EXPECT_TRUE(m.hasMatch());
    const Reply posted =
        request(web, "/desktop-login/", "POST", "form=" + m.captured(1).toUtf8() + "&account=" + account);
    EXPECT_EQ(posted.status, 303);
    const QUrl target = QUrl::fromEncoded(posted.location);
    EXPECT_EQ(target.port(), o.port);
    return pathAndQuery(target);
  }

  platform::async::FakeScheduler fake_{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  QTemporaryDir dir_;
  platform::backend::web::EmbeddedServices services_{dir_.path(), {"dorv-test", "bucket", {}}};
  RecordingLauncher launcher_;
  WindowsGoogleAuth relay_{QUrl(services_.baseUrl()), launcher_, fake_,
                           [this](quint16 port, const QString& state) -> platform::async::Task<void> {
                             services_.webServer().registerRelayAttempt(port, state);
                             co_return;
                           }};
  QString subject_;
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

TEST_F(RelayTest, OpensTheBrowserOnAOneTimeAddressThatLeadsToTheRelayPage) {
  auto out = capture(relay_.credential());
  ASSERT_EQ(launcher_.launched.size(), 1);
  const QUrl launched = launcher_.launched.first();
  ASSERT_TRUE(WindowsGoogleAuth::currentListener());
  // Bound to the IPv4 loopback address only: no other interface reaches it.
  EXPECT_EQ(WindowsGoogleAuth::currentListener()->address(), QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(launched.host(), "127.0.0.1");
  EXPECT_EQ(launched.port(), WindowsGoogleAuth::currentListener()->port());
  EXPECT_TRUE(launched.path().startsWith("/start/"));
  EXPECT_FALSE(launched.hasQuery());

  const Opened o = open();
  EXPECT_EQ(o.state.size(), 32);
  // The command line never showed the state; the redirect carries it to the relay page.
  EXPECT_FALSE(launched.toString().contains(QString::fromUtf8(o.state)));
  EXPECT_EQ(o.relayPage, WindowsGoogleAuth::relayUrl(QUrl(services_.baseUrl()), o.port, QString::fromUtf8(o.state)));
  // Used up: whoever reads the address later learns nothing.
  EXPECT_EQ(request(o.port, pathAndQuery(launched)).status, 404);
  EXPECT_FALSE(out->done);

  const QByteArray tok = token(o.state);
  const Reply ok = request(o.port, "/?idToken=" + tok + "&accessToken=&state=" + o.state);
  processEventsUntil([&] { return out->done; });
  EXPECT_EQ(ok.status, 200);
  EXPECT_TRUE(ok.body.contains("Si prihlásený"));
  EXPECT_TRUE(ok.body.contains("history.replaceState"));
  ASSERT_TRUE(out->value && *out->value);
  EXPECT_EQ((*out->value)->idToken, QString::fromUtf8(tok));
  EXPECT_EQ((*out->value)->accessToken, std::nullopt);
  EXPECT_FALSE(WindowsGoogleAuth::currentListener());
}

TEST_F(RelayTest, RequestsWithoutTheAttemptsStateEndNothing) {
  auto out = capture(relay_.credential());
  const Opened o = open();
  const QByteArray& state = o.state;
  const QByteArray other = "OtherAttemptOtherAttemptOtherAtt";
  // The attempt's state with its last letter changed: never the state itself, whatever letter the
  // random state ends with (a token issued for the state itself would answer the attempt).
  const auto nearly = [&state](char last) {
    return state.left(31) + (state.endsWith(last) ? QByteArray(1, char(last + 1)) : QByteArray(1, last));
  };
  struct Case {
    const char* name;
    QByteArray target;
  } strays[] = {
      {"an icon", "/favicon.ico"},
      {"an error without state", "/?error=access_denied"},
      {"an error with another state", "/?error=boom&state=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"a token with another state", "/?idToken=" + token(other) + "&state=" + nearly('x')},
      {"a token without state", "/x?idToken=" + token(nearly('y'))},
      // The address of the answer names this attempt, the token was made for another one.
      {"another attempt's token", "/?idToken=" + token(other + "2") + "&state=" + state},
      {"a token without a state claim", "/?idToken=eyJhbGciOiJub25lIn0.e30.x&state=" + state},
      {"a token that is no token", "/?idToken=evil&state=" + state},
  };
  for (const Case& c : strays) {
    EXPECT_EQ(request(o.port, c.target).status, 404) << c.name;
    EXPECT_FALSE(out->done) << c.name;
  }
  const QByteArray good = token(state);
  EXPECT_EQ(request(o.port, "/?idToken=" + good + "&accessToken=at&state=" + state).status, 200);
  processEventsUntil([&] { return out->done; });
  ASSERT_TRUE(out->value && *out->value);
  EXPECT_EQ((*out->value)->idToken, QString::fromUtf8(good));
  EXPECT_EQ((*out->value)->accessToken, QStringLiteral("at"));
  // Replaying the answer finds the listener closed.
  EXPECT_EQ(request(o.port, "/?idToken=" + good + "&state=" + state).status, 0);
}

// A person signs in through the relay page for one attempt; that answer, sent to a later attempt
// under the later attempt's state, does not sign it in. The later attempt's own answer does.
TEST_F(RelayTest, ATokenMadeForAnotherAttemptIsRefused) {
  auto first = capture(relay_.credential());
  const Opened a = open();
  const QUrlQuery answerOfA(QUrl::fromEncoded(relayAnswer(a)));
  const QByteArray tokenOfA = answerOfA.queryItemValue("idToken", QUrl::FullyEncoded).toUtf8();
  ASSERT_FALSE(tokenOfA.isEmpty());

  auto second = capture(relay_.credential());
  ASSERT_TRUE(first->done);
  const Opened b = open();
  EXPECT_EQ(request(b.port, "/?idToken=" + tokenOfA + "&state=" + b.state).status, 404);
  EXPECT_FALSE(second->done);

  const QByteArray own = relayAnswer(b, "new&name=Climber+Three&email=three%40example.org");
  EXPECT_EQ(request(b.port, own).status, 200);
  processEventsUntil([&] { return second->done; });
  ASSERT_TRUE(second->value && *second->value) << failureOf(second->error).toStdString();
  const auto signedIn =
      services_.accounts().signInWithIdp(platform::backend::accounts::kGoogleProviderId, (*second->value)->idToken);
  EXPECT_EQ(signedIn.account.displayName, "Climber Three");
}

TEST_F(RelayTest, TheListenerSurvivesAFloodAndLimitsItsConnections) {
  auto out = capture(relay_.credential());
  const Opened o = open();
  RelayListener* listener = WindowsGoogleAuth::currentListener();
  ASSERT_TRUE(listener);

  constexpr int kFlood = 2000;
  test::ScopedFileLimit limit(kFlood + 300);
  test::SocketFlood flood;
  flood.open(o.port, kFlood);
  EXPECT_LE(listener->connectionCount(), 64);
  EXPECT_LE(flood.openCount(), 64);
  // While flooded it still answers, and files still open.
  EXPECT_EQ(request(o.port, "/favicon.ico").status, 404);
  QTemporaryFile file(dir_.filePath("while-flooded-XXXXXX"));
  EXPECT_TRUE(file.open());

  // A large body is refused on its head, without being read.
  {
    test::RawConnection big(o.port);
    big.send("POST /?idToken=x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 400000000\r\n\r\n");
    const auto responses = big.responses(1);
    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses[0].status, 413);
    EXPECT_TRUE(big.waitClosed());
  }
  // Idle connections go once the idle limit has passed on the scheduler's clock.
  fake_.advance(std::chrono::seconds(5));
  EXPECT_TRUE(flood.waitAllClosed());
  EXPECT_EQ(listener->connectionCount(), 0);
  EXPECT_FALSE(out->done);

  EXPECT_EQ(request(o.port, "/?idToken=" + token(o.state) + "&state=" + o.state).status, 200);
  processEventsUntil([&] { return out->done; });
  ASSERT_TRUE(out->value && *out->value);
}

// The listener takes no body: 100 sockets that announce one are refused on their heads at once,
// and the real answer still signs in.
TEST_F(RelayTest, RequestsWithABodyAreRefusedOnTheirHeads) {
  auto out = capture(relay_.credential());
  const Opened o = open();
  std::vector<std::unique_ptr<test::RawConnection>> holders;
  for (int i = 0; i < 100; ++i) {
    holders.push_back(std::make_unique<test::RawConnection>(o.port));
    holders.back()->send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n");
  }
  // The first one tells (a listener that waited for the body would keep it unanswered).
  const auto first = holders.front()->responses(1);
  ASSERT_EQ(first.size(), 1);
  ASSERT_EQ(first[0].status, 413);
  int refused = 0;
  for (const auto& holder : holders) {
    const auto responses = holder->responses(1);
    if (responses.size() == 1 && responses[0].status == 413) ++refused;
  }
  EXPECT_EQ(refused, 100);
  EXPECT_FALSE(out->done);
  EXPECT_EQ(request(o.port, "/?idToken=" + token(o.state) + "&state=" + o.state).status, 200);
  processEventsUntil([&] { return out->done; });
  ASSERT_TRUE(out->value && *out->value);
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
    const Opened o = open();
    const Reply reply = request(o.port, "/?" + c.query + "&state=" + o.state);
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
  const Opened o = open();
  fake_.advance(std::chrono::seconds(239));
  EXPECT_FALSE(out->done);
  fake_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->value);
  EXPECT_FALSE(out->value->has_value());
  EXPECT_EQ(request(o.port, "/?idToken=" + token(o.state) + "&state=" + o.state).status, 0);
}

TEST_F(RelayTest, ASecondAttemptClosesTheFirst) {
  auto first = capture(relay_.credential());
  const QByteArray firstState = open().state;
  auto second = capture(relay_.credential());
  ASSERT_TRUE(first->done);
  ASSERT_TRUE(first->value);
  EXPECT_FALSE(first->value->has_value());
  EXPECT_FALSE(second->done);
  const Opened o = open();
  EXPECT_NE(o.state, firstState);
  // The first attempt's answer means nothing to the second.
  EXPECT_EQ(request(o.port, "/?idToken=" + token(firstState) + "&state=" + firstState).status, 404);
  const QByteArray fresh = token(o.state);
  EXPECT_EQ(request(o.port, "/?idToken=" + fresh + "&state=" + o.state).status, 200);
  processEventsUntil([&] { return second->done; });
  ASSERT_TRUE(second->value && *second->value);
  EXPECT_EQ((*second->value)->idToken, QString::fromUtf8(fresh));
}

TEST_F(RelayTest, NoBrowserIsAProviderUnavailableFailure) {
  launcher_.succeed = false;
  auto out = capture(relay_.credential());
  ASSERT_TRUE(out->done);
  EXPECT_EQ(failureOf(out->error),
            QString::fromUtf8("AuthProviderUnavailableFailure|Prehliadač sa nepodarilo otvoriť."));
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
