#include "core/utils/capitalize_name.h"

#include <QRegularExpression>
#include <QStringList>

namespace dorv::core {

namespace {

QString capitalizeWord(const QString& word) {
  // A letter outside the basic plane is two code units; upper-case it as one character.
  const qsizetype first = word.size() > 1 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate() ? 2 : 1;
  return word.left(first).toUpper() + word.mid(first);
}

}  // namespace

QString capitalizeName(const QString& name) {
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  const QStringList words = name.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
  QStringList out;
  out.reserve(words.size());
  for (const QString& word : words) out.append(capitalizeWord(word));
  return out.join(QLatin1Char(' '));
}

}  // namespace dorv::core
