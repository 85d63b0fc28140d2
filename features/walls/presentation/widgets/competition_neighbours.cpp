#include "features/walls/presentation/widgets/competition_neighbours.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/async/stream.h"

namespace dorv::walls::internal {

const platform::state::StreamProvider<QList<ActiveCompetition>> activeCompetitionProvider([](platform::state::Ref&) {
  return platform::async::Stream<QList<ActiveCompetition>>::value({});
});

PinnedCompCard::PinnedCompCard(const ActiveCompetition& competition, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pinnedCompCard_") + competition.id);
  auto* name = new QLabel(competition.name);
  name->setTextFormat(Qt::PlainText);
  (new QVBoxLayout(this))->addWidget(name);
}

}  // namespace dorv::walls::internal
