/*
 * Keeps derived data in step with writes to user and counter documents. A write to a user document
 * has the display name folded and cut into prefixes, which are stored if they differ from those
 * already there. A client's delete of the counters copies them to an archive; the next creation
 * takes back the counts whose window is still open and removes the archive. These writes are made
 * as the backend service.
 */
#include "features/users/backend/users_triggers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "core/backend/rule_helpers.h"
#include "platform/backend/server_store.h"

namespace dorv::users {

namespace {

// The same folding the application's search applies to what people type.
QString fold(const QString& text) {
  // Capital accented letters lead straight to the small base letter. The table is built once, on
  // the first call.
  static const QHash<QChar, QChar> table = [] {
    QHash<QChar, QChar> t;
    const std::pair<char16_t, const char16_t*> rows[] = {{u'a', u"áàâäãåāăąæÁÀÂÄÃÅĀĂĄÆ"},
                                                         {u'c', u"çćčĉċÇĆČĈĊ"},
                                                         {u'd', u"ďđĎĐ"},
                                                         {u'e', u"éèêëēěęėÉÈÊËĒĚĘĖ"},
                                                         {u'i', u"íìîïīįıÍÌÎÏĪĮİ"},
                                                         {u'l', u"ĺľłļĹĽŁĻ"},
                                                         {u'n', u"ñńňņÑŃŇŅ"},
                                                         {u'o', u"óòôöõőøōÓÒÔÖÕŐØŌ"},
                                                         {u'r', u"ŕřŗŔŘŖ"},
                                                         {u's', u"śšşșŚŠŞȘ"},
                                                         {u't', u"ťţțŤŢȚ"},
                                                         {u'u', u"úùûüūůűųÚÙÛÜŪŮŰŲ"},
                                                         {u'y', u"ýÿÝŸ"},
                                                         {u'z', u"źžżŹŽŻ"}};
    for (const auto& [to, from] : rows)
      for (const char16_t* c = from; *c; ++c) t.insert(QChar(*c), QChar(to));
    return t;
  }();
  QString out;
  for (const QChar c : text) {
    // "ß" becomes two letters, which a table of single characters cannot hold: "Straße" ends up as
    // "strasse".
    if (const auto it = table.constFind(c); it != table.constEnd())
      out.append(*it);
    else if (c == u'ß')
      out.append(QStringLiteral("ss"));
    else
      out.append(c);
  }
  // Lowering comes last and covers the letters the table does not list.
  return out.toLower();
}

}  // namespace

// Letters and digits gather into a word, and any other character ends it. "Jo Ann" gives "an",
// "ann" and "jo"; a word of one letter gives no key.
QStringList peopleSearchKeysOf(const QString& displayName) {
  QSet<QString> keys;
  QString word;
  // Only a character outside a word stores its keys, so the added space is what closes the last
  // word; without it "Jo Ann" would lose "an" and "ann".
  const QString folded = fold(displayName) + QLatin1Char(' ');
  for (qsizetype i = 0; i < folded.size(); ++i) {
    const QChar c = folded.at(i);
    // A letter beyond the 16-bit range takes two QChars, and neither half counts as a letter by
    // itself. The pair is tested as one code point, added whole, and its second half skipped.
    if (c.isHighSurrogate() && i + 1 < folded.size() &&
        QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, folded.at(i + 1)))) {
      word += folded.mid(i, 2);
      ++i;
      continue;
    }
    if (c.isLetterOrNumber()) {
      word += c;
      continue;
    }
    // A long word gives at most 11 keys, of lengths 2 to 12. An empty word, as between two spaces,
    // gives none.
    const QString cut = word.left(12);
    for (qsizetype n = 2; n <= cut.size(); ++n) keys.insert(cut.left(n));
    word.clear();
  }
  // A set has no fixed order, and the trigger compares the stored array with the new one in order.
  // Unsorted keys could look changed and be written again for the same name.
  QStringList out(keys.begin(), keys.end());
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

namespace docdb = platform::docdb;

constexpr qint64 kWeekMicros = 7LL * 24 * 3'600'000'000;
constexpr qint64 kDayMicros = 24LL * 3'600'000'000;

// One window of the counts (a week of walls, a day of routes): the archived count goes on while
// its window is open at `at`, added to what the new counters counted.
void resumeWindow(docdb::Map& update, const docdb::Map& archived, const docdb::Map& fresh, const QString& countKey,
                  const QString& startKey, qint64 length, docdb::Timestamp at) {
  const docdb::Value start = archived.value(startKey);
  // A missing start is no timestamp and resumes nothing. A window is closed as soon as its full
  // length has passed.
  if (start.type() != docdb::ValueType::Timestamp || at.micros - start.toTimestamp().micros >= length) return;
  const docdb::Value was = archived.value(countKey), now = fresh.value(countKey);
  // With 3 routes archived from a window opened 10 hours ago and 1 in the new counters, the count
  // becomes 4. The old start returns with it, so the window closes in 14 hours and is not
  // prolonged.
  update.insert(countKey, (was.isNumber() ? was.toInt() : 0) + (now.isNumber() ? now.toInt() : 0));
  update.insert(startKey, start);
}

void keepCountsAcrossDelete(const platform::backend::TriggerEvent& event, platform::backend::ServerStore& server) {
  using platform::docdb::Write;
  const QString archive = core::kCounterArchive + QLatin1Char('/') + event.params.value(QStringLiteral("uid"));
  const platform::backend::Caller backend = platform::backend::Caller::backendService();
  if (event.before && !event.after) {
    // The backend's own delete (an administrator's reset) takes the counts with it.
    if (event.byClient) server.commit(backend, {Write::set(archive, event.before->data)});
    return;
  }
  // From here on only a creation matters: an update has both a before and an after and stops here,
  // including the one committed below.
  if (event.before || !event.after) return;
  const std::optional<docdb::Document> archived = server.get(backend, archive);
  if (!archived) return;
  docdb::Map update;
  resumeWindow(update, archived->data, event.after->data, QStringLiteral("wallsCount"),
               QStringLiteral("wallsWeekStart"), kWeekMicros, event.commitTime);
  resumeWindow(update, archived->data, event.after->data, QStringLiteral("routesCount"),
               QStringLiteral("routesDayStart"), kDayMicros, event.commitTime);
  // The archive goes even when both windows have closed. Left behind, it could be added to
  // counters created after a backend delete, which archives nothing new. The restored counts
  // travel in the same commit.
  QList<Write> writes{Write::remove(archive)};
  if (!update.isEmpty()) writes.prepend(Write::update(event.path, update));
  server.commit(backend, writes);
}

}  // namespace

void addUsersTriggers(platform::backend::ServerStore& store) {
  store.addTrigger(QStringLiteral("userCounters/{uid}"), &keepCountsAcrossDelete);
  store.addTrigger(QStringLiteral("users/{uid}"), [](const platform::backend::TriggerEvent& event,
                                                     platform::backend::ServerStore& server) {
    // A deleted user document has no keys to maintain.
    if (!event.after) return;
    const platform::docdb::Value name = event.after->data.value(QStringLiteral("displayName"));
    // A missing name, or one that is not a string, is treated as empty, so keys left from an
    // earlier name are replaced by an empty array.
    const QStringList keys =
        peopleSearchKeysOf(name.type() == platform::docdb::ValueType::String ? name.toString() : QString());
    platform::docdb::Array wanted;
    for (const QString& key : keys) wanted.append(key);
    const platform::docdb::Value stored = event.after->data.value(QStringLiteral("searchKeys"));
    // Unchanged keys write nothing, which also ends the chain this trigger's own write starts.
    if (stored.type() == platform::docdb::ValueType::Array && stored.toArray() == wanted) return;
    try {
      server.commit(
          platform::backend::Caller::backendService(),
          {platform::docdb::Write::update(
              event.path, platform::docdb::Map{{QStringLiteral("searchKeys"), platform::docdb::Value(wanted)}})});
    } catch (...) {
      // The document went away meanwhile; nothing to keep.
    }
  });
}

}  // namespace dorv::users
