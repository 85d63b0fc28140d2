/*
 * Decides which feedback documents and photo files a client may write, and who may read the
 * photos. A document passes the rate-limit wrapper and then feedbackWrite, which checks the
 * request, the fields one by one and finally how the photo lists fit the sender and the id. Photo
 * files have their own check on path, size and type. Both sides rely on the same id format and
 * folder layout, which must stay equal to the path the sending code builds, or valid messages
 * would be refused.
 */
#include "features/feedback/backend/feedback_rules.h"

#include <QRegularExpression>

#include "core/backend/field_checks.h"
#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/files/storage_rules.h"

namespace dorv::feedback {

namespace {

namespace docdb = platform::docdb;
namespace files = platform::backend::files;
namespace field = core::field;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

// Five photos have the indices 0 to 4, the digits validPhotoName accepts, so the two must change
// together.
constexpr int kMaxPhotos = 5;

// A document id drawn by the application: 20 letters and digits.
bool validId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{20}$"));
  return pattern.match(id).hasMatch();
}

// "photo_0.jpg" .. "photo_4.jpg".
bool validPhotoName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^photo_[0-4]\\.jpg$"));
  return pattern.match(name).hasMatch();
}

// Bounds the type and size of each field. Presence is checked separately in feedbackWrite: `email`
// stands here but not in the list there, which makes it optional. The table is built on the first
// call and then reused.
const core::FieldTable& feedbackFields() {
  static const core::FieldTable table = {
      {QStringLiteral("uid"), field::text(1, 128)},
      {QStringLiteral("userName"), field::text(0, 200)},
      {QStringLiteral("email"), field::text(1, 320)},
      {QStringLiteral("text"), field::trimmedText(1, 3000)},
      {QStringLiteral("photoUrls"), field::arrayOf(field::webUrl(), kMaxPhotos)},
      {QStringLiteral("photoPaths"), field::arrayOf(field::text(1, 200), kMaxPhotos)},
      {QStringLiteral("appVersion"), field::text(1, 40)},
      {QStringLiteral("platform"), field::text(1, 20)},
      {QStringLiteral("createdAt"), field::timestamp()},
  };
  return table;
}

// Every photo path lies in the sender's folder of this message, in photo order.
bool ownPhotoPaths(const docdb::Array& paths, const QString& uid, const QString& id) {
  // Comparing each path with the one built from its own index refuses gaps, duplicates and swapped
  // entries: a list that starts with photo_1.jpg fails at index 0. An empty list passes.
  for (int i = 0; i < paths.size(); ++i) {
    const Value& path = paths.at(i);
    if (path.type() != ValueType::String) return false;
    if (path.toString() != QStringLiteral("feedback/%1/%2/photo_%3.jpg").arg(uid, id).arg(i)) return false;
  }
  return true;
}

bool feedbackWrite(const WriteRequest& r) {
  // Only the creation of a new document gets through, so a message cannot be overwritten under the
  // same id. `r.after` has to be tested here because it is dereferenced below.
  if (!r.caller.signedIn() || r.op != WriteOp::Create || !r.after || r.before) return false;
  const QString id = r.params.value(QStringLiteral("id"));
  if (!validId(id)) return false;
  const Map& data = r.after->data;
  if (!core::allFieldsValid(feedbackFields(), data)) return false;
  for (const char* required :
       {"uid", "userName", "text", "photoUrls", "photoPaths", "appVersion", "platform", "createdAt"})
    if (!data.contains(QString::fromLatin1(required))) return false;
  // The sender is taken from the signed-in caller, so nobody can file a message under another
  // user's id.
  if (data.value(QStringLiteral("uid")) != Value(r.caller.uid)) return false;
  if (!core::isServerTime(data.value(QStringLiteral("createdAt")), r.time)) return false;
  const docdb::Array urls = data.value(QStringLiteral("photoUrls")).toArray();
  const docdb::Array paths = data.value(QStringLiteral("photoPaths")).toArray();
  // Each URL needs its path: two URLs with one path are refused, two empty lists are accepted.
  return urls.size() == paths.size() && ownPhotoPaths(paths, r.caller.uid, id);
}

// The segment count is tested first because the later tests index into the list. The path tests
// come before the operation is looked at, so they bind deletions as well as uploads.
bool mayWriteFeedbackPhoto(const files::StorageRequest& r) {
  // feedback/{uid}/{id}/photo_{n}.jpg, by that user.
  if (r.segments.size() != 4 || r.segments.at(1) != r.uid || !validId(r.segments.at(2)) ||
      !validPhotoName(r.segments.at(3)))
    return false;
  // A deletion brings no content, so size and type are not asked for.
  if (r.op == files::StorageOp::Delete) return true;
  // An upload of unknown size is refused, as is an empty one. The limit is inclusive: exactly
  // 10,485,760 bytes still pass.
  return r.size && *r.size > 0 && *r.size <= kFeedbackPhotoMaxBytes && r.contentType == QLatin1String("image/jpeg");
}

}  // namespace

// The `{id}` of the pattern is what feedbackWrite reads back as the parameter "id", so the two
// names must agree.
void addFeedbackRules(platform::backend::AccessRules& rules) {
  // No read rule: no client lists or reads feedback.
  rules.allowWrite(QStringLiteral("feedback/{id}"),
                   core::requireRateLimitStamp(QStringLiteral("feedback"), &feedbackWrite));
}

void addFeedbackStorageRules(files::StorageRules& rules) {
  rules.allowWrite(QStringLiteral("feedback"), &mayWriteFeedbackPhoto);
  rules.allowRead(QStringLiteral("feedback"), files::StorageRules::ownFolderRead());
  // A message's photos are its sender's: the URL it carries opens for nobody else.
  rules.guardDownloads(QStringLiteral("feedback"));
}

}  // namespace dorv::feedback
