/*
 * Maps the keys of a user document to checks of their values. The write rule of `users/{uid}`
 * looks up the keys a write changes and refuses those the table lacks, so a new profile field
 * needs an entry here before a client can store it.
 */
#include "features/users/backend/user_fields.h"

#include <limits>

namespace dorv::users {

namespace field = core::field;

const core::FieldTable& userFields() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. The
  // lambda lets several keys reuse one check.
  static const core::FieldTable table = [] {
    const core::FieldCheck contact = field::text(0, kUserContactMaxLength);
    // A provider's photo, none (null or empty: the bootstrap writes what the account has).
    const core::FieldCheck photo = [url = field::webUrl()](const platform::docdb::Value& v) {
      return v.isNull() || url(v) || (v.type() == platform::docdb::ValueType::String && v.toString().isEmpty());
    };
    // A whole number of seconds or workouts; the totals' steps are checked by the rule.
    const core::FieldCheck total = field::integer(0, std::numeric_limits<qint64>::max());
    // Texts with a lower bound of 0 may be empty, so a user can clear them; "uid" needs at least
    // one character, and the write rule also compares it with the caller when it changes.
    return core::FieldTable{
        {QStringLiteral("uid"), field::text(1, 128)},
        {QStringLiteral("email"), field::text(0, kUserEmailMaxLength)},
        {QStringLiteral("displayName"), field::text(0, kUserNameMaxLength)},
        {QStringLiteral("photoUrl"), photo},
        {QStringLiteral("createdAt"), field::timestamp()},
        {QStringLiteral("lastLoginAt"), field::timestamp()},
        {QStringLiteral("appVersion"), field::text(0, 64)},
        {QStringLiteral("appPlatform"), field::text(0, 64)},
        {QStringLiteral("bio"), field::text(0, kUserBioMaxLength)},
        {QStringLiteral("phoneNumber"), contact},
        {QStringLiteral("telegram"), contact},
        {QStringLiteral("instagram"), contact},
        {QStringLiteral("facebook"), contact},
        {QStringLiteral("website"), contact},
        {QStringLiteral("otherContact"), contact},
        {QStringLiteral("climbProfile1"), contact},
        {QStringLiteral("climbProfile2"), contact},
        {QStringLiteral("climbProfile3"), contact},
        {QStringLiteral("trainingDurationSeconds"), total},
        {QStringLiteral("completedTrainings"), total},
        {QStringLiteral("isOnline"), field::boolean()},
        {QStringLiteral("lastSeenAt"), field::timestamp()},
    };
  }();
  return table;
}

}  // namespace dorv::users
