/*
 * Turns stored meetup documents into Invite values and builds the ids and the day and time keys. A
 * snapshot enters at tryParse, which hands its map to fromFirestore; that calls the small parsers,
 * each of which answers unusable input with a default or none. Start, day and expiry are decoded
 * in that order, because each can supply the fallback for the next. Days are always reduced to a
 * local date first, so the time of day in a passed day has no effect.
 */
#include "features/invites/domain/invite.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include "core/utils/fs_parse.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::invites {

namespace {

using core::FsParse;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

QDateTime midnight(const QDate& date) { return QDateTime(date, QTime(0, 0)); }

}  // namespace

QString inviteCategoryName(InviteCategory category) {
  switch (category) {
    case InviteCategory::climbing:
      return QStringLiteral("climbing");
    case InviteCategory::bouldering:
      return QStringLiteral("bouldering");
    case InviteCategory::gym:
      return QStringLiteral("gym");
    case InviteCategory::rock:
      return QStringLiteral("rock");
    case InviteCategory::hiking:
      return QStringLiteral("hiking");
    case InviteCategory::boulderingRock:
      return QStringLiteral("boulderingRock");
    case InviteCategory::ferrata:
      return QStringLiteral("ferrata");
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. With no
  // default case above, a compiler can warn when a new category has no name.
  return QStringLiteral("climbing");
}

InviteCategory parseInviteCategory(const Value& value) {
  if (value.type() != ValueType::String) return InviteCategory::climbing;
  const QString name = value.toString();
  // Searches with the writer's own names, so reading and writing cannot diverge. A new category
  // must also be in kInviteCategories, or its stored name reads back as climbing. Case counts:
  // "Gym" gives climbing.
  for (InviteCategory category : kInviteCategories)
    if (inviteCategoryName(category) == name) return category;
  return InviteCategory::climbing;
}

QString inviteVisibilityName(InviteVisibility visibility) {
  return visibility == InviteVisibility::public_ ? QStringLiteral("public") : QStringLiteral("friends");
}

InviteVisibility parseInviteVisibility(const Value& value) {
  return value.type() == ValueType::String && value.toString() == QLatin1String("public") ? InviteVisibility::public_
                                                                                          : InviteVisibility::friends;
}

std::optional<InviteContact> InviteContact::fromMap(const Value& value) {
  if (value.type() != ValueType::Map) return std::nullopt;
  const Map& map = value.toMap();
  InviteContact contact{FsParse::string(map.value(QStringLiteral("kind"))),
                        FsParse::string(map.value(QStringLiteral("value"))).trimmed()};
  // The kind is compared as stored, so "Phone" is refused, while the value was trimmed before the
  // test: three blanks count as empty.
  if (!kInviteContactKinds.contains(contact.kind) || contact.value.isEmpty()) return std::nullopt;
  return contact;
}

Map InviteContact::toMap() const { return {{QStringLiteral("kind"), kind}, {QStringLiteral("value"), value}}; }

size_t qHash(const InviteContact& contact, size_t seed) { return qHashMulti(seed, contact.kind, contact.value); }

// Hashes just what operator== compares, so equal meetups get equal hashes; change both together.
// The has_value flag keeps a missing `updatedAt` apart from a real one at -1 ms.
size_t qHash(const Invite& invite, size_t seed) {
  return qHashMulti(seed, invite.id, invite.updatedAt ? invite.updatedAt->toMSecsSinceEpoch() : qint64(-1),
                    invite.updatedAt.has_value());
}

QString Invite::idFor(const QString& ownerId, int slot) { return ownerId + QLatin1Char('_') + QString::number(slot); }

int Invite::slotOf(const QString& id) {
  // The last underscore separates the slot, because an owner id may contain underscores itself:
  // "a_b_3" gives 3.
  const qsizetype at = id.lastIndexOf(QLatin1Char('_'));
  if (at < 0) return -1;
  const QString rest = id.mid(at + 1);
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  // Digits only, so "a_", "a_+3" and "a_-3" all give -1. The slot is not checked against the
  // number of slots: "a_7" gives 7.
  if (!digits.match(rest).hasMatch()) return -1;
  bool ok = false;
  // Digits too many for an int, as in "a_99999999999", clear `ok` and also end as -1.
  const int slot = rest.toInt(&ok);
  return ok ? slot : -1;
}

// The zero padding yields the fixed width that parseDay insists on: 5 March 2024 becomes
// "2024-03-05".
QString Invite::dayKey(const QDateTime& day) {
  const QDate date = day.toLocalTime().date();
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Expects 0 to 1439: 545 gives "09:05", but 1440 would give "24:00", which parseTime refuses.
QString Invite::timeKey(int minutes) {
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime Invite::startOf(const QDateTime& day, std::optional<int> time) {
  const QDate date = day.toLocalTime().date();
  if (!time) return midnight(date);
  // Whole days beyond the day move the date, so a wall-clock time never drifts across a DST change.
  const int minutes = *time;
  // Rounds down for negative minutes too, so that `rest` stays within 0 to 1439 and QTime is
  // valid. For -30, days is -(1469 / 1440) = -1 and rest is 1410, which is 23:30 of the day
  // before; 1500 gives one day and 01:00.
  const int days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  const int rest = minutes - days * 1440;
  return QDateTime(date.addDays(days), QTime(rest / 60, rest % 60));
}

// Steps the calendar date instead of adding 24 hours, so a day of 23 or 25 hours at a DST change
// still ends at midnight.
QDateTime Invite::endOf(const QDateTime& day) { return midnight(day.toLocalTime().date().addDays(1)); }

std::optional<QDateTime> Invite::parseDay(const Value& value) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
  const QRegularExpressionMatch match = form.match(FsParse::string(value));
  if (!match.hasMatch()) return std::nullopt;
  const int year = match.captured(1).toInt();
  const int month = match.captured(2).toInt();
  const int dayOfMonth = match.captured(3).toInt();
  // Through the calendar: month 13 is January of the next year, day 32 the first of the next month.
  const QDate first(year, 1, 1);
  // QDate has no year 0, so "0000-01-01" ends here.
  if (!first.isValid()) return std::nullopt;
  // Counting from 1 January keeps addMonths from shortening the day to fit a month. "2023-02-31"
  // goes to 1 February, then 30 days on to 3 March; month 00 gives December of the year before.
  const QDate date = first.addMonths(month - 1).addDays(dayOfMonth - 1);
  if (!date.isValid()) return std::nullopt;
  return midnight(date);
}

std::optional<int> Invite::parseTime(const Value& value) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
  const QRegularExpressionMatch match = form.match(FsParse::string(value));
  if (!match.hasMatch()) return std::nullopt;
  const int hours = match.captured(1).toInt();
  const int minutes = match.captured(2).toInt();
  // The pattern admits any two digits, so the ranges are checked here: "24:00" gives none, "18:30"
  // gives 1110.
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

std::pair<QList<InviteContact>, bool> Invite::parseContacts(const Map& data) {
  const Value contacts = data.value(QStringLiteral("contacts"));
  // A `contacts` map wins even when it is empty; the single `contact` is read only when `contacts`
  // is not a map.
  if (contacts.type() == ValueType::Map) {
    const Map& map = contacts.toMap();
    QList<InviteContact> list;
    // Walking the known kinds instead of the map's keys fixes the order, gives at most one contact
    // per kind and ignores unknown keys.
    for (const QString& kind : kInviteContactKinds) {
      const QString value = FsParse::string(map.value(kind)).trimmed();
      if (!value.isEmpty()) list.append(InviteContact{kind, value});
    }
    const auto message = map.constFind(QStringLiteral("message"));
    // The text under "message" is not returned as a contact; it only has to be non-empty to set
    // the flag.
    const bool inMessage = message != map.cend() && !FsParse::string(*message).isEmpty();
    return {list, inMessage};
  }
  QList<InviteContact> list;
  if (const std::optional<InviteContact> single = InviteContact::fromMap(data.value(QStringLiteral("contact"))))
    list.append(*single);
  return {list, false};
}

Invite Invite::fromFirestore(const QString& id, const Map& data) {
  Invite invite;
  invite.id = id;
  std::tie(invite.contacts, invite.messageContact) = parseContacts(data);
  // With no usable start, date or expiry, the meetup starts on 1 January 2000 and expires on 2
  // January 2000, so it decodes but is not active.
  invite.startsAt = FsParse::dateOrNull(data.value(QStringLiteral("startsAt"))).value_or(midnight(QDate(2000, 1, 1)));
  invite.day = parseDay(data.value(QStringLiteral("date"))).value_or(midnight(invite.startsAt.toLocalTime().date()));
  invite.ownerId = FsParse::string(data.value(QStringLiteral("ownerId")));
  invite.ownerName = FsParse::personName(data.value(QStringLiteral("ownerName")));
  invite.ownerPhotoUrl = FsParse::nonEmpty(data.value(QStringLiteral("ownerPhotoUrl")));
  invite.category = parseInviteCategory(data.value(QStringLiteral("category")));
  invite.place = FsParse::string(data.value(QStringLiteral("place")));
  invite.text = FsParse::string(data.value(QStringLiteral("text")));
  // An unreadable time makes the meetup all-day, while `startsAt` keeps whatever was decoded
  // above.
  invite.time = parseTime(data.value(QStringLiteral("time")));
  invite.visibility = parseInviteVisibility(data.value(QStringLiteral("visibility")));
  invite.photoUrl = FsParse::nonEmpty(data.value(QStringLiteral("photoUrl")));
  invite.photoPath = FsParse::nonEmpty(data.value(QStringLiteral("photoPath")));
  invite.wallId = FsParse::nonEmpty(data.value(QStringLiteral("wallId")));
  invite.createdAt = FsParse::dateOrNull(data.value(QStringLiteral("createdAt")));
  invite.updatedAt = FsParse::dateOrNull(data.value(QStringLiteral("updatedAt")));
  // Needs `day` to be set already, since the fallback is the midnight that ends it.
  invite.expiresAt = FsParse::dateOrNull(data.value(QStringLiteral("expiresAt"))).value_or(endOf(invite.day));
  return invite;
}

std::optional<Invite> Invite::tryParse(const platform::docdb::DocumentSnapshot& snapshot) {
  if (!snapshot.exists()) return std::nullopt;
  // An exception while decoding becomes none, so a caller cannot tell an undecodable document from
  // a missing one.
  try {
    return fromFirestore(snapshot.id(), snapshot.data());
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace dorv::invites
