/*
 * Runs the device's side of the friend code exchange against the document database. The owner's
 * side stores a code and listens for the notice of a new friend; the scanner's side writes a
 * request, waits for the status the backend adds to it, and then deletes the request. The
 * documents written here must have exactly the fields and ids that the access rules accept, or the
 * write is refused.
 */
#include "features/friends/data/friend_qr_repository.h"

#include <QRandomGenerator>

#include <array>

#include "core/analytics/analytics.h"
#include "core/config/app_hosts.h"
#include "core/utils/dorv_link.h"
#include "core/utils/fs_parse.h"
#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

namespace dorv::friends {

namespace {

using core::FsParse;
using platform::async::Task;
using platform::docdb::DocumentReference;
using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::docdb::Value;

// The answer a request waits for: the request's fields once the backend set its status, none when
// the time ran out.
using Answer = std::optional<Map>;

}  // namespace

QString FriendQrRepository::newCode() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  QByteArray bytes;
  // The high byte goes first, so the text does not depend on the machine's byte order: the word
  // 0x0A1B2C3D becomes 0a1b2c3d. Four words of four bytes give 16 bytes.
  for (const quint32 w : words)
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((w >> shift) & 0xFF));
  // Each byte becomes two digits, leading zeros included, so the length is always 32.
  return QString::fromLatin1(bytes.toHex());
}

// The uid is taken by value because the coroutine may outlive the caller's string while it is
// suspended.
Task<QString> FriendQrRepository::myCode(QString uid, bool renew) {
  const DocumentReference ref = db_.collection(QStringLiteral("friendCodes")).doc(uid);
  if (!renew) {
    Task<DocumentSnapshot> reading = ref.get();
    const DocumentSnapshot snapshot = co_await reading;
    const QString stored = FsParse::string(snapshot.data().value(QStringLiteral("code")));
    if (stored.size() >= kMinCodeLength) co_return stored;
  }
  const QString code = newCode();
  // The server's timestamp is required: the access rules refuse a new code that carries any other
  // time.
  Task<void> writing =
      ref.set({{QStringLiteral("code"), code}, {QStringLiteral("updatedAt"), Value::serverTimestamp()}});
  co_await writing;
  co_return code;
}

QString FriendQrRepository::linkFor(const QString& uid, const QString& code) {
  return QStringLiteral("https://") + core::AppConfig::linkHost() + QStringLiteral("/friend/") + uid +
         QLatin1Char('.') + code;
}

std::optional<std::pair<QString, QString>> FriendQrRepository::parseToken(const QString& token) {
  // The link parser's own form of a friend token: one full stop between the two parts.
  if (!core::DorvLink::isFriendToken(token)) return std::nullopt;
  // The token check has made sure of a full stop, so the position is valid: "u1.ab12" splits into
  // "u1" and "ab12".
  const qsizetype dot = token.indexOf(QLatin1Char('.'));
  return std::make_pair(token.left(dot), token.mid(dot + 1));
}

FriendScanStatus FriendQrRepository::statusOf(const QString& text) {
  if (text == QLatin1String("ok")) return FriendScanStatus::ok;
  if (text == QLatin1String("invalid")) return FriendScanStatus::invalid;
  if (text == QLatin1String("self")) return FriendScanStatus::self;
  if (text == QLatin1String("banned")) return FriendScanStatus::banned;
  // A status text not known here, an empty one included, counts as failed.
  return FriendScanStatus::failed;
}

Task<FriendScanResult> FriendQrRepository::redeem(QString code, QString ownerId, QString scannerId) {
  // The scanner comes first, as the access rules demand. Scanning the same owner again uses the
  // same document.
  const DocumentReference ref =
      db_.collection(QStringLiteral("friendScans")).doc(scannerId + QLatin1Char('_') + ownerId);
  FriendScanResult result;
  try {
    // Setting all the fields anew also clears the status of a request left behind, which the
    // backend would otherwise take as already answered.
    Task<void> writing = ref.set({{QStringLiteral("scannerId"), scannerId},
                                  {QStringLiteral("ownerId"), ownerId},
                                  {QStringLiteral("code"), code},
                                  {QStringLiteral("createdAt"), Value::serverTimestamp()}});
    co_await writing;
    // The wait for the answer starts once the request is on the server.
    platform::async::Completer<Answer> answered;
    platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
    // The timer and the listener share one completer, and the first to finish it wins; the later
    // attempt has no effect. An empty answer stands for the time running out.
    const platform::async::ScopedTimer limit(
        scheduler, scheduler.after(kAnswerWait, [answered] { answered.tryComplete(Answer()); }));
    const platform::async::Subscription listening = ref.snapshots().listen(
        [answered](const DocumentSnapshot& snapshot) {
          if (!snapshot.exists()) return;
          const Map data = snapshot.data();
          // The first snapshot may show the request as it was just written, without a status, so
          // the wait goes on.
          if (data.value(QStringLiteral("status")).isNull()) return;
          answered.tryComplete(Answer(data));
        },
        [answered](std::exception_ptr error) { answered.tryCompleteError(std::move(error)); });
    Task<Answer> waiting = answered.future();
    const Answer answer = co_await waiting;
    if (answer) {
      result.status = statusOf(FsParse::string(answer->value(QStringLiteral("status"))));
      if (result.status == FriendScanStatus::ok) core::Analytics::instance().track(QStringLiteral("friend_scan"));
      result.ownerName = FsParse::string(answer->value(QStringLiteral("ownerName")));
      result.ownerPhotoUrl = FsParse::nonEmpty(answer->value(QStringLiteral("ownerPhotoUrl")));
    }
  } catch (...) {
    // Drops whatever was filled in before the error, so the caller gets no half-made result.
    result = FriendScanResult();
  }
  // An unknown status may have come with a name or photo; these are cleared as well.
  if (result.status == FriendScanStatus::failed) result = FriendScanResult();
  // Stands after the handler because co_await is not allowed inside a catch block, and so runs
  // after an answer, a timeout or an error alike. A failure here does not change the result.
  try {
    Task<void> removing = ref.remove();
    co_await removing;
  } catch (...) {
    // A request left behind is written over by the next one; nothing reads it.
  }
  co_return result;
}

// The first snapshot can already hold an old notice, so a listener needs its time to tell a new
// friend from an earlier one. Renewing the code removes the notice and brings the stream back to
// none.
platform::async::Stream<std::optional<FriendNotice>> FriendQrRepository::watchLastFriend(QString uid) {
  return db_.collection(QStringLiteral("friendCodes"))
      .doc(uid)
      .snapshots()
      .map([](const DocumentSnapshot& snapshot) -> std::optional<FriendNotice> {
        if (!snapshot.exists()) return std::nullopt;
        const std::optional<Map> last = FsParse::mapOrNull(snapshot.data().value(QStringLiteral("lastFriend")));
        if (!last) return std::nullopt;
        FriendNotice notice;
        notice.name = FsParse::string(last->value(QStringLiteral("name")));
        notice.photoUrl = FsParse::nonEmpty(last->value(QStringLiteral("photoUrl")));
        notice.at = FsParse::dateOrNull(last->value(QStringLiteral("at")));
        return notice;
      });
}

}  // namespace dorv::friends
