// The signed-in user's friend code in `friendCodes/{uid}`, the friend link made of it, and
// redeeming another user's code through a request in `friendScans/{scannerId}_{ownerId}` that the
// backend answers; the device removes its request when it has the answer or stops waiting.
//
//   const QString code = co_await repository.myCode(uid);
//   const QString link = FriendQrRepository::linkFor(uid, code);   // https://<link host>/friend/<uid>.<code>
//   const FriendScanResult r = co_await repository.redeem(code, ownerId, myUid);
#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <utility>

#include "features/friends/domain/friend_code.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::friends {

class FriendQrRepository {
 public:
  // How long a confirmed request waits for the backend's answer.
  static constexpr std::chrono::seconds kAnswerWait{25};
  // Stored codes shorter than this are replaced.
  static constexpr int kMinCodeLength = 16;

  explicit FriendQrRepository(platform::docdb::Database& db) : db_(db) {}

  // The stored code when it has at least 16 characters and `renew` is false; else a new code of 32
  // hexadecimal digits from the system's secure random source, written (which drops a notice of
  // the last friend) and confirmed first. Errors reach the caller.
  platform::async::Task<QString> myCode(QString uid, bool renew = false);
  // The friend link of a code on the product's second web site.
  static QString linkFor(const QString& uid, const QString& code);
  // The uid and code of a link's token ("<uid>.<code>"), or none when it has not that form.
  static std::optional<std::pair<QString, QString>> parseToken(const QString& token);
  // Asks the backend to connect the scanner with the code's owner; never fails (failed instead).
  platform::async::Task<FriendScanResult> redeem(QString code, QString ownerId, QString scannerId);
  // The owner's notices of new friends: none while there is none.
  platform::async::Stream<std::optional<FriendNotice>> watchLastFriend(QString uid);

  // A new code: 16 secure random bytes as 32 lowercase hexadecimal digits.
  static QString newCode();
  // The status text the backend wrote, as a status.
  static FriendScanStatus statusOf(const QString& text);

 private:
  platform::docdb::Database& db_;
};

}  // namespace dorv::friends
