/*
 * Shows a competition's name as literal text, markup included, and puts its id in the object name
 * to tell cards apart.
 */
#include "features/walls/presentation/widgets/competition_neighbours.h"

#include <QLabel>
#include <QVBoxLayout>

namespace dorv::walls::internal {

PinnedCompCard::PinnedCompCard(const QString& compId, const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pinnedCompCard_") + compId);
  auto* label = new QLabel(name);
  label->setTextFormat(Qt::PlainText);
  (new QVBoxLayout(this))->addWidget(label);
}

}  // namespace dorv::walls::internal
