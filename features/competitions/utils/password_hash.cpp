/*
 * Digests a password after dropping its outer white space, so " 12 " and "12" match.
 */
#include "features/competitions/utils/password_hash.h"

#include <QCryptographicHash>

namespace dorv::competitions {

QString hashPassword(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace dorv::competitions
