/*
 * Defines what a meetup document may hold and which storage paths count as a user's own photo. The
 * write rules check a document against the table and then its photo path, and the photo trigger
 * asks the same path question before it removes a file, so both sides agree on what belongs to an
 * owner.
 */
#include "features/invites/backend/invites_fields.h"

#include <QStringList>

namespace dorv::invites {

const core::FieldTable& inviteFields() {
  using namespace core::field;
  // Shared by two fields: the keys allowed in the contacts map and the values allowed as kind in
  // the single contact.
  static const QStringList kinds = {QStringLiteral("instagram"), QStringLiteral("telegram"), QStringLiteral("facebook"),
                                    QStringLiteral("phone"),     QStringLiteral("whatsapp"), QStringLiteral("website"),
                                    QStringLiteral("other")};
  // Built on the first call and kept, so later calls return a reference to the same table.
  static const core::FieldTable table = [] {
    core::FieldTable contacts;
    for (const QString& kind : kinds) contacts.insert(kind, text(1, 300));
    // A marker, not an address: the repository stores "x" here, which fits the bound of exactly
    // one character.
    contacts.insert(QStringLiteral("message"), text(1, 1));
    return core::FieldTable{
        {QStringLiteral("ownerId"), text(1, 128)},
        {QStringLiteral("ownerName"), text(0, 160)},
        {QStringLiteral("ownerPhotoUrl"), webUrl()},
        {QStringLiteral("category"),
         oneOf({QStringLiteral("climbing"), QStringLiteral("bouldering"), QStringLiteral("gym"), QStringLiteral("rock"),
                QStringLiteral("hiking"), QStringLiteral("boulderingRock"), QStringLiteral("ferrata")})},
        {QStringLiteral("place"), text(0, 120)},
        {QStringLiteral("text"), text(1, 500)},
        {QStringLiteral("date"), text(10, 10)},
        {QStringLiteral("time"), text(5, 5)},
        {QStringLiteral("startsAt"), timestamp()},
        {QStringLiteral("expiresAt"), timestamp()},
        {QStringLiteral("visibility"), oneOf({QStringLiteral("public"), QStringLiteral("friends")})},
        {QStringLiteral("audience"), arrayOf(text(1, 128), 1000)},
        {QStringLiteral("contacts"), mapWith(contacts)},
        {QStringLiteral("contact"),
         mapWith({{QStringLiteral("kind"), oneOf(kinds)}, {QStringLiteral("value"), text(1, kMaxUrlLength)}},
                 {QStringLiteral("kind"), QStringLiteral("value")})},
        {QStringLiteral("photoUrl"), webUrl()},
        {QStringLiteral("photoPath"), text(1, 300)},
        {QStringLiteral("wallId"), text(1, 128)},
        {QStringLiteral("updatedAt"), timestamp()},
        {QStringLiteral("v"), integer(1, 1)},
        {QStringLiteral("createdAt"), timestamp()},
    };
  }();
  return table;
}

bool isOwnPhotoPath(const QString& path, const QString& uid) {
  // "invites/u1/a.jpg" gives three parts and passes for u1; "invites/u1/x/a.jpg" gives four and
  // fails.
  const QStringList parts = path.split(QLatin1Char('/'));
  if (parts.size() != 3 || parts.at(0) != QLatin1String("invites") || parts.at(1) != uid || uid.isEmpty()) return false;
  const QString& file = parts.at(2);
  // "invites/u1/" ends in an empty third part, and a dot name would stand for a folder.
  return !file.isEmpty() && file != QLatin1String(".") && file != QLatin1String("..");
}

}  // namespace dorv::invites
