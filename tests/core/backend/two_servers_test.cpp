// Two backend server processes (the tests' one, serving their private notes) on one PostgreSQL database, each with a
// backend folder of its own (the accounts and the signing key are the database's), with twenty clients spread over
// them: ten users, each with one client on either process, writing batches to their notes and listening to them for a
// bounded number of rounds. At the end every listener shows what a read from the database shows, and every acknowledged
// batch is there exactly once (its note, and one step of its writer's counter). Then the same while one of the
// processes is killed with SIGKILL and started again on its port over and over: the clients on it send their unanswered
// batches again under their keys, and watch again.
#include "tests/core/backend/shared_backend_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMap>

#include <algorithm>
#include <list>

#include "dorv/build_settings.h"
#include "platform/backend/accounts/account.h"
#include "platform/docdb/client/write_batch.h"
#include "tests/platform/async/capture.h"
#include "tests/support/postgres_cluster.h"

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using namespace std::chrono_literals;
using async::test::capture;
using async::test::Outcome;
using docdb::Value;

constexpr int kUsers = 10;
// Batches each client writes, one at a time.
constexpr int kRounds = 20;
// In the killing run: the second process is killed once this many more batches were acknowledged
// since its last start, while all its clients are connected to it.
constexpr int kKillEvery = 30;

// The documents of a snapshot by id.
using Contents = QMap<QString, docdb::Map>;

template <typename Snapshot>
Contents contentsOf(const Snapshot& snapshot) {
  Contents contents;
  for (const auto& doc : snapshot.docs()) contents.insert(doc.id(), doc.data());
  return contents;
}

std::string describe(const Contents& contents) {
  QStringList ids = contents.keys();
  return QStringLiteral("%1 documents: %2").arg(contents.size()).arg(ids.join(QLatin1Char(' '))).toStdString();
}

class TwoServersTest : public ::testing::TestWithParam<bool> {
 protected:
  struct Peer {
    int index = 0;
    int server = 0;
    std::unique_ptr<AccountTokens> tokens;
    std::unique_ptr<backend::NetworkTransport> transport;
    std::unique_ptr<docdb::Database> db;
    async::Subscription listening;
    std::optional<docdb::QuerySnapshot> heard;
    // The values of the counter of the user's client on the other process, as this listener heard
    // them change.
    QList<int> otherCounter;
    std::exception_ptr listenError;
    std::shared_ptr<Outcome<void>> inFlight;
    int sent = 0;
    int acknowledged = 0;
    std::exception_ptr writeError;

    QString notes() const { return QStringLiteral("users/%1/notes").arg(tokens->currentUid()); }
    QString noteId(int round) const { return QStringLiteral("c%1-%2").arg(index).arg(round); }
    QString counterId() const { return QStringLiteral("count-%1").arg(index); }
  };

  bool killing() const { return GetParam(); }
  QString folder(int server) const { return dir_.filePath(QStringLiteral("backend-%1").arg(server)); }

  void SetUp() override {
    QString whyNot;
    dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(&whyNot);
    if (!cluster) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
    store_ = cluster->newStoreLocation();
    // The users sign up in the database the servers share.
    accounts_ = std::make_unique<backend::accounts::AccountService>(
        dir_.filePath(QStringLiteral("unused")),
        backend::accounts::AccountService::Options{QString::fromLatin1(build::kBackendProjectId), {}, store_});
    for (int s : {0, 1}) {
      ASSERT_TRUE(servers_[s].start(folder(s), arguments(0))) << servers_[s].output().toStdString();
      ports_[s] = servers_[s].port();
    }
    for (int u = 0; u < kUsers; ++u) {
      const QString name = QStringLiteral("climber%1").arg(u);
      const auto identity = accounts_->createRelayIdentity(name, name + QStringLiteral("@example.org"));
      const auto signedIn =
          accounts_->signInWithIdp(QString::fromLatin1(backend::accounts::kGoogleProviderId),
                                   accounts_->issueRelayToken(identity.subject, QStringLiteral("state-%1").arg(u)));
      for (int s : {0, 1}) openPeer(signedIn.account.uid, signedIn.tokens.idToken, s);
    }
    ASSERT_TRUE(runUntil([&] { return allConnected(); }, 30000)) << "not every client connected";
    // Every listener hears from its server before anybody writes, so that it can hear every version.
    ASSERT_TRUE(runUntil(
        [&] {
          for (const Peer& p : peers_)
            if (!p.heard || p.heard->metadata().isFromCache) return false;
          return true;
        },
        30000))
        << "not every listener heard from its server";
  }

  QStringList arguments(quint16 port) const {
    return {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--store"), store_};
  }

  void openPeer(const QString& uid, const QString& token, int server) {
    Peer& p = peers_.emplace_back();
    p.index = int(peers_.size()) - 1;
    p.server = server;
    p.tokens = std::make_unique<AccountTokens>(uid, token);
    backend::NetworkTransport::Options o;
    o.url = QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(ports_[server]));
    o.scheduler = &retryClock_;
    o.firstRetry = 100ms;
    o.maxRetry = 1s;
    p.transport = std::make_unique<backend::NetworkTransport>(o);
    docdb::DatabaseSettings settings;
    settings.cacheFile = dir_.filePath(QStringLiteral("client%1.cache").arg(p.index));
    settings.transport = p.transport.get();
    settings.tokenSource = p.tokens.get();
    p.db = std::make_unique<docdb::Database>(settings);
    Peer* peer = &p;
    p.listening = p.db->collection(p.notes()).snapshots(true).listen(
        [peer](const docdb::QuerySnapshot& s) {
          peer->heard = s;
          const QString other = QStringLiteral("count-%1").arg(peer->index ^ 1);
          for (const auto& doc : s.docs()) {
            if (doc.id() != other) continue;
            const int n = doc.data().value("n").toInt();
            if (peer->otherCounter.isEmpty() || peer->otherCounter.last() != n) peer->otherCounter.append(n);
          }
        },
        [peer](std::exception_ptr e) { peer->listenError = e; });
  }

  bool allConnected(int server = -1) const {
    for (const Peer& p : peers_)
      if ((server < 0 || p.server == server) && !p.transport->isConnected()) return false;
    return true;
  }

  // Runs the event loop until `done`, at most `limitMs` (a limit that only ends a hang); the
  // transports' retry timers move on while a client is not connected.
  bool runUntil(const std::function<bool()>& done, int limitMs) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      if (!allConnected()) retryClock_.advance(100ms);
    }
    return true;
  }

  // One batch: a note of its own and a step of the writer's counter.
  void send(Peer& p) {
    const int round = p.sent++;
    docdb::WriteBatch batch = p.db->batch();
    batch.set(p.db->doc(p.notes() + QLatin1Char('/') + p.noteId(round)), {{"n", round}, {"by", p.index}});
    batch.set(p.db->doc(p.notes() + QLatin1Char('/') + p.counterId()), {{"n", Value::increment(qint64(1))}},
              docdb::SetOptions::mergeAll());
    p.inFlight = capture(batch.commit());
  }

  // Sends each client's next batch once its last one is answered; true when all are answered.
  bool pump() {
    bool finished = true;
    for (Peer& p : peers_) {
      if (p.inFlight && p.inFlight->done) {
        if (p.inFlight->error && !p.writeError) p.writeError = p.inFlight->error;
        if (!p.inFlight->error) ++p.acknowledged;
        p.inFlight.reset();
      }
      if (!p.inFlight && p.sent < kRounds && !p.writeError) send(p);
      if (p.inFlight) finished = false;
    }
    return finished;
  }

  int acknowledged() const {
    int total = 0;
    for (const Peer& p : peers_) total += p.acknowledged;
    return total;
  }

  // Kills the second process and starts it again on its port.
  void restartSecond() {
    servers_[1].kill();
    ++kills_;
    ASSERT_TRUE(servers_[1].start(folder(1), arguments(ports_[1]))) << servers_[1].output().toStdString();
  }

  QTemporaryDir dir_;
  QString store_;
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  std::unique_ptr<backend::accounts::AccountService> accounts_;
  BackendProcess servers_[2] = {BackendProcess(BackendProcess::testProgramPath()),
                                BackendProcess(BackendProcess::testProgramPath())};
  quint16 ports_[2] = {0, 0};
  // The listeners hold pointers to their peer: a list never moves them.
  std::list<Peer> peers_;
  int kills_ = 0;
};

TEST_P(TwoServersTest, EveryListenerEndsWithTheDatabaseAndEveryAcknowledgedBatchIsThereOnce) {
  int killAt = kKillEvery;
  ASSERT_TRUE(runUntil(
      [&] {
        if (killing() && acknowledged() >= killAt && allConnected(1)) {
          restartSecond();
          killAt = acknowledged() + kKillEvery;
        }
        return pump();
      },
      killing() ? 80000 : 50000))
      << acknowledged() << " of " << 2 * kUsers * kRounds << " batches acknowledged after " << kills_ << " kills";
  if (killing()) {
    EXPECT_GE(kills_, 5) << "the second process was killed while its clients wrote";
  }

  for (const Peer& p : peers_) {
    EXPECT_FALSE(p.writeError) << "client " << p.index << ": " << async::describeError(p.writeError).toStdString();
    EXPECT_EQ(p.acknowledged, kRounds) << "client " << p.index;
  }

  auto it = peers_.begin();
  for (int u = 0; u < kUsers; ++u) {
    Peer& first = *it++;
    Peer& second = *it++;
    // What the database holds, read through the first process.
    auto read = capture(first.db->collection(first.notes()).get(docdb::Source::Server));
    ASSERT_TRUE(runUntil([&] { return read->done; }, 20000));
    ASSERT_TRUE(read->value) << async::describeError(read->error).toStdString();
    const Contents stored = contentsOf(*read->value);
    EXPECT_EQ(stored.size(), 2 * (kRounds + 1)) << describe(stored);
    for (const Peer* writer : {&first, &second}) {
      for (int round = 0; round < kRounds; ++round)
        EXPECT_EQ(stored.value(writer->noteId(round)).value("n").toInt(), round) << writer->noteId(round).toStdString();
      EXPECT_EQ(stored.value(writer->counterId()).value("n").toInt(), kRounds)
          << "each acknowledged batch applied once: " << writer->counterId().toStdString();
    }
    // Both listeners end with it, told by the server (nothing pending, not from the cache).
    for (Peer* listener : {&first, &second}) {
      EXPECT_TRUE(runUntil(
          [&] {
            return listener->heard && !listener->heard->metadata().hasPendingWrites &&
                   !listener->heard->metadata().isFromCache && contentsOf(*listener->heard) == stored;
          },
          20000))
          << "client " << listener->index << " heard "
          << (listener->heard ? describe(contentsOf(*listener->heard)) : std::string("nothing"));
      EXPECT_FALSE(listener->listenError) << async::describeError(listener->listenError).toStdString();
      // Every version of the other process's writes reached it once, in order: none again, none
      // going back, and with both processes up none left out.
      const QList<int>& heard = listener->otherCounter;
      std::string sequence;
      for (int n : heard) sequence += std::to_string(n) + ' ';
      EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()) &&
                  std::adjacent_find(heard.begin(), heard.end()) == heard.end())
          << "client " << listener->index << " heard " << sequence;
      if (!killing()) {
        QList<int> every;
        for (int n = 1; n <= kRounds; ++n) every.append(n);
        EXPECT_EQ(heard, every) << "client " << listener->index << " heard " << sequence;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TwoServersTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WhileOneIsKilledAndRestarted" : "Steady");
                         });

}  // namespace
}  // namespace dorv::core::test
