#include "features/users/backend/users_triggers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "platform/backend/server_store.h"

namespace dorv::users {

namespace {

// The same folding the application's search applies to what people type.
QString fold(const QString& text) {
  static const QHash<QChar, QChar> table = [] {
    QHash<QChar, QChar> t;
    const std::pair<char16_t, const char16_t*> rows[] = {
        {u'a', u"áàâäãåāăąæÁÀÂÄÃÅĀĂĄÆ"}, {u'c', u"çćčĉċÇĆČĈĊ"},       {u'd', u"ďđĎĐ"},
        {u'e', u"éèêëēěęėÉÈÊËĒĚĘĖ"},     {u'i', u"íìîïīįıÍÌÎÏĪĮİ"},   {u'l', u"ĺľłļĹĽŁĻ"},
        {u'n', u"ñńňņÑŃŇŅ"},             {u'o', u"óòôöõőøōÓÒÔÖÕŐØŌ"}, {u'r', u"ŕřŗŔŘŖ"},
        {u's', u"śšşșŚŠŞȘ"},             {u't', u"ťţțŤŢȚ"},           {u'u', u"úùûüūůűųÚÙÛÜŪŮŰŲ"},
        {u'y', u"ýÿÝŸ"},                 {u'z', u"źžżŹŽŻ"}};
    for (const auto& [to, from] : rows)
      for (const char16_t* c = from; *c; ++c) t.insert(QChar(*c), QChar(to));
    return t;
  }();
  QString out;
  for (const QChar c : text) {
    if (const auto it = table.constFind(c); it != table.constEnd())
      out.append(*it);
    else if (c == u'ß')
      out.append(QStringLiteral("ss"));
    else
      out.append(c);
  }
  return out.toLower();
}

}  // namespace

QStringList peopleSearchKeysOf(const QString& displayName) {
  QSet<QString> keys;
  QString word;
  const QString folded = fold(displayName) + QLatin1Char(' ');
  for (qsizetype i = 0; i < folded.size(); ++i) {
    const QChar c = folded.at(i);
    if (c.isHighSurrogate() && i + 1 < folded.size() && QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, folded.at(i + 1)))) {
      word += folded.mid(i, 2);
      ++i;
      continue;
    }
    if (c.isLetterOrNumber()) {
      word += c;
      continue;
    }
    const QString cut = word.left(12);
    for (qsizetype n = 2; n <= cut.size(); ++n) keys.insert(cut.left(n));
    word.clear();
  }
  QStringList out(keys.begin(), keys.end());
  std::sort(out.begin(), out.end());
  return out;
}

void addUsersTriggers(platform::backend::ServerStore& store) {
  store.addTrigger(QStringLiteral("users/{uid}"), [](const platform::backend::TriggerEvent& event, platform::backend::ServerStore& server) {
    if (!event.after) return;
    const platform::docdb::Value name = event.after->data.value(QStringLiteral("displayName"));
    const QStringList keys = peopleSearchKeysOf(name.type() == platform::docdb::ValueType::String ? name.toString() : QString());
    platform::docdb::Array wanted;
    for (const QString& key : keys) wanted.append(key);
    const platform::docdb::Value stored = event.after->data.value(QStringLiteral("searchKeys"));
    // Unchanged keys write nothing, which also ends the chain this trigger's own write starts.
    if (stored.type() == platform::docdb::ValueType::Array && stored.toArray() == wanted) return;
    try {
      server.commit(platform::backend::Caller::backendService(),
                    {platform::docdb::Write::update(event.path, platform::docdb::Map{{QStringLiteral("searchKeys"), platform::docdb::Value(wanted)}})});
    } catch (...) {
      // The document went away meanwhile; nothing to keep.
    }
  });
}

}  // namespace dorv::users
