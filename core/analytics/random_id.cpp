/*
 * Builds an id character by character from the system's random source.
 */
#include "core/analytics/random_id.h"

#include <QRandomGenerator>

namespace dorv::core {

QString randomLowerId(int length) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QRandomGenerator* random = QRandomGenerator::system();
  QString id(length, Qt::Uninitialized);
  // bounded(36) gives 0 to 35, never the closing zero byte.
  for (int i = 0; i < length; ++i) id[i] = QLatin1Char(kAlphabet[random->bounded(36)]);
  return id;
}

}  // namespace dorv::core
