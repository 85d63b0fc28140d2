#include "core/utils/name_utils.h"

#include <QRegularExpression>
#include <QStringList>

namespace dorv::core {

QString capitalizeName(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
  for (QString& word : words) {
    // The first character as a whole code point (a letter outside the basic plane included).
    const QList<uint> ucs = word.left(2).toUcs4();
    const char32_t first = ucs.isEmpty() ? 0 : ucs.first();
    const qsizetype firstLength = QChar::requiresSurrogates(first) ? 2 : 1;
    const char32_t upper = QChar::toUpper(first);
    word = QString::fromUcs4(&upper, 1) + word.mid(firstLength);
  }
  return words.join(QLatin1Char(' '));
}

}  // namespace dorv::core
