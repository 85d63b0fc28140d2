/*
 * Maps free-text route tags onto nine canonical tags and from there to translated labels. A tag is
 * looked up twice, lower-cased in a Cyrillic table and then squeezed to plain letters and digits
 * in a Latin one; a text found in neither keeps its own wording as the label. Labels are picked by
 * comparing the canonical text, so the synonym tables, the tag list and the label chain must agree
 * on the exact spelling. The tables are built once, on first use, and stay unchanged.
 */
#include "core/utils/route_tag_utils.h"

#include "l10n/app_localizations.h"

#include <QHash>

namespace dorv::core {

namespace {

// Kept apart from the Latin table because squeeze() drops Cyrillic letters. Keys are lower case
// with inner blanks kept, so a two-word entry matches only with one plain blank between the words.
const QHash<QString, QString>& cyrillicSynonyms() {
  static const QHash<QString, QString> map = {
      {QStringLiteral("нависание"), QStringLiteral("Previs")},
      {QStringLiteral("нависання"), QStringLiteral("Previs")},
      {QStringLiteral("кримп"), QStringLiteral("Crimp")},
      {QStringLiteral("джаг"), QStringLiteral("Madlo")},
      {QStringLiteral("слопер"), QStringLiteral("Sloper")},
      {QStringLiteral("мантл"), QStringLiteral("Mantel")},
      {QStringLiteral("динамика"), QStringLiteral("Dynamické")},
      {QStringLiteral("динамічне"), QStringLiteral("Dynamické")},
      {QStringLiteral("пинч"), QStringLiteral("Pinch")},
      {QStringLiteral("пінч"), QStringLiteral("Pinch")},
      {QStringLiteral("дырка"), QStringLiteral("Pocket")},
      {QStringLiteral("покет"), QStringLiteral("Pocket")},
      {QStringLiteral("работа ногами"), QStringLiteral("Práca nôh")},
      {QStringLiteral("робота ніг"), QStringLiteral("Práca nôh")},
  };
  return map;
}

const QHash<QString, QString>& latinSynonyms() {
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    const std::pair<const char*, const char*> groups[] = {
        {"Previs", "previs okap devers extraplomo overhang"},
        {"Crimp", "crimp lista krimp krawedziowka reglette"},
        {"Madlo", "madlo dzug bac jarra jug"},
        {"Sloper", "sloper oblina galette"},
        {"Mantel", "mantel mantl lolotte mantle"},
        {"Dynamické", "dynamicke dynamiczne dynamique dinamico dyno dynamickeho dynamic"},
        {"Pinch", "pinch stisk szczypta pince pellizco"},
        {"Pocket", "pocket diera dira dziurka trou bolsillo"},
        {"Práca nôh", "pracanoh pracenohama pracanog travaildespieds trabajodepies footwork"},
    };
    // Keys must have the form squeeze() returns, plain a-z and digits without blanks, or they can
    // never match: "Práca nôh" is found as "pracanoh". The keys are ASCII, but some canonical
    // names carry accents and so are decoded as UTF-8.
    for (const auto& [canonical, keys] : groups)
      for (const QString& key : QString::fromLatin1(keys).split(QLatin1Char(' ')))
        m.insert(key, QString::fromUtf8(canonical));
    return m;
  }();
  return map;
}

// Trimmed, lower-cased, the Slovak and Czech accents replaced by plain letters, then everything
// outside a-z and 0-9 removed.
QString squeeze(const QString& tag) {
  // The two strings run in parallel: a letter at index i here becomes the one at index i of the
  // other, so both must keep the same length and order.
  static const QString accented = QStringLiteral("áäčďéíĺľňóôŕšťúýž");
  static const QString plain = QStringLiteral("aacdeillnoorstuyz");
  QString out;
  for (QChar ch : tag.trimmed().toLower()) {
    const qsizetype i = accented.indexOf(ch);
    if (i >= 0) ch = plain[i];
    if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
      out.append(ch);
  }
  return out;
}

}  // namespace

const QStringList& RouteTagUtils::canonicalTags() {
  static const QStringList tags = {QStringLiteral("Previs"), QStringLiteral("Crimp"),  QStringLiteral("Madlo"),
                                   QStringLiteral("Sloper"), QStringLiteral("Mantel"), QStringLiteral("Dynamické"),
                                   QStringLiteral("Pinch"),  QStringLiteral("Pocket"), QStringLiteral("Práca nôh")};
  return tags;
}

bool RouteTagUtils::isGeneratorTag(const QString& tag) { return tag.trimmed() == QString::fromUtf16(kGeneratorTag); }

QStringList RouteTagUtils::ordered(const QStringList& tags) {
  QStringList plain, generator;
  for (const QString& t : tags) (isGeneratorTag(t) ? generator : plain).append(t);
  return plain + generator;
}

std::optional<QString> RouteTagUtils::canonicalize(const QString& tag) {
  const QString lowered = tag.trimmed().toLower();
  if (const auto it = cyrillicSynonyms().constFind(lowered); it != cyrillicSynonyms().constEnd()) return *it;
  if (const auto it = latinSynonyms().constFind(squeeze(tag)); it != latinSynonyms().constEnd()) return *it;
  return std::nullopt;
}

QString RouteTagUtils::localizedLabel(const l10n::AppLocalizations& l10n, const QString& tag) {
  if (isGeneratorTag(tag)) return l10n.routeGeneratorTag();
  const std::optional<QString> canonical = canonicalize(tag);
  if (!canonical) return tag;
  const QString& c = *canonical;
  if (c == QLatin1String("Previs")) return l10n.tagOverhang();
  if (c == QLatin1String("Crimp")) return l10n.tagCrimp();
  if (c == QLatin1String("Madlo")) return l10n.tagJug();
  if (c == QLatin1String("Sloper")) return l10n.tagSloper();
  if (c == QLatin1String("Mantel")) return l10n.tagMantle();
  // Not a QLatin1String like its neighbours: that would read the UTF-8 bytes of "é" as two
  // characters and never match.
  if (c == QStringLiteral("Dynamické")) return l10n.tagDynamic();
  if (c == QLatin1String("Pinch")) return l10n.tagPinch();
  if (c == QLatin1String("Pocket")) return l10n.tagPocket();
  // Only "Práca nôh" is left at this point; a further canonical tag without its own branch would
  // get this label too.
  return l10n.tagFootwork();
}

}  // namespace dorv::core
