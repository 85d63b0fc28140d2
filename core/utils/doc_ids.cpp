/*
 * Builds random document ids, one character per draw; route ids take the same path.
 */
#include "core/utils/doc_ids.h"

#include <QRandomGenerator>

namespace dorv::core {

QString newDocId() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr int kLength = 20;
  QRandomGenerator* random = QRandomGenerator::system();
  // Starts without defined content, so the loop must fill all 20 positions.
  QString id(kLength, Qt::Uninitialized);
  // bounded() draws without modulo bias.
  for (int i = 0; i < kLength; ++i) id[i] = QLatin1Char(kAlphabet[random->bounded(62)]);
  return id;
}

QString newRouteId() { return newDocId(); }

}  // namespace dorv::core
