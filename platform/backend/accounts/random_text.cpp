/*
 * Draws ids, nonces and texts over a given alphabet from the system's random generator.
 */
#include "platform/backend/accounts/random_text.h"

#include <QRandomGenerator>

namespace dorv::platform::backend::accounts {

// The alphabet must hold at least one character, or there is no index to draw.
QString randomText(int length, const QString& alphabet) {
  QString out;
  out.reserve(length);
  auto* generator = QRandomGenerator::system();
  for (int i = 0; i < length; ++i)
    out.append(alphabet.at(static_cast<int>(generator->bounded(static_cast<quint32>(alphabet.size())))));
  return out;
}

QString newUid() {
  static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
  return randomText(20, kAlphabet);
}

QString newNonce() {
  QByteArray bytes(32, Qt::Uninitialized);
  // fillRange counts 32-bit words, so 32 bytes are 8 words; the size must stay a multiple of 4.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace dorv::platform::backend::accounts
