// The database client against the program's backend over both transports and both engines of its
// store (one suite, run in process and over the network to a dorv-backend process, each on SQLite
// and on PostgreSQL): reads, queries, counts, listeners,
// refusals by the registered rules, offline writes sent once the backend is back, watches
// re-established after a reconnect, and a batch sent twice applied once.
#include "tests/core/backend/shared_backend_fixture.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>

#include "dorv/build_settings.h"

#include "core/backend/auth_token_source.h"
#include "platform/auth/auth_exception.h"
#include "platform/backend/transport/network_accounts.h"
#include "platform/backend/transport/wire_codec.h"
#include "platform/storage/file_backend.h"
#include "platform/storage/storage_types.h"
#include "platform/docdb/error.h"
#include "tests/platform/async/capture.h"

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using namespace std::chrono_literals;
using async::test::capture;
using docdb::Value;

using async::test::record;
using async::test::Recorder;

// Gives an empty string for no error and "other" for an exception of another kind, so comparing
// with an expected code also fails when the call went through.
QString codeOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const docdb::DocdbError& e) {
    return e.codeName();
  } catch (...) {
    return QStringLiteral("other");
  }
  return {};
}

QString notes(const QString& uid) { return QStringLiteral("users/%1/notes").arg(uid); }

// True once the call has ended, whether with a value or an error; the caller looks at the outcome
// afterwards.
template <typename T>
bool finished(const std::shared_ptr<async::test::Outcome<T>>& out) {
  return async::test::processEventsUntil([&] { return out->done; });
}

// The size alone could be met by the local copy, so the latest snapshot must also come from the
// backend and hold no write still waiting to be confirmed.
bool settledWith(const std::shared_ptr<Recorder<docdb::QuerySnapshot>>& listener, int size) {
  return async::test::processEventsUntil([&] {
    return !listener->values.empty() && listener->last().size() == size &&
           !listener->last().metadata().hasPendingWrites && !listener->last().metadata().isFromCache;
  });
}

// Goes once through each kind of access as the owner, then tries a read, a write and a listener as
// another user.
TEST_P(SharedBackendTest, ReadsQueriesCountsAndListenersGoThroughTheRegisteredRules) {
  auto alice = signUp(QStringLiteral("Alice"));
  auto bob = signUp(QStringLiteral("Bob"));
  // Listening starts while the collection is empty, so the three notes have to reach it as
  // changes.
  auto listener = record(alice->db->collection(notes(alice->uid())).orderBy("n").snapshots(true));

  for (int n : {1, 2, 3}) {
    auto write =
        capture(alice->db->doc(notes(alice->uid()) + QStringLiteral("/n%1").arg(n)).set({{"n", n}, {"text", "ropes"}}));
    ASSERT_TRUE(finished(write));
    ASSERT_FALSE(write->error) << async::describeError(write->error).toStdString();
  }
  ASSERT_TRUE(settledWith(listener, 3));
  // Ordered by n, the three notes stand as 1, 2, 3, so index 2 holds 3.
  EXPECT_EQ(listener->last().docs()[2].data().value("n").toInt(), 3);

  auto read = capture(alice->db->doc(notes(alice->uid()) + "/n2").get(docdb::Source::Server));
  ASSERT_TRUE(finished(read));
  ASSERT_TRUE(read->value);
  EXPECT_EQ(read->value->data().value("n").toInt(), 2);
  // Filter, order and limit each matter: n >= 2 leaves n2 and n3, descending puts n3 first, and
  // the limit keeps only that. Ascending order would give n2.
  auto query = capture(alice->db->collection(notes(alice->uid()))
                           .where("n", ">=", 2)
                           .orderBy("n", docdb::Direction::Descending)
                           .limit(1)
                           .get(docdb::Source::Server));
  ASSERT_TRUE(finished(query));
  ASSERT_TRUE(query->value);
  ASSERT_EQ(query->value->size(), 1);
  EXPECT_EQ(query->value->docs()[0].id(), "n3");
  auto count = capture(alice->db->collection(notes(alice->uid())).count());
  ASSERT_TRUE(finished(count));
  ASSERT_TRUE(count->value);
  EXPECT_EQ(*count->value, 3);

  // Bob may neither read nor write Alice's notes: the backend refuses, whichever way he comes.
  auto peek = capture(bob->db->doc(notes(alice->uid()) + "/n1").get(docdb::Source::Server));
  ASSERT_TRUE(finished(peek));
  EXPECT_EQ(codeOf(peek->error), "permission-denied");
  // 99 is a value no other write uses, so the read at the end would show it if the refused write
  // had been stored.
  auto scribble = capture(bob->db->doc(notes(alice->uid()) + "/n1").set({{"n", 99}}));
  ASSERT_TRUE(finished(scribble));
  EXPECT_EQ(codeOf(scribble->error), "permission-denied");
  auto bobListens = record(bob->db->doc(notes(alice->uid()) + "/n1").snapshots());
  // A refused listener reports through its error, not through a snapshot, so that is what is
  // waited for.
  ASSERT_TRUE(waitFor([&] { return bobListens->error != nullptr; }));
  EXPECT_EQ(codeOf(bobListens->error), "permission-denied");
  // Read by the owner from the backend, since Bob's own client could not show what is stored
  // there.
  auto again = capture(alice->db->doc(notes(alice->uid()) + "/n1").get(docdb::Source::Server));
  ASSERT_TRUE(finished(again));
  ASSERT_TRUE(again->value);
  EXPECT_EQ(again->value->data().value("n").toInt(), 1) << "Bob's write was taken back";
}

// Sends each bad token straight through a transport, without a database client in between, then a
// good one for the same document, so that the refusals can be put down to the tokens.
TEST_P(SharedBackendTest, AForgedExpiredOrAnotherBackendsTokenIsRefused) {
  auto alice = signUp(QStringLiteral("Alice"));
  auto transport = makeTransport();
  // openClient() waits for the connections it makes; a transport made directly has to be waited
  // for here.
  if (network()) {
    ASSERT_TRUE(waitFor([&] { return transport->isConnected(); }));
  }
  QString forged = alice->tokens->token();
  // The new character is sure to differ from the old one: an A becomes a B, and anything else
  // becomes an A.
  forged[forged.size() - 3] = forged[forged.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  // A token of the same backend's key, made two hours ago: it ran out an hour ago.
  const qint64 twoHoursAgo = QDateTime::currentMSecsSinceEpoch() - 2 * 3600 * 1000;
  // A second account service on the backend's own accounts, with its clock standing two hours
  // back. The store location is passed only over the network: in process the fixture's services
  // get none, so their accounts are in the folder even when the documents are in PostgreSQL.
  platform::backend::accounts::AccountService past(
      QDir(backendFolder()).filePath(QStringLiteral("accounts")),
      platform::backend::accounts::AccountService::Options{QString::fromLatin1(build::kBackendProjectId),
                                                           [twoHoursAgo] { return twoHoursAgo; },
                                                           network() ? storeLocation_ : QString()});
  // Trades in the refresh token that signUp() kept, so the result is a token for Alice that is
  // wrong in its time alone.
  const QString expired = past.refresh(alice->refreshToken).idToken;
  // The last of the three is plain text around the right uid, which no account service issued:
  // knowing the uid must not be enough.
  for (const QString& token : {forged, expired, QStringLiteral("token-%1").arg(alice->uid())}) {
    auto out = capture(transport->getDocument(token, notes(alice->uid()) + "/n1"));
    ASSERT_TRUE(finished(out));
    EXPECT_EQ(codeOf(out->error), "unauthenticated") << token.toStdString();
  }
  // The note was not written in this test, so only the missing error counts here, not a document.
  auto fine = capture(transport->getDocument(alice->tokens->token(), notes(alice->uid()) + "/n1"));
  ASSERT_TRUE(finished(fine));
  EXPECT_FALSE(fine->error) << async::describeError(fine->error).toStdString();
}

// One client writes while the backend is away and another client of the same user follows, so what
// the second sees must have passed through the backend.
TEST_P(SharedBackendTest, WritesMadeWithoutTheBackendAreAppliedOnceWhenItIsBackAndListenersFollowAgain) {
  auto alice = signUp(QStringLiteral("Alice"));
  auto aliceElsewhere = anotherClientOf(*alice, QStringLiteral("alice-elsewhere"));

  auto listener = record(aliceElsewhere->db->collection(notes(alice->uid())).snapshots(true));
  auto first = capture(alice->db->doc(notes(alice->uid()) + "/a").set({{"n", 1}}));
  ASSERT_TRUE(finished(first));
  // The listener has to be up to date before the cut; only then does the later check show a
  // running watch being taken up again.
  ASSERT_TRUE(settledWith(listener, 1));

  loseBackend();
  // An increment shows a repeated write where a plain value would hide it: sent twice and applied
  // twice, the counter would stand at 2.
  auto counted = capture(alice->db->doc(notes(alice->uid()) + "/counter")
                             .set({{"n", Value::increment(qint64(1))}}, docdb::SetOptions::mergeAll()));
  auto second = capture(alice->db->doc(notes(alice->uid()) + "/b").set({{"n", 2}}));
  // This listener can only be served from the client's own cache, since the backend is gone: the
  // note is there at once, marked as pending, while the write itself is still unfinished.
  auto shown = record(alice->db->doc(notes(alice->uid()) + "/b").snapshots(true));
  ASSERT_TRUE(waitFor([&] { return !shown->values.empty() && shown->last().exists(); })) << "shown at once";
  EXPECT_TRUE(shown->last().metadata().hasPendingWrites);
  EXPECT_FALSE(second->done);

  bringBackBackend();
  ASSERT_TRUE(finished(second));
  ASSERT_TRUE(finished(counted));
  EXPECT_FALSE(second->error) << async::describeError(second->error).toStdString();
  // The other client's listener was ended with the connection and is followed again.
  ASSERT_TRUE(settledWith(listener, 3));
  // Asked of the other client and of the backend, so the writer's own cache has no part in the
  // answer.
  auto counter = capture(aliceElsewhere->db->doc(notes(alice->uid()) + "/counter").get(docdb::Source::Server));
  ASSERT_TRUE(finished(counter));
  ASSERT_TRUE(counter->value);
  EXPECT_EQ(counter->value->data().value("n").toInt(), 1) << "applied once";
}

// The third argument of commit() is the batch's key. Sending the same writes under the same key
// stands for a client that lost the answer and tries again.
TEST_P(SharedBackendTest, ABatchSentAgainUnderItsKeyIsAppliedOnceAndAnsweredWithTheFirstResult) {
  auto alice = signUp(QStringLiteral("Alice"));
  auto transport = makeTransport();
  if (network()) {
    ASSERT_TRUE(waitFor([&] { return transport->isConnected(); }));
  }
  const QString path = notes(alice->uid()) + "/counter";
  // The same list goes out three times, so the key is the only thing in which the commits differ.
  const QList<docdb::Write> writes{docdb::Write::setMerge(path, {{"n", Value::increment(qint64(1))}})};
  auto once = capture(transport->commit(alice->tokens->token(), writes, QStringLiteral("batch-1")));
  ASSERT_TRUE(finished(once));
  ASSERT_TRUE(once->value) << async::describeError(once->error).toStdString();
  auto twice = capture(transport->commit(alice->tokens->token(), writes, QStringLiteral("batch-1")));
  ASSERT_TRUE(finished(twice));
  ASSERT_TRUE(twice->value) << async::describeError(twice->error).toStdString();
  // Equal commit times show that the second answer is the first one repeated, not the result of a
  // new commit.
  EXPECT_EQ(twice->value->result.commitTime, once->value->result.commitTime);
  ASSERT_EQ(twice->value->documents.size(), 1u);
  ASSERT_TRUE(twice->value->documents.front().second);
  // The answer carries the document as the first commit left it; a second increment would have
  // made it 2.
  EXPECT_EQ(twice->value->documents.front().second->data.value("n").toInt(), 1);
  // A new key makes the same writes a new batch. The counter then stands at 2: one from batch-1,
  // counted once, and one from batch-2. Had the repeat been applied as well, it would be 3.
  auto other = capture(transport->commit(alice->tokens->token(), writes, QStringLiteral("batch-2")));
  ASSERT_TRUE(finished(other));
  auto read = capture(transport->getDocument(alice->tokens->token(), path));
  ASSERT_TRUE(finished(read));
  ASSERT_TRUE(read->value && read->value->document);
  EXPECT_EQ(read->value->document->data.value("n").toInt(), 2);
}

// Follows one account from a refused credential to its deletion, with documents written in between
// to show that its tokens are taken by the database too.
TEST_P(SharedBackendTest, AnAccountSignsInRefreshesItsTokenChangesAndIsDeletedThroughTheBackend) {
  Accounts alice = makeAuthClient(QStringLiteral("alice"));
  auto refused = capture(
      alice.auth->signInWithCredential(auth::GoogleAuthProvider::credential(QStringLiteral("not-a-relay-token"))));
  ASSERT_TRUE(finished(refused));
  try {
    std::rethrow_exception(refused->error);
  } catch (const auth::AuthException& e) {
    EXPECT_EQ(e.code(), "invalid-credential");
  } catch (...) {
    ADD_FAILURE() << "not refused as a credential";
  }

  auto signedIn = capture(alice.auth->signInWithCredential(googleCredential(QStringLiteral("Alice"))));
  ASSERT_TRUE(finished(signedIn));
  ASSERT_TRUE(signedIn->value) << async::describeError(signedIn->error).toStdString();
  // The fixture's backend is new for each test and nobody signed up before this, so the account
  // has to be a new one.
  EXPECT_TRUE(signedIn->value->isNewUser);
  ASSERT_TRUE(alice.auth->currentUser());
  const QString uid = alice.auth->currentUser()->uid;
  EXPECT_EQ(alice.auth->currentUser()->displayName.value_or(QString()), "Alice");

  // The documents take the account's tokens, the first and a refreshed one.
  AuthTokenSource tokens(*alice.auth);
  auto transport = makeTransport();
  if (network()) {
    ASSERT_TRUE(waitFor([&] { return transport->isConnected(); }));
  }
  // Put together by hand instead of with openClient(), which hands out one fixed token: here the
  // database must ask the authentication client, to follow its refreshes. The tokens and the
  // transport are declared before db because it points to them and must go first.
  docdb::DatabaseSettings settings;
  settings.cacheFile = dir_.filePath(QStringLiteral("alice-auth.cache"));
  settings.transport = transport.get();
  settings.tokenSource = &tokens;
  auto db = std::make_unique<docdb::Database>(settings);
  auto first = capture(db->doc(notes(uid) + "/a").set({{"n", 1}}));
  ASSERT_TRUE(finished(first));
  EXPECT_FALSE(first->error) << async::describeError(first->error).toStdString();
  auto before = capture(alice.auth->getIdToken());
  ASSERT_TRUE(finished(before));
  // The argument forces a new token although the one at hand has not run out; the two must differ,
  // or the write after it would prove nothing about refreshed tokens.
  auto refreshed = capture(alice.auth->getIdToken(true));
  ASSERT_TRUE(finished(refreshed));
  // Two layers to check: the outcome may hold no value, and the value may hold no token. The
  // double dereferences below rely on both.
  ASSERT_TRUE(refreshed->value && *refreshed->value);
  EXPECT_NE(**refreshed->value, **before->value);
  auto second = capture(db->doc(notes(uid) + "/b").set({{"n", 2}}));
  ASSERT_TRUE(finished(second));
  EXPECT_FALSE(second->error) << async::describeError(second->error).toStdString();

  auto renamed = capture(alice.auth->updateDisplayName(QStringLiteral("Alice Climbs")));
  ASSERT_TRUE(finished(renamed));
  EXPECT_FALSE(renamed->error) << async::describeError(renamed->error).toStdString();
  EXPECT_EQ(alice.auth->currentUser()->displayName.value_or(QString()), "Alice Climbs");
  // Looked up through the account service, not the client, whose own copy was checked just before.
  EXPECT_EQ(accounts().accountByUid(uid)->displayName, "Alice Climbs") << "changed in the backend";

  // Kept from before the deletion. It was issued moments ago, so its age is no reason to refuse
  // it, and the refusal below must come from the missing account.
  const QString lastToken = **refreshed->value;
  auto deleted = capture(alice.auth->deleteUser());
  ASSERT_TRUE(finished(deleted));
  EXPECT_FALSE(deleted->error) << async::describeError(deleted->error).toStdString();
  EXPECT_FALSE(alice.auth->currentUser());
  EXPECT_FALSE(accounts().accountByUid(uid));
  // Sent over the bare transport because the signed-out client has no user to send a token for.
  auto afterwards = capture(transport->getDocument(lastToken, notes(uid) + "/a"));
  ASSERT_TRUE(finished(afterwards));
  EXPECT_EQ(codeOf(afterwards->error), "unauthenticated") << "a deleted account's token is refused";

  // Only over the network can the accounts be out of reach: in process the authentication client
  // calls the account service directly, and cutting the document connection would not touch it.
  if (network()) {
    auto again = capture(alice.auth->signInWithCredential(googleCredential(QStringLiteral("Alice"))));
    ASSERT_TRUE(finished(again));
    // No client of this test came from openClient(), so this returns as soon as the process has
    // ended, without waiting for a connection to drop.
    loseBackend();
    auto offline = capture(alice.auth->reload());
    ASSERT_TRUE(finished(offline));
    try {
      std::rethrow_exception(offline->error);
    } catch (const auth::AuthException& e) {
      EXPECT_EQ(e.code(), "network-request-failed");
    } catch (...) {
      ADD_FAILURE() << "not told that the backend cannot be reached";
    }
    // A backend out of reach says nothing about the account, so the failed reload must not sign
    // the user out.
    EXPECT_TRUE(alice.auth->currentUser()) << "still signed in";
  }
}

// Each test above runs four times, once for each pair of transport and engine; without a
// PostgreSQL server those two runs are skipped in SetUp(), not failed.
INSTANTIATE_TEST_SUITE_P(TransportsAndEngines, SharedBackendTest, kBackendRuns, backendRunName);

}  // namespace
}  // namespace dorv::core::test

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using namespace std::chrono_literals;
using async::test::capture;

// For what the server program does by itself: its arguments, output, libraries and ports. Nothing
// is started up front, so each test picks its own arguments.
class BackendProgramTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  // Runs the bundled dorv-backend, not the test server that SharedBackendTest uses. Declared after
  // dir_, so the process is ended before its folder is removed.
  BackendProcess process_;
};

TEST_F(BackendProgramTest, RefusesToListenBeyondLoopbackWithoutTlsAndLoadsNoWidgets) {
  // A refused start counts only with its reason: start() also returns false on a timeout, so the
  // output is checked each time.
  EXPECT_FALSE(process_.start(dir_.path(), {QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")}));
  EXPECT_TRUE(process_.output().contains("is not a loopback address: give --tls-cert and --tls-key"))
      << process_.output().toStdString();
  EXPECT_FALSE(process_.start(dir_.path(), {QStringLiteral("--listen"), QStringLiteral("nowhere")}));
  EXPECT_TRUE(process_.output().contains("is not an address and port")) << process_.output().toStdString();

  // The default arguments ask for a loopback port, which needs no certificate.
  ASSERT_TRUE(process_.start(dir_.path())) << process_.output().toStdString();
  // Linux lists a process's mapped files here. It is read once the server listens, so the
  // libraries loaded on the way there are in it.
  QFile maps(QStringLiteral("/proc/%1/maps").arg(process_.pid()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray loaded = maps.readAll();
  // Checked first so that the two absences below mean something: an empty or unreadable map would
  // pass them as well.
  EXPECT_TRUE(loaded.contains("libQt6Core")) << "the map lists the libraries";
  EXPECT_FALSE(loaded.contains("libQt6Widgets"));
  EXPECT_FALSE(loaded.contains("libQt6Gui"));
}

// One process meets both clients in turn, which shows that refusing the first leaves it able to
// serve the second.
TEST_F(BackendProgramTest, AClientOfAnotherProtocolVersionIsToldSoAndOthersAreStillServed) {
  ASSERT_TRUE(process_.start(dir_.path())) << process_.output().toStdString();
  // Nothing moves this clock, so the refused client does not try again and its first error stays
  // in place for the checks.
  async::FakeScheduler retries{QDateTime::currentDateTimeUtc()};
  backend::NetworkTransport::Options o;
  o.url = QUrl(process_.url());
  o.scheduler = &retries;
  o.protocolVersion = backend::wire::kProtocolVersion + 1;
  backend::NetworkTransport other(o);
  // A refusal cannot be awaited as a connection can, so the signs of a finished attempt are: an
  // error is noted and a retry is planned.
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return !other.lastError().isEmpty() && other.retryDelay() > 0ms; }));
  EXPECT_FALSE(other.isConnected());
  // A request made on the refused transport has to end with the reason, not wait for a connection
  // that will not come.
  auto refused = capture(other.getDocument(QString(), QStringLiteral("config/app_version")));
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return refused->done; }));
  try {
    std::rethrow_exception(refused->error);
  } catch (const docdb::DocdbError& e) {
    EXPECT_EQ(e.message(), "the backend speaks another protocol version");
  } catch (...) {
    ADD_FAILURE() << "not a database error";
  }

  o.protocolVersion = 0;
  backend::NetworkTransport same(o);
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return same.isConnected(); }));
  // Asked with an empty token, as a signed-out program would; the document was not written here,
  // so an answer without an error is enough.
  auto served = capture(same.getDocument(QString(), QStringLiteral("config/app_version")));
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return served->done; }));
  EXPECT_FALSE(served->error) << async::describeError(served->error).toStdString();
}

// Causes two different refusals, stops the server, and only then reads the log, when nothing more
// can be added to it.
TEST_F(BackendProgramTest, LogsEachConnectionAndRefusalWithoutTokensAndStopsCleanlyOnSigterm) {
  ASSERT_TRUE(process_.start(dir_.path())) << process_.output().toStdString();
  async::FakeScheduler retries{QDateTime::currentDateTimeUtc()};
  backend::NetworkTransport::Options o;
  o.url = QUrl(process_.url());
  o.scheduler = &retries;
  backend::NetworkTransport transport(o);
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return transport.isConnected(); }));
  // Shaped like a token, with readable words in the middle that occur nowhere else in the test, so
  // the log can be searched for them.
  const QString secret = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.not-a-real-token.signature");
  auto refused = capture(
      transport.commit(secret, {docdb::Write::set(QStringLiteral("config/app_version"), {{"v", 1}})}, QString()));
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return refused->done; }));
  // The same write with an empty token: nobody is signed in, so it gets past the token check and
  // is refused by the rules, which gives the second code looked for in the log.
  auto denied = capture(
      transport.commit(QString(), {docdb::Write::set(QStringLiteral("config/app_version"), {{"v", 1}})}, QString()));
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return denied->done; }));

  // terminate() collects the remaining output after the exit, so the "stopped" line is in output()
  // by the next statement.
  EXPECT_EQ(process_.terminate(), 0);
  const QString log = process_.output();
  // Exactly one, since one client connected once and its clock does not move, so no retry can add
  // a second line.
  EXPECT_EQ(log.count(QStringLiteral("connection 1 from 127.0.0.1:")), 1) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("refused commit from 127.0.0.1:"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("unauthenticated"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("permission-denied"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("not-a-real-token"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("stopped")));
  // The client, too, has to notice that the server has gone.
  EXPECT_TRUE(SharedBackendTest::waitFor([&] { return !transport.isConnected(); }));
}

// A certificate for 127.0.0.1 made for the test (with the openssl tool), and a server that needs
// it: a client that trusts it is served over wss://, one that does not is not.
TEST_F(BackendProgramTest, ServesOverTlsWithItsCertificateAndAPlainClientIsNotServed) {
  const QString cert = dir_.filePath("server.pem");
  const QString key = dir_.filePath("server.key");
  QProcess openssl;
  // Signed by itself and without a passphrase, so the server can read the key unattended. The
  // address is listed as an alternative name because the clients connect by IP address and TLS
  // compares the certificate with it.
  openssl.start(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << "the openssl tool made no certificate";
  const QString data = dir_.filePath("backend");
  // A plain public address would have clients send their tokens in the clear.
  EXPECT_FALSE(process_.start(data, {"--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key, "--public-url",
                                     "http://gym.example:8787"}));
  EXPECT_TRUE(process_.output().contains("is http:// but the server serves TLS")) << process_.output().toStdString();
  ASSERT_TRUE(process_.start(data, {"--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key}))
      << process_.output().toStdString();
  ASSERT_TRUE(process_.url().startsWith("wss://")) << process_.url().toStdString();

  async::FakeScheduler retries{QDateTime::currentDateTimeUtc()};
  backend::NetworkTransport::Options o;
  o.url = QUrl(process_.url());
  o.scheduler = &retries;
  QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
  // Replaces the system's authorities with this one certificate, so the connection can succeed
  // only through it.
  trusted.setCaCertificates(QSslCertificate::fromPath(cert));
  o.tls = trusted;
  backend::NetworkTransport secure(o);
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return secure.isConnected(); })) << secure.lastError().toStdString();
  auto served = capture(secure.getDocument(QString(), QStringLiteral("config/app_version")));
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return served->done; }));
  EXPECT_FALSE(served->error) << async::describeError(served->error).toStdString();

  // Without the certificate among its trusted ones the client refuses the server.
  o.tls.reset();
  backend::NetworkTransport untrusting(o);
  // Waiting for an error shows that the attempt is over; checking isConnected() straight away
  // would pass merely because nothing had happened yet.
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return !untrusting.lastError().isEmpty(); }));
  EXPECT_FALSE(untrusting.isConnected());
  // A plain ws:// client gets no answer from a wss:// server.
  o.url.setScheme(QStringLiteral("ws"));
  backend::NetworkTransport plain(o);
  // Here too a planned retry marks the end of the attempt, before the missing connection is
  // checked.
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return plain.retryDelay() > 0ms; }));
  EXPECT_FALSE(plain.isConnected());

  // The files on the same port, over HTTPS: the server answers a client that trusts it (here
  // with a refusal of the storage rules, for nobody is signed in), and a client that does not
  // trust it cannot reach it.
  for (const bool trusts : {true, false}) {
    // The address is given as a function. The second round leaves tls unset, which is its only
    // difference from the first.
    storage::NetworkFileBackend::Options files{
        [&] { return QStringLiteral("https://127.0.0.1:%1").arg(process_.port()); },
        QString::fromLatin1(build::kBackendStorageBucket)};
    if (trusts) files.tls = trusted;
    storage::NetworkFileBackend web(files);
    auto listed = capture(web.list(QString(), QStringLiteral("users/nobody")));
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return listed->done; }));
    // Stays empty when the listing brings no error, which the first round would also take as an
    // answer from the server.
    QString code;
    try {
      if (listed->error) std::rethrow_exception(listed->error);
    } catch (const storage::StorageException& e) {
      code = e.code();
    }
    // Which refusal the rules give does not matter here: the code for a server out of reach is the
    // only one that shows whether HTTPS worked.
    if (trusts)
      EXPECT_NE(code, QStringLiteral("retry-limit-exceeded")) << "the server answered over HTTPS";
    else
      EXPECT_EQ(code, QStringLiteral("retry-limit-exceeded"));
  }

  // Other machines get the relay page's local accounts, which anyone may pick, only when asked for
  // in so many words.
  process_.terminate();
  const QStringList beyond = {"--listen",  "0.0.0.0:0", "--tls-cert",   cert,
                              "--tls-key", key,         "--public-url", "https://gym.example:8787"};
  EXPECT_FALSE(process_.start(data, beyond));
  EXPECT_TRUE(process_.output().contains("give --demo-accounts")) << process_.output().toStdString();
  // The same arguments with the flag added: the server now starts, but must say in its output what
  // that allows.
  ASSERT_TRUE(process_.start(data, beyond + QStringList{"--demo-accounts"})) << process_.output().toStdString();
  EXPECT_TRUE(process_.output().contains("anyone who reaches the sign-in page can sign in as anyone"))
      << process_.output().toStdString();
}

// The web server shares the WebSocket's port and answers only requests addressed to the public
// address (or its loopback one); clients learn the public address from the hello.
// The relay page serves the sign-in attempts programs announced over their connections, each
// address keeping its newest few: made-up page requests, however many, hold no place and turn
// nobody away.
TEST_F(BackendProgramTest, TheRelayPageServesOnlyAttemptsAnnouncedOverAConnection) {
  ASSERT_TRUE(process_.start(dir_.filePath("backend"))) << process_.output().toStdString();
  // Asks for the relay page as a browser would and gives the HTTP status, or 0 when no HTTP answer
  // came.
  const auto page = [&](int port, const QString& state) {
    QNetworkAccessManager network;
    QNetworkReply* reply =
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/desktop-login/?port=%2&state=%3")
                                             .arg(process_.port())
                                             .arg(port)
                                             .arg(state))));
    EXPECT_TRUE(SharedBackendTest::waitFor([&] { return reply->isFinished(); }));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
  };
  // 300 requests with different ports and states, sent before anything is announced. Each must be
  // turned down, and the attempt announced after them must still find a place.
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(page(40000 + i, QStringLiteral("made-up-attempt-%1-abcdef").arg(i)), 404) << i;

  async::FakeScheduler retries{QDateTime::currentDateTimeUtc()};
  backend::NetworkTransport::Options o;
  o.url = QUrl(process_.url());
  o.scheduler = &retries;
  backend::NetworkTransport client(o);
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return client.isConnected(); }));
  // True when the server took the attempt. It goes over the client's WebSocket connection, which
  // is what sets it apart from a page request.
  const auto announce = [&](quint16 port, const QString& state) {
    auto announced = capture(backend::NetworkAccountBackend::registerRelayAttempt(client, port, state));
    EXPECT_TRUE(SharedBackendTest::waitFor([&] { return announced->done; }));
    return !announced->error;
  };
  ASSERT_TRUE(announce(50123, "state-of-the-first-attempt"));
  EXPECT_EQ(page(50123, "state-of-the-first-attempt"), 200) << "after the flood, an announced attempt is served";
  // The port was announced but with another state, so the two have to match together.
  EXPECT_EQ(page(50123, "state-of-another-attempt-x"), 404);
  EXPECT_FALSE(announce(50124, "short")) << "a state of the relay's form only";
  // One address keeps its newest attempts: the oldest makes room.
  for (quint16 port = 50124; port < 50124 + 4; ++port)
    ASSERT_TRUE(announce(port, QStringLiteral("state-of-attempt-%1-abcd").arg(port)));
  // The loop announced ports 50124 to 50127, four newer attempts from the same address, which
  // pushes out 50123 while the newest, 50127, is served.
  EXPECT_EQ(page(50123, "state-of-the-first-attempt"), 404);
  EXPECT_EQ(page(50127, "state-of-attempt-50127-abcd"), 200);
}

TEST_F(BackendProgramTest, TheWebServerOnTheSamePortAnswersOnlyItsPublicAddress) {
  // One fault each: a scheme that is not for the web, a path, a user name, and no scheme at all. A
  // public address is only scheme, host and, if wanted, port.
  for (const char* wrong : {"ftp://gym.example", "http://gym.example/path", "http://user@gym.example", "gym"}) {
    EXPECT_FALSE(process_.start(dir_.filePath("backend"), {"--listen", "127.0.0.1:0", "--public-url", wrong})) << wrong;
    EXPECT_TRUE(process_.output().contains("--public-url")) << process_.output().toStdString();
  }
  ASSERT_TRUE(
      process_.start(dir_.filePath("backend"), {"--listen", "127.0.0.1:0", "--public-url", "http://gym.example:9999"}))
      << process_.output().toStdString();
  async::FakeScheduler retries{QDateTime::currentDateTimeUtc()};
  backend::NetworkTransport::Options o;
  o.url = QUrl(process_.url());
  o.scheduler = &retries;
  backend::NetworkTransport client(o);
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return client.isConnected(); }));
  // The client was given only the loopback address, so it can know this one only from the server.
  EXPECT_EQ(client.webUrl(), QStringLiteral("http://gym.example:9999"));
  // The page serves an attempt the program announced over its connection.
  auto announced =
      capture(backend::NetworkAccountBackend::registerRelayAttempt(client, 50123, "state-of-the-host-test"));
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return announced->done; }));
  // With the attempt announced, the page itself would be served, so a different status below can
  // only come from the Host header.
  ASSERT_FALSE(announced->error);
  const QString page =
      QStringLiteral("http://127.0.0.1:%1/desktop-login/?port=50123&state=state-of-the-host-test").arg(process_.port());
  // The public address and the loopback address with the real port are answered; a foreign name
  // gets 421, and so does the public name with another port, which shows that the port is compared
  // as well.
  const QList<std::pair<QByteArray, int>> hosts = {
      {"gym.example:9999", 200},
      {QByteArray("127.0.0.1:") + QByteArray::number(process_.port()), 200},
      {"evil.example", 421},
      {"gym.example:8787", 421},
  };
  for (const auto& [host, status] : hosts) {
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(page)};
    // Replaces the header that Qt would derive from the URL; the connection still goes to
    // 127.0.0.1.
    request.setRawHeader("Host", host);
    QNetworkReply* reply = network.get(request);
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status) << host.toStdString();
    delete reply;
  }
}

}  // namespace
}  // namespace dorv::core::test
